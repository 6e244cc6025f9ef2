// The export of the chosen NF-e's files: one XML straight into the folder, several DANFEs only in
// the folder's archive under their keys, the DANFEs to view merged and opened by the desktop, the
// template the component falls back on, and a DANFE that cannot be made stopping the export.
#include <gtest/gtest.h>
#include <set>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <minizip/unzip.h>
#include "fiscal_documents/api/U_ControleTipoDocumento_Exportacao.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/U_KALVO.h"
#include "platform/core/Files.h"
#include "platform/edoc/Components.h"
#include "platform/edoc/XmlConverter.h"
#include "tests/support/Environment.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;

using kalvotest::u;

// The golden card sale as an authorized NF-e.
QString nfeAutorizada()
{
    // The result is an empty string when the golden file cannot be opened or converts to no
    // document, so a test has to check it to notice.
    QFile f(QStringLiteral(KALVO_NFE_TX2_GOLDEN_DIR "/saida_v4_cartao.tx2"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<plat::edoc::ConvertedDocument> docs =
        plat::edoc::convertTx2(plat::edoc::DocumentKind::NFe, QString::fromUtf8(f.readAll()));
    if (docs.isEmpty()) return {};
    // The protocol wrapped around the converted document makes it an authorized one: cStat 100 is
    // the status of an authorized NF-e. chNFe takes the key of the converted document itself, so
    // the two agree.
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + QString::fromUtf8(docs[0].xml) +
           QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>") + docs[0].key +
           QStringLiteral("</chNFe><dhRecbto>2026-11-10T10:15:30-04:00</dhRecbto><nProt>150260000046011</nProt>"
                          "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>");
}

struct Entrada {
    QString nome;
    int metodo = 0;
    QByteArray dados;
};

// An archive that cannot be opened gives an empty vector, the same as one without entries, so
// tests have to check the names or the number found. Entries come in archive order with their data
// inflated.
std::vector<Entrada> entradasDoZip(const QString& zip)
{
    std::vector<Entrada> r;
    unzFile z = unzOpen64(QFile::encodeName(zip).constData());
    if (!z) return r;
    for (int rc = unzGoToFirstFile(z); rc == UNZ_OK; rc = unzGoToNextFile(z)) {
        unz_file_info64 info{};
        // minizip ends the name with a zero only when there is room for it; the zeroed buffer of
        // 512 is ample for names made of an access key and an extension.
        char nome[512] = {};
        unzGetCurrentFileInfo64(z, &info, nome, sizeof nome, nullptr, 0, nullptr, 0);
        Entrada e{QString::fromUtf8(nome), int(info.compression_method), {}};
        if (unzOpenCurrentFile(z) == UNZ_OK) {
            // The buffer needs its full size before the read, because unzReadCurrentFile writes
            // straight into it. That call goes on inflating until the buffer is full or the entry
            // ends, so one call is enough.
            e.dados.resize(qsizetype(info.uncompressed_size));
            unzReadCurrentFile(z, e.dados.data(), unsigned(e.dados.size()));
            unzCloseCurrentFile(z);
        }
        r.push_back(e);
    }
    unzClose(z);
    return r;
}

class ExportacaoNFeTest : public librarytest::LibraryTest {
protected:
    ExportacaoNFeTest() : LibraryTest(true)
    {
        sync();
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        QDir().mkpath(pasta());
        QDir().mkpath(temporaria());
        // Nothing is really opened: the launcher notes the program and its arguments as one line,
        // such as xdg-open and a path, and reports success.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            abertos << programa + u' ' + args.join(u' ');
            return true;
        });
    }
    // The launcher holds a pointer to this fixture, so it must be taken out before the fixture is
    // gone; a later call would otherwise reach a destroyed object.
    ~ExportacaoNFeTest() override { plat::files::setLauncher({}); }

    QString pasta() const { return QString::fromStdString(scratch.file("destino")); }
    QString temporaria() const { return QString::fromStdString(scratch.file("tmp")); }
    // The expected file names come from the access key stored in the table and not from the key
    // within the XML, which is why several invoices can hold the same document and still give
    // separate files.
    QString chave(int id) { return QString::fromStdString(host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText()); }
    // The NF-e chosen for the export, with the XML each holds.
    void escolhe(const std::vector<std::pair<int, QString>>& notas)
    {
        // List 25 names the invoices to export; clearing it first keeps an earlier choice out.
        U_KALVO::LimpaClausulaIn(25);
        for (const auto& [id, xml] : notas) {
            host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :x WHERE ID_NOTA_FISCAL = :id", {xml.toStdString(), id});
            U_KALVO::InsereClausulaIn(25, plat::Variant(double(id)));
        }
    }
    QStringList arquivos(const QString& dir) const { return QDir(dir).entryList(QDir::Files, QDir::Name); }

    // scratch has to stay declared before tmpdir, whose initializer asks it for a path, because
    // members are built in the order of declaration. Both are ready before the constructor body
    // makes the folders.
    kalvotest::ScratchDir scratch;
    kalvotest::EnvVar tmpdir{"TMPDIR", scratch.file("tmp")};
    QStringList abertos;
};

TEST_F(ExportacaoNFeTest, OneNfeXmlLandsStraightInTheFolderUnderItsKey)
{
    const QString xml = u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"><xNome>AÇOUGUE SÃO JOSÉ</xNome></nfeProc>");
    escolhe({{1, xml}});
    dialogs->expect(MsgType::Information, u("XML(s) exportado(s) com sucesso!"));
    // The folder as a user of the other platform types it.
    U_ControleTipoDocumento::exportarDocumentosNFe(true, 0, 1, 1, pasta().replace(u'/', u'\\') + u'\\', QString());
    EXPECT_EQ(arquivos(pasta()), QStringList{chave(1) + QStringLiteral(".xml")});
    EXPECT_EQ(plat::files::readFileToBlob(pasta() + u'/' + chave(1) + QStringLiteral(".xml")), xml.toUtf8());
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(ExportacaoNFeTest, ThreeDanfesReachTheFolderOnlyInTheArchiveUnderTheirKeys)
{
    const QString xml = nfeAutorizada();
    ASSERT_FALSE(xml.isEmpty());
    escolhe({{1, xml}, {2, xml}, {7, xml}});
    dialogs->expect(MsgType::Information, u("Danfe(s) exportado(s) com sucesso!"));
    // The second argument chooses XML (0) or DANFE (1), and the fourth matches the number of
    // invoices chosen, three here.
    U_ControleTipoDocumento::exportarDocumentosNFe(true, 1, 1, 3, pasta(), QString());
    ASSERT_EQ(arquivos(pasta()), QStringList{QStringLiteral("ArquivosCompactados - Danfe.zip")});
    const std::vector<Entrada> entradas = entradasDoZip(pasta() + QStringLiteral("/ArquivosCompactados - Danfe.zip"));
    std::set<QString> nomes;
    for (const Entrada& e : entradas) {
        nomes.insert(e.nome);
        EXPECT_EQ(e.metodo, 8) << "deflate";
        EXPECT_TRUE(e.dados.startsWith("%PDF")) << e.nome.toStdString();
    }
    EXPECT_EQ(nomes, (std::set<QString>{chave(1) + QStringLiteral(".pdf"), chave(2) + QStringLiteral(".pdf"),
                                        chave(7) + QStringLiteral(".pdf")}));
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(ExportacaoNFeTest, TwoDanfesToViewAreMergedIntoOneFileTheDesktopOpens)
{
    const QString xml = nfeAutorizada();
    escolhe({{1, xml}, {2, xml}});
    dialogs->expect(MsgType::Information, u("Donwload realizado com sucesso, abrindo arquivo ..."));
    U_ControleTipoDocumento::exportarDocumentosNFe(false, 1, 1, 2, U_ControleTipoDocumento::obterPastaTemporaria(), QString());
    ASSERT_EQ(abertos.size(), 1);
    // Takes everything after the first space, so a path that contains spaces stays whole.
    const QString aberto = abertos[0].section(u' ', 1);
    EXPECT_TRUE(abertos[0].startsWith(QStringLiteral("xdg-open "))) << abertos[0].toStdString();
    EXPECT_TRUE(QFileInfo(aberto).fileName().contains(QRegularExpression(QStringLiteral("^Danfe\\d{14}\\.pdf$")))) << aberto.toStdString();
    EXPECT_TRUE(plat::files::readFileToBlob(aberto).startsWith("%PDF"));
    EXPECT_EQ(dialogs->records().size(), 1u) << "no success message when viewing";
}

// nome becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
// underscores. configurado is the path handed to the export, empty for none; usado is the bare
// file name expected in the log.
struct Modelo {
    const char* nome;
    const char* configurado;
    const char* usado;
};

class ModeloTest : public ExportacaoNFeTest, public ::testing::WithParamInterface<Modelo> {};

TEST_P(ModeloTest, DanfeTemplateIsTheCompanysOrTheComponentsPortrait)
{
    escolhe({{1, nfeAutorizada()}});
    // This overload takes the component from the caller, which lets the test attach a log to it.
    std::unique_ptr<plat::edoc::NFeComponent> componente = U_ControleTipoDocumento::criarComponenteNFe(1);
    componente->setTemplateFolder(QStringLiteral("C:\\Kalvo\\Templates\\"));
    QStringList log;
    componente->setProgressLog([&log](const QString& l) { log << l; });
    dialogs->expect(MsgType::Information, u("Danfe(s) exportado(s) com sucesso!"));
    U_ControleTipoDocumento::exportarDocumentosNFe(true, 1, 1, pasta(), QString::fromUtf8(GetParam().configurado), *componente);
    // The template is not applied, but the log names the one chosen, and that is where the choice
    // shows. An empty setting gives retrato.rtm, while a configured path is reported by its file
    // name alone. The PDF is still made.
    EXPECT_TRUE(log.join(u'\n').contains(u("Modelo de impressão ") + QString::fromUtf8(GetParam().usado) + u(" ignorado")))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(arquivos(pasta()), QStringList{chave(1) + QStringLiteral(".pdf")});
}

INSTANTIATE_TEST_SUITE_P(Modelos, ModeloTest,
                         ::testing::Values(Modelo{"NoneConfigured", "", "retrato.rtm"},
                                           Modelo{"Configured", "C:\\Modelos\\danfe_paisagem.rtm", "danfe_paisagem.rtm"}),
                         [](const ::testing::TestParamInfo<Modelo>& i) { return std::string(i.param.nome); });

TEST_F(ExportacaoNFeTest, DanfeThatCannotBeMadeStopsTheExportWithoutSuccessMessage)
{
    // Invoice 2 holds an nfeProc with no document in it and stands between two good ones, so the
    // failure comes after one DANFE has been made and before the third.
    escolhe({{1, nfeAutorizada()}, {2, QStringLiteral("<nfeProc versao=\"4.00\"/>")}, {7, nfeAutorizada()}});
    try {
        U_ControleTipoDocumento::exportarDocumentosNFe(true, 1, 1, 3, pasta(), QString());
        FAIL() << "the export went on";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(u(" Falha ao obter a DANFE da NFe!\r"))) << e.what();
        // The fixed start has 32 characters, counting the leading space and the carriage return,
        // so a size above 33 means that further text follows it.
        EXPECT_GT(QString::fromUtf8(e.what()).size(), 33);
    }
    EXPECT_TRUE(dialogs->records().empty());
    // The archive keeps what was added before the failure.
    const std::vector<Entrada> entradas = entradasDoZip(pasta() + QStringLiteral("/ArquivosCompactados - Danfe.zip"));
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_EQ(entradas[0].nome, chave(1) + QStringLiteral(".pdf"));
}

TEST_F(ExportacaoNFeTest, FolderThatIsNotThereFailsBeforeAnyFile)
{
    escolhe({{1, QStringLiteral("<nfeProc/>")}, {2, QStringLiteral("<nfeProc/>")}});
    for (const QString& destino : {QString(), pasta() + QStringLiteral("/nao-existe")})
        EXPECT_THROW(U_ControleTipoDocumento::exportarDocumentosNFe(true, 0, 1, 2, destino, QString()), plat::files::FileError)
            << destino.toStdString();
    // The empty temporary folder shows that the destination is refused before any file is made,
    // even an intermediate one.
    EXPECT_TRUE(arquivos(temporaria()).isEmpty());
    EXPECT_TRUE(dialogs->records().empty());
}

} // namespace
