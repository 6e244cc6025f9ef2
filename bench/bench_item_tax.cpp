// The material item editor's tax engine on a generated invoice with 200 material items: for each
// item the editor is opened from the invoice detail, the goods value changed and left (the
// engine recomputes ICMS, IPI, PIS/COFINS and ISS), and the item saved. The statements the
// engine ran are recorded from SQLite itself (their text with the bound values) and replayed
// raw, each stepped to its last row reading every column. The ratio is the editor's time over
// the raw replay; the milliseconds per item are printed too.
#include <sqlite3.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include "bench/BenchSupport.h"
#include "bench/InvoiceListSetup.h"
#include "bench/StatementReplay.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedDialogs.h"
#include "plugin/LibraryMain.h"

namespace {

using bench::Clock;
using bench::seconds;

// The invoice's key is also the base of its item keys: item i is stored under kSeq + i, 910001 to
// 910200, and the pass in main locates the items by the same sum.
constexpr int kSeq = 910000;
constexpr int kItems = 200;

// A packaging purchase of today: taxed ICMS at 12 %, IPI not taxed, PIS 1.65 % and COFINS 7.6 %
// credited, with a discount and freight to share.
void generateInvoice(engine::Connection& conn)
{
    // One transaction holds the header and all its items, so the invoice appears whole at the
    // commit.
    conn.begin();
    double total = 0;
    // The header goes in before the items and needs their sum, so this loop repeats the quantity
    // and unit price formulas of the item loop below. Item 1 is 11 * 2.5 = 27.50, item 7 is 17 *
    // 1.5 = 25.50. Change both places together, or the header total no longer matches the items.
    for (int i = 1; i <= kItems; ++i) total += (10 + i % 90) * (1.5 + i % 7);
    conn.execute(
        "INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
        "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, TOTAL_PRODUTOS, ORIGEM, "
        "CONFERIDA, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, SUBSTITUICAO_ICMS, CODIGO_FORNECEDOR, "
        "VALOR_SERVICO, CODIGO_INDICE, UF, ID_MODELO_DOCUMENTO_EFD, EH_FRETE) "
        "VALUES (:1, 1, 500600, '1', 'NFE', TRUNC(SYSDATE) - 1, TRUNC(SYSDATE), TRUNC(SYSDATE), 0, :2, 120, :2, "
        "'M', 'S', 0, 350, 'F', 20, 0, 2003, 0, 1, 'GO', 2, 0)",
        {engine::Value(kSeq), engine::Value(total)});
    auto nota = conn.prepare("INSERT INTO KALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, DESCRICAO, NCM) "
                             "VALUES (:1, NULL, :2, :3, '48191000')");
    // Eight values fill the row because several placeholders repeat. The goods value :8 also
    // yields the tax bases and amounts: for item 1, 27.50 gives ICMS 3.30, PIS 0.45 and COFINS
    // 2.09.
    auto item = conn.prepare(
        "INSERT INTO KALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ID_ITEM_NOTA, CODIGO_MATERIAL, "
        "SEQUENCIAL_MATERIAL, CODIGO_MATERIAL_FORNECEDOR, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_CONVERSAO, QUANTIDADE_UND, "
        "UNIDADE_ENTRADA, CODIGO_UNIDADE_MEDIDA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, VALOR_TOTAL, VALOR_MERCADORIA, ICMS, "
        "PERCENTUAL_DESCONTO, VALOR_DESCONTO, PERCENTUAL_ACRESCIMO, VALOR_ACRESCIMO, CUSTO_MEDIO, NCM, VALOR_ICMS_ST, "
        "CODIGO_NATUREZA_OPERACAO, UTILIZACAO, CODIGO_SITUACAO_TRIBUTARIA, BASE_CALCULO_ICMS, VALOR_ICMS_NFE, CREDITA_ICMS, "
        "REDUCAO_ICMS, ICMS_DIFERIDO, IPI, VALOR_IPI, VALOR_IPI_NFE, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, "
        "SITUACAO_TRIBUTARIA_COFINS, ALIQUOTA_PERCENTUAL_PIS, ALIQUOTA_PIS, BASE_CALCULO_PIS, VALOR_PIS_NFE, "
        "ALIQUOTA_PERCENTUAL_COFINS, ALIQUOTA_COFINS, BASE_CALCULO_COFINS, VALOR_COFINS_NFE, CREDITA_PIS, CREDITA_COFINS, "
        "VALOR_PIS, VALOR_COFINS, VALOR_ICMS_DESTACADO_NFE, "
        "CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, ID_CLASSIFICACAO_FISCAL) "
        "VALUES (:1, :2, :3, :4, :4, :5, 2, :6, :6, :6, 'UN', 'UN', :7, :7, :8, :8, 12, 0, 0, 0, 0, 0, NULL, 0, "
        "2101, 'C', '000', :8, ROUND(:8 * 0.12, 2), 1, 0, 0, 0, 0, 0, '03', '50', '50', 1.65, 1.65, :8, ROUND(:8 * 0.0165, 2), "
        "7.6, 7.6, :8, ROUND(:8 * 0.076, 2), 1, 1, ROUND(:8 * 0.0165, 2), ROUND(:8 * 0.076, 2), ROUND(:8 * 0.12, 2), 2, 101, 30)");
    for (int i = 1; i <= kItems; ++i) {
        const int idNota = kSeq + i;
        // Bind positions count from 0 while the placeholders count from 1, so bind(0) fills :1.
        // The ITEM_NOTA row is written first because the ITEM_ENTRADA row below carries its key.
        nota->bind(0, engine::Value(idNota));
        nota->bind(1, engine::Value(i));
        nota->bind(2, engine::Value("Item gerado " + std::to_string(i)));
        nota->execute();
        const double qtd = 10 + i % 90, unit = 1.5 + i % 7;
        item->bind(0, engine::Value(kSeq + i));
        item->bind(1, engine::Value(kSeq));
        item->bind(2, engine::Value(idNota));
        item->bind(3, engine::Value(8001));
        item->bind(4, engine::Value("F-" + std::to_string(i)));
        item->bind(5, engine::Value(qtd));
        item->bind(6, engine::Value(unit));
        item->bind(7, engine::Value(qtd * unit));
        item->execute();
    }
    conn.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // before that. A platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bench::registerInvoiceRoutines();
    auto conn = erpdb::createDatabase(":memory:", true);
    generateInvoice(*conn);
    // Run after the rows exist, so SQLite's planner has statistics on the generated data. The
    // editor and the raw replay share this connection and therefore the same statistics.
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);

    plat::ui::ScopedScriptedDialogs dialogs;
    int unexpected = 0;
    dialogs->onUnexpected = [&](const plat::ui::DialogRecord& r) {
        // Every unexpected dialog is counted for the report, but only the first three are printed.
        if (unexpected++ < 3) std::fprintf(stderr, "unexpected dialog: %s\n", r.request.text.toStdString().c_str());
    };
    plat::ui::ScopedModalRunner modal;
    modal->onUnexpected = [](const QString& problem) { std::fprintf(stderr, "modal: %s\n", problem.toStdString().c_str()); };
    auto* lista = bench::abreListaNaNota(*conn, kSeq);
    if (!lista) return 1;

    bench::Recorder recorder;
    // SQLite keeps the pointer to the recorder, so the recorder must stay alive until the trace is
    // taken off after the last pass.
    sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT, bench::traced, &recorder);
    double editorTime = 0;
    int edited = 0;
    // These three add up over all five passes (warm-up, three timed, one recorded), hence the 5.0
    // * kItems in the printed split.
    double tAbre = 0, tMuda = 0, tGrava = 0;
    Clock::time_point inicio;
    // One pass over every item: open, change the goods value by 1 %, leave it, save.
    auto pass = [&](bool record) {
        edited = 0;
        double t = 0;
        // The handler is registered before the click on B_Altera further down that opens the
        // detail form. It captures t by reference, so it has to finish before the pass returns.
        modal->then([&](plat::ui::Form&) {
            auto* d = lista->Detalhe();
            d->PageControl1->setActivePage(d->TabSheetItens);
            for (int i = 1; i <= kItems; ++i) {
                // An item that cannot be located is skipped and not counted in edited.
                if (!d->Q_Item_Entrada->locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), kSeq + i)) continue;
                modal->then([&](plat::ui::Form& f) {
                    const auto b = Clock::now();
                    tAbre += seconds(inicio, b);
                    // The cast is to a reference, so a form of another type throws std::bad_cast
                    // instead of being edited by mistake.
                    auto& e = dynamic_cast<U_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem&>(f);
                    const double vm = e.MainTable->field(QStringLiteral("VALOR_MERCADORIA")).asFloat();
                    // Scaling the current value, rather than writing a fixed one, gives the engine
                    // a real change on every pass although earlier passes have saved theirs.
                    e.MainTable->field(QStringLiteral("VALOR_MERCADORIA")).setValue(plat::Variant(vm * 1.01));
                    // Setting the field from code moves no focus, so the exit handler that leads
                    // to the recompute is called directly.
                    e.DBEdit14Exit();
                    const auto c = Clock::now();
                    tMuda += seconds(b, c);
                    e.B_Grava->click();
                    tGrava += seconds(c, Clock::now());
                    ++edited;
                }, "F_NotasEntradaDetalheItem");
                // Recording and timing cover only the click that opens the editor and what runs
                // inside it. The locate above and the detail form's own opening and closing stay
                // out of both.
                recorder.on = record;
                const auto a = Clock::now();
                // The handler reads this start time to tell how long the editor took to open.
                inicio = a;
                d->b_modifica_item->click();
                t += seconds(a, Clock::now());
                recorder.on = false;
            }
            d->B_Sair->click();
        }, "F_NotasEntradaDetalhe");
        // Cleared at the start of each pass, so after the last one the list holds that pass alone.
        recorder.statements.clear();
        lista->B_Altera->click();
        QApplication::processEvents();
        return t;
    };
    pass(false);   // warm-up: the translation cache, the pages of the tables
    editorTime = 1e9;
    for (int r = 0; r < 3; ++r) editorTime = std::min(editorTime, pass(false));
    // The recorded pass is left out of the best time, since storing the statement texts costs time
    // of its own.
    const double recordedTime = pass(true);
    const std::vector<std::string> statements = recorder.statements;
    // The trace comes off before the replay, so the raw side does not pay for the callback.
    sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
    (void)recordedTime;

    double rawTime = 1e9, checksum = 0;
    int failed = 0;
    for (int r = 0; r < 3; ++r) {
        // Reset each round, so the printed count is that of one replay and not of three; the
        // checksum does run on over all rounds.
        failed = 0;
        const auto a = Clock::now();
        for (const std::string& s : statements)
            if (!bench::replay(conn->handle(), s, checksum)) ++failed;
        rawTime = std::min(rawTime, seconds(a, Clock::now()));
    }
    double icms = 0;
    {
        plat::db::Query q;
        q.sql.setText(QStringLiteral("SELECT SUM(VALOR_ICMS_NFE) FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s"));
        q.params.byName(QStringLiteral("s")).setValue(kSeq);
        q.open();
        icms = q.field(0).asFloat();
    }

    std::printf("bench_item_tax invoice: %d material items, %d edited and saved a pass (ICMS now %.2f)\n", kItems, edited, icms);
    std::printf("bench_item_tax pass: %zu statements recorded, %d not replayable raw, %d unexpected dialogs\n", statements.size(),
                failed, unexpected);
    std::printf("bench_item_tax editor (open, change, recompute, save) %.4f s\n", editorTime);
    std::printf("bench_item_tax raw SQLite of the same statements %.4f s (checksum %.0f)\n", rawTime, checksum);
    std::printf("bench_item_tax split of the passes (ms a item): open %.2f, change and recompute %.2f, save %.2f\n",
                tAbre * 1000 / (5.0 * kItems), tMuda * 1000 / (5.0 * kItems), tGrava * 1000 / (5.0 * kItems));
    // The max avoids a division by zero when no item was edited.
    std::printf("bench_item_tax ms_per_item %.2f\n", editorTime * 1000 / std::max(edited, 1));
    std::printf("bench_item_tax ratio %.2f\n", editorTime / rawTime);
    std::fflush(stdout);

    delete lista;
    // Deferred deletions normally wait for an event loop, and none is running here, so they are
    // sent by hand before the library is shut down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LibExit();
    LibraryMain::DescarregaBiblioteca();
    return 0;
}
