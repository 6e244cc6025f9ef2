/*
 * Gives the grid tests one client-side dataset wired to a data source, plus helpers that build a
 * grid over it and drive it with synthetic Qt events. SetUp must run before fill, because fill
 * appends to an open dataset and writes its fields by name. makeGrid links each grid to the shared
 * src, so whatever a test does to ds reaches the grid through that link. key and click send their
 * events directly and then drain the event loop, so a test can assert as soon as they return.
 */
#pragma once
// Fixture of the grid tests: a QApplication for the offscreen widgets, an invoice-like
// client-only dataset with a data source, the scripted dialog service and an exception handler
// that records what the grid's handlers reported.
#include <gtest/gtest.h>
#include <memory>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include "platform/db/DataSource.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/support/Support.h"

namespace gridtest {

using namespace plat;
using namespace plat::db;
using namespace plat::ui::grid;

inline void ensureApp() { kalvotest::app(); }

struct Row {
    int id;
    const char* nome;
    double valor;
    const char* situacao;
    int selecao;
};

class GridTest : public kalvotest::DialogTest {
protected:

    void SetUp() override
    {
        errorHandler = std::make_unique<plat::ui::ScopedExceptionHandler>(
            [this](const std::exception& e, QObject*) { errors << QString::fromUtf8(e.what()); });
        ds.setObjectName("Q_Nota");
        ds.addField("ID", FieldType::Integer);
        ds.addField("NOME", FieldType::String, 40);
        ds.addField("VALOR", FieldType::Float);
        ds.addField("DATA", FieldType::Date);
        ds.addField("SITUACAO", FieldType::String, 1);
        ds.addField("SELECAO", FieldType::Integer);
        ds.addField("OBS", FieldType::Memo);
        ds.openClientOnly();
        src.setDataSet(&ds);
    }

    void fill(const std::vector<Row>& rows)
    {
        // Controls stay disabled until first() has run, so a grid that is already attached does
        // not follow each append and next sees the finished rows with record 1 current.
        ds.disableControls();
        for (const Row& r : rows) {
            ds.append();
            ds.field("ID").setValue(r.id);
            ds.field("NOME").setValue(r.nome);
            ds.field("VALOR").setValue(r.valor);
            // The day is id % 28 + 1, which stays within 1 to 28 for ids from 0 up: id 1 gives
            // 02/03/2024 and id 28 gives 01/03/2024.
            ds.field("DATA").setValue(DateTime::encode(2024, 3, r.id % 28 + 1));
            ds.field("SITUACAO").setValue(r.situacao);
            ds.field("SELECAO").setValue(r.selecao);
            ds.post();
        }
        ds.first();
        ds.enableControls();
    }

    void fillDefault()
    {
        fill({{1, "Alfa", 10.5, "F", 0}, {2, "Beta", 20, "C", 1}, {3, "Gama", 30.25, "F", 0},
              {4, "Delta", 40, "R", 0}, {5, "Epsilon", 50, "C", 0}});
    }

    // A grid on the data source, shown offscreen.
    std::unique_ptr<DataGrid> makeGrid(bool declareColumns = true)
    {
        auto g = std::make_unique<DataGrid>();
        if (declareColumns) {
            // The check box column goes in first and so has index 0. Tests that pass plain column
            // numbers rely on this order: ID is 1, NOME 2, VALOR 3, DATA 4 and SITUACAO 5.
            Column sel;
            sel.fieldName = "SELECAO";
            sel.checkBox = true;
            g->addColumn(sel);
            g->addColumn("ID", "Código", 60);
            g->addColumn("NOME", "Nome", 120);
            g->addColumn("VALOR", "Valor", 90);
            g->addColumn("DATA", "Data", 90);
            g->addColumn("SITUACAO", "Situação", 60);
        }
        g->setDataSource(&src);
        g->resize(700, 300);
        g->show();
        // The show and layout events are handled here, because click takes its position from the
        // cell rectangles of a laid-out view.
        QApplication::processEvents();
        return g;
    }

    static void key(DataGrid& g, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(g.view(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QApplication::sendEvent(g.view(), &release);
        QApplication::processEvents();
    }

    static void click(DataGrid& g, int row, int column, bool doubleClick = false)
    {
        QTableView* v = g.view();
        const QPoint p = v->visualRect(v->model()->index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, p, v->viewport()->mapToGlobal(p), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, v->viewport()->mapToGlobal(p), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &release);
        if (doubleClick) {
            QMouseEvent dbl(QEvent::MouseButtonDblClick, p, v->viewport()->mapToGlobal(p), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(v->viewport(), &dbl);
        }
        QApplication::processEvents();
    }

    static int viewRow(const DataGrid& g) { return g.view()->currentIndex().row(); }
    static bool rowSelected(const DataGrid& g, int row)
    {
        return g.view()->selectionModel()->isRowSelected(row, {});
    }

    DataSet ds;
    DataSource src;
    QStringList errors;
    // Declared last so that it is destroyed first: its callback appends to errors through this,
    // and errors must still exist while the handler is installed.
    std::unique_ptr<plat::ui::ScopedExceptionHandler> errorHandler;
};

} // namespace gridtest
