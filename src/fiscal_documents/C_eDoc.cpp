#include "fiscal_documents/C_eDoc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "platform/db/DataSource.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/core/Utf8.h"

namespace C_eDoc {

using namespace plat::ui;
using U_ControleTipoDocumento::TAbaDocumento;
using U_ControleTipoDocumento::TNFe;

namespace {

using plat::u;

template <class T>
T* nomeado(T* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

} // namespace

TF_eDocBase::TF_eDocBase(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    setCaption(QStringLiteral("Gerenciador e-Doc"));
    resize(997, 607);

    Q_NFe = nomeado(new plat::db::Query(this), "Q_NFe");
    Q_NFe->sql.assign({QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, NF.ESPECIE, NF.SERIE,"),
                       QStringLiteral("       NF.NOTA_FISCAL NUMERO_DOCUMENTO, NF.CHAVE_ACESSO, NF.SITUACAO,"),
                       QStringLiteral("       KALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO) SITUACAO_NOTA, NF.FORMA_EMISSAO,"),
                       QStringLiteral("       NF.USUARIO_CRIACAO, 1 SEL"),
                       QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF"),
                       QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal")});
    Q_NFe->cachedUpdates = true;
    DS_NFE = nomeado(new plat::db::DataSource(this), "DS_NFE");
    DS_NFE->setDataSet(Q_NFe);

    auto* corpo = nomeado(new QWidget(this), "PanelCorpo");
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);

    PageControl1 = nomeado(new PageControl(corpo), "PageControl1");
    PageControl1->setFixedHeight(225);
    TabSheetNFe = PageControl1->addSheet(QStringLiteral("TabSheetNFe"), QStringLiteral("NFe"));
    TabSheetCTe = PageControl1->addSheet(QStringLiteral("TabSheetCTe"), QStringLiteral("CTe"));
    TabSheetNFSe = PageControl1->addSheet(QStringLiteral("TabSheetNFSe"), QStringLiteral("NFSe"));
    TabSheetRomaneio = PageControl1->addSheet(QStringLiteral("TabSheetRomaneio"), QStringLiteral("Romaneio"));
    TabSheetOrdemCompra = PageControl1->addSheet(QStringLiteral("TabSheetOrdemCompra"), QStringLiteral("Ordem de Compra"));
    TabSheetViagem = PageControl1->addSheet(QStringLiteral("TabSheetViagem"), QStringLiteral("Viagem"));
    TabSheetMDFe = PageControl1->addSheet(QStringLiteral("TabSheetMDFe"), QStringLiteral("MDFe"));
    TabSheetDFe = PageControl1->addSheet(QStringLiteral("TabSheetDFe"), QStringLiteral(" DFe "));

    // The NF-e record as labelled fields.
    auto* g = new QGridLayout(TabSheetNFe);
    auto campo = [&](int linha, const char* rotulo, const char* nome, const char* coluna) {
        auto* t = nomeado(new DbText(TabSheetNFe), nome);
        t->setDataSource(DS_NFE);
        t->setDataField(QString::fromLatin1(coluna));
        g->addWidget(new Label(u(rotulo), TabSheetNFe), linha, 0);
        g->addWidget(t, linha, 1);
        return t;
    };
    DBTextNFeID = campo(0, "ID", "DBTextNFeID", "ID_NOTA_FISCAL");
    DBTextNFeDocumento = campo(1, "Documento", "DBTextNFeDocumento", "NUMERO_DOCUMENTO");
    DBTextNFeChave = campo(2, "Chave de Acesso", "DBTextNFeChave", "CHAVE_ACESSO");
    DBTextNFeSituacao = campo(3, "Situação", "DBTextNFeSituacao", "SITUACAO_NOTA");
    g->setColumnStretch(1, 1);
    g->setRowStretch(4, 1);
    v->addWidget(PageControl1);

    auto botao = [](QWidget* pai, QBoxLayout* l, const char* nome, const char* caption) {
        auto* b = nomeado(new Button(u(caption), pai), nome);
        l->addWidget(b);
        return b;
    };
    Panel4 = nomeado(new Panel(corpo), "Panel4");
    Panel4->setFixedHeight(30);
    auto* h4 = new QHBoxLayout(Panel4);
    h4->setContentsMargins(4, 2, 4, 2);
    b_InverterSelecao = botao(Panel4, h4, "b_InverterSelecao", "Inverter Seleção");
    b_DesmarcarTodos = botao(Panel4, h4, "b_DesmarcarTodos", "Desmarcar Todos");
    b_SelecionarTodos = botao(Panel4, h4, "b_SelecionarTodos", "Selecionar Todos");
    h4->addStretch(1);
    v->addWidget(Panel4);

    Panel1 = nomeado(new Panel(corpo), "Panel1");
    Panel1->setFixedHeight(212);
    auto* h1 = new QHBoxLayout(Panel1);
    auto* operacoes = new QVBoxLayout;
    operacoes->addWidget(new Label(u("Operações"), Panel1));
    btnEnvia = botao(Panel1, operacoes, "btnEnvia", "Envia");
    btnResolve = botao(Panel1, operacoes, "btnResolve", "Resolve");
    btnCancela = botao(Panel1, operacoes, "btnCancela", "Cancela");
    btnImprime = botao(Panel1, operacoes, "btnImprime", "Imprime");
    btnPreview = botao(Panel1, operacoes, "btnPreview", "Preview");
    btnReenvia = botao(Panel1, operacoes, "btnReenvia", "Reenvia Email");
    btnExporta = botao(Panel1, operacoes, "btnExporta", "Exporta XML");
    btnInutiliza = botao(Panel1, operacoes, "btnInutiliza", "Inutiliza");
    operacoes->addStretch(1);
    h1->addLayout(operacoes);

    GroupBoxProgresso = nomeado(new GroupBox(QStringLiteral("Progresso"), Panel1), "GroupBoxProgresso");
    auto* vp = new QVBoxLayout(GroupBoxProgresso);
    RichProgresso = nomeado(new RichLog(GroupBoxProgresso), "RichProgresso");
    RichProgresso->setReadOnly(true);
    vp->addWidget(RichProgresso);
    h1->addWidget(GroupBoxProgresso, 1);

    GroupBoxEdoc = nomeado(new GroupBox(QStringLiteral("Gerenciador e-Doc"), Panel1), "GroupBoxEdoc");
    auto* ve = new QVBoxLayout(GroupBoxEdoc);
    ve->addWidget(new Label(QStringLiteral("Modo"), GroupBoxEdoc));
    comboModo = nomeado(new ComboBox(GroupBoxEdoc), "comboModo");
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"), QStringLiteral("EPEC")});
    ve->addWidget(comboModo);
    btnAtualizaStatus = nomeado(new Button(QStringLiteral("Atualiza"), GroupBoxEdoc), "btnAtualizaStatus");
    btnAtualizaStatus->setToolTip(u("Consulta e Atualiza Status Serviço"));
    ve->addWidget(btnAtualizaStatus);
    ve->addStretch(1);
    h1->addWidget(GroupBoxEdoc);
    v->addWidget(Panel1);

    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);

    onCreate = [this](Form&) { FormCreate(); };
    onClose = [this](Form&, CloseAction& action) { FormClose(action); };
}

TF_eDocBase::~TF_eDocBase() = default;

void TF_eDocBase::FormCreate()
{
    TF_Single_Form5::FormCreate();
    vParametroDataFaturamento = 0;
    vDataFaturamento.clear();
    PageControl1->setTabVisible(TabSheetDFe, false);
}

void TF_eDocBase::FormClose(CloseAction& action)
{
    RichProgresso->clear();
    action = acaoAoFechar();
}

TAbaDocumento TF_eDocBase::abaAtiva() const
{
    TabSheet* aba = PageControl1->activePage();
    if (aba == TabSheetMDFe) return TAbaDocumento::MDFe;
    if (aba == TabSheetCTe || aba == TabSheetViagem) return TAbaDocumento::CTe;
    if (aba == TabSheetNFSe) return TAbaDocumento::NFSe;
    return TAbaDocumento::NFe;
}

plat::db::DataSet* TF_eDocBase::datasetPrincipal() { return Q_NFe; }

void TF_eDocBase::escreverLog(const QString& texto, unsigned corBgr)
{
    RichProgresso->addLine(texto, colorFromBgr(corBgr));
    if (RichProgresso->isVisible() && RichProgresso->isEnabled()) RichProgresso->setFocus();
}

void TF_eDocBase::parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                   int pCodigoEmpresa)
{
    vParametroDataFaturamento = pParametroDataFaturamento;
    vDataFaturamento = pDataFaturamento;
    vCodigoEmpresa = pCodigoEmpresa;
}

void TF_eDocBase::mostrarAba(TabSheet* aba)
{
    for (TabSheet* s : PageControl1->sheets()) PageControl1->setTabVisible(s, s == aba);
    PageControl1->setActivePage(aba);
    prepararSessao();
    showModal();
}

void TF_eDocBase::gerenciarRomaneio() { mostrarAba(TabSheetRomaneio); }
void TF_eDocBase::gerenciarCTe() { mostrarAba(TabSheetCTe); }
void TF_eDocBase::gerenciarMDFe() { mostrarAba(TabSheetMDFe); }
void TF_eDocBase::gerenciarViagem() { mostrarAba(TabSheetViagem); }
void TF_eDocBase::gerenciarNFSe(int) { mostrarAba(TabSheetNFSe); }
void TF_eDocBase::gerenciarOrdemCompra(int) { mostrarAba(TabSheetOrdemCompra); }

TNFe TF_eDocBase::gerenciarNFe(int id_nota_fiscal)
{
    Q_NFe->close();
    Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    Q_NFe->open();
    mostrarAba(TabSheetNFe);
    TNFe r;
    r.id_nota = id_nota_fiscal;
    return r;
}

void TF_eDocBase::fncSetIdentificador(const QString& pIdentificador) { vIdentificador = pIdentificador; }

void TF_eDocBase::fncSetEmitenteCTe(double pEmitente) { vEmitenteCTe = pEmitente; }

plat::db::DataSet* TF_eDocBase::selecionarNFe() { return Q_NFe; }

plat::db::DataSet* TF_eDocBase::selecionarCTe() { return nullptr; }

} // namespace C_eDoc
