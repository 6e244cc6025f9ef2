// The attached files of a payable title: safe names, adding from a file, opening through the
// user's own temporary folder and the replaceable opener, hostile stored names, and the
// attachments of the title's invoice.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include "TituloPagarDetalheFixture.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"
#include "platform/core/Files.h"
#include "platform/ui/Controls.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/support/Environment.h"
#include "platform/core/Utf8.h"

namespace {

using namespace payablestest;
using namespace U_Titulo_Pagar_Detalhe_Anexos;
using plat::ui::MsgType;
using plat::ui::Result;

using plat::u;

// ---- names ----

struct CasoNome {
    // The name as the database holds it, followed by the name under which the file is written to
    // disk.
    const char* armazenado;
    const char* escrito;
};

class NomeAnexoTest : public ::testing::TestWithParam<CasoNome> {};

// Each pair runs as a test of its own, so one wrong name does not hide the others.
TEST_P(NomeAnexoTest, WritesTheStoredNameAsASafeFileName)
{
    EXPECT_EQ(NomeArquivoAnexo(u(GetParam().armazenado)), u(GetParam().escrito));
}

// Marks before the last dot become underscores one for one: the comma and the space in "fiscal,
// março" give two, and the six characters of "../../" give six. The last dot stays as the start of
// the extension, whose own marks are replaced too, so "p/d:f" becomes "p_d_f". A doubled extension
// is written once, and a name with nothing before its dot loses the dot.
INSTANTIATE_TEST_SUITE_P(
    Nomes, NomeAnexoTest,
    ::testing::Values(CasoNome{"a.pdf", "a.pdf"}, CasoNome{"nota fiscal, março.pdf", "nota_fiscal__março.pdf"},
                      CasoNome{"contrato.v2.pdf", "contrato_v2.pdf"}, CasoNome{"relatório (março).pdf", "relatório_(março).pdf"},
                      CasoNome{"sem extensao", "sem_extensao"}, CasoNome{"boleto.pdf.pdf", "boleto.pdf"},
                      // Folders and odd extensions can never lead out of the folder.
                      CasoNome{"../../x.desktop", "______x.desktop"}, CasoNome{"x.p/d:f", "x.p_d_f"},
                      CasoNome{"..\\..\\win.ini", "______win.ini"}, CasoNome{".bashrc", "bashrc"}));

TEST(NomeArquivoSeguro, ReplacesTheMarksAndKeepsEveryOtherCharacter)
{
    // The string holds 13 characters, counting the leading space and taking each escaped mark as
    // one, hence 13 underscores. The dot is among them, so a caller that wants to keep an
    // extension must split it off first.
    EXPECT_EQ(NomeArquivoSeguro(u(" \"%*,./:<>?\\|")), QString(13, u'_'));
    EXPECT_EQ(NomeArquivoSeguro(u("ação-(1)_ñ")), u("ação-(1)_ñ"));
}

// Either the name or the first bytes are enough: the extension counts whatever the content and in
// either case of letters, and a script or program is recognised even when it is called nota.pdf.
TEST(ArquivoExecutavel, KnowsProgramsScriptsAndDesktopEntries)
{
    EXPECT_TRUE(ArquivoExecutavel(QStringLiteral("x.desktop"), "qualquer"));
    EXPECT_TRUE(ArquivoExecutavel(QStringLiteral("instala.SH"), ""));
    EXPECT_TRUE(ArquivoExecutavel(QStringLiteral("nota.pdf"), "#!/bin/sh\nrm -rf ~\n"));
    // The literal is split after \x7f because E is also a hexadecimal digit and would be read as
    // part of the escape. The length 5 covers 7f, E, L, F and 02.
    EXPECT_TRUE(ArquivoExecutavel(QStringLiteral("nota.pdf"), QByteArray("\x7f" "ELF\x02", 5)));
    // The blank line before the section header does not hide the desktop entry.
    EXPECT_TRUE(ArquivoExecutavel(QStringLiteral("nota.txt"), "\n[Desktop Entry]\nExec=xterm\n"));
    EXPECT_FALSE(ArquivoExecutavel(QStringLiteral("nota.pdf"), "%PDF-1.4"));
}

// ---- the tab ----

class AnexosTest : public TituloPagarDetalheTest {
protected:
    static constexpr int kTitulo = 7201;
    AnexosTest()
    {
        // Points TMPDIR at the test's own scratch folder before anything is opened, so that
        // pasta() and the code under test agree on the place and the real temporary folder is not
        // touched.
        tmp.set("TMPDIR", temporaria.path().string());
        // Replaces the program starter: the command is noted as one string, with its arguments
        // joined by spaces, and reported as started, so no viewer runs during the tests.
        plat::files::setLauncher([this](const QString& programa, const QStringList& argumentos) {
            abertos << programa + u' ' + argumentos.join(u' ');
            return true;
        });
        titulo(kTitulo, "D");
    }
    // The launcher holds a pointer to this fixture, so it must be taken back before the fixture is
    // gone; a later call would otherwise write to a destroyed list.
    ~AnexosTest() override { plat::files::setLauncher({}); }

    QString pasta() const
    {
        // The folder name ends in the numeric user id, which gives each user a separate folder
        // within a shared temporary directory.
        return QString::fromStdString(temporaria.path().string()) + QStringLiteral("/CORVANTA-") + QString::number(::getuid());
    }
    void anexo(int id, const char* nome, const QByteArray& conteudo)
    {
        // Writes the row straight to the table, past the attachment form, so a test can store a
        // name that the form would not produce from a picked file. The content goes in as a blob,
        // byte for byte.
        host->execute("INSERT INTO KALVO_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO, ARQUIVO)"
                      " VALUES (:1, :2, 'Anexo', :3, :4)",
                      {id, kTitulo, std::string(nome), engine::Blob{std::vector<unsigned char>(conteudo.begin(), conteudo.end())}});
    }
    plat::ui::ToolButton* botao(TF_Titulo_Pagar_Detalhe& d, const char* nome)
    {
        return d.findChild<plat::ui::ToolButton*>(QString::fromLatin1(nome));
    }
    void abreArquivo(TF_Titulo_Pagar_Detalhe& d, int linha)
    {
        // The tab is made active first, then the click on the file-name cell triggers the opening.
        // The row counts from 0.
        d.PageControl1->setActivePage(d.tabAnexos);
        d.gridAnexos->clickCell(linha, d.gridAnexos->columnOf(QStringLiteral("NOME_ARQUIVO")));
    }
    // Every file under the temporary folder, relative to it.
    QStringList arquivos() const
    {
        QStringList out;
        const QString raiz = QString::fromStdString(temporaria.path().string());
        // Hidden and System are included so that a dot file or another unusual entry cannot escape
        // the listing. The order is that of the directory, so a comparison of several names would
        // have to sort them first.
        QDirIterator it(raiz, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) out << QDir(raiz).relativeFilePath(it.next());
        return out;
    }

    // Declared before tmp, so it is created first and destroyed last: the folder outlives the
    // guard that was given its path.
    kalvotest::ScratchDir temporaria;
    kalvotest::EnvGuard tmp;
    QStringList abertos;
};

TEST_F(AnexosTest, AddsAFileAndOpensItFromTheUsersOwnFolder)
{
    // The source lies in a scratch folder of its own, so the copy opened later cannot be mistaken
    // for the original.
    kalvotest::ScratchDir origem;
    const QString arquivo = QString::fromStdString(origem.path().string()) + u("/nota fiscal, março.pdf");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 nota 7201");
    }
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        d.PageControl1->setActivePage(d.tabAnexos);
        EXPECT_TRUE(botao(d, "B_AdicionaAnexos")->isEnabled());
        // With no attachment there is nothing to change or delete; both buttons become enabled
        // once the first one is saved.
        EXPECT_FALSE(botao(d, "B_ModificaAnexos")->isEnabled());
        EXPECT_FALSE(botao(d, "B_ExcluiAnexos")->isEnabled());
        modal->then([&](plat::ui::Form& f) {
            auto& a = dynamic_cast<TF_Titulo_Pagar_Detalhe_Anexos&>(f);
            // Neither without a file nor without a description.
            dialogs->expect(MsgType::Error, u("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."));
            // The missing file is reported before the missing description. Each refusal leaves the
            // form open, so the same form can be completed step by step.
            a.B_Grava->click();
            // The answer for the file dialog is queued before the click that opens it. The form
            // then shows just the file name, without its folder.
            dialogs->answerValue(arquivo);
            a.B_Anexo->click();
            EXPECT_EQ(a.edtArquivo->text(), u("nota fiscal, março.pdf"));
            dialogs->expect(MsgType::Error, u("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique."));
            a.B_Grava->click();
            a.edtDescricao->setPlainText(QStringLiteral("Nota do fornecedor"));
            a.setActiveControl(a.edtArquivo);
            a.B_Grava->click();
            EXPECT_FALSE(a.isVisible());
        }, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"));
        botao(d, "B_AdicionaAnexos")->click();
        EXPECT_TRUE(botao(d, "B_ModificaAnexos")->isEnabled());
        EXPECT_TRUE(botao(d, "B_ExcluiAnexos")->isEnabled());
        // Opening works without the user's folder: it is made, for the user only.
        ASSERT_FALSE(QFileInfo::exists(pasta()));
        abreArquivo(d, 0);
    });
    // The table keeps the name as picked, with its space and comma; the replaced characters appear
    // only in the file written for opening.
    EXPECT_EQ(host->scalar("SELECT NOME_ARQUIVO || '|' || DESCRICAO FROM KALVO_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :1", {kTitulo}).asText(),
              u("nota fiscal, março.pdf|Nota do fornecedor").toStdString());
    const QString escrito = pasta() + u("/nota_fiscal__março.pdf");
    ASSERT_EQ(abertos, QStringList{QStringLiteral("xdg-open ") + escrito});
    QFile f(escrito);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4 nota 7201"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pasta()).constData(), &st), 0);
    // The mask drops the file-type bits that stat also returns. 0700 gives access to the owner
    // alone, so other users of the machine can neither list nor read the opened attachments.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AnexosTest, AHostileStoredNameNeverLeavesTheFolder)
{
    // The name tries to climb two folders, and both extension and content mark it as something
    // that can be run, so the name rule and the confirmation are tested together.
    anexo(301, "../../x.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\n");
    const QString escrito = pasta() + QStringLiteral("/______x.desktop");
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Declined: nothing written, nothing started.
        dialogs->expect(MsgType::Confirmation, u("pode executar comandos"), Result::No);
        abreArquivo(d, 0);
        EXPECT_TRUE(abertos.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(escrito));
        // The question names the file as it will be written, not as stored. After a yes the same
        // click writes and opens it, which shows that the earlier refusal was not remembered.
        dialogs->expect(MsgType::Confirmation, u("______x.desktop"), Result::Yes);
        abreArquivo(d, 0);
    });
    EXPECT_EQ(abertos, QStringList{QStringLiteral("xdg-open ") + escrito});
    EXPECT_EQ(arquivos(), QStringList{QStringLiteral("CORVANTA-") + QString::number(::getuid()) + QStringLiteral("/______x.desktop")});
    // Even after the yes, the file is written without execute permission.
    EXPECT_FALSE(QFileInfo(escrito).isExecutable());
}

TEST_F(AnexosTest, AFolderOfTheNameThatIsNotTheUsersOwnIsRefused)
{
    anexo(302, "a.pdf", "%PDF");
    // A link planted under the folder's name by someone else.
    kalvotest::ScratchDir alheia;
    // The scratch folder belongs to the user running the test, so looking only at the owner of the
    // link's target would not be enough; the link itself has to be noticed.
    ASSERT_TRUE(QFile::link(QString::fromStdString(alheia.path().string()), pasta()));
    erros.reset();
    QStringList erro;
    // Collects the error raised by the click, which would otherwise go to the general handler. It
    // is declared after erro and so is destroyed first, which keeps the captured list valid for as
    // long as the handler exists.
    plat::ui::ScopedExceptionHandler pega([&](const std::exception& e, QObject*) { erro << QString::fromUtf8(e.what()); });
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) { abreArquivo(d, 0); });
    ASSERT_EQ(erro.size(), 1);
    EXPECT_TRUE(erro.front().contains(QStringLiteral("is not the user's own")));
    // The refusal comes before the launcher is reached, so nothing is opened through the linked
    // folder.
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(AnexosTest, ModifyingTheDescriptionKeepsTheStoredFile)
{
    anexo(303, "a.pdf", "%PDF-original");
    abre(kTitulo, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        d.PageControl1->setActivePage(d.tabAnexos);
        modal->then([&](plat::ui::Form& f) {
            auto& a = dynamic_cast<TF_Titulo_Pagar_Detalhe_Anexos&>(f);
            // Only the description changes and no file is picked, so the save has to leave both
            // the name and the content column alone.
            a.edtDescricao->setPlainText(QStringLiteral("Nova descrição"));
            a.setActiveControl(a.edtArquivo);
            a.B_Grava->click();
        }, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"));
        botao(d, "B_ModificaAnexos")->click();
        // The deletion is declined, so row 303 must still exist for the two queries that follow.
        dialogs->expect(MsgType::Confirmation, QString(), Result::No);
        botao(d, "B_ExcluiAnexos")->click();
    });
    EXPECT_EQ(host->scalar("SELECT DESCRICAO FROM KALVO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = 303").asText(), u("Nova descrição").toStdString());
    const engine::Value conteudo = host->scalar("SELECT ARQUIVO FROM KALVO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = 303");
    // The value may come back as a blob or as text, so both forms are turned into a string before
    // comparing.
    EXPECT_EQ(conteudo.isBlob() ? std::string(conteudo.asBlob().bytes.begin(), conteudo.asBlob().bytes.end()) : conteudo.asText(), "%PDF-original");
}

// ---- the invoice's attachments ----

TEST_F(AnexosTest, WarnsOfAnInvoiceWithoutAttachments)
{
    titulo(7202, "M", "N", 1);
    dialogs->expect(MsgType::Warning, u("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."));
    abre(7202, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        ASSERT_TRUE(d.B_AnexosNotaEntrada->isEnabled());
        d.B_AnexosNotaEntrada->click();
    });
    // The warning replaces the window: the global form pointer is still null, so no empty list was
    // left open behind it.
    EXPECT_EQ(U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada, nullptr);
}

TEST_F(AnexosTest, ShowsTheInvoicesOwnAndItsTitlesAttachments)
{
    // Invoice 10 has its DANFE, and its title 1005 a slip and a damage report.
    abre(1005, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        modal->then([&](plat::ui::Form& f) {
            auto& v = dynamic_cast<U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada&>(f);
            plat::ui::grid::DataGrid& g = *v.cxGridAnexos;
            // One file of the invoice and two of its title make three rows. The invoice's own
            // comes first, and a title's row names the title in ORIGEM.
            ASSERT_EQ(g.rowCount(), 3);
            EXPECT_EQ(g.value(0, QStringLiteral("ORIGEM")).toString(), QStringLiteral("Nota Entrada"));
            EXPECT_EQ(g.value(1, QStringLiteral("ORIGEM")).toString(), u("Título - 88120-NF"));
            // The last row is clicked before the first, so the order of the noted commands shows
            // that each click opened its own row's file and not simply the next one in the list.
            g.clickCell(2, g.columnOf(QStringLiteral("NOME_ARQUIVO")));
            g.clickCell(0, g.columnOf(QStringLiteral("NOME_ARQUIVO")));
            v.B_Sair->click();
        }, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"));
        d.B_AnexosNotaEntrada->click();
    });
    EXPECT_EQ(abertos, (QStringList{QStringLiteral("xdg-open ") + pasta() + u("/avaria__março.txt"),
                                    QStringLiteral("xdg-open ") + pasta() + QStringLiteral("/danfe-88120.txt")}));
}

} // namespace
