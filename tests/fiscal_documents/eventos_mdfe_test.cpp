// The MDF-e follow-ups and events on the MDF-e tab with the manager simulator: the XML export
// and its encoding, the DAMDFE preview as one merged PDF, the e-mail to the manifest's parties,
// the cancellation, the closing and a further driver.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "tests/fiscal_documents/AbaMDFeFixture.h"
#include "tests/support/Text.h"

namespace {

namespace reg = fiscal_dialogs::api::DialogRegistry;
using fiscal_dialogs::api::ITF_eDocCancelamento;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;
// Undoes one level of percent encoding and leaves "+" as it is, so expected texts keep "+" for a
// space. A value encoded inside another encoded value needs two calls.
std::string decodificado(const std::string& s)
{
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

// The cancellation dialog as the user confirms it with a typed justification.
struct DialogoCancelamentoMdfe : ITF_eDocCancelamento {
    // Not owned. The factory sets it before handing the dialog out, and ShowModal uses it without
    // a check.
    U_ControleTipoDocumento::ITelaEDoc* tela = nullptr;
    QString justificativa;
    // Shows nothing: it passes the justification to the screen and confirms at once, so a test
    // needs no modal step for this dialog.
    int ShowModal() override
    {
        tela->dadosCancelamento(justificativa, QStringLiteral("1"), 0, 0, 0, true);
        return Result::Ok;
    }
    // The remaining overrides exist because the interface asks for them; the cancellation tests do
    // not depend on them.
    void setImprime(int) override {}
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

class EventosMDFe : public mdfetest::AbaMDFe {
protected:
    EventosMDFe()
    {
        // The merge receives its input files as one string separated by "|". The fake records them
        // and creates an empty file at the destination, so the following step finds one there.
        U_KALVO::setMesclador([this](const QString& arquivos, const QString& destino) {
            mesclados << arquivos.split(u'|');
            QFile f(destino);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        });
        // Records program and arguments and reports success without starting anything.
        plat::files::setLauncher([this](const QString& programa, const QStringList& argumentos) {
            abertos << programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' '));
            return true;
        });
        // The factory reads justificativa when a dialog is created, so a test may change the
        // member beforehand.
        reg::add(QString::fromLatin1(ITF_eDocCancelamento::kNome),
                 ITF_eDocCancelamento::Fabrica([this](U_ControleTipoDocumento::ITelaEDoc& t) {
                     auto d = std::make_unique<DialogoCancelamentoMdfe>();
                     d->tela = &t;
                     d->justificativa = justificativa;
                     return std::unique_ptr<ITF_eDocCancelamento>(std::move(d));
                 }));
    }
    ~EventosMDFe() override
    {
        // The hooks are global and their lambdas capture this fixture, so they must be cleared
        // before it is destroyed; a later call would otherwise reach a dead object.
        U_KALVO::setMesclador({});
        plat::files::setLauncher({});
        reg::remove(QString::fromLatin1(ITF_eDocCancelamento::kNome));
    }
    // The manifest authorized in the database and at the server.
    void autorizada(int id)
    {
        set("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'A', NUMERO_PROTOCOLO = '9502600000" + std::to_string(id)
            + "' WHERE ID_MDFE = " + std::to_string(id));
        // The simulator gets its own copy of the state, since the follow-ups talk to the server as
        // well as to the database. The protocol above ends in the id, 613 giving 9502600000613, so
        // the request checks can tell which manifest a protocol belongs to.
        documento(id, "AUTORIZADA");
    }
    // Chooses the employee in the driver search as the user does.
    void escolherMotorista(int codigo, const std::function<void()>& antes = {})
    {
        // Only queues the answer, so it must be called before the click that opens the search.
        // codigo and antes are captured by value because the lambda runs after this function has
        // returned.
        modal->then([codigo, antes](plat::ui::Form&) {
            auto* dlg = C_PesquisaGlobal5::F_PesquisaGlobal5;
            ASSERT_TRUE(dlg->Query->locate(QString::fromUtf8("Código"), plat::Variant(codigo)));
            // Runs with the row already chosen but not yet confirmed, which lets a test change the
            // database between the two.
            if (antes) antes();
            dlg->B_OK->click();
        }, QStringLiteral("F_PesquisaGlobal5"));
    }
    // The "&" is there on purpose: sent raw in a form body it would end the value.
    QString justificativa = texto("Carga devolvida & viagem desfeita pelo cliente");
    QStringList mesclados, abertos;
};

// ---- export, preview, e-mail ----

TEST_F(EventosMDFe, TypingManifestBlocksTheExport)
{
    autorizada(613);
    naAba([&](TF_eDoc& t) {
        // 611 is in typing and 613 authorized. The warning names number 81 alone, yet no XML is
        // requested for either.
        marcar(t, {611, 613});
        dialogs->expect(MsgType::Warning, texto("O(s) MDFe(s) 81 selecionado(s) não podem ser exportados! Somente é permitido "
                                                "exportar XML de MDFes Autorizados ou Cancelados! "));
        t.btnExporta->click();
    });
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/mdfe/xml").empty());
}

// Checks the exported file byte by byte, since a text comparison could hide a file whose
// declaration and real encoding disagree.
TEST_F(EventosMDFe, ExportedXmlIsWrittenInTheEncodingItDeclares)
{
    struct Caso {
        const char* nome;
        const char* charset;
        const char* declaracao;
        QByteArray bytes;   // how "Refrigeração" must stand in the file
    };
    // "ç" and "ã" take one byte each in Latin-1 (E7, E3) and two in UTF-8 (C3 A7, C3 A3). Without
    // a declaration the file must be UTF-8. The "o" after the last escape is not a hex digit, so
    // it ends the escape.
    const Caso casos[] = {
        {"latin-1", "iso-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", QByteArray("Refrigera\xE7\xE3o")},
        {"utf-8", "utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", QByteArray("Refrigera\xC3\xA7\xC3\xA3o")},
        {"none declared", "utf-8", "", QByteArray("Refrigera\xC3\xA7\xC3\xA3o")},
    };
    autorizada(613);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new folder per case, so a file written by the previous case cannot satisfy the checks.
        QTemporaryDir pasta;
        const std::string xml = std::string(c.declaracao) + "<mdfeProc><xObs>Refrigeração</xObs></mdfeProc>";
        // The scripted reply is served once, in the given charset. The quotes of the XML
        // declaration are escaped because the text is placed inside a JSON string.
        script(R"({"failures": [{"path": "/ManagerAPIWeb/mdfe/xml", "failure": "reply", "times": 1, "charset": ")" + std::string(c.charset)
               + R"(", "text": ")" + QString::fromStdString(xml).replace(u'"', QStringLiteral("\\\"")).toStdString() + "\"}]}");
        naAba([&](TF_eDoc& t) {
            marcar(t, {613});
            dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Exportar o XML?"), Result::Yes);
            // Answers the question for the target folder, which comes after the confirmation.
            dialogs->answerValue(pasta.path());
            t.btnExporta->click();
            EXPECT_TRUE(log().contains(texto("Xml gerado com Sucesso no caminho: ") + pasta.path())) << log().join(u'\n').toStdString();
        });
        // The file is named after the manifest's access key.
        QFile f(QDir(pasta.path()).filePath(QString::fromStdString(chave(613)) + QStringLiteral(".xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains(c.bytes)) << bytes.toStdString();
        // The file has to begin with the declaration followed directly by the root element, which
        // rules out a byte order mark or a second declaration.
        EXPECT_TRUE(bytes.startsWith(QByteArray(c.declaracao) + "<mdfeProc>")) << bytes.toStdString();
    }
}

// A manifest in typing is normally left out of the preview, as 611 is here, but one issued in
// contingency is printed although its situation is still "D". The second case puts 614 in that
// state.
TEST_F(EventosMDFe, PreviewMergesTheIssuedAndNamesTheTypingOne)
{
    struct Caso {
        const char* nome;
        std::function<void()> preparar;   // manifest 614
    };
    const Caso casos[] = {
        {"authorized", [this] { autorizada(614); }},
        {"in typing issued in contingency", [this] {
             set("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'D', FORMA_EMISSAO = 2 WHERE ID_MDFE = 614");
             documento(614, "REGISTRADA");
         }},
    };
    autorizada(613);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        // The recorders only append, so they are emptied per case; the server's request log is
        // not, hence the count taken before the click.
        mesclados.clear();
        abertos.clear();
        const size_t antes = pedidos("/ManagerAPIWeb/mdfe/imprime").size();
        naAba([&](TF_eDoc& t) {
            marcar(t, {611, 613, 614});
            dialogs->expect(MsgType::Warning, texto("Os Documentos 81 não serão impressos pois não se encontram Autorizados, Cancelados "
                                                    "ou Denegados!\rOS outros Documentos Selecionados foram impressos!"));
            t.btnPreview->click();
            // The button must be usable again once the preview is done.
            EXPECT_TRUE(t.btnPreview->isEnabled());
        });
        // The merge gets the two printable manifests, in order, with files named by access key;
        // 611 contributes none.
        ASSERT_EQ(mesclados.size(), 2) << mesclados.join(u' ').toStdString();
        EXPECT_EQ(QFileInfo(mesclados[0]).fileName().toStdString(), chave(613) + ".pdf");
        EXPECT_EQ(QFileInfo(mesclados[1]).fileName().toStdString(), chave(614) + ".pdf");
        EXPECT_EQ(pedidos("/ManagerAPIWeb/mdfe/imprime").size() - antes, 2u);
        // Two manifests open one merged document, not one each.
        ASSERT_EQ(abertos.size(), 1);
        EXPECT_TRUE(abertos[0].contains(QStringLiteral("MDFe"))) << abertos[0].toStdString();
    }
}

// A PDF that cannot be fetched is logged by manifest number and the rest are still merged and
// opened.
TEST_F(EventosMDFe, FailedDamdfeIsLeftOutOfTheMerge)
{
    autorizada(613);
    autorizada(614);
    // The failure is set on the address of 613's PDF and not on the print request.
    script(R"({"failures": [{"path": "/_sim/pdf/)" + chave(613) + R"(.pdf", "failure": "http500"}]})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {613, 614});
        t.btnPreview->click();
        EXPECT_TRUE(log().join(u'\n').contains(texto("DAMDFE do MDFe 83 não foi recebido"))) << log().join(u'\n').toStdString();
    });
    ASSERT_EQ(mesclados.size(), 1) << mesclados.join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(mesclados[0]).fileName().toStdString(), chave(614) + ".pdf");
    EXPECT_EQ(abertos.size(), 1);
}

// Both cases mail the same cancelled manifest 616; what changes is the recipient of its documents.
TEST_F(EventosMDFe, EmailGoesOnceToEachPartyOfACancelledManifestAndNotForAClosedOne)
{
    struct Caso {
        const char* nome;
        int destinatario;   // of the documents of manifest 616
        std::vector<const char*> enderecos;
    };
    // With 6101 the customer's address joins the issuer's two, giving three mails. With 2001 the
    // recipient is the issuer itself, and the count stays at two because the same address is not
    // mailed twice.
    const Caso casos[] = {
        {"a customer and the issuer", 6101, {"faturamento@friosul.com.br", "fiscal@friosul.com.br", "nfe@boavista.agr.br"}},
        {"the issuer as recipient", 2001, {"faturamento@friosul.com.br", "fiscal@friosul.com.br"}},
    };
    documento(616, "CANCELADA");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const size_t antes = pedidos("/ManagerAPIWeb/mdfe/email").size();
        set("UPDATE KALVO_FIS.MDFE_DOCUMENTO SET DESTINATARIO_ID_ENTIDADE = " + std::to_string(c.destinatario) + " WHERE ID_MDFE = 616");
        naAba([&](TF_eDoc& t) {
            // The closed 615 is refused first. A mail sent for it would show up as a surplus in
            // the count after the screen closes.
            marcar(t, {615});
            dialogs->expect(MsgType::Warning, texto("Para a(s) mdfe(s) 85 selecionada(s) não é permitido envio de email! Somente é "
                                                    "permitido enviar e-mail de MDFes Autorizadas ou Canceladas! "));
            t.btnReenvia->click();
            marcar(t, {616});
            dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da MDFe?"), Result::Yes);
            t.btnReenvia->click();
            const QString l = log().join(u'\n');
            for (const char* e : c.enderecos)
                EXPECT_TRUE(l.contains(texto("! MDFe: 86 ! Destinatário :") + texto(e))) << l.toStdString();
        });
        const auto emails = pedidos("/ManagerAPIWeb/mdfe/email");
        ASSERT_EQ(emails.size() - antes, c.enderecos.size());
        for (size_t i = antes; i < emails.size(); ++i) {
            // The mail parameters are an encoded text inside an encoded form value, so two levels
            // have to be undone.
            const std::string corpo = decodificado(decodificado(emails[i].body));
            EXPECT_NE(corpo.find("ChaveNota=" + chave(616)), std::string::npos) << corpo;
            EXPECT_NE(corpo.find("AnexaPDF=1"), std::string::npos) << corpo;
            // Searches for a second recipient field after the first one: a request carries a
            // single address.
            EXPECT_EQ(corpo.find("EmailDestinatario=", corpo.find("EmailDestinatario=") + 1), std::string::npos) << corpo;
        }
    }
}

// ---- cancellation ----

TEST_F(EventosMDFe, ClosedManifestPassesTheSelectionCheckButNotTheManifestCheck)
{
    // 611 is stopped by the check on the selection, before any question. 615 passes that check, so
    // the user is asked to confirm, and the manifest's own check then refuses it; the expected
    // dialogs are queued in that order.
    naAba([&](TF_eDoc& t) {
        marcar(t, {611});
        dialogs->expect(MsgType::Warning, texto("Não é permitido o cancelamento da(s) MDFe(s) 81 pois somente é permitido o "
                                                "cancelamento de MDFe Autorizadas! "));
        t.btnCancela->click();
        marcar(t, {615});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) MDFe(s)?"), Result::Yes);
        dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"));
        t.btnCancela->click();
    });
    EXPECT_EQ(situacao(615), "E");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/mdfe/cancela").empty());
}

// The server's status decides what is recorded: 135 stores "C", the protocol and the
// justification, while another status leaves "P" and no cancellation protocol, even though the
// scripted reply carries a protocol of "0".
TEST_F(EventosMDFe, CancellationIsRecordedOnlyWithStatus135)
{
    struct Caso {
        const char* nome;
        const char* roteiro;   // the server's scripted answer ("" its own 135)
        const char* situacao, *protocolo;
        const char* linha;
    };
    const Caso casos[] = {
        {"135", "", "C", "<set>", "Evento registrado e vinculado a MDF-e"},
        {"another status", R"({"next": [{"op": "cancel", "key": "@", "situacao": "REJEITADA", "cstat": "218",
            "motivo": "Rejeição: MDF-e já está cancelado na base de dados da SEFAZ", "protocolo": "0"}]})",
         "P", "<null>", "Rejeição: MDF-e já está cancelado na base de dados da SEFAZ"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Repeated per case because the first one leaves the manifest cancelled; the update that
        // follows also clears the stored cancellation data.
        autorizada(613);
        set("UPDATE KALVO_FIS.MDFE SET NUMERO_PROTOCOLO_CANCELAMENTO = NULL, JUSTIFICATIVA_CANCELAMENTO = NULL WHERE ID_MDFE = 613");
        // "@" in the script stands for the access key, which is known only at run time.
        if (*c.roteiro) script(QString::fromUtf8(c.roteiro).replace(u'@', QString::fromStdString(chave(613))).toStdString());
        const size_t antes = pedidos("/ManagerAPIWeb/mdfe/cancela").size();
        naAba([&](TF_eDoc& t) {
            marcar(t, {613});
            dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) MDFe(s)?"), Result::Yes);
            t.btnCancela->click();
            EXPECT_TRUE(log().contains(texto(c.linha))) << log().join(u'\n').toStdString();
        });
        EXPECT_EQ(situacao(613), c.situacao);
        const std::string protocolo = coluna(613, "NUMERO_PROTOCOLO_CANCELAMENTO");
        // "<set>" is a marker of this table for a value that is present but not predictable. Other
        // entries are compared as they stand, "<null>" being what coluna gives for NULL.
        if (std::string(c.protocolo) == "<set>") {
            EXPECT_NE(protocolo, "<null>");
            EXPECT_EQ(coluna(613, "JUSTIFICATIVA_CANCELAMENTO"), justificativa.toStdString());
        } else {
            EXPECT_EQ(protocolo, c.protocolo);
        }
        // Each value travels encoded: the "&" of the justification does not cut it.
        const auto cancelas = pedidos("/ManagerAPIWeb/mdfe/cancela");
        ASSERT_EQ(cancelas.size(), antes + 1);
        // The server's document is checked in both cases, so the complete justification must
        // arrive even when the cancellation is refused.
        const auto d = sim.document(chave(613), "mdfe");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->justificativa, justificativa.toStdString());
    }
}

// ---- closing ----

TEST_F(EventosMDFe, TwoClosingsPostTheirOwnKeysAndProtocolsEachFollowedByAConsult)
{
    autorizada(613);
    autorizada(614);
    naAba([&](TF_eDoc& t) {
        marcar(t, {613, 614});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Encerrar esta(s) MDFe(s)?"), Result::Yes);
        t.btnEncerra->click();
    });
    std::vector<std::string> caminhos;
    // Keeps the closings and the consults whose query begins with limite=1, reduced to the last
    // part of their path; other requests are skipped.
    for (const auto& r : sim.log())
        if (r.path == "/ManagerAPIWeb/mdfe/encerra" || (r.path == "/ManagerAPIWeb/mdfe/consulta" && r.query.find("limite=1") == 0))
            caminhos.push_back(r.path.substr(r.path.rfind('/') + 1));
    // The interleaving is the point: the first manifest is closed and consulted before the second
    // closing is posted.
    EXPECT_EQ(caminhos, (std::vector<std::string>{"encerra", "consulta", "encerra", "consulta"}));
    const auto encerras = pedidos("/ManagerAPIWeb/mdfe/encerra");
    ASSERT_EQ(encerras.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const int id = i == 0 ? 613 : 614;
        const std::string corpo = decodificado(encerras[i].body);
        // The trailing "&" makes the match end where the value ends, so a longer key would not
        // pass.
        EXPECT_NE(corpo.find("ChaveNota=" + chave(id) + "&"), std::string::npos) << corpo;
        // For 613 this expects NumProtocolo=9502600000613, the protocol given by autorizada, which
        // shows that the second request does not reuse the first one's data.
        EXPECT_NE(corpo.find("&NumProtocolo=9502600000" + std::to_string(id) + "&SequenciaEvento=1&DataEncerramento="),
                  std::string::npos) << corpo;
        EXPECT_NE(corpo.find("&CodUfEncerramento=50&CodMunicipioEncerramento=5002704"), std::string::npos) << corpo;
        // The event time with the connection's time zone, its "+" encoded so that it stays one.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("&DHEvento=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d&"))
                        .match(QString::fromStdString(corpo))
                        .hasMatch())
            << corpo;
        EXPECT_EQ(situacao(id), "E");
        EXPECT_NE(coluna(id, "NUMERO_PROTOCOLO_ENCERRAMENTO"), "<null>");
        EXPECT_NE(coluna(id, "DATA_ENCERRAMENTO"), "<null>");
    }
}

// A closing the server refuses reaches the user as an error dialog, with the server's reason in
// the progress text, and must not touch the manifest's record.
TEST_F(EventosMDFe, RefusedClosingIsShownAndLeavesTheManifestAuthorized)
{
    autorizada(613);
    script(R"({"failures": [{"path": "/ManagerAPIWeb/mdfe/encerra", "failure": "exception", "class": "EspdManMDFeEventoException",
                "text": "Rejeição: Encerramento de MDF-e com data inválida"}]})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {613});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Encerrar esta(s) MDFe(s)?"), Result::Yes);
        dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                              "vermelho no campo \"Progresso\" !"));
        t.btnEncerra->click();
        EXPECT_TRUE(log().join(u'\n').contains(texto("Encerramento de MDF-e com data inválida"))) << log().join(u'\n').toStdString();
    });
    // Both are checked, since a protocol stored beside an unchanged situation would also be a
    // wrong record.
    EXPECT_EQ(situacao(613), "A");
    EXPECT_EQ(coluna(613, "NUMERO_PROTOCOLO_ENCERRAMENTO"), "<null>");
}

// Unlike the preview, printing sends the job to the server in printer mode; a mixed selection
// still prints what it can and names the rest.
TEST_F(EventosMDFe, PrintSendsTheIssuedToThePrinterAndNamesTheTypingOne)
{
    autorizada(613);
    naAba([&](TF_eDoc& t) {
        marcar(t, {611, 613});
        dialogs->expect(MsgType::Warning, texto("Os Documentos 81 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                                "Denegados!\rOS outros Documentos Selecionados foram impressos!"));
        t.btnImprime->click();
    });
    const auto impressoes = pedidos("/ManagerAPIWeb/mdfe/imprime");
    // One request for two marked manifests: 611 is named in the warning and never sent.
    ASSERT_EQ(impressoes.size(), 1u);
    EXPECT_NE(impressoes[0].query.find("ChaveNota=" + chave(613) + "&Impressora=&ModoImpressao=Impressora&quantidade=1&Url=0"),
              std::string::npos)
        << impressoes[0].query;
}

// ---- a further driver ----

TEST_F(EventosMDFe, DriverOfTwoManifestsInsertsTwoRowsAndAnotherSituationStopsTheLoop)
{
    struct Caso {
        const char* nome;
        std::vector<int> marcadas, autorizadas;
        size_t pedidos;
        bool aviso;
    };
    // In the second case 613 is posted, the closed 615 raises the warning, and 616 behind it is
    // not reached, so one request is expected for three marked manifests.
    const Caso casos[] = {
        {"two authorized", {613, 614}, {613, 614}, 2, false},
        {"a closed one after the first", {613, 615, 616}, {613}, 1, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        set("DELETE FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_ENTIDADE = 6322");
        for (int id : c.autorizadas) autorizada(id);
        // The request log keeps growing across the cases, so the requests of this case start at
        // index antes.
        const size_t antes = pedidos("/ManagerAPIWeb/mdfe/inccond").size();
        naAba([&](TF_eDoc& t) {
            marcar(t, c.marcadas);
            // A single answer is queued even for two manifests, so the driver is searched once and
            // used for both. Employee 7712 is entity 6322 in the driver rows.
            escolherMotorista(7712);
            if (c.aviso)
                dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na "
                                                        "situação \"Autorizada\"!"));
            t.btnInserirCondutor->click();
        });
        const auto inclusoes = pedidos("/ManagerAPIWeb/mdfe/inccond");
        ASSERT_EQ(inclusoes.size() - antes, c.pedidos);
        for (size_t i = 0; i < c.pedidos; ++i) {
            const int id = c.autorizadas[i];
            const std::string corpo = decodificado(inclusoes[antes + i].body);
            // The name's "&" is encoded inside its value: the server reads the whole name.
            EXPECT_NE(corpo.find("ChaveNota=" + chave(id) + "&"), std::string::npos) << corpo;
            EXPECT_NE(corpo.find("&NumProtocolo=9502600000" + std::to_string(id) + "&"), std::string::npos) << corpo;
            // After one decoding the encoded "&" is plain again while the spaces are still "+".
            // The CPFCondutor that follows shows that the name did not swallow the next field.
            EXPECT_NE(corpo.find("&NomeCondutor=Ademir+Rocha+&+Filhos+Transportes&CPFCondutor="), std::string::npos) << corpo;
            EXPECT_NE(corpo.find("&CPFCondutor=86225794007"), std::string::npos) << corpo;
            // The row holds the readable name, with spaces and "&", not the encoded form that was
            // sent.
            EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :id AND ID_ENTIDADE = 6322 "
                                   "AND NOME = 'Ademir Rocha & Filhos Transportes' AND CPF = '86225794007'",
                                   {id}).asInteger(),
                      1);
        }
        // Counted over all manifests, so a row inserted for 615 or 616 would be noticed.
        EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_ENTIDADE = 6322").asInteger(), int(c.pedidos));
    }
}

// The driver is looked up again after the search closes, so an employee who vanished in between
// gives a log line instead of a request.
TEST_F(EventosMDFe, DriverNotFoundIsLoggedAndNothingIsPosted)
{
    autorizada(613);
    naAba([&](TF_eDoc& t) {
        marcar(t, {613});
        // The employee leaves the entities while the search is open.
        escolherMotorista(7711, [this] { set("DELETE FROM KALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = 6321"); });
        t.btnInserirCondutor->click();
        EXPECT_TRUE(log().contains(texto("Condutor 7711não localizado..."))) << log().join(u'\n').toStdString();
    });
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/mdfe/inccond").empty());
    // The one row is the driver the manifest already had; no second one was added.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 613").asInteger(), 1);
}

// ---- observations ----

TEST_F(EventosMDFe, ObservationsAreOnlyForManifestsInTyping)
{
    // The second selection mixes 611, in typing, with the authorized 613: one manifest outside
    // typing is enough to refuse the change.
    const std::pair<std::vector<int>, const char*> casos[] = {
        {{}, "Selecione um mdfe para prosseguir!"},
        {{611, 613}, "Somente é permitido alterar observações de MDFe em digitaçao!"},
    };
    naAba([&](TF_eDoc& t) {
        for (const auto& [marcadas, aviso] : casos) {
            // marcar replaces the earlier selection, so both cases can share one open screen, and
            // the empty list means nothing is marked.
            marcar(t, marcadas);
            dialogs->expect(MsgType::Warning, texto(aviso));
            t.btnObservacoesMDFe->click();
        }
    });
}

} // namespace
