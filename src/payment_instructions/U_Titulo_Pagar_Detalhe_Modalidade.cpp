// The payment-instruction editor: the form and its queries, the constant SQL texts, what the show
// does in its order, the paying bank's search and exit, the save with its Banrisul checks, the
// write-back of the account or PIX key to the supplier, and the field rules of the tabs.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Boletos.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/U_KALVO.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

using plat::Variant;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::Query;
using namespace plat::ui;

// Runs the window in which a payable title's payment instruction is filled in for its paying bank.
// Its data controls are bound to rows owned by the detail window, and small accessors read and
// write the current row, writing only while it is being edited or inserted. The constructor builds
// queries, tabs, bindings and events in that order; each show then picks the bank's tab, resets
// leftovers, fills supplier defaults and locks payee fields. Leaving the bank field reloads the
// bank's layout and tab. Saving passes the Banrisul PIX checks first, and a separate button copies
// the account or PIX key to the supplier's register.
TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;

namespace {

using plat::u;
// Goes right after the first SELECT of a text, where it is an ordinary SQL comment. In the texts
// joined by UNION ALL in FormCreate just the first branch carries it.
const char* const Tag = "/*PRG #6018 */";

const char* const NaoAtualizou = "Não foi possível atualizar os dados no cad. do forncedor!";

} // namespace

// ---- constant lists ----

const std::vector<CodigoGps>& CodigosGps()
{
    // The social-security collection's GPS codes (the full list: 2020 and 2658 included).
    static const std::vector<CodigoGps> c = {
        {1201, "Contribuinte Individual - Recolhimento Complementar - DEBCAD", "1"},
        {3204, "Recolhimento de ACAL - DEBCAD", "1"},
        {4006, "Pagamento de Débito DEBCAD (Preenchimento exclusivo pelo INSS)", "1"},
        {6440, "Parcelamento de Débito - DEBCAD", "1"},
        {6009, "Pagamento de Débito - Referência", "2"},
        {6106, "Parcelamento de Débito - Referência", "2"},
        {6203, "Parcelamento de Débito - Pagamento Mensal - Referência", "2"},
        {6300, "Parcelamento de Débito - Pagamento Antecipado - Referência", "2"},
        {8001, "Pagamento de Débito em Cobrança - Referência", "2"},
        {8109, "Parcelamento Especial - Referência", "2"},
        {8133, "Parcelamento Especial - Órgão do Poder Público - Referência", "2"},
        {8141, "Parcelamento Especial - Empresa Optante pelo SIMPLES - Referência", "2"},
        {8150, "Parcelamento Especial - Pagamento Antecipado - Referência", "2"},
        {8168, "Parcelamento Especial - Pagamento Mensal - Referência", "2"},
        {8176, "Parcelamento Especial - Prestação em Atraso - Referência", "2"},
        {8206, "Parcelamento Especial - Pessoa Física - Referência", "2"},
        {8257, "Parcelamento Especial - Reparcelamento - Referência", "2"},
        {2003, "Empresas Optantes pelo SIMPLES - CNPJ", "3"},
        {2011, "Empresas Optantes pelo SIMPLES - Recolhimento sobre Reclamatória Trabalhista - CNPJ", "3"},
        {2020, "Empresas Optantes pelo SIMPLES - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
        {2100, "Empresas em Geral CNPJ", "3"},
        {2119, "Empresas em Geral - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
        {2305, "Entidades Filantrópicas com isenção total ou parcial - CNPJ", "3"},
        {2402, "Órgãos do Poder Público - CNPJ", "3"},
        {2437, "Órgãos do Poder Público - Recolhimento sobre Aquisição de Produto Rural - CNPJ", "3"},
        {2445, "Órgãos do Poder Público - Recolhimento sobre Contratação de Transportador Autônomo - CNPJ", "3"},
        {2500, "Recolhimento sobre Receita Bruta de Espetáculos Desportivos e Patrocínio - CNPJ", "3"},
        {2607, "Recolhimento sobre a Comercialização de Produto Rural CNPJ", "3"},
        {2615, "Recolhimento sobre a Comercialização de Produto Rural - Recolhimento exclusivo para o SENAR - CNPJ", "3"},
        {2631, "Contribuição retida sobre a NF/Fatura da Empresa Prestadora de Serviço CNPJ", "3"},
        {2640, "Contribuição retida sobre a NF/Fatura da Prestadora de Serviço - Órgão do Poder Público - CNPJ", "3"},
        {2909, "Reclamatória Trabalhista - CNPJ", "3"},
        {2917, "Reclamatória Trabalhista - Recolhimento exclusivo para Outras Entidades - CNPJ", "3"},
        {3000, "Recolhimento de ACAL - CNPJ", "3"},
        {4103, "Pagamento de Débito - CNPJ", "3"},
        {4316, "Parcelamento de Débito - CNPJ", "3"},
        {5037, "Parcelamento de Débito - Programa de Recuperação Fiscal - CNPJ", "3"},
        {5045, "Parcelamento de Débito - Programa de Recuperação Fiscal - Prestação em Atraso - CNPJ", "3"},
        {5053, "Parcelamento de Débito - Órgão do Poder Público - CNPJ", "3"},
        {5061, "Parcelamento de Débito - Órgão do Poder Público - Prestação em Atraso - CNPJ", "3"},
        {5088, "Parcelamento de Débito - Entidades Desportivas - CNPJ", "3"},
        {5096, "Parcelamento de Débito - Entidades Desportivas - Prestação em Atraso - CNPJ", "3"},
        {5100, "Parcelamento de Débito - Empresa Optante pelo SIMPLES - CNPJ", "3"},
        {5118, "Parcelamento de Débito - Empresa Optante pelo SIMPLES - Prestação em Atraso - CNPJ", "3"},
        {5126, "Parcelamento de Débito - Reparcelamento - CNPJ", "3"},
        {5134, "Parcelamento de Débito - Reparcelamento - Prestação em Atraso - CNPJ", "3"},
        {6408, "Parcelamento de Débito - Pagamento Antecipado - CNPJ", "3"},
        {2208, "Empresas em Geral CEI", "6"},
        {2216, "Empresas em Geral - Recolhimento exclusivo para Outras Entidades - CEI", "6"},
        {2321, "Entidades Filantrópicas com isenção total ou parcial - CEI", "6"},
        {2429, "Órgãos do Poder Público - CEI", "6"},
        {2658, "Contribuição retida sobre a NF/Fatura da Empresa Prestadora de Serviço CEI", "6"},
        {2682, "Contribuição retida sobre a NF/Fatura da Prestadora de Serviço - Órgão do Poder Público - CEI", "6"},
        {2704, "Recolhimento sobre a Comercialização de Produto Rural - CEI", "6"},
        {2712, "Recolhimento sobre a Comercialização de Produto Rural - Recolhimento exclusivo para o SENAR - CEI", "6"},
        {2801, "Reclamatória Trabalhista - CEI", "6"},
        {2810, "Reclamatória Trabalhista - Recolhimento exclusivo para Outras Entidades - CEI", "6"},
        {3107, "Recolhimento de ACAL - CEI", "6"},
        {6432, "Parcelamento de Débito - CEI", "6"},
        {1007, "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1104, "Contribuinte Individual - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1120, "Contribuinte Individual - Recolhimento Mensal com dedução de 45% - NIT/PIS/PASEP", "7"},
        {1147, "Contribuinte Individual - Recolhimento Trimestral com dedução de 45% - NIT/PIS/PASEP", "7"},
        {1406, "Facultativo - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1457, "Facultativo - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1503, "Segurado Especial - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1554, "Segurado Especial - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1600, "Empregado Doméstico - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1651, "Empregado Doméstico - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1708, "Reclamatória Trabalhista - NIT/PIS/PASEP", "7"},
        {6467, "Parcelamento de Débito - NIT/PIS/PASEP", "7"},
        {6459, "Parcelamento de Débito - NB", "8"},
        {9008, "Devolução de Benefício NB (Preenchimento exclusivo pelo INSS)", "8"},
        {9016, "Devolução de Benefício - Pagamento Parcelado - NB", "8"},
        {4200, "Pagamento de Débito em Cobrança - Nº do Título", "9"},
        {4308, "Parcelamento de Débito em Cobrança - Nº do Título", "9"},
    };
    // The vector is a function-local static, filled on the first call and shared by later ones, so
    // callers may keep the reference. FormCreate turns each entry into one SELECT from dual:
    // {2100, "Empresas em Geral CNPJ", "3"} becomes SELECT 2100, 'Empresas em Geral CNPJ', '3'
    // with the column aliases added.
    return c;
}

// Finds the bank to credit in a fixed order: the one stored on the instruction, then the one on
// the supplier's register, then the one of the supplier's active current account with the lowest
// id. With nothing stored, 237 on the register and 341 on the account, the result is 237. Needs
// the parameters titulo and titulo_modalidade, which bancoDoFornecedor binds.
QStringList SqlBancoFornecedor()
{
    // MIN without GROUP BY makes the inner select give exactly one value, null when the
    // instruction is not stored yet, so NVL can move on to the next source. The PC subselect
    // reduces the active accounts to one per entity, which keeps the joins from multiplying the
    // title's row, and the left joins keep a title whose supplier has no account.
    return {QStringLiteral("SELECT ") + QString::fromLatin1(Tag) +
                QStringLiteral(" NVL((SELECT MIN(X.CODIGO_BANCO_FORNECEDOR) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE X"),
            QStringLiteral("              WHERE X.ID_TITULO_PAGAR_MODALIDADE = :titulo_modalidade),"),
            QStringLiteral("            NVL(F.CODIGO_BANCO, CCE.CODIGO_BANCO)) CODIGO_BANCO_FORNECEDOR"),
            QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T"),
            QStringLiteral(" INNER JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"),
            QStringLiteral("  LEFT JOIN (SELECT C.ID_ENTIDADE, MIN(C.ID_CONTA_CORRENTE_ENTIDADE) ID_CONTA_CORRENTE_ENTIDADE"),
            QStringLiteral("               FROM KALVO_FIN.CONTA_CORRENTE_ENTIDADE C WHERE C.ATIVA = 1 GROUP BY C.ID_ENTIDADE) PC"),
            QStringLiteral("    ON PC.ID_ENTIDADE = F.ID_ENTIDADE"),
            QStringLiteral("  LEFT JOIN KALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = PC.ID_CONTA_CORRENTE_ENTIDADE"),
            QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo")};
}

// Gives the one editor window, creating it on first use. Callers must not delete it: it lives
// until the detail window is destroyed, and the state of the previous title is still in it when it
// is shown again, which is why FormShow resets so much.
TF_Titulo_Pagar_Detalhe_Modalidade* Editor()
{
    if (F_Titulo_Pagar_Detalhe_Modalidade) return F_Titulo_Pagar_Detalhe_Modalidade;
    // A window of its own that goes with the detail (not a child: the detail's own look-ups by
    // name and its read-only lock stay within the detail).
    auto* e = createForm(F_Titulo_Pagar_Detalhe_Modalidade);
    // The editor has no parent to delete it, so its life is tied to the detail's destroyed signal
    // here. Passing e as the context object drops the connection if the editor goes first, so it
    // is not deleted twice. The destructor then resets the global pointer, and the next call
    // builds a new window.
    if (QObject* d = plat::db::findComponent(QString::fromLatin1(NomeDetalhe))) QObject::connect(d, &QObject::destroyed, e, [e] { delete e; });
    return e;
}

// ---- the form ----

Query* TF_Titulo_Pagar_Detalhe_Modalidade::linhasDoDetalhe()
{
    // Looked up by its full name on each call rather than kept, so no pointer to a destroyed
    // detail is held. The result is null when the detail is not there or its dataset is not a
    // Query.
    return dynamic_cast<Query*>(plat::db::findDataSet(QString::fromLatin1(NomeDetalhe) + QStringLiteral(".Q_Titulo_Modalidade")));
}

// The order of the steps matters. The data-source loops and ligaEventos work on controls found by
// type or name, so criaComponentes and criaAbas have to run before them; a control created later
// would stay without data and without handlers.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(QWidget* owner, const QString& name)
    : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Modalidade de Pagamento"));
    criaComponentes();
    B_AtualizaCadForn = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("B_AtualizaCadForn"),
                                                     QStringLiteral("&Atualizar Fornecedor"),
                                                     QStringLiteral("Atualizar dados de conta corrente no cadastro do fornecedor"));
    B_Leitor = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("B_Leitor"),
                                            QStringLiteral("&Leitor"),
                                            u("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"));
    B_AtualizaCadForn->setFixedWidth(150);

    QVBoxLayout* corpo = C_Global_Form::LayoutTela(*this);
    PanelBanco = new Panel(this);
    PanelBanco->setObjectName(QStringLiteral("PanelBanco"));
    auto* lb = new QHBoxLayout(PanelBanco);
    lb->addWidget(new Label(QStringLiteral("Banco"), PanelBanco));
    DBEdit2 = new DbEdit(PanelBanco);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setDataField(QStringLiteral("CODIGO_BANCO_MODALIDADE"));
    DBEdit2->setMaximumWidth(60);
    lb->addWidget(DBEdit2);
    SpeedButton6 = new ToolButton(QStringLiteral("..."), PanelBanco);
    SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
    SpeedButton6->setHint(QStringLiteral("Pesquisa Banco"));
    // A button that takes no focus leaves it in DBEdit2 when clicked. Otherwise the click would
    // first fire DBEdit2's exit, which looks up the bank and can stop with an error message before
    // the search even opens.
    SpeedButton6->setFocusPolicy(Qt::NoFocus);
    lb->addWidget(SpeedButton6);
    SpeedButton7 = new ToolButton(QStringLiteral("+"), PanelBanco);
    SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    SpeedButton7->setHint(QStringLiteral("Cadastrar Bancos"));
    SpeedButton7->setFocusPolicy(Qt::NoFocus);
    lb->addWidget(SpeedButton7);
    DBText2 = new DbText(PanelBanco);
    DBText2->setObjectName(QStringLiteral("DBText2"));
    DBText2->setDataField(QStringLiteral("BANCO_MODALIDADE"));
    lb->addWidget(DBText2, 1);
    corpo->addWidget(PanelBanco);
    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    corpo->addWidget(PageControl1, 1);
    criaAbas();
    resize(980, 560);

    // Every data control edits the detail's rows; the Santander observation is the title's.
    plat::db::DataSource* linhas = plat::db::findDataSource(QString::fromLatin1(NomeDetalhe) + QStringLiteral(".DS_Titulo_Modalidade"));
    FonteDaLinha = linhas;
    plat::db::DataSource* tituloFonte = plat::db::findDataSource(QStringLiteral("F_Titulo_Pagar.DS_TituloPagar"));
    // An edit that already has a source from criaAbas keeps it; the loops for the other kinds of
    // control set the source whatever was there before.
    for (DbEdit* e : todos<DbEdit>())
        if (!e->dataSource()) e->setDataSource(linhas);
    for (DbMemo* m : todos<DbMemo>()) m->setDataSource(linhas);
    for (DbRadioGroup* g : todos<DbRadioGroup>()) g->setDataSource(linhas);
    for (DbComboBox* c : todos<DbComboBox>()) c->setDataSource(linhas);
    for (DbLookupCombo* c : todos<DbLookupCombo>()) c->setDataSource(linhas);
    for (DbCheckBox* c : todos<DbCheckBox>()) c->setDataSource(linhas);
    // The dynamic property fonteTitulo marks the texts that show a title column. A control without
    // the property yields an invalid QVariant, which toBool reads as false, so it falls to the
    // instruction row.
    for (DbText* t : todos<DbText>()) t->setDataSource(t->property("fonteTitulo").toBool() ? tituloFonte : linhas);

    ligaEventos();
    // The handler already present is kept and run first, so FormCreate adds to it instead of
    // replacing it. onShow below is replaced outright, because FormShow calls the base class's
    // show itself at the point where it needs it.
    auto criacao = onCreate;
    onCreate = [this, criacao](Form& f) {
        if (criacao) criacao(f);
        FormCreate();
    };
    onShow = [this](Form&) { FormShow(); };
}

TF_Titulo_Pagar_Detalhe_Modalidade::~TF_Titulo_Pagar_Detalhe_Modalidade()
{
    // The test keeps the destruction of some other instance from clearing the pointer to the one
    // in use.
    if (F_Titulo_Pagar_Detalhe_Modalidade == this) F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
}

// Creates the queries and their sources without opening them. The object names are set because
// datasets and sources are looked up by name in this program, and the bank lists take the bank
// through the parameter codigo_banco, which has to be bound before opening.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaComponentes()
{
    auto consulta = [this](const char* nome, const QStringList& sql) {
        auto* q = new Query(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->sql.assign(sql);
        return q;
    };
    auto fonte = [this](const char* nome, Query* q) {
        auto* s = new plat::db::DataSource(this);
        s->setObjectName(QString::fromLatin1(nome));
        s->setDataSet(q);
        return s;
    };
    Q_EmpresaLocal = consulta("Q_EmpresaLocal", {QStringLiteral("select e.cgc,"), QStringLiteral("e.razao_social,"),
                                                 QStringLiteral("e.tipo_pessoa"), QStringLiteral("from kalvo_fis.empresa e"),
                                                 QStringLiteral("where e.codigo_empresa = :codigo_empresa")});
    Q_ModalidadePagFor = consulta("Q_ModalidadePagFor",
                                  {QStringLiteral("select modalidade_pagamento, descricao_modalidade, codigo_banco, tipo, eviar_observacao"),
                                   QStringLiteral("  from kalvo_fin.v_descricao_modalidade_pagto"),
                                   QStringLiteral(" where codigo_banco = :codigo_banco"),
                                   QStringLiteral(" order by descricao_modalidade")});
    Q_FinalidadeDocPagto = consulta("Q_FinalidadeDocPagto",
                                    {QStringLiteral("select finalidade_doc, descricao_finalidade_doc, codigo_banco"),
                                     QStringLiteral("  from kalvo_fin.v_finalidade_doc_pagto where codigo_banco = :codigo_banco")});
    Q_CompTipoServicoPagto = consulta("Q_CompTipoServicoPagto",
                                      {QStringLiteral("select comp_tipo_servico, descricao_comp_tipo_servico, codigo_banco"),
                                       QStringLiteral("  from kalvo_fin.v_comp_tipo_servico_pagto where codigo_banco = :codigo_banco")});
    Q_FinalidadeTedPagto = consulta("Q_FinalidadeTedPagto",
                                    {QStringLiteral("select finalidade_ted, descricao_finalidade_ted, codigo_banco"),
                                     QStringLiteral("  from kalvo_fin.v_finalidade_ted_pagto where codigo_banco = :codigo_banco")});
    DS_ModalidadePagFor = fonte("DS_ModalidadePagFor", Q_ModalidadePagFor);
    DS_FinalidadeDocPagto = fonte("DS_FinalidadeDocPagto", Q_FinalidadeDocPagto);
    DS_CompTipoServicoPagto = fonte("DS_CompTipoServicoPagto", Q_CompTipoServicoPagto);
    DS_FinalidadeTedPagto = fonte("DS_FinalidadeTedPagto", Q_FinalidadeTedPagto);
    // Starts without a statement, since its text depends on the layout fields of the chosen
    // bar-code type and is built anew for each layout.
    Q_Grid = consulta("Q_Grid", {});
    // The grid's rows are constants selected from DUAL, so there is no table behind them to
    // update. Cached updates keep the typed values in memory, and they reach the instruction
    // through SetaValorCampoBoleto instead.
    Q_Grid->cachedUpdates = true;
    Upd_Grid = new plat::db::UpdateSql(this);
    Upd_Grid->setObjectName(QStringLiteral("Upd_Grid"));
    Q_Grid->setUpdateObject(Upd_Grid);
    DS_Grid = fonte("DS_Grid", Q_Grid);
}

// Controls are found by the names given in criaAbas, so renaming one there means changing it here
// too. The layout groups are recognised by their title " Tipo Lay-Out ", both outer blanks
// included: a changed caption would silently lose its LayoutClick handler.
void TF_Titulo_Pagar_Detalhe_Modalidade::ligaEventos()
{
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    // The menu item follows the button's state, so a save that the toolbar does not offer cannot
    // be started from the menu either.
    Grava1->onClick = [this](MenuItem&) { if (B_Grava->isEnabled()) B_GravaClick(); };
    events(B_AtualizaCadForn).onClick = [this](QWidget*) { B_AtualizaCadFornClick(); };
    events(SpeedButton6).onClick = [this](QWidget*) { SpeedButton6Click(); };
    events(SpeedButton7).onClick = [this](QWidget*) { SpeedButton7Click(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit2KeyDown(key); };
    PageControl1->onChange = [this](PageControl&) { runHandler(this, [this] { PageControl1Change(); }); };
    TabBrasil->onShow = [this](TabSheet&) {
        if (auto* g = ctl<QWidget>("rgTipoPessoaBB")) { QFont f = g->font(); f.setBold(false); g->setFont(f); }
    };
    TabReal->onShow = [this](TabSheet&) {
        if (auto* g = ctl<QWidget>("rgTipoPessoaReal")) { QFont f = g->font(); f.setBold(false); g->setFont(f); }
    };
    // Bold from the start, this group goes back to normal weight when one of the tabs listed below
    // is shown.
    if (auto* g = ctl<QWidget>("rgTipoServicoReal")) { QFont f = g->font(); f.setBold(true); g->setFont(f); }
    for (const char* n : {"TabCreditoCCBB", "TabCreditoCCReal", "TabCreditoCCUnb", "TabCreditoCCItau", "TabCreditoCCSantander",
                          "TabCreditoCCBradesco"})
        if (auto* t = ctl<TabSheet>(n))
            t->onShow = [this](TabSheet&) {
                for (const char* g : {"rgCamaraCompensacaoReal", "rgTipoServicoReal"})
                    if (auto* w = ctl<QWidget>(g)) { QFont f = w->font(); f.setBold(false); w->setFont(f); }
            };

    // The fixed selectors.
    const struct { const char* nome; void (TF_Titulo_Pagar_Detalhe_Modalidade::*handler)(); } seletores[] = {
        {"DBComboBox1", &TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox1Change},
        {"DBComboBox2", &TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox2Change},
        {"dbFormaLancamento", &TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoChange},
        {"dbFormaLancamentoReal", &TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoRealChange},
        {"dbFormaLancamentoUnb", &TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoUnbChange},
        {"dbFormaLancamentoCtb", &TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoCtbChange},
        {"dbFormaLancamentoItau", &TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoItauChange},
        {"dbFormaLancamentoSantander", &TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoSantanderChange},
        {"DBCBFormaLancamentoBradesco", &TF_Titulo_Pagar_Detalhe_Modalidade::DBCBFormaLancamentoBradescoChange},
    };
    for (const auto& s : seletores) {
        // Copied into a local so that the lambda captures the member pointer by value. The table
        // is local to this method and gone by the time an event fires, so a captured reference to
        // its entry would dangle.
        auto h = s.handler;
        events(ctl<QWidget>(s.nome)).onChange = [this, h](QWidget*) { (this->*h)(); };
    }
    for (const char* n : {"DBComboBox1", "DBComboBox2"})
        events(ctl<QWidget>(n)).onKeyDown = [](QWidget*, int& key, Qt::KeyboardModifiers) { key = 0; };
    // The database-driven selectors: only the user's choice runs the change (a list re-opened
    // for another bank is no choice).
    for (const char* n : {"cmbBanrisulModalidade", "cmbSafraModalidade", "cmbSofisaModalidade", "DBLkC_ModalidadeSicoob"}) {
        // The same handler serves the four lists and receives the combo itself to tell them apart.
        // An empty key means no modality is selected, so the change is not run.
        auto* c = ctl<DbLookupCombo>(n);
        connect(c, &QComboBox::activated, this, [this, c] {
            if (c->keyValue().isEmptyOrNull()) return;
            runHandler(this, [&] { SeletorBancoChange(c); });
        });
    }
    // The FGTS boxes.
    for (const char* n : {"ckPagFGTSBB", "ckPagFGTSReal", "ckPagFGTSSofisa", "ckPagFGTSSicoob"})
        if (auto* c = ctl<QWidget>(n)) events(c).onClick = [this](QWidget*) { AjustaTelaModalidade(); };
    // Layout choices.
    for (RadioGroup* g : todos<RadioGroup>())
        if (g->title() == u" Tipo Lay-Out ") events(g).onClick = [this, g](QWidget*) { LayoutClick(g); };
    events(ctl<QWidget>("AdrockRadioGroup2")).onClick = [this](QWidget*) { AdrockRadioGroup2Click(); };
    events(ctl<QWidget>("AdrockRadioGroup2")).onExit = [this](QWidget*) { AdrockRadioGroup2Exit(); };
    events(ctl<QWidget>("AdrockRadioGroup3")).onExit = [this](QWidget*) { AdrockRadioGroup3Exit(); };
    regrasDeCampo();
    // The layout-field grid.
    Q_Grid->beforeInsert = [](plat::db::DataSet&) { plat::abortSilently(); };
    Q_Grid->beforeScroll = [this](plat::db::DataSet&) { Q_GridBeforeScroll(); };
    Q_Grid->afterScroll = [this](plat::db::DataSet&) { Q_GridAfterScroll(); };
    events(ctl<QWidget>("DBEdit184")).onExit = [this](QWidget*) { DBEdit184Exit(); };
    // Also supplies the exit handlers of tax-code fields such as DBEdit11, for which regrasDeCampo
    // sets just the key handler.
    LigaCodigosDeBarras(*this);
}

// ---- the row ----

Query* TF_Titulo_Pagar_Detalhe_Modalidade::linha() const
{
    // The base class's row narrowed to a Query. It is null when there is no row dataset or it is
    // of another kind, so callers other than those guarded by editando have to test it.
    return dynamic_cast<Query*>(TF_DetailGrid2::linha());
}

// The title lives in the window F_Titulo_Pagar and is looked up by name on each call; null when
// that window or its query is not found.
Query* TF_Titulo_Pagar_Detalhe_Modalidade::titulo() const
{
    return dynamic_cast<Query*>(plat::db::findDataSet(QStringLiteral("F_Titulo_Pagar.Q_TituloPagar")));
}

// Reads as null without a row, on a closed dataset and for a column the dataset lacks. A misspelt
// column name therefore raises no error: it looks like an empty value.
Variant TF_Titulo_Pagar_Detalhe_Modalidade::campo(const char* nome) const
{
    Query* l = linha();
    Field* f = l && l->active() ? l->findField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->value() : Variant::null();
}

QString TF_Titulo_Pagar_Detalhe_Modalidade::texto(const char* nome) const
{
    const Variant v = campo(nome);
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// A text of blanks counts as empty here, while texto returns it unchanged: for "  " vazio is true
// and texto gives the two blanks.
bool TF_Titulo_Pagar_Detalhe_Modalidade::vazio(const char* nome) const { return texto(nome).trimmed().isEmpty(); }

double TF_Titulo_Pagar_Detalhe_Modalidade::numero(const char* nome) const
{
    bool ok = false;
    const double v = texto(nome).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

// Does not put a browsed row into edit: the call then simply has no effect, and a caller that must
// write has to call edit() first, as SpeedButton6Click does. An empty value clears the column to
// null, and a column the dataset lacks is skipped.
void TF_Titulo_Pagar_Detalhe_Modalidade::define(const char* nome, const Variant& v)
{
    if (!editando()) return;
    if (Field* f = linha()->findField(QString::fromLatin1(nome))) {
        if (v.isEmptyOrNull()) f->clear();
        else f->setValue(v);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::limpa(const char* nome)
{
    if (!editando()) return;
    if (Field* f = linha()->findField(QString::fromLatin1(nome))) f->clear();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::limpa(std::initializer_list<const char*> nomes)
{
    for (const char* n : nomes) limpa(n);
}

// The counterpart of campo for the title, with the same rule: no title, a closed query or an
// unknown column reads as null.
Variant TF_Titulo_Pagar_Detalhe_Modalidade::doTitulo(const char* nome) const
{
    Query* t = titulo();
    Field* f = t && t->active() ? t->findField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->value() : Variant::null();
}

bool TF_Titulo_Pagar_Detalhe_Modalidade::inserindo() const
{
    Query* l = linha();
    return l && l->state() == DataSetState::Insert;
}
bool TF_Titulo_Pagar_Detalhe_Modalidade::modificando() const
{
    Query* l = linha();
    return l && l->state() == DataSetState::Edit;
}
// True in the insert and edit states alone; without a row both tests are false. define and limpa
// rely on this check before they use the row without a null test.
bool TF_Titulo_Pagar_Detalhe_Modalidade::editando() const { return inserindo() || modificando(); }
// 0 stands for no bank, since numero gives 0 for an empty column.
int TF_Titulo_Pagar_Detalhe_Modalidade::banco() const { return int(numero("CODIGO_BANCO_MODALIDADE")); }
// The text is neither trimmed nor converted, so comparisons such as with "45" need the exact
// characters.
QString TF_Titulo_Pagar_Detalhe_Modalidade::modalidade() const { return texto("MODALIDADE_PAGAMENTO"); }

// ---- creation ----

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate()
{
    QStringList partes;
    bool primeira = true;
    // Doubles single quotes so that a text stays one SQL literal: d'Oeste becomes 'd''Oeste'. The
    // parameter is taken by value because replace changes the string in place.
    auto aspas = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    for (const CodigoGps& c : CodigosGps()) {
        // The first arg call puts the tag or nothing into %1 and the second the code into %2. Both
        // texts go in with one call, which fills %3 and %4 in a single pass, so a percent sign
        // inside a description, as in "dedução de 45%", is not searched for markers.
        partes << QStringLiteral("SELECT %1%2 \"Código\", %3 \"Descrição\", %4 \"Tipo documento\" FROM dual")
                      .arg(primeira ? QString::fromLatin1(Tag) + u' ' : QString())
                      .arg(c.codigo)
                      .arg(aspas(u(c.descricao)), aspas(QString::fromLatin1(c.tipoDocumento)));
        primeira = false;
    }
    // The ORDER BY closes the whole union and refers to the alias given in its first branch. It
    // sorts by document type only, so the order of codes within one type is not fixed.
    SQL_TipoDocUnb = partes.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY \"Tipo documento\"");
    static const char* const filiais[][2] = {
        {"001", "SÃO PAULO"}, {"003", "RIO DE JANEIRO"}, {"004", "CAMPINAS"}, {"006", "RECIFE"},
        {"007", "SALVADOR"},  {"008", "BRASILIA"},       {"009", "BELO HORIZONTE"}, {"010", "CURITUBA"},
        {"011", "PORTO ALEGRE"}, {"016", "RIBEIRÃO PRETO"}, {"021", "CAMPO GRANDE"},
    };
    partes.clear();
    primeira = true;
    for (const auto& f : filiais) {
        // Branch codes are quoted, unlike the GPS codes above: as the text '001' the leading zeros
        // survive, as a number they would be lost.
        partes << QStringLiteral("SELECT %1%2 \"Código\", %3 \"Filial\" FROM dual")
                      .arg(primeira ? QString::fromLatin1(Tag) + u' ' : QString(), aspas(QString::fromLatin1(f[0])), aspas(u(f[1])));
        primeira = false;
    }
    SQL_FilialCitiBank = partes.join(QStringLiteral(" UNION ALL "));
    // The markers stand inside quotes, so they are part of text constants and not SQL comments.
    // The grid builder searches for them and puts bound parameters in their place, which means
    // their spelling must match on both sides.
    SQL_Boleto = QStringLiteral("SELECT ") + QString::fromLatin1(Tag) +
                 QStringLiteral(" '/*DESCRICAO_CAMPO*/' DESCRICAO_CAMPO, '/*VALOR_CAMPO*/' VALOR_CAMPO, '/*NOME_CAMPO*/' NOME_CAMPO FROM DUAL");
}

// ---- showing ----

void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow()
{
    // 1.
    FirstTabField = DBEdit2;
    // If the detail's query cannot be found, the table from before stays in place.
    if (Query* linhas = linhasDoDetalhe()) MainTable = linhas;
    B_Novo->setEnabled(true);
    // 2.
    if (modificando()) leiaute_pagfor_ = texto("LEIAUTE_PAGFOR");
    // 3.
    if (auto* p = ctl<QWidget>("pnlPagadorItau")) p->setVisible(false);
    // 4. - 5.
    MostraTabBanco();
    TF_DetailGrid2::FormShow();
    // 6.
    Q_Grid->close();
    // Kept in a local, so steps 7 and 14 test the same code even if the screen adjustments between
    // them touch the row.
    const QString c = modalidade();
    // 7.
    if (c != u"45" && c != u"47")
        if (auto* e = ctl<DbEdit>("DBEdit19"); e && !e->text().trimmed().isEmpty()) runHandler(this, [this] { DBEdit19Exit(); });
    // 8.
    for (const char* n : {"ed_Codigo_Barra", "edtCodBarHSBC", "edtCodBarBB", "edtCodBarReal", "edtCodBarUnb", "edtCodBarCtb",
                          "edtCodBarItau", "edtCodBarSantander", "edtCodBarBradesco"})
        if (auto* e = ctl<QLineEdit>(n)) e->clear();
    // These are plain RadioGroups, which the constructor's data binding passes over, so moving to
    // another row does not change them. Without the reset the choice made for the previous title
    // would still be set.
    for (const char* n : {"rg_Linha_Barra", "rgTipoLayoutHSBC", "rgTipoLayoutBB", "rgTipoLayoutReal", "rgTipoLayoutUnb", "rgTipoLayoutCtb",
                          "rgTipoLayoutItau", "rgTipoLayoutSantander", "rgTipoLayoutBradesco", "RdGTipoLayoutSicoob",
                          "RdGTipoLayoutTributosSicoob", "rgTipoLayoutSantanderCtaTriComCodigoBarra",
                          "rgTipoLayoutBradescoCtaTriComCodigoBarra"})
        if (auto* g = ctl<RadioGroup>(n)) g->setItemIndex(0);
    // 9.
    if (PageControl1->tabVisible(TabBradesco) && leiaute_pagfor_ != u"CNAB 240") MostraPaginaPagFor();
    else if (PageControl1->tabVisible(TabHSBC)) MostraPaginaHSBC();
    // 10.
    if (auto* pc = ctl<PageControl>("pgFormaLancBradesco")) pc->setTabVisible(ctl<TabSheet>("TabPix"), false);
    // 11. - 12.
    SetaModalidadeBrasil();
    AjustaTelaModalidade();
    // 13.
    if (inserindo()) padroesDoFornecedor();
    // 14.
    if (c == u"45" || (c == u"47" && modificando())) {
        // For "45" the account columns are emptied even though padroesDoFornecedor may just have
        // filled them on a new row, so this has to stay after step 13. "47" is cleared only on a
        // row in edit. On a browsed row limpa does nothing, so just viewing an instruction leaves
        // its values alone.
        limpa({"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
               "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
        // The two codes keep opposite data: "45" goes by TIPO_CHAVE and CHAVE_PIX and loses the QR
        // code, while "47" keeps PIX_QRCODE and loses the key.
        if (c == u"45") limpa("PIX_QRCODE");
        else limpa({"TIPO_CHAVE", "CHAVE_PIX"});
    }
    // 15.
    const Variant outro = doTitulo("CODIGO_FAVORECIDO");
    const bool temOutro = !outro.isEmptyOrNull() && outro.toDouble() > 0;
    // The button writes to the title's CODIGO_FORNECEDOR. When the title names a different payee,
    // the account on the row is not that supplier's, so the write-back is switched off.
    B_AtualizaCadForn->setEnabled(outro.isEmptyOrNull() || outro.toDouble() == 0);
    // 16.
    AbreLeitorCodBar();
    // 17. (What a previous title's payee locked is unlocked for a title without one: the editor
    // is reused from title to title.)
    for (QPointer<QWidget>& w : travados_)
        if (w) {
            // Each kind of control is released the way it was locked: edits lose read-only and get
            // their colour back, radio groups lose their flag, and the rest, the search buttons,
            // are enabled. The list holds QPointers, so a control destroyed meanwhile reads as
            // null and is passed over.
            if (auto* e = dynamic_cast<DbEdit*>(w.data())) {
                e->setReadOnly(false);
                setColor(e, colors::window());
            } else if (auto* g = dynamic_cast<DbRadioGroup*>(w.data())) {
                g->readOnly = false;
            } else {
                w->setEnabled(true);
            }
        }
    travados_.clear();
    if (temOutro) {
        for (const char* n : {"SpeedButton29", "SpeedButton2", "SpeedButton8", "psqBancoBB1", "psqBancoReal1", "psqBancoUnb1", "psqBancoCtb1",
                              "psqBancoItau1", "psqBancoSantander1", "psqBancoBradesco"})
            if (auto* b = ctl<QWidget>(n)) {
                b->setEnabled(false);
                travados_ << b;
            }
        static const QStringList travados{QStringLiteral("CODIGO_BANCO_FORNECEDOR"), QStringLiteral("CODIGO_AGENCIA_FORNECEDOR"),
                                          QStringLiteral("DIGITO_AGENCIA_FORNECEDOR"), QStringLiteral("DIGITO_CONTA_FORNECEDOR"),
                                          QStringLiteral("RAZAO_SOCIAL_FAVORECIDO"), QStringLiteral("CONTA_CORRENTE_FORNECEDOR"),
                                          QStringLiteral("CNPJ_CPF_FAVORECIDO")};
        for (DbEdit* e : todos<DbEdit>())
            if (travados.contains(e->dataField(), Qt::CaseInsensitive) && !e->isReadOnly()) {
                // Only edits that were not read-only yet are recorded in travados_. Those that are
                // read-only for another reason stay so when the next show releases the list.
                e->setReadOnly(true);
                travados_ << e;
            }
        for (DbEdit* e : todos<DbEdit>())
            if (e->isReadOnly()) setColor(e, colors::btnFace());
        for (DbRadioGroup* g : todos<DbRadioGroup>())
            if (g->dataField().compare(QStringLiteral("TIPO_PESSOA_FAVORECIDO"), Qt::CaseInsensitive) == 0 && !g->readOnly) {
                g->readOnly = true;
                travados_ << g;
            }
    }
    // 18.
    NovoCodBanco = numero("CODIGO_BANCO_FORNECEDOR");
}

// Proposes the supplier's bank, branch and account on a new instruction. Only empty columns are
// filled, so what the row already holds wins over the register, and each column has its own
// look-up so that one failure does not stop the others.
void TF_Titulo_Pagar_Detalhe_Modalidade::padroesDoFornecedor()
{
    const Variant fornecedor = doTitulo("CODIGO_FORNECEDOR");
    const struct { const char* campo; const char* coluna; } pares[] = {
        {"CODIGO_BANCO_FORNECEDOR", "codigo_banco"},
        {"CONTA_CORRENTE_FORNECEDOR", "conta_corrente_fornecedor"},
        {"DIGITO_CONTA_FORNECEDOR", "digito_conta_corrente"},
        {"CODIGO_AGENCIA_FORNECEDOR", "codigo_agencia"},
        {"DIGITO_AGENCIA_FORNECEDOR", "digito_agencia"},
    };
    for (const auto& p : pares) {
        if (!vazio(p.campo)) continue;
        try {
            const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.Fornecedor"), QString::fromLatin1(p.coluna),
                                                  QStringLiteral("Codigo_Fornecedor"), QString(), fornecedor);
            // A null from the register is not written, so the column stays as it was.
            if (!v.isEmptyOrNull()) define(p.campo, v);
        } catch (const std::exception&) {
            // A value the row cannot take is left out; the others still come.
        }
    }
}

// ---- the paying bank ----

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2KeyDown(int& key)
{
    if (key == Qt::Key_F3) SpeedButton6->click();
}

// Lets the user choose among the banks that have REMESSA_PAGAMENTO_ELETRONICO set, the same
// condition DBEdit2Exit applies, so that a bank chosen here is also found there.
void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton6Click()
{
    if (!C_PesquisaGlobal::F_PesquisaGlobal) createForm(C_PesquisaGlobal::F_PesquisaGlobal);
    C_PesquisaGlobal::TF_PesquisaGlobal& p = *C_PesquisaGlobal::F_PesquisaGlobal;
    p.Query->close();
    p.Query->sql.assign({QStringLiteral("Select ") + QString::fromLatin1(Tag) + QStringLiteral(" Nome \"Nome\", Codigo_Banco \"Código\""),
                         QStringLiteral("  From Kalvo_Fin.Banco"),
                         QStringLiteral(" WHERE REMESSA_PAGAMENTO_ELETRONICO is not null and Nome like :wordsearch ")});
    // Counts from 1: the second column of the select, Codigo_Banco, is what Open returns, while
    // the name is there for the user to search by.
    p.ResultField = 2;
    p.WordSearch = true;
    const Variant v = p.Open();
    if (v.isEmptyOrNull()) return;
    // define ignores a row that is only browsed, so the row has to be in edit before the chosen
    // bank is stored. Leaving the search without a choice returned above and does not start an
    // edit.
    if (!editando()) linha()->edit();
    define("CODIGO_BANCO_MODALIDADE", v);
    // Setting the column from code moves no focus, so the exit rule that loads the layout and tab
    // is called directly.
    DBEdit2Exit();
}

// Works out the bank to credit and its name for the current row. When the statement finds no row,
// both columns stay as they are.
void TF_Titulo_Pagar_Detalhe_Modalidade::bancoDoFornecedor()
{
    Query q;
    q.sql.assign(SqlBancoFornecedor());
    q.params.byName(QStringLiteral("titulo")).setValue(texto("SEQUENCIAL_TITULO_PAGAR"));
    q.params.byName(QStringLiteral("titulo_modalidade")).setValue(texto("ID_TITULO_PAGAR_MODALIDADE"));
    q.open();
    if (q.isEmpty()) return;
    const Variant b = q.field(0).value();
    auto* e = ctl<DbEdit>("DBEdit19");
    const bool travado = e && e->isReadOnly();
    // A new row takes the found bank only into an empty column. A row in edit takes it whatever
    // the column holds, the statement itself preferring the bank already stored. If DBEdit19 is
    // read-only, as after the payee lock in FormShow, the code is left alone.
    if (!travado && ((inserindo() && vazio("CODIGO_BANCO_FORNECEDOR")) || modificando())) define("CODIGO_BANCO_FORNECEDOR", b);
    const Variant nb = campo("CODIGO_BANCO_FORNECEDOR");
    // Read back from the row after the step above, so the name belongs to the code the row really
    // holds, whether changed or not. Without a code the name is cleared.
    define("BANCO_CREDITO", nb.isEmptyOrNull() ? Variant::null()
                                               : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QStringLiteral("NOME"),
                                                                     QStringLiteral("CODIGO_BANCO"), QString(), nb));
}

// Validates the paying bank and switches the screen to it. An empty or zero bank is not an error:
// the checks are skipped and only the tab is refreshed.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit()
{
    const Variant b = campo("CODIGO_BANCO_MODALIDADE");
    if (!b.isEmptyOrNull() && b.toDouble() != 0) {
        if (editando()) bancoDoFornecedor();
        const QString remessa = QStringLiteral(" REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL ");
        define("BANCO_MODALIDADE", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QStringLiteral("NOME"),
                                                       QStringLiteral("CODIGO_BANCO"), remessa, b));
        const Variant l = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"),
                                              QStringLiteral("CODIGO_BANCO"), remessa, b);
        // Takes the layout from the bank's register, whereas FormShow takes it from the row in
        // edit. FormShow compares it with "CNAB 240" to decide which Bradesco page is shown.
        leiaute_pagfor_ = l.isEmptyOrNull() ? QString() : l.toString();
        // A bank that does not exist, one without REMESSA_PAGAMENTO_ELETRONICO and one without a
        // layout all end here, since each leaves the text empty. The bank tabs are hidden and the
        // abort keeps MostraTabBanco from running for a bank that cannot be used.
        if (leiaute_pagfor_.trimmed().isEmpty()) {
            messageDlg(u("Banco não Localizado! Por favor, verifique!"), MsgType::Error);
            for (TabSheet* a : {TabBrasil, TabSantander, TabBradesco, TabBradescoCNAB240, TabItau, TabReal, TabHSBC, TabUnibanco,
                                TabCitibank, TbSSicoob, tabSafra})
                PageControl1->setTabVisible(a, false);
            plat::abortSilently();
        }
    }
    MostraTabBanco();
}

// ---- saving ----

void TF_Titulo_Pagar_Detalhe_Modalidade::Grava()
{
    // The checks concern bank 41, Banrisul, alone; an instruction of another bank goes straight to
    // the base class's save.
    if (banco() == 41) {
        const QString c = modalidade();
        // The code is a PIX transfer only when it is exactly "45".
        const bool pix = c == u"45";
        // Does not return: abortSilently throws after the message, so nothing is saved and each
        // check below can rely on the earlier ones having passed.
        auto recusa = [](const char* texto) {
            messageBox(u(texto), u(".:: Opção Não Disponível ::."), Btn::Ok, MsgType::Information);
            plat::abortSilently();
        };
        auto* camara = ctl<DbRadioGroup>("rgpBanrisulCamaraCompensacao");
        // Item indexes start at 0, so this is the third clearing option, accepted only together
        // with "45".
        if (camara && camara->itemIndex() == 2 && !pix)
            recusa("Atenção: Somente é permitido PIX para Forma de Lançamento = \"Transferências via PIX\"");
        if (pix) {
            auto* tipo = ctl<DbRadioGroup>("ckb_Banrisul_tipo_chave_pix");
            // A group that is missing counts like one without a choice: -1, which the next test
            // refuses.
            const int i = tipo ? tipo->itemIndex() : -1;
            if (i < 0)
                recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"Tipo PIX\" prenchido! "
                       "Por favor verifique");
            auto* chave = ctl<DbMemo>("edt_Banrisul_chave_pix");
            // The first four key types, indexes 0 to 3, need a key; from index 4 on the
            // instruction is saved without one. With index 2 and a key of blanks the save is
            // refused, with index 4 the same key passes. -1 cannot get here because it was refused
            // above.
            if (i < 4 && chave && chave->toPlainText().trimmed().isEmpty())
                recusa("Atenção: para Forma de Lançamento = \"Transferências via PIX\" é obrigatório o campo \"CHAVE PIX\" prenchido! "
                       "Por favor verifique");
        }
    }
    TF_DetailGrid2::Grava();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick()
{
    // A save need not move the focus out of the key field, for example when started from the menu,
    // so its exit rule is run here before the row is written.
    if (modalidade() == u"45") DBM_chave_pixExit();
    TF_DetailGrid2::B_GravaClick();
}

// ---- writing back to the supplier ----

namespace {

// A number typed in the row as the supplier's register keeps it; anything else fails.
Variant numeroDoCampo(const Variant& v)
{
    // Whole numbers are tried first and kept as 64-bit integers, because a double is exact only up
    // to about 16 digits. "0012345" gives 12345, "12.5" gives the double 12.5, and "123-4" or a
    // text of blanks throws, which the button's handler turns into its failure message.
    if (v.isEmptyOrNull()) return Variant::null();
    bool ok = false;
    const QString t = v.toString().trimmed();
    const qlonglong inteiro = t.toLongLong(&ok);
    if (ok) return Variant(std::int64_t(inteiro));
    const double d = t.toDouble(&ok);
    if (!ok) throw std::runtime_error("not a number: " + t.toStdString());
    return d;
}

// The statement in a transaction of its own: committed when it ran, rolled back otherwise.
long long executaGravando(Query& q)
{
    plat::db::Database* db = q.database();
    if (!db) throw std::runtime_error("no database");
    // Started before the try block, so a transaction that could not be opened is not rolled back.
    db->startTransaction();
    try {
        // Returns the number of rows changed. Zero rows is not an error at this level and is
        // committed too; the callers treat it as a missing supplier.
        const long long n = q.execSql();
        db->commit();
        return n;
    } catch (...) {
        db->rollback();
        throw;
    }
}

} // namespace

// Replaces the supplier's bank, branch, account and both check digits with those on the row. An
// empty numeric field is written as null, so it clears the supplier's value. The conversions run
// before the transaction opens, so a bad number stops everything with nothing written.
void TF_Titulo_Pagar_Detalhe_Modalidade::AtualizaContaFornecedor()
{
    Query q;
    q.sql.assign({QStringLiteral("UPDATE /*PRG #6018 */ kalvo_mat.fornecedor "), QStringLiteral("   SET codigo_banco = :banco, "),
                  QStringLiteral("       codigo_agencia = :agencia, "), QStringLiteral("       digito_agencia = :digito_agencia, "),
                  QStringLiteral("       conta_corrente_fornecedor = :conta, "), QStringLiteral("       digito_conta_corrente = :digito_conta "),
                  QStringLiteral(" WHERE codigo_fornecedor = :fornecedor ")});
    q.params.byName(QStringLiteral("fornecedor")).setValue(numeroDoCampo(doTitulo("CODIGO_FORNECEDOR")));
    q.params.byName(QStringLiteral("banco")).setValue(numeroDoCampo(campo("CODIGO_BANCO_FORNECEDOR")));
    q.params.byName(QStringLiteral("agencia")).setValue(numeroDoCampo(campo("CODIGO_AGENCIA_FORNECEDOR")));
    q.params.byName(QStringLiteral("conta")).setValue(numeroDoCampo(campo("CONTA_CORRENTE_FORNECEDOR")));
    // The check digits go in as text without conversion, so a letter is accepted as well as a
    // figure.
    q.params.byName(QStringLiteral("digito_agencia")).setValue(texto("DIGITO_AGENCIA_FORNECEDOR"));
    q.params.byName(QStringLiteral("digito_conta")).setValue(texto("DIGITO_CONTA_FORNECEDOR"));
    if (executaGravando(q) == 0) throw std::runtime_error("supplier not found");
    messageDlg(QStringLiteral("Dados atualizados!"), MsgType::Warning);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick()
{
    if (messageDlg(u("Confirma a atualização dos dados referente \r a banco, agência e conta-corrente no cadastro do fornecedor?"),
                   MsgType::Information, Btn::YesNo) != Result::Yes)
        return;
    const int b = banco();
    const QString c = modalidade();
    try {
        // The key is written only for banks 341, 237, 41 and 637 with code "45" or "47"; any other
        // combination writes the account. Bank 341 with "45" updates the key, bank 341 with "01"
        // the account, and bank 1 with "45" also the account.
        if ((b != 341 && b != 237 && b != 41 && b != 637) || (c != u"45" && c != u"47")) {
            AtualizaContaFornecedor();
        } else {
            // The key field's exit rule runs first, so that the key and its type are read from the
            // row after it has done its work.
            DBM_chave_pixExit();
            Query q;
            q.sql.assign({QStringLiteral("UPDATE /*PRG #6018 */ kalvo_mat.fornecedor "), QStringLiteral("   SET tipo_chave = :tipo_chave, "),
                          QStringLiteral("       chave_pix  = :chave_pix "), QStringLiteral(" WHERE codigo_fornecedor = :fornecedor ")});
            q.params.byName(QStringLiteral("tipo_chave")).setValue(texto("TIPO_CHAVE"));
            q.params.byName(QStringLiteral("chave_pix")).setValue(texto("CHAVE_PIX"));
            q.params.byName(QStringLiteral("fornecedor")).setValue(numeroDoCampo(doTitulo("CODIGO_FORNECEDOR")));
            if (executaGravando(q) == 0) throw std::runtime_error("supplier not found");
        }
    } catch (const plat::SilentAbort&) {
        // Passed on unchanged, so that a silent abort on the way does not bring up the failure
        // message below.
        throw;
    } catch (const std::exception&) {
        // A field that is not a number, a supplier that was not found and a database error all end
        // in this one message, and the abort stops whatever would follow the click.
        messageDlg(u(NaoAtualizou), MsgType::Warning);
        plat::abortSilently();
    }
}

// ---- field rules ----

void TF_Titulo_Pagar_Detalhe_Modalidade::regrasDeCampo()
{
    for (const char* n : {"DBEdit32", "DBEdit4", "edtSofisaFavorecido", "edtBanrisulFavorecido", "edtSafraFavorecido"})
        if (auto* e = ctl<QWidget>(n))
            events(e).onExit = [this](QWidget*) {
                if (!vazio("RAZAO_SOCIAL_FAVORECIDO")) define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
            };
    // Leaving one of these controls proposes "20", but only in an empty column; a value already
    // there is kept.
    for (const char* n : {"DBEdit5", "AdrockDBRadioGroup6"})
        if (auto* e = ctl<QWidget>(n))
            events(e).onExit = [this](QWidget*) {
                if (vazio("FINALIDADE_DOC")) define("FINALIDADE_DOC", QStringLiteral("20"));
            };
    // Ensures CAMPO_LIVRE holds "C" or "D" when the date is left, anything else becoming "C", and
    // then takes the user on to AdrockRadioGroup2 if it can receive the focus.
    events(ctl<QWidget>("AdrockDBDateTimeEdit4")).onExit = [this](QWidget*) {
        const QString c = texto("CAMPO_LIVRE");
        if (c != u"C" && c != u"D") define("CAMPO_LIVRE", QStringLiteral("C"));
        if (auto* g = ctl<QWidget>("AdrockRadioGroup2"); g && canFocus(g)) focusControl(g);
    };
    events(ctl<QWidget>("cxDBRadioGroup10")).onExit = [this](QWidget*) {
        auto* g = ctl<QWidget>("cxDBRadioGroup18");
        // isVisible is also false while the tab around the group is not showing, so the default
        // "01" is given only when the user can see and change it.
        if (!g || !g->isVisible()) return;
        if (vazio("TIPO_DOCUMENTO")) define("TIPO_DOCUMENTO", QStringLiteral("01"));
        if (canFocus(g)) focusControl(g);
    };
    // DBEdit11 (the HSBC INSS payment code) leaves through the tax-code handlers (LigaCodigosDeBarras).
    events(ctl<QWidget>("DBEdit11")).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3)
            if (auto* b = ctl<ToolButton>("SpeedButton9")) b->click();
    };
    events(ctl<QWidget>("rg_Linha_Barra")).onClick = [this](QWidget*) {
        auto* g = ctl<RadioGroup>("rg_Linha_Barra");
        // value() returns an empty text for an index outside the list, and no selection also
        // empties the label.
        if (auto* l = ctl<QLabel>("lb_Linha_Barra")) l->setText(g->itemIndex() >= 0 ? g->items().value(g->itemIndex()) : QString());
        if (vazio("CODIGO_BANCO_FORNECEDOR")) MontaGridCamposBoleto();
        else edBancoExit();
    };
    events(ctl<QWidget>("SpeedButton26")).onClick = [this](QWidget*) {
        if (auto* e = ctl<QLineEdit>("edtCodBarBradesco")) {
            e->clear();
            // The focus returns to the emptied field so that the next bar code can be entered at
            // once.
            if (canFocus(e)) focusControl(e);
        }
    };
}

void TF_Titulo_Pagar_Detalhe_Modalidade::Q_GridBeforeInsert() { plat::abortSilently(); }
// Runs while the cursor is still on the row being left, so a value typed there is handled before
// the grid moves away. The same call follows for the row reached, and again when DBEdit184 is
// left, since editing the last value need not be followed by a scroll.
void TF_Titulo_Pagar_Detalhe_Modalidade::Q_GridBeforeScroll() { SetaValorCampoBoleto(false); }
void TF_Titulo_Pagar_Detalhe_Modalidade::Q_GridAfterScroll() { SetaValorCampoBoleto(false); }
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit184Exit() { SetaValorCampoBoleto(false); }

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
