// The bank tabs of the payment-instruction editor: one tab per paying bank, each with its
// modality selector, its sub-tabs per payment kind and the panels of the payee, the account, the
// bank slip and each tax. Every control carries the name the set-up routines look it up by.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

using namespace plat::ui;

namespace {

using plat::u;
// Joins a name stem and a bank suffix into a control name: n("dbeValor", "BB") gives "dbeValorBB".
// The set-up code finds controls by these strings, so changing a stem or a suffix here breaks the
// matching look-up without any compile error.
QString n(const char* prefixo, const QString& sufixo) { return QString::fromLatin1(prefixo) + sufixo; }

// Converts with fromUtf8 because the captions carry accents, as in "Débito
// Empréstimo/Financiamento"; fromLatin1 would garble them. The order given is kept, which matters
// since caption lists and value lists are paired by position.
QStringList lista(std::initializer_list<const char*> itens)
{
    QStringList l;
    for (const char* i : itens) l << QString::fromUtf8(i);
    return l;
}

// Builds the controls, each under its name, in the layout of its parent.
struct Montador {
    QWidget* dono;

    // Gives the control its object name and appends it to the parent's layout, so the order of the
    // calls is the order on screen. Ownership comes from the parent passed to the control's
    // constructor, not from here. The name is what ctl() searches for, and returning the same
    // typed pointer lets callers go on setting the control up.
    template <class W>
    W* poe(QWidget* pai, W* w, const QString& nome)
    {
        w->setObjectName(nome);
        // A parent without a layout still owns the control, but nothing positions it. The parents
        // made by aba(), painel() and linha() do have one.
        if (QLayout* l = pai->layout()) l->addWidget(w);
        return w;
    }
    // The page comes from the page control's addSheet, which takes the name itself, so poe() is
    // not used. It gets a vertical layout here, and rows and panels added afterwards stack from
    // top to bottom in call order.
    TabSheet* aba(PageControl* pc, const QString& nome, const QString& caption)
    {
        TabSheet* t = pc->addSheet(nome, caption);
        auto* l = new QVBoxLayout(t);
        l->setContentsMargins(4, 4, 4, 4);
        l->setSpacing(3);
        return t;
    }
    // Adds a stretch below the last row so that the rows stay packed at the top of the page. Call
    // it once, after the page is complete: a row added later would land under the stretch, at the
    // bottom. A page whose layout is not vertical is left as it is.
    void fecha(QWidget* pagina)
    {
        if (auto* l = qobject_cast<QVBoxLayout*>(pagina->layout())) l->addStretch(1);
    }
    PageControl* paginas(QWidget* pai, const QString& nome) { return poe(pai, new PageControl(pai), nome); }
    // A named row. Having a name, it can be fetched with ctl() and shown or hidden as one unit
    // together with the controls inside it, which a row from linha() does not allow.
    Panel* painel(QWidget* pai, const QString& nome)
    {
        auto* p = poe(pai, new Panel(pai), nome);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(2, 1, 2, 1);
        l->setSpacing(4);
        return p;
    }
    // An unnamed row of controls.
    QWidget* linha(QWidget* pai)
    {
        // The row gets no object name, so it cannot be looked up itself. The controls in it still
        // can, because findChild searches through all levels of children. To hide something placed
        // in such a row, each control has to be hidden by its own name.
        auto* w = new QWidget(pai);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        if (QLayout* lp = pai->layout()) lp->addWidget(w);
        return w;
    }
    // The horizontal counterpart of fecha(): a stretch after the last control keeps the row packed
    // to the left. It belongs after the final control of the row, and it does nothing for a widget
    // whose layout is not horizontal.
    void estica(QWidget* w)
    {
        if (auto* l = qobject_cast<QHBoxLayout*>(w->layout())) l->addStretch(1);
    }
    Label* rotulo(QWidget* pai, const QString& nome, const QString& texto)
    {
        auto* l = new Label(texto, pai);
        // An empty name makes a fixed caption that no code can look up. Labels whose text or
        // visibility must change later need a name, and those go through poe().
        if (nome.isEmpty()) {
            if (QLayout* lp = pai->layout()) lp->addWidget(l);
            return l;
        }
        return poe(pai, l, nome);
    }
    // Binds one column of the row by its field name and returns the edit so that callers can chain
    // limits such as setMaxLength or setReadOnly. The data source is not set here. A largura of 0
    // means no width limit.
    DbEdit* edit(QWidget* pai, const QString& nome, const char* campo, const QString& texto = {},
                 const QString& nomeRotulo = {}, int largura = 0)
    {
        // The caption is added first so that it stands to the left of its field. With an empty
        // texto no label is made, and nomeRotulo is then ignored; callers that need a separate
        // label build it with rotulo() beforehand.
        if (!texto.isEmpty()) rotulo(pai, nomeRotulo, texto);
        auto* e = poe(pai, new DbEdit(pai), nome);
        e->setDataField(QString::fromLatin1(campo));
        if (largura > 0) e->setMaximumWidth(largura);
        return e;
    }
    DbText* texto(QWidget* pai, const QString& nome, const char* campo)
    {
        auto* t = poe(pai, new DbText(pai), nome);
        t->setDataField(QString::fromLatin1(campo));
        // The minimum width keeps room for a name in the row while the field is still blank.
        t->setMinimumWidth(120);
        return t;
    }
    DbMemo* memo(QWidget* pai, const QString& nome, const char* campo)
    {
        auto* m = poe(pai, new DbMemo(pai), nome);
        m->setDataField(QString::fromLatin1(campo));
        m->setMaximumHeight(48);
        return m;
    }
    // itens and valores run in parallel: choosing the caption at position i stores the value at
    // position i. With PessoaItens and PessoaValores, picking "Jurídica", the second caption,
    // stores "J". Inserting an item in one list without the other shifts the meaning of the codes
    // after it.
    DbRadioGroup* grupo(QWidget* pai, const QString& nome, const QString& caption, const char* campo, const QStringList& itens,
                        const QStringList& valores)
    {
        auto* g = poe(pai, new DbRadioGroup(caption, pai), nome);
        g->setItems(itens, valores);
        g->setDataField(QString::fromLatin1(campo));
        return g;
    }
    // Fills the list from EntradasSeletor, keyed by seletor, in the order of the entries. In this
    // unit the key and the control name are the same string, so renaming a selector means changing
    // its key in that table as well. The bound column receives the description text, not a code.
    DbComboBox* combo(QWidget* pai, const QString& nome, const char* campo, const QString& seletor)
    {
        auto* c = poe(pai, new DbComboBox(pai), nome);
        for (const EntradaSeletor& e : EntradasSeletor(seletor)) c->addItem(QString::fromUtf8(e.texto));
        c->setDataField(QString::fromLatin1(campo));
        c->setMinimumWidth(320);
        return c;
    }
    // A look-up over a query: chave names the list column whose value goes into campo, and mostra
    // names the column the user reads. Key and display columns are set before the list source and
    // the field are attached, so both are known by then.
    DbLookupCombo* consulta(QWidget* pai, const QString& nome, const char* campo, plat::db::DataSource* lista,
                            const char* chave, const char* mostra)
    {
        auto* c = poe(pai, new DbLookupCombo(pai), nome);
        c->keyField = QString::fromLatin1(chave);
        c->listField = QString::fromLatin1(mostra);
        c->setListSource(lista);
        c->setDataField(QString::fromLatin1(campo));
        c->setMinimumWidth(260);
        return c;
    }
    ToolButton* botao(QWidget* pai, const QString& nome, const QString& hint = {})
    {
        auto* b = poe(pai, new ToolButton(QStringLiteral("..."), pai), nome);
        // Without a focus policy the click leaves the keyboard focus where it was. The edit next
        // to the button therefore does not lose focus, and its exit handling does not run, just
        // because the search was pressed.
        b->setFocusPolicy(Qt::NoFocus);
        if (!hint.isEmpty()) b->setHint(hint);
        return b;
    }
    // A plain edit bound to no field, unlike edit(). What is typed here reaches the row only when
    // other code copies it, and loading a row does not fill it by itself.
    Edit* livre(QWidget* pai, const QString& nome)
    {
        auto* e = poe(pai, new Edit(pai), nome);
        e->setMinimumWidth(330);
        return e;
    }
    // The " Tipo Lay-Out " choice of a slip or collection page.
    RadioGroup* leiaute(QWidget* pai, const QString& nome)
    {
        auto* g = poe(pai, new RadioGroup(QStringLiteral(" Tipo Lay-Out "), pai), nome);
        g->setItems({u("Código de Barra"), u("Linha Digitável")});
        // The group is not bound to data, so it needs a starting choice. Index 0 is "Código de
        // Barra", which agrees with the text that codigoBarras() and arrecadacao() first give to
        // the label beside it.
        g->setItemIndex(0);
        return g;
    }
    DbCheckBox* marca(QWidget* pai, const QString& nome, const QString& caption, const char* campo)
    {
        auto* c = poe(pai, new DbCheckBox(caption, pai), nome);
        c->setDataField(QString::fromLatin1(campo));
        // The column holds the text "1" or "0", so code that reads the field must compare with
        // these values and not with a boolean.
        c->valueChecked = QStringLiteral("1");
        c->valueUnchecked = QStringLiteral("0");
        return c;
    }
};

// Person type as shown and as stored: "Física" is "F" and "Jurídica" is "J". The bank tabs share
// this pair, so TIPO_PESSOA_FAVORECIDO carries the same codes whichever bank pays.
const QStringList PessoaItens{u("Física"), u("Jurídica")};
const QStringList PessoaValores{QStringLiteral("F"), QStringLiteral("J")};

// The payee panel of the banks whose tabs share the panel families: the name and, inside, the
// person type and the document.
void favorecido(Montador& m, QWidget* pai, const QString& s)
{
    // Two nested panels: hiding pnlFavorecido removes the whole payee, while hiding
    // pnlDadosFavorecido removes person type and document and leaves the name visible. With the
    // suffix "Itau" they are pnlFavorecidoItau and pnlDadosFavorecidoItau.
    Panel* p = m.painel(pai, n("pnlFavorecido", s));
    m.edit(p, n("dbeFavorecido", s), "RAZAO_SOCIAL_FAVORECIDO", QStringLiteral("Favorecido"));
    Panel* d = m.painel(p, n("pnlDadosFavorecido", s));
    m.grupo(d, n("rgTipoPessoa", s), QStringLiteral("Tipo Pessoa"), "TIPO_PESSOA_FAVORECIDO", PessoaItens, PessoaValores);
    m.edit(d, n("dbeCnpjFavorecido", s), "CNPJ_CPF_FAVORECIDO", QStringLiteral("CNPJ/CPF"));
}

// The credited account: bank with its search and name, agency and account with their digits.
void conta(Montador& m, QWidget* pai, const QString& s, const QString& edBanco, const QString& busca)
{
    // The bank edit and its search button come as full names because they do not follow the suffix
    // rule: Banco do Brasil uses "dbeCodBancoForn" with no suffix, and the PagFor DOC page uses
    // "DBEdit24". The other names are derived, for example dbAgFornDoc. The labels of agency and
    // account are named too, so they can be looked up along with their edits.
    QWidget* l = m.linha(pai);
    m.edit(l, edBanco, "CODIGO_BANCO_FORNECEDOR", QStringLiteral("Banco"), {}, 60);
    m.botao(l, busca, QStringLiteral("Pesquisa Banco"));
    m.texto(l, n("dbtBancoForn", s), "BANCO_CREDITO");
    m.edit(l, n("dbAgForn", s), "CODIGO_AGENCIA_FORNECEDOR", u("Agência"), n("lblAgForn", s), 70);
    m.edit(l, n("dbDigAgForn", s), "DIGITO_AGENCIA_FORNECEDOR", QStringLiteral("Dg"), n("lblDigAgForn", s), 30);
    m.edit(l, n("dbCcForn", s), "CONTA_CORRENTE_FORNECEDOR", QStringLiteral("Conta"), n("lblContaForn", s), 100);
    m.edit(l, n("dbDigCcForn", s), "DIGITO_CONTA_FORNECEDOR", QStringLiteral("Dg"), n("lblDigContaForn", s), 30);
    m.estica(l);
}

// The bar code of a slip or collection page, with its layout choice and the label that names
// what is typed.
void codigoBarras(Montador& m, QWidget* pai, const QString& edit, const QString& grupo, const QString& rotulo)
{
    // The typed code goes into an unbound edit from livre(), since the same box takes either a bar
    // code or a typeable line depending on the group beside it. The label is named so that its
    // text can follow that choice.
    QWidget* l = m.linha(pai);
    m.leiaute(l, grupo);
    m.rotulo(l, rotulo, u("Código de Barra"));
    m.livre(l, edit);
    m.estica(l);
}

// Bank of the slip on a settlement page.
void bancoBoleto(Montador& m, QWidget* pai, const QString& edit, const QString& busca, const QString& nome)
{
    // This edits the same column, CODIGO_BANCO_FORNECEDOR, as the bank of the credit page. The two
    // controls are two views of one value, so a bank entered for the slip is also the bank the
    // account page shows. An empty busca leaves the search button out.
    QWidget* l = m.linha(pai);
    m.edit(l, edit, "CODIGO_BANCO_FORNECEDOR", QStringLiteral("Banco"), {}, 60);
    if (!busca.isEmpty()) m.botao(l, busca, QStringLiteral("Pesquisa Banco"));
    m.texto(l, nome, "BANCO_CREDITO");
    m.estica(l);
}

// A collection page: the layout choice and the code, the four blocks of its typeable line (open
// only in "Linha Digitável"), the due and payment dates and the value the code carries.
void arrecadacao(Montador& m, QWidget* pai, int banco)
{
    // banco selects the set of control names for the page and must have an entry in
    // PaginasArrecadacao(), because p is used directly after the search. This unit passes 33, 237,
    // 41, 637 and 756, the five codes in that table. A new collection page therefore starts with a
    // new entry there.
    const PaginaArrecadacao* p = nullptr;
    for (const PaginaArrecadacao& a : PaginasArrecadacao())
        if (a.banco == banco) p = &a;
    const auto nome = [](const char* c) { return QString::fromLatin1(c); };
    QWidget* l = m.linha(pai);
    m.leiaute(l, nome(p->grupo));
    m.rotulo(l, nome(p->rotulo), u("Código de Barra"));
    // Unlike the slip pages, the code is bound straight to CODIGO_BARRA_BOLETO, so what stands in
    // this edit is the row's own value.
    m.edit(l, nome(p->codigo), "CODIGO_BARRA_BOLETO")->setMinimumWidth(330);
    m.estica(l);
    // Each block of the typeable line has its own column. With at most 12 characters per block,
    // the four together hold 4 x 12 = 48.
    static const char* const kBlocos[4] = {"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                           "LINHA_DIGITAVEL_BLOCO4"};
    QWidget* b = m.linha(pai);
    m.rotulo(b, {}, u("Linha Digitável"));
    for (int i = 0; i < 4; ++i) {
        DbEdit* e = m.edit(b, nome(p->blocos[i]), kBlocos[i]);
        e->setMaxLength(12);
        // The blocks start locked because the layout group starts at index 0, the bar code. The
        // two starting states have to agree, so a change of the initial index needs a change here
        // too.
        e->setReadOnly(true);
    }
    m.estica(b);
    QWidget* d = m.linha(pai);
    m.edit(d, nome(p->vencimento), "DATA_VENCIMENTO_BOLETO", QStringLiteral("Vencimento"), {}, 90);
    m.edit(d, nome(p->pagamento), "DATA_PAGAMENTO_BOLETO", QStringLiteral("Pagamento"), {}, 90);
    // VALOR is also bound at the top of the bank tab, where it can be edited. Here it is locked,
    // so that on this page the amount is shown but not typed.
    m.edit(d, nome(p->valor), "VALOR", QStringLiteral("Valor"), {}, 110)->setReadOnly(true);
    m.estica(d);
}

// The suffix keeps the names apart, since several slip pages carry the same three fields. The tabs
// by code pass n("TT", s), so for Safra the due date is dbeVencimentoBoletoTTSafra; the PagFor
// page passes "PagFor". Both dates are the columns that the collection pages also edit.
void datasBoleto(Montador& m, QWidget* pai, const QString& s)
{
    QWidget* l = m.linha(pai);
    m.edit(l, n("dbeVencimentoBoleto", s), "DATA_VENCIMENTO_BOLETO", QStringLiteral("Vencimento"), {}, 90);
    m.edit(l, n("dbePagamentoBoleto", s), "DATA_PAGAMENTO_BOLETO", QStringLiteral("Pagamento"), {}, 90);
    m.edit(l, n("dbeValorDocumento", s), "VALOR_DOCUMENTO", QStringLiteral("Valor Documento"), {}, 100);
    m.estica(l);
}

// The tax panels of a bank tab (the families it has).
enum Familia : unsigned {
    // One bit per panel, so a tab's set is an OR of them and tributo() tests each on its own.
    // Banco do Brasil's set is 1 + 2 + 4 + 8 + 16 + 32 + 1024 = 1087. A new family needs an unused
    // bit, here 1u << 12, plus its own block in tributo().
    Periodo = 1u << 0, Parcela = 1u << 1, Receita = 1u << 2, Outras = 1u << 3, Ie = 1u << 4, Divida = 1u << 5,
    TipoServico = 1u << 6, Honorario = 1u << 7, CodigoPagamento = 1u << 8, Referencia = 1u << 9, Fgts = 1u << 10,
    ControlesReferencia = 1u << 11,
};

// The first row, with revenue code and taxpayer, is built for each tab; the rest depends on the
// bits in familias. Each block sits in a named panel, or has named controls, so it can be shown
// per tax. The order on screen is that of the tests below, not of the bits: ControlesReferencia
// comes before Fgts although its bit is higher.
void tributo(Montador& m, QWidget* pai, const QString& s, unsigned familias)
{
    const bool real = s == u"Real";
    QWidget* l = m.linha(pai);
    m.edit(l, n("dbeReceitaTributo", s), "CODIGO_RECEITA_TRIBUTO", u("Código Receita"), {}, 70);
    m.edit(l, n("dbeIdContribuinte", s), "ID_CONTRIBUINTE", QStringLiteral("Contribuinte"), {}, 140);
    m.edit(l, n("dbeNomeContribuinte", s), "NOME_CONTRIBUINTE", QStringLiteral("Nome"));
    m.estica(l);
    if (familias & Periodo) {
        // Banco Real's panel and label have no suffix, while its edit does: pnlDataExercicio and
        // lblExercicio, but dbeExercicioReal. A look-up that simply appended "Real" to each stem
        // would miss the first two.
        Panel* p = m.painel(pai, real ? QStringLiteral("pnlDataExercicio") : n("pnlDataExercicio", s));
        m.rotulo(p, real ? QStringLiteral("lblExercicio") : n("lblExercicio", s), u("Exercício"));
        m.edit(p, n("dbeExercicio", s), "EXERCICIO", {}, {}, 90);
        m.estica(p);
    }
    if (familias & Parcela) {
        Panel* p = m.painel(pai, n("pnlParcelaTributo", s));
        m.edit(p, n("dbeParcelaTributo", s), "NUMERO_PARCELA_NOTIFICACAO", u("Nº Parcela / Notificação"), {}, 90);
        m.estica(p);
    }
    if (familias & Receita) {
        Panel* p = m.painel(pai, n("pnlReceitaTributo", s));
        m.edit(p, n("dbeReceitaBruta", s), "VALOR_RECEITA_BRUTA_ACUMULADA", QStringLiteral("Receita Bruta Acumulada"), {}, 110);
        m.estica(p);
    }
    if (familias & Outras) {
        Panel* p = m.painel(pai, n("pnlValorOutrasEntidades", s));
        m.edit(p, n("dbeOutrasEntidades", s), "VALOR_OUTRAS_ENTIDADES", QStringLiteral("Valor Outras Entidades"), {}, 110);
        m.estica(p);
    }
    if (familias & Ie) {
        Panel* p = m.painel(pai, n("pnlIeTributo", s));
        m.edit(p, n("dbeIeTributo", s), "INSCRICAO_ESTADUAL", u("Inscrição Estadual"), {}, 130);
        m.estica(p);
    }
    if (familias & Divida) {
        Panel* p = m.painel(pai, n("pnlDividaAtivaTributo", s));
        m.edit(p, n("dbeDividaAtiva", s), "CODIGO_DIVIDA_ATIVA", u("Dívida Ativa / Nº Etiqueta"), {}, 130);
        m.estica(p);
    }
    if (familias & TipoServico) {
        Panel* p = m.painel(pai, n("pnlTipoServicoTributo", s));
        // FINALIDADE_DOC is also the service type of the credit and slip pages, with other value
        // lists. A stored "30" from a salary payment, for instance, matches neither "22" nor "98",
        // so this group has no item for it.
        m.grupo(p, n("rgTipoServicoTributo", s), u("Tipo Serviço"), "FINALIDADE_DOC",
                {QStringLiteral("Tributos"), QStringLiteral("Pagamentos Diversos")}, {QStringLiteral("22"), QStringLiteral("98")});
        m.estica(p);
    }
    if (familias & Honorario) {
        Panel* p = m.painel(pai, n("pnlHonorario", s));
        m.edit(p, n("dbeHonorario", s), "VALOR_HONORARIO", u("Valor Honorário"), {}, 110);
        m.estica(p);
    }
    if (familias & CodigoPagamento) {
        // Itaú's panel is plain pnlCodigoPagamento, though the controls inside follow the rule, as
        // in dbeCodigoPagamentoItau. Bradesco's panel does take the suffix.
        Panel* p = m.painel(pai, s == u"Itau" ? QStringLiteral("pnlCodigoPagamento") : n("pnlCodigoPagamento", s));
        m.edit(p, n("dbeCodigoPagamento", s), "CODIGO_PARAMETRO_PAG_INSS", u("Código Pagamento"), {}, 70);
        m.botao(p, n("psqCodigoPagamento", s), u("Pesquisa Código de Pagamento"));
        m.texto(p, n("dbtCodigoPagamento", s), "DESCRICAO_PARAMETRO_PAG_INSS");
        m.estica(p);
    }
    // Two families show the same column, NUMERO_REFERENCIA_TRIBUTO. This one wraps it in a panel
    // and is used by Itaú and Bradesco; ControlesReferencia, used by Santander, Real and Unibanco,
    // makes no panel. Banco do Brasil has neither. Giving a tab both bits would put the same value
    // on its page twice.
    if (familias & Referencia) {
        Panel* p = m.painel(pai, n("pnlNumReferencia", s));
        m.edit(p, n("dbeNumReferencia", s), "NUMERO_REFERENCIA_TRIBUTO", u("Nº Referência"), {}, 130);
        m.estica(p);
    }
    // The row itself is unnamed, so label and edit have to be shown or hidden one by one. For Real
    // both names lack the suffix.
    if (familias & ControlesReferencia) {
        QWidget* r = m.linha(pai);
        m.rotulo(r, real ? QStringLiteral("lblReferenciaTributo") : n("lblReferenciaTributo", s), u("Nº Referência"));
        m.edit(r, real ? QStringLiteral("dbeReferenciaTributo") : n("dbeReferenciaTributo", s), "NUMERO_REFERENCIA_TRIBUTO", {}, {}, 130);
        m.estica(r);
    }
    if (familias & Fgts) {
        Panel* p = m.painel(pai, n("pnlFGTS", s));
        m.edit(p, n("dbeIdFgts", s), "ID_FGTS", QStringLiteral("Identificador FGTS"), {}, 130);
        m.edit(p, n("dbeLacreFgts", s), "NUMERO_LACRE_CONECT_SOCIAL", QStringLiteral("Lacre Conectividade Social"), {}, 110);
        m.edit(p, n("dbeDigLacreFgts", s), "DIGITO_LACRE_CONECT_SOCIAL", QStringLiteral("Dg"), {}, 30);
        m.estica(p);
    }
}

// The vehicle fields of the IPVA page, shared by Santander, Itaú, Real and Bradesco. Renavam and
// new Renavam are separate columns, so filling one leaves the other as it was.
void ipva(Montador& m, QWidget* pai, const QString& s)
{
    QWidget* l = m.linha(pai);
    m.edit(l, n("dbeRenavam", s), "RENAVAM", QStringLiteral("Renavam"), {}, 110);
    m.edit(l, n("dbeNovoRenavam", s), "NOVO_RENAVAM", QStringLiteral("Novo Renavam"), {}, 110);
    m.edit(l, n("dbeUf", s), "UNIDADE_FEDERATIVA", QStringLiteral("UF"), {}, 30);
    m.edit(l, n("dbeMunicipio", s), "CODIGO_MUNICIPIO", u("Município"), {}, 70);
    m.edit(l, n("dbePlaca", s), "PLACA", QStringLiteral("Placa"), {}, 80);
    m.estica(l);
}

// The top of a bank tab: its modality selector and the value.
QWidget* topo(Montador& m, QWidget* aba, const char* rotulo)
{
    // Returns the row still open: the caller adds the selector and the value and then closes it
    // with estica(). It must be the first thing placed on the tab, since the vertical layout keeps
    // call order.
    QWidget* l = m.linha(aba);
    m.rotulo(l, {}, u(rotulo));
    return l;
}

// The service-type groups of the Itaú and Bradesco (CNAB 240) credit and slip pages.
const QStringList ServicoItau = lista({"Dividendos", "Debêntures ", "Fornecedores", "Tributos", "Salários", "Fundos De Investimentos",
                                       "Sinistros De Seguros", "Despesas Viajante Em Trânsito", "Representantes Autorizados",
                                       "Benefícios"});
// Paired by position with ServicoItau: the third caption, "Fornecedores", stores "20" and the
// fifth, "Salários", stores "30". The credit page and the PIX page both use the pair, so a change
// affects both.
const QStringList ServicoItauValores = lista({"10", "15", "20", "22", "30", "40", "50", "60", "80", "90"});
const QStringList ServicoBradesco = lista({" Crédito em Conta", "Pagamento de Aluguel/Condomínio", "Pagamento de Duplicata/Títulos",
                                           "Pagamento de Dividendos", "Pagamento de Mensalidade Escolar", "Pagamento de Salários",
                                           "Pagamento a Fornecedores", "Operações de Câmbios/Fundos/Bolsa de Valores",
                                           "Repasse de Arrecadação/Pagamento de Tributos", "Transferência Internacional em Real"});
// Bradesco writes its own codes into the same column as Itaú: salaries are "06" here and "30"
// there. A stored code can therefore be read only together with the paying bank.
const QStringList ServicoBradescoValores = lista({"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"});
const QStringList ServicoDup = lista({"Pagamento Fornecedores", "Pagamentos Diversos", "Tributos"});
// The values follow the captions and not numeric order: "Pagamentos Diversos" is "98" and
// "Tributos", listed last, is "22". Sorting them would swap the two meanings.
const QStringList ServicoDupValores = lista({"20", "98", "22"});
const QStringList ChaveItens = lista({"Telefone", "E-mail", "CPF/CNPJ", "Chave Aleatória"});
// Four key types for the PIX pages of Itaú, Bradesco and Sofisa. Banrisul does not use this pair:
// its panel has a fifth type and builds its own list.
const QStringList ChaveValores = lista({"01", "02", "03", "04"});
const QStringList ContaPixItens = lista({"Conta Corrente", "Conta Pagamento", "Conta Poupança"});
const QStringList ContaPixValores = lista({"01", "02", "03"});
const QStringList CamaraItens = lista({"DOC", "TED", "PIX"});
// Used for Banrisul, where PIX is one more clearing choice: "700" is DOC, "018" is TED and "009"
// is PIX. Leading zeros are part of the stored text, so these stay strings.
const QStringList CamaraValores = lista({"700", "018", "009"});
// The payment types of the PIX pages (the "Tipo do Pagamento" of the layout's service types).
const QStringList PagamentoPix = lista({" Crédito em Conta", "Pagamento de Aluguel/Condomínio", "Pagamento de Duplicata/Títulos",
                                        "Pagamento de Dividendos", "Pagamento de Mensalidade Escolar", "Pagamento de Salários",
                                        "Pagamento a Fornecedores", "Operações de Câmbios/Fundos/Bolsa de Valores",
                                        "Repasse de Arrecadação/Pagamento de Tributos", "Transferência Internacional em Real",
                                        "DOC/TED para Poupança", "DOC/TED para Depósito Judicial", "Pensão Alimentícia",
                                        "Restituição de Imposto de Renda", "Reembolso", "Benefício", "Pagamento de Honorários",
                                        "Pagamento de Prebenda", "Outros"});
// Builds the values "01", "02" and so on up to n, padded with a zero to two characters:
// valoresDoisDigitos(5) ends at "05" and valoresDoisDigitos(19) at "19". Pass exactly the number
// of captions, because the group pairs both lists by position. A count below 1 gives an empty
// list.
QStringList valoresDoisDigitos(int n)
{
    QStringList v;
    for (int i = 1; i <= n; ++i) v << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return v;
}

} // namespace

// The one place that knows the name of the slip's code edit on the tabs by code: "Safra" gives
// edtSafraCodBarraTT, while SICOOB has the irregular EdtCodBarraSicoob. It lies outside the
// unnamed namespace so that other units can ask for the name instead of building it again.
QString EditCodBarraTT(const QString& sufixo)
{
    return sufixo == u"Sicoob" ? QStringLiteral("EdtCodBarraSicoob") : QStringLiteral("edt%1CodBarraTT").arg(sufixo);
}

// The control names of the five collection pages, keyed by bank code. arrecadacao() creates the
// controls from this table, and code that takes the names from here stays in step with it. The
// entries are filled by position, so their order must match the struct. Object names are
// case-sensitive, and the spelling varies: Banrisul's first block starts with "Edt" and its other
// three with "edt". The table is built once, on the first call.
const std::vector<PaginaArrecadacao>& PaginasArrecadacao()
{
    static const std::vector<PaginaArrecadacao> p = {
        {33, "rgTipoLayoutSantanderCtaTriComCodigoBarra",
         "lblCodBarCtaTriSantander", "edtCodBarraSantanderCtaTriComCodigoBarra",
         {"edtLinDig1SantanderCtaTriComCodigoBarra", "edtLinDig2SantanderCtaTriComCodigoBarra",
          "edtLinDig3SantanderCtaTriComCodigoBarra", "edtLinDig4SantanderCtaTriComCodigoBarra"},
         "edtDataVencimentoSantanderCtaTriComCodigoBarra", "dbePagamentoBoletoCtaTriSantander",
         "edtValorSantanderCtaTriComCodigoBarra", "SpeedButton24", "SpeedButton28"},
        {237, "rgTipoLayoutBradescoCtaTriComCodigoBarra",
         "lblCodBarCtaTriBradesco", "edtCodBarraBradescoCtaTriComCodigoBarra",
         {"edtLinDig1BradescoCtaTriComCodigoBarra", "edtLinDig2BradescoCtaTriComCodigoBarra",
          "edtLinDig3BradescoCtaTriComCodigoBarra", "edtLinDig4BradescoCtaTriComCodigoBarra"},
         "edtDataVencimentoCtaTriComCodigoBarra", "dbePagamentoBoletoCtaTriBradesco", "edtValorCtaTriComCodigoBarra",
         "SpeedButton27", "SpeedButton13"},
        {41, "RdGTipoLayoutTributosBanrisul",
         "lblCodBarrasTributosBanrisul", "EdtCodBarraBanrisulCtaTriComCodigoBarra",
         {"EdtLinDig1BanrisulCtaTriComCodigoBarra", "edtLinDig2BanrisulCtaTriComCodigoBarra",
          "edtLinDig3BanrisulCtaTriComCodigoBarra", "edtLinDig4BanrisulCtaTriComCodigoBarra"},
         "edtDataVencimentoBanrisulCtaTriComCodigoBarra", "dbePagamentoBoletoCBBanrisul", "edtValorBanrisulCtaTriComCodigoBarra",
         "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel"},
        {637, "RdGTipoLayoutTributosSofisa", "lblCodBarrasTributosSofisa",
         "EdtCodBarraSofisaCtaTriComCodigoBarra",
         {"EdtLinDig1SofisaCtaTriComCodigoBarra", "EdtLinDig2SofisaCtaTriComCodigoBarra", "EdtLinDig3SofisaCtaTriComCodigoBarra",
          "EdtLinDig4SofisaCtaTriComCodigoBarra"},
         "EdtDataVencimentoSofisaCtaTriComCodigoBarra", "dbePagamentoBoletoCBSofisa", "edtValorSofisaCtaTriComCodigoBarra",
         "btnCodBarraSofisaCtaTriComCodigoBarra", "btnSofisaCodBrrasLimpaLinhaDigitavel"},
        {756, "RdGTipoLayoutTributosSicoob", "lblCodBarrasTributosSicoob",
         "EdtCodBarraSicoobCtaTriComCodigoBarra",
         {"EdtLinDig1SicoobCtaTriComCodigoBarra", "EdtLinDig2SicoobCtaTriComCodigoBarra", "EdtLinDig3SicoobCtaTriComCodigoBarra",
          "EdtLinDig4SicoobCtaTriComCodigoBarra"},
         "EdtDataVencimentoSicoobCtaTriComCodigoBarra", "dbePagamentoBoletoCBSicoob", "edtValorSicoobCtaTriComCodigoBarra",
         "SpeedButton30", "SpeedButton32"},
    };
    return p;
}

// Builds the bank tabs in three groups: Bradesco PagFor and HSBC by hand, seven banks from the
// table genericos and four from porCodigo. PageControl1, the list data sources and DS_Grid must
// exist before the call, because their pointers are handed to the controls here. The Tab members
// get their value here too, so they cannot be used earlier.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaAbas()
{
    Montador m{this};
    PageControl* pc = PageControl1;

    // ---- Bradesco, PagFor layout ----
    TabBradesco = m.aba(pc, QStringLiteral("TabBradesco"), QStringLiteral("Bradesco"));
    {
        QWidget* t = topo(m, TabBradesco, "Modalidade");
        // The same string serves as control name and as key of the selector's entries, as on the
        // other tabs with a fixed list.
        m.combo(t, QStringLiteral("DBComboBox1"), "DESCRICAO_MODALIDADE", QStringLiteral("DBComboBox1"));
        m.edit(t, QStringLiteral("DBEdit1"), "VALOR", QStringLiteral("Valor"), {}, 110);
        m.estica(t);
        QWidget* f = m.linha(TabBradesco);
        m.edit(f, QStringLiteral("DBEdit32"), "RAZAO_SOCIAL_FAVORECIDO", QStringLiteral("Favorecido"));
        m.grupo(f, QStringLiteral("rgTipoPessoaPagFor"), QStringLiteral("Tipo Pessoa"), "TIPO_PESSOA_FAVORECIDO", PessoaItens, PessoaValores);
        m.edit(f, QStringLiteral("DBEdit33"), "CNPJ_CPF_FAVORECIDO", QStringLiteral("CNPJ/CPF"));
        auto* p2 = m.paginas(TabBradesco, QStringLiteral("PageControl2"));
        TabSheet* cc = m.aba(p2, QStringLiteral("TabSheet_cc"), u("Crédito em Conta Corrente"));
        {
            // Written out instead of calling conta(), because these controls have numbered names
            // such as DBEdit20 that no suffix rule can produce. The columns are the same ones
            // conta() binds.
            QWidget* l = m.linha(cc);
            m.edit(l, QStringLiteral("DBEdit19"), "CODIGO_BANCO_FORNECEDOR", QStringLiteral("Banco"), {}, 60);
            m.botao(l, QStringLiteral("SpeedButton29"), QStringLiteral("Pesquisa Banco"));
            m.texto(l, QStringLiteral("DBText19"), "BANCO_CREDITO");
            m.edit(l, QStringLiteral("DBEdit20"), "CODIGO_AGENCIA_FORNECEDOR", u("Agência"), {}, 70);
            m.edit(l, QStringLiteral("DBEdit21"), "DIGITO_AGENCIA_FORNECEDOR", QStringLiteral("Dg"), {}, 30);
            m.edit(l, QStringLiteral("DBEdit22"), "CONTA_CORRENTE_FORNECEDOR", QStringLiteral("Conta"), {}, 100);
            m.edit(l, QStringLiteral("DBEdit23"), "DIGITO_CONTA_FORNECEDOR", QStringLiteral("Dg"), {}, 30);
            m.estica(l);
            QWidget* d = m.linha(cc);
            m.grupo(d, QStringLiteral("AdrockDBRadioGroup5"), QStringLiteral("Tipo Conta"), "TIPO_CONTA",
                    {QStringLiteral("Conta Corrente"), u("Conta Poupança")}, {QStringLiteral("1"), QStringLiteral("2")});
            m.rotulo(d, QStringLiteral("lblTipoDocumentoCC"), QStringLiteral("Tipo de Documento"));
            // Five captions with "01" to "05": "Nota Fiscal / Fatura" stores "01" and "Outros"
            // stores "05". The DDA page below binds the same column with the same codes, so both
            // pages agree.
            m.grupo(d, QStringLiteral("rgTipoDocumentoCC"), QString(), "TIPO_DOCUMENTO",
                    lista({"Nota Fiscal / Fatura", "Fatura", "Nota Fiscal", "Duplicata", "Outros"}), valoresDoisDigitos(5));
            m.rotulo(d, QStringLiteral("lblHoraConsultaSaldoCC"), QStringLiteral("Hora Consulta Saldo"));
            m.edit(d, QStringLiteral("AdrockDBDateTimeEdit3"), "HORA_CONSULTA_SALDO", {}, {}, 60);
            m.estica(d);
        }
        m.fecha(cc);
        TabSheet* doc = m.aba(p2, QStringLiteral("TabSheet_doc"), u("DOC - Documento de Ordem de Crédito"));
        {
            conta(m, doc, QStringLiteral("Doc"), QStringLiteral("DBEdit24"), QStringLiteral("SpeedButton30"));
            QWidget* d = m.linha(doc);
            // CAMPO_LIVRE holds the letter "C" or "D" on this page, while the DDA page offers the
            // same column as free text in DBEdit37. The meaning of the column thus depends on the
            // kind of payment.
            m.grupo(d, QStringLiteral("AdrockRadioGroup2"), QStringLiteral("Tipo DOC/TED"), "CAMPO_LIVRE",
                    {QStringLiteral("C (Outra Titularidade)"), QStringLiteral("D (Mesma Titularidade)")},
                    {QStringLiteral("C"), QStringLiteral("D")});
            // Codes here have no leading zero, and "Outros" jumps from "14" to "99". Bradesco's
            // CNAB 240 tab stores "01" for account credit in this same column, so its lists and
            // this one are not interchangeable.
            m.grupo(d, QStringLiteral("AdrockRadioGroup3"), QStringLiteral("Finalidade"), "FINALIDADE_DOC",
                    lista({"Crédito em Conta Corrente", "Pagamento de Aluguel/Condomínios", "Pagamento de Duplicatas/Títulos",
                           "Pagamento de Dividendos", "Pagamento de Mensalidades Escolares", "Pagamento de Salários",
                           "Pagamento de Fornec/Honor.", "Operações de Câmbio/Fundos/Bolsa Valores", "Repasse Arrec./Pagto Tributos",
                           "Transferência Internac. em Reais", "DOC/TED para Poupança", "DOC/TED para Depósito Judicial",
                           "Pensão Alimentícia", "Restituição de Imposto de Renda", "Outros"}),
                    lista({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "99"}));
            // A short alternative to AdrockRadioGroup3 on the same column. Its two codes mean the
            // same there: "1" is account credit and "12" the judicial deposit. Both groups are
            // created; this unit does not decide which one is visible.
            m.grupo(d, QStringLiteral("AdrockRadioGroup4"), QStringLiteral("Finalidade"), "FINALIDADE_DOC",
                    lista({"Crédito em Conta Corrente", "DOC para Depósito Judicial"}), lista({"1", "12"}));
            // On this page TIPO_CONTA takes two-character codes, "01" to "03" for individual
            // accounts and "11" to "13" for joint ones. The credit page stores "1" or "2" in the
            // same column, so a value chosen for one kind of payment has no item in the other
            // group.
            m.grupo(d, QStringLiteral("AdrockDBRadioGroup1"), QStringLiteral("Tipo Conta"), "TIPO_CONTA",
                    lista({"Conta Corrente Individual", "Conta Poupança Individual", "Cota Depósito judicial/Dep. consignação Individual",
                           "Conta Corrente Conjunta", "Conta Poupança Conjunta", "Conta depósito judicial/Dep. consignação conjunta"}),
                    lista({"01", "02", "03", "11", "12", "13"}));
            m.estica(d);
            QWidget* h = m.linha(doc);
            m.rotulo(h, QStringLiteral("lblHoraConsultaSaldoDoc"), QStringLiteral("Hora Consulta Saldo"));
            m.edit(h, QStringLiteral("AdrockDBDateTimeEdit4"), "HORA_CONSULTA_SALDO", {}, {}, 60);
            m.estica(h);
        }
        m.fecha(doc);
        TabSheet* terceiro = m.aba(p2, QStringLiteral("TabSheet_terceiro"), u("Título de Terceiro"));
        {
            bancoBoleto(m, terceiro, QStringLiteral("edBanco"), QStringLiteral("SpeedButton31"), QStringLiteral("DBText31"));
            QWidget* l = m.linha(terceiro);
            // Built without leiaute() because this group has no caption, but it keeps the same two
            // items in the same order, with the bar code at index 0. Code that handles the layout
            // choice by index can rely on that.
            auto* g = m.poe(l, new RadioGroup(QString(), l), QStringLiteral("rg_Linha_Barra"));
            g->setItems({u("Código de Barra"), u("Linha Digitável")});
            g->setItemIndex(0);
            m.rotulo(l, QStringLiteral("lb_Linha_Barra"), u("Código de Barra"));
            m.livre(l, QStringLiteral("ed_Codigo_Barra"));
            m.estica(l);
            datasBoleto(m, terceiro, QStringLiteral("PagFor"));
        }
        m.fecha(terceiro);
        TabSheet* cheque = m.aba(p2, QStringLiteral("TabSheet_ChequeOp"), QStringLiteral("Cheque OP"));
        {
            QWidget* l = m.linha(cheque);
            // No stretch closes this row, so the instruction edit is free to take the full width.
            m.edit(l, QStringLiteral("DBEdit34"), "INSTRUCAO", u("Instrução"));
        }
        m.fecha(cheque);
        TabSheet* dda = m.aba(p2, QStringLiteral("TabDDA"), QStringLiteral("Rastreamento de Titulos (DDA)"));
        {
            QWidget* l = m.linha(dda);
            m.edit(l, QStringLiteral("DBEdit35"), "CODIGO_RASTREAMENTO", u("Código Rastreamento"), {}, 200);
            m.grupo(l, QStringLiteral("cxDBRadioGroup10"), QStringLiteral("Tipo Conta"), "TIPO_CONTA",
                    {QStringLiteral("Conta Corrente"), u("Conta Poupança")}, {QStringLiteral("1"), QStringLiteral("2")});
            m.grupo(l, QStringLiteral("cxDBRadioGroup18"), QStringLiteral("Tipo de Documento"), "TIPO_DOCUMENTO",
                    lista({"Nota Fiscal / Fatura", "Fatura", "Nota Fiscal", "Duplicata", "Outros"}), valoresDoisDigitos(5));
            m.estica(l);
            // The fields of this page that describe the slip itself sit in a panel of their own,
            // so they can be shown or hidden without touching the tracking code and the two groups
            // above.
            Panel* p = m.painel(dda, QStringLiteral("Panel14"));
            m.edit(p, QStringLiteral("DBEdit36"), "MOEDA", QStringLiteral("Moeda"), {}, 30);
            m.edit(p, QStringLiteral("DBEdit37"), "CAMPO_LIVRE", QStringLiteral("Campo Livre"), {}, 200);
            m.edit(p, QStringLiteral("DBEdit38"), "DIGITO_CODIGO_BARRA", QStringLiteral("Dg Cód. Barra"), {}, 30);
            m.edit(p, QStringLiteral("DBEdit39"), "RECONHECIMENTO_DIVIDA", u("Reconhecimento Dívida"), {}, 40);
            m.edit(p, QStringLiteral("DBEdit40"), "CODIGO_MOTIVO_ALEGACAO", u("Motivo Alegação"), {}, 50);
            m.estica(p);
        }
        m.fecha(dda);
    }

    // ---- HSBC ----
    TabHSBC = m.aba(pc, QStringLiteral("TabHSBC"), QStringLiteral("HSBC"));
    {
        QWidget* t = topo(m, TabHSBC, "Modalidade");
        m.combo(t, QStringLiteral("DBComboBox2"), "DESCRICAO_MODALIDADE", QStringLiteral("DBComboBox2"));
        m.edit(t, QStringLiteral("DBEdit3"), "VALOR", QStringLiteral("Valor"), {}, 110);
        m.estica(t);
        QWidget* f = m.linha(TabHSBC);
        m.edit(f, QStringLiteral("DBEdit4"), "RAZAO_SOCIAL_FAVORECIDO", QStringLiteral("Favorecido"));
        m.grupo(f, QStringLiteral("rgTipoPessoaHSBC"), QStringLiteral("Tipo Pessoa"), "TIPO_PESSOA_FAVORECIDO", PessoaItens, PessoaValores);
        m.edit(f, QStringLiteral("DBEdit5"), "CNPJ_CPF_FAVORECIDO", QStringLiteral("CNPJ/CPF"));
        auto* p3 = m.paginas(TabHSBC, QStringLiteral("PageControl3"));
        TabSheet* s1 = m.aba(p3, QStringLiteral("TabSheet1"), u("Crédito em Conta Corrente"));
        {
            QWidget* l = m.linha(s1);
            m.edit(l, QStringLiteral("DBEdit6"), "CODIGO_BANCO_FORNECEDOR", QStringLiteral("Banco"), {}, 60);
            m.botao(l, QStringLiteral("SpeedButton2"), QStringLiteral("Pesquisa Banco"));
            m.texto(l, QStringLiteral("DBText6"), "BANCO_CREDITO");
            m.edit(l, QStringLiteral("DBEdit7"), "CODIGO_AGENCIA_FORNECEDOR", u("Agência"), {}, 70);
            m.edit(l, QStringLiteral("DBEdit8"), "DIGITO_AGENCIA_FORNECEDOR", QStringLiteral("Dg"), {}, 30);
            m.edit(l, QStringLiteral("DBEdit9"), "CONTA_CORRENTE_FORNECEDOR", QStringLiteral("Conta"), {}, 100);
            m.edit(l, QStringLiteral("DBEdit10"), "DIGITO_CONTA_FORNECEDOR", QStringLiteral("Dg"), {}, 30);
            m.estica(l);
            QWidget* d = m.linha(s1);
            m.grupo(d, QStringLiteral("AdrockDBRadioGroup6"), QStringLiteral("Tipo Conta"), "TIPO_CONTA",
                    {QStringLiteral("Conta Corrente"), u("Conta Poupança")}, {QStringLiteral("1"), QStringLiteral("2")});
            // The list serves both as captions and as values: the user picks the bare code, and
            // exactly that text is stored. Adding a code here is enough, since there is no second
            // list to keep in step.
            QStringList vals = lista({"10", "15", "20", "22", "30", "35", "40", "45", "50", "55", "60", "65", "70", "75", "80", "85",
                                      "90", "93", "95"});
            m.grupo(d, QStringLiteral("rgTipoServicoHSBC"), u("Tipo Serviço"), "FINALIDADE_DOC", vals, vals);
            m.estica(d);
            QWidget* i = m.linha(s1);
            // The caption is made as a separate named label and the edit below gets none. There is
            // no panel around this row, so label, edit, button and description are each reached by
            // their own name.
            m.rotulo(i, QStringLiteral("Label21"), u("Código Pagamento INSS"));
            m.edit(i, QStringLiteral("DBEdit11"), "CODIGO_PARAMETRO_PAG_INSS", {}, {}, 70);
            m.botao(i, QStringLiteral("SpeedButton9"), u("Pesquisa Código de Pagamento INSS"));
            m.texto(i, QStringLiteral("DBText3"), "DESCRICAO_PARAMETRO_PAG_INSS");
            m.estica(i);
        }
        m.fecha(s1);
        TabSheet* s2 = m.aba(p3, QStringLiteral("TabSheet2"), u("Liquidação de Títulos em Carteira de Cobrança no HSBC"));
        {
            bancoBoleto(m, s2, QStringLiteral("DBEdit13"), QStringLiteral("SpeedButton8"), QStringLiteral("DBText13"));
            codigoBarras(m, s2, QStringLiteral("edtCodBarHSBC"), QStringLiteral("rgTipoLayoutHSBC"), QStringLiteral("Label20"));
            datasBoleto(m, s2, QStringLiteral("HSBC"));
        }
        m.fecha(s2);
    }

    // ---- the banks of the shared panel families ----
    struct Generico {
        // Points at the class member itself, so the loop can store the new page through it and the
        // set-up routines can use TabBrasil and the others directly.
        TabSheet** aba;
        const char* nome;
        const char* caption;
        // The suffix decides more than names: the loop compares it to choose lists, panels and
        // pages. "Bradesco" here means the CNAB 240 tab, while the PagFor tab is built separately
        // above.
        const char* sufixo;
        const char* seletor;
        const char* paginas;
        // Held in full because it cannot be derived: Banco do Brasil's edit is "dbeCodBancoForn",
        // Itaú's "dbeCodBancoFornItau".
        const char* edBanco;
        const char* busca;
    };
    const Generico genericos[] = {
        {&TabBrasil, "TabBrasil", "Banco do Brasil", "BB", "dbFormaLancamento", "pgFormaLancBB", "dbeCodBancoForn", "psqBancoBB1"},
        {&TabReal, "TabReal", "Banco Real", "Real", "dbFormaLancamentoReal", "pgFormaLancReal", "dbeCodBancoFornReal", "psqBancoReal1"},
        {&TabUnibanco, "TabUnibanco", "Unibanco", "Unb", "dbFormaLancamentoUnb", "pgFormaLancUnb", "dbeCodBancoFornUnb", "psqBancoUnb1"},
        {&TabCitibank, "TabCitibank", "CitiBank", "Ctb", "dbFormaLancamentoCtb", "pgFormaLancCtb", "dbeCodBancoFornCtb", "psqBancoCtb1"},
        {&TabItau, "TabItau", "Itaú", "Itau", "dbFormaLancamentoItau", "pgFormaLancItau", "dbeCodBancoFornItau", "psqBancoItau1"},
        {&TabSantander, "TabSantander", "Santander", "Santander", "dbFormaLancamentoSantander", "pgFormaLancSantander",
         "dbeCodBancoFornSantander", "psqBancoSantander1"},
        {&TabBradescoCNAB240, "TabBradescoCNAB240", "Bradesco", "Bradesco", "DBCBFormaLancamentoBradesco", "pgFormaLancBradesco",
         "dbeCodBancoFornBradesco", "psqBancoBradesco"},
    };
    // One pass per bank: selector and value, payee, credit page, slip page and then, except for
    // Citibank, the tax, IPVA and PIX pages the bank has. The tabs are left open at the end of the
    // pass; their closing stretch is added at the very end of criaAbas().
    for (const Generico& g : genericos) {
        const QString s = QString::fromLatin1(g.sufixo);
        TabSheet* aba = m.aba(pc, QString::fromLatin1(g.nome), u(g.caption));
        *g.aba = aba;
        QWidget* t = topo(m, aba, "Forma de Lançamento");
        m.combo(t, QString::fromLatin1(g.seletor), "DESCRICAO_MODALIDADE", QString::fromLatin1(g.seletor));
        m.edit(t, n("dbeValor", s), "VALOR", QStringLiteral("Valor"), {}, 110);
        m.estica(t);
        favorecido(m, aba, s);
        auto* p = m.paginas(aba, QString::fromLatin1(g.paginas));
        const bool bradesco = s == u"Bradesco";
        TabSheet* cc = m.aba(p, n("TabCreditoCC", s), u("Crédito em Conta Corrente"));
        conta(m, cc, s, QString::fromLatin1(g.edBanco), QString::fromLatin1(g.busca));
        {
            QWidget* l = m.linha(cc);
            // Unibanco has its own clearing codes: DOC is "5", TED "7" and special TED "8". The
            // other six banks of this loop store "700" for DOC and "018" for TED in the same
            // column.
            m.grupo(l, n("rgCamaraCompensacao", s), u("Câmara Compensação"), "CODIGO_COMPENSACAO",
                    s == u"Unb" ? lista({"DOC", "TED", "TED Especial"}) : lista({"DOC", "TED"}),
                    s == u"Unb" ? lista({"5", "7", "8"}) : lista({"700", "018"}));
            if (s == u"Itau")
                m.grupo(l, QStringLiteral("rgTipoServicoItau"), u("Tipo Serviço"), "FINALIDADE_DOC", ServicoItau, ServicoItauValores);
            else if (bradesco)
                m.grupo(l, QStringLiteral("rgTipoServicoBradesco"), u("Tipo Serviço"), "FINALIDADE_DOC", ServicoBradesco,
                        ServicoBradescoValores);
            else if (s == u"Unb")
                m.grupo(l, QStringLiteral("rgTipoServicoUnb"), u("Tipo Serviço"), "FINALIDADE_DOC",
                        lista({"Pagamento Salários", "Pagamento de Fornecedores", "Pagamento de Terceiros", "Seviços", "Ordem de Pagamento",
                               "Cheque Administrativo"}),
                        lista({"1", "2", "3", "4", "7", "8"}));
            else if (s == u"BB") {
                // The service type sits in a panel of its own here, so it can be hidden apart from
                // the clearing choice in the same row. Santander's groups below are wrapped the
                // same way.
                Panel* sp = m.painel(l, QStringLiteral("pnlTipoServPagBB"));
                m.grupo(sp, QStringLiteral("rgTipoServicoBB"), u("Tipo Serviço"), "FINALIDADE_DOC",
                        lista({"Pagamento Fornecedor", "Pagamento Salários", "Pagamentos Diversos"}), lista({"20", "30", "98"}));
            } else if (s == u"Santander") {
                Panel* sp = m.painel(l, QStringLiteral("pnlTipoServicoSantander"));
                m.grupo(sp, QStringLiteral("rgTipoServicoSantander"), u("Tipo Serviço"), "FINALIDADE_DOC",
                        lista({"Pagamento Fornecedores", "Pagamento Salários", "Pagamentos Diversos"}), lista({"20", "30", "98"}));
                // Santander stores the account type as letters, "CC" or "PP", where other tabs
                // write digits into TIPO_CONTA.
                Panel* tc = m.painel(l, QStringLiteral("pnlTipoContaSantander"));
                m.grupo(tc, QStringLiteral("rgTipoContaSantander"), QStringLiteral("Tipo Conta"), "TIPO_CONTA",
                        lista({"Conta Corrente", "Conta Poupança"}), lista({"CC", "PP"}));
                // A second clearing group for Santander on the same column as
                // rgCamaraCompensacaoSantander. It repeats "700" and "018" and adds "810" for TED
                // STR, a value the first group has no item for.
                Panel* cp = m.painel(l, QStringLiteral("pnlCamaraCompensacaoSantander"));
                m.grupo(cp, QStringLiteral("rgCamaraCompensacaoSantanderTed"), u("Câmara"), "CODIGO_COMPENSACAO",
                        lista({"DOC", "TED CIP", "TED STR"}), lista({"700", "018", "810"}));
            } else if (s == u"Real")
                m.grupo(l, QStringLiteral("rgTipoServicoReal"), u("Tipo Serviço"), "FINALIDADE_DOC",
                        lista({"Pagamento Fornecedores", "Pagamento Salários", "Pagamentos Diversos"}), lista({"20", "30", "98"}));
            if (s == u"Ctb") {
                Panel* fp = m.painel(l, QStringLiteral("pnlFilialCCCtb"));
                m.edit(fp, QStringLiteral("dbeFilialCitiBank"), "CODIGO_FILIAL", QStringLiteral("Filial"), {}, 40);
                m.botao(fp, QStringLiteral("psqFilialCitiBank"), QStringLiteral("Pesquisa Filial"));
                // Created empty: it is a named place for text set at run time, next to the branch
                // code and its search button.
                m.rotulo(fp, QStringLiteral("lblFilialCitiBank"), QString());
            }
            if (s == u"BB") m.marca(l, QStringLiteral("ckPagFGTSBB"), QStringLiteral("Pagamento de FGTS"), "PAGAMENTO_FGTS");
            if (s == u"Real") m.marca(l, QStringLiteral("ckPagFGTSReal"), QStringLiteral("Pagamento de FGTS"), "PAGAMENTO_FGTS");
            m.estica(l);
        }
        m.fecha(cc);
        const char* legendaDup = "Liquidação de Títulos em Carteira de Cobrança";
        TabSheet* dup = m.aba(p, n("TabDupBancaria", s), u(legendaDup));
        {
            bancoBoleto(m, dup, n("dbeBancoBoleto", s), n("psqBancoBoleto", s), n("dbtBancoBoleto", s));
            // The Bradesco label has a numbered name; the other banks follow the rule, as in
            // lblCodBarItau. Code that changes this label when the layout choice changes must make
            // the same distinction.
            const QString rotulo = s == u"Bradesco" ? QStringLiteral("Label230") : n("lblCodBar", s);
            codigoBarras(m, dup, n("edtCodBar", s), n("rgTipoLayout", s), rotulo);
            // botao() always starts with "..." as its text, so the caption is replaced afterwards.
            // The button goes straight into the page's vertical layout and so takes a line of its
            // own below the bar code.
            if (bradesco) m.botao(dup, QStringLiteral("SpeedButton26"), QStringLiteral("Limpar"))->setText(QStringLiteral("Limpar"));
            datasBoleto(m, dup, s);
            if (s == u"Itau") {
                Panel* pg = m.painel(dup, QStringLiteral("pnlPagadorItau"));
                m.edit(pg, QStringLiteral("dbePagadorItau"), "RAZAO_SOCIAL_PAGADOR", QStringLiteral("Pagador"));
                m.edit(pg, QStringLiteral("dbeCnpjPagadorItau"), "CNPJ_CPF_PAGADOR", QStringLiteral("CNPJ/CPF"));
                m.edit(pg, QStringLiteral("dbeSacadorItau"), "RAZAO_SOCIAL_SACADOR", QStringLiteral("Sacador"));
                m.edit(pg, QStringLiteral("dbeCnpjSacadorItau"), "CNPJ_CPF_SACADOR", QStringLiteral("CNPJ/CPF"));
            }
            // Itaú, Bradesco, Banco do Brasil and Real choose a service type for slips as well. It
            // is the same FINALIDADE_DOC as on the credit page, so the later choice replaces the
            // earlier one. The suffix Dup keeps this group's name apart from the credit page's.
            if (s == u"Itau" || s == u"Bradesco" || s == u"BB" || s == u"Real") {
                QWidget* l = m.linha(dup);
                m.grupo(l, n("rgTipoServicoDup", s), u("Tipo Serviço"), "FINALIDADE_DOC", ServicoDup, ServicoDupValores);
                m.estica(l);
            }
        }
        m.fecha(dup);
        // Citibank has the credit and slip pages and nothing more. The chain of families below
        // counts on this: after the skip, its last branch is reached by Itaú and Bradesco alone.
        if (s == u"Ctb") continue;
        unsigned familias = 0;
        // Chooses the panels tributo() builds. Unibanco has the shortest set, without instalment,
        // state registration, active debt or FGTS. A bank added to genericos without a branch of
        // its own gets the Itaú and Bradesco set, including fee and payment code.
        if (s == u"BB") familias = Periodo | Parcela | Receita | Outras | Ie | Divida | Fgts;
        else if (s == u"Santander") familias = Periodo | Parcela | Receita | Outras | Ie | Divida | TipoServico | ControlesReferencia | Fgts;
        else if (s == u"Real") familias = Periodo | Parcela | Receita | Outras | Ie | Divida | TipoServico | ControlesReferencia | Fgts;
        else if (s == u"Unb") familias = Periodo | Receita | Outras | TipoServico | ControlesReferencia;
        else familias = Periodo | Parcela | Receita | Outras | Ie | Divida | TipoServico | Honorario | CodigoPagamento | Referencia;
        if (s == u"Santander" || s == u"Bradesco") {
            TabSheet* cb = m.aba(p, s == u"Bradesco" ? QStringLiteral("TabContasTributosComCodigoBarras")
                                                    : QStringLiteral("TabContasTributosComCodigoBarrasSantander"),
                                 QStringLiteral("Contas e Tributos com Código de Barras"));
            // The number is the key into PaginasArrecadacao(): 237 for Bradesco and 33 for
            // Santander. It must match an entry there, since the control names come from it.
            arrecadacao(m, cb, s == u"Bradesco" ? 237 : 33);
            m.fecha(cb);
        }
        TabSheet* trib = m.aba(p, n("TabTributo", s), s == u"BB" || s == u"Santander" ? QStringLiteral("Tributo") : QStringLiteral("Tributo "));
        tributo(m, trib, s, familias);
        // Unibanco's GPS payment code is bound to CODIGO_RECEITA_TRIBUTO, the column that
        // dbeReceitaTributoUnb at the top of this page already edits. Typing in one therefore
        // changes what the other shows.
        if (s == u"Unb") {
            Panel* pd = m.painel(trib, QStringLiteral("pnlTipoDocumentoTribUnb"));
            m.edit(pd, QStringLiteral("dbeTipoDocumentoTribUnb"), "TIPO_DOCUMENTO", QStringLiteral("Tipo Documento"), {}, 40);
            m.edit(pd, QStringLiteral("dbeCodPagGPSUnb"), "CODIGO_RECEITA_TRIBUTO", u("Código Pagamento GPS"), {}, 70);
            m.botao(pd, QStringLiteral("psqCodPagGPSUnb"), u("Pesquisa Código de Pagamento GPS"));
            m.estica(pd);
        }
        m.fecha(trib);
        if (s == u"Santander" || s == u"Itau" || s == u"Real" || s == u"Bradesco") {
            // The Bradesco page is named "TabIpvaBradeco", without the second "s". Look-ups have
            // to use that exact spelling, so correct it in all places or in none.
            TabSheet* ip = m.aba(p, s == u"Bradesco" ? QStringLiteral("TabIpvaBradeco") : n("TabIpva", s), QStringLiteral("Ipva"));
            ipva(m, ip, s);
            if (s == u"Real") {
                // Banco Real alone has an instalment on its IPVA page. It shares its column with
                // the instalment or notification number of the tax page.
                Panel* pp = m.painel(ip, QStringLiteral("pnlParcelaIpvaReal"));
                m.edit(pp, QStringLiteral("dbeParcelaIpvaReal"), "NUMERO_PARCELA_NOTIFICACAO", QStringLiteral("Parcela"), {}, 40);
                m.estica(pp);
            }
            m.fecha(ip);
        }
        // Itaú and Bradesco have the same PIX page under different control names, hence the choice
        // of name at each control. The payment type reuses each bank's service list from the
        // credit page, so the column keeps one set of codes per bank.
        if (s == u"Itau" || s == u"Bradesco") {
            const bool itau = s == u"Itau";
            TabSheet* px = m.aba(p, itau ? QStringLiteral("tbPIX") : QStringLiteral("TabPix"), QStringLiteral("Pix"));
            QWidget* l = m.linha(px);
            m.grupo(l, itau ? QStringLiteral("cxTipoChave") : QStringLiteral("cxDBRG_tipo_chave_pix"), QStringLiteral("Tipo Chave"),
                    "TIPO_CHAVE", ChaveItens, ChaveValores);
            if (itau)
                m.grupo(l, QStringLiteral("cxDBRG_itau_pix"), QStringLiteral("Tipo do Pagamento"), "FINALIDADE_DOC", ServicoItau,
                        ServicoItauValores);
            else
                m.grupo(l, QStringLiteral("cxDBRG_tipo_do_pagamento"), QStringLiteral("Tipo do Pagamento"), "FINALIDADE_DOC",
                        ServicoBradesco, ServicoBradescoValores);
            // The suffix rule gives rgTipoContaPixItau and rgTipoContaPixBradesco. The values are
            // "01" current, "02" payment and "03" savings account.
            m.grupo(l, n("rgTipoContaPix", s), QStringLiteral("Tipo Conta"), "TIPO_CONTA", ContaPixItens, ContaPixValores);
            m.estica(l);
            QWidget* c = m.linha(px);
            m.rotulo(c, {}, QStringLiteral("Chave PIX"));
            // Key and QR code have a column each, CHAVE_PIX and PIX_QRCODE, so entering one does
            // not clear the other.
            m.memo(c, itau ? QStringLiteral("memoChave") : QStringLiteral("DBM_chave_pix"), "CHAVE_PIX");
            QWidget* q = m.linha(px);
            m.rotulo(q, {}, QStringLiteral("PIX QR-Code"));
            m.memo(q, itau ? QStringLiteral("memoQRCode") : QStringLiteral("DBM_pix_qrcode"), "PIX_QRCODE");
            m.fecha(px);
        }
    }
    {
        // Santander: the title's electronic-payment observation.
        Panel* o = m.painel(TabSantander, QStringLiteral("pnlObservacao"));
        // This panel is added after the loop, once TabSantander has been set, and ends up below
        // the sub-tabs. It has to come before the closing of the tabs at the end, or it would sit
        // under the stretch.
        m.rotulo(o, {}, u("Observação Pagamento Eletrônico"));
        auto* t = m.texto(o, QStringLiteral("dbtObservacaoPagFor"), "OBSERVACAO_PAGFOR");
        // A Qt dynamic property that marks this control, readable elsewhere with
        // property("fonteTitulo"). No other control built here carries it; the remaining fields
        // belong to the instruction row, or to DS_Grid in the case of DBEdit184.
        t->setProperty("fonteTitulo", true);
        m.estica(o);
    }

    // ---- the banks whose lists come from the database ----
    struct PorCodigo {
        TabSheet** aba;
        const char* nome;
        const char* caption;
        const char* seletor;
        const char* favorecido;
        const char* edFavorecido;
        const char* paginas;
        // The names of the sub-tabs are held in full because the four banks follow no common
        // pattern, for example "tabSafraTitulo" against "TbSDupBancariaSicoob". The account and
        // slip pages are built for each bank, so these two names may not be null.
        const char* pgConta;
        const char* pgTitulo;
        const char* pgCodBarras;   // nullptr: none
        const char* pgTributo;     // nullptr: none
        const char* pgPix;         // nullptr: none
        const char* sufixo;        // of the controls that follow the bank's name
    };
    const PorCodigo porCodigo[] = {
        {&tabBanrisul, "tabBanrisul", "Banrisul", "cmbBanrisulModalidade", "PnlBanrisulFavorecido", "edtBanrisulFavorecido",
         "pgcBanrisulTipoDocumentos", "tabBanrisulContaCorrente", "tabBanrisulTT", "tabBanrisulContasTributosComCodigoBarras",
         "tabBanrisulTributo", nullptr, "Banrisul"},
        {&tabSafra, "tabSafra", "Safra", "cmbSafraModalidade", "PnlSafraFavorecido", "edtSafraFavorecido", "pgcSafraTipoDocumentos",
         "tabSafraContaCorrente", "tabSafraTitulo", nullptr, nullptr, nullptr, "Safra"},
        {&tabSofisa, "tabSofisa", "Sofisa", "cmbSofisaModalidade", "pnlSofisaFavorecido", "edtSofisaFavorecido",
         "pgcSofisaTipoDocumentos", "tabSofisaContaCorrente", "tabSofisaTT", "tabSofisaContasTributosComCodigoBarras",
         "tabSofisaTributo", "tabSofisaPIX", "Sofisa"},
        {&TbSSicoob, "TbSSicoob", "SICOOB", "DBLkC_ModalidadeSicoob", "PnlFavorecidoCPF_CNPJSicoob", "edtSicoobFavorecido", "PgCSicoob",
         "TbSCreditoCCSicoob", "TbSDupBancariaSicoob", "TbSContasTributosComCodigoBarrasSicoob", "TbSTributoSicoob", nullptr, "Sicoob"},
    };
    // Builds the four tabs with look-ups. The suffix gives regular names such as edtValorSafra,
    // while irregular ones are chosen through the flags below, so a new bank needs a suffix of its
    // own as well as its row in the table.
    for (const PorCodigo& b : porCodigo) {
        const QString s = QString::fromLatin1(b.sufixo);
        const bool sicoob = s == u"Sicoob", safra = s == u"Safra", banrisul = s == u"Banrisul", sofisa = s == u"Sofisa";
        TabSheet* aba = m.aba(pc, QString::fromLatin1(b.nome), QString::fromLatin1(b.caption));
        *b.aba = aba;
        QWidget* t = topo(m, aba, "Forma de Lançamento");
        // The column bound here is MODALIDADE_PAGAMENTO, the code, while the fixed-list selectors
        // of the other tabs bind DESCRICAO_MODALIDADE, the text. The four tabs share one list
        // source, so they offer whatever rows its query holds at the moment.
        m.consulta(t, QString::fromLatin1(b.seletor), "MODALIDADE_PAGAMENTO", DS_ModalidadePagFor, "modalidade_pagamento",
                   "descricao_modalidade");
        m.edit(t, n("edtValor", s), "VALOR", QStringLiteral("Valor"), {}, 110);
        m.estica(t);
        Panel* fav = m.painel(aba, QString::fromLatin1(b.favorecido));
        m.edit(fav, QString::fromLatin1(b.edFavorecido), "RAZAO_SOCIAL_FAVORECIDO", QStringLiteral("Favorecido"));
        m.grupo(fav, n("rgTipoPessoa", s), QStringLiteral("Tipo Pessoa"), "TIPO_PESSOA_FAVORECIDO", PessoaItens, PessoaValores);
        m.edit(fav, n("edtCnpjFavorecido", s), "CNPJ_CPF_FAVORECIDO", QStringLiteral("CNPJ/CPF"));
        auto* p = m.paginas(aba, QString::fromLatin1(b.paginas));
        // credit
        TabSheet* cc = m.aba(p, QString::fromLatin1(b.pgConta), u("Crédito em Conta Corrente"));
        {
            // The bank's name stands in the middle: n("edt", s) plus "BancoFornecedor" gives
            // edtSafraBancoFornecedor. SICOOB's edit has the numbered name DBEdit156.
            const QString edBanco = sicoob ? QStringLiteral("DBEdit156") : n("edt", s) + QStringLiteral("BancoFornecedor");
            QWidget* l = m.linha(cc);
            m.edit(l, edBanco, "CODIGO_BANCO_FORNECEDOR", QStringLiteral("Banco"), {}, 60);
            m.botao(l, n("btnPesquisaBanco", s), QStringLiteral("Pesquisa Banco"));
            m.texto(l, n("dbtBancoCredito", s), "BANCO_CREDITO");
            // Banrisul and Safra take at most 5 characters for the agency. For the other two,
            // 32767 is the default limit of a Qt line edit, so in practice there is none.
            m.edit(l, n("edtAgencia", s), "CODIGO_AGENCIA_FORNECEDOR", u("Agência"), {}, 70)->setMaxLength(banrisul || safra ? 5 : 32767);
            m.edit(l, n("edtDigitoAgencia", s), "DIGITO_AGENCIA_FORNECEDOR", QStringLiteral("Dg"), {}, 30);
            m.edit(l, n("edtConta", s), "CONTA_CORRENTE_FORNECEDOR", QStringLiteral("Conta"), {}, 100);
            m.edit(l, n("edtDigitoConta", s), "DIGITO_CONTA_FORNECEDOR", QStringLiteral("Dg"), {}, 30);
            m.estica(l);
            QWidget* c = m.linha(cc);
            // Safra's clearing codes are "01" DOC, "02" TED and "03" CC, against "700" and "018"
            // on the other three tabs. It also has a document type, stored exactly as shown, and
            // an occurrence code from "01" (Inclusão) to "06" (Desbloqueio).
            if (safra) {
                Panel* cp = m.painel(c, QStringLiteral("pnlSafraCamaraCompensacao"));
                m.grupo(cp, QStringLiteral("rgpSafraCamaraCompensacao"), u("Câmara Compensação"), "CODIGO_COMPENSACAO",
                        lista({"DOC", "TED", "CC"}), lista({"01", "02", "03"}));
                m.grupo(c, QStringLiteral("rgSafraTipoDocumento"), QStringLiteral("Tipo Documento"), "TIPO_DOCUMENTO",
                        lista({"DUP", "NF", "REC", "NFF", "BLQ", "OUT", "NP"}), lista({"DUP", "NF", "REC", "NFF", "BLQ", "OUT", "NP"}));
                m.grupo(c, QStringLiteral("rgSafraCodigoOcorrencia"), u("Código Ocorrência"), "INDICATIVO_FORMA_PAGAMENTO",
                        lista({"Inclusão", "Alteração", "Exclusão", "Autorização", "Bloqueio", "Desbloqueio"}), valoresDoisDigitos(6));
            } else {
                const QString camara = sicoob ? QStringLiteral("cxDBRadioGroup28") : n("rgp", s) + QStringLiteral("CamaraCompensacao");
                // Banrisul's list has a third item, PIX with "009". Captions and values are
                // switched by the same condition, which keeps them equally long.
                m.grupo(c, camara, u("Câmara Compensação"), "CODIGO_COMPENSACAO", banrisul ? CamaraItens : lista({"DOC", "TED"}),
                        banrisul ? CamaraValores : lista({"700", "018"}));
            }
            // The three purpose look-ups are created on each of these tabs, each with its own list
            // source. Those sources are shared between the four tabs, just as the modality list
            // is.
            m.consulta(c, n("cmbFinalidadeDoc", s), "FINALIDADE_DOC", DS_FinalidadeDocPagto, "finalidade_doc", "descricao_finalidade_doc");
            m.consulta(c, n("cmbCompTipoServico", s), "COMP_TIPO_SERVICO", DS_CompTipoServicoPagto, "comp_tipo_servico",
                       "descricao_comp_tipo_servico");
            m.consulta(c, n("cmbFinalidadeTed", s), "FINALIDADE_TED", DS_FinalidadeTedPagto, "finalidade_ted", "descricao_finalidade_ted");
            // SICOOB uses INDICATIVO_FORMA_PAGAMENTO for the way of paying, "01" to "03", while
            // Safra keeps its occurrence code there. The same "02" is a loan debit for SICOOB and
            // "Alteração" for Safra.
            if (sicoob)
                m.grupo(c, QStringLiteral("rgIndicativoFormaPagamentoSicoob"), QStringLiteral("Forma Pagamento"),
                        "INDICATIVO_FORMA_PAGAMENTO", lista({"Débito em Conta Corrente", "Débito Empréstimo/Financiamento", "Débito Cartão de Crédito"}),
                        valoresDoisDigitos(3));
            m.estica(c);
            // Banrisul has no PIX page (its pgPix is null); the PIX data sits in a panel on the
            // credit page instead. That fits its fifth type, "Dados Bancários" with "05", which
            // the shared key list does not have.
            if (banrisul) {
                Panel* px = m.painel(cc, QStringLiteral("pnlBanrisulPix"));
                m.grupo(px, QStringLiteral("ckb_Banrisul_tipo_chave_pix"), QStringLiteral("Tipo PIX"), "TIPO_CHAVE",
                        lista({"Telefone", "E-mail", "CPF/CNPJ", "Chave Aleatória", "Dados Bancários"}), valoresDoisDigitos(5));
                m.grupo(px, QStringLiteral("ckb_Banrisul_tipo_conta_pix"), QStringLiteral("Tipo Conta"), "TIPO_CONTA", ContaPixItens,
                        ContaPixValores);
                m.rotulo(px, {}, QStringLiteral("CHAVE PIX"));
                m.memo(px, QStringLiteral("edt_Banrisul_chave_pix"), "CHAVE_PIX");
            }
        }
        m.fecha(cc);
        // slip
        TabSheet* tt = m.aba(p, QString::fromLatin1(b.pgTitulo), safra ? u("Liquidação de cobrança") : u("Liquidação de Títulos em Carteira de Cobrança"));
        {
            // A second edit on the bank column, with "TT" at the end to tell it from the credit
            // page's: edtSofisaBancoFornecedorTT against edtSofisaBancoFornecedor. SICOOB again
            // has a name outside the rule.
            const QString edBanco = sicoob ? QStringLiteral("DBEdtCodBancoFornSicoob") : n("edt", s) + QStringLiteral("BancoFornecedorTT");
            QWidget* l = m.linha(tt);
            m.edit(l, edBanco, "CODIGO_BANCO_FORNECEDOR", QStringLiteral("Banco"), {}, 60);
            m.botao(l, n("btnPesquisaBancoTT", s), QStringLiteral("Pesquisa Banco"));
            // Both labels start empty. Unlike the slip pages of the other tabs, which show the
            // bank's name through a bound text, these show nothing until code sets them.
            m.rotulo(l, n("LblBancoForn", s), QString());
            m.rotulo(l, n("LblTipoCodigoBarra", s), QString());
            m.estica(l);
            const QString grupo = sicoob ? QStringLiteral("RdGTipoLayoutSicoob") : n("rgp", s) + QStringLiteral("TipoLayout");
            const QString rotulo = sicoob ? QStringLiteral("Label296") : n("lbl", s) + QStringLiteral("CodBarras");
            // The edit's name comes from EditCodBarraTT() and not from a string built here, so
            // this control and the code that looks it up cannot drift apart.
            codigoBarras(m, tt, EditCodBarraTT(s), grupo, rotulo);
            datasBoleto(m, tt, n("TT", s));
            // Safra's document type and occurrence code again, for the slip page. A control can
            // sit on one page only, so these are second controls on the same columns; their lists
            // must stay equal to those of the credit page.
            if (safra) {
                QWidget* d = m.linha(tt);
                m.grupo(d, QStringLiteral("rgSafraTipoDocumentoTT"), QStringLiteral("Tipo Documento"), "TIPO_DOCUMENTO",
                        lista({"DUP", "NF", "REC", "NFF", "BLQ", "OUT", "NP"}), lista({"DUP", "NF", "REC", "NFF", "BLQ", "OUT", "NP"}));
                m.grupo(d, QStringLiteral("rgSafraCodigoOcorrenciaTT"), u("Código Ocorrência"), "INDICATIVO_FORMA_PAGAMENTO",
                        lista({"Inclusão", "Alteração", "Exclusão", "Autorização", "Bloqueio", "Desbloqueio"}), valoresDoisDigitos(6));
                m.estica(d);
            }
            if (sicoob) {
                QWidget* g = m.linha(tt);
                // The one edit that gets its data source here: it works on DS_Grid, the grid of
                // layout fields, and not on the instruction row. Anything that later assigns a
                // data source to the bound controls must leave this one alone.
                m.edit(g, QStringLiteral("DBEdit184"), "VALOR_CAMPO", QStringLiteral("Valor do Campo"))->setDataSource(DS_Grid);
                m.estica(g);
            }
        }
        m.fecha(tt);
        if (b.pgCodBarras) {
            TabSheet* cb = m.aba(p, QString::fromLatin1(b.pgCodBarras), QStringLiteral("Contas e Tributos com Código de Barras"));
            // The last value of the chain stands for SICOOB, which holds because Safra has no
            // collection page. Another bank given one in the table would fall into 756 and repeat
            // SICOOB's control names unless the chain is extended.
            arrecadacao(m, cb, banrisul ? 41 : sofisa ? 637 : 756);
            // SICOOB and Sofisa keep the FGTS data on the collection page; Banrisul's page ends
            // with the dates and the value. The mark stores "1" or "0" like the ones of Banco do
            // Brasil and Real.
            if (sicoob || sofisa) {
                QWidget* f = m.linha(cb);
                m.marca(f, n("ckPagFGTS", s), QStringLiteral("Pagamento de FGTS"), "PAGAMENTO_FGTS");
                m.edit(f, n("edtIdFgts", s), "ID_FGTS", QStringLiteral("Identificador FGTS"), {}, 130);
                m.edit(f, n("edtLacreFgts", s), "NUMERO_LACRE_CONECT_SOCIAL", QStringLiteral("Lacre"), {}, 110);
                m.edit(f, n("edtDigLacreFgts", s), "DIGITO_LACRE_CONECT_SOCIAL", QStringLiteral("Dg"), {}, 30);
                m.estica(f);
            }
            m.fecha(cb);
        }
        // These tax pages do not use tributo(): they have a fixed set of fields and no panels, so
        // label and edit are each named in order to be switched separately. The taxpayer type
        // stores "1" for CPF and "2" for CNPJ.
        if (b.pgTributo) {
            TabSheet* tr = m.aba(p, QString::fromLatin1(b.pgTributo), QStringLiteral("Tributo"));
            QWidget* l = m.linha(tr);
            m.edit(l, n("edtReceitaTributo", s), "CODIGO_RECEITA_TRIBUTO", u("Código Receita"), {}, 70);
            m.grupo(l, n("rgTipoContribuinte", s), QStringLiteral("Tipo Contribuinte"), "TIPO_CONTRIBUINTE", lista({"CPF", "CNPJ"}),
                    lista({"1", "2"}));
            m.edit(l, n("edtIdContribuinte", s), "ID_CONTRIBUINTE", QStringLiteral("Contribuinte"), {}, 140);
            m.edit(l, n("edtNomeContribuinte", s), "NOME_CONTRIBUINTE", QStringLiteral("Nome"));
            m.estica(l);
            QWidget* e = m.linha(tr);
            m.rotulo(e, n("LblExercicio", s), u("Exercício"));
            m.edit(e, n("edtExercicio", s), "EXERCICIO", {}, {}, 90);
            m.edit(e, n("edtOutrasEntidades", s), "VALOR_OUTRAS_ENTIDADES", QStringLiteral("Valor Outras Entidades"), {}, 110);
            m.estica(e);
            QWidget* r = m.linha(tr);
            m.rotulo(r, n("lblReferencia", s), u("Nº Referência"));
            m.edit(r, n("edtReferencia", s), "NUMERO_REFERENCIA_TRIBUTO", {}, {}, 130);
            m.rotulo(r, n("lblCodigoPagamento", s), u("Código Pagamento"));
            m.edit(r, n("edtCodigoPagamento", s), "CODIGO_PARAMETRO_PAG_INSS", {}, {}, 70);
            m.botao(r, n("btnCodigoPagamento", s), u("Pesquisa Código de Pagamento"));
            m.texto(r, n("dbtCodigoPagamento", s), "DESCRICAO_PARAMETRO_PAG_INSS");
            m.estica(r);
            m.fecha(tr);
        }
        // Sofisa is the only row with a PIX page, and the control names inside are written for it.
        // A second bank with pgPix set would create controls with the same names, and ctl() would
        // return just one of them.
        if (b.pgPix) {
            TabSheet* px = m.aba(p, QString::fromLatin1(b.pgPix), QStringLiteral("PIX"));
            QWidget* l = m.linha(px);
            m.grupo(l, QStringLiteral("ckb_Sofisa_tipo_chave_pix"), QStringLiteral("Tipo Chave"), "TIPO_CHAVE", ChaveItens, ChaveValores);
            // Nineteen captions paired with "01" to "19", so "Benefício", the sixteenth, stores
            // "16". The list and the count passed to valoresDoisDigitos() have to change together.
            m.grupo(l, QStringLiteral("ckb_sofisa_tipo_do_pagamento"), QStringLiteral("Tipo do Pagamento"), "FINALIDADE_DOC", PagamentoPix,
                    valoresDoisDigitos(19));
            m.estica(l);
            QWidget* c = m.linha(px);
            m.rotulo(c, {}, QStringLiteral("Chave PIX"));
            m.memo(c, QStringLiteral("edt_Sofisa_chave_pix"), "CHAVE_PIX");
            QWidget* q = m.linha(px);
            m.rotulo(q, {}, QStringLiteral("PIX QR-Code"));
            m.memo(q, QStringLiteral("edt_sofisa_pix_qrcode"), "PIX_QRCODE");
            m.fecha(px);
        }
        // These tabs can be closed inside the loop because nothing is added to them later, unlike
        // the Santander tab.
        m.fecha(aba);
    }
    // The two tabs built by hand and the seven of genericos are closed here, after the Santander
    // observation has been added. The list is written out, so a tab added above must be added here
    // too or its rows will not be packed at the top.
    for (TabSheet* a : {TabBradesco, TabHSBC, TabBrasil, TabReal, TabUnibanco, TabCitibank, TabItau, TabSantander, TabBradescoCNAB240})
        m.fecha(a);
}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
