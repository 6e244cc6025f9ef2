// Slip selection: the run's title selection (standard variant, by titles) over 2,000 titles
// against the same over 200 titles of the same database, each row read to its last column.
// Prints "slip_selection ratio X.XX" last: time per title over 2,000 against time per title over
// 200 (near 1 when the selection grows linearly with the titles).
#include <cstdio>
#include <string>
#include "BenchSupport.h"
#include "bank_slips/U_EdocImpressaoBoletoConsultas.h"
#include "erpdb/erpdb.h"
#include "frame/U_KALVO.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace {

// Measures how the slip selection's time grows with the number of titles. main builds an in-memory
// demo database, preencheTitulos adds the larger set of titles once, and seleciona then times the
// query over that same data, first for 200 titles and then for 2,000. Between the two timings only
// the key list in KALVO.CLAUSULA_IN changes, so the tables behind the query are equally full both
// times. soma runs through both timings and is printed as a checksum, which gives the values read
// a use.
constexpr int kPoucos = 200;
constexpr int kMuitos = 2000;

// kMuitos titles of the demo's banks and customers, each with its invoice and order.
void preencheTitulos(engine::Connection& c)
{
    // One transaction holds the 8,000 inserts, four for each title.
    c.begin();
    auto nota = c.prepare("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, CODIGO_CLIENTE) "
                          "VALUES (:1, 1, :2, 'A', :3)");
    auto titulo = c.prepare(
        "INSERT INTO KALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, DATA_EMISSAO, "
        "DATA_VENCIMENTO, VALOR, CODIGO_CLIENTE, CODIGO_BANCO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, MULTA, DESCONTO, SITUACAO_APROVACAO) "
        "VALUES (:1, 1, 1, :2, TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, :3, :4, :5, :6, :7, 2, 1, 'A')");
    // :1 stands twice in the text but is bound once, so the title's number is also the
    // relationship's key. The note has that same number, which is why bind(1) repeats it.
    auto rel = c.prepare("INSERT INTO KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO, SEQUENCIAL_TITULO_RECEBER, "
                         "SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA) VALUES (:1, :1, :2, :3)");
    auto instr = c.prepare("INSERT INTO KALVO_FIN.INSTRUCAO_TITULO (ID_INSTRUCAO_TITULO, SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, "
                           "COMPLEMENTO) VALUES (:1, :1, 9001, '10.50')");
    const int bancos[] = {237, 1, 104, 21, 341, 399};
    for (int i = 0; i < kMuitos; ++i) {
        // For i = 7, b is 1: title 100007, number "500007/1", value 107, customer 9002, bank 1,
        // and 9002 as both species and account.
        const int seq = 100000 + i, n = 500000 + i, b = i % 6;
        nota->bind(0, engine::Value(seq));
        nota->bind(1, engine::Value(n));
        nota->bind(2, engine::Value(9001 + i % 2));
        nota->execute();
        titulo->bind(0, engine::Value(seq));
        titulo->bind(1, engine::Value(std::to_string(n) + "/1"));
        titulo->bind(2, engine::Value(100.0 + i));
        titulo->bind(3, engine::Value(9001 + i % 2));
        titulo->bind(4, engine::Value(bancos[b]));
        titulo->bind(5, engine::Value(9001 + b));
        titulo->bind(6, engine::Value(9001 + b));
        titulo->execute();
        rel->bind(0, engine::Value(seq));
        rel->bind(1, engine::Value(seq));
        rel->bind(2, engine::Value(n));
        rel->execute();
        instr->bind(0, engine::Value(seq));
        instr->execute();
    }
    c.commit();
}

double seleciona(engine::Connection& c, plat::db::Database& db, int titulos, double& soma)
{
    // Without this delete the second call would list the first 200 titles twice under key 10. For
    // 200 titles the range below ends at 100199. Both statements run before the clock starts.
    c.execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 10");
    c.execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) SELECT 10, SEQUENCIAL_TITULO_RECEBER FROM KALVO_FIN.TITULO_RECEBER "
              "WHERE SEQUENCIAL_TITULO_RECEBER BETWEEN 100000 AND :1", {engine::Value(100000 + titulos - 1)});
    return bench::best([&] {
        const auto a = bench::Clock::now();
        plat::db::Query q(&db);
        q.sql.assign(U_EdocImpressaoBoleto::SqlImpressaoBoletoLaser());
        // Both criteria are switched off first, then CRITERIO-00 alone is switched on, so the
        // order of these two calls matters.
        U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
        U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
        q.sql.add(QStringLiteral(" ORDER BY t.sequencial_titulo_receber "));
        q.param(QStringLiteral("OPCAO_VALOR")).setAsInteger(1);
        q.param(QStringLiteral("DATA_BASE")).setAsDate(plat::DateTime::today());
        q.open();
        int linhas = 0;
        for (; !q.eof(); q.next()) {
            ++linhas;
            soma += q.field(QStringLiteral("VALOR")).asFloat() + q.field(QStringLiteral("DESCONTO_ABATIMENTO")).asFloat();
            // Reading every column as text makes the timing include fetching and converting whole
            // rows.
            for (int i = 0; i < q.fieldCount(); ++i) soma += q.field(i).asString().size();
        }
        // A wrong row count is reported on stderr and the time is still returned, so check for
        // this message before trusting the ratio.
        if (linhas != titulos) std::fprintf(stderr, "slip_selection: %d rows for %d titles\n", linhas, titulos);
        return bench::seconds(a, bench::Clock::now());
    }, 3);
}

} // namespace

int main()
{
    erpdb::registerRoutines();
    auto conn = erpdb::createDatabase(":memory:", true);
    preencheTitulos(*conn);
    plat::db::Database db("Data_Base");
    db.adopt(conn);
    double soma = 0;
    const double poucos = seleciona(*conn, db, kPoucos, soma);
    const double muitos = seleciona(*conn, db, kMuitos, soma);
    // If 200 titles take 0.02 s and 2,000 take 0.20 s, both cost 0.0001 s a title and the ratio is
    // 1.00; quadratic growth would give about 10.
    const double porTituloPoucos = poucos / kPoucos, porTituloMuitos = muitos / kMuitos;
    std::printf("slip_selection %d titles %.4f s, %d titles %.4f s (checksum %.0f)\n", kPoucos, poucos, kMuitos, muitos, soma);
    std::printf("slip_selection ratio %.2f\n", porTituloMuitos / porTituloPoucos);
    return 0;
}
