// A grid over a 100,000-row, 12-column query: opens the query, shows the grid's first page and
// scrolls to the last record, against opening the same query and reading every row (the query
// fetches on demand, so opening alone reads only the first rows). Prints the heap memory the grid
// adds on top of the open dataset (model_kib: linked, not yet shown; peak_kib: shown, with the
// window's drawing surface), then "bench_grid ratio X.XX" (grid time / full read time) last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <malloc.h>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTableView>
#include "bench/BenchSupport.h"
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/grid/DataGrid.h"

namespace {

constexpr int kRows = bench::kItemRows;
using bench::seconds;

// Heap bytes in use: unlike the resident size it does not hide what reuses freed memory.
long heapKib() { return long(mallinfo2().uordblks / 1024); }

// The process's CPU time: beside the wall time, a figure the load of the machine hardly moves.
double cpuNow() { return double(std::clock()) / CLOCKS_PER_SEC; }

const char* kSql = bench::kItemSql;

// Counts the paints of the grid's rows, to show that both pages were really drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(o, e);
    }
};

// Shows the first page, then goes to the last record and lets the grid draw the page there.
int showAndScroll(plat::ui::grid::DataGrid& grid, plat::db::Query& q)
{
    PaintCounter counter;
    grid.view()->viewport()->installEventFilter(&counter);
    grid.show();
    QApplication::processEvents();
    const int firstPage = counter.paints;
    q.last();
    QApplication::processEvents();
    grid.view()->viewport()->removeEventFilter(&counter);
    return firstPage > 0 && counter.paints > firstPage ? 2 : counter.paints;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto conn = engine::Connection::open(":memory:");
    bench::fillItemTable(*conn, kRows);

    plat::db::Database db("Bench_Base");
    db.adopt(conn);

    // Warm-up: the first widget of the process loads styles and fonts, which is no cost of the grid.
    {
        plat::db::Query q(&db);
        q.sql.add("SELECT ID, NOME FROM KALVO.ITEM_BENCH WHERE ID < 50");
        q.open();
        plat::db::DataSource src;
        src.setDataSet(&q);
        plat::ui::grid::DataGrid grid;
        grid.resize(1000, 700);
        grid.setDataSource(&src);
        showAndScroll(grid, q);
    }

    // Rounds alternate the two measures, so that the load of the machine weighs on both alike.
    double readTime = 1e9, gridTime = 1e9, readCpu = 1e9, gridCpu = 1e9;
    long gridKib = 0, linkedKib = 0;
    int shownRows = 0;
    int pages = 0;
    for (int round = 0; round < 5; ++round) {
        {
            const double c0 = cpuNow();
            auto t0 = std::chrono::steady_clock::now();
            plat::db::Query q(&db);
            q.sql.add(kSql);
            q.open();
            q.last();   // reads every row, as the grid's scroll to the end does
            readTime = std::min(readTime, seconds(t0, std::chrono::steady_clock::now()));
            readCpu = std::min(readCpu, cpuNow() - c0);
        }
        const double c0 = cpuNow();
        auto t0 = std::chrono::steady_clock::now();
        plat::db::Query q(&db);
        q.sql.add(kSql);
        q.open();
        const long opened = heapKib();
        plat::db::DataSource src;
        src.setDataSet(&q);
        plat::ui::grid::DataGrid grid;
        grid.resize(1000, 700);
        grid.setDataSource(&src);
        linkedKib = std::max(linkedKib, heapKib() - opened);
        pages = showAndScroll(grid, q);
        gridTime = std::min(gridTime, seconds(t0, std::chrono::steady_clock::now()));
        gridCpu = std::min(gridCpu, cpuNow() - c0);
        gridKib = std::max(gridKib, heapKib() - opened);
        shownRows = grid.view()->verticalScrollBar()->maximum() > 0 ? grid.currentRow() + 1 : 0;
    }

    std::printf("bench_grid rows %d, open + read every row %.3f s, open + grid first page + scroll to end %.3f s "
                "(current row %d, pages drawn %d)\n", kRows, readTime, gridTime, shownRows, pages);
    std::printf("bench_grid cpu seconds: open + read every row %.3f, grid %.3f (cpu ratio %.2f)\n", readCpu, gridCpu,
                gridCpu / readCpu);
    // The model and its view before showing (per-row cost), then everything the shown grid holds
    // (the window's drawing surface included).
    std::printf("bench_grid model_kib %ld\n", linkedKib);
    std::printf("bench_grid peak_kib %ld\n", gridKib);
    std::printf("bench_grid ratio %.2f\n", gridTime / readTime);
    return 0;
}
