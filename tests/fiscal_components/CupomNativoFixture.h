/*
 * Brings up the whole coupon path in a fixed order: the scratch folder and company file, the
 * library session, the simulator, the settings that point at it, the second connection and, last,
 * the screen. A test calls configurar to hand that second connection to the screen and documento
 * to plant what the simulator knows of a key. It then judges the outcome from three sides: the
 * coupon's row read through host, the simulator's request log, and the text and colours of the
 * tape. Teardown undoes this with the screens gone before their connection closes.
 */
#pragma once
// The component screen's retail coupons as a point of sale drives them: the demo company
// database in a file, the library's shared session on it and the point of sale's own connection
// opened on the same file a second time, the head office's coupon settings pointed at a manager
// simulator on a free loopback port, and a component screen set up for the point of sale.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "platform/db/Database.h"
#include "platform/ui/Controls.h"
#include "tests/support/Environment.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

namespace cupomtest {

using U_ControleTipoDocumento::TFormaEmissao;
using U_ControleTipoDocumento::TNFCe;
using U_ControleTipoDocumento::TRetornoManager;
using U_ControleTipoDocumento::TTipoConexao;
using U_ControleTipoDocumento::TTipoEnvioNFCe;
using U_eDoc::TOrigemEnvio_Log;
using U_eDoc_Nativo::TF_eDoc_Nativo;

using kalvotest::texto;

// The same three values go into the settings row and into the simulator's account, so changing one
// here keeps both ends in step.
inline const std::string kGrupo = "GRUPO1";
inline const std::string kUsuario = "OPERADOR";
inline const std::string kSenha = "S3nh@Secreta";
// Each key carries the number in its constant's name just before its last digit, as 5101 in
// "...000051014", which makes a key found in a log easy to place.
inline const std::string kChave5101 = "50261147318625000160650010000002011000051014";
inline const std::string kChave5102 = "50261147318625000160650010000002021000051020";
inline const std::string kChave5103 = "50261147318625000160650010000002031000051035";
inline const std::string kChave5104 = "50261147318625000160650010000002049000051046";
inline const std::string kChave5105 = "50261147318625000160650010000002051000051056";

// The folder of the company file, made before the library's session opens it.
struct PastaEmpresa {
    kalvotest::ScratchDir pasta;
    // Built from pasta, so it has to stay declared after it: members are initialised in
    // declaration order.
    std::string arquivo = pasta.file("empresa.db");
};

// PastaEmpresa is the first base so that arquivo exists when LibraryTest's constructor receives
// it, and so that the folder outlives the session at teardown.
class CupomNativo : private PastaEmpresa, public librarytest::LibraryTest {
protected:
    CupomNativo() : LibraryTest(true, arquivo), tmp("TMPDIR", pasta.path().string()), sim(opcoes())
    {
        sync();
        // Started before the settings are written, because the row stores the port that sim.port()
        // gives.
        sim.start();
        host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = :grupo, "
                      "EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
                      {sim.port(), kGrupo, kUsuario, kSenha});
        pdv.params << QStringLiteral("PATH=") + QString::fromStdString(arquivo);
        pdv.open();
        tela = nova<TF_eDoc_Nativo>();
    }
    ~CupomNativo() override
    {
        // The screens are deleted, deferred deletions included, before pdv closes, because
        // configurar gave the screen a pointer to it. The QPointer test skips a widget that is
        // already gone.
        sim.stop();
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
        pdv.close();
    }

    // A screen freed at the end of the test, showing the homologation environment.
    template <class T>
    T* nova()
    {
        auto* t = new T();
        telas << t;
        t->lblAmbiente->setText(texto("Homologação"));
        return t;
    }
    void configurar(TOrigemEnvio_Log origem = TOrigemEnvio_Log::oePDV)
    {
        tela->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, origem, &pdv);
    }
    void sql(const char* comandos)
    {
        // Splits only at a semicolon directly followed by a line break: "A;\nB" runs A, then B,
        // while a semicolon inside a line stays in its statement.
        for (const QString& s : texto(comandos).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) host->execute(s.toStdString());
    }
    std::string coluna(const char* nome, int id)
    {
        // The column name is joined into the text because SQL cannot bind an identifier. NULL
        // comes back as an empty string, so a test cannot tell the two apart.
        const engine::Value v = host->scalar(std::string("SELECT ") + nome + " FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :id", {id});
        return v.isNull() ? std::string() : v.asText();
    }
    std::string situacao(int id) { return coluna("SITUACAO", id); }
    QStringList tx2(int id, TTipoEnvioNFCe tipo)
    {
        TNFCe n;
        n.id_NFCe = id;
        n.TipoEnvio = tipo;
        // montarTX2NFCe leaves the lines it builds in n.NFCe and gets the tape as its log, so its
        // messages can be checked with registrou or cor.
        tela->montarTX2NFCe(n, &fita);
        return n.NFCe;
    }
    int pedidos(const std::string& trecho)
    {
        int n = 0;
        // Adds 1 for each logged path that contains the fragment, so a short fragment also counts
        // longer paths.
        for (const edocsim::LoggedRequest& r : sim.log()) n += r.path.find(trecho) != std::string::npos;
        return n;
    }
    std::vector<edocsim::LoggedRequest> feitos(const std::string& trecho)
    {
        // Uses the same match as pedidos but returns copies in log order, for tests that look
        // inside the requests.
        std::vector<edocsim::LoggedRequest> v;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path.find(trecho) != std::string::npos) v.push_back(r);
        return v;
    }
    static QString plano(const std::string& html)
    {
        QTextDocument d;
        d.setHtml(QString::fromStdString(html));
        return d.toPlainText();
    }
    static TFormaEmissao modo(short codigo, const char* descricao, const char* motivo = "")
    {
        TFormaEmissao f;
        f.codigo = codigo;
        f.descricao = texto(descricao);
        f.MotivoContingencia = texto(motivo);
        return f;
    }
    void documento(const std::string& chave, const char* situacao, const char* motivo = "", const char* cstat = "")
    {
        edocsim::Document d;
        d.kind = "nfce";
        d.key = chave;
        d.situacao = situacao;
        d.motivo = motivo;
        d.cstat = cstat;
        d.protocolo = "150260000009999";
        d.dtAutorizacao = "10/11/2026 09:16:02";
        // The cancellation date and protocol are filled only for exactly "CANCELADA"; with another
        // situation they keep the defaults of edocsim::Document.
        if (std::string(situacao) == "CANCELADA") {
            d.dtCancelamento = "10/11/2026 11:20:00";
            d.nprotcanc = "150260000009990";
        }
        sim.putDocument(d);
    }
    // The colour of the tape's line whose text is the given one.
    QColor cor(const QString& linha)
    {
        // Compares whole lines with outer blanks trimmed and takes the first match, reading the
        // colour of its first fragment. A missing line fails the test without stopping it and
        // returns an invalid colour.
        for (QTextBlock b = fita.document()->begin(); b.isValid(); b = b.next())
            if (b.text().trimmed() == linha.trimmed()) return b.begin().fragment().charFormat().foreground().color();
        ADD_FAILURE() << "no tape line " << linha.toStdString();
        return {};
    }
    // Matches a part of the text, unlike cor, which needs the full line.
    bool registrou(const QString& linha) { return fita.toPlainText().contains(linha); }

    static edocsim::Options opcoes()
    {
        edocsim::Options o;
        o.account = {kGrupo, kUsuario, kSenha};
        return o;
    }

    kalvotest::EnvVar tmp;
    edocsim::ManagerSimulator sim;
    plat::db::Database pdv{QStringLiteral("PDV")};
    QList<QPointer<QWidget>> telas;
    TF_eDoc_Nativo* tela = nullptr;
    plat::ui::RichLog fita;
};

} // namespace cupomtest
