/*
 * Sends one trip manifest to the company's trip-monitoring provider, then resolves or cancels it
 * there. When the form is shown, the one-letter layout in the company parameters (P, T, X or A)
 * selects the API id, and the manifest's rows are loaded; vCodigoEmpresa and vSequencialRomaneio
 * must be set by then. The click handlers defined here run their work through executarAcao, which
 * clears the shared exchange fields and turns an exception into a screen line and a log record.
 * The Operacao methods check the setup where required, authenticate, then branch on the layout.
 * Their outcome travels through vErro, the v* members and the log, since the text they return is
 * empty.
 */
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>
#include "fiscal_documents/api/TelaEDocBoletos.h"
#include "platform/core/Variant.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/net/SoapDocument.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace U_IntegracaoMonitoramentoViagens {

using namespace plat::ui;

namespace {

using plat::u;

// Base title only. FormShow builds the title from this constant and a suffix, not from the current
// caption, so showing the form again does not pile up suffixes.
const char* const kCaption = "Integração Monioramento de Viagem";

// The manifest's monitoring status as this screen reads it: null (and the letters the SOAP trip
// service writes) as 0.
int statusDe(const QString& texto)
{
    // Text that is not a whole number fails the conversion and counts as 0: " 2 " gives 2, while
    // "E" or an empty text gives 0. ValidaParametrizacao therefore treats such a manifest like one
    // that was not sent.
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// A replaceable clock: the variable is not const, so another function can be assigned to make it
// return a fixed time. It must hold a callable, because calling an empty std::function throws.
std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

// Looks the colour up by name on each call and returns it as a BGR integer, the form exibirLog
// takes and turns back with colorFromBgr.
unsigned clHighlight() { return bgrOf(colorFromName(QStringLiteral("clHighlight"))); }

// ---- The form ----

TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(QWidget* owner, const QString& name)
    : Form(owner, name)
{
    setCaption(u(kCaption));
    setPosition(FormPosition::ScreenCenter);
    resize(809, 468);
    setColor(this, Qt::white);

    // The form is the parent of each query, so Qt deletes them with it and no code here frees
    // them. They start without SQL; the methods that open them assign the text first.
    const auto query = [this](const char* nome) {
        auto* q = new plat::db::Query(this);
        q->setObjectName(QString::fromLatin1(nome));
        return q;
    };
    Q_Parametros = query("Q_Parametros");
    Q_ValidaStatusRomaneio = query("Q_ValidaStatusRomaneio");
    Q_Romaneio = query("Q_Romaneio");
    Q_BuscaAjudanteRomaneio = query("Q_BuscaAjudanteRomaneio");
    Q_InserirViagemTrafegus = query("Q_InserirViagemTrafegus");
    Q_ParametrosIntegracao = query("Q_ParametrosIntegracao");
    Q_ValidaToken = query("Q_ValidaToken");
    Q_TipoVeiculo = query("Q_TipoVeiculo");
    Q_Veiculo = query("Q_Veiculo");
    Q_ViagemFaturada = query("Q_ViagemFaturada");
    Q_Entregas = query("Q_Entregas");
    Q_NotasFiscais = query("Q_NotasFiscais");
    Q_ItensNotasFiscais = query("Q_ItensNotasFiscais");
    Q_ValidaRotaIdRomaneio = query("Q_ValidaRotaIdRomaneio");
    Q_ValidaRotaMonitoramentoPOI = query("Q_ValidaRotaMonitoramentoPOI");
    Q_RomaneioApisul = query("Q_RomaneioApisul");
    Q_TipoOPeracaoApisul = query("Q_TipoOPeracaoApisul");
    Q_VeiculoApisul = query("Q_VeiculoApisul");
    Q_MotoristaApisul = query("Q_MotoristaApisul");
    Q_LocalEntregaApisul = query("Q_LocalEntregaApisul");
    HTTPRIO = std::make_shared<plat::net::soap::doc::Client>(QStringLiteral("ISMP"));
    // The hook captures the form by plain pointer. The client is held by a shared_ptr and could
    // outlive the form through another owner, so it must not run a request once the form is gone.
    HTTPRIO->beforeExecute = [this](const QByteArray& envelope) { HTTPRIOBeforeExecute(envelope); };
    DS_Romaneio = new plat::db::DataSource(this);
    DS_Romaneio->setObjectName(QStringLiteral("DS_Romaneio"));
    // The header fields read the current row of Q_Romaneio through this source, so moving or
    // reopening that query changes what they show without further code.
    DS_Romaneio->setDataSet(Q_Romaneio);

    const auto rotulo = [this](const char* nome, const char* texto) {
        auto* l = new Label(u(texto), this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    // Uses DS_Romaneio at the moment of the call, so the data source has to be created before the
    // first field is built.
    const auto texto = [this](const char* nome, const char* campo) {
        auto* t = new DbText(this);
        t->setObjectName(QString::fromLatin1(nome));
        setFontStyle(t, true);
        setFontColor(t, QColor(0, 0, 128));
        t->setDataSource(DS_Romaneio);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    lblRomaneio = rotulo("lblRomaneio", "Romaneio:");
    lblTransportador = rotulo("lblTransportador", "Transportador:");
    lblPlaca = rotulo("lblPlaca", "Placa:");
    dbRomaneio = texto("dbRomaneio", "sequencial_romaneio");
    // Starting field only. CarregaDadosRomaneio switches it to codigo_motorista when the layout is
    // P.
    dbCodigoMotorista = texto("dbCodigoMotorista", "id_entidade_motorista");
    dbNomeMotorista = texto("dbNomeMotorista", "nome");
    dbPlaca = texto("dbPlaca", "placa_veiculo");

    gbProgresso = new GroupBox(u(" Progresso "), this);
    gbProgresso->setObjectName(QStringLiteral("gbProgresso"));
    memoRetorno = new RichLog(gbProgresso);
    memoRetorno->setObjectName(QStringLiteral("memoRetorno"));
    memoRetorno->setFrameShape(QFrame::NoFrame);
    memoRetorno->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmRequest = new Memo(gbProgresso);
    mmRequest->setObjectName(QStringLiteral("mmRequest"));
    mmRequest->setVisible(false);
    auto* lp = new QVBoxLayout(gbProgresso);
    lp->addWidget(memoRetorno, 1);
    lp->addWidget(mmRequest);

    gbOperacoes = new GroupBox(u("Operações"), this);
    gbOperacoes->setObjectName(QStringLiteral("gbOperacoes"));
    auto* lo = new QHBoxLayout(gbOperacoes);
    // The click lambda keeps its own copy of clique, because the parameter is gone when the
    // constructor ends and the button lives on. An empty clique leaves the button without a
    // handler.
    const auto botao = [&](const char* nome, const char* legenda, bool visivel, std::function<void()> clique) {
        auto* b = new Button(u(legenda), gbOperacoes);
        b->setObjectName(QString::fromLatin1(nome));
        b->setVisible(visivel);
        lo->addWidget(b);
        if (clique) events(b).onClick = [clique](QWidget*) { clique(); };
        return b;
    };
    btn_Envia = botao("btn_Envia", "Envia", true, [this] { btn_EnviaClick(); });
    btnCorrige = botao("btnCorrige", "Resolve", true, [this] { btnCorrigeClick(); });
    btnCancela = botao("btnCancela", "Cancela", true, [this] { btnCancelaClick(); });
    // From here on the buttons are created hidden but fully wired, so showing one is enough to
    // make it work. A hidden widget takes no space in the layout, so the three visible buttons
    // stay side by side.
    btnEnviaCarga = botao("btnEnviaCarga", "Envia Carga", false, [this] { btnEnviaCargaClick(); });
    btnProcessaRetorno = botao("btnProcessaRetorno", "Processa Retorno", false, [this] { btnProcessaRetornoClick(); });
    btnCancelaRota = botao("btnCancelaRota", "Cancelar Rotas", false, [this] { btnCancelaRotaClick(); });
    btnEnviaPedidos = botao("btnEnviaPedidos", "Envia Pedidos", false, [this] { btnEnviaPedidosClick(); });
    btnApisulEnvia = botao("btnApisulEnvia", "Envia Apisul", false, [this] { btnApisulEnviaClick(); });
    btnApisulCancela = botao("btnApisulCancela", "Cancela Apisul", false, [this] { btnApisulCancelaClick(); });
    btnApisulBusca = botao("btnApisulBusca", "Busca Apisul", false, [this] { btnApisulBuscaClick(); });
    lo->addStretch(1);

    auto* cabecalho = new QHBoxLayout;
    cabecalho->addWidget(lblRomaneio);
    cabecalho->addWidget(dbRomaneio);
    cabecalho->addSpacing(16);
    cabecalho->addWidget(lblTransportador);
    cabecalho->addWidget(dbCodigoMotorista);
    cabecalho->addWidget(dbNomeMotorista);
    cabecalho->addSpacing(16);
    cabecalho->addWidget(lblPlaca);
    cabecalho->addWidget(dbPlaca);
    cabecalho->addStretch(1);
    auto* tela = new QVBoxLayout(this);
    tela->addLayout(cabecalho);
    tela->addWidget(gbProgresso, 1);
    tela->addWidget(gbOperacoes);

    // Copies the handler already installed before replacing it. The new one calls the copy first
    // and then FormShow; calling onShow itself from inside the lambda would recurse without end.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
}

TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens() = default;

QString TF_IntegracaoMonitoramentoViagens::manifesto() const
{
    // The key is held as a double, and the default text of a double has six significant digits:
    // 1234567 would become "1.23457e+06". Going through qint64 gives "1234567".
    return QString::number(qint64(vSequencialRomaneio));
}

QString TF_IntegracaoMonitoramentoViagens::layoutIntegracao() const
{
    // Returns empty text while the parameters are closed or the company has no row, and empty text
    // matches none of the provider letters. Trimming lets a blank-padded column still equal "P" or
    // "T".
    return Q_Parametros->active() && !Q_Parametros->isEmpty() ? Q_Parametros->field(QStringLiteral("layout_integracao")).asString().trimmed()
                                                              : QString();
}

int TF_IntegracaoMonitoramentoViagens::statusRomaneio() const
{
    // Reads the row last fetched by abrirChaveSMP and does not query the database itself. Before
    // that query is open, or when the manifest was not found, the answer is 0, the same as for a
    // manifest not yet sent.
    return Q_ValidaStatusRomaneio->active() && !Q_ValidaStatusRomaneio->isEmpty()
               ? statusDe(Q_ValidaStatusRomaneio->field(QStringLiteral("status_monitoramento")).asString())
               : 0;
}

void TF_IntegracaoMonitoramentoViagens::FormShow()
{
    Q_Parametros->close();
    Q_Parametros->sql.assign({
        QStringLiteral("SELECT LAYOUT_INTEGRACAO, ID_API_CARGA_PATHFIND, ID_API_CARGA_TRAFEGUS, CODIGO_PGR_PADRAO, ID_API_RAVEX,"),
        QStringLiteral("       ID_EMPRESA_RAVEX, ID_EMBARCADOR_RAVEX, ID_API_APISUL, CNPJ_EMBARCADOR_APISULLOG"),
        QStringLiteral("  FROM KALVO_VEN.PARAMETROS"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa")});
    Q_Parametros->param(QStringLiteral("codigo_empresa")).setAsFloat(vCodigoEmpresa);
    Q_Parametros->open();
    struct Provedor {
        const char* letra;
        const char* parametro;
        const char* sufixo;
    };
    // Ties each layout letter to the parameter column that holds its API id and to its title
    // suffix. Layout "T" reads id_api_carga_trafegus into vIdApi and ends the title with " -
    // Trafegus". A new provider needs a row here, its column in the SELECT above, and its own
    // branches in the Operacao methods.
    static const Provedor provedores[] = {{"P", "id_api_carga_pathfind", " - PathFind"},
                                          {"T", "id_api_carga_trafegus", " - Trafegus"},
                                          {"X", "id_api_ravex", " - Ravex"},
                                          {"A", "id_api_apisul", " - ApisulLog"}};
    const QString layout = layoutIntegracao();
    for (const Provedor& p : provedores) {
        // The letters are distinct, so at most one row applies. With an empty or unknown layout
        // the loop changes nothing: vIdApi keeps its earlier value and the title stays as it was.
        if (layout != QLatin1String(p.letra)) continue;
        vIdApi = Q_Parametros->field(QString::fromLatin1(p.parametro)).asInteger();
        setCaption(u(kCaption) + QString::fromLatin1(p.sufixo));
    }
    // Has to follow the opening of Q_Parametros, because the load asks layoutIntegracao which
    // queries and which driver field to use.
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(double CodigoEmpresa, double SequencialRomaneio)
{
    // Call it after sql.assign, since both parameters are named in that text. The three queries of
    // this method share the same two keys.
    const auto abrir = [&](plat::db::Query* q) {
        q->param(QStringLiteral("codigo_empresa")).setAsFloat(CodigoEmpresa);
        q->param(QStringLiteral("sequencial_romaneio")).setAsFloat(SequencialRomaneio);
        q->open();
    };
    Q_Romaneio->close();
    // Gives one row per order, with the manifest, vehicle and driver values repeated on each. The
    // joins to order and vehicle are inner, so a manifest lacking either yields no row; the driver
    // joins are outer, so a missing driver only leaves nulls. Order numbers are padded to 15
    // digits (123 becomes 000000000000123). A TIPO_RODADO of '03' becomes '2', and a code outside
    // the list becomes null. Sorting puts the lowest order first, which ValidaParametrizacao
    // relies on for its message.
    Q_Romaneio->sql.assign({
        QStringLiteral("SELECT NVL(R.ID_VIAGEM_TRAFEGUS, 0) id_viagem_trafegus, NVL(P.ROTA_MONITORAMENTO_ID, 0) rota_monitoramento_id,"),
        QStringLiteral("       LPAD(P.SEQUENCIAL_PEDIDO, 15, '0') sequencial_pedido, NVL(R.STATUS_MONITORAMENTO, '0') status_monitoramento,"),
        QStringLiteral("       R.SEQUENCIAL_ROMANEIO sequencial_romaneio, R.CODIGO_VEICULO codigo_veiculo, R.CODIGO_MOTORISTA codigo_motorista,"),
        QStringLiteral("       DECODE(P.ROTA_MONITORAMENTO_ID, NULL, 1, 0) rota_monitoramento_pendente,"),
        QStringLiteral("       REPLACE(R.PLACA_VEICULO, ' ', '') placa_veiculo,"),
        QStringLiteral("       DECODE(E.TIPO_RODADO, '00', '1', '03', '2', '01', '3', '04', '5', '05', '6', '02', '7', NULL) tipo_rodado,"),
        QStringLiteral("       EN.CNPJ_CPF cpf_cnpj_motorista, F.NOME nome, F.ID_ENTIDADE id_entidade_motorista,"),
        QStringLiteral("       F.ID_MOTORISTA_TRAFEGUS id_motorista_trafegus, R.POLYLINE_ROTEIRIZADOR polyline_roteirizador"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_VEN.PEDIDO P, KALVO_FRO.EQUIPAMENTO E, KALVO_RH.FUNCIONARIO F,"),
        QStringLiteral("       KALVO_VEN.ENTIDADE EN"),
        QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO"),
        QStringLiteral("   AND F.CODIGO_FUNCIONARIO(+) = R.CODIGO_MOTORISTA"),
        QStringLiteral("   AND EN.ID_ENTIDADE(+) = F.ID_ENTIDADE"),
        QStringLiteral(" ORDER BY P.SEQUENCIAL_PEDIDO")});
    abrir(Q_Romaneio);
    const QString layout = layoutIntegracao();
    if (layout == u"P") dbCodigoMotorista->setDataField(QStringLiteral("codigo_motorista"));
    // The two queries below are opened for layout T alone. Under other layouts they stay as they
    // were, which is why OperacaoEnvia tests active() before reading the helper query.
    if (layout != u"T") return;
    Q_BuscaAjudanteRomaneio->close();
    // possui_entregador is 1 when either helper code is filled. With only CODIGO_ENTREGADOR2
    // present, the outer DECODE sees null, the inner one returns 1, and the result is 1; with both
    // null it is 0. OperacaoEnvia uses it to decide on the helper step.
    Q_BuscaAjudanteRomaneio->sql.assign({
        QStringLiteral("SELECT T.RAZAO_SOCIAL razao_social, F.NOME motorista_nome,"),
        QStringLiteral("       A.ID_ENTIDADE id_entidade_entregador, EA.CNPJ_CPF cpf_cnpj_entregador, A.NOME entregador_nome,"),
        QStringLiteral("       A2.ID_ENTIDADE id_entidade_entregador2, EA2.CNPJ_CPF cpf_cnpj_entregador2, A2.NOME entregador_nome2,"),
        QStringLiteral("       SUBSTR(KALVO_FRO.DESCRICAO_EQUIPAMENTO(R.CODIGO_VEICULO), 1, 100) veiculo_descricao,"),
        QStringLiteral("       DECODE(R.CODIGO_ENTREGADOR, NULL, DECODE(R.CODIGO_ENTREGADOR2, NULL, 0, 1), 1) possui_entregador"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_VEN.TRANSPORTADORA T, KALVO_RH.FUNCIONARIO F, KALVO_RH.FUNCIONARIO A,"),
        QStringLiteral("       KALVO_VEN.ENTIDADE EA, KALVO_RH.FUNCIONARIO A2, KALVO_VEN.ENTIDADE EA2"),
        QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("   AND T.SEQUENCIAL_TRANSPORTADORA(+) = R.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral("   AND F.CODIGO_FUNCIONARIO(+) = R.CODIGO_MOTORISTA"),
        QStringLiteral("   AND A.CODIGO_FUNCIONARIO(+) = R.CODIGO_ENTREGADOR"),
        QStringLiteral("   AND EA.ID_ENTIDADE(+) = A.ID_ENTIDADE"),
        QStringLiteral("   AND A2.CODIGO_FUNCIONARIO(+) = R.CODIGO_ENTREGADOR2"),
        QStringLiteral("   AND EA2.ID_ENTIDADE(+) = A2.ID_ENTIDADE")});
    abrir(Q_BuscaAjudanteRomaneio);
    Q_InserirViagemTrafegus->close();
    // The inner DECODE counts notes whose destination state differs from the company's. States SP,
    // SP and RJ for a company in SP add up to 1, so viag_ttra_codigo is '2'; a sum of 0 gives '1'.
    // Grouping includes the carrier, so notes from two carriers give two rows, each with its own
    // cargo total. A manifest with SITUACAO 'C' or without notes gives no row, while a null
    // SITUACAO counts as 'A'.
    Q_InserirViagemTrafegus->sql.assign({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO viag_codigo_externo,"),
        QStringLiteral("       DECODE(SUM(DECODE(NF.UF_DEST, EM.UF, 0, 1)), 0, '1', '2') viag_ttra_codigo,"),
        QStringLiteral("       PV.CODIGO_PGR_PADRAO viag_pgpg_codigo, T.CGC DOCUMENTO_TRANSPORTADOR, T.RAZAO_SOCIAL RAZAO_SOCIAL,"),
        QStringLiteral("       T.ID_ENTIDADE id_entidade, ROUND(SUM(NVL(NS.VALOR_TOTAL, 0)), 2) viag_valor_carga"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA EM,"),
        QStringLiteral("       KALVO_VEN.PARAMETROS PV, KALVO_VEN.TRANSPORTADORA T"),
        QStringLiteral(" WHERE (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("   AND NVL(R.SITUACAO, 'A') <> 'C'"),
        QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA(+) = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND T.SEQUENCIAL_TRANSPORTADORA = NS.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral(" GROUP BY R.SEQUENCIAL_ROMANEIO, PV.CODIGO_PGR_PADRAO, T.CGC, T.RAZAO_SOCIAL, T.ID_ENTIDADE")});
    abrir(Q_InserirViagemTrafegus);
}

void TF_IntegracaoMonitoramentoViagens::reabrirRomaneio()
{
    // Runs the SQL already in Q_Romaneio again to pick up changed values, so CarregaDadosRomaneio
    // must have assigned it before. The keys come from the members, not from arguments an earlier
    // load may have received.
    Q_Romaneio->close();
    Q_Romaneio->param(QStringLiteral("codigo_empresa")).setAsFloat(vCodigoEmpresa);
    Q_Romaneio->param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
    Q_Romaneio->open();
}

// ---- Progress ----

void TF_IntegracaoMonitoramentoViagens::exibirLog(const QString& texto, unsigned cor)
{
    // While the boleto manager screen is showing, the line goes there and this form's own log
    // receives nothing. Without a manager, or with one that is not showing, the line is added
    // here.
    U_ControleTipoDocumento::ITelaEDocBoletos* manager = U_ControleTipoDocumento::telaManagerBoletos();
    if (manager && manager->exibindo()) {
        manager->exibirLog(texto, cor);
        return;
    }
    memoRetorno->addLine(texto, colorFromBgr(cor));
    // Paints at once instead of queuing the update. The operations run inside the click handler,
    // so a queued paint would wait until the handler returns and the progress lines would appear
    // together at the end.
    memoRetorno->repaint();
}

// ---- Button handlers ----

void TF_IntegracaoMonitoramentoViagens::executarAcao(const QString& acao, Falha falha, const std::function<void()>& operacao)
{
    // ValidaParametrizacao compares this text with "Envia", "Resolve" and "Cancela", so renaming
    // an action here switches off the status checks tied to it. The fields below are cleared so
    // that a log record cannot carry data from the previous action.
    actionButton = acao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    try {
        operacao();
    } catch (const std::exception& e) {
        // The exception text takes the place of any response kept so far, both on screen and in
        // the log record. The translations below change only the screen text; the record keeps the
        // original message.
        vJsonRetorno = QString::fromUtf8(e.what());
        QString texto = vJsonRetorno;
        const int status = rest_.lastStatus();
        if (falha != Falha::Outras) {
            // HTTP codes are translated for Envia and EnviaCarga only, and 404 just for Envia: a
            // 404 during EnviaCarga shows the exception's own text. An aborted operation is shown
            // as an empty line.
            if ((status == 404 && falha == Falha::Envia) || status == 400)
                texto = u("Falha de Comunicação, verifique a URL no Cadastro de API");
            else if (status == 403)
                texto = u("Falha de Comunicação, verifique as regras de Acesso a Internet");
            else if (status == 401)
                texto = u("Acesso não Autorizado, verifique as Credenciais no Cadastro de API");
            else if (texto.compare(QLatin1String("Operation aborted"), Qt::CaseInsensitive) == 0)
                texto.clear();
        }
        exibirLog(texto, falha == Falha::Outras ? clBlack : clRed);
        // The failed exchange's resource; the cargo and route actions log on the resource the
        // console look-up holds at that moment.
        QString recurso = vRecurso;
        if (falha != Falha::Envia)
            recurso = Q_ParametrosIntegracao->active() && !Q_ParametrosIntegracao->isEmpty()
                          ? Q_ParametrosIntegracao->field(QStringLiteral("nome_recurso")).asString()
                          : QString();
        // Records the member vStatusCode, which falhaValidacao sets to 999, and not the local
        // status used above to choose the message.
        GravaLogIntegracao(recurso, 0, vIdentificador, vJsonRetorno, vJsonEnvio, manifesto(), vStatusCode, vIdApi);
    }
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick()
{
    executarAcao(QStringLiteral("Envia"), Falha::Envia, [this] { OperacaoEnvia(vIdApi, layoutIntegracao()); });
}

void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick()
{
    executarAcao(QStringLiteral("Resolve"), Falha::Outras, [this] { OperacaoResolve(vIdApi, layoutIntegracao()); });
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick()
{
    // Asks before executarAcao starts, so answering No leaves actionButton and the fields of the
    // last exchange untouched and sends nothing.
    if (messageDlg(u("Atenção! Confirma o cancelamento?!"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
    executarAcao(QStringLiteral("Cancela"), Falha::Outras, [this] { OperacaoCancela(vIdApi, layoutIntegracao()); });
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick()
{
    // The action text differs from plain "Envia", so the status checks for sending do not apply to
    // it; the parameter checks still do. The same holds for the order, return and route actions
    // below.
    executarAcao(u("Envia Carga"), Falha::EnviaCarga, [this] { OperacaoEnviaCarga(vIdApi, layoutIntegracao()); });
}

void TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick()
{
    executarAcao(u("Envia Pedido"), Falha::Outras, [this] { OperacaoEnviaPedido(vIdApi, layoutIntegracao()); });
}

void TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick()
{
    executarAcao(u("Processa Retorno"), Falha::Outras, [this] { OperacaoRoteirizadorRetorno(vIdApi, layoutIntegracao()); });
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaRotaClick()
{
    executarAcao(u("Cancela Rota"), Falha::Outras, [this] { OperacaoRoteirizadorCancelaRotas(vIdApi, layoutIntegracao()); });
}

// ---- Validation ----

bool TF_IntegracaoMonitoramentoViagens::falhaValidacao(const QString& recurso, const QString& identificador,
                                                       const QString& mensagem)
{
    // Common end of a failed check: it shows the message in red, leaves the details in the shared
    // members and returns false, so callers can assign the result directly. When several checks
    // fail, each message is shown but the members keep only the last one. It writes no log record
    // itself.
    vStatusCode = 999;
    vRecurso = recurso;
    vIdentificador = identificador;
    vJsonEnvio.clear();
    exibirLog(mensagem, clRed);
    vErro = true;
    return false;
}

// The manifest's monitoring status and the key of its risk-management request (number and year).
void TF_IntegracaoMonitoramentoViagens::abrirChaveSMP()
{
    Q_ValidaStatusRomaneio->close();
    // Splits the stored key at the slash: "123/2024" gives NumeroSMP 123 and AnoSMP 2024. Without
    // a slash INSTR returns 0, so the number comes out null and the whole text lands in AnoSMP.
    Q_ValidaStatusRomaneio->sql.assign({
        QStringLiteral("SELECT NVL(STATUS_MONITORAMENTO, '0') status_monitoramento,"),
        QStringLiteral("       SUBSTR(ID_INTEGRACAO_APISUL, 1, INSTR(ID_INTEGRACAO_APISUL, '/') - 1) NumeroSMP,"),
        QStringLiteral("       SUBSTR(ID_INTEGRACAO_APISUL, INSTR(ID_INTEGRACAO_APISUL, '/') + 1) AnoSMP"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa AND SEQUENCIAL_ROMANEIO = :sequencial_romaneio")});
    Q_ValidaStatusRomaneio->param(QStringLiteral("codigo_empresa")).setAsFloat(vCodigoEmpresa);
    Q_ValidaStatusRomaneio->param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
    Q_ValidaStatusRomaneio->open();
}

bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double /*AIdAPI*/, const QString& AIntegracao)
{
    // Must come first, because statusRomaneio reads the row this call fetches. It also refreshes
    // the status for the Operacao method that called, which reads it again after authentication.
    abrirChaveSMP();

    // The same number means different things by layout, as the messages below show. For P, 2 is a
    // release in progress and 3 a released trip; for T, 1 is scheduled, 2 sent and 3 cancelled.
    const int status = statusRomaneio();
    const QString& acao = actionButton;
    const bool P = AIntegracao == u"P", T = AIntegracao == u"T", X = AIntegracao == u"X";
    // A company without a parameter row counts as having every parameter empty, so the user gets
    // the setup message in that case too.
    const auto vazio = [this](const char* parametro) {
        return Q_Parametros->isEmpty() || Q_Parametros->field(QString::fromLatin1(parametro)).asString().trimmed().isEmpty();
    };
    const QString parametrizacao = u("Parametrização");
    const QString semApi = u("API não encontrada");
    const QString msgApi = u("Atenção, API para comunicação com sistema de monitoramento não parametrizada. Verifique nos "
                             "Parâmetros Comerciais, aba Sistema Monitoramento");
    // Goes from true to false and not back: failing checks assign the false from falhaValidacao
    // and passing ones leave it alone. The checks mostly run on after a failure, so one click can
    // show several messages.
    bool resultado = true;
    // 1, 2
    if (P) {
        if (vazio("id_api_carga_pathfind")) resultado = falhaValidacao(parametrizacao, semApi, msgApi);
        else if (status != 3 && acao == u"Cancela")
            resultado = falhaValidacao(u("Validação Romaneio "), u("Viagem não liberada"), u("Atenção viagem não liberada!"));
    }
    // 3 to 6
    if (T) {
        if (vazio("id_api_carga_trafegus")) resultado = falhaValidacao(parametrizacao, semApi, msgApi);
        else if (vazio("codigo_pgr_padrao"))
            resultado = falhaValidacao(parametrizacao, u("Código PGR Padrão não encontrada"),
                                       u("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não "
                                         "parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"));
        // A scheduled trip is not sent a second time. The message points to Resolve, which for
        // status 1 runs AtualizarViagem alone, the last step of the sending sequence.
        if (status == 1 && acao == u"Envia")
            resultado = falhaValidacao(u("Validação Romaneio Trafegus"), manifesto(),
                                       u("Atenção Viagem Agendada, utilize a opção resolve!"));
        if (status == 3 && acao == u"Cancela")
            resultado = falhaValidacao(u("Validação Romaneio Trafegus"), manifesto(), u("Atenção, Viagem Cancelada"));
    }
    // 7
    if (X && vazio("id_api_ravex")) resultado = falhaValidacao(parametrizacao, semApi, msgApi);
    // 8 to 10
    const QString recursoStatus = P ? u("Validação Romaneio Pathfind") : T ? u("Validação Romaneio Trafegus") : vRecurso;
    // Layout X is exempt from this check. For P and T, a status that is null, a letter or 0 blocks
    // Resolve, because there is no sent trip to continue.
    if (!X && status == 0 && acao == u"Resolve")
        resultado = falhaValidacao(recursoStatus, manifesto(), u("Atenção, viagem não enviada, utilize o botão Envia"));
    // Status 3 closes the trip for both layouts, but for opposite reasons, hence the two messages:
    // released for P, cancelled for T.
    if ((P || T) && status == 3 && (acao == u"Envia" || acao == u"Resolve"))
        resultado = falhaValidacao(recursoStatus, manifesto(), P ? u("Viagem Liberada") : u("Atenção Viagem Cancelada"));
    if ((P || T) && status == 2 && acao == u"Envia")
        resultado = falhaValidacao(recursoStatus, manifesto(),
                                   P ? u("Viagem em Liberação, utilize a opção Resolve") : u("Atenção Viagem Enviada!"));
    // 11, 12
    if (P) {
        Q_ValidaRotaIdRomaneio->close();
        Q_ValidaRotaIdRomaneio->sql.assign({QStringLiteral("SELECT SEQUENCIAL_PEDIDO FROM KALVO_VEN.PEDIDO"),
                                            QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND ROTA_MONITORAMENTO_ID IS NULL"),
                                            QStringLiteral(" ORDER BY SEQUENCIAL_PEDIDO")});
        Q_ValidaRotaIdRomaneio->param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
        Q_ValidaRotaIdRomaneio->open();
        // Reports each order without a route id on its own line, so the user can correct them all
        // at once. An empty result skips the loop and leaves resultado as it was.
        for (Q_ValidaRotaIdRomaneio->first(); !Q_ValidaRotaIdRomaneio->eof(); Q_ValidaRotaIdRomaneio->next())
            resultado = falhaValidacao(u("Validação Romaneio"), u("Pedido sem id de monitoramento"),
                                       u("Atenção, pedido ") + Q_ValidaRotaIdRomaneio->field(QStringLiteral("SEQUENCIAL_PEDIDO")).asString()
                                           + u(" não possui id de monitoramento informado "));
        // Stops on a failure from any check above, not just from this loop, so the
        // point-of-interest query runs only for a manifest that has passed so far.
        if (!resultado) return false;
        // One row per route and point of interest of the manifest's orders, in the orders' order.
        Q_ValidaRotaMonitoramentoPOI->close();
        // MIN puts each group at the place of its lowest order: with orders 10 and 12 in one group
        // and 11 in another, the group of 10 and 12 comes first.
        Q_ValidaRotaMonitoramentoPOI->sql.assign(
            {QStringLiteral("SELECT P.ROTA_MONITORAMENTO_POI rota_monitoramento_poi, P.ROTA_MONITORAMENTO_ID rota_monitoramento_id"),
             QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R"),
             QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
             QStringLiteral("   AND P.ROTA_MONITORAMENTO_POI IS NOT NULL"),
             QStringLiteral(" GROUP BY P.ROTA_MONITORAMENTO_POI, P.ROTA_MONITORAMENTO_ID"),
             QStringLiteral(" ORDER BY MIN(P.SEQUENCIAL_PEDIDO)")});
        Q_ValidaRotaMonitoramentoPOI->param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
        Q_ValidaRotaMonitoramentoPOI->open();
        // One order with a point of interest is enough to pass; the check fails only when none has
        // it. The conversion to a number removes the padding from the query, so 000000000000123 is
        // shown as 123.
        if (Q_ValidaRotaMonitoramentoPOI->isEmpty()) {
            // The check covers the manifest: the message names its first order.
            const QString pedido = Q_Romaneio->active() && !Q_Romaneio->isEmpty()
                                       ? QString::number(Q_Romaneio->field(QStringLiteral("sequencial_pedido")).asString().toLongLong())
                                       : QString();
            resultado = falhaValidacao(u("Validação Romaneio"), u("Pedido sem poi de monitoramento"),
                                       u("Atenção, pedido ") + pedido + u(" não possui poi de monitoramento informado "));
        }
    }
    return resultado;
}

// ---- Dispatch ----

namespace {
// Gives the operation name handed to Autenticacao: layout A logs in through "SMP", every other
// layout, an empty one included, through "Authenticate".
QString autenticacaoDe(const QString& layout) { return layout == QLatin1String("A") ? QStringLiteral("SMP") : QStringLiteral("Authenticate"); }
} // namespace

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double AIdAPI, const QString& AIntegracao)
{
    vViagemFaturada = false;
    vErro = false;
    // Layout A skips this validation, so its status query is not opened here. For the others it
    // runs before the login, so a missing parameter ends the action without a request.
    if (AIntegracao != u"A" && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    // Both the return value and vErro are tested, because a step can report failure through either
    // one. vErro is reset at the start of the operation, otherwise an earlier failure would stop
    // this one.
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    if (AIntegracao == u"P") {
        exibirLog(u("Integração Monitoramento de Viagens.."), clBlack);
        // The release is requested only when the loading confirmation returned true.
        if (ConfirmarCarregamento(AIdAPI, QStringLiteral("confirmarCarregamento")))
            LiberarViagem(AIdAPI, QStringLiteral("consultarliberacaoViagem"));
    } else if (AIntegracao == u"T") {
        // Runs a step only if the one before returned true and vErro is still false. If
        // BuscarMotorista returns false, ok becomes false and the remaining calls fall through, so
        // InserirViagem is not reached.
        const auto passo = [this](bool anterior, auto operacao) { return anterior && !vErro && operacao(); };
        bool ok = passo(true, [&] { return BuscarVeiculoTrafegus(AIdAPI, QStringLiteral("BuscarVeiculo")); });
        ok = passo(ok, [&] { return BuscarMotorista(AIdAPI, QStringLiteral("BuscarMotorista")); });
        // Without a helper the step is left out and ok keeps the driver's result, so the chain
        // goes on to the carrier.
        if (Q_BuscaAjudanteRomaneio->active() && !Q_BuscaAjudanteRomaneio->isEmpty()
            && Q_BuscaAjudanteRomaneio->field(QStringLiteral("possui_entregador")).asInteger() == 1)
            ok = passo(ok, [&] { return BuscarAjudante(AIdAPI, QStringLiteral("BuscarAjudante")); });
        ok = passo(ok, [&] { return BuscarTransportador(AIdAPI, QStringLiteral("BuscarTransportador")); });
        // The trip is inserted only after the vehicle, driver, carrier and any helper steps have
        // succeeded, and the update that follows needs a successful insert.
        ok = passo(ok, [&] { return InserirViagem(AIdAPI, QStringLiteral("InserirViagem")); });
        passo(ok, [&] { return AtualizarViagem(AIdAPI, QStringLiteral("AtualizarViagem")); });
    } else if (AIntegracao == u"X") {
        enviarViagemFaturadaRavex(AIdAPI);
    } else if (AIntegracao == u"A") {
        // Calls the button's handler directly, so sending from btn_Envia and from the Apisul
        // button share one routine. An exception it lets out reaches the catch in executarAcao.
        btnApisulEnviaClick();
    }
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoCancela(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    if (AIntegracao != u"A" && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    if (AIntegracao == u"P") {
        ReverterLiberacaoViagem(AIdAPI, QStringLiteral("reverterliberacaoViagem"));
    } else if (AIntegracao == u"T") {
        const int status = statusRomaneio();
        // Only a scheduled or sent trip is cancelled. Status 3 was already refused by
        // ValidaParametrizacao, and with status 0 no cancel request is made.
        if (status == 1 || status == 2) CancelarViagem(AIdAPI, QStringLiteral("cancelarViagem"));
    } else if (AIntegracao == u"X") {
        cancelarViagemFaturada(AIdAPI, QStringLiteral("cancelarViagemFaturada"));
    } else if (AIntegracao == u"A") {
        btnApisulCancelaClick();
    }
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoResolve(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    if (AIntegracao != u"A" && !ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    if (AIntegracao == u"P") {
        // The status read before the first step decides.
        const int status = statusRomaneio();
        // Status 1 asks for the release, status 2 asks how a release already requested is going. 0
        // and 3 do not get this far, as ValidaParametrizacao refuses Resolve for them. Reading the
        // status once keeps a single click from doing both steps.
        if (status == 1) LiberarViagem(AIdAPI, QStringLiteral("liberarViagem"));
        else if (status == 2) ConsultarLiberacaoViagem(AIdAPI, QStringLiteral("consultaliberacaoViagem"));
    } else if (AIntegracao == u"T") {
        // Finishes a trip that was inserted but not yet updated. With status 2 there is nothing
        // left to do and no request follows the login.
        if (statusRomaneio() == 1) AtualizarViagem(AIdAPI, QStringLiteral("AtualizarViagem"));
    } else if (AIntegracao == u"A") {
        btnApisulBuscaClick();
    }
    return {};
}

bool TF_IntegracaoMonitoramentoViagens::faltaContexto(bool presente, const QString& mensagem)
{
    // Returns true when the value is missing, the reverse of its argument, so that callers can
    // leave at once. It shows the message but does not touch vErro or the log fields.
    if (presente) return false;
    exibirLog(mensagem, clRed);
    return true;
}

// The vehicle registration of the driving screen's vehicle.
QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    // The vehicle comes from the route planning context, not from the manifest. It is tested
    // before the login so that a missing value costs no request.
    if (faltaContexto(trip_monitoring::api::routePlanningContext().codigoVeiculo.has_value(),
                      u("Código do veículo do roteirizador não informado, nada foi enviado.")))
        return {};
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    enviarCargaRavex(AIdAPI);
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    // Only layout X has an order-sending step; for the others the action ends after the login.
    if (AIntegracao == u"X") enviarPedidoRavex(AIdAPI);
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    // Tests only that a default freight was supplied, not its value: a present value of zero would
    // pass.
    if (faltaContexto(trip_monitoring::api::routePlanningContext().fretePadrao.has_value(),
                      u("Frete padrão do roteirizador não informado, nenhuma rota foi importada.")))
        return {};
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    obterRotas(AIdAPI, QStringLiteral("obterRotas"));
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaRotas(double AIdAPI, const QString& AIntegracao)
{
    vErro = false;
    if (!ValidaParametrizacao(AIdAPI, AIntegracao)) return {};
    if (faltaContexto(trip_monitoring::api::routePlanningContext().idRetornoRoteirizador.has_value(),
                      u("Roteirização a cancelar não informada pelo roteirizador, nada foi enviado.")))
        return {};
    if (!Autenticacao(AIdAPI, autenticacaoDe(AIntegracao)) || vErro) return {};
    // Reading the optional here depends on the has_value test above, so the context must still
    // hold the id after the login. The member has to be set before cancelarRota is called, as the
    // id is not among its arguments.
    vidRetornoRoteirizador = *trip_monitoring::api::routePlanningContext().idRetornoRoteirizador;
    cancelarRota(AIdAPI, QStringLiteral("cancelarRota"));
    return {};
}

QString TF_IntegracaoMonitoramentoViagens::OperacaoRoteirizadorCancelaPedidos(double, const QString&) { return {}; }

} // namespace U_IntegracaoMonitoramentoViagens
