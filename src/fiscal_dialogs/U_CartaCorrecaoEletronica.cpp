/*
 * Runs the screen that lists, sends, e-mails and prints the correction letters of one NF-e.
 * gerenciarCCE opens the note and its letters and shows the form; the detail form collects the
 * text, and enviarCCE checks the note at the eDoc manager, transmits, records the letter and mails
 * it. Replies of the manager are delimited text, which validaException and validaRetorno turn into
 * an exception or into the shared state situacao_, protocolo_ and mensagem_ that the next step
 * reads. setarParametrosCookie has to run before a request, since it sets the server, the
 * delimiter and the cookie.
 */
#include "fiscal_dialogs/U_CartaCorrecaoEletronica.h"

#include <stdexcept>
#include <QFile>
#include <QGridLayout>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaDetalhe.h"
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaImpressao.h"
#include "frame/C_Global_Form.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace U_CartaCorrecaoEletronica {

using namespace plat::ui;
using plat::Variant;
using plat::db::Query;
using U_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe;

TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// An SQL comment put after SELECT in the screen's queries; it marks the statement and has no
// effect on the rows.
const char* const kTag = "/*PRG# 8994*/";

Query* novaQuery(QObject* dono, const char* nome, const QStringList& sql)
{
    Query* q = C_EntryGrid::NovaQuery(dono, nome, sql);
    q->databaseName = QStringLiteral("Data_Base");
    return q;
}

// Reads a field leniently: a closed dataset, a missing field and a null all give an empty string.
// Numbers made from it with toInt therefore come out as 0 in those cases.
QString texto(const plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f && !f->isNull() ? f->asString() : QString();
}

// The signs a correction may carry besides letters, digits and blanks.
const QString& sinaisPermitidos()
{
    static const QString s = u("<>!@#$%¨&*()_-+={}[]?;:,.|/~^´\"`");
    return s;
}

// The fields of a reply (no delimiter: the whole reply is one field).
QStringList campos(const QString& retorno, const QString& delimitador)
{
    if (delimitador.isEmpty()) return {retorno};
    return retorno.split(delimitador);
}

// Joins the fields from one position on with the delimiter between them again, so a message that
// itself contains the delimiter stays whole. With "|" and the fields A, 1, ok, x, y, position 3
// gives "x|y".
QString resto(const QStringList& f, int desde, const QString& delimitador)
{
    return f.mid(desde).join(delimitador);
}

} // namespace

// Prepares the text for transmission on one line. A carriage return becomes two blanks and a line
// feed is dropped, so "a", CR, LF, "b" turns into "a", two blanks, "b". Characters that are
// neither letters, digits, blanks nor listed signs, such as a tab, vanish without a replacement.
QString removeCaracteresEnter(const QString& entrada)
{
    QString texto = entrada;
    const qsizetype c = texto.indexOf(u("ç"));
    if (c >= 0) texto[c] = u'c';
    const qsizetype C = texto.indexOf(u("Ç"));
    if (C >= 0) texto[C] = u'C';
    QString r;
    r.reserve(texto.size());
    for (QChar ch : texto) {
        if (ch.isLetterOrNumber() || ch == u' ' || sinaisPermitidos().contains(ch)) r += ch;
        else if (ch == u'\r') r += QStringLiteral("  ");
    }
    return r;
}

// The quotes keep the T as a literal letter in the format. The text carries no time zone;
// transmitir sends the zone in a field of its own, fuso.
QString dataHoraEvento(double dataHora)
{
    return plat::DateTime(dataHora).toQt().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// Builds the queries, the header panel, the grid and the menu, and gives new meanings to buttons
// the base form already has. No query is opened here; that waits for gerenciarCCE and FormShow,
// when the note is known.
TF_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica(QWidget* owner, const QString& name) : TF_EntryGrid5(owner, name)
{
    setCaption(u("Carta de Correção Eletrônica "));
    const QString tag = QString::fromLatin1(kTag);

    Q_NFe = novaQuery(this, "Q_NFe", sqlNFe());
    DsNFe = C_EntryGrid::NovaFonte(this, "DsNFe", Q_NFe);
    Q_NFe->afterOpen = [](plat::db::DataSet& ds) {
        if (plat::db::Field* f = ds.findField(QStringLiteral("VALOR_TOTAL"))) f->displayFormat = QStringLiteral(",0.00");
    };
    // Gives the number for the next letter: 1 when the note has none, since NVL turns the empty
    // maximum into 0, and 4 when the highest number is 3.
    Q_buscaEvento = novaQuery(this, "Q_buscaEvento",
                              {QStringLiteral("SELECT ") + tag + QStringLiteral(" NVL(MAX(SEQUENCIAL_EVENTO), 0) + 1 EVENTO"),
                               QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL_CCE"),
                               QStringLiteral(" WHERE ID_NOTA_FISCAL = :id_nota_fiscal")});
    Q_DadosEmail = novaQuery(this, "Q_DadosEmail", sqlDadosEmail());
    Q_Parametros = novaQuery(this, "Q_Parametros",
                             {QStringLiteral("SELECT ") + tag + QStringLiteral(" P.*"), QStringLiteral("  FROM KALVO_NFE.PARAMETROS P"),
                              QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa")});
    Q_ParametrosManager = novaQuery(
        this, "Q_ParametrosManager",
        {QStringLiteral("SELECT ") + tag + QStringLiteral(" TO_CHAR(SYSDATE, 'YY') ANO, P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA,"),
         QStringLiteral("       P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_DELIMITADOR, KALVO.SO_NUMERO(E.CGC) CNPJ"),
         QStringLiteral("  FROM KALVO_NFE.PARAMETROS P"),
         QStringLiteral(" INNER JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
         QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa")});
    Q_UsuarioPreferencias = novaQuery(
        this, "Q_UsuarioPreferencias",
        {QStringLiteral("SELECT ") + tag + QStringLiteral(" UP.ID_USUARIO_PREFERENCIAS, UP.UTILIZA_IMPRESSAO_EDOC, UP.IMPRESSORA, UP.ID_ENTIDADE"),
         QStringLiteral("  FROM KALVO.USUARIO_PREFERENCIAS UP"),
         QStringLiteral(" INNER JOIN KALVO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = UP.ID_ENTIDADE"),
         QStringLiteral(" WHERE UPPER(TRIM(F.USERNAME)) = USER")});

    // The left join returns a row even for a note without letters, with the letter's columns null.
    // An empty-dataset test is therefore not enough to tell whether a letter exists;
    // ID_NOTA_FISCAL_CCE has to be checked as well.
    MainTable->sql.assign({
        QStringLiteral("SELECT ") + tag + QStringLiteral(" CCE.*, NF.ID_NOTA_FISCAL CODIGO, NF.ESPECIE, NF.SERIE,"),
        QStringLiteral("       NF.NOTA_FISCAL NUMERO_DOCUMENTO, NF.CHAVE_ACESSO, NF.DATA_EMISSAO, NF.SITUACAO, NF.CODIGO_EMPRESA,"),
        QStringLiteral("       TO_CHAR(CCE.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') || '  ' || CCE.USUARIO_CRIACAO CRIACAO,"),
        QStringLiteral("       TO_CHAR(CCE.DATA_ULTIMO_EMAIL, 'DD/MM/YYYY HH24:MI:SS') || '  ' || CCE.USUARIO_ULTIMO_EMAIL EMAIL"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF"),
        QStringLiteral("  LEFT JOIN KALVO_NFE.NOTA_FISCAL_CCE CCE ON CCE.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" ORDER BY CCE.SEQUENCIAL_EVENTO")});
    // Through this dataset a letter has just its e-mail date and user written back. New letters
    // are inserted by gravar with a statement of its own.
    UPD_MainTable->modifySql.assign({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL_CCE"),
                                     QStringLiteral("   SET DATA_ULTIMO_EMAIL = :DATA_ULTIMO_EMAIL,"),
                                     QStringLiteral("       USUARIO_ULTIMO_EMAIL = :USUARIO_ULTIMO_EMAIL"),
                                     QStringLiteral(" WHERE ID_NOTA_FISCAL_CCE = :OLD_ID_NOTA_FISCAL_CCE")});
    MainTable->afterScroll = [this](plat::db::DataSet&) { Atualiza_Tela(); };
    // The handler already set is kept and called first, so its work on opening is not lost when
    // this one takes its place.
    auto abriu = MainTable->afterOpen;
    MainTable->afterOpen = [this, abriu](plat::db::DataSet& ds) {
        if (abriu) abriu(ds);
        Atualiza_Tela();
    };

    // The NF-e's header.
    PanelNFe = new Panel(this);
    PanelNFe->setObjectName(QStringLiteral("PanelNFe"));
    auto* g = new QGridLayout(PanelNFe);
    lblDataEntradaSaida = new Label(u("Data Saída"), PanelNFe);
    lblDataEntradaSaida->setObjectName(QStringLiteral("lblDataEntradaSaida"));
    lblCodigoClienteFornecedor = new Label(u("Código Cliente"), PanelNFe);
    lblCodigoClienteFornecedor->setObjectName(QStringLiteral("lblCodigoClienteFornecedor"));
    // One header field: its label text, its column and, where the text depends on the kind of
    // note, a label made beforehand that setaLabelsNotaEntradaSaida can change later.
    struct Cabecalho {
        const char* caption;
        const char* campo;
        Label* rotulo;
    };
    const Cabecalho cabecalho[] = {
        {"Código", "ID_NOTA_FISCAL", nullptr},        {"Espécie", "ESPECIE", nullptr},
        {"Série", "SERIE", nullptr},                  {"Número", "NUMERO_DOCUMENTO", nullptr},
        {"Chave de Acesso", "CHAVE_ACESSO", nullptr}, {"Data Emissão", "DATA_EMISSAO", nullptr},
        {"", "DATA_SAIDA_ENTRADA", lblDataEntradaSaida}, {"", "CODIGO_ENTIDADE", lblCodigoClienteFornecedor},
        {"CNPJ/CPF", "CNPJ_CPF_DEST", nullptr},       {"Razão Social", "NOME_DEST", nullptr},
        {"Valor Total", "VALOR_TOTAL", nullptr}};
    int i = 0;
    for (const Cabecalho& c : cabecalho) {
        auto* e = new DbEdit(PanelNFe);
        e->setObjectName(QStringLiteral("DBEdit") + QString::fromLatin1(c.campo));
        e->setDataSource(DsNFe);
        e->setDataField(QString::fromLatin1(c.campo));
        e->setReadOnly(true);
        // Four fields stand side by side, each label one grid row above its edit. For the sixth
        // field i is 5, so the label goes to row 2, the edit to row 3, and both to column 1.
        g->addWidget(c.rotulo ? c.rotulo : new Label(u(c.caption), PanelNFe), (i / 4) * 2, i % 4);
        g->addWidget(e, (i / 4) * 2 + 1, i % 4);
        ++i;
    }

    cxGrid1DBTableView1 = new grid::DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(DS_MainTable);
    static const C_EntryGrid::ColunaGrade colunas[] = {
        {.caption = "Id Evento", .campo = "SEQUENCIAL_EVENTO"},
        {.caption = "Protocolo", .campo = "NUMERO_PROTOCOLO"},
        {.caption = "Registrado em", .campo = "DATA_REGISTRO_EVENTO"},
        {.caption = "Criado em", .campo = "CRIACAO"},
        {.caption = "Texto Correção", .campo = "TEXTO_CORRECAO"},
        {.caption = "Último Email", .campo = "EMAIL"},
    };
    C_EntryGrid::DeclaraColunas(*cxGrid1DBTableView1, colunas);
    cxGrid1DBTableView1->setReadOnly(true);
    cxGrid1DBTableView1->allowInsert = false;
    cxGrid1DBTableView1->allowDelete = false;
    // A letter never e-mailed is drawn in red; the selected row white on dark blue.
    cxGrid1DBTableView1->setCellStyleHandler([](const grid::CellInfo& cell, grid::CellStyle& style) {
        // The query joins date and user with two blanks, so a letter never mailed has a value of
        // blanks rather than an empty one. Without the trim it would look mailed.
        const bool enviado = !cell.value(QStringLiteral("EMAIL")).toString().trimmed().isEmpty();
        style.text = enviado ? QColor(Qt::black) : QColor(Qt::red);
        style.selectedBackground = QColor(10, 36, 106);
        style.selectedText = QColor(Qt::white);
    });
    cxGridTV = cxGrid1DBTableView1;

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(PanelNFe);
    tela->addWidget(cxGrid1DBTableView1, 1);

    // Base buttons are reused under new captions: the main search button resends the e-mail and
    // the filter button shows the preview. Their names no longer tell what they do.
    B_Pesquisa_Principal->setText(QStringLiteral("&Reenviar Email"));
    B_Pesquisa_Principal->setHint(QStringLiteral("Reenviar Email"));
    B_Pesquisa_Principal->show();
    B_Filtro->setText(QStringLiteral("Pre&view"));
    B_Filtro->setHint(QStringLiteral("Preview CCe"));
    B_Print->setText(QStringLiteral("Im&prime"));
    B_Print->setHint(QStringLiteral("Imprimir CCe"));
    for (QWidget* w : std::initializer_list<QWidget*>{B_Altera, B_Exclui, B_Localiza}) w->setVisible(false);
    for (MenuItem* m : {Altera1, Exclui1}) m->setVisible(false);
    Filtro1->setVisible(false);
    ReenviarEmail1 = PopupMenu1->addItem(QStringLiteral("ReenviarEmail1"), QStringLiteral("Reenviar Email"), QStringLiteral("Ctrl+R"));
    Preview1 = PopupMenu1->addItem(QStringLiteral("Preview1"), QStringLiteral("Pre&view"), QStringLiteral("Ctrl+V"));
    // The menu items click the buttons instead of calling the methods, so both ways run the same
    // handler.
    ReenviarEmail1->onClick = [this](MenuItem&) { B_Pesquisa_Principal->click(); };
    Preview1->onClick = [this](MenuItem&) { B_Filtro->click(); };

    IdHTTP1.setEncodeFormFields(true);

    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Pesquisa_Principal).onClick = [this](QWidget*) { B_Pesquisa_PrincipalClick(); };
    events(B_Filtro).onClick = [this](QWidget*) { B_FiltroClick(); };
    events(B_Print).onClick = [this](QWidget*) { B_PrintClick(); };
    onShow = [this](Form&) { FormShow(); };
    auto criar = onCreate;
    // The detail form is made when this form's creation event runs, after the handler that was set
    // before. B_NovoClick and enviarCCE use detalhe_ without a check and so depend on this event
    // having run.
    onCreate = [this, criar](Form& f) {
        if (criar) criar(f);
        createForm(U_CartaCorrecaoEletronicaDetalhe::F_CartaCorrecaoEletronicaDetalhe, this);
        detalhe_ = U_CartaCorrecaoEletronicaDetalhe::F_CartaCorrecaoEletronicaDetalhe;
    };
    resize(900, 560);
}

TF_CartaCorrecaoEletronica::~TF_CartaCorrecaoEletronica()
{
    // Both handlers capture this form and lead to Atualiza_Tela. They are cleared first, so that a
    // scroll or an opening during the rest of the destruction cannot reach members that are
    // already gone.
    MainTable->afterScroll = {};
    MainTable->afterOpen = {};
    delete detalhe_;
}

// Supplies the header fields and what the transmission needs: the tax authority's code and the
// time zone come from the state. For an access key starting with 35 the join looks for code 35.
// Being left joins, a missing state or company still leaves the note's row, with those columns
// null.
QStringList TF_CartaCorrecaoEletronica::sqlNFe() const
{
    return {QStringLiteral("SELECT ") + QString::fromLatin1(kTag)
                + QStringLiteral(" N.ID_NOTA_FISCAL, N.ESPECIE, N.SERIE, N.NOTA_FISCAL NUMERO_DOCUMENTO, N.CHAVE_ACESSO,"),
            QStringLiteral("       N.DATA_EMISSAO, N.DATA_SAIDA_ENTRADA, N.ID_ENTIDADE_DEST, N.CODIGO_ENTIDADE_DEST CODIGO_ENTIDADE,"),
            QStringLiteral("       N.CNPJ_CPF_DEST, N.NOME_DEST, N.VALOR_TOTAL, N.SITUACAO, N.CODIGO_EMPRESA, N.TIPO_DOCUMENTO,"),
            QStringLiteral("       SUBSTR(N.CHAVE_ACESSO, 1, 2) UF,"),
            QStringLiteral("       N.SEQUENCIAL_TRANSPORTADORA, ES.UF UF_ESTADO, ES.CODIGO_ORGAO_SEFAZ, ES.FUSO_HORARIO,"),
            QStringLiteral("       E.MAIL_FATURAMENTO_SAIDA, E.SMTP, E.SENHA_FATURAMENTO, E.PORTA, E.UTILIZA_AUTENTICACAO_SERVIDOR,"),
            QStringLiteral("       KALVO.SO_NUMERO(E.CGC) CNPJ_EMITENTE_NFE, E.RAZAO_SOCIAL, E.POSSUI_CONEXAO_SEGURA_SSL,"),
            QStringLiteral("       E.POSSUI_CONEXAO_SEGURA_TLS"),
            QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N"),
            // The NF-e's state: the tax-authority code its access key begins with.
            QStringLiteral("  LEFT JOIN KALVO_MAT.ESTADO ES ON ES.CODIGO_ORGAO_SEFAZ = TO_NUMBER(SUBSTR(N.CHAVE_ACESSO, 1, 2))"),
            QStringLiteral("  LEFT JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal")};
}

QStringList TF_CartaCorrecaoEletronica::sqlDadosEmail() const
{
    return {QStringLiteral("SELECT ") + QString::fromLatin1(kTag) + QStringLiteral(" EM.*"),
            QStringLiteral("  FROM KALVO_VEN.ENTIDADE_EMAIL EM"),
            QStringLiteral(" WHERE EM.ID_ENTIDADE = :id_entidade AND EM.TIPO_MAIL = 'FA'"),
            QStringLiteral(" ORDER BY EM.ID_ENTIDADE_EMAIL")};
}

// Closing first forces the statement to run again, with the parameter values the query already
// holds.
void TF_CartaCorrecaoEletronica::reabreQuery(Query& q)
{
    q.close();
    q.open();
}

QString TF_CartaCorrecaoEletronica::chaveAcesso() const { return texto(*Q_NFe, "CHAVE_ACESSO"); }

// The company of the opened note, or 0 while Q_NFe is closed. The manager's settings are chosen by
// it, so Q_NFe must be open before a request is made.
int TF_CartaCorrecaoEletronica::empresa() const { return texto(*Q_NFe, "CODIGO_EMPRESA").toInt(); }

// Counts letters, not rows, because the left join gives one row with a null id for a note that has
// none; such a note counts 0. The walk moves the dataset's cursor, and the saved record number
// brings it back.
int TF_CartaCorrecaoEletronica::quantidadeCCe() const
{
    if (!MainTable->active()) return 0;
    const int atual = MainTable->recNo();
    int n = 0;
    for (MainTable->first(); !MainTable->eof(); MainTable->next())
        if (!MainTable->field(QStringLiteral("ID_NOTA_FISCAL_CCE")).isNull()) ++n;
    if (atual > 0) MainTable->setRecNo(atual);
    return n;
}

// Entry point of the screen. The count of letters is stored before the form is shown and again
// after it closes, so the caller sees the letters added in between. For a note that is not
// authorised the method aborts before it touches qtdeCCe.
void TF_CartaCorrecaoEletronica::gerenciarCCE(int id_nota_fiscal, short& qtdeCCe)
{
    idNotaFiscal_ = id_nota_fiscal;
    Q_NFe->close();
    Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    // The check comes before the letters are opened. A note that was not found also ends here,
    // since its situation reads as an empty string.
    if (texto(*Q_NFe, "SITUACAO") != u"A") {
        messageBox(u("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"), u("Atenção"),
                   Btn::Ok, MsgType::Warning);
        plat::abortSilently();
    }
    setaLabelsNotaEntradaSaida(texto(*Q_NFe, "TIPO_DOCUMENTO").toInt());
    MainTable->close();
    MainTable->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    MainTable->open();
    qtdeCCe = short(quantidadeCCe());
    Q_buscaEvento->close();
    Q_buscaEvento->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_buscaEvento->open();
    idEvento = short(Q_buscaEvento->field(QStringLiteral("EVENTO")).asInteger());
    showModal();
    qtdeCCe = short(quantidadeCCe());
}

// Type 1 is labelled as an outgoing note to a customer. Any other value, including the 0 that an
// empty type gives, gets the labels for an incoming note and a supplier.
void TF_CartaCorrecaoEletronica::setaLabelsNotaEntradaSaida(int tipoDocumento)
{
    lblDataEntradaSaida->setText(tipoDocumento == 1 ? u("Data Saída") : u("Data Entrada"));
    lblCodigoClienteFornecedor->setText(tipoDocumento == 1 ? u("Código Cliente") : u("Código Fornecedor"));
}

void TF_CartaCorrecaoEletronica::FormShow()
{
    TF_EntryGrid5::FormShow();
    // Protocol and e-mail flag belong to one showing of the form, so nothing from an earlier note
    // is carried over.
    protocolo_.clear();
    emailEnviado_ = false;
    reabreQuery(*Q_UsuarioPreferencias);
    Q_Parametros->close();
    Q_Parametros->param(QStringLiteral("codigo_empresa")).setAsInteger(empresa());
    Q_Parametros->open();
    mostrado();
    Atualiza_Tela();
}

// Resend, preview and print need a current letter, so they are enabled only when the row has a
// letter id. Opening and scrolling MainTable both lead here, which keeps the buttons in step with
// the selected row.
void TF_CartaCorrecaoEletronica::Atualiza_Tela()
{
    const bool temCarta = MainTable->active() && !MainTable->isEmpty()
                       && !MainTable->field(QStringLiteral("ID_NOTA_FISCAL_CCE")).isNull();
    for (QWidget* w : std::initializer_list<QWidget*>{B_Print, B_Pesquisa_Principal, B_Filtro}) w->setEnabled(temCarta);
    for (MenuItem* m : {ReenviarEmail1, Preview1, Imprime1}) m->setEnabled(temCarta);
}

void TF_CartaCorrecaoEletronica::B_NovoClick()
{
    detalhe_->limparFormulario();
    detalhe_->vEmpresa = empresa();
    detalhe_->showModal();
    Atualiza_Tela();
}

// Reads the manager's settings for the note's company and derives ServerURL, Delimitador and the
// login cookie from them. The methods that build a request call it anew, so a change of company or
// settings takes effect at the next request.
void TF_CartaCorrecaoEletronica::setarParametrosCookie()
{
    Q_ParametrosManager->close();
    Q_ParametrosManager->param(QStringLiteral("codigo_empresa")).setAsInteger(empresa());
    Q_ParametrosManager->open();
    const Query& p = *Q_ParametrosManager;
    ServerURL = QStringLiteral("http://") + texto(p, "EDOC_HOST") + u':' + texto(p, "EDOC_PORTA");
    Delimitador = texto(p, "EDOC_DELIMITADOR");
    IdHTTP1.setCustomHeaders(QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + texto(p, "CNPJ") + QStringLiteral("&grupo=")
                             + texto(p, "EDOC_GRUPO") + QStringLiteral("&usuario=") + texto(p, "EDOC_USUARIO")
                             + QStringLiteral("&senha=") + texto(p, "EDOC_SENHA") + u';');
}

void TF_CartaCorrecaoEletronica::consultarNFeManagerEdoc()
{
    setarParametrosCookie();
    // The order in Campos fixes the positions in the reply: motivo is the third field and situacao
    // the fourth, which validaRetorno reads as 2 and 3. Changing the list means changing those
    // indexes too.
    const QString retorno = IdHTTP1.get(
        ServerURL
        + QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,motivo,situacao,envemail,email,"
                         "dtCancelamento,dtAutorizacao&Filtro=chave=")
        + chaveAcesso());
    validaException(retorno);
    validaRetorno(retorno, QStringLiteral("C"));
}

// Raises when the reply holds the word EXCEPTION anywhere. The first two fields are cut off to
// leave the message: with "," as delimiter, "EXCEPTION,X,No access" raises "No access". With fewer
// delimiters the loop stops early and what is left is raised.
void TF_CartaCorrecaoEletronica::validaException(const QString& retorno) const
{
    if (!retorno.contains(QStringLiteral("EXCEPTION"))) return;
    QString resto = retorno;
    if (!Delimitador.isEmpty()) {
        for (int i = 0; i < 2; ++i) {
            const qsizetype p = resto.indexOf(Delimitador);
            if (p < 0) break;
            resto = resto.mid(p + Delimitador.size());
        }
    }
    throw std::runtime_error(resto.toStdString());
}

// Stores the outcome of a reply, where tipo is "C" for the query of the note and "T" for a
// transmission. A refusal does not raise here; it stays in situacao_, and the callers decide what
// follows.
void TF_CartaCorrecaoEletronica::validaRetorno(const QString& retorno, const QString& tipo)
{
    // During the query situacao_ has been cleared beforehand and stays empty here, so enviarCCE
    // stops and raises this message.
    if (retorno.contains(QStringLiteral("Nenhum registro encontrado"))) {
        mensagem_ = QStringLiteral("Nenhum registro encontrado.");
        return;
    }
    const QStringList f = campos(retorno, Delimitador);
    if (tipo == u"C") {
        exibirLog(f.value(2), clBlack);
        situacao_ = f.value(3);
        mensagem_.clear();
    } else if (tipo == u"T") {
        // An accepted reply starts with AUTORIZADA, followed by the protocol and the messages. In
        // any other reply the situation is taken from the third field, and the rest is logged in
        // red.
        situacao_ = f.value(0);
        if (situacao_ == u"AUTORIZADA") {
            protocolo_ = f.value(1);
            exibirLog(f.value(2), clBlack);
            exibirLog(resto(f, 3, Delimitador), clBlack);
        } else {
            situacao_ = f.value(2);
            exibirLog(resto(f, 3, Delimitador), clRed);
        }
    }
}

// The log lives on the detail form; before that form exists, the line is dropped.
void TF_CartaCorrecaoEletronica::exibirLog(const QString& texto, const QColor& cor)
{
    if (detalhe_) detalhe_->exibirLog(texto, cor);
}

QString TF_CartaCorrecaoEletronica::textoMemo() const
{
    // The memo's text with its line breaks as the letters store them (CR LF).
    return detalhe_->cxMemoTextoCorrecao->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

bool TF_CartaCorrecaoEletronica::situacaoConsultaAutorizada() const { return situacao_ == u"AUTORIZADA"; }

// Sends one letter under the number in idEvento. A refusal by the manager returns normally with
// situacao_ set, and gravar then raises it; only an exception reply or a failed request raises
// from here.
void TF_CartaCorrecaoEletronica::transmitir(const QString& textoCorrecao)
{
    setarParametrosCookie();
    QStringList campos{QStringLiteral("DOCUMENTO=CCE"),
                       QStringLiteral("chavenota=") + chaveAcesso(),
                       QStringLiteral("dhEvento=") + dataHoraEvento(U_KALVO::DataHoraServidor().days()),
                       QStringLiteral("orgao=") + texto(*Q_NFe, "CODIGO_ORGAO_SEFAZ"),
                       QStringLiteral("SeqEvento=") + QString::number(idEvento),
                       QStringLiteral("correcao=") + textoCorrecao,
                       QStringLiteral("lote=0"),
                       QStringLiteral("fuso=") + texto(*Q_NFe, "FUSO_HORARIO")};
    // The text for arquivo is built before it is appended, so it holds the eight fields above,
    // each ended by CR LF, and not itself. The same fields are thus sent twice: one by one, and
    // encoded together in arquivo.
    campos << QStringLiteral("arquivo=") + Rotinas::CodificaURL(campos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The other fields go as they are; the client keeps this for the rest of the screen's life.
    IdHTTP1.setEncodeFormFields(false);
    retornoServidor_ = IdHTTP1.postForm(ServerURL + QStringLiteral("/ManagerAPIWeb/nfe/envia"), campos);
    validaException(retornoServidor_);
    validaRetorno(retornoServidor_, QStringLiteral("T"));
}

void TF_CartaCorrecaoEletronica::logAposGravar(const QString& retorno)
{
    exibirLog(retorno, clBlack);
    exibirLog(QStringLiteral("CCe enviada com sucesso!"), clBlack);
}

// Records the letter just transmitted, with the text as typed and not the cleaned one that was
// sent. It relies on the state transmitir left: situacao_ decides whether the row stays, and
// protocolo_ goes into it.
void TF_CartaCorrecaoEletronica::gravar(const QString& textoDigitado)
{
    const double id = U_KALVO::ProximoSequencial(QStringLiteral("kalvo_nfe.sq_nota_fiscal_cce"));
    plat::db::Database* db = MainTable->database();
    // A transaction is started, committed and rolled back here only if none was open. Inside a
    // caller's transaction, the caller decides the fate of the row.
    const bool propria = db && !db->inTransaction();
    if (propria) db->startTransaction();
    try {
        Query insere(this);
        insere.databaseName = QStringLiteral("Data_Base");
        insere.sql.assign({QStringLiteral("BEGIN"),
                           QStringLiteral("  INSERT INTO KALVO_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, TEXTO_CORRECAO,"),
                           QStringLiteral("         SEQUENCIAL_EVENTO, DATA_REGISTRO_EVENTO, XML)"),
                           QStringLiteral("  VALUES (:id_nota_fiscal_cce, :id_nota_fiscal, :texto_correcao, :sequencial_evento,"),
                           QStringLiteral("         :data_registro_evento, :xml);"),
                           QStringLiteral("END;")});
        insere.param(QStringLiteral("id_nota_fiscal_cce")).setAsFloat(id);
        insere.param(QStringLiteral("id_nota_fiscal")).setAsInteger(idNotaFiscal_);
        insere.param(QStringLiteral("texto_correcao")).setAsString(textoDigitado);
        insere.param(QStringLiteral("sequencial_evento")).setAsInteger(idEvento);
        insere.param(QStringLiteral("data_registro_evento")).setAsDateTime(U_KALVO::DataHoraServidor());
        insere.param(QStringLiteral("xml")).setAsMemo(xmlCCe_);
        insere.execSql();
        // The situation is tested after the insert, so a refused letter leaves by the exception,
        // and the handler below rolls back the row if the transaction was started here.
        if (situacao_ != u"AUTORIZADA" && situacao_ != u"Autorizada")
            throw std::runtime_error((QStringLiteral("    > ") + situacao_ + QStringLiteral("\r\n    > ") + mensagem_
                                      + QStringLiteral("\r\r") + u("Falha no envio, CCe não registrada."))
                                         .toStdString());
        try {
            Query protocolo(this);
            protocolo.databaseName = QStringLiteral("Data_Base");
            protocolo.sql.assign({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL_CCE SET NUMERO_PROTOCOLO = :numero_protocolo"),
                                  QStringLiteral(" WHERE ID_NOTA_FISCAL_CCE = :id_nota_fiscal_cce")});
            protocolo.param(QStringLiteral("numero_protocolo")).setAsString(protocolo_);
            protocolo.param(QStringLiteral("id_nota_fiscal_cce")).setAsFloat(id);
            protocolo.execSql();
        } catch (const std::exception& e) {
            // A failure to store the protocol number is just logged. The manager has already
            // accepted the letter, so its row is kept and committed without the number.
            exibirLog(u("Evento registrado porém houve erro ao recuperar número do protocolo! Erro ") + QString::fromUtf8(e.what()),
                      clRed);
        }
        if (propria) db->commit();
    } catch (...) {
        if (propria && db->inTransaction()) db->rollback();
        throw;
    }
    cStat_ = QStringLiteral("135");
    logAposGravar(retornoServidor_);
    // The dataset is read again to show the new row, and the row is made current. That matters
    // beyond the display: the e-mail step that follows takes the letter's id from the current row.
    reabreQuery(*MainTable);
    MainTable->locate(QStringLiteral("ID_NOTA_FISCAL_CCE"), Variant(id));
}

// Runs the whole sending, from the query of the note to the e-mail, and reports failures to the
// user instead of raising them, except for a silent abort. The controls of the detail form are
// locked for that time, and each handler unlocks them on its way out.
void TF_CartaCorrecaoEletronica::enviarCCE(QObject*)
{
    TF_CartaCorrecaoEletronicaDetalhe& d = *detalhe_;
    try {
        // The next number is read again here, because a letter may have been recorded since the
        // form was opened, for instance by an earlier sending in the same showing. The note's id
        // is still in the parameter that gerenciarCCE set.
        Q_buscaEvento->close();
        Q_buscaEvento->open();
        idEvento = short(Q_buscaEvento->field(QStringLiteral("EVENTO")).asInteger());
        cStat_.clear();
        d.habilitarControles(false);
        d.logProgresso->clear();
        exibirLog(u("Configurando transmissão"), clBlack);
        exibirLog(u("Consultando situação da NFe..."), clBlack);
        // Cleared before the query, so that the check below cannot pass on the AUTORIZADA left by
        // an earlier letter.
        situacao_.clear();
        mensagem_.clear();
        consultarNFeManagerEdoc();
        if (!situacaoConsultaAutorizada()) throw std::runtime_error(mensagem_.toStdString());

        // A transmission that raises gets a message of its own and ends the method before gravar,
        // so no row is written for it.
        try {
            transmitir(removeCaracteresEnter(textoMemo()).trimmed());
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            messageDlg(u("Problemas ao enviar CCe!") + u'\r' + QString::fromUtf8(e.what()), MsgType::Error);
            d.habilitarControles(true);
            return;
        }

        // The text goes to gravar with its line breaks, whereas transmitir received it cleaned and
        // on one line.
        gravar(textoMemo());
        // The letter is recorded by now. If the e-mail step raises, the general message below
        // appears, but the row written by gravar is not undone here, and the e-mail can be sent
        // again from the main screen.
        EnviarXMLCCeDestinatario(false);
        d.habilitarControles(true);
    } catch (const plat::SilentAbort&) {
        d.habilitarControles(true);
        throw;
    } catch (const std::exception& e) {
        d.habilitarControles(true);
        exibirLog(QString::fromUtf8(e.what()), clRed);
        messageDlg(u("Ocorreu um erro durante a transmissão da CCe.") + u'\r'
                       + u("Verifique a mensagem destacada em vermelho no campo \"Progresso da Operação\" !"),
                   MsgType::Error);
    }
}

void TF_CartaCorrecaoEletronica::enviarCCE(double, QString&, bool&) {}

void TF_CartaCorrecaoEletronica::SetParametroMensageiro(const QString&) {}

// Asks the manager to mail the letter to one address; the manager does the mailing, with the PDF
// attached through AnexaPDF=1. An exception reply raises, which also ends the caller's loop over
// the addresses.
void TF_CartaCorrecaoEletronica::enviarEmailEndereco(const QString& email)
{
    setarParametrosCookie();
    exibirLog(QStringLiteral("Configurando envio de email..."), clBlack);
    exibirLog(u("Carregando parâmetros..."), clBlack);
    using Rotinas::CodificaURL;
    const QStringList campos{
        QStringLiteral("DOCUMENTO=") + CodificaURL(QStringLiteral("CCE")),
        QStringLiteral("EmailDestinatario=") + CodificaURL(email),
        QStringLiteral("ChaveNota=") + CodificaURL(chaveAcesso()),
        QStringLiteral("EmailCCo="),
        QStringLiteral("EmailCC="),
        QStringLiteral("Assunto=") + CodificaURL(u("Envio de Nota Fiscal Eletrônica")),
        QStringLiteral("Texto=") + CodificaURL(u("Segue em anexo o XML da Carta de Correção Eletrônica")),
        QStringLiteral("AnexaPDF=") + CodificaURL(QStringLiteral("1"))};
    // One URL-encoded line, built here once: the client adds no encoding of its own, whatever a
    // transmission set before.
    const QString corpo = CodificaURL(campos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    exibirLog(QStringLiteral("Enviando email..."), clBlack);
    const QString retorno = IdHTTP1.postRaw(ServerURL + QStringLiteral("/ManagerAPIWeb/nfe/email"), corpo);
    validaException(retorno);
}

// Mails the current letter to each address of the recipient and stamps the letter with time and
// user. The flag chooses how the outcome is told: a resend uses dialogs and raises when there is
// no address, while the mailing after a transmission writes to the log and goes on.
void TF_CartaCorrecaoEletronica::EnviarXMLCCeDestinatario(bool reenviandoEmail)
{
    try {
        prepararEmail();
        // The id is kept now because reopening MainTable at the end loses the current row.
        const Variant idCarta = MainTable->field(QStringLiteral("ID_NOTA_FISCAL_CCE")).value();
        emailEnviado_ = false;
        exibirLog(u("Carregando dados de email do Destinatário..."), clBlack);
        Q_DadosEmail->close();
        Q_DadosEmail->param(QStringLiteral("id_entidade")).setValue(Q_NFe->field(QStringLiteral("ID_ENTIDADE_DEST")).value());
        // The query text built in this class has no such parameter, so the lookup finds nothing
        // for it; the company is set only where the query carries the parameter.
        if (plat::db::Param* p = Q_DadosEmail->params.find(QStringLiteral("codigo_empresa"))) p->setAsInteger(empresa());
        Q_DadosEmail->open();
        if (Q_DadosEmail->isEmpty()) {
            const QString semEmail = u("Não Existe Emails Cadastrados para o Destinatário.");
            if (reenviandoEmail) throw std::runtime_error(semEmail.toStdString());
            exibirLog(semEmail, clRed);
        } else {
            exibirLog(QStringLiteral("Enviando XML para destinatarios..."), clBlack);
            QString ultimo;
            // One request per address, in order. If one raises, the remaining addresses get
            // nothing and the letter is not stamped, although earlier addresses were served. The
            // message after the loop names the last address only.
            for (Q_DadosEmail->first(); !Q_DadosEmail->eof(); Q_DadosEmail->next()) {
                ultimo = texto(*Q_DadosEmail, "EMAIL");
                enviarEmailEndereco(ultimo);
            }
            if (reenviandoEmail)
                messageDlg(u("XML da Carta de Correção Eletrônica enviado com sucesso para o Destinatário da NFe!") + u'\r'
                               + QStringLiteral("Enviada para: ") + ultimo,
                           MsgType::Information);
            else
                exibirLog(QStringLiteral("    > XML enviado para ") + ultimo, clBlack);
            emailEnviado_ = true;
            MainTable->edit();
            MainTable->field(QStringLiteral("DATA_ULTIMO_EMAIL")).setValue(Variant(U_KALVO::DataHoraServidor()));
            MainTable->field(QStringLiteral("USUARIO_ULTIMO_EMAIL")).setAsString(U_KALVO::UsuarioAtual());
            MainTable->post();
            plat::db::Database* db = MainTable->database();
            const bool propria = db && !db->inTransaction();
            if (propria) db->startTransaction();
            try {
                // The stamp reaches the database here, in a transaction of its own unless one is
                // open. commitUpdates follows after the commit, so a failed write leaves before
                // the pending change is marked as done.
                MainTable->applyUpdates();
                if (propria) db->commit();
            } catch (...) {
                if (propria && db->inTransaction()) db->rollback();
                throw;
            }
            MainTable->commitUpdates();
        }
        if (emailEnviado_) {
            // Reading again brings the joined date and user text of the EMAIL column, which the
            // database builds, up to date; the red colour of the row depends on it.
            reabreQuery(*MainTable);
            MainTable->locate(QStringLiteral("ID_NOTA_FISCAL_CCE"), idCarta);
        }
    } catch (const plat::SilentAbort&) {
        // The silent abort has its own handler so that it passes unchanged. Other standard
        // exceptions leave as a plain runtime_error with the same text.
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void TF_CartaCorrecaoEletronica::B_Pesquisa_PrincipalClick()
{
    if (messageBox(u("Deseja reenviar XML da Carta de Correção Eletrônica ?"), u("Atenção"), Btn::YesNo, MsgType::Confirmation)
        != Result::Yes)
        return;
    try {
        EnviarXMLCCeDestinatario(true);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageDlg(QStringLiteral("Problemas ao reenviar e-mail!") + u'\r' + QString::fromUtf8(e.what()), MsgType::Error);
    }
}

// Asks the manager for the PDF of the note's letter; with url=1 the body of the reply is taken as
// an address. The trim removes blanks and line ends around it, which the strict URL parsing in
// baixarPdfDoManager would not accept.
QString TF_CartaCorrecaoEletronica::enderecoPdf()
{
    setarParametrosCookie();
    return IdHTTP1.get(ServerURL + QStringLiteral("/ManagerAPIWeb/nfe/imprime?DOCUMENTO=CCE&ChaveNota=") + chaveAcesso()
                       + QStringLiteral("&url=1&ModoImpressao=PDF"))
        .trimmed();
}

// Downloads the PDF into the temporary folder and returns its path, or raises. ServerURL must be
// set already, which enderecoPdf does when it is called first. The file is named after the access
// key, so a new download for the same note uses the same path.
QString TF_CartaCorrecaoEletronica::baixarPdfDoManager(const QString& endereco, const QString& chave)
{
    static const QRegularExpression chave44(QStringLiteral("^\\d{44}$"));
    // The key becomes the file name, so it must consist of 44 digits before a path is built from
    // it.
    if (!chave44.match(chave).hasMatch())
        throw std::runtime_error(("Chave de acesso inválida para o PDF da CC-e: " + chave).toStdString());
    const QUrl url(endereco, QUrl::StrictMode);
    const QUrl servidor(ServerURL);
    // The address has to be http or https and name the same host as the configured server, in any
    // letter case. Port and path are not compared.
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")
        || url.host().compare(servidor.host(), Qt::CaseInsensitive) != 0)
        throw std::runtime_error(u("O endereço do PDF da CC-e não é do servidor do Manager eDoc.").toStdString());
    const QString arquivo = plat::files::pathInFolder(U_ControleTipoDocumento::obterPastaTemporaria(), chave + QStringLiteral(".pdf"));
    IdHTTP1.downloadToFile(url.toString(), arquivo);
    QFile f(arquivo);
    // A server can answer with an error page in place of the document, so the first four bytes
    // must read %PDF. The file is closed before it is removed, since Windows does not delete an
    // open file.
    if (!f.open(QIODevice::ReadOnly) || !f.read(4).startsWith("%PDF")) {
        f.close();
        QFile::remove(arquivo);
        throw std::runtime_error(u("O servidor do Manager eDoc não devolveu um PDF da CC-e.").toStdString());
    }
    return arquivo;
}

void TF_CartaCorrecaoEletronica::B_FiltroClick()
{
    // The address is asked for outside the try, so a failure of that request does reach the user;
    // the quiet return below covers the download alone.
    const QString endereco = enderecoPdf();
    QString arquivo;
    try {
        arquivo = baixarPdfDoManager(endereco, chaveAcesso());
    } catch (const std::exception&) {
        // A download that fails opens nothing and says nothing.
        return;
    }
    U_KALVO::AbreArquivo(arquivo);
}

void TF_CartaCorrecaoEletronica::B_PrintClick()
{
    // The dialog lives for this one call and is deleted when the pointer goes out of scope. Its
    // fields have to be set before showModal, which returns when the dialog closes.
    std::unique_ptr<U_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao> dialogo(
        createForm(U_CartaCorrecaoEletronicaImpressao::F_CartaCorrecaoEletronicaImpressao, this));
    dialogo->v_cte = 0;
    dialogo->vEmpresa = empresa();
    dialogo->showModal();
}

} // namespace U_CartaCorrecaoEletronica

#include "fiscal_dialogs/U_CartaCorrecaoEletronicaComponente.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"

namespace U_CartaCorrecaoEletronica {

// Registers two factories under two names, one for this screen and one for its component variant.
// Each call of a factory makes a new form without an owner, so the returned shared pointer alone
// decides how long it lives.
void registrar()
{
    namespace api = fiscal_dialogs::api;
    using Fabrica = api::ITF_CartaCorrecaoEletronica::FabricaTela;
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_CartaCorrecaoEletronica::kNome), Fabrica([] {
        return std::shared_ptr<U_ControleTipoDocumento::IImplementsCCe>(
            plat::ui::createForm(F_CartaCorrecaoEletronica, nullptr), [](U_ControleTipoDocumento::IImplementsCCe* t) {
                // The pointer is held as the interface, so the deleter casts it back to the form's
                // class and the whole form is destroyed. A factory for another class needs a cast
                // to that class.
                delete static_cast<TF_CartaCorrecaoEletronica*>(t);
            });
    }));
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_CartaCorrecaoEletronica::kNomeComponente), Fabrica([] {
        using U_CartaCorrecaoEletronicaComponente::F_CartaCorrecaoEletronicaComponente;
        using U_CartaCorrecaoEletronicaComponente::TF_CartaCorrecaoEletronicaComponente;
        return std::shared_ptr<U_ControleTipoDocumento::IImplementsCCe>(
            plat::ui::createForm(F_CartaCorrecaoEletronicaComponente, nullptr), [](U_ControleTipoDocumento::IImplementsCCe* t) {
                delete static_cast<TF_CartaCorrecaoEletronicaComponente*>(t);
            });
    }));
}

} // namespace U_CartaCorrecaoEletronica
