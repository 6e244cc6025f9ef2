/*
 * Shows one NF-e with its stored events in a modal dialog, fetches further events from outside and
 * saves their XML to a folder. ConsultaEventosNFe loads the invoice and its events, then shows the
 * form. A search goes through the NF-e component or the manager's HTTP service, inserts the events
 * not yet stored for the invoice and reopens Q_Eventos, so the grid always shows what the table
 * holds. The invoice row in Q_NFe supplies the company, access key and id to these steps, so it
 * must be open before them. Export works on the rows marked in the grid.
 */
#include "invoices/U_Consultar_Eventos_NFe.h"

#include <stdexcept>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/edoc/Components.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Consultar_Eventos_NFe {

TF_Consultar_Eventos_NFe* F_Consultar_Eventos_NFe = nullptr;

using plat::Variant;
using plat::db::Query;
using plat::ui::MsgType;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A closed dataset, an unknown column and a null all give an empty text, so callers can read
// optional columns without checking first but cannot tell these cases apart.
QString texto(const plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f && !f->isNull() ? f->asString() : QString();
}

// Stricter than a null test: a closed dataset, an unknown column and an empty text count as null
// too. A stored 0 does not, since its text is "0".
bool nulo(const plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return !f || f->isNull() || f->asString().isEmpty();
}

// The query is handed its owner and gets its SQL but stays closed; the caller binds the parameters
// and opens it.
Query* novaQuery(QObject* dono, const char* nome, const QStringList& sql)
{
    auto* q = new Query(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->sql.assign(sql);
    return q;
}

// One new event row of the NF-e (outside any transaction: rows inserted before an error stay).
struct NovoEvento {
    // Handle and date start as null because not every source fills them: the component route has
    // no handle, and a date that cannot be parsed is stored as null rather than as an invented
    // one.
    Variant handle = Variant::null();
    Variant dataHora = Variant::null();
    QString tipo, protocolo, situacao, motivo;
    QByteArray xml;
};

// Does not look for an existing row; both search routes call eventoGravado first, and a new caller
// must do the same or the event is stored twice.
void insereEvento(double idNotaFiscal, const NovoEvento& e)
{
    Query q;
    q.sql.assign({QStringLiteral("INSERT INTO KALVO_NFE.NOTA_FISCAL_EVENTOS"),
                  QStringLiteral("  (ID_NOTA_FISCAL_EVENTOS, ID_NOTA_FISCAL, HANDLE_EDOC, DATA_HORA, TIPO, PROTOCOLO, SITUACAO, MOTIVO, XML)"),
                  QStringLiteral("VALUES (:id, :id_nota_fiscal, :handle_edoc, :data_hora, :tipo, :protocolo, :situacao, :motivo, :xml)")});
    // The key is drawn from the sequence separately for each row, so every call uses up one
    // number.
    q.param(QStringLiteral("id")).setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_NFE.SQ_NOTA_FISCAL_EVENTOS")));
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    q.param(QStringLiteral("handle_edoc")).setValue(e.handle);
    q.param(QStringLiteral("data_hora")).setValue(e.dataHora);
    q.param(QStringLiteral("tipo")).setAsString(e.tipo);
    q.param(QStringLiteral("protocolo")).setAsString(e.protocolo);
    q.param(QStringLiteral("situacao")).setAsString(e.situacao);
    q.param(QStringLiteral("motivo")).setAsString(e.motivo);
    q.param(QStringLiteral("xml")).setAsBlob(e.xml);
    q.execSql();
}

} // namespace

// Data objects come first, because the labels and the grid bind to DS_NFE and DS_Eventos while
// they are built. Handlers are attached last, and no query is opened here.
TF_Consultar_Eventos_NFe::TF_Consultar_Eventos_NFe(QWidget* owner, const QString& name) : Form(owner, name)
{
    using namespace plat::ui;
    setCaption(QStringLiteral("Consultar Eventos NF-e"));
    resize(900, 560);

    // The left join keeps the invoice even when the view has no row for it; the document number is
    // then null. In Oracle a null joined with || counts as empty text, so an invoice without
    // authorization shows just " - " as its protocol. N.* also brings CODIGO_EMPRESA and
    // CHAVE_ACESSO, which the search and the export read.
    Q_NFe = novaQuery(this, "Q_NFe", {
        QStringLiteral("SELECT N.*, V.CNPJ_EMIT, V.NUMERO_DOCUMENTO,"),
        QStringLiteral("       DECODE(N.TIPO_DOCUMENTO, 1, 'Saída', 'Entrada') TIPO,"),
        QStringLiteral("       KALVO_NFE.DESCRICAO_SITUACAO(N.SITUACAO) SITUACAO_NOTA,"),
        QStringLiteral("       KALVO_NFE.DESCRICAO_FORMA_EMISSAO(N.FORMA_EMISSAO) MODO,"),
        QStringLiteral("       N.PROTOCOLO || ' - ' || TO_CHAR(N.DATA_AUTORIZACAO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO_AUTORIZACAO,"),
        QStringLiteral("       N.PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(N.DATA_CANCELAMENTO, 'dd/mm/yyyy HH24:MI:SS') PROTOCOLO_CANCELAMENTO_DATA,"),
        QStringLiteral("       KALVO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(N.SEQUENCIAL_NOTA) LINHA_DIGITAVEL"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N LEFT JOIN KALVO_NFE.VW_NFE2 V ON V.ID_NOTA = N.ID_NOTA_FISCAL"),
        QStringLiteral(" WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal")});
    Q_NFe->cachedUpdates = true;
    Upd_NFe = new plat::db::UpdateSql(this);
    Upd_NFe->setObjectName(QStringLiteral("Upd_NFe"));
    Q_NFe->setUpdateObject(Upd_NFe);
    DS_NFE = new plat::db::DataSource(this);
    DS_NFE->setObjectName(QStringLiteral("DS_NFE"));
    DS_NFE->setDataSet(Q_NFe);

    // The mark column is a constant 0, so reopening the query clears every mark. Its name is
    // quoted because CHECK is a reserved word in Oracle.
    Q_Eventos = novaQuery(this, "Q_Eventos", {
        QStringLiteral("SELECT 0 \"CHECK\", E.ID_NOTA_FISCAL_EVENTOS, E.ID_NOTA_FISCAL, E.HANDLE_EDOC, E.DATA_HORA, E.TIPO,"),
        QStringLiteral("       E.PROTOCOLO, E.SITUACAO, E.MOTIVO, E.XML"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL_EVENTOS E"),
        QStringLiteral(" WHERE E.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" ORDER BY E.ID_NOTA_FISCAL_EVENTOS")});
    // The marks stay in the client: the update object's statements are never applied.
    Q_Eventos->cachedUpdates = true;
    Upd_Eventos = new plat::db::UpdateSql(this);
    Upd_Eventos->setObjectName(QStringLiteral("Upd_Eventos"));
    Q_Eventos->setUpdateObject(Upd_Eventos);
    DS_Eventos = new plat::db::DataSource(this);
    DS_Eventos->setObjectName(QStringLiteral("DS_Eventos"));
    DS_Eventos->setDataSet(Q_Eventos);

    // A company code of 0 makes DECODE take the database's own current company. LOWER on the host
    // lets CarregaServidorEDoc test for the "http" prefix without caring about case.
    Q_ParametrosEDoc = novaQuery(this, "Q_ParametrosEDoc", {
        QStringLiteral("SELECT P.XML_USUARIO, LOWER(P.XML_HOST) XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_SENHA,"),
        QStringLiteral("       P.EDOC_SERIE_SCAN, P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR,"),
        QStringLiteral("       KALVO.SO_NUMERO(E.CGC) CNPJ, P.IDENTIFICACAO_AMBIENTE_NFE, ES.FUSO_HORARIO, ES.UF"),
        QStringLiteral("  FROM KALVO_NFE.PARAMETROS P JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
        QStringLiteral("       LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = E.UF"),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = DECODE(:codigo_empresa, 0, KALVO.PKG_KALVO.GET_EMPRESA, :codigo_empresa)")});

    ToolBar1 = new ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // Button names and actions differ: B_Visualiza leaves the dialog and B_Imprime searches for
    // events. Go by the captions and the handlers attached below.
    B_Visualiza = ToolBar1->addButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Sair"));
    B_Imprime = ToolBar1->addButton(QStringLiteral("B_Imprime"), QStringLiteral("&Localizar"), QStringLiteral("Localizar eventos"));
    B_Exportar = ToolBar1->addButton(QStringLiteral("B_Exportar"), QStringLiteral("&Baixar XML"), QStringLiteral("Salvar o XML dos eventos marcados"));

    auto* cabecalho = new GroupBox(QString(), this);
    cabecalho->setObjectName(QStringLiteral("GroupBoxNFe"));
    auto* grade = new QGridLayout(cabecalho);
    struct Campo { const char* rotulo; const char* campo; const char* nome; };
    static const Campo campos[] = {
        {"ID", "ID_NOTA_FISCAL", "DBTextId"}, {"Tipo", "TIPO", "DBTextTipo"},
        {"Documento", "NUMERO_DOCUMENTO", "DBTextDocumento"}, {"Chave de Acesso", "CHAVE_ACESSO", "DBTextChave"},
        {"Entidade", "ID_ENTIDADE_DEST", "DBTextEntidade"}, {"Razão Social", "NOME_DEST", "DBTextRazaoSocial"},
        {"Data Emissão", "DATA_EMISSAO", "DBTextEmissao"}, {"Valor", "VALOR_TOTAL", "DBTextValor"},
        {"Situação", "SITUACAO_NOTA", "DBTextSituacao"}, {"Modo", "MODO", "DBTextModo"},
        {"Protocolo", "PROTOCOLO_AUTORIZACAO", "DBTextProtocolo"}, {"Feito por", "USUARIO_CRIACAO", "DBTextUsuario"}};
    // Counts fields, not rows: each grid row holds two label and value pairs. For linha = 3 the
    // row is 3 / 2 = 1, the label goes to column 2 and the value to column 3. The order of the
    // table above is therefore the reading order on screen.
    int linha = 0;
    for (const Campo& c : campos) {
        auto* t = new DbText(cabecalho);
        t->setObjectName(QString::fromLatin1(c.nome));
        t->setDataSource(DS_NFE);
        t->setDataField(QString::fromLatin1(c.campo));
        grade->addWidget(new Label(u(c.rotulo), cabecalho), linha / 2, (linha % 2) * 2);
        grade->addWidget(t, linha / 2, (linha % 2) * 2 + 1);
        ++linha;
    }
    auto* cancelamento = new GroupBox(QStringLiteral(" Cancelamento "), this);
    cancelamento->setObjectName(QStringLiteral("GroupBoxCancelamento"));
    auto* linhaCancelamento = new QHBoxLayout(cancelamento);
    for (const Campo& c : {Campo{"Protocolo", "PROTOCOLO_CANCELAMENTO_DATA", "DBTextProtocoloCancelamento"},
                           Campo{"Feito por", "USUARIO_CANCELAMENTO", "DBTextUsuarioCancelamento"}}) {
        auto* t = new DbText(cancelamento);
        t->setObjectName(QString::fromLatin1(c.nome));
        t->setDataSource(DS_NFE);
        t->setDataField(QString::fromLatin1(c.campo));
        linhaCancelamento->addWidget(new Label(u(c.rotulo), cancelamento));
        linhaCancelamento->addWidget(t, 1);
    }

    auto* eventos = new GroupBox(u(" Eventos vinculados à NF-e  "), this);
    eventos->setObjectName(QStringLiteral("GroupBoxEventos"));
    cxGridEventos = new plat::ui::grid::DataGrid(eventos);
    cxGridEventos->setObjectName(QStringLiteral("cxGridEventos"));
    cxGridEventos->setDataSource(DS_Eventos);
    // Inserting and deleting are off, but editing has to stay possible or the check boxes could
    // not be changed.
    cxGridEventos->allowInsert = false;
    cxGridEventos->allowDelete = false;
    cxGridEventos->setGroupByBoxVisible(false);
    plat::ui::grid::Column marca;
    marca.fieldName = QStringLiteral("CHECK");
    marca.caption = QStringLiteral(" ");
    marca.checkBox = true;
    // The values 1 and 0 must match those written by MarcaEventos and tested by B_ExportarClick.
    marca.checkedValue = 1;
    marca.uncheckedValue = 0;
    cxGridEventos->addColumn(marca);
    struct Coluna { const char* caption; const char* campo; };
    for (const Coluna& c : {Coluna{"Data Hora", "DATA_HORA"}, Coluna{"Evento", "TIPO"}, Coluna{"Protocolo", "PROTOCOLO"},
                            Coluna{"Situação", "SITUACAO"}, Coluna{"Retorno SEFAZ", "MOTIVO"}}) {
        plat::ui::grid::Column k;
        k.caption = u(c.caption);
        k.fieldName = QString::fromLatin1(c.campo);
        // With all the data columns read-only, the mark is the one cell the user can change.
        k.readOnly = true;
        cxGridEventos->addColumn(k);
    }
    auto* dentro = new QVBoxLayout(eventos);
    dentro->addWidget(cxGridEventos);
    auto* rodape = new ToolBar(eventos);
    rodape->setObjectName(QStringLiteral("PanelSelecao"));
    btnSelecionarTodos = rodape->addButton(QStringLiteral("btnSelecionarTodos"), QStringLiteral("Todos"), QStringLiteral("Selecionar todos os eventos"));
    btnDesmarcarTodos = rodape->addButton(QStringLiteral("btnDesmarcarTodos"), QStringLiteral("Nenhum"), QStringLiteral("Desmarcar todos os eventos"));
    btnInverterSelecao = rodape->addButton(QStringLiteral("btnInverterSelecao"), QStringLiteral("Inverter"), u("Inverter a seleção"));
    dentro->addWidget(rodape);

    auto* tela = new QVBoxLayout(this);
    tela->addWidget(ToolBar1);
    tela->addWidget(cabecalho);
    tela->addWidget(cancelamento);
    tela->addWidget(eventos, 1);

    // The format is set after each open because the field is looked up in the opened result; a
    // missing column is simply passed over.
    Q_NFe->afterOpen = [this](plat::db::DataSet&) {
        if (plat::db::Field* f = Q_NFe->findField(QStringLiteral("VALOR_TOTAL"))) f->displayFormat = QStringLiteral("###,###,##0.00");
    };
    Q_Eventos->afterOpen = [this](plat::db::DataSet&) {
        if (plat::db::Field* f = Q_Eventos->findField(QStringLiteral("DATA_HORA"))) f->displayFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    };
    Q_Eventos->onNewRecord = [this](plat::db::DataSet&) { Q_Eventos->field(QStringLiteral("CHECK")).setAsInteger(0); };
    // Runs before every open, so the parameters follow the company current at that moment. No
    // current company becomes 0, which the SQL turns into the database's own choice.
    Q_ParametrosEDoc->beforeOpen = [this](plat::db::DataSet&) {
        const Variant atual = U_KALVO::EmpresaAtual();
        Q_ParametrosEDoc->param(QStringLiteral("codigo_empresa")).setValue(atual.isNull() ? Variant(0) : atual);
    };
    IdHTTP1.setTimeout(60000);

    onShow = [this](Form&) { FormShow(); };
    // Closing asks for the form to be freed, so callers must not count on using the same instance
    // afterwards.
    onClose = [](Form&, plat::ui::CloseAction& acao) { acao = plat::ui::CloseAction::Free; };
    events(B_Imprime).onClick = [this](QWidget*) { B_ImprimeClick(); };
    events(B_Exportar).onClick = [this](QWidget*) { B_ExportarClick(); };
    events(B_Visualiza).onClick = [this](QWidget*) { B_VisualizaClick(); };
    events(btnSelecionarTodos).onClick = [this](QWidget*) { MarcaEventos(1); };
    events(btnDesmarcarTodos).onClick = [this](QWidget*) { MarcaEventos(0); };
    // A negative mode means invert; 1 and 0 are written to the rows as they are.
    events(btnInverterSelecao).onClick = [this](QWidget*) { MarcaEventos(-1); };
}

// Gives 0 when no invoice is loaded. This value is the invoice key for both the duplicate check
// and the inserts.
double TF_Consultar_Eventos_NFe::idNotaFiscal() const
{
    return nulo(*Q_NFe, "ID_NOTA_FISCAL") ? 0.0 : Q_NFe->field(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
}

// Each query is closed before its parameter changes, since the new id takes effect only on the
// next open. Both are loaded before showModal, which holds the caller until the dialog is left.
void TF_Consultar_Eventos_NFe::ConsultaEventosNFe(double id_nota_fiscal)
{
    Q_NFe->close();
    Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota_fiscal);
    Q_NFe->open();
    Q_Eventos->close();
    Q_Eventos->param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota_fiscal);
    Q_Eventos->open();
    showModal();
}

// The counterpart of B_ImprimeClick, which switches the button off: nothing else here turns it on
// again, so there is one search per showing of the form, even if that search fails.
void TF_Consultar_Eventos_NFe::FormShow() { B_Imprime->setEnabled(true); }

void TF_Consultar_Eventos_NFe::B_ImprimeClick()
{
    B_Imprime->setEnabled(false);
    // An invoice without a company is passed as 0. The company of the invoice, not the current
    // one, decides which route the search takes.
    const int empresa = nulo(*Q_NFe, "CODIGO_EMPRESA") ? 0 : Q_NFe->field(QStringLiteral("CODIGO_EMPRESA")).asInteger();
    // Only "N" takes the component here (the manager factory picks by "M").
    if (U_ControleTipoDocumento::obterMensageiro(empresa) == u"N") LocalizarEventosComponente();
    else LocalizarEventosManager();
}

// The column name becomes part of the SQL text, so it must be a fixed literal, as both callers
// pass; the value itself is bound. The count is limited to the loaded invoice, so the same value
// under another invoice does not matter. A null value equals nothing in SQL and gives false.
bool TF_Consultar_Eventos_NFe::eventoGravado(const char* coluna, const Variant& valor)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) QTDE FROM KALVO_NFE.NOTA_FISCAL_EVENTOS"),
                  QStringLiteral(" WHERE ID_NOTA_FISCAL = :id_nota_fiscal AND ") + QString::fromLatin1(coluna) + QStringLiteral(" = :valor")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal());
    q.param(QStringLiteral("valor")).setValue(valor);
    q.open();
    return q.field(QStringLiteral("QTDE")).asInteger() > 0;
}

// Asks through the NF-e component for the invoice's access key, reads the reply into a list and
// stores the events whose protocol is not yet recorded.
void TF_Consultar_Eventos_NFe::LocalizarEventosComponente()
{
    plat::ui::HourglassCursor ampulheta;
    U_ControleTipoDocumento::TRetEventos retorno;
    QString xml;
    try {
        const int empresa = Q_NFe->field(QStringLiteral("CODIGO_EMPRESA")).asInteger();
        // The component lives only inside the try block; the XML and the parsed reply are declared
        // outside because the loop below still needs them.
        const std::unique_ptr<plat::edoc::NFeComponent> componente = U_ControleTipoDocumento::criarComponenteNFe(empresa);
        xml = componente->consultarNF(texto(*Q_NFe, "CHAVE_ACESSO"));
        U_ControleTipoDocumento::lerRetornoEventoConsulta(xml, retorno);
    } catch (const plat::SilentAbort&) {
        // Caught ahead of the general handler so that an abort already meant to be silent is
        // passed on without an error message.
        throw;
    } catch (const std::exception& e) {
        plat::ui::messageDlg(u("Erro ao executar consulta:") + QString::fromUtf8(e.what()), MsgType::Error);
        plat::abortSilently();
    }
    // Leaving here means an empty reply neither inserts anything nor reopens the grid, so the
    // user's marks stay.
    if (retorno.Eventos.isEmpty()) {
        plat::ui::messageDlg(QStringLiteral("Nenhum registro encontrado."), MsgType::Information);
        plat::abortSilently();
    }
    for (const U_ControleTipoDocumento::TRecEvento& evento : retorno.Eventos) {
        // Each insert runs before the next lookup, so this skips events stored by earlier searches
        // and also a protocol repeated within the same reply.
        if (eventoGravado("PROTOCOLO", Variant(evento.protocolo))) continue;
        NovoEvento novo;
        plat::DateTime data;
        if (plat::DateTime::tryParse(evento.data, QStringLiteral("dd/mm/yyyy hh:nn:ss"), data)) novo.dataHora = Variant(data);
        novo.tipo = evento.evento;
        novo.protocolo = evento.protocolo;
        novo.situacao = evento.situacao;
        novo.motivo = evento.retorno;
        // Every event of the reply keeps the whole reply.
        novo.xml = xml.toUtf8();
        insereEvento(idNotaFiscal(), novo);
    }
    // Brings the new rows into the grid; marks set before the search are lost, as the query
    // returns 0 for each.
    Q_Eventos->close();
    Q_Eventos->open();
}

// Reads the connection settings and derives ServerURL and e_delimitador. Both are set only when
// the result is true, so the manager route must call this first and stop on false.
bool TF_Consultar_Eventos_NFe::CarregaServidorEDoc()
{
    Q_ParametrosEDoc->close();
    Q_ParametrosEDoc->open();
    struct Exigido { const char* campo; const char* aviso; };
    static const Exigido exigidos[] = {
        {"XML_HOST", "Atenção! Host não configurado!"}, {"XML_PORTA", "Atenção! Porta não configurada!"},
        {"XML_GRUPO", "Atenção! Grupo não configurado!"}, {"XML_USUARIO", "Atenção! Usuario não configurado!"},
        {"XML_SENHA", "Atenção! Senha não configurada!"}, {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"}};
    // Stops at the first missing setting, so the table's order decides which warning appears;
    // several gaps are reported one per attempt.
    for (const Exigido& e : exigidos) {
        if (nulo(*Q_ParametrosEDoc, e.campo)) {
            plat::ui::messageDlg(u(e.aviso), MsgType::Warning);
            return false;
        }
    }
    e_delimitador = texto(*Q_ParametrosEDoc, "EDOC_DELIMITADOR");
    if (e_delimitador.isEmpty()) e_delimitador = QStringLiteral("|");
    const QString host = texto(*Q_ParametrosEDoc, "XML_HOST");
    const QString porta = texto(*Q_ParametrosEDoc, "XML_PORTA");
    ServerURL = host.trimmed().startsWith(QStringLiteral("http")) ? host + u':' + porta
                                                                  : QStringLiteral("http://") + host + u':' + porta;
    return true;
}

// Fetches the events as delimited text over HTTP. The settings must be loaded before the header
// and address are built from them, and the reply is checked for failure texts before it is split
// into lines.
void TF_Consultar_Eventos_NFe::LocalizarEventosManager()
{
    plat::ui::HourglassCursor ampulheta;
    if (!CarregaServidorEDoc()) plat::abortSilently();
    IdHTTP1.setCustomHeaders(QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + texto(*Q_ParametrosEDoc, "CNPJ") +
                             QStringLiteral("&grupo=") + texto(*Q_ParametrosEDoc, "XML_GRUPO") +
                             QStringLiteral("&usuario=") + texto(*Q_ParametrosEDoc, "XML_USUARIO") +
                             QStringLiteral("&senha=") + texto(*Q_ParametrosEDoc, "XML_SENHA") + u';');
    QString resposta;
    try {
        // The order of the names in Campos fixes the positions read below: handle is field 0, the
        // date 1, and so on to the recipient's XML at 6. Change the two together.
        resposta = IdHTTP1.get(ServerURL + QStringLiteral("/ManagerAPIWeb/nfe/consulta?Campos=handle,datahoraevento,tipo,"
                                                          "protocolo,situacao,motivo,xmldestinatario&Visao=TspdVWEventos"
                                                          "&Filtro=chavenota=") + texto(*Q_NFe, "CHAVE_ACESSO"));
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        plat::ui::messageDlg(u("Erro ao executar consulta:") + QString::fromUtf8(e.what()), MsgType::Error);
        plat::abortSilently();
    }
    // The service can report a failure inside an ordinary reply, so its text has to be searched;
    // no exception is raised by the request in that case.
    if (resposta.contains(QStringLiteral("EXCEPTION"))) {
        plat::ui::messageDlg(u("Ocorreu um erro ao executar consulta: ") + u'"' + resposta + u'"', MsgType::Warning);
        plat::abortSilently();
    }
    if (resposta.contains(QStringLiteral("Nenhum registro encontrado"))) {
        plat::ui::messageDlg(QStringLiteral("Nenhum registro encontrado."), MsgType::Information);
        plat::abortSilently();
    }
    QString normalizada = resposta;
    // The pair must be replaced before the single carriage return. Done the other way round,
    // "a\r\nb" would become "a", an empty line and "b", and the loop, which relies on even
    // positions, would read the wrong lines.
    normalizada.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList linhas = normalizada.split(u'\n');
    // Only the first character of the configured delimiter separates fields. Taking it needs a
    // non-empty text, which CarregaServidorEDoc ensures.
    const QChar separador = e_delimitador.at(0);
    // The first, third, fifth ... line is an event; the lines between are not.
    for (qsizetype i = 0; i < linhas.size(); i += 2) {
        // A final line break leaves an empty last piece: "a\nb\n" splits into three, and index 2
        // is empty. Only that one ends the loop quietly; an empty line at an earlier even position
        // fails the number check below.
        if (linhas[i].isEmpty() && i == linhas.size() - 1) break;
        const QStringList campos = linhas[i].split(separador);
        // A line with too few fields gives empty texts for the missing ones instead of reading
        // past the list.
        auto campo = [&](int n) { return n < campos.size() ? campos[n] : QString(); };
        bool ok = false;
        const double handle = campo(0).trimmed().toDouble(&ok);
        // A handle that is not a number ends the import with an exception outside the try block
        // above, so the remaining lines are not read and the grid is not reopened.
        if (!ok) throw std::runtime_error(u("'%1' não é um valor numérico válido.").arg(campo(0)).toStdString());
        if (eventoGravado("HANDLE_EDOC", Variant(handle))) continue;
        NovoEvento novo;
        novo.handle = Variant(handle);
        const QString data = campo(1);
        plat::DateTime dia;
        // Takes year, month and day by position from a text laid out as yyyy-mm-dd and reorders
        // them to dd/mm/yyyy. Anything after the tenth character is ignored, so events from this
        // route carry a day without its time; a shorter or unparsable text leaves the date null.
        if (data.size() >= 10 &&
            plat::DateTime::tryParse(data.mid(8, 2) + u'/' + data.mid(5, 2) + u'/' + data.left(4), QStringLiteral("dd/mm/yyyy"), dia))
            novo.dataHora = Variant(dia);
        novo.tipo = campo(2);
        novo.protocolo = campo(3);
        novo.situacao = campo(4);
        novo.motivo = campo(5);
        // The recipient's XML is the rest of the line (it may hold the delimiter itself).
        QString xml = campos.size() > 6 ? QStringList(campos.mid(6)).join(separador) : QString();
        // Removes the CDATA wrapping so that the stored bytes hold the XML alone.
        xml.remove(QStringLiteral("<![CDATA[")).remove(QStringLiteral("]]>"));
        novo.xml = xml.toUtf8();
        insereEvento(idNotaFiscal(), novo);
    }
    Q_Eventos->close();
    Q_Eventos->open();
}

// Writes one file for each marked event that has XML, then offers to open the folder. Cancelling
// the folder choice ends it before anything is touched.
void TF_Consultar_Eventos_NFe::B_ExportarClick()
{
    const QString pasta = plat::ui::selectDirectory(QStringLiteral("Selecione a pasta"));
    if (pasta.isEmpty()) return;
    const QString chave = texto(*Q_NFe, "CHAVE_ACESSO");
    int gravados = 0;
    const int registro = Q_Eventos->recNo();
    Q_Eventos->disableControls();
    struct Restaura {
        Query* q; int registro;
        // Runs on every way out, including a failed write. The row is put back before the controls
        // are switched on, so the grid does not show the walk through the records.
        ~Restaura() { if (q->active() && registro > 0) q->setRecNo(registro); q->enableControls(); }
    } restaura{Q_Eventos, registro};
    for (Q_Eventos->first(); !Q_Eventos->eof(); Q_Eventos->next()) {
        // A marked event without XML is passed over without a message and is not counted.
        if (texto(*Q_Eventos, "CHECK") != u"1" || nulo(*Q_Eventos, "XML")) continue;
        // The event's type is data: it is made a plain file name, which stays in the folder.
        const QString nome = chave + u'_' + texto(*Q_Eventos, "TIPO") + u'_' + texto(*Q_Eventos, "ID_NOTA_FISCAL_EVENTOS") + QStringLiteral(".xml");
        // The event id in the name keeps two events of the same type in separate files.
        plat::files::writeBlobToFile(Q_Eventos->field(QStringLiteral("XML")).asBytes(), plat::files::pathInFolder(pasta, nome));
        ++gravados;
    }
    // With nothing written, the question about opening the folder would make no sense, so the
    // method just ends.
    if (gravados == 0) return;
    if (plat::ui::messageDlg(QStringLiteral("Arquivos salvos na pasta selecionada. Deseja abrir a pasta?"), MsgType::Confirmation,
                             plat::ui::Btn::YesNo) == plat::ui::Result::Yes)
        AbreExplorer(pasta);
}

bool TF_Consultar_Eventos_NFe::AbreExplorer(const QString& pasta)
{
    // The desktop's launcher with the folder as its only argument; no command line is built.
    return plat::files::openWithDesktop(QDir(pasta).absolutePath());
}

// Walks over all the events and sets their marks: 1 marks, 0 clears and a negative mode inverts
// each row by itself.
void TF_Consultar_Eventos_NFe::MarcaEventos(int modo)
{
    // Ruling out an empty set here is what lets the restoring step below go back to the remembered
    // row without checking its number.
    if (!Q_Eventos->active() || Q_Eventos->isEmpty()) return;
    const int registro = Q_Eventos->recNo();
    Q_Eventos->disableControls();
    struct Restaura {
        Query* q; int registro;
        ~Restaura() { if (q->active()) q->setRecNo(registro); q->enableControls(); }
    } restaura{Q_Eventos, registro};
    for (Q_Eventos->first(); !Q_Eventos->eof(); Q_Eventos->next()) {
        plat::db::Field& f = Q_Eventos->field(QStringLiteral("CHECK"));
        const int atual = f.isNull() ? 0 : f.asInteger();
        Q_Eventos->edit();
        // With mode -1 a row holding 1 becomes 0, and one holding 0 or null becomes 1; with mode 1
        // or 0 the old value plays no part.
        f.setAsInteger(modo < 0 ? (atual == 1 ? 0 : 1) : modo);
        Q_Eventos->post();
    }
}

// Closes both datasets before leaving. A modal form has to end through its modal result, which
// lets showModal in ConsultaEventosNFe return; a form opened by name without being modal is simply
// closed.
void TF_Consultar_Eventos_NFe::B_VisualizaClick()
{
    Q_NFe->close();
    Q_Eventos->close();
    if (isModal()) setModalResult(plat::ui::Result::Cancel);
    else close();
}

} // namespace U_Consultar_Eventos_NFe
