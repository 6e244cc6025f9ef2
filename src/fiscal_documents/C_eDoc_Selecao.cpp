// The manager screen's marks: the three mark buttons of the selection bar and the selections
// read from the grids. Rows are taken in the order the grid shows them (its filter and sort
// applied, grouped rows expanded), and each row's dataset record is found by its document id,
// so two documents of the same number in different series are both reached.
#include "fiscal_documents/C_eDoc.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using plat::Variant;

namespace {

// The mark column's value of a dataset row: marked when it reads 1.
bool marcada(plat::db::DataSet& ds, int linha, int sel) { return ds.valueAt(linha, sel).toInt() == 1; }

// Sets the mark of the record with that id (the first match) and posts it.
void marcar(plat::db::DataSet& ds, const QString& campoId, const Variant& id, int valor)
{
    if (!ds.locate(campoId, id)) return;
    ds.edit();
    ds.field(QStringLiteral("SEL")).setAsInteger(valor);
    ds.post();
}

// The shipment list's controls stand still while its marks change, and follow again at the end
// in every case.
class ControlesParados {
public:
    ControlesParados(plat::db::DataSet& ds, bool parar) : ds_(parar ? &ds : nullptr)
    {
        if (ds_) ds_->disableControls();
    }
    ~ControlesParados()
    {
        if (ds_) ds_->enableControls();
    }
    ControlesParados(const ControlesParados&) = delete;
    ControlesParados& operator=(const ControlesParados&) = delete;

private:
    plat::db::DataSet* ds_;
};

} // namespace

std::vector<int> TF_eDocBase::linhasExibidas(grid::DataGrid& grade)
{
    std::vector<int> linhas;
    for (const grid::DataSetModel::RowRef& r : grade.model().expandedRows())
        if (r.group < 0 && r.record >= 0) linhas.push_back(r.record);
    return linhas;
}

TF_eDocBase::GradeMarcacao TF_eDocBase::gradeMarcacao()
{
    TabSheet* aba = PageControl1->activePage();
    if (aba == TabSheetOrdemCompra) return {Q_OrdemCompra, DBTVOrdemCompra, QStringLiteral("ID_NOTA_FISCAL")};
    if (aba == TabSheetRomaneio) return {Q_Romaneio, DBTVRomaneio, QStringLiteral("ID_NOTA_FISCAL")};
    if (aba == TabSheetViagem) return {Q_Viagem, cxGridDBTViagem, QStringLiteral("ID_CTE")};
    if (aba == TabSheetCTe) return {Q_Cte, cxGridDBTCTeAvulso, QStringLiteral("ID_CTE")};
    // Manifests are located by their id: two series may share a manifest number.
    if (aba == TabSheetMDFe) return {Q_MDFe, cxGridDBTVMDFe, QStringLiteral("ID_MDFE")};
    return {};
}

void TF_eDocBase::marcarTodos(int valor)
{
    GradeMarcacao g = gradeMarcacao();
    if (!g.ds) return;
    // Reopened first: every row the grid does not show gets its default mark back.
    g.ds->close();
    g.ds->open();
    if (g.ds->isEmpty()) return;
    std::vector<int> linhas = linhasExibidas(*g.grade);
    const int id = g.ds->field(g.campoId).index();
    std::vector<Variant> ids;
    ids.reserve(linhas.size());
    for (int l : linhas) ids.push_back(g.ds->valueAt(l, id));
    const bool romaneio = g.ds == Q_Romaneio;
    ControlesParados parados(*g.ds, romaneio);
    if (romaneio && valor == 1 && ids.size() > 50
        && messageBox(u("Deseja selecionar apenas as 50 primeiras NFe´s ?"), u("Atenção"), Btn::YesNo, MsgType::Confirmation)
               == Result::Yes) {
        for (g.ds->first(); !g.ds->eof(); g.ds->next()) {
            g.ds->edit();
            g.ds->field(QStringLiteral("SEL")).setAsInteger(0);
            g.ds->post();
        }
        ids.resize(50);
    }
    for (const Variant& v : ids) marcar(*g.ds, g.campoId, v, valor);
}

void TF_eDocBase::b_SelecionarTodosClick() { marcarTodos(1); }

void TF_eDocBase::b_DesmarcarTodosClick() { marcarTodos(0); }

void TF_eDocBase::b_InverterSelecaoClick()
{
    GradeMarcacao g = gradeMarcacao();
    if (!g.ds || !g.ds->active() || g.ds->isEmpty()) return;
    g.ds->checkBrowseMode();
    const int sel = g.ds->field(QStringLiteral("SEL")).index();
    const int id = g.ds->field(g.campoId).index();
    std::vector<std::pair<Variant, int>> alvos;
    for (int l : linhasExibidas(*g.grade)) alvos.emplace_back(g.ds->valueAt(l, id), marcada(*g.ds, l, sel) ? 0 : 1);
    const bool romaneio = g.ds == Q_Romaneio;
    ControlesParados parados(*g.ds, romaneio);
    for (const auto& [v, valor] : alvos) marcar(*g.ds, g.campoId, v, valor);
}

int TF_eDocBase::inserirMarcadosGrade(grid::DataGrid& grade, int chave, const char* campoId)
{
    plat::db::DataSet* ds = grade.dataSet();
    if (!ds || !ds->active() || ds->isEmpty()) return 0;
    ds->checkBrowseMode();
    const int sel = ds->field(QStringLiteral("SEL")).index();
    const int id = ds->field(QString::fromLatin1(campoId)).index();
    int n = 0;
    for (int l : linhasExibidas(grade)) {
        if (!marcada(*ds, l, sel)) continue;
        // The id as the grid shows it, as a number.
        U_KALVO::InsereClausulaIn(chave, Variant(ds->valueAt(l, id).toString().toDouble()));
        ++n;
    }
    return n;
}

void TF_eDocBase::selecionarOrdemCompra() { inserirMarcadosGrade(*DBTVOrdemCompra, 1, "ID_NOTA_FISCAL"); }

void TF_eDocBase::selecionarRomaneio()
{
    inserirMarcadosGrade(*DBTVRomaneio, 1, "ID_NOTA_FISCAL");
    V_QtdeReentradaSelecionado = 0;
    plat::db::DataSet& ds = *Q_Romaneio;
    if (!ds.active() || ds.isEmpty()) return;
    const int sel = ds.field(QStringLiteral("SEL")).index();
    const int reentrega = ds.field(QStringLiteral("REENTREGA")).index();
    for (int l : linhasExibidas(*DBTVRomaneio))
        if (marcada(ds, l, sel) && ds.valueAt(l, reentrega).toString() == u"Sim") ++V_QtdeReentradaSelecionado;
}

void TF_eDocBase::selecionarCTeAvulso() { inserirMarcadosGrade(*cxGridDBTCTeAvulso, 1, "ID_CTE"); }

void TF_eDocBase::selecionarCTeViagem() { inserirMarcadosGrade(*cxGridDBTViagem, 1, "ID_CTE"); }

void TF_eDocBase::ligarMarcacao()
{
    for (QWidget* b : {static_cast<QWidget*>(b_SelecionarTodos), static_cast<QWidget*>(b_DesmarcarTodos),
                       static_cast<QWidget*>(b_InverterSelecao)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    events(b_SelecionarTodos).onClick = [this](QWidget*) { b_SelecionarTodosClick(); };
    events(b_DesmarcarTodos).onClick = [this](QWidget*) { b_DesmarcarTodosClick(); };
    events(b_InverterSelecao).onClick = [this](QWidget*) { b_InverterSelecaoClick(); };
}

bool TF_eDocBase::modoDocumentoImportado()
{
    plat::db::DataSet& q = *Q_NotasDestinadas;
    return vIdentificador == u"Ex_F_Nota_Entrada_Novo" && q.active() && !q.isEmpty()
           && !q.field(QStringLiteral("IMPORTADA")).isNull() && q.field(QStringLiteral("IMPORTADA")).asInteger() == 1;
}

} // namespace C_eDoc
