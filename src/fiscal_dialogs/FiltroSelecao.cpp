/*
 * Narrows a dataset to the rows whose numeric field passes a comparison, by swapping its
 * visible-row order for a shorter list of record numbers. Between aplicar and remover the object
 * holds the full order, the dataset's address and its fields generation, which tells whether that
 * order still belongs to the open dataset. Both methods post a pending edit before they touch the
 * order and end by telling the bound controls that the rows changed.
 */
#include "fiscal_dialogs/FiltroSelecao.h"

#include <stdexcept>
#include <QRegularExpression>
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace U_eDocNFeCancelamento {

namespace {

// The dataset's visible-row order and its refresh, reached through its protected interface.
struct Ordem : plat::db::DataSet {
    static std::vector<std::int64_t>& de(plat::db::DataSet& ds) { return ds.*(&Ordem::order_); }
    static void mostrar(plat::db::DataSet& ds)
    {
        (ds.*(&Ordem::toFirstRead))();
        (ds.*(&Ordem::notify))(plat::db::DataEvent::DataSetChange, nullptr);
        (ds.*(&Ordem::afterMove))();
    }
};

bool passa(double x, const QString& op, double n)
{
    if (op == u"=") return x == n;
    if (op == u"<>") return x != n;
    if (op == u"<") return x < n;
    if (op == u"<=") return x <= n;
    if (op == u">") return x > n;
    return x >= n;
}

} // namespace

void FiltroSelecao::aplicar(plat::db::DataSet& ds, const QString& texto)
{
    static const QRegularExpression forma(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_$#]*)\s*(<>|<=|>=|=|<|>)\s*([-+]?\d+(?:\.\d+)?)\s*$)"));
    const QRegularExpressionMatch m = forma.match(texto);
    if (!m.hasMatch()) throw std::runtime_error("Filter not supported: " + texto.toStdString());
    // Text of the wrong form has raised by now and left the old filter standing. An unknown field
    // raises after this line, with the old filter already gone.
    remover();
    plat::db::Field& f = ds.field(m.captured(1));
    const QString op = m.captured(2);
    const double numero = m.captured(3).toDouble();
    if (ds.state() != plat::db::DataSetState::Browse) ds.post();
    ds.fetchRest();
    std::vector<std::int64_t> visiveis;
    ds.first();
    while (!ds.eof()) {
        if (!f.isNull() && passa(f.asFloat(), op, numero)) visiveis.push_back(ds.bookmark().rec);
        ds.next();
    }
    if (ds.beforeScroll) ds.beforeScroll(ds);
    todas_ = Ordem::de(ds);
    Ordem::de(ds) = std::move(visiveis);
    ds_ = &ds;
    geracao_ = ds.fieldsGeneration();
    Ordem::mostrar(ds);
}

void FiltroSelecao::remover()
{
    plat::db::DataSet* ds = ds_;
    ds_ = nullptr;
    // A dataset closed or opened anew has other rows, so the kept order is dropped instead of
    // written back.
    if (!ds || !ds->active() || ds->fieldsGeneration() != geracao_) {
        todas_.clear();
        return;
    }
    if (ds->state() != plat::db::DataSetState::Browse) ds->post();
    const std::int64_t atual = ds->isEmpty() ? -1 : ds->bookmark().rec;
    if (ds->beforeScroll) ds->beforeScroll(*ds);
    Ordem::de(*ds) = std::move(todas_);
    todas_.clear();
    Ordem::mostrar(*ds);
    const std::vector<std::int64_t>& ordem = Ordem::de(*ds);
    for (size_t i = 0; i < ordem.size(); ++i)
        if (ordem[i] == atual) {
            // Positions count from 1: with the full order {4, 7, 9} and record 9 current, i is 2
            // and row 3 becomes current.
            ds->setRecNo(int(i) + 1);
            break;
        }
}

} // namespace U_eDocNFeCancelamento
