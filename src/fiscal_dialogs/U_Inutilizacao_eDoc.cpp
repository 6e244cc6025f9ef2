/*
 * Voids a range of NF-e or service invoice numbers of the current company and supplies the helpers
 * that the CT-e form shares. The caller sets the kind of document before showing the dialog;
 * FormShow copies it to tipo_, which then decides the listed ranges and the route of the request.
 * NF-e goes through a local component or the manager server, according to the company's
 * parameters, and service invoices go through the server. Both routes end in gravarInutilizacao,
 * reached after an acceptance with code 102, and then reopen the lists for the next range.
 */
#include "fiscal_dialogs/U_Inutilizacao_eDoc.h"

#include <memory>
#include <stdexcept>
#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include "fiscal_dialogs/Configuracao.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/RetornoManager.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/edoc/Components.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Inutilizacao_eDoc {

using namespace plat::ui;

TF_Inutilizacao_eDoc* F_Inutilizacao_eDoc = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Kept by the unit for the next dialog shown.
double tipoInutilizacao = 0;

// The reply with everything up to and including its first comma removed (all of it without one).
QString aposVirgula(const QString& s)
{
    // "10,20,texto" gives "20,texto"; validaException applies it twice to get down to "texto".
    const int i = s.indexOf(u',');
    return i < 0 ? s : s.mid(i + 1);
}

// Blanks for "|" and ";", trimmed; the protocol before the first blank and the rest after it.
TRetornoInutilizacao separarProtocolo(const QString& retorno)
{
    // "123|102|Autorizado" becomes "123 102 Autorizado" and is split into the protocol "123" and
    // the rest "102 Autorizado". The two readers below differ in what they do with that rest.
    QString s = retorno.trimmed();
    s.replace(u'|', u' ').replace(u';', u' ');
    const int i = s.indexOf(u' ');
    if (i < 0) return {s, QString()};
    return {s.left(i), s.mid(i + 1)};
}

// The operation box ignores the keyboard: the operation is chosen with the mouse.
class ComboOperacao : public ComboBox {
public:
    using ComboBox::ComboBox;

protected:
    // Ignoring the event hands the key to the parent widget, so the form can still react to it
    // while the selection stays put.
    void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
};

// Both kind parameters receive 0 for NF-e and 1 for service invoices. With 0 all series of the
// company are listed and MENSAGEIRO comes from its parameters; with 1 just the series equal to
// SERIE_NFSE remain and MENSAGEIRO is fixed at "M". The outer joins keep a company without
// parameters in the NF-e list. As in the other arrays here, the closing nullptr marks the end for
// linhas.
const char* const kSqlInutilizacoes[] = {
    "SELECT /*9037*/ I.*, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO,",
    "       CASE WHEN :tipo = 0 THEN P.MENSAGEIRO ELSE 'M' END MENSAGEIRO",
    "  FROM KALVO_MAT.INUTILIZACAO_NFE I",
    "  LEFT JOIN KALVO_NFE.PARAMETROS P ON P.CODIGO_EMPRESA = I.CODIGO_EMPRESA",
    "  LEFT JOIN KALVO_VEN.PARAMETROS V ON V.CODIGO_EMPRESA = I.CODIGO_EMPRESA",
    " WHERE I.CODIGO_EMPRESA = :codigo_empresa",
    "   AND I.NUMERO_PROTOCOLO IS NOT NULL",
    "   AND (:tipo_servico = 0 OR I.SERIE = V.SERIE_NFSE)",
    " ORDER BY I.DATA_CRIACAO DESC, I.ID_INUTILIZACAO_NFE DESC",
    nullptr};

// Opened with a null key, it returns no record and simply provides the columns that the entry
// edits bind to.
const char* const kSqlInutilizacaoEdoc[] = {
    "SELECT /*9037*/ NUMERO_INICIAL, NUMERO_FINAL, SUBSTR(MOTIVO, 1, 60) MOTIVO, SERIE, DATA_CRIACAO,",
    "       NUMERO_PROTOCOLO, USUARIO_CRIACAO, ID_INUTILIZACAO_NFE, CODIGO_EMPRESA, INDICADOR_OPERACAO",
    "  FROM KALVO_MAT.INUTILIZACAO_NFE",
    " WHERE ID_INUTILIZACAO_NFE = :id_inutilizacao_nfe",
    nullptr};

// The database supplies date and user. There is no XML column here: the component route adds the
// XML with a separate UPDATE once the row exists.
const char* const kSqlInsereInutilizacao[] = {
    "INSERT INTO KALVO_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, DATA_CRIACAO,",
    "       USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, INDICADOR_OPERACAO)",
    "VALUES (:ID_INUTILIZACAO_NFE, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE,",
    "       USER, :MOTIVO, :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :INDICADOR_OPERACAO)",
    nullptr};

// Returns nothing when the company has no row in PARAMETROS. The year has two digits, and the tax
// number is the company's own CGC, whereas the CT-e form uses the issuer's.
const char* const kSqlParametros[] = {
    "SELECT /*9037*/ TO_CHAR(SYSDATE, 'YY') ANO, P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO,",
    "       P.EDOC_SENHA, KALVO.SO_NUMERO(E.CGC) CNPJ, P.MENSAGEIRO",
    "  FROM KALVO_NFE.PARAMETROS P, KALVO_FIS.EMPRESA E",
    " WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA",
    "   AND E.CODIGO_EMPRESA = :codigo_empresa",
    nullptr};

// Stops at the nullptr that closes each array; an array without it would be read past its end.
QStringList linhas(const char* const* sql)
{
    QStringList l;
    for (; *sql; ++sql) l << QString::fromUtf8(*sql);
    return l;
}

} // namespace

// Throws unless the reply is an acceptance, so callers may read the protocol once it returns. A
// reply passes when it contains "|102|" and none of the refusal words. The refusal words are
// compared in upper case, with and without accents, so "Rejeição" counts too. An empty reply fails
// for lack of the code.
void validaException(const QString& retorno)
{
    const QString maiusculo = retorno.toUpper();
    const bool erro = retorno.contains(QStringLiteral("EXCEPTION")) || maiusculo.contains(QStringLiteral("REJEICAO"))
                   || maiusculo.contains(u("REJEIÇÃO")) || !maiusculo.contains(QStringLiteral("|102|"));
    // The error text starts after the second comma: "10,20,Rejeicao: x" is shown as "Rejeicao: x".
    // With fewer commas, what is left after the last one is used.
    if (erro) throw std::runtime_error(aposVirgula(aposVirgula(retorno)).toStdString());
}

// Keeps the code in the message: "123|102|Autorizado" gives protocol "123" and text "102
// Autorizado". If the text has a comma, the part up to the first one is dropped.
TRetornoInutilizacao lerRetornoNFe(const QString& retorno)
{
    TRetornoInutilizacao r = separarProtocolo(retorno);
    r.retorno = aposVirgula(r.retorno);
    return r;
}

// Drops the word after the protocol, which is the code: "123|102|Autorizado" gives protocol "123"
// and text "Autorizado". If nothing follows the code, the text is empty.
TRetornoInutilizacao lerRetornoCTe(const QString& retorno)
{
    TRetornoInutilizacao r = separarProtocolo(retorno);
    const int i = r.retorno.indexOf(u' ');
    r.retorno = i < 0 ? QString() : r.retorno.mid(i + 1);
    return r;
}

// Call it before the dialog is shown, since FormShow takes the value at that moment. 0 means NF-e
// and any other value service invoices; it stays in force for later dialogs until set again.
void setarTipoInutilizacao(double pnota_servico_eletronica) { tipoInutilizacao = pnota_servico_eletronica; }

// Gives an empty string for a closed dataset, one without rows, an unknown column or a null value,
// so callers can test for "not filled in" with isEmpty alone. The exception for Insert is needed
// because a row still being typed may not count yet, and its values must be readable.
QString campo(const plat::db::DataSet& ds, const char* nome)
{
    if (!ds.active() || (ds.isEmpty() && ds.state() != plat::db::DataSetState::Insert)) return {};
    const plat::db::Field* f = ds.findField(QString::fromLatin1(nome));
    return f && !f->isNull() ? f->asString() : QString();
}

// Places four labels on row linha and their edits on the row below, in columns 0 to 3, bound to
// the given source. The array is taken by reference with its size, so a caller with another number
// of edits does not compile. The order of the result is series, first number, last number, reason.
void criaCamposFaixa(QWidget* pai, QGridLayout& g, int linha, plat::db::DataSource* fonte, DbEdit* (&edits)[4])
{
    static const char* const rotulos[] = {"Série", "Faixa Inicial", "Faixa Final", "Motivo"};
    static const char* const campos[] = {"SERIE", "NUMERO_INICIAL", "NUMERO_FINAL", "MOTIVO"};
    for (int i = 0; i < 4; ++i) {
        edits[i] = new DbEdit(pai);
        edits[i]->setObjectName(QStringLiteral("DBEdit%1").arg(i + 1));
        edits[i]->setDataSource(fonte);
        edits[i]->setDataField(QString::fromLatin1(campos[i]));
        g.addWidget(new Label(u(rotulos[i]), pai), linha, i);
        g.addWidget(edits[i], linha + 1, i);
    }
    // The same 60 characters that both entry queries read from MOTIVO.
    edits[3]->setMaxLength(60);
    g.setColumnStretch(3, 1);
}

// An edit that still has the focus may hold text that has not reached the row, and the checks read
// the row. Untouched edits are skipped, so they write nothing.
void gravaDigitado(std::initializer_list<DbEdit*> edits)
{
    for (DbEdit* e : edits)
        if (e->modified()) e->updateRecord();
}

// Returns if all checks pass; otherwise it shows the first failure and leaves through a silent
// abort. Run gravaDigitado first, because the numbers and the series are read from the dataset,
// while the reason arrives as text from its edit.
void validaFaixa(plat::db::DataSet& entrada, const QString& motivo, const std::function<bool()>& semEmitente)
{
    const auto erro = [](const char* m) {
        messageDlg(u(m), MsgType::Error);
        plat::abortSilently();
    };
    if (campo(entrada, "NUMERO_INICIAL").isEmpty()) erro("O Campo faixa inicial deve ser preenchido!");
    if (campo(entrada, "NUMERO_FINAL").isEmpty()) erro("O Campo faixa final deve ser preenchido!");
    if (campo(entrada, "SERIE").isEmpty()) erro("O Campo Série deve ser preenchido!");
    if (semEmitente && semEmitente()) erro("O Emitente deve ser preenchido!");
    // Compared as numbers, because as text "9" would come after "10". Equal ends are allowed: 5 to
    // 5 voids a single number.
    if (entrada.field(QStringLiteral("NUMERO_FINAL")).asFloat() < entrada.field(QStringLiteral("NUMERO_INICIAL")).asFloat()) {
        messageDlg(u("O campo faixa inicial não pode ser maior que o campo faixa final!"), MsgType::Warning);
        plat::abortSilently();
    }
    // Exactly 15 characters pass and 14 do not; blanks count as characters.
    if (motivo.size() < 15) erro("O Campo motivo deve ser preenchido e ter mais de 15 caracteres!");
}

// Runs the steps and shows any standard exception as a message, then returns normally. Code placed
// after a call to it therefore also runs when the steps failed, so whatever depends on success
// belongs inside the steps. A silent abort is passed on, since its message has already been shown.
void executaInutilizacao(const std::function<void()>& passos)
{
    try {
        passos();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageDlg(u("Problemas ao inutilizar faixa de numeração!") + QStringLiteral("\r") + QString::fromUtf8(e.what()),
                   MsgType::Error, Btn::Ok);
    }
}

// Builds the complete header line, name included, for setCustomHeaders. The login travels as a
// single cookie, ManagerAPIWeb, whose value is itself a list of pairs joined by "&".
QString cookieManager(const QString& cnpj, const QString& grupo, const QString& usuario, const QString& senha)
{
    return QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + cnpj + QStringLiteral("&grupo=") + grupo + QStringLiteral("&usuario=")
         + usuario + QStringLiteral("&senha=") + senha + u';';
}

// Keeps the calling screen as a plain pointer that may be null and is not owned;
// inutilizarComponente uses it to find a component. As in the CT-e form, loading waits for
// FormShow.
TF_Inutilizacao_eDoc::TF_Inutilizacao_eDoc(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc* tela, const QString& name)
    : TF_DetailGrid5(owner, name), tela_(tela)
{
    setCaption(u("Inutilização"));
    B_Grava->setText(QStringLiteral("&Inutilizar"));
    B_Grava->setToolTip(u("Inutiliza faixa de numeração"));
    B_Novo->setVisible(false);

    Q_Inutilizacoes = new plat::db::Query(this);
    Q_Inutilizacoes->setObjectName(QStringLiteral("Q_Inutilizacoes"));
    Q_Inutilizacoes->sql.assign(linhas(kSqlInutilizacoes));
    DS_Inutilizacoes = new plat::db::DataSource(this);
    DS_Inutilizacoes->setDataSet(Q_Inutilizacoes);

    Q_inutilizacaoEdoc = new plat::db::Query(this);
    Q_inutilizacaoEdoc->setObjectName(QStringLiteral("Q_inutilizacaoEdoc"));
    Q_inutilizacaoEdoc->sql.assign(linhas(kSqlInutilizacaoEdoc));
    // Holds the entry in memory until gravarInutilizacao saves it, so a refused range never
    // reaches the table. Only an INSERT is supplied, as this form does not change recorded ranges.
    Q_inutilizacaoEdoc->cachedUpdates = true;
    upd_inutilizacaoEdoc = new plat::db::UpdateSql(this);
    upd_inutilizacaoEdoc->insertSql.assign(linhas(kSqlInsereInutilizacao));
    Q_inutilizacaoEdoc->setUpdateObject(upd_inutilizacaoEdoc);
    // The first keystroke starts the row: its key comes from the sequence at once.
    Q_inutilizacaoEdoc->onNewRecord = [](plat::db::DataSet& ds) {
        ds.field(QStringLiteral("ID_INUTILIZACAO_NFE"))
            .setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("kalvo_mat.sq_inutilizacao_nfe")));
    };
    DS_inutilizacaoEdoc = new plat::db::DataSource(this);
    DS_inutilizacaoEdoc->setDataSet(Q_inutilizacaoEdoc);

    auto* entrada = new QWidget(this);
    auto* g = new QGridLayout(entrada);
    DbEdit* edits[4];
    criaCamposFaixa(entrada, *g, 0, DS_inutilizacaoEdoc, edits);
    DBEdit1 = edits[0];
    DBEdit2 = edits[1];
    DBEdit3 = edits[2];
    DBEdit4 = edits[3];
    // The first column free after the four that criaCamposFaixa fills.
    const int coluna = 4;
    cmbOperacao = new ComboOperacao(entrada);
    cmbOperacao->setObjectName(QStringLiteral("cmbOperacao"));
    // The position in the list matches the stored INDICADOR_OPERACAO: 0 for entry, 1 for exit.
    // Reordering the items would record the wrong operation.
    cmbOperacao->addItems({QStringLiteral("0 - Entrada"), u("1 - Saída")});
    cmbOperacao->setCurrentIndex(1);
    g->addWidget(new Label(u("Operação"), entrada), 0, coluna);
    g->addWidget(cmbOperacao, 1, coluna);

    cxGrid1DBTableView1 = new grid::DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(DS_Inutilizacoes);
    const std::pair<const char*, const char*> colunas[] = {
        {"SERIE", "Série"},           {"NUMERO_INICIAL", "Faixa Inicial"}, {"NUMERO_FINAL", "Faixa Final"},
        {"MOTIVO_FORMATADO", "Motivo"}, {"DATA_CRIACAO", "Data"},          {"NUMERO_PROTOCOLO", "Protocolo"},
        {"USUARIO_CRIACAO", "Usuário"}, {"INDICADOR_OPERACAO", "Operação"}};
    for (const auto& [campo, titulo] : colunas) cxGrid1DBTableView1->addColumn(QString::fromLatin1(campo), u(titulo));
    cxGrid1DBTableView1->setReadOnly(true);
    cxGrid1DBTableView1->allowInsert = false;
    cxGrid1DBTableView1->allowDelete = false;

    QVBoxLayout* tela_layout = C_Global_Form::LayoutTela(*this);
    tela_layout->addWidget(entrada);
    tela_layout->addWidget(cxGrid1DBTableView1, 1);
    FirstTabField = DBEdit1;

    IdHTTP1.setEncodeFormFields(true);
    IdHTTP1.setTimeout(fiscal_dialogs::configuracao::milissegundos("KALVO_EDOC_TIMEOUT_MS", 60000));
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    resize(760, 420);
}

// Fixes the kind for this showing before the lists are opened, because their parameters depend on
// it. A later setarTipoInutilizacao does not affect a form already on screen.
void TF_Inutilizacao_eDoc::FormShow()
{
    tipo_ = tipoInutilizacao;
    abrirListas();
    DBEdit1->setFocus();
}

// Reloads the recorded ranges and empties the entry; used on showing and after a save. Whatever
// was typed and not yet saved is dropped by the close, so it must not run before the row is
// stored.
void TF_Inutilizacao_eDoc::abrirListas()
{
    const int empresa = U_KALVO::EmpresaAtual().toInt();
    // The SQL compares with 0, so any other kind is reduced to 1.
    const int tipo = tipo_ != 0 ? 1 : 0;
    Q_Inutilizacoes->close();
    Q_Inutilizacoes->param(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
    Q_Inutilizacoes->param(QStringLiteral("tipo")).setAsInteger(tipo);
    Q_Inutilizacoes->param(QStringLiteral("tipo_servico")).setAsInteger(tipo);
    Q_Inutilizacoes->open();
    Q_inutilizacaoEdoc->close();
    Q_inutilizacaoEdoc->param(QStringLiteral("id_inutilizacao_nfe")).clear();
    Q_inutilizacaoEdoc->open();
}

void TF_Inutilizacao_eDoc::B_GravaClick()
{
    if (messageDlg(u("Deseja realmente Inutilizar essa faixa de numeração?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    inutiliza();
}

// Same sequence as in the CT-e form: typed text to the row, checks, then the request. Company and
// operation must be in the row before the request, because gravarInutilizacao adds nothing but the
// protocol.
void TF_Inutilizacao_eDoc::inutiliza()
{
    gravaDigitado({DBEdit1, DBEdit2, DBEdit3, DBEdit4});
    plat::db::Query& q = *Q_inutilizacaoEdoc;
    const QString motivo = DBEdit4->text();
    validaFaixa(q, motivo);
    const QString inicial = campo(q, "NUMERO_INICIAL");
    const QString final_ = campo(q, "NUMERO_FINAL");
    const QString serie = campo(q, "SERIE");
    const int empresa = U_KALVO::EmpresaAtual().toInt();
    q.edit();
    q.field(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    // Index 0 is stored as 0; anything else, including no selection, as 1.
    q.field(QStringLiteral("INDICADOR_OPERACAO")).setAsInteger(cmbOperacao->currentIndex() == 0 ? 0 : 1);
    try {
        inutilizar(inicial, final_, empresa, serie, motivo);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error((u("Problemas ao Inutilizar numeração!") + QStringLiteral("\r") + QString::fromUtf8(e.what())).toStdString());
    }
}

// Picks one of three routes. NF-e with a MENSAGEIRO other than "M" uses the component; NF-e with
// "M" posts to the nfe path; service invoices post to the nfse path whatever MENSAGEIRO says.
// Missing parameters are thrown and not shown on the spot, so executaInutilizacao puts its own
// heading above the text.
void TF_Inutilizacao_eDoc::inutilizar(const QString& inicial, const QString& final_, int empresa, const QString& serie,
                                      const QString& motivo)
{
    executaInutilizacao([&] {
        plat::db::Query p;
        p.sql.assign(linhas(kSqlParametros));
        p.param(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
        p.open();
        if (p.isEmpty())
            throw std::runtime_error((u("Parâmetros não cadastrados para empresa ") + QString::number(empresa)
                                      + u("! Por Favor verifique!")).toStdString());
        const QString ano = campo(p, "ANO");
        const QString cnpj = campo(p, "CNPJ");
        if (tipo_ == 0 && campo(p, "MENSAGEIRO") != u"M") {
            inutilizarComponente(ano, cnpj, serie, inicial, final_, motivo);
            return;
        }
        ServerURL = QStringLiteral("http://") + campo(p, "EDOC_HOST") + u':' + campo(p, "EDOC_PORTA");
        IdHTTP1.setCustomHeaders(cookieManager(cnpj, campo(p, "EDOC_GRUPO"), campo(p, "EDOC_USUARIO"), campo(p, "EDOC_SENHA")));
        // Unlike the CT-e request, this one carries the group as a field besides the cookie and
        // has no combined arquivo field.
        const QStringList campos{QStringLiteral("Grupo=") + campo(p, "EDOC_GRUPO"), QStringLiteral("CNPJ=") + cnpj,
                                 QStringLiteral("Ano=") + ano,                       QStringLiteral("Serie=") + serie,
                                 QStringLiteral("NFIni=") + inicial,                 QStringLiteral("NFFin=") + final_,
                                 QStringLiteral("Justificativa=") + motivo};
        const QString caminho = tipo_ == 0 ? QStringLiteral("/ManagerAPIWeb/nfe/inutiliza") : QStringLiteral("/ManagerAPIWeb/nfse/inutiliza");
        const QString retorno = IdHTTP1.postForm(ServerURL + caminho, campos);
        // Throws on a refusal, so the next line, which saves the row, is reached with accepted
        // replies alone.
        validaException(retorno);
        validaRetornoInutilizacao(retorno);
    });
}

// Voids an NF-e range without the manager server. The component's answer is shown in either case,
// but the range is recorded just for code 102; with any other code the entry stays as typed and
// can be corrected.
void TF_Inutilizacao_eDoc::inutilizarComponente(const QString& ano, const QString& cnpj, const QString& serie,
                                                const QString& inicial, const QString& final_, const QString& motivo)
{
    // The component screen's contract (the calling screen's, else the open one's); without a
    // component screen, an NF-e component of the company does the same.
    auto* tela = dynamic_cast<U_ControleTipoDocumento::IComponentesEDoc*>(tela_);
    if (!tela) tela = dynamic_cast<U_ControleTipoDocumento::IComponentesEDoc*>(U_ControleTipoDocumento::telaComponentesAberta());
    // 55 is the fiscal model number of the NF-e.
    const QString modelo = QStringLiteral("55");
    U_ControleTipoDocumento::TRetornoManager r;
    if (tela) {
        r = tela->InutilizarNFe(ano, cnpj, modelo, serie, inicial, final_, motivo);
    } else {
        // The component lasts until the end of this branch; the result is held by value in r and
        // remains usable after it.
        const std::unique_ptr<plat::edoc::NFeComponent> proprio =
            U_ControleTipoDocumento::criarComponenteNFe(U_KALVO::EmpresaAtual().toInt());
        r = U_ControleTipoDocumento::inutilizarNFe(*proprio, ano, cnpj, modelo, serie, inicial, final_, motivo);
    }
    const QString xml = r.XML.join(QStringLiteral("\n"));
    messageDlg(r.codigoRetorno + QStringLiteral(" - ") + r.descricaoRetorno, MsgType::Information);
    if (r.codigoRetorno != u"102") return;
    // Read before the row is saved and the entry reopened empty, because the UPDATE below needs
    // the key to find the record.
    const double id = Q_inutilizacaoEdoc->field(QStringLiteral("ID_INUTILIZACAO_NFE")).asFloat();
    gravarInutilizacao(r.protocolo);
    // The range is recorded: the list and the entry follow it even when its XML cannot be kept.
    struct Reabre {
        TF_Inutilizacao_eDoc* f;
        // Reopens the lists on the way out, whether the UPDATE succeeds or throws. It is created
        // after gravarInutilizacao, so a failed save leaves the typed range in place. Errors are
        // swallowed because an exception leaving a destructor would end the program.
        ~Reabre()
        {
            try {
                f->abrirListas();
            } catch (const std::exception&) {
            }
        }
    } reabre{this};
    // A second statement, since the INSERT has no XML column. If it fails, the error is reported
    // under its own heading and the recorded range remains.
    try {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INUTILIZACAO_NFE SET XML = :xml WHERE ID_INUTILIZACAO_NFE = :id")});
        q.param(QStringLiteral("xml")).setAsMemo(xml);
        q.param(QStringLiteral("id")).setAsFloat(id);
        q.execSql();
    } catch (const std::exception& e) {
        throw std::runtime_error((u("Problemas ao setar o XML da inutilizacao!") + QStringLiteral("\r") + QString::fromUtf8(e.what())).toStdString());
    }
}

// The end of the server route, to be called after validaException. The row is saved before the
// message appears, so the range is already stored while the user reads it; no XML is kept on this
// route.
void TF_Inutilizacao_eDoc::validaRetornoInutilizacao(const QString& retorno)
{
    const TRetornoInutilizacao r = lerRetornoNFe(retorno);
    setarProtocolo(r.protocolo);
    setarRetorno(r.retorno);
    gravarInutilizacao(r.protocolo);
    messageDlg(retorno_, MsgType::Information);
    abrirListas();
}

// Shared by both routes. The row must already hold range, reason, company and operation. The
// protocol set here is also what makes the row appear in the list, which leaves out rows without
// one.
void TF_Inutilizacao_eDoc::gravarInutilizacao(const QString& protocolo)
{
    plat::db::Query& q = *Q_inutilizacaoEdoc;
    q.edit();
    q.field(QStringLiteral("NUMERO_PROTOCOLO")).setAsString(protocolo);
    C_DetailGrid::GravaNaTransacao(q, nullptr, {});
}

namespace {

namespace api = fiscal_dialogs::api;

// Owns the form and passes it the address of the calling screen, so that screen has to outlive
// this object.
class Inutilizacao : public api::ITF_Inutilizacao_eDoc {
public:
    explicit Inutilizacao(U_ControleTipoDocumento::ITelaEDoc& tela) : form_(createForm(F_Inutilizacao_eDoc, nullptr, &tela)) {}
    int ShowModal() override { return form_->showModal(); }
    // The namespace is spelled out because the bare name would find this method and call it again
    // without end. The value goes to the unit's variable and takes effect at the next showing.
    void setarTipoInutilizacao(int tipo) override { U_Inutilizacao_eDoc::setarTipoInutilizacao(tipo); }

private:
    std::unique_ptr<TF_Inutilizacao_eDoc> form_;
};

} // namespace

// Registers the dialog under its interface name, before its first use. In contrast to the CT-e
// factory, this one hands the calling screen on, since the component route may need it.
void registrar()
{
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_Inutilizacao_eDoc::kNome),
                             api::ITF_Inutilizacao_eDoc::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& tela) {
                                 return std::unique_ptr<api::ITF_Inutilizacao_eDoc>(std::make_unique<Inutilizacao>(tela));
                             }));
}

} // namespace U_Inutilizacao_eDoc
