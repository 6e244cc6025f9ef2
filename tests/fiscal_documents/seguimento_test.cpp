// The follow-ups of issued documents on the Manager screen with the manager simulator: the NF-e
// e-mail resend (one request per invoice address), the preview of a typing and an authorized
// NFS-e (the server's PDF and the conference report), the "Cancelado" title, and the export of
// an NFS-e's XML saved as UTF-8.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/db/Field.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Base for the tests below: a test registers documents with the simulator, opens the screen
// through naTela() and acts on it inside the callback. It then checks what was left behind, which
// is the requests in sim.log(), the paths in mesclados and the texts of the preview.
class Seguimento : public edoctest::EDocTest {
protected:
    // The database flag is set here, before naTela() creates the screen. The merge hook splits its
    // argument at '|' and appends the parts to one flat list, so "a.pdf|b.pdf" adds two entries.
    // Even an empty argument would add one empty entry, so an empty mesclados means the hook was
    // never called.
    Seguimento()
    {
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        U_KALVO::setMesclador([this](const QString& arquivos, const QString&) { mesclados << arquivos.split(u'|'); });
    }
    // The hook captures this, so it has to be cleared before the fixture goes away; otherwise a
    // later merge would call into a destroyed object.
    ~Seguimento() override { U_KALVO::setMesclador({}); }

    // Registers the F_eDoc handler first and only then calls entrada, because the screen is shown
    // and closed within that call. checar therefore runs while the screen is open, and
    // expectations for its dialogs belong inside it, ahead of the click.
    void naTela(const std::function<void(U_ControleTipoDocumento::IImplementsEdoc&)>& entrada,
                const std::function<void(TF_eDoc&)>& checar)
    {
        auto* t = dynamic_cast<TF_eDoc*>(cria(1));
        tela_ = t;
        bool mostrada = false;
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        entrada(*t);
        // Without this check, a screen that never opened would skip checar and all its
        // expectations, and the test could still pass.
        EXPECT_TRUE(mostrada);
    }
    // The texts of the conference report the preview shows.
    void esperarPreview(QStringList& textos)
    {
        // Only registers the handler; textos is filled later, when a click opens the preview. It
        // is captured by reference, so it must outlive that click, which is why the tests declare
        // it outside naTela(). A form of another type makes the reference cast throw
        // std::bad_cast.
        modal->then([&textos](plat::ui::Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            for (int i = 0; i < p.ppViewer1->pageCount(); ++i) textos << p.ppViewer1->document().texts(i);
            f.close();
        }, QStringLiteral("F_Preview"));
    }
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho)
    {
        std::vector<edocsim::LoggedRequest> out;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) out.push_back(r);
        return out;
    }
    std::string chave(int id)
    {
        // Reads the key from the invoice row, so the document nfe() gives the simulator carries
        // the same key as the database.
        return host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    void nfe(int id)
    {
        edocsim::Document d;
        d.key = chave(id);
        d.numero = std::to_string(id);
        d.serie = "1";
        d.situacao = "AUTORIZADA";
        d.protocolo = "1502600009" + std::to_string(id);
        sim.putDocument(d);
    }
    // The key is built from the number and the series: "40" gives "RPS40-U". The tests pass the
    // invoice's ID_NOTA_FISCAL as id, which ties the simulator's document to the database row.
    void rps(const std::string& numero, const std::string& id)
    {
        edocsim::Document d;
        d.kind = "nfse";
        d.key = "RPS" + numero + "-U";
        d.numero = numero;
        d.serie = "U";
        d.idIntegracao = id;
        d.situacao = "AUTORIZADA";
        d.handle = 77;
        sim.putDocument(d);
    }
    // Needs tela_, so it is usable only once naTela() has set it; the tests call it inside the
    // callback.
    QString log() const { return tela_->RichProgresso->lines().join(u'\n'); }
    QStringList mesclados;
    TF_eDoc* tela_ = nullptr;
};

TEST_F(Seguimento, EmailResendSendsOneRequestPerInvoiceAddress)
{
    struct Caso {
        const char* nome;
        int entidade;
        size_t pedidos;
        const char* linha;
    };
    const Caso casos[] = {
        {"three addresses", 1101, 3, "E-mail enviado para gerencia@serraazul.com.br! Nota: "},
        {"one address", 1102, 1, "E-mail enviado para adm@bemestar.med.br! Nota: "},
        {"none", 1103, 0, "Não  existe email cadastrado para destinatário: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The counts below are exact and pedidos() searches the whole log, so each case must start
        // afresh. Otherwise the three requests of the first case would turn the single one of the
        // second into four. The document is registered again after the reset.
        sim.reset();
        nfe(4601);
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', ID_ENTIDADE_DEST = :e WHERE ID_NOTA_FISCAL = 4601", {c.entidade});
        QString progresso;
        naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFe(4601); }, [&](TF_eDoc& t) {
            dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da nota Fiscal eletrônica?"), Result::Yes);
            dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"), Result::No);
            t.btnReenvia->click();
            // Copied while the screen is still open, for the check after it has closed.
            progresso = log();
        });
        const auto e = pedidos("/ManagerAPIWeb/nfe/email");
        EXPECT_EQ(e.size(), c.pedidos);
        EXPECT_TRUE(progresso.contains(texto(c.linha))) << progresso.toStdString();
        // The body is URL-encoded, so %3D stands for '='. In the case without addresses the loop
        // has nothing to visit, and the count and the progress line carry the test.
        for (const auto& r : e) EXPECT_NE(r.body.find("AnexaPDF%3D1"), std::string::npos) << r.body;
    }
}

TEST_F(Seguimento, PreviewOfATypingAndAnAuthorizedNfse)
{
    rps("40", "112");
    // Both rows share CHAVE 17, the value handed to gerenciarNFSe(), which is how the two invoices
    // reach the screen together. Only 112 was registered with the simulator.
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, 111)");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, 112)");
    QStringList conferencia;
    naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFSe(17); }, [&](TF_eDoc& t) {
        // The authorized one is marked too.
        plat::db::DataSet& ds = *t.Q_NFSe;
        // A failed ASSERT leaves only this lambda, not the test. The preview is then never
        // clicked, and the size check after naTela() stops the test.
        ASSERT_TRUE(ds.locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(112)));
        ds.edit();
        ds.field(QStringLiteral("SEL")).setAsInteger(1);
        ds.post();
        esperarPreview(conferencia);
        t.btnPreview->click();
    });
    // An ASSERT, since the lines below index mesclados[0].
    ASSERT_EQ(mesclados.size(), 1) << "only the authorized NFS-e is downloaded";
    QFile pdf(mesclados[0]);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QFileInfo(mesclados[0]).fileName() == u"40.pdf") << mesclados[0].toStdString();
    EXPECT_TRUE(pdf.readAll().contains("Numero 40 Serie U"));
    const QString textos = conferencia.join(u' ');
    EXPECT_TRUE(textos.contains(QStringLiteral("41"))) << textos.toStdString();
    EXPECT_FALSE(textos.contains(QStringLiteral("Rede Paulista"))) << "the authorized NFS-e is not in the report";
    EXPECT_TRUE(textos.contains(texto("Conferência")));
}

TEST_F(Seguimento, CancelledInvoiceIsShownWithTheCancelledTitleOnlyWhenTheCompanyAllowsIt)
{
    // The simulator gets no document here, as this path is expected to work without a download.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 4601");
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
    QStringList conferencia;
    naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFe(4601); }, [&](TF_eDoc& t) {
        esperarPreview(conferencia);
        t.btnPreview->click();
    });
    // QStringList::contains compares whole entries, so one text of the report must be exactly
    // "Cancelado". The previous test joins the texts first and so looks for substrings.
    EXPECT_TRUE(conferencia.contains(QStringLiteral("Cancelado"))) << conferencia.join(u'|').toStdString();
    EXPECT_FALSE(conferencia.contains(texto("Conferência")));
    EXPECT_TRUE(mesclados.isEmpty()) << "nothing is downloaded";

    host->execute("UPDATE KALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 0 WHERE CODIGO_EMPRESA = 1");
    // Same invoice with the flag off: no preview handler is registered this time, and the click is
    // expected to end in the warning.
    naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFe(4601); }, [&](TF_eDoc& t) {
        dialogs->expect(MsgType::Warning, texto("Somente é permitido visualizar uma nota que não esteja cancelada!"));
        t.btnPreview->click();
    });
}

TEST_F(Seguimento, NfseXmlIsDownloadedIntoTheChosenFolderAsUtf8)
{
    rps("40", "112");
    // The folder is deleted together with this object, so the exported file has to be read before
    // the test ends.
    QTemporaryDir pasta;
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, 112)");
    naTela([](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarNFSe(17); }, [&](TF_eDoc& t) {
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Exportar o XML?"), Result::Yes);
        // Supplies the folder for the export, queued before the click like the confirmation.
        dialogs->answerValue(pasta.path());
        t.btnExporta->click();
        EXPECT_TRUE(log().contains(texto("Xml gerado com Sucesso no caminho: ") + pasta.path())) << log().toStdString();
    });
    const auto e = pedidos("/ManagerAPIWeb/nfse/exportaxml");
    ASSERT_EQ(e.size(), 1u);
    // Encoded parameter lines, with %0D%0A as the line break between them. First and last number
    // are both 40, a range holding just this invoice.
    for (const char* parte : {"NInicial%3D40%0D%0ANFinal%3D40%0D%0ATipo%3DEMISSAO", "URL%3D1%0D%0ACNPJ%3D47318625000160"})
        EXPECT_NE(e[0].body.find(parte), std::string::npos) << e[0].body;
    QFile f(QDir(pasta.path()).filePath(QStringLiteral("40.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Compares raw bytes: in UTF-8 "ç" is C3 A7, while a Latin-1 file would hold the single byte
    // E7 and fail. The next check demands that no byte order mark precedes the text.
    EXPECT_TRUE(bytes.contains(QStringLiteral("Prestação de serviço").toUtf8())) << bytes.toStdString();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
}

} // namespace
