// The NF-e TX2 text of a generated outgoing invoice with 500 items (each with its import
// declaration, two additions and a fuel origin): the builder's whole text, against the same
// statements run raw on SQLite in the same run. The statements the builder ran are recorded from
// SQLite itself (their text with the bound values) and replayed, each stepped to its last row
// reading every column. Prints "bench_nfe_tx2 ratio X.XX" (builder time / raw time) last.
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <QCoreApplication>
#include "bench/BenchSupport.h"
#include "bench/DemoInvoiceItems.h"
#include "bench/StatementReplay.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kNota = 4601;
constexpr int kItems = 500;

// The demo's outgoing invoice grown to 500 items copied from its three.
void generateItems(engine::Connection& conn)
{
    conn.begin();
    bench::copyDemoInvoiceItems(conn, kItems);
    conn.execute("INSERT INTO KALVO_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA_DI, ID_ITEM_NOTA, NUMERO_DI, DATA_DI, TIPO_INTERMEDIO, VIA_TRANSPORTE) "
                 "SELECT ID_ITEM_NOTA, ID_ITEM_NOTA, '26' || TO_CHAR(ID_ITEM_NOTA), SYSDATE - 10, 1, 1 FROM KALVO_NFE.ITEM_NOTA "
                 "WHERE ID_NOTA_FISCAL = :n", {engine::Value(kNota)});
    for (int a = 1; a <= 2; ++a)
        conn.execute("INSERT INTO KALVO_NFE.ITEM_NOTA_DI_ADICAO (ID_ITEM_NOTA_DI_ADICAO, ID_ITEM_NOTA, NUMERO_ADICAO, CODIGO_FABRICANTE) "
                     "SELECT ID_ITEM_NOTA * 10 + :a, ID_ITEM_NOTA, :a, 'FAB' FROM KALVO_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = :n",
                     {engine::Value(a), engine::Value(kNota)});
    conn.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto conn = erpdb::createDatabase(":memory:", true);
    plat::db::Database db{QStringLiteral("Data_Base")};
    db.adopt(conn);
    generateItems(*conn);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);

    U_eDoc_TX2NFe::TContextoTX2NFe ctx;
    ctx.ambiente = QStringLiteral("Produção");
    U_eDoc_TX2NFe::TTX2NFe builder(ctx);
    int linhas = 0;
    auto build = [&] {
        U_ControleTipoDocumento::TNFe nfe;
        nfe.id_nota = kNota;
        const auto a = Clock::now();
        builder.montarTX2NFe(nfe);
        const double t = seconds(a, Clock::now());
        linhas = int(nfe.NFe.size());
        return t;
    };
    build();   // warm-up
    const double builderTime = bench::best(build, 3);

    const std::vector<std::string> statements = bench::recordStatements(conn->handle(), build);
    double checksum = 0;
    int failed = 0;
    const double rawTime = bench::replayAll(conn->handle(), statements, 3, checksum, failed);

    std::printf("bench_nfe_tx2 invoice: %d items, %d TX2 lines\n", kItems, linhas);
    std::printf("bench_nfe_tx2 statements: %zu recorded, %d not replayable raw\n", statements.size(), failed);
    std::printf("bench_nfe_tx2 builder %.4f s (%.2f ms a item)\n", builderTime, builderTime * 1000 / kItems);
    std::printf("bench_nfe_tx2 raw SQLite of the same statements %.4f s (checksum %.0f)\n", rawTime, checksum);
    std::printf("bench_nfe_tx2 ratio %.2f\n", builderTime / rawTime);
    std::fflush(stdout);
    return 0;
}
