// The CT-e TX2 text of 1,000 generated CT-e (copies of the branch's 4.00 road CT-e 231 with its
// document, two service components, cargo, five vehicles and driver) built as the component
// screen builds it (the shared builder without the Manager's e-mail line), against the same
// statements run raw on SQLite in the same run. The statements the builder ran are recorded from
// SQLite itself (their text with the bound values) and replayed, each stepped to its last row
// reading every column. Prints "bench_cte_tx2 ratio X.XX" (builder time / raw time) last.
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <QCoreApplication>
#include <QStringList>
#include "bench/BenchSupport.h"
#include "bench/StatementReplay.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kModelo = 231;
constexpr int kQuantos = 1000;
constexpr int kPrimeiro = 500001;

// The statement that copies a row of the table, the named columns taking the given values.
std::string copia(const QString& tabela, const QString& chave, const QStringList& trocadas)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT * FROM ") + tabela + QStringLiteral(" WHERE ROWNUM = 1")});
    q.open();
    QStringList colunas, valores;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const QString c = q.field(i).fieldName().toUpper();
        colunas << c;
        const qsizetype at = trocadas.indexOf(c);
        valores << (at >= 0 ? QStringLiteral(":v%1").arg(at) : c);
    }
    return ("INSERT INTO " + tabela + " (" + colunas.join(QStringLiteral(", ")) + ") SELECT " + valores.join(QStringLiteral(", "))
            + " FROM " + tabela + " WHERE " + chave + " = :origem").toStdString();
}

// CT-e kPrimeiro.. as copies of the model, each with its own rows.
void gerarCTe(engine::Connection& conn)
{
    conn.begin();
    const std::string cte = copia(QStringLiteral("KALVO_FIS.CTE"), QStringLiteral("ID_CTE"), {"ID_CTE", "NUMERO_DOCUMENTO"});
    struct Filha {
        const char* tabela;
        const char* id;
    };
    const Filha filhas[] = {{"KALVO_FIS.CTE_DOCUMENTO", "ID_CTE_DOCUMENTO"}, {"KALVO_FIS.CTE_SERVICO_COMPONENTE", "ID_CTE_SERVICO_COMPONENTE"},
                            {"KALVO_FIS.CTE_CARGA", "ID_CTE_CARGA"}, {"KALVO_FIS.CTE_VEICULO", "ID_CTE_VEICULO"},
                            {"KALVO_FIS.CTE_MOTORISTA", "ID_CTE_MOTORISTA"}};
    for (int n = 0; n < kQuantos; ++n) conn.execute(cte, {engine::Value(kPrimeiro + n), engine::Value(20000 + n), engine::Value(kModelo)});
    for (const Filha& f : filhas) {
        const QString tabela = QString::fromLatin1(f.tabela), id = QString::fromLatin1(f.id);
        const std::string linha = copia(tabela, id, {id, "ID_CTE"});
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT ") + id + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ID_CTE = :id ORDER BY 1")});
        q.param(QStringLiteral("id")).setAsInteger(kModelo);
        q.open();
        std::vector<int> origens;
        for (q.first(); !q.eof(); q.next()) origens.push_back(q.field(0).asInteger());
        for (int n = 0; n < kQuantos; ++n)
            for (size_t i = 0; i < origens.size(); ++i)
                conn.execute(linha, {engine::Value((kPrimeiro + n) * 10 + int(i)), engine::Value(kPrimeiro + n), engine::Value(origens[i])});
    }
    conn.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto conn = erpdb::createDatabase(":memory:", true);
    plat::db::Database db{QStringLiteral("Data_Base")};
    db.adopt(conn);
    gerarCTe(*conn);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);

    // The component screen's differences: no e-mail line, the CSRT parameters of its company.
    U_eDoc_TX2CTe::TContextoTX2CTe ctx;
    ctx.linhaEmails = false;
    ctx.parametrosCSRT = [] { return std::pair<int, QString>{0, QString()}; };
    U_eDoc_TX2CTe::TTX2CTe builder(ctx);
    long long linhas = 0;
    auto build = [&] {
        linhas = 0;
        const auto a = Clock::now();
        for (int n = 0; n < kQuantos; ++n) {
            U_ControleTipoDocumento::TCTe cte;
            cte.id_cte = kPrimeiro + n;
            builder.montarTX2CTe(cte);
            linhas += cte.CTe.size();
        }
        return seconds(a, Clock::now());
    };
    build();   // warm-up
    const double builderTime = bench::best(build, 2);

    const std::vector<std::string> statements = bench::recordStatements(conn->handle(), build);
    double checksum = 0;
    int failed = 0;
    const double rawTime = bench::replayAll(conn->handle(), statements, 2, checksum, failed);

    std::printf("bench_cte_tx2 CT-e: %d, %lld TX2 lines\n", kQuantos, linhas);
    std::printf("bench_cte_tx2 statements: %zu recorded, %d not replayable raw\n", statements.size(), failed);
    std::printf("bench_cte_tx2 builder %.4f s (%.2f ms a CT-e)\n", builderTime, builderTime * 1000 / kQuantos);
    std::printf("bench_cte_tx2 raw SQLite of the same statements %.4f s (checksum %.0f)\n", rawTime, checksum);
    std::printf("bench_cte_tx2 ratio %.2f\n", builderTime / rawTime);
    std::fflush(stdout);
    return 0;
}
