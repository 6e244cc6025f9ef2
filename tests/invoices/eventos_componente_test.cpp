// The NF-e events found through the NF-e component at the tax authority's simulator, for a
// company whose back-end parameter is "N": the cancellation event stored once with the whole
// consult reply, and the authority's refusal for too many consults.
#include <gtest/gtest.h>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include "engine/connection.h"
#include "frame/U_Datamodule_Library.h"
#include "invoices/U_Consultar_Eventos_NFe.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/invoices/ListaNotas.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tests/support/LibraryTestSupport.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"
#include "tests/support/Text.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); }

namespace {

using U_Consultar_Eventos_NFe::TF_Consultar_Eventos_NFe;
using plat::ui::MsgType;

using kalvotest::u;

const char* const kChave1530 = "51261147318625000160550010000015301100000050";

// Each test gets its own simulator, certificate folder and invoice list. The constructor needs a
// certificate to build them; when there is none it returns early, leaving sefaz and tela null, and
// SetUp skips the test before its body can use them.
class EventosComponenteTest : public librarytest::LibraryTest {
protected:
    EventosComponenteTest() : LibraryTest(true)
    {
        if (cert.pfx.isEmpty()) return;
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(2); END;");
        sefazsim::Options o;
        // The simulator gets the PEM of the same test certificate whose PFX and password are
        // written to PARAMETROS below.
        o.signerCertificatePem = cert.pem.toStdString();
        sefaz = std::make_unique<sefazsim::SefazSimulator>(o);
        sefaz->start();
        QDir pasta(cert.dir.path());
        grava(pasta.filePath(QStringLiteral("servidores-hom.ini")), QByteArray::fromStdString(sefaz->serverFile({"MT"})));
        // ArquivoServidoresHom must repeat the name of the file written just above, and both files
        // must sit in the folder handed to DefinePastaExecutavel.
        grava(pasta.filePath(QStringLiteral("nfeConfig.ini")),
              "[NFe]\nAmbiente=2\nArquivoServidoresHom=servidores-hom.ini\nDiretorioXmlDestinatario=xml/\nTempoEsperaServico=5\n");
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        // The branch's own NF-e 1530, searched through the component.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = 'N', CAMINHO_CERTIFICADO = :c, SENHA_CERTIFICADO = :s "
                      "WHERE CODIGO_EMPRESA = 2",
                      {cert.pfx.toStdString(), cert.password.toStdString()});
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET EMITENTE = 0 WHERE ID_NOTA_FISCAL = 5");
        // One document carries both an authorization and a later cancellation, each with its own
        // protocol. The tests look for the one ending in 099, the cancellation's.
        sefazsim::Document d;
        d.key = kChave1530;
        d.protocol = "151260000000005";
        d.authorizedAt = "2026-12-01T10:00:00-04:00";
        d.cancelProtocol = "151260000000099";
        d.cancelledAt = "2026-12-02T08:30:00-04:00";
        sefaz->putDocument(d);
        tela = invoicestest::abreListaNotas();
    }
    // The list goes first, while the simulator and the certificate folder still exist, as members
    // are destroyed only after this body. The library's folder is global to the process, so it is
    // cleared for the next test.
    ~EventosComponenteTest() override
    {
        delete tela;
        U_Datamodule_Library::DefinePastaExecutavel(QString());
        processDeferredDeletes();
    }
    void SetUp() override
    {
        if (cert.pfx.isEmpty()) GTEST_SKIP() << "no test certificate: " << cert.error.toStdString();
    }
    // A failed open ends only this function, but it counts as a fatal failure, so googletest does
    // not run the test body after the constructor. The QFile destructor flushes and closes the
    // file.
    static void grava(const QString& arquivo, const QByteArray& texto)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    // Searches from the events screen of the NF-e 1530's invoice.
    void localiza(const std::function<void(TF_Consultar_Eventos_NFe&)>& depois = {})
    {
        ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(6)));
        // The handler is registered before the click that opens the form. The optional callback
        // runs between the two button clicks, so it sees the search result while the form is still
        // in use.
        modal->then([depois](plat::ui::Form& f) {
            auto& t = dynamic_cast<TF_Consultar_Eventos_NFe&>(f);
            t.B_Imprime->click();
            if (depois) depois(t);
            t.B_Visualiza->click();
        }, QStringLiteral("F_Consultar_Eventos_NFe"));
        tela->btnEventos->click();
        processDeferredDeletes();
    }
    // Counts in the table rather than on the screen, for the invoice with ID 5 only.
    int gravados() { return int(host->scalar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL_EVENTOS WHERE ID_NOTA_FISCAL = 5").asInteger()); }

    edoc_test::TestCertificate cert;
    std::unique_ptr<sefazsim::SefazSimulator> sefaz;
    U_NotasEntrada::TF_NotasEntrada* tela = nullptr;
};

TEST_F(EventosComponenteTest, CancellationEventIsStoredOnceWithTheWholeReply)
{
    localiza([](TF_Consultar_Eventos_NFe& t) {
        // A failed ASSERT leaves only this lambda, so localiza still goes on to click B_Visualiza.
        ASSERT_EQ(t.Q_Eventos->recordCount(), 1);
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("PROTOCOLO")).asString(), QStringLiteral("151260000000099"));
        EXPECT_EQ(t.Q_Eventos->field(QStringLiteral("SITUACAO")).asString(), QStringLiteral("135"));
        EXPECT_TRUE(t.Q_Eventos->field(QStringLiteral("HANDLE_EDOC")).isNull());
        const QByteArray xml = t.Q_Eventos->field(QStringLiteral("XML")).asBytes();
        // Finding both element names shows that the stored XML is the consult reply with the event
        // inside it, not the event alone.
        EXPECT_TRUE(xml.contains("retConsSitNFe") && xml.contains("procEventoNFe")) << xml.toStdString();
    });
    EXPECT_EQ(gravados(), 1);
    localiza();
    EXPECT_EQ(gravados(), 1) << "the protocol is stored already";
}

TEST_F(EventosComponenteTest, RefusalForTooManyConsultsIsShownAndStoresNothing)
{
    // With a limit of 1, the first search is answered and stores its event, and the second one is
    // refused.
    sefaz->setQueryLimit(1);
    localiza();
    EXPECT_EQ(gravados(), 1);
    // Without this delete, the row from the first search would keep the count at 1 and the final
    // check for 0 could not show that the refusal stored nothing.
    host->execute("DELETE FROM KALVO_NFE.NOTA_FISCAL_EVENTOS");
    dialogs->expect(MsgType::Error, u("Erro ao executar consulta:656 - Consumo Indevido"));
    localiza();
    EXPECT_EQ(gravados(), 0);
}

} // namespace
