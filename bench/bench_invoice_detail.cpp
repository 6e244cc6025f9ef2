// The invoice detail on a generated invoice with 500 material items, 40 tax rows and 20 other
// taxes: opening it from the list (every dataset of the show steps) against running the same
// statements, with the same values, straight on SQLite. The statements the engine ran during
// one show are recorded from SQLite itself (their text with the bound values) and replayed raw,
// each stepped to its last row reading every column. The ratio is the show steps' time (the
// detail's show handler, which opens every dataset) over the raw replay; the time from Altera
// until the detail is shown (window and modal set-up included) is printed too.
#include <sqlite3.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include "bench/BenchSupport.h"
#include "bench/InvoiceListSetup.h"
#include "bench/StatementReplay.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedDialogs.h"
#include "plugin/LibraryMain.h"

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kSeq = 900000;
constexpr int kItems = 500;
constexpr int kTaxRows = 40;
constexpr int kOtherTaxes = 20;

// A packaging purchase of today with its items, tax rows and other taxes.
void generateInvoice(engine::Connection& conn)
{
    conn.begin();
    conn.execute(
        "INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
        "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS, TOTAL_PRODUTOS, ORIGEM, "
        "CONFERIDA, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, SUBSTITUICAO_ICMS, CODIGO_FORNECEDOR, "
        "VALOR_SERVICO, CODIGO_INDICE, UF, ID_MODELO_DOCUMENTO_EFD, EH_FRETE) "
        "VALUES (:1, 1, 500500, '1', 'NFE', TRUNC(SYSDATE) - 1, TRUNC(SYSDATE), TRUNC(SYSDATE), 0, 250000, 0, 250000, "
        "'M', 'S', 0, 0, 'F', 20, 0, 2003, 0, 1, 'GO', 2, 0)",
        {engine::Value(kSeq)});
    auto nota = conn.prepare("INSERT INTO KALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, DESCRICAO, NCM) "
                             "VALUES (:1, NULL, :2, :3, '48191000')");
    auto item = conn.prepare(
        "INSERT INTO KALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, ID_ITEM_NOTA, CODIGO_MATERIAL, "
        "SEQUENCIAL_MATERIAL, CODIGO_MATERIAL_FORNECEDOR, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_CONVERSAO, "
        "UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, VALOR_TOTAL, VALOR_MERCADORIA, ICMS, PERCENTUAL_DESCONTO, "
        "VALOR_DESCONTO, PERCENTUAL_ACRESCIMO, VALOR_ACRESCIMO, CUSTO_MEDIO, NCM, VALOR_ICMS_ST) "
        "VALUES (:1, :2, :3, :4, :4, :5, 2, :6, :6, 'UN', :7, :7, :8, :8, 12, 0, 0, 0, 0, :9, NULL, 0)");
    for (int i = 1; i <= kItems; ++i) {
        const int idNota = kSeq + i;
        nota->bind(0, engine::Value(idNota));
        nota->bind(1, engine::Value(i));
        nota->bind(2, engine::Value("Item gerado " + std::to_string(i)));
        nota->execute();
        const double qtd = 10 + i % 90, unit = 1.5 + i % 7;
        item->bind(0, engine::Value(kSeq + i));
        item->bind(1, engine::Value(kSeq));
        item->bind(2, engine::Value(idNota));
        item->bind(3, engine::Value(i % 2 ? 8001 : 8003));
        item->bind(4, engine::Value("F-" + std::to_string(i)));
        item->bind(5, engine::Value(qtd));
        item->bind(6, engine::Value(unit));
        item->bind(7, engine::Value(qtd * unit));
        item->bind(8, i % 3 ? engine::Value(unit * 0.98) : engine::Value(0.0));
        item->execute();
    }
    auto tax = conn.prepare(
        "INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, "
        "CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, "
        "REDUCAO_BASE_ICMS, ALIQUOTA_ICMS_CORRESP, ORIGEM, DESTACADO, ID_TIPO_RETENCAO_IRRF, OBSERVACOES) "
        "VALUES (:1, :2, :3, :4, 1101, :5, :6, :7, 0, 0, 0, :8, 1, NULL, NULL)");
    // Tax rows: ICMS, IPI, PIS and COFINS in every taxation type; other taxes: withholdings.
    for (int i = 0; i < kTaxRows + kOtherTaxes; ++i) {
        const bool outro = i >= kTaxRows;
        tax->bind(0, engine::Value(kSeq + i));
        tax->bind(1, engine::Value(kSeq));
        tax->bind(2, engine::Value(outro ? 8 : 1 + i % 4));
        tax->bind(3, engine::Value(outro ? 1 : 1 + (i / 4) % 5));
        tax->bind(4, engine::Value(1000.0 + i * 10));
        tax->bind(5, engine::Value(outro ? 1.5 : 12.0));
        tax->bind(6, engine::Value(outro ? 15.0 + i : 120.0 + i));
        tax->bind(7, engine::Value(outro ? "M" : "A"));
        tax->execute();
    }
    conn.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bench::registerInvoiceRoutines();
    auto conn = erpdb::createDatabase(":memory:", true);
    generateInvoice(*conn);
    sqlite3_exec(conn->handle(), "ANALYZE", nullptr, nullptr, nullptr);

    plat::ui::ScopedScriptedDialogs dialogs;
    dialogs->onUnexpected = [](const plat::ui::DialogRecord& r) {
        std::fprintf(stderr, "unexpected dialog: %s\n", r.request.text.toStdString().c_str());
    };
    plat::ui::ScopedModalRunner modal;
    modal->onUnexpected = [](const QString& problem) { std::fprintf(stderr, "modal: %s\n", problem.toStdString().c_str()); };
    auto* lista = bench::abreListaNaNota(*conn, kSeq);
    if (!lista) return 1;

    bench::Recorder recorder;
    sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT, bench::traced, &recorder);
    int items = 0, taxes = 0, others = 0;
    // The show steps' own time: the detail's show handler.
    double steps = 0;
    auto* detalhe = lista->Detalhe();
    const auto showHandler = detalhe->onShow;
    detalhe->onShow = [&](plat::ui::Form& f) {
        const auto a = Clock::now();
        showHandler(f);
        steps = seconds(a, Clock::now());
    };
    double stepsTime = 1e9;
    // Opens the detail; the time runs until the shown detail is handed over, which closes it.
    auto show = [&](bool record) {
        double shown = 0;
        Clock::time_point a;
        modal->then([&](plat::ui::Form&) {
            shown = seconds(a, Clock::now());
            recorder.on = false;
            auto* d = lista->Detalhe();
            items = d->Q_Item_Entrada->recordCount();
            d->B_Sair->click();
        });
        recorder.statements.clear();
        recorder.on = record;
        a = Clock::now();
        lista->B_Altera->click();
        recorder.on = false;
        QApplication::processEvents();
        return shown;
    };
    show(false);   // warm-up: the translation cache, the pages of the tables
    double showTime = 1e9;
    for (int r = 0; r < 7; ++r) {
        showTime = std::min(showTime, show(false));
        stepsTime = std::min(stepsTime, steps);
    }
    show(true);
    const std::vector<std::string> statements = recorder.statements;
    {
        plat::db::Query q;
        q.sql.setText(QStringLiteral("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s AND ORIGEM = 'A'"));
        q.params.byName(QStringLiteral("s")).setValue(kSeq);
        q.open();
        taxes = q.field(0).asInteger();
        q.close();
        q.sql.setText(QStringLiteral("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :s AND ORIGEM = 'M'"));
        q.params.byName(QStringLiteral("s")).setValue(kSeq);
        q.open();
        others = q.field(0).asInteger();
    }

    // The same statements straight on SQLite (the engine's functions stay registered on the
    // connection); a statement that cannot run again outside its block (a COMMIT with no
    // transaction) is counted and skipped.
    double rawTime = 1e9, checksum = 0;
    int failed = 0;
    for (int r = 0; r < 5; ++r) {
        failed = 0;
        const auto a = Clock::now();
        for (const std::string& s : statements)
            if (!bench::replay(conn->handle(), s, checksum)) ++failed;
        rawTime = std::min(rawTime, seconds(a, Clock::now()));
    }
    sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);

    std::printf("bench_invoice_detail invoice: %d material items, %d tax rows, %d other taxes\n", items, taxes, others);
    std::printf("bench_invoice_detail show: %zu statements recorded, %d not replayable raw\n", statements.size(), failed);
    std::printf("bench_invoice_detail show steps (every dataset of the show) %.4f s\n", stepsTime);
    std::printf("bench_invoice_detail raw SQLite of the same statements %.4f s (checksum %.0f)\n", rawTime, checksum);
    std::printf("bench_invoice_detail show_s %.4f (Altera until the detail is shown)\n", showTime);
    std::printf("bench_invoice_detail ratio %.2f\n", stepsTime / rawTime);
    std::fflush(stdout);

    delete lista;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LibExit();
    LibraryMain::DescarregaBiblioteca();
    return 0;
}
