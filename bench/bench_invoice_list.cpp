// The incoming-invoice list over 100,000 invoices (BENCH_INVOICES=N for another number) in a company
// database file (BENCH_DB=memory: in memory): (a) reading every row of the grid's query into
// a dataset under the grid's sort, against stepping a table that holds the same rows and columns
// straight on SQLite (reading every column); (b) the time from Executa until the grid has painted its first page,
// with the grid's initial sort. The file is opened afresh once written, as a session finds it.
// Prints "bench_invoice_list first_page_s X.XXX", "bench_invoice_list peak_kib N" (the peak while
// the list is held whole, from a fresh start after the bench's own table is dropped), then
// "bench_invoice_list ratio X.XX" last.
// For finding where the time goes: BENCH_PLAN=1 prints the plans and times of the sort's
// statements (2 stops after them, 3 adds each statement's plan, 4 its SQL as SQLite gets it);
// BENCH_SQL_FILE=F adds the statement in F to them; BENCH_FIRST_PAGE=1 measures the first page
// only; BENCH_PHASES=1 prints the time of each phase of the reads.
// The size switch: `--invoices N` (as BENCH_INVOICES=N); `--sizes [N,N,...]` runs the bench at
// 25,000, 50,000, 100,000 and 200,000 invoices (or the sizes given), each on a file and in
// memory, and prints how the figures grow, then the ratio of 100,000 invoices on a file last.
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <string>
#include <variant>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include "bench/BenchSupport.h"
#include "bench/LibrarySession.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "plugin/LibraryMain.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/core/DateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace {

using U_NotasEntrada::TF_NotasEntrada;
using Clock = std::chrono::steady_clock;

// BENCH_INVOICES=N generates N invoices instead (the size switch).
int kInvoices = 100000;
constexpr int kFirstSeq = 100000;    // above the demo's invoices
constexpr int kDaysBack = 365;       // book dates spread over the last year

using bench::seconds;

// The process's CPU time: beside the wall time, a figure the machine's load hardly moves (the
// bench runs on one thread).
double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Counts the paints of the grid's rows.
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

// The invoices, in the shapes of the demo: rural producers with their cattle items, packaging,
// salt, diesel, energy bills, freight bills, customer returns and price complements, in every
// situation; most linked to an NF-e row, a few with a correction letter, a history row or a
// transfer.
void generateInvoices(engine::Connection& conn)
{
    const double today = plat::DateTime::today().days();
    conn.begin();
    auto nf = conn.prepare(
        "INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, SITUACAO, "
        "FORMA_EMISSAO, EMITENTE, CHAVE_ACESSO, USUARIO_CRIACAO, DATA_CRIACAO, ARQUIVO_NFE) "
        "VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12)");
    auto ne = conn.prepare(
        "INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
        "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, USUARIO_BAIXA_DIVERGENCIA, DATA_BAIXA_DIVERGENCIA, "
        "JUSTIFICATIVA_BAIXA_DIVERGEN, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, TOTAL_PRODUTOS, ORIGEM, CONFERIDA, "
        "VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, SUBSTITUICAO_ICMS, CODIGO_CLIENTE, "
        "SEQUENCIAL_TRANSPORTADORA, CODIGO_FORNECEDOR, VALOR_SERVICO, CODIGO_INDICE, ID_PROPRIEDADE_RURAL, PESO_BRUTO, "
        "PESO_LIQUIDO, UF, CHAVE_ACESSO_NFE, ID_MODALIDADE_TRANSPORTE, ID_MODELO_DOCUMENTO_EFD, CODIGO_TIPO_LIGACAO, "
        "CODIGO_GRUPO_TENSAO, ID_NOTA_FISCAL) VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12, :13, :14, "
        ":15, :16, :17, :18, :19, :20, :21, :22, :23, :24, :25, :26, :27, :28, :29, :30, :31, :32, :33, :34, :35, :36, :37)");
    auto item = conn.prepare("INSERT INTO KALVO_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
                             "ESPECIE, QUANTIDADE) VALUES (:1, :2, :3, :4)");
    auto dev = conn.prepare("INSERT INTO KALVO_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, "
                            "CODIGO_CLIENTE) VALUES (:1, :2, :3)");
    auto hist = conn.prepare("INSERT INTO KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (ID_HISTORICO, SEQUENCIAL_NOTA_ENTRADA, "
                             "USUARIO, DATA, DESCRICAO) VALUES (:1, :2, :3, :4, :5)");
    auto cce = conn.prepare("INSERT INTO KALVO_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, SEQUENCIA, "
                            "CORRECAO) VALUES (:1, :2, :3, :4)");
    auto transf = conn.prepare("INSERT INTO KALVO_MAT.ENTRADA_TRANSFERENCIA (ID_ENTRADA_TRANSFERENCIA, "
                               "SEQUENCIAL_NOTA_ENTRADA) VALUES (:1, :2)");
    const engine::Value null;
    // Situations: mostly closed; cancelled, denied, open and with divergences now and then.
    static const char* const situacoes[] = {"F", "F", "F", "F", "F", "F", "F", "C", "F", "R", "F", "F", "A", "F", "D", "C"};
    static const char* const situacoesNfe[] = {"A", "A", "A", "C", "R"};
    for (int i = 0; i < kInvoices; ++i) {
        const int seq = kFirstSeq + i;
        const int idNf = kFirstSeq + i;
        const int empresa = 1 + i % 2;
        const double livro = today - double(i % kDaysBack);
        const char* situacao = situacoes[i % 16];
        const int numero = 1000 + i;
        const std::string uf = empresa == 1 ? "MS" : "MT";
        // The kind of invoice.
        const int kind = i % 10;
        char origem = 'M';
        int categoria = 20, fornecedor = 2003, cliente = 0, modelo = 1, propriedade = 0, transportadora = 0,
            modalidade = 0, tipoLigacao = 0, grupoTensao = 0;
        std::string serie = "1", especie = "NFE";
        double total = 1000.0 + (i % 977) * 13.7, frete = 0, pesoBruto = 0, pesoLiquido = 0;
        bool temNfe = true;
        switch (kind) {
        case 0: case 1:   // cattle from a rural producer
            origem = 'R'; categoria = 10; fornecedor = 2001 + i % 2; propriedade = 1 + i % 2; transportadora = 1;
            modalidade = 1; frete = 1850.0; pesoBruto = 18450.0; pesoLiquido = 18200.0; total += 150000.0;
            break;
        case 2: case 3: break;   // packaging
        case 4: categoria = 30; fornecedor = 2004; break;                // salt
        case 5: categoria = 40; fornecedor = 2005; break;                // diesel
        case 6:           // energy bill, no NF-e row
            origem = 'E'; categoria = 50; fornecedor = 2006; modelo = 3; tipoLigacao = 3; grupoTensao = 4;
            serie = "U"; especie = "NF3E"; temNfe = false; total += 90000.0;
            break;
        case 7:           // freight bill
            origem = 'F'; categoria = 80; fornecedor = 2007; modelo = 4; especie = "CTE";
            break;
        case 8:           // customer return, issued by the company
            origem = 'D'; categoria = 60; fornecedor = 0; cliente = i % 20 == 8 ? 1001 : 1003;
            break;
        default: categoria = 70; break;   // price complement
        }
        const std::string chave = std::to_string(empresa == 1 ? 50 : 51) + "2611473186250001605500" +
                                  std::to_string(100000000 + i).substr(1) + "11" + std::to_string(10000000 + i).substr(1);
        if (temNfe) {
            nf->bind(0, engine::Value(idNf));
            nf->bind(1, engine::Value(empresa));
            nf->bind(2, engine::Value(numero));
            nf->bind(3, engine::Value(serie));
            nf->bind(4, engine::Value(especie));
            nf->bind(5, engine::Value(situacoesNfe[i % 5]));
            nf->bind(6, engine::Value(1 + (i % 7 == 0)));
            nf->bind(7, engine::Value(origem == 'D' ? 0 : 1));
            nf->bind(8, engine::Value(chave));
            nf->bind(9, engine::Value("FISCAL"));
            nf->bind(10, engine::Value(livro + 0.4375));
            nf->bind(11, engine::Value("<nfeProc versao=\"4.00\"/>"));
            nf->execute();
        }
        int p = 0;
        ne->bind(p++, engine::Value(seq));
        ne->bind(p++, engine::Value(empresa));
        ne->bind(p++, engine::Value(numero));
        ne->bind(p++, engine::Value(serie));
        ne->bind(p++, engine::Value(especie));
        ne->bind(p++, engine::Value(livro - 1));
        ne->bind(p++, engine::Value(livro));
        ne->bind(p++, engine::Value(livro));
        const bool baixada = *situacao == 'C' && i % 32 == 15;   // cancelled with divergence written off
        ne->bind(p++, baixada ? engine::Value("FISCAL") : null);
        ne->bind(p++, baixada ? engine::Value(livro + 1) : null);
        ne->bind(p++, baixada ? engine::Value("Divergência de peso conferida.") : null);
        ne->bind(p++, engine::Value(0));
        ne->bind(p++, engine::Value(total + frete));
        ne->bind(p++, engine::Value(0));
        ne->bind(p++, engine::Value(total));
        ne->bind(p++, engine::Value(std::string(1, origem)));
        ne->bind(p++, engine::Value("S"));
        ne->bind(p++, engine::Value(0));
        ne->bind(p++, engine::Value(frete));
        ne->bind(p++, engine::Value(situacao));
        ne->bind(p++, engine::Value(categoria));
        ne->bind(p++, engine::Value(0));
        ne->bind(p++, cliente ? engine::Value(cliente) : null);
        ne->bind(p++, transportadora ? engine::Value(transportadora) : null);
        ne->bind(p++, fornecedor ? engine::Value(fornecedor) : null);
        ne->bind(p++, engine::Value(0));
        ne->bind(p++, engine::Value(1));
        ne->bind(p++, propriedade ? engine::Value(propriedade) : null);
        ne->bind(p++, pesoBruto > 0 ? engine::Value(pesoBruto) : null);
        ne->bind(p++, pesoLiquido > 0 ? engine::Value(pesoLiquido) : null);
        ne->bind(p++, engine::Value(uf));
        ne->bind(p++, temNfe ? engine::Value(chave) : null);
        ne->bind(p++, modalidade ? engine::Value(modalidade) : null);
        ne->bind(p++, engine::Value(modelo));
        ne->bind(p++, tipoLigacao ? engine::Value(tipoLigacao) : null);
        ne->bind(p++, grupoTensao ? engine::Value(grupoTensao) : null);
        ne->bind(p++, temNfe ? engine::Value(idNf) : null);
        ne->execute();
        if (origem == 'R') {
            item->bind(0, engine::Value(seq));
            item->bind(1, engine::Value(seq));
            item->bind(2, engine::Value("BOVINO MACHO 24-36 MESES"));
            item->bind(3, engine::Value(40 + i % 30));
            item->execute();
        }
        if (origem == 'D') {
            dev->bind(0, engine::Value(seq));
            dev->bind(1, engine::Value(seq));
            dev->bind(2, engine::Value(cliente));
            dev->execute();
        }
        if (i % 50 == 0) {
            hist->bind(0, engine::Value(seq));
            hist->bind(1, engine::Value(seq));
            hist->bind(2, engine::Value("FISCAL"));
            hist->bind(3, engine::Value(livro));
            hist->bind(4, engine::Value("Frete alterado de 0,00 para 1.850,00."));
            hist->execute();
        }
        if (temNfe && i % 40 == 8) {
            cce->bind(0, engine::Value(seq));
            cce->bind(1, engine::Value(idNf));
            cce->bind(2, engine::Value(1));
            cce->bind(3, engine::Value("Correção do peso líquido informado nos volumes."));
            cce->execute();
        }
        if (i % 100 == 3) {
            transf->bind(0, engine::Value(seq));
            transf->bind(1, engine::Value(seq));
            transf->execute();
        }
    }
    conn.commit();
}

// Starts the peak resident memory over from what the process holds now.
bool resetPeak()
{
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Peak resident memory of the process.
long peakKib()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

void bindRaw(sqlite3_stmt* st, int i, const engine::Value& v)
{
    const auto& s = v.storage();
    if (auto* n = std::get_if<std::int64_t>(&s)) sqlite3_bind_int64(st, i, *n);
    else if (auto* d = std::get_if<double>(&s)) sqlite3_bind_double(st, i, *d);
    else if (auto* t = std::get_if<std::string>(&s)) sqlite3_bind_text(st, i, t->data(), int(t->size()), SQLITE_TRANSIENT);
    else if (auto* b = std::get_if<engine::Blob>(&s)) sqlite3_bind_blob(st, i, b->bytes.data(), int(b->bytes.size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, i);
}

// Sets the filters (all companies, the whole year, every situation box) on a shown screen.
void setFilters(TF_NotasEntrada& tela)
{
    tela.SelecionaEmpresa(0);
    tela.AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(-(kDaysBack + 5)));
    tela.AdrockDateTimeEdit2->setDate(QDate::currentDate());
    tela.CkbFechadas->setChecked(true);
    tela.CkbCanceladas->setChecked(true);
    tela.CkbDenegadas->setChecked(true);
}

TF_NotasEntrada* newScreen()
{
    auto* tela = plat::ui::createForm(U_NotasEntrada::F_NotasEntrada);
    tela->show();
    QApplication::processEvents();
    setFilters(*tela);
    QApplication::processEvents();
    return tela;
}

void freeScreen(TF_NotasEntrada* tela)
{
    delete tela;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The figures one run printed, by name ("first_page_s", "peak_kib", "ratio"); -1 when missing.
struct RunFigures {
    double firstPage = -1, ratio = -1;
    long peakKib = -1;
    int rows = -1;
    bool ok = false;
};

RunFigures runAt(int invoices, bool inMemory)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_INVOICES"), QString::number(invoices));
    if (inMemory) env.insert(QStringLiteral("BENCH_DB"), QStringLiteral("memory"));
    else env.remove(QStringLiteral("BENCH_DB"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {});
    RunFigures f;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return f;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() < 3 || w[0] != "bench_invoice_list") continue;
        if (w[1] == "first_page_s") f.firstPage = w[2].toDouble();
        else if (w[1] == "peak_kib") f.peakKib = w[2].toLong();
        else if (w[1] == "ratio") f.ratio = w[2].toDouble();
        else if (w.size() > 4 && w[1] == "rows" && w[2] == "listed") f.rows = w[3].toInt();
    }
    f.ok = f.ratio >= 0;
    return f;
}

// Runs the bench at each size, on a file and in memory; prints a line per size, then the ratio of
// 100,000 invoices on a file (or of the last size) last.
int runSizes(const QList<int>& sizes)
{
    std::printf("bench_invoice_list sizes: invoices, listed rows | file: first_page_s, peak_kib, KiB per row, ratio | "
                "memory: first_page_s, peak_kib, ratio\n");
    std::fflush(stdout);
    double hundred = -1, last = -1;
    for (int n : sizes) {
        const RunFigures file = runAt(n, false), mem = runAt(n, true);
        if (!file.ok || !mem.ok) {
            std::printf("bench_invoice_list size %d: a run failed\n", n);
            return 1;
        }
        std::printf("bench_invoice_list size %d, %d rows | file %.3f s, %ld KiB, %.2f KiB/row, ratio %.2f | "
                    "memory %.3f s, %ld KiB, ratio %.2f\n",
                    n, file.rows, file.firstPage, file.peakKib, double(file.peakKib) / std::max(1, file.rows), file.ratio,
                    mem.firstPage, mem.peakKib, mem.ratio);
        std::fflush(stdout);
        if (n == 100000) hundred = file.ratio;
        last = file.ratio;
    }
    std::printf("bench_invoice_list ratio %.2f\n", hundred >= 0 ? hundred : last);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--sizes")); at >= 0) {
        QList<int> sizes{25000, 50000, 100000, 200000};
        if (at + 1 < args.size()) {
            sizes.clear();
            for (const QString& n : args[at + 1].split(u',', Qt::SkipEmptyParts)) sizes << n.toInt();
        }
        return runSizes(sizes);
    }
    bench::registerInvoiceRoutines();
    if (const int n = qEnvironmentVariableIntValue("BENCH_INVOICES"); n > 0) kInvoices = n;
    if (const qsizetype at = args.indexOf(QStringLiteral("--invoices")); at >= 0 && at + 1 < args.size())
        kInvoices = std::max(1, args[at + 1].toInt());
    // A company database file, as a customer's (BENCH_DB=memory: in memory).
    const bool inMemory = qgetenv("BENCH_DB") == "memory";
    const std::string path = inMemory ? std::string(":memory:")
                                      : (QDir::tempPath() + QStringLiteral("/bench_invoice_list_%1.db").arg(QCoreApplication::applicationPid())).toStdString();
    if (!inMemory) std::remove(path.c_str());
    struct RemoveFile {
        std::string path;
        ~RemoveFile() { if (path != ":memory:") std::remove(path.c_str()); }
    } removeFile{path};
    auto t0 = Clock::now();
    auto conn = erpdb::createDatabase(path, true);
    generateInvoices(*conn);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);   // planner statistics, as erpdb does
    if (!inMemory) {
        // A session opens the company file the others wrote: none of the writing's cache stays.
        const std::string written = path + "-written";
        conn.reset();
        std::rename(path.c_str(), written.c_str());
        conn = erpdb::openCopy(written, path);
        std::remove(written.c_str());
    }
    const double genTime = seconds(t0, Clock::now());
    const long long total = conn->scalar("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA").asInteger();
    std::printf("bench_invoice_list database: %lld invoices (%d generated) in %.2f s, %s\n", total, kInvoices, genTime,
                inMemory ? "in memory" : "on a file");

    bench::LibrarySession sessao(*conn);

    // (a) Reading every row of the grid query, against a table of the same rows and columns.
    TF_NotasEntrada* tela = newScreen();
    tela->b_executa->click();   // warm-up: translation cache, page cache
    QApplication::processEvents();
    const int columns = tela->qryGrid->fieldCount();

    const std::string sql = tela->qryGrid->sql.text().toStdString();
    auto tr = conn->translationOf(sql);
    std::vector<engine::Value> values;
    for (const std::string& name : tr->params) {
        const plat::db::Param* p = tela->qryGrid->params.find(QString::fromStdString(name));
        values.push_back(p ? p->toEngine() : engine::Value());
    }
    if (qEnvironmentVariableIsSet("BENCH_PLAN")) {
        // Where the time goes: the plan SQLite makes of the grid's query, then each of the
        // list's queries opened on its own (the grid's sort included). BENCH_PLAN=2 stops here.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn->handle(), ("EXPLAIN QUERY PLAN " + tr->sql).c_str(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                std::printf("plan %d %d %s\n", sqlite3_column_int(st, 0), sqlite3_column_int(st, 1),
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        // The statements of the grid's sort read group by group: the keys with their counts
        // (every row), the first rows of the first group, and one invoice looked up by its key.
        const std::string key = "CASE WHEN LENGTH(DESC_SITUACAO) > 0 THEN LOWER(DESC_SITUACAO) END";
        const std::pair<const char*, std::string> steps[] = {
            {"key pass", "SELECT SEQUENCIAL_NOTA_ENTRADA, ID_DEVOLUCAO_CLIENTE, LOWER(DESC_SITUACAO) K_ FROM (\n" +
                             tela->qryGrid->keySql.text().toStdString() + "\n) Q_"},
            {"keys", "SELECT K_, N_, COUNT(*) OVER () G_ FROM (SELECT K_, COUNT(*) N_ FROM (SELECT " + key + " K_ FROM (\n" +
                         sql + "\n) Q_) GROUP BY K_) ORDER BY K_ NULLS FIRST"},
            {"first group as opened", "SELECT * FROM (SELECT Q_.*, 0 SORT_SEQ_ FROM (\n" + sql + "\n) Q_ WHERE " + key + " = 'autorizada') WHERE ROWNUM <= 100"},
            {"first group, 100 rows", "SELECT * FROM (\n" + sql + "\n) Q_ WHERE " + key + " = 'cancelada' AND ROWNUM <= 100"},
            {"the other groups sorted whole", "SELECT * FROM (SELECT Q_.*, ROWNUM SORT_SEQ_ FROM (\n" + sql + "\n) Q_) WHERE " + key +
                                                  " >= 'autorizada' ORDER BY " + key + " NULLS FIRST, SORT_SEQ_"},
            {"the other groups with their key, unsorted", "SELECT Q_.*, " + key + " SORT_KEY_ FROM (\n" + sql + "\n) Q_ WHERE " + key +
                                                             " >= 'autorizada'"},
            {"every row numbered", "SELECT Q_.*, ROWNUM SORT_SEQ_ FROM (\n" + sql + "\n) Q_"},
            {"one invoice by its key", "SELECT * FROM (\n" + sql + "\n) Q_ WHERE SEQUENCIAL_NOTA_ENTRADA = 185783 AND ROWNUM <= 2"}};
        std::vector<std::pair<const char*, std::string>> all(std::begin(steps), std::end(steps));
        if (const QByteArray f = qgetenv("BENCH_SQL_FILE"); !f.isEmpty()) {
            QFile in(QString::fromLocal8Bit(f));
            if (in.open(QIODevice::ReadOnly)) all.insert(all.begin(), {"file", in.readAll().toStdString()});
        }
        for (const auto& [what, text] : all) {
            auto t = conn->translationOf(text);
            sqlite3_stmt* s2 = nullptr;
            if (qEnvironmentVariableIntValue("BENCH_PLAN") == 4) std::printf("sql %s:\n%s\n", what, t->sql.c_str());
            if (qEnvironmentVariableIntValue("BENCH_PLAN") == 3 &&
                sqlite3_prepare_v2(conn->handle(), ("EXPLAIN QUERY PLAN " + t->sql).c_str(), -1, &s2, nullptr) == SQLITE_OK) {
                while (sqlite3_step(s2) == SQLITE_ROW)
                    std::printf("plan %s: %d %d %s\n", what, sqlite3_column_int(s2, 0), sqlite3_column_int(s2, 1),
                                reinterpret_cast<const char*>(sqlite3_column_text(s2, 3)));
                sqlite3_finalize(s2);
                s2 = nullptr;
            }
            if (sqlite3_prepare_v2(conn->handle(), t->sql.c_str(), -1, &s2, nullptr) != SQLITE_OK) {
                std::printf("plan %s: %s\n", what, sqlite3_errmsg(conn->handle()));
                continue;
            }
            for (std::size_t i = 0; i < t->params.size(); ++i) {
                const plat::db::Param* p = tela->qryGrid->params.find(QString::fromStdString(t->params[i]));
                bindRaw(s2, int(i) + 1, p ? p->toEngine() : engine::Value());
            }
            auto a = Clock::now();
            int n = 0;
            while (sqlite3_step(s2) == SQLITE_ROW) {
                if (std::string(what) == "keys") std::printf("key %s %d\n", sqlite3_column_text(s2, 0), sqlite3_column_int(s2, 1));
                ++n;
            }
            std::printf("plan %s: %d rows in %.3f s\n", what, n, seconds(a, Clock::now()));
            sqlite3_finalize(s2);
        }
        for (plat::db::Query* q : {tela->Q_Nota_Entrada, tela->qryGrid}) {
            q->close();
            auto a = Clock::now();
            q->open();
            std::printf("plan open %s %.3f s, %d rows held\n", q->objectName().toStdString().c_str(), seconds(a, Clock::now()),
                        q->fetchedCount());
            std::printf("plan Q_Nota_Entrada holds %d rows, at row %d; the grid's at %s %s\n",
                        tela->Q_Nota_Entrada->fetchedCount(), tela->Q_Nota_Entrada->recNo(),
                        tela->qryGrid->field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asString().toStdString().c_str(),
                        tela->qryGrid->field(QStringLiteral("DESC_SITUACAO")).asString().toStdString().c_str());
        }
        std::fflush(stdout);
        if (qEnvironmentVariableIntValue("BENCH_PLAN") >= 2) return 0;
    }
    std::size_t rawRows = 0, rawChars = 0;
    double rawSum = 0;
    auto prepare = [&](const std::string& text) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn->handle(), text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(conn->handle()));
            std::exit(1);
        }
        for (int i = 0; i < sqlite3_bind_parameter_count(st) && std::size_t(i) < values.size(); ++i)
            bindRaw(st, i + 1, values[std::size_t(i)]);
        return st;
    };
    // Steps every row, reading every column; returns the rows.
    auto stepAll = [&](sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        std::size_t count = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++count;
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: rawSum += double(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: rawSum += sqlite3_column_double(st, c); break;
                case SQLITE_TEXT: case SQLITE_BLOB:
                    sqlite3_column_blob(st, c);
                    rawChars += std::size_t(sqlite3_column_bytes(st, c));
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        return count;
    };
    auto rawRun = [&] { rawRows = stepAll(prepare(tr->sql)); };
    // The same rows and columns as a plain table: the physical limit of reading them.
    stepAll(prepare("CREATE TEMP TABLE BENCH_LISTA AS " + tr->sql));
    std::size_t tableRows = 0;
    auto tableRun = [&] { tableRows = stepAll(prepare("SELECT * FROM BENCH_LISTA")); };
    // The sort keys of every row with their counts, straight on SQLite: what any first page under
    // the situation's order must evaluate before its first row is known.
    const std::string keySql = tela->qryGrid->keySql.text().toStdString();
    const std::string keysSql = conn->translationOf(
        "SELECT SEQUENCIAL_NOTA_ENTRADA, ID_DEVOLUCAO_CLIENTE, LOWER(DESC_SITUACAO) K_ FROM (\n" + keySql + "\n) Q_")->sql;
    double keysTime = 1e9;

    // Reads every row of the grid's query into a dataset (under the grid's sort when sorted);
    // held runs while it holds them. Returns the time.
    double lastCpu = 0;
    auto readWhole = [&](bool sorted, const std::function<void(plat::db::Query&)>& held) {
        plat::db::Query q;
        q.setDatabase(tela->qryGrid->database());
        q.sql.add(QString::fromStdString(sql));
        q.keySql.assign(tela->qryGrid->keySql.lines());
        q.keyIdentity = tela->qryGrid->keyIdentity;
        for (int i = 0; i < tela->qryGrid->params.count(); ++i)
            if (plat::db::Param* p = q.params.find(tela->qryGrid->params[i].name()))
                p->setValue(tela->qryGrid->params[i].value());
        plat::db::DataSource src;
        src.setDataSet(&q);
        plat::ui::grid::DataSetModel m;
        m.setDataSource(&src);
        std::vector<plat::ui::grid::Column> cols(1);
        cols[0].fieldName = QStringLiteral("DESC_SITUACAO");
        m.setColumns(cols);
        auto a = Clock::now();
        const double c0 = cpuNow();
        q.open();
        auto a1 = Clock::now();
        const double c1 = cpuNow();
        if (sorted) m.sortBy(0, plat::ui::grid::SortState::Ascending);
        auto a2 = Clock::now();
        const double c2 = cpuNow();
        q.fetchRest();
        const double t = seconds(a, Clock::now());
        lastCpu = cpuNow() - c0;
        if (qEnvironmentVariableIsSet("BENCH_PHASES"))
            std::printf("phases %s open %.3f sort %.3f rest %.3f (cpu %.3f %.3f %.3f)\n", sorted ? "sorted" : "plain",
                        seconds(a, a1), seconds(a1, a2), seconds(a2, Clock::now()), c1 - c0, c2 - c1, cpuNow() - c2);
        if (held) held(q);
        return t;
    };
    double rawTime = 1e9, tableTime = 1e9, fullTime = 1e9, plainTime = 1e9, openTime = 1e9;
    double rawCpu = 1e9, tableCpu = 1e9, keysCpu = 1e9, fullCpu = 1e9, plainCpu = 1e9, openCpu = 1e9;
    // BENCH_FIRST_PAGE=1 measures the first page only (for profiling it).
    const int fullRounds = qEnvironmentVariableIsSet("BENCH_FIRST_PAGE") ? 0 : 3;
    for (int round = 0; round < fullRounds; ++round) {
        auto a = Clock::now();
        double c = cpuNow();
        rawRun();
        rawTime = std::min(rawTime, seconds(a, Clock::now()));
        rawCpu = std::min(rawCpu, cpuNow() - c);
        a = Clock::now();
        c = cpuNow();
        tableRun();
        tableTime = std::min(tableTime, seconds(a, Clock::now()));
        tableCpu = std::min(tableCpu, cpuNow() - c);
        a = Clock::now();
        c = cpuNow();
        stepAll(prepare(keysSql));
        keysTime = std::min(keysTime, seconds(a, Clock::now()));
        keysCpu = std::min(keysCpu, cpuNow() - c);
        a = Clock::now();
        c = cpuNow();
        tela->b_executaClick();   // Q_Nota_Entrada, then qryGrid: what the button runs
        openTime = std::min(openTime, seconds(a, Clock::now()));
        openCpu = std::min(openCpu, cpuNow() - c);
        QApplication::processEvents();
        // Every row of the grid's query read into a dataset under the grid's sort (without the
        // screen, whose handlers also move Q_Nota_Entrada), and read in the query's own order.
        for (bool sorted : {true, false}) {
            const double t = readWhole(sorted, {});
            (sorted ? fullTime : plainTime) = std::min(sorted ? fullTime : plainTime, t);
            (sorted ? fullCpu : plainCpu) = std::min(sorted ? fullCpu : plainCpu, lastCpu);
        }
    }
    const int rows = tela->qryGrid->recordCount();
    // The memory of a session holding the whole list once: the peak from here on (the bench's
    // own table of the rows and the screen's rows let go) while the grid's query is read whole under the grid's sort, and
    // the heap the dataset holds per row.
    sqlite3_exec(conn->handle(), "DROP TABLE BENCH_LISTA", nullptr, nullptr, nullptr);
    tela->qryGrid->close();   // the screen's copy of the rows (its count read them all)
    tela->Q_Nota_Entrada->close();
    malloc_trim(0);
    const bool peakReset = resetPeak();
    // The blocks the process keeps for datasets to come count as in use to the allocator: the
    // dataset's heap is what is in use beside them.
    const std::size_t heapBefore = mallinfo2().uordblks - plat::db::StorageBlock::keptBytes();
    double heldPerRow = 0;
    readWhole(true, [&](plat::db::Query& q) {
        const std::size_t heap = mallinfo2().uordblks - plat::db::StorageBlock::keptBytes();
        heldPerRow = double(heap - heapBefore) / std::max(1, q.recordCount());
    });
    const long peak = peakKib();
    freeScreen(tela);
    // The first page a sort of every row gives: the query's rows sorted on the situation
    // (case-insensitive, nulls first), equal situations by invoice and return.
    struct Sorted {
        std::string key, row;
        std::int64_t seq, dev;
    };
    std::vector<Sorted> sorted;   // in the grid's order
    {
        sqlite3_stmt* st = prepare(tr->sql);
        int keyCol = -1, seqCol = -1, devCol = -1;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const std::string name = sqlite3_column_name(st, c);
            if (name == "DESC_SITUACAO") keyCol = c;
            if (name == "SEQUENCIAL_NOTA_ENTRADA" && seqCol < 0) seqCol = c;
            if (name == "ID_DEVOLUCAO_CLIENTE") devCol = c;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [&](int c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            sorted.push_back({QString::fromStdString(text(keyCol)).toLower().toStdString(), text(seqCol) + "/" + text(devCol),
                              sqlite3_column_int64(st, seqCol), sqlite3_column_int64(st, devCol)});
        }
        sqlite3_finalize(st);
        std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
            return a.key != b.key ? a.key < b.key : a.seq != b.seq ? a.seq < b.seq : a.dev < b.dev;
        });
    }

    // (b) A fresh screen: Executa until the grid has painted its first page.
    double firstPage = 1e9, firstPageCpu = 1e9;
    int modelRows = 0, paintsSeen = 0;
    bool sameOrder = false, sameInvoice = false;
    int invoiceRowsHeld = 0;
    for (int round = 0; round < 3; ++round) {
        TF_NotasEntrada* t = newScreen();
        QTableView* view = t->gridNotas->view();
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        auto a = Clock::now();
        const double c = cpuNow();
        t->b_executa->click();
        if (qEnvironmentVariableIsSet("BENCH_PHASES"))
            std::printf("phases click %.3f s, %d rows read, %d in the model\n", seconds(a, Clock::now()), t->qryGrid->fetchedCount(),
                        t->gridNotas->model().rowCount());
        // Wait for a paint with rows in the model (the click's own repaint of the empty grid
        // does not count).
        while (!(counter.paints > 0 && t->gridNotas->model().rowCount() > 0) && seconds(a, Clock::now()) < 120) {
            if (t->gridNotas->model().rowCount() == 0) counter.paints = 0;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        firstPage = std::min(firstPage, seconds(a, Clock::now()));
        firstPageCpu = std::min(firstPageCpu, cpuNow() - c);
        if (qEnvironmentVariableIsSet("BENCH_PHASES")) {
            // The footer's count and sums wait for the rest, read while the screen stays usable.
            while (t->qryGrid->fetchPending() && seconds(a, Clock::now()) < 120) QApplication::processEvents(QEventLoop::AllEvents, 10);
            std::printf("phases the footer has every row %.3f s after the click\n", seconds(a, Clock::now()));
        }
        paintsSeen = counter.paints;
        modelRows = t->gridNotas->model().rowCount();
        // The rows shown are those of a sort of every row, in the same order.
        auto& q = *t->qryGrid;
        const int seqField = q.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).index();
        const int devField = q.field(QStringLiteral("ID_DEVOLUCAO_CLIENTE")).index();
        sameOrder = true;
        for (int r = 0; r < std::min(modelRows, 100) && r < int(sorted.size()); ++r)
            if (q.valueAt(r, seqField).toString().toStdString() + "/" + q.valueAt(r, devField).toString().toStdString() !=
                sorted[std::size_t(r)].row)
                sameOrder = false;
        // The invoice dataset stands on the grid's invoice, read by its key.
        const int gridSeq = q.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger();
        sameInvoice = t->Q_Nota_Entrada->field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger() == gridSeq;
        invoiceRowsHeld = t->Q_Nota_Entrada->fetchedCount();
        view->viewport()->removeEventFilter(&counter);
        freeScreen(t);
    }

    std::printf("bench_invoice_list rows listed %d of %lld, %d columns (table rows %zu, query rows %zu, checksum %.0f)\n",
                rows, total, columns, tableRows, rawRows, rawSum);
    std::printf("bench_invoice_list raw SQLite query %.3f s, table of the same rows %.3f s, the key pass %.3f s\n",
                rawTime, tableTime, keysTime);
    std::printf("bench_invoice_list Executa opens both queries %.3f s; the grid query reads every row %.3f s under the "
                "grid's sort, %.3f s in its own order\n", openTime, fullTime, plainTime);
    std::printf("bench_invoice_list first page: %d grid rows, %d paints, first 100 as a sort of every row: %s\n", modelRows,
                paintsSeen, sameOrder ? "yes" : "NO");
    std::printf("bench_invoice_list the invoice dataset on the grid's invoice: %s, %d of its rows read\n",
                sameInvoice ? "yes" : "NO", invoiceRowsHeld);
    if (fullRounds > 0)
        std::printf("bench_invoice_list cpu seconds: raw %.3f, table %.3f, key pass %.3f, Executa %.3f, sorted read %.3f, "
                    "own order %.3f, first page %.3f (ratio %.2f)\n", rawCpu, tableCpu, keysCpu, openCpu, fullCpu, plainCpu,
                    firstPageCpu, fullCpu / tableCpu);
    std::printf("bench_invoice_list first_page_s %.3f\n", firstPage);
    std::printf("bench_invoice_list the dataset holds %.0f bytes per listed row; peak %.2f KiB per listed row%s\n", heldPerRow,
                double(peak) / std::max(1, rows), peakReset ? "" : " (the peak could not be reset: it includes generating the rows)");
    std::printf("bench_invoice_list peak_kib %ld\n", peak);
    std::printf("bench_invoice_list ratio %.2f\n", fullTime / tableTime);
    std::fflush(stdout);

    LibExit();
    LibraryMain::DescarregaBiblioteca();
    return 0;
}
