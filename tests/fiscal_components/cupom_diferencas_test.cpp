// The retail-coupon operations the two manager screens share, where the component back-end
// differs from the Manager back-end: each case runs the same call on both screens, set up on the
// same point-of-sale connection, and compares what each does.
#include <gtest/gtest.h>
#include <functional>
#include "fiscal_documents/U_eDoc.h"
#include "platform/core/Files.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/fiscal_components/CupomNativoFixture.h"

namespace {

using namespace cupomtest;

// The operations a case calls, on either screen.
struct Tela {
    const char* nome;
    // On the Manager screen this fills a TNFCe with just the id and the type, lets montarTX2NFCe
    // build the text and hands back the lines left in its NFCe member. The component side goes
    // through the fixture's own tx2.
    std::function<QStringList(int, TTipoEnvioNFCe)> tx2;
    std::function<bool(int, TFormaEmissao)> enviar;
    std::function<TRetornoManager(int, const QString&)> consultar;
    std::function<void(int, const QString&)> descartar;
    std::function<void(int, const QString&)> cancelar;
    std::function<void(const QString&, TTipoEnvioNFCe)> imprimir;
    std::function<TRetornoManager(int)> enviarLote;
    std::function<bool(int)> reenviar;
};

// One row of the table. observar boils a call down to a short word, and manager and componentes
// hold the words expected from each screen. The parameter written as "class CupomDiferencas" also
// declares the fixture ahead of its definition, which is needed because the fixture takes
// Diferenca as its own parameter type.
struct Diferenca {
    const char* nome;
    // Runs the call on the screen and says what it did.
    std::function<QString(Tela&, class CupomDiferencas&)> observar;
    const char* manager;
    const char* componentes;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Diferenca& d, std::ostream* os) { *os << d.nome; }

// Builds both screens on the pdv connection and wraps their calls in two Tela objects with equal
// signatures, so an observing function can't tell which screen it drives. The using declarations
// further down make the base fixture's members public for those functions, which stand outside the
// class.
class CupomDiferencas : public CupomNativo, public ::testing::WithParamInterface<Diferenca> {
public:
    CupomDiferencas()
    {
        auto* m = nova<U_eDoc::TF_eDoc>();
        // Has to be set before reconfigurar runs, since that method calls through telaManager.
        telaManager = m;
        reconfigurar();
        // The lambdas copy this address, so both screens write to the same tape. The tape belongs
        // to the base class and therefore outlives the lambdas kept in manager and componentes.
        plat::ui::RichLog* f = &fita;
        manager = Tela{"Manager",
                       [=](int id, TTipoEnvioNFCe t) {
                           TNFCe n;
                           n.id_NFCe = id;
                           n.TipoEnvio = t;
                           m->montarTX2NFCe(n, f);
                           return n.NFCe;
                       },
                       [=](int id, TFormaEmissao forma) { return m->EnviarNFCe(id, f, forma, TTipoEnvioNFCe::teNFCE); },
                       [=](int id, const QString& chave) { return m->ConsultarNFCe(id, chave, f, TTipoEnvioNFCe::teNFCE); },
                       [=](int id, const QString& chave) { m->DescartarNFCe(id, chave, f, TTipoEnvioNFCe::teNFCE); },
                       [=](int id, const QString& chave) {
                           m->CancelarNFCe(id, chave, texto("Cliente desistiu"), f, QStringLiteral("CAIXA01"), TTipoEnvioNFCe::teNFCE);
                       },
                       [=](const QString& chave, TTipoEnvioNFCe t) { m->ImprimirNFe_NFCeManagerEdoc(QString(), chave, t, QStringLiteral("I")); },
                       [=](int id) { return m->enviarLoteNFCe(f, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE, id); },
                       [=](int id) { return m->ReenviarNFCe(id, f, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0); }};
        TF_eDoc_Nativo* c = tela;
        componentes = Tela{"Componentes",
                           [=, this](int id, TTipoEnvioNFCe t) { return tx2(id, t); },
                           [=](int id, TFormaEmissao forma) { return c->EnviarNFCe(id, f, forma, TTipoEnvioNFCe::teNFCE); },
                           [=](int id, const QString& chave) { return c->ConsultarNFCe(id, chave, f, TTipoEnvioNFCe::teNFCE); },
                           [=](int id, const QString& chave) { c->DescartarNFCe(id, chave, f, TTipoEnvioNFCe::teNFCE); },
                           [=](int id, const QString& chave) {
                               c->CancelarNFCe(id, chave, texto("Cliente desistiu"), f, QStringLiteral("CAIXA01"), TTipoEnvioNFCe::teNFCE);
                           },
                           [=](const QString& chave, TTipoEnvioNFCe t) { c->ImprimirNFe_NFCeManagerEdoc(QString(), chave, t, QStringLiteral("I")); },
                           [=](int id) {
                               // The component screen hands its reply back through a reference
                               // parameter, so the wrapper returns a local one to match the
                               // Manager's signature.
                               TRetornoManager r;
                               c->enviarLoteNFCe(f, modo(1, "Normal"), r, TTipoEnvioNFCe::teNFCE, id);
                               return r;
                           },
                           [=](int id) {
                               TFormaEmissao forma = modo(1, "Normal");
                               return c->ReenviarNFCe(id, f, forma, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0);
                           }};
    }

    // Both screens read the point of sale's parameters again.
    void reconfigurar(TOrigemEnvio_Log origem = TOrigemEnvio_Log::oePDV)
    {
        // Both screens get the same origin and the same connection, so that a difference in what
        // they do comes from the back-end and not from the set-up.
        telaManager->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, origem, &pdv);
        configurar(origem);
    }
    // The dialogs a call showed, whatever they were.
    int dialogos(const std::function<void()>& chamada)
    {
        // The dialog records keep growing during a test, so the count is the difference between
        // the sizes after and before the call.
        const size_t antes = dialogs->records().size();
        // The empty handler accepts dialogs that no expectation announced; the cases here count
        // them or ignore them.
        dialogs->onUnexpected = [](const plat::ui::DialogRecord&) {};
        chamada();
        // An exception leaving chamada would skip this line, so a call that may throw has to catch
        // inside the function it passes, as separadorAposFalha does.
        dialogs->onUnexpected = nullptr;
        return int(dialogs->records().size() - antes);
    }
    // Starts a case from the demo's coupons and an empty simulator.
    void reiniciar()
    {
        sim.reset();
        fita.clear();
        // Undoes what the cases write: 5102 is in processing in mode 1 again, 5103 is authorised
        // with no stored tape, and the closing with id 9 is gone. A case that changes another row
        // or column, such as FORMA_IMPRESSAO, has to put it back itself.
        sql("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'P', TIPO_EMISSAO_NFCE = 1 WHERE ID_CUPOM = 5102;\n"
            "UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A', LOG_OPERACAO_VENDA = NULL WHERE ID_CUPOM = 5103;\n"
            "DELETE FROM KALVO_PDV.FECHAMENTO WHERE ID_FECHAMENTO = 9");
    }
    using CupomNativo::coluna;
    using CupomNativo::documento;
    using CupomNativo::feitos;
    using CupomNativo::sql;
    using CupomNativo::fita;
    using CupomNativo::sim;
    using CupomNativo::host;
    using CupomNativo::situacao;
    using CupomNativo::modo;
    using CupomNativo::plano;

    Tela manager, componentes;
    U_eDoc::TF_eDoc* telaManager = nullptr;
};

TEST_P(CupomDiferencas, EachBackEndDoesItsOwn)
{
    reiniciar();
    EXPECT_EQ(GetParam().observar(manager, *this), texto(GetParam().manager)) << "Manager";
    // Without this second reset the component screen would start from what the Manager screen left
    // behind, for instance a tape already stored with coupon 5103.
    reiniciar();
    EXPECT_EQ(GetParam().observar(componentes, *this), texto(GetParam().componentes)) << "component back-end";
}

// Reads the card brand out of the first YA part of coupon 5101's text.
QString bandeira(Tela& t, CupomDiferencas&)
{
    const QStringList l = t.tx2(5101, TTipoEnvioNFCe::teNFCE);
    // indexOf gives -1 when the coupon has no YA part; the ya >= 0 test in the loop then keeps
    // l[-1] from being read, and the result is empty.
    const qsizetype ya = l.indexOf(QStringLiteral("INCLUIRPARTE=YA"));
    // Stops at SALVARPARTE=YA so that a later part can't supply the value. mid(11) drops the
    // eleven characters of "TBAND_YA06=", so "TBAND_YA06=10" gives "10".
    for (qsizetype i = ya; ya >= 0 && i < l.size() && l[i] != u"SALVARPARTE=YA"; ++i)
        if (l[i].startsWith(QLatin1String("TBAND_YA06="))) return l[i].mid(11);
    return {};
}

// The call breaks two rules at once, so the number of dialogs tells the screens apart: the Manager
// screen shows one warning, the component screen shows both.
QString verificacoes(Tela& t, CupomDiferencas& f)
{
    // In processing and in contingency without a reason.
    return QString::number(f.dialogos([&] { t.enviar(5102, CupomDiferencas::modo(9, "OFFLINE", " ")); }));
}

// Turning on automatic numbering makes the batch send answer with a message of several lines,
// which shows the line break the screen uses.
QString quebra(Tela& t, CupomDiferencas& f)
{
    f.sim.applyScript(R"({"config": {"nfce": {"NumeroAutomatico": "1"}}})");
    const QString d = t.enviarLote(5105).descricaoRetorno;
    f.sim.applyScript(R"({"config": {"nfce": {"NumeroAutomatico": "0"}}})");
    // CR is looked for first, so a CR LF pair would count as "CR". A message without a break is
    // returned whole, which puts its text into the failure output.
    return d.contains(u'\r') ? QStringLiteral("CR") : d.contains(u'\n') ? QStringLiteral("LF") : d;
}

// reiniciar has emptied LOG_OPERACAO_VENDA of 5103, so a "Consultando NFCe..." found there was
// stored by this very consult.
QString consultaGuardada(Tela& t, CupomDiferencas& f)
{
    f.documento(kChave5103, "AUTORIZADA");
    t.consultar(5103, QString::fromStdString(kChave5103));
    return CupomDiferencas::plano(f.coluna("LOG_OPERACAO_VENDA", 5103)).contains(QStringLiteral("Consultando NFCe..."))
               ? QStringLiteral("guardada")
               : QStringLiteral("somente na fita");
}

QString descarte(Tela& t, CupomDiferencas& f)
{
    f.documento(kChave5102, "REJEITADA");
    // The scripted exception makes the discard fail with a known text, so the only thing left to
    // observe is what the screen puts in front of it.
    f.sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/descarta", "failure": "exception", "class": "EspdManNFCeException", "text": "Documento em uso"}]})");
    try {
        t.descartar(5102, QString::fromStdString(kChave5102));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).startsWith(texto("Problemas ao descartar")) ? QStringLiteral("com a mensagem do descarte")
                                                                                       : QStringLiteral("só o erro do Manager");
    }
    // Matches neither expected word, so a discard that swallows the error fails on both screens.
    return QStringLiteral("sem erro");
}

// Records which address a CF-e is printed at when the point of sale prints a local PDF (form L).
QString impressaoCFe(Tela& t, CupomDiferencas& f)
{
    f.sql("UPDATE KALVO_PDV.PDV SET FORMA_IMPRESSAO = 'L' WHERE SEQUENCIAL_PDV = 1");
    f.reconfigurar();
    f.documento(kChave5103, "AUTORIZADA");
    // Gives the simulator a further document under the same key, so that a print sent to the NF-e
    // address has one to find as well.
    edocsim::Document nfe;
    nfe.key = kChave5103;
    nfe.situacao = "AUTORIZADA";
    f.sim.putDocument(nfe);
    // Reports success without starting a program, so no PDF is really printed or opened.
    plat::files::setLauncher([](const QString&, const QStringList&) { return true; });
    t.imprimir(QString::fromStdString(kChave5103), TTipoEnvioNFCe::TeCFE);
    plat::files::setLauncher({});
    // The form goes back to E and both screens read it again, because reiniciar doesn't restore
    // this column.
    f.sql("UPDATE KALVO_PDV.PDV SET FORMA_IMPRESSAO = 'E' WHERE SEQUENCIAL_PDV = 1");
    f.reconfigurar();
    const std::vector<edocsim::LoggedRequest> v = f.feitos("/imprime");
    // Anything but one request comes back as a count, so a missing print shows as "0" in the
    // failure.
    return v.size() == 1 ? QString::fromStdString(v[0].path) : QString::number(v.size());
}

QString separadorAposFalha(Tela& t, CupomDiferencas& f)
{
    f.documento(kChave5103, "AUTORIZADA");
    // The closing is there to get the cancellation refused; reiniciar removes it by its id before
    // the next run.
    f.sql("INSERT INTO KALVO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
          "VALUES (9, 1, TO_DATE('09/11/2026 23:00:00', 'DD/MM/YYYY HH24:MI:SS'))");
    // dialogos is used here just to let the warnings pass, and its count is dropped. SilentAbort
    // is caught inside so that dialogos reaches its clean-up; another kind of exception still
    // fails the test.
    f.dialogos([&] {
        try {
            t.cancelar(5103, QString::fromStdString(kChave5103));
        } catch (const plat::SilentAbort&) {
        }
    });
    return f.fita.toPlainText().endsWith(QStringLiteral("----------------------------------------")) ? QStringLiteral("com separador")
                                                                                                     : QStringLiteral("sem separador");
}

QString conexaoDoCancelamentoDoReenvio(Tela& t, CupomDiferencas& f)
{
    // The Manager cancelled the coupon the row has as authorised. The shared session holds a
    // transaction that is rolled back afterwards: a mark written there goes with it.
    f.reconfigurar(TOrigemEnvio_Log::oeGerenciadoreDOC);
    // The row says authorised and the Manager says cancelled, and that mismatch is what makes the
    // resend write the cancellation.
    f.documento(kChave5103, "CANCELADA");
    // Opened before the resend, so that a write made on host becomes part of this transaction.
    // After the rollback the row still reads "C" only if the mark went through another connection.
    f.host->begin();
    t.reenviar(5103);
    f.host->rollback();
    // Returns both screens to the default origin, as reiniciar leaves the parameters alone.
    f.reconfigurar();
    return f.situacao(5103) == "C" ? QStringLiteral("conexão do cupom") : QStringLiteral("conexão compartilhada");
}

// The third column is the Manager's word and the fourth the component back-end's. The names become
// part of the test names, so GoogleTest needs them unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomDiferencas,
    ::testing::Values(Diferenca{"AleloCardBrand", bandeira, "10", "06"},
                      Diferenca{"FailingSendChecksWarn", verificacoes, "1", "2"},
                      Diferenca{"LineBreakOfTheMessages", quebra, "LF", "CR"},
                      Diferenca{"ConsultLinesStoredWithTheCoupon", consultaGuardada, "guardada", "somente na fita"},
                      Diferenca{"DiscardErrorOfTheManager", descarte, "só o erro do Manager", "com a mensagem do descarte"},
                      Diferenca{"CFePrint", impressaoCFe, "/ManagerAPIWeb/nfe/imprime", "/ManagerAPIWeb/nfce/imprime"},
                      Diferenca{"FailedCancellationClosesItsLines", separadorAposFalha, "sem separador", "com separador"},
                      Diferenca{"ResendCancellationConnection", conexaoDoCancelamentoDoReenvio, "conexão do cupom",
                                "conexão compartilhada"}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
