// The payable-title list over 100,000 generated titles: (a) reading every row of the list's query,
// with its per-row functions (open, settled, updated values, rates, description), into its
// dataset, against stepping the same translated SQL straight on SQLite with the same bindings;
// (b) the time from the search until the grid has painted its first page. Prints
// "bench_payables_list first_page_s X.XXX", then "bench_payables_list ratio X.XX" last.
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTableView>
#include "bench/BenchSupport.h"
#include "bench/LibrarySession.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "payables/U_Titulo_Pagar.h"
#include "plugin/LibraryMain.h"
#include "platform/core/DateTime.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace {

using U_Titulo_Pagar::TF_Titulo_Pagar;
using Clock = std::chrono::steady_clock;
using bench::seconds;

// Title i gets kFirstKey + i, and its bank movement, payment, approval, modality and electronic
// payment rows reuse that number as their own key. The range must therefore be free in all those
// tables.
constexpr int kFirstKey = 100000;   // above the demo's titles
// 100,000 titles; KALVO_BENCH_TITLES sets another count (a smaller run under a profiler).
const int kTitles = [] {
    // An unset or non-numeric variable reads as 0, so these cases and negative numbers all fall
    // back to 100,000.
    const int n = qEnvironmentVariableIntValue("KALVO_BENCH_TITLES");
    return n > 0 ? n : 100000;
}();

// Counts the paint events of the object it is installed on. The benchmark puts it on the grid's
// viewport, because a table view paints its cells there and not on the view widget itself.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The count rises before the widget handles the event. The base call then returns false,
        // which lets the event go on so that the painting really happens.
        if (e->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(o, e);
    }
};

// Titles in the shapes of the demo: invoice instalments of cattle, packaging and diesel, contract
// and advance titles, some in dollars; every third partly or wholly paid through the bank, some
// with a visa or an approval, a payment instruction or an electronic payment awaiting return.
void generateTitles(engine::Connection& conn)
{
    // Dates are plain day numbers here, so arithmetic in days works directly and a fraction is a
    // time of day: the 0.4 added to the creation date below is 09:36.
    const double today = plat::DateTime::today().days();
    conn.begin();
    // The 33 placeholders are bound in column order by the running index p below. A new column
    // needs its bind at the same place in that sequence, or every later value moves to the wrong
    // column.
    auto tp = conn.prepare(
        "INSERT INTO KALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
        "SEQUENCIAL_ESPECIE_TITULO, ORIGEM, NUMERO_TITULO, NUMERO_TITULO_BANCO, CODIGO_FORNECEDOR, DATA_EMISSAO, "
        "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, VALOR_PAGO, MULTA, MORA_DIARIA, DESCONTO, ABATIMENTO, DESPESAS, "
        "DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, VALOR_JUROS, TAXA_BOLETO, TIPO_DESCONTO, CODIGO_INDICE, "
        "MODALIDADE_PAGAMENTO, SITUACAO_APROVACAO, SEQUENCIAL_NOTA_ENTRADA, USUARIO_CRIACAO, DATA_CRIACAO, DATA_BAIXA, "
        "ID_CONTRATO, OBSERVACAO) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, :15, :16, :17, "
        ":18, :19, :20, :21, :22, :23, :24, :25, :26, :27, :28, :29, :30, :31, :32, :33)");
    auto mov = conn.prepare("INSERT INTO KALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, "
                            "DATA, ESPECIE, DOCUMENTO, VALOR) VALUES (:1, :2, :3, :4, :5, :6)");
    auto pag = conn.prepare("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, "
                            "SEQUENCIAL_MOVIMENTO_BANCARIO, CODIGO_TIPO_BAIXA, DATA, VALOR, VALOR_JUROS, VALOR_MULTA, "
                            "VALOR_DESCONTO, CODIGO_INDICE, USUARIO) VALUES (:1, :2, :3, :4, :5, :6, 0, 0, 0, 1, 'FISCAL')");
    auto apr = conn.prepare("INSERT INTO KALVO_FIN.TITULO_PAGAR_APROVACAO (ID_TITULO_PAGAR_APROVACAO, SEQUENCIAL_TITULO_PAGAR, "
                            "TIPO, USUARIO, DATA) VALUES (:1, :2, :3, 'FISCAL', :4)");
    auto mod = conn.prepare("INSERT INTO KALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, "
                            "CODIGO_BANCO_MODALIDADE, MODALIDADE_PAGAMENTO, DESCRICAO_MODALIDADE, VALOR) VALUES (:1, :2, 1, :3, :4, :5)");
    auto ipe = conn.prepare("INSERT INTO KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_ITEM_PAGAMENTO_ELETRONICO, ID_PAGAMENTO_ELETRONICO, "
                            "SEQUENCIAL_TITULO_PAGAR, RETORNO) VALUES (:1, 1, :2, :3)");
    // A default-constructed value stands for SQL NULL in the optional columns below.
    const engine::Value null;
    static const int fornecedores[] = {2001, 2002, 2003, 2004, 2005, 2006, 2007};
    for (int i = 0; i < kTitles; ++i) {
        const int key = kFirstKey + i;
        const int empresa = 1 + i % 2;
        // Issue dates cycle through the last 400 days and due dates follow 15 to 74 days later, so
        // the list mixes overdue and future titles. Title 0 is issued today and due in 15 days;
        // title 399 was issued 399 days ago and fell due 345 days ago.
        const double emissao = today - double(i % 400);
        const double vencimento = emissao + 15 + i % 60;
        // The last digit of i picks the origin and the species: 0 to 6 are 'M', 7 is 'T', 8 is 'A'
        // and 9 is 'D'. The row is a function of i and of today's date alone, so runs on the same
        // day get the same data.
        const int kind = i % 10;
        const char* origem = kind == 7 ? "T" : kind == 8 ? "A" : kind == 9 ? "D" : "M";
        const int especie = kind == 8 ? 4 : kind == 9 ? 2 : kind == 5 ? 3 : 1;
        const int indice = i % 25 == 9 ? 3 : 1;
        // Amounts run from 800.00 to 37,253.60 in 977 steps, and two kinds in ten get 90,000 more.
        // Title 3 is 912.05, title 0 is 90,800.00.
        const double valor = 800.0 + (i % 977) * 37.35 + (kind < 2 ? 90000.0 : 0.0);
        // Every sixth title is settled in full, and the other multiples of three are paid to a
        // third, rounded down. Title 6 is paid its whole 1,024.10; title 3 pays 304 of 912.05 and
        // stays open.
        const bool pago = i % 3 == 0, baixado = pago && i % 2 == 0;
        const double valorPago = !pago ? 0 : baixado ? valor : std::floor(valor / 3);
        int p = 0;
        tp->bind(p++, engine::Value(key));
        tp->bind(p++, engine::Value(empresa));
        tp->bind(p++, engine::Value(empresa));
        tp->bind(p++, engine::Value(especie));
        tp->bind(p++, engine::Value(origem));
        tp->bind(p++, engine::Value(std::to_string(10000 + i) + "-NF"));
        tp->bind(p++, engine::Value("."));
        tp->bind(p++, engine::Value(fornecedores[i % 7]));
        tp->bind(p++, engine::Value(emissao));
        tp->bind(p++, engine::Value(vencimento));
        tp->bind(p++, engine::Value(vencimento));
        tp->bind(p++, engine::Value(valor));
        tp->bind(p++, engine::Value(valorPago));
        // One title in four carries a fine and daily interest, the fine cut to whole units and the
        // interest to cents. Title 5, at 986.75, gets a fine of 19 and 0.32 a day.
        tp->bind(p++, engine::Value(i % 4 == 1 ? std::floor(valor * 0.02) : 0.0));
        tp->bind(p++, engine::Value(i % 4 == 1 ? std::floor(valor * 0.00033 * 100) / 100 : 0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(0.0));
        tp->bind(p++, engine::Value(i % 6 == 5 ? 3.5 : 0.0));
        tp->bind(p++, engine::Value("P"));
        tp->bind(p++, engine::Value(indice));
        tp->bind(p++, engine::Value("00"));
        // The same remainders of 11 decide further down which titles get an approval row and of
        // which type, so the status here and that row must change together.
        tp->bind(p++, engine::Value(i % 11 == 0 ? "A" : i % 11 == 1 ? "V" : "N"));
        // Only titles of origin 'M' point to an entry invoice, cycling through the numbers 1 to
        // 34; the others leave it NULL.
        tp->bind(p++, *origem == 'M' ? engine::Value(1 + i % 34) : null);
        tp->bind(p++, engine::Value(i % 5 == 0 ? "COMPRAS" : "FISCAL"));
        tp->bind(p++, engine::Value(emissao + 0.4));
        // The settlement date is set only on titles paid in full; a partly paid title keeps NULL
        // although it has a payment row.
        tp->bind(p++, baixado ? engine::Value(vencimento) : null);
        tp->bind(p++, *origem == 'T' ? engine::Value(1) : null);
        tp->bind(p++, engine::Value("Título gerado " + std::to_string(i)));
        tp->execute();
        if (pago) {
            // The bank movement goes in first because the payment row refers to it. Both carry
            // valorPago, so the title's paid amount equals the sum of its payments.
            mov->bind(0, engine::Value(key));
            mov->bind(1, engine::Value(empresa == 1 ? 3 : 4));
            mov->bind(2, engine::Value(vencimento - 1));
            mov->bind(3, engine::Value(i % 2 ? "PIX" : "TED"));
            mov->bind(4, engine::Value(std::to_string(700000 + i)));
            mov->bind(5, engine::Value(valorPago));
            mov->execute();
            pag->bind(0, engine::Value(key));
            pag->bind(1, engine::Value(key));
            pag->bind(2, engine::Value(key));
            pag->bind(3, engine::Value(baixado ? 1 : 2));
            pag->bind(4, engine::Value(vencimento - 1));
            pag->bind(5, engine::Value(valorPago));
            pag->execute();
        }
        if (i % 11 < 2) {
            apr->bind(0, engine::Value(key));
            apr->bind(1, engine::Value(key));
            apr->bind(2, engine::Value(i % 11 == 0 ? "A" : "V"));
            apr->bind(3, engine::Value(emissao + 1));
            apr->execute();
        }
        if (i % 4 == 2) {
            mod->bind(0, engine::Value(key));
            mod->bind(1, engine::Value(key));
            mod->bind(2, engine::Value("03"));
            mod->bind(3, engine::Value("TED OUTRA TITULARIDADE"));
            mod->bind(4, engine::Value(valor));
            mod->execute();
        }
        if (i % 50 == 7) {
            ipe->bind(0, engine::Value(key));
            ipe->bind(1, engine::Value(key));
            // Of the titles in an electronic payment, those with i % 100 == 7 have no return yet
            // and those with 57 have one, an even split.
            ipe->bind(2, i % 100 == 7 ? null : engine::Value("O"));
            ipe->execute();
        }
    }
    conn.commit();
}

// Binds one engine value at SQLite position i, which counts from 1. The variant is tested for
// integer, real and text in turn, and whatever is none of these is bound as NULL.
void bindRaw(sqlite3_stmt* st, int i, const engine::Value& v)
{
    const auto& s = v.storage();
    if (auto* n = std::get_if<std::int64_t>(&s)) sqlite3_bind_int64(st, i, *n);
    else if (auto* d = std::get_if<double>(&s)) sqlite3_bind_double(st, i, *d);
    else if (auto* t = std::get_if<std::string>(&s)) sqlite3_bind_text(st, i, t->data(), int(t->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, i);
}

// Every title of every company, settled or not.
void setFilters(TF_Titulo_Pagar& t)
{
    t.SelecionaEmpresa(0);
    t.CheckBox1->setChecked(true);
    t.CheckBox2->setChecked(true);
    t.CheckBox3->setChecked(true);
}

// Opens the list screen with its filters set and no search run. Events are drained after showing
// and again after the filters, so work they queue is not charged to the search timed later. The
// caller releases the screen with freeScreen.
TF_Titulo_Pagar* newScreen()
{
    auto* t = plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar);
    t->show();
    QApplication::processEvents();
    setFilters(*t);
    QApplication::processEvents();
    return t;
}

// Deletes the screen and then sends the deferred deletions itself, since no event loop is running
// to do it. Without this, leftovers of one screen would live on into the next round.
void freeScreen(TF_Titulo_Pagar* t)
{
    delete t;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which loads the platform plugin; a platform set by the caller
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    erpdb::registerRoutines();
    auto t0 = Clock::now();
    auto conn = erpdb::createDatabase(":memory:", true);
    generateTitles(*conn);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);
    // Counts the demo's titles as well, so it is higher than kTitles when the demo has any.
    const long long total = conn->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR").asInteger();
    std::printf("bench_payables_list database: %lld titles (%d generated) in %.2f s\n", total, kTitles, seconds(t0, Clock::now()));

    bench::LibrarySession sessao(*conn);

    // (a) Every row of the list's query into its dataset, against the same translated SQL.
    TF_Titulo_Pagar* tela = newScreen();
    tela->B_PesquisaClick();   // warm-up: the criteria blocks chosen, translation cached
    QApplication::processEvents();
    plat::db::Query& q = *tela->Q_TituloPagar;
    // Taken after the warm-up search, since the search settles the text of the query. The raw run
    // then executes what the screen itself would.
    const std::string sql = q.sql.text().toStdString();
    auto tr = conn->translationOf(sql);
    std::vector<engine::Value> values;
    // The values are collected in the order of the translation's parameter names, so position i in
    // the vector belongs to SQLite parameter i + 1. A name the query does not know becomes NULL.
    for (const std::string& name : tr->params) {
        const plat::db::Param* p = q.params.find(QString::fromStdString(name));
        values.push_back(p ? p->toEngine() : engine::Value());
    }
    double rawSum = 0;
    std::size_t rawRows = 0, rawChars = 0;
    // One full raw run, from prepare to finalize. It reads each column by its stored type, and the
    // sums, printed at the end, give the reads a visible result. rawRows restarts on every run,
    // while rawSum and rawChars add up over both rounds.
    auto rawRun = [&] {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn->handle(), tr->sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(conn->handle()));
            // Without the raw time there is no ratio to report, so a statement that does not
            // compile ends the program.
            std::exit(1);
        }
        // Stops at the shorter of the two counts; SQLite treats a parameter left unbound as NULL.
        for (int i = 0; i < sqlite3_bind_parameter_count(st) && std::size_t(i) < values.size(); ++i)
            bindRaw(st, i + 1, values[std::size_t(i)]);
        const int n = sqlite3_column_count(st);
        rawRows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rawRows;
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: rawSum += double(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: rawSum += sqlite3_column_double(st, c); break;
                case SQLITE_TEXT: case SQLITE_BLOB:
                    // The blob call comes before the byte count, the order SQLite advises, so that
                    // the length belongs to the representation just fetched.
                    sqlite3_column_blob(st, c);
                    rawChars += std::size_t(sqlite3_column_bytes(st, c));
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
    };
    double rawTime = 1e9, fullTime = 1e9;
    for (int round = 0; round < 2; ++round) {
        auto a = Clock::now();
        rawRun();
        rawTime = std::min(rawTime, seconds(a, Clock::now()));
        // Closed outside the clock, so that open really runs the query again and the time holds
        // only the reading.
        q.close();
        a = Clock::now();
        q.open();
        // Reads on to the last row, to match the raw loop, which steps through the whole result.
        q.fetchRest();
        fullTime = std::min(fullTime, seconds(a, Clock::now()));
        QApplication::processEvents();
    }
    // Read before freeScreen, because q is only a reference to the query of that screen.
    const int rows = q.recordCount(), columns = q.fieldCount();
    freeScreen(tela);

    // (b) A fresh screen: the search until the grid has painted its first page.
    double firstPage = 1e9;
    int modelRows = 0;
    // Each round uses a new screen, so no rows or paints from an earlier search can count; the
    // shortest time is kept.
    for (int round = 0; round < 3; ++round) {
        TF_Titulo_Pagar* t = newScreen();
        QTableView* view = t->DBGrid1->view();
        PaintCounter counter;
        // Installed once the new screen has settled, so the paints of its first showing are not
        // counted.
        view->viewport()->installEventFilter(&counter);
        auto a = Clock::now();
        t->B_Pesquisa->click();
        // Ends at a paint that came with rows in the model. While the model is empty the count is
        // put back to 0, so painting an empty grid does not pass for the first page. After 120
        // seconds the wait gives up, and the elapsed time is taken as it stands.
        while (!(counter.paints > 0 && t->DBGrid1->model().rowCount() > 0) && seconds(a, Clock::now()) < 120) {
            if (t->DBGrid1->model().rowCount() == 0) counter.paints = 0;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        firstPage = std::min(firstPage, seconds(a, Clock::now()));
        modelRows = t->DBGrid1->model().rowCount();
        view->viewport()->removeEventFilter(&counter);
        freeScreen(t);
    }

    std::printf("bench_payables_list rows listed %d of %lld, %d columns (raw rows %zu, checksum %.0f, %zu chars)\n", rows,
                total, columns, rawRows, rawSum, rawChars);
    std::printf("bench_payables_list raw SQLite query %.3f s; the list's dataset reads every row %.3f s\n", rawTime, fullTime);
    std::printf("bench_payables_list first page: %d grid rows\n", modelRows);
    std::printf("bench_payables_list first_page_s %.3f\n", firstPage);
    std::printf("bench_payables_list ratio %.2f\n", fullTime / rawTime);
    std::fflush(stdout);

    // Called once all the screens are freed, so no form outlives the library shutdown.
    LibExit();
    LibraryMain::DescarregaBiblioteca();
    return 0;
}
