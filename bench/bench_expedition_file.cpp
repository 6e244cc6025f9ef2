// The expedition file of an invoice in the semicolon format written by a manager screen, against
// the same statements (the data query, the format look-ups and the mask queries, one per value)
// run raw on SQLite in the same run, recorded from SQLite itself with their bound values. Two
// cases: the Manager screen's 1,000 shipped items of five fields (invoice number, product, unit
// price, a fixed text, the boxes), and the component screen's 10,000 items of twelve fields.
// Prints "bench_expedition_file ratio X.XX" and then "bench_expedition_file_component ratio X.XX"
// (screen time / raw time); "--case manager" or "--case component" runs one of them.
#include <sqlite3.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <QApplication>
#include <QDir>
#include <QFile>
#include "bench/BenchSupport.h"
#include "bench/LibrarySession.h"
#include "bench/DemoInvoiceItems.h"
#include "bench/StatementReplay.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/ScriptedDialogs.h"
#include "plugin/LibraryMain.h"

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kNota = 4601;
constexpr int kItems = 1000;
constexpr int kItemsComponente = 10000;
constexpr double kLayoutComponente = 9801;

// The demo's invoice grown to 1,000 items copied from its three.
void generateItems(engine::Connection& conn, int itens, int desde = 4)
{
    conn.begin();
    bench::copyDemoInvoiceItems(conn, itens, desde);
    conn.execute("UPDATE KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET FORMATO = 'P' WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 1");
    conn.commit();
}

// The component case's layout: twelve fields of the expedition data, numbers, dates, an hour,
// padded texts and a fixed text, each with its mask.
void layoutComponente(engine::Connection& conn)
{
    conn.begin();
    conn.execute("INSERT INTO KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, FORMATO)"
                 " VALUES (9801, 'Expedição de 12 campos', 1, 1, 'P')");
    const char* const campos[][2] = {{"NUMERO_NOTA", "999999"},       {"SERIE", "XXX"},
                                     {"DATA_EMISSAO", "yyyymmdd"},    {"HORA_SAIDA", "hh:nn"},
                                     {"CNPJ_EMITENTE", "XXXXXXXXXXXXXX"}, {"NUMERO_ITEM", "0000"},
                                     {"CODIGO_PRODUTO", "XXXXXXXXXX"}, {"DESCRICAO_PRODUTO", "XXXXXXXXXXXXXXXXXXXX"},
                                     {"QUANTIDADE", "999990,000"},    {"VALOR_UNITARIO", "9999990,00"},
                                     {"TEXTO_FIXO_1", "EXP"},         {"QUANTIDADE_EMBALAGEM", "9990"}};
    int ordem = 0;
    for (const auto& c : campos) {
        ++ordem;
        conn.execute("INSERT INTO KALVO_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO,"
                     " FORMATO, ORDEM) VALUES (:i, 9801, :c, :f, :o)",
                     {980100 + ordem, std::string(c[0]), std::string(c[1]), ordem});
    }
    conn.commit();
}

// The data query the screen builds for a layout: each field's column under its caption.
QStringList dadosDoLayout(double layout)
{
    plat::db::Query campos;
    campos.sql.assign({QStringLiteral("SELECT CAMPO, DESCRICAO FROM KALVO_VEN.V_ARQUIVO_EXPEDICAO"),
                       QStringLiteral(" WHERE ID_LAYOUT_ARQUIVO_EXP_REC = :l ORDER BY ORDEM")});
    campos.param(QStringLiteral("l")).setAsFloat(layout);
    campos.open();
    QStringList sql{QStringLiteral("SELECT")};
    for (campos.first(); !campos.eof(); campos.next())
        sql << (sql.size() == 1 ? QStringLiteral("  TMP.") : QStringLiteral(" ,TMP.")) + campos.field(0).asString()
                   + QStringLiteral(" \"") + campos.field(1).asString() + QStringLiteral("\"");
    sql << QStringLiteral("  FROM (SELECT * FROM KALVO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL) TMP");
    return sql;
}

// The data query the screen builds for layout 1.
const QStringList kDados = {
    QStringLiteral("SELECT"),
    QStringLiteral("  TMP.NUMERO_NOTA \"Número da Nota\""),
    QStringLiteral(" ,TMP.DESCRICAO_PRODUTO \"Descrição do Produto\""),
    QStringLiteral(" ,TMP.VALOR_UNITARIO \"Valor Unitário\""),
    QStringLiteral(" ,TMP.TEXTO_FIXO_1 \"Texto Fixo 1\""),
    QStringLiteral(" ,TMP.QUANTIDADE_EMBALAGEM \"Caixas\""),
    QStringLiteral("  FROM (SELECT * FROM KALVO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC WHERE ID_NOTA_FISCAL = :ID_NOTA_FISCAL) TMP")};



struct Resultado {
    long long bytes = 0;
    size_t statements = 0;
    int failed = 0;
    double screenTime = 0, rawTime = 0, checksum = 0;
};

// The file written by the screen (best of the runs) and its recorded statements replayed raw.
Resultado medir(engine::Connection& conn, C_eDoc::TF_eDocBase& tela, const QStringList& sql, double layout, int vezes)
{
    const QString caminho = QDir::temp().filePath(QStringLiteral("bench_expedition_%1.txt").arg(QCoreApplication::applicationPid()));
    plat::db::Query dados;
    dados.sql.assign(sql);
    Resultado r;
    auto write = [&] {
        const auto a = Clock::now();
        dados.close();
        dados.param(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(kNota);
        dados.open();
        tela.gerarArquivoLayoutExpedicao(dados, QStringLiteral("P"), layout, caminho);
        const double t = seconds(a, Clock::now());
        r.bytes = QFile(caminho).size();
        return t;
    };
    write();   // warm-up
    r.screenTime = bench::best(write, vezes);

    bench::Recorder recorder;
    sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, bench::traced, &recorder);
    recorder.on = true;
    write();
    recorder.on = false;
    sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
    r.statements = recorder.statements.size();
    r.rawTime = 1e9;
    for (int v = 0; v < vezes; ++v) {
        r.failed = 0;
        const auto a = Clock::now();
        for (const std::string& st : recorder.statements)
            if (!bench::replay(conn.handle(), st, r.checksum)) ++r.failed;
        r.rawTime = std::min(r.rawTime, seconds(a, Clock::now()));
    }
    QFile::remove(caminho);
    return r;
}

void imprimir(const char* nome, const char* tela, int itens, int campos, const Resultado& r)
{
    std::printf("%s invoice: %d items of %d fields, file of %lld bytes\n", nome, itens, campos, r.bytes);
    std::printf("%s statements: %zu recorded, %d not replayable raw\n", nome, r.statements, r.failed);
    std::printf("%s %s screen %.4f s (%.3f ms a row)\n", nome, tela, r.screenTime, r.screenTime * 1000 / itens);
    std::printf("%s raw SQLite of the same statements %.4f s (checksum %.0f)\n", nome, r.rawTime, r.checksum);
    std::printf("%s ratio %.2f\n", nome, r.screenTime / r.rawTime);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QString caso;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--case") caso = QString::fromLatin1(argv[i + 1]);
    if (!caso.isEmpty() && caso != u"manager" && caso != u"component") {
        std::fprintf(stderr, "usage: bench_expedition_file [--case manager|component]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::registerInvoiceRoutines();
    auto conn = erpdb::createDatabase(":memory:", true);
    bench::LibrarySession sessao(*conn);
    generateItems(*conn, caso == u"component" ? kItemsComponente : kItems);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);

    if (caso.isEmpty() || caso == u"manager") {
        auto* tela = dynamic_cast<C_eDoc::TF_eDocBase*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
        if (!tela) {
            std::fprintf(stderr, "the manager screen was not made\n");
            return 1;
        }
        imprimir("bench_expedition_file", "Manager", kItems, 5, medir(*conn, *tela, kDados, 1, 3));
        delete tela;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (caso.isEmpty() || caso == u"component") {
        if (caso.isEmpty()) generateItems(*conn, kItemsComponente, kItems + 1);
        layoutComponente(*conn);
        sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);
        // The branch runs the component back-end.
        auto* tela = dynamic_cast<C_eDoc::TF_eDocBase*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 2));
        if (!tela) {
            std::fprintf(stderr, "the component screen was not made\n");
            return 1;
        }
        imprimir("bench_expedition_file_component", "component", kItemsComponente, 12,
                 medir(*conn, *tela, dadosDoLayout(kLayoutComponente), kLayoutComponente, 1));
        delete tela;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    LibraryMain::DescarregaBiblioteca();
    return 0;
}
