/*
 * Lets a test drive the component screen through real requests that end at a local simulator.
 * iniciarSefaz comes first, since it starts the simulator and writes the files and certificate
 * settings; iniciarCTe reuses the server list it wrote. The first call of tela builds the screen,
 * and later calls only move its NF-e list to another invoice. selecionar needs that screen to
 * exist, and pedidos needs the simulator. Results are read from the invoice row, the simulator's
 * log, the progress lines and the recorded waits.
 */
#pragma once
// The component screen on the demo database with the tax-authority simulator: the head office
// switched to the component back-end, its components signing with a test certificate and pointed
// at the simulator through nfeConfig.ini (cteConfig.ini for the CT-e) in a folder that plays the
// host's; the receipt waits on a stepped clock.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/U_Datamodule_Library.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"

namespace nativotest {

using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc_Nativo::TF_eDoc_Nativo;

using kalvotest::texto;

using kalvotest::escrever;

// The component screen's cancellation dialog as the user fills it: it answers on ShowModal, and
// again when it is released, with nothing to cancel.
struct DialogoCancelamento : fiscal_dialogs::api::ITF_eDocNFeCancelamento {
    Resposta resposta;
    // Separates the two answers: false while the dialog is open, true once its destructor has
    // begun.
    bool liberado = false;
    int ShowModal() override
    {
        resposta(*this);
        return Result::Ok;
    }
    ~DialogoCancelamento() override
    {
        // Set before the callback runs, so that vCancelar answers 0 the second time. The virtual
        // calls still reach this struct's overrides, because the object keeps its type during its
        // own destructor body.
        liberado = true;
        if (resposta) resposta(*this);
    }
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    QString justificativa() const override { return QStringLiteral("Cliente desistiu da compra do lote"); }
    int vReimprime() const override { return 0; }
    int vCancelar() const override { return liberado ? 0 : 1; }
    QString vMotivoCancelamento() const override { return QStringLiteral("1"); }
    int vRecepcaoFisica() const override { return 0; }
    int vPedidoDestino() const override { return 0; }
    void setImprime(int) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

class TelaNativa : public librarytest::LibraryTest {
protected:
    TelaNativa() : LibraryTest(true)
    {
        sync();
        // Set before a screen is made, because this is the folder where the fixture places the
        // component files.
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        // This hook is static and outlives the test, which is why the destructor sets it back to
        // nullptr.
        TF_eDoc_Nativo::listaImpressoras() = [] { return QStringList{QStringLiteral("Laser Fiscal"), QStringLiteral("Expedição")}; };
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = 'C' WHERE CODIGO_EMPRESA = 1");
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
    }
    ~TelaNativa() override
    {
        // Only a test that registered the dialog removes it, so the next test does not meet a
        // factory left behind.
        if (dialogoCancelamento_)
            fiscal_dialogs::api::DialogRegistry::remove(QString::fromLatin1(fiscal_dialogs::api::ITF_eDocNFeCancelamento::kNome));
        // sim stays null in tests that never call iniciarSefaz.
        if (sim) sim->stop();
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
        TF_eDoc_Nativo::listaImpressoras() = nullptr;
        U_Datamodule_Library::DefinePastaExecutavel({});
    }
    // The simulator, the certificate the company signs with and the NF-e component's file.
    bool iniciarSefaz(const QByteArray& extra = {})
    {
        // Without a generated certificate nothing is started and false is returned, so the caller
        // can skip. A file that fails to be written marks the test as failed but still returns
        // true.
        if (cert.pfx.isEmpty()) return false;
        sefazsim::Options o;
        // The simulator gets the certificate that the company's settings, written below, tell the
        // screen to sign with.
        o.signerCertificatePem = cert.pem.toStdString();
        sim = std::make_unique<sefazsim::SefazSimulator>(o);
        sim->start();
        // Written once the simulator runs, since the list comes from that instance; nfeConfig.ini
        // names this file in ArquivoServidoresHom.
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("servidores.ini")),
                             QByteArray::fromStdString(sim->serverFile({"MS", "SVCAN", "SVCRS", "SVCSP"}))));
        // extra is appended after the last key, so plain "key=value" lines in it still belong to
        // [NFe].
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("nfeConfig.ini")),
                             "[NFe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\n"
                             "TempoEsperaServico=5\n" + extra));
        // Creates the folder that DiretorioXmlDestinatario names, relative to the host's folder.
        QDir(pasta.path()).mkpath(QStringLiteral("xml"));
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :c, SENHA_CERTIFICADO = :s WHERE CODIGO_EMPRESA = 1",
                      {cert.pfx.toStdString(), cert.password.toStdString()});
        return true;
    }
    // The NF-e cancellation dialog as the user fills it (DialogoCancelamento), until the test ends.
    void registrarDialogoCancelamento()
    {
        using fiscal_dialogs::api::ITF_eDocNFeCancelamento;
        fiscal_dialogs::api::DialogRegistry::add(
            QString::fromLatin1(ITF_eDocNFeCancelamento::kNome),
            ITF_eDocNFeCancelamento::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&, plat::db::DataSet&, plat::db::DataSet&, bool,
                                                ITF_eDocNFeCancelamento::Resposta r) {
                // The factory ignores the screen and the data sets it is offered and keeps only
                // the callback, which the dialog calls from ShowModal and from its destructor.
                auto d = std::make_unique<DialogoCancelamento>();
                d->resposta = std::move(r);
                return std::unique_ptr<ITF_eDocNFeCancelamento>(std::move(d));
            }));
        dialogoCancelamento_ = true;
    }
    // The CT-e component of the screens made from now on, pointed at the simulator as well.
    void iniciarCTe()
    {
        // Names servidores.ini again, so iniciarSefaz must have written that file.
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("cteConfig.ini")),
                             "[CTe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\n"
                             "TempoEsperaServico=5\n"));
    }
    TF_eDoc_Nativo& tela(int id)
    {
        if (!tela_) {
            // Made once per test through the same factory as in production use; onCreate is called
            // by hand because the screen is not shown here.
            auto* edoc = U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1);
            tela_ = dynamic_cast<TF_eDoc_Nativo*>(edoc);
            telas << tela_;
            tela_->onCreate(*tela_);
        }
        // Closed and reopened on each call, so the list reads the new id, and also changes a test
        // has made to the same invoice.
        tela_->Q_NFe->close();
        tela_->Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id);
        tela_->Q_NFe->open();
        tela_->lblAmbiente->setText(texto("Homologação"));
        // Records the requested milliseconds in esperas and returns at once, so a test checks the
        // waits without spending the time.
        tela_->esperar = [this](int ms) { esperas << ms; };
        return *tela_;
    }
    plat::db::DataSet& selecionar(const std::vector<int>& ids)
    {
        // Replaces the whole selection under key 1, then reopens the query to pick it up; an empty
        // vector leaves nothing selected. tela must have been called before, as tela_ is
        // dereferenced.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1");
        for (int id : ids) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :id)", {id});
        tela_->Q_NFeSelecionada->close();
        tela_->Q_NFeSelecionada->open();
        return *tela_->Q_NFeSelecionada;
    }
    std::string valor(const char* coluna, int id)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id});
        return v.isNull() ? std::string() : v.asText();
    }
    int pedidos(const std::string& servico)
    {
        int n = 0;
        // Counts exact service names, unlike a search for a part of the name. sim must have been
        // started.
        for (const sefazsim::LoggedRequest& r : sim->log()) n += r.service == servico;
        return n;
    }
    std::string log() const { return tela_ ? tela_->RichProgresso->lines().join(QStringLiteral("\n")).toStdString() : std::string(); }

    QTemporaryDir pasta;
    edoc_test::TestCertificate cert;
    std::unique_ptr<sefazsim::SefazSimulator> sim;
    QList<QPointer<QWidget>> telas;
    // Does not own the screen: the destructor deletes it through the guarded pointer in telas.
    TF_eDoc_Nativo* tela_ = nullptr;
    QList<int> esperas;
    bool dialogoCancelamento_ = false;
};

} // namespace nativotest
