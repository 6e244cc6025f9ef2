// The expedition file of an invoice of 1,000 shipped items in the semicolon format (invoice
// number, product, unit price, a fixed text and the boxes, each with its mask), written by the
// Manager screen, against the same statements (the data query and the mask queries, one per
// value) run raw on SQLite in the same run, recorded from SQLite itself with their bound values.
// Prints "bench_expedition_file ratio X.XX" (screen time / raw time) last.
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
#include "fiscal_documents/U_eDoc.h"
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

// The demo's invoice grown to 1,000 items copied from its three.
void generateItems(engine::Connection& conn)
{
    conn.begin();
    bench::copyDemoInvoiceItems(conn, kItems);
    conn.execute("UPDATE KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET FORMATO = 'P' WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 1");
    conn.commit();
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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::registerInvoiceRoutines();
    auto conn = erpdb::createDatabase(":memory:", true);
    bench::LibrarySession sessao(*conn);
    generateItems(*conn);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);

    auto* tela = dynamic_cast<U_eDoc::TF_eDoc*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
    if (!tela) {
        std::fprintf(stderr, "the manager screen was not made\n");
        return 1;
    }
    const QString caminho = QDir::temp().filePath(QStringLiteral("bench_expedition_%1.txt").arg(QCoreApplication::applicationPid()));
    plat::db::Query dados;
    dados.sql.assign(kDados);
    long long bytes = 0;
    auto write = [&] {
        const auto a = Clock::now();
        dados.close();
        dados.param(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(kNota);
        dados.open();
        tela->gerarArquivoLayoutExpedicao(dados, QStringLiteral("P"), 1, caminho);
        const double t = seconds(a, Clock::now());
        bytes = QFile(caminho).size();
        return t;
    };
    write();   // warm-up
    const double screenTime = bench::best(write, 3);

    bench::Recorder recorder;
    sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT, bench::traced, &recorder);
    recorder.on = true;
    write();
    recorder.on = false;
    sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
    const std::vector<std::string> statements = recorder.statements;

    double rawTime = 1e9, checksum = 0;
    int failed = 0;
    for (int r = 0; r < 3; ++r) {
        failed = 0;
        const auto a = Clock::now();
        for (const std::string& s : statements)
            if (!bench::replay(conn->handle(), s, checksum)) ++failed;
        rawTime = std::min(rawTime, seconds(a, Clock::now()));
    }
    QFile::remove(caminho);
    delete tela;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LibraryMain::DescarregaBiblioteca();

    std::printf("bench_expedition_file invoice: %d items, file of %lld bytes\n", kItems, bytes);
    std::printf("bench_expedition_file statements: %zu recorded, %d not replayable raw\n", statements.size(), failed);
    std::printf("bench_expedition_file screen %.4f s (%.3f ms a row)\n", screenTime, screenTime * 1000 / kItems);
    std::printf("bench_expedition_file raw SQLite of the same statements %.4f s (checksum %.0f)\n", rawTime, checksum);
    std::printf("bench_expedition_file ratio %.2f\n", screenTime / rawTime);
    std::fflush(stdout);
    return 0;
}
