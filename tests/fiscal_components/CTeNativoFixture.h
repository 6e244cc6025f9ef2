#pragma once
// The component screen on the branch (company 2) with the tax-authority simulator: its CT-e,
// NF-e and NFC-e components signing with a test certificate and pointed at the simulator through
// their files in a folder that plays the host's. The screen opens through an entry point (its
// CT-e tab, its trip tab) and every check runs while it shows.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/U_Datamodule_Library.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/platform_edoc/ExchangeTestSupport.h"
#include "tests/support/Files.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"

namespace erpdb {
std::vector<std::string> freightCalls();
void clearFreightCalls();
void failFreightCall(const std::string& call, const std::string& message);
void clearFreightFailures();
std::vector<std::string> cteCancellationCalls();
void clearCteCancellationCalls();
} // namespace erpdb

namespace ctenativo {

using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc_Nativo::TF_eDoc_Nativo;

using kalvotest::texto;

using kalvotest::escrever;

// The branch's demo CT-e: the 4.00 CT-e 901 of series 1 (five vehicles) and of series 2, the
// 3.00 one, the first layout's (five vehicles), the conventional CT and the outside-system one.
constexpr int kCTe400 = 231, kCTe400Serie2 = 232, kCTe300 = 233, kCTe200 = 234, kCT = 237, kForaSistema = 238;

class CTeNativo : public librarytest::LibraryTest {
protected:
    CTeNativo() : LibraryTest(true)
    {
        sync();
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        TF_eDoc_Nativo::listaImpressoras() = [] { return QStringList{}; };
        erpdb::clearFreightCalls();
        erpdb::clearFreightFailures();
        erpdb::clearCteCancellationCalls();
    }
    ~CTeNativo() override
    {
        if (sim) sim->stop();
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
        erpdb::clearFreightFailures();
        TF_eDoc_Nativo::listaImpressoras() = nullptr;
        U_Datamodule_Library::DefinePastaExecutavel({});
    }
    // The simulator, the certificate the branch signs with and the CT-e component's file.
    bool iniciarSefaz()
    {
        if (cert.pfx.isEmpty()) return false;
        sefazsim::Options o;
        o.signerCertificatePem = cert.pem.toStdString();
        sim = std::make_unique<sefazsim::SefazSimulator>(o);
        sim->start();
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("servidores.ini")),
                             QByteArray::fromStdString(sim->serverFile({"MT", "SVCAN", "SVCRS", "SVCSP"}))));
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("cteConfig.ini")),
                             "[CTe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlTomadorServico=tomador/\n"
                             "TempoEsperaServico=5\n"));
        for (const char* kind : {"NFe", "NFCe"})
            EXPECT_TRUE(escrever(pasta.filePath(QString::fromLatin1(kind).toLower() + QStringLiteral("Config.ini")),
                                 "[" + QByteArray(kind) + "]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\n"
                                 "DiretorioXmlDestinatario=xml/\nTempoEsperaServico=5\n"));
        QDir(pasta.path()).mkpath(QStringLiteral("xml"));
        QDir(pasta.path()).mkpath(QStringLiteral("tomador"));
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :c, SENHA_CERTIFICADO = :s WHERE CODIGO_EMPRESA = 2",
                      {cert.pfx.toStdString(), cert.password.toStdString()});
        return true;
    }
    // The screen on its CT-e tab (trip tab: the trips listed instead) for the checks.
    void naAba(std::initializer_list<int> listados, const std::function<void(TF_eDoc_Nativo&)>& checar, bool viagem = false)
    {
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (14, 15)");
        for (int id : listados) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:k, :id)", {viagem ? 14 : 15, id});
        naTela(
            [&](TF_eDoc_Nativo& t) {
                t.comboModo->setCurrentIndex(0);
                checar(t);
            },
            [&](TF_eDoc_Nativo& t) {
                if (viagem) t.gerenciarViagem();
                else t.gerenciarCTe();
            });
    }
    // The branch's screen opened by the entry point; the checks run while it shows.
    void naTela(const std::function<void(TF_eDoc_Nativo&)>& checar, const std::function<void(TF_eDoc_Nativo&)>& entrada)
    {
        auto* edoc = U_ControleTipoDocumento::criarGerenciadorEDoc(false, 2);
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(edoc);
        ASSERT_NE(t, nullptr);
        telas << t;
        t->onCreate(*t);
        tela_ = t;
        bool mostrada = false;
        modal->then(
            [&](plat::ui::Form& f) {
                mostrada = true;
                checar(*t);
                ultimoLog = linhasDaTela();
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        entrada(*t);
        EXPECT_TRUE(mostrada);
        tela_ = nullptr;   // freed when closed
    }
    // Ticks exactly these CT-e of the shown grid.
    static void marcar(TF_eDoc_Nativo& t, std::initializer_list<int> ids)
    {
        const std::vector<int> alvo(ids);
        plat::db::DataSet& ds = t.PageControl1->activePage() == t.TabSheetViagem ? *t.Q_Viagem : *t.Q_Cte;
        for (ds.first(); !ds.eof(); ds.next()) {
            const int valor = std::find(alvo.begin(), alvo.end(), ds.field(QStringLiteral("ID_CTE")).asInteger()) != alvo.end() ? 1 : 0;
            if (ds.field(QStringLiteral("SEL")).asInteger() == valor) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(valor);
            ds.post();
        }
    }
    std::string valor(const char* coluna, int id)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIS.CTE WHERE ID_CTE = :id", {id});
        return v.isNull() ? std::string() : v.asText();
    }
    std::vector<std::string> envios()
    {
        std::vector<std::string> out;
        for (const sefazsim::LoggedRequest& r : sim->log())
            if (r.service == "CTeRecepcaoSincV4") {
                const auto m = QRegularExpression(QStringLiteral("Id=\"CTe(\\d{44})\"")).match(QString::fromStdString(r.message));
                out.push_back(m.captured(1).toStdString());
            }
        return out;
    }
    // The log's lines as "colour|text" (red, green, black; an empty line has none), of the screen
    // showing or, once it closed, as it left them.
    QStringList linhas() const { return tela_ ? linhasDaTela() : ultimoLog; }
    QStringList linhasDaTela() const
    {
        QStringList out;
        if (!tela_) return out;
        for (QTextBlock b = tela_->RichProgresso->document()->firstBlock(); b.isValid(); b = b.next()) {
            if (b.text().isEmpty()) {
                if (b != tela_->RichProgresso->document()->firstBlock() || b.next().isValid()) out << QStringLiteral("|");
                continue;
            }
            QTextCursor c(b);
            c.movePosition(QTextCursor::EndOfBlock);
            const QColor cor = c.charFormat().foreground().color();
            const char* nome = cor == QColor(Qt::red) ? "red" : cor == QColor(0, 128, 0) ? "green" : "black";
            out << QString::fromLatin1(nome) + u'|' + b.text();
        }
        return out;
    }
    std::string log() const { return linhas().join(QStringLiteral("\n")).toStdString(); }

    QTemporaryDir pasta;
    edoc_test::TestCertificate cert;
    std::unique_ptr<sefazsim::SefazSimulator> sim;
    QList<QPointer<QWidget>> telas;
    TF_eDoc_Nativo* tela_ = nullptr;
    QStringList ultimoLog;
};

} // namespace ctenativo
