#include "plugin/LibraryMain.h"

#include <stdexcept>
#include <vector>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_Erro.h"
#include "frame/U_Listagem5.h"
#include "frame/U_KALVO.h"
#include "frame/ScreenRegistry.h"
#include "bank_slips/AlternativeSlipRenderer.h"
#include "bank_slips/BankSlipScreens.h"
#include "trip_monitoring/TripMonitoringScreens.h"
#include "integrations/Cielo.API.Checkout.h"
#include "integrations/IntegrationScreens.h"
#include "integrations/LeitorCarnesWS.h"
#include "integrations/Webhooks.API.Reclassificacao.h"
#include "fiscal_components/ComponentScreens.h"
#include "fiscal_dialogs/FiscalDialogs.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_documents/FiscalDocumentScreens.h"
#include "invoice_items/ItemScreens.h"
#include "invoices/InvoiceScreens.h"
#include "payables/PayableScreens.h"
#include "payment_instructions/PaymentInstructionScreens.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace LibraryMain {

const char* const AvisoRelogio = "Data/hora do servidor é muito diferente do computador local.";

namespace {

using U_Datamodule_Library::DataModule_Library;
using U_Datamodule_Library::TDataModule_Library;

// The library's application object: it owns the long-lived objects and the hidden window, and
// frees whatever is left of them (and every form it owns) when the library goes.
struct Aplicacao {
    bool carregada = false;
    QPointer<QWidget> janela;
    std::vector<QPointer<QObject>> objetos;   // in order of creation
};

Aplicacao& aplicacao()
{
    static Aplicacao a;
    return a;
}

// Frees a long-lived object after clearing its global.
template <class T>
void liberaGlobal(T*& global)
{
    T* objeto = global;
    global = nullptr;
    delete objeto;
}

// The grid and editor platform needs no set-up of its own here; kept as the load step it is.
void iniciaPlataformaGrade() {}
void finalizaPlataformaGrade() {}

void exigeCarregada()
{
    if (!aplicacao().carregada) CarregaBiblioteca();
}

#ifdef KALVO_NOTAS_SHARED
// Created at the end of load, so it goes before the platform's own statics when the library is
// unloaded from the process.
struct Descarregador {
    ~Descarregador() { DescarregaBiblioteca(); }
};
#endif

} // namespace

void CarregaBiblioteca()
{
    Aplicacao& app = aplicacao();
    if (app.carregada) return;
    if (!QCoreApplication::instance())
        throw std::runtime_error("A biblioteca precisa da aplicação Qt do programa hospedeiro.");
    app.carregada = true;

    iniciaPlataformaGrade();
    // The long-lived objects, in this order: the four search dialogs, the error dialog and the
    // data module.
    app.objetos.emplace_back(plat::ui::createForm<C_PesquisaGlobal::TF_PesquisaGlobal>(C_PesquisaGlobal::F_PesquisaGlobal));
    app.objetos.emplace_back(plat::ui::createForm<C_PesquisaGlobal2::TF_PesquisaGlobal2>(C_PesquisaGlobal2::F_PesquisaGlobal2));
    app.objetos.emplace_back(plat::ui::createForm<C_PesquisaGlobal5::TF_PesquisaGlobal5>(C_PesquisaGlobal5::F_PesquisaGlobal5));
    app.objetos.emplace_back(plat::ui::createForm<C_PesquisaGlobal5Report::TF_PesquisaGlobal5Report>(
        C_PesquisaGlobal5Report::F_PesquisaGlobal5Report));
    app.objetos.emplace_back(plat::ui::createForm<U_Erro::TF_Erro>(U_Erro::F_Erro));
    DataModule_Library = new TDataModule_Library();
    app.objetos.emplace_back(DataModule_Library);

    plat::formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // The list screens print their grids through the listing bases and the preview.
    U_Listagem5::InstalaImpressorListagem();
    // Every system library registers its screens; the exports and the screens open them by name.
    invoices::registerScreens();
    invoice_items::registerScreens();
    payables::registerScreens();
    payment_instructions::registerScreens();
    fiscal_documents::registerScreens();
    fiscal_components::registerScreens();
    bank_slips::registerScreens();
    trip_monitoring::registerScreens();
    Webhooks::API::Reclassificacao::registrar();
    Cielo::API::Checkout::registrar();
    integrations::registerScreens();
    LeitorCarnesWS::registrar();
    // Accounts flagged for the alternative slip renderer: no component on this platform, so the
    // default renderer tells the user so and ends the run.
    bank_slips::registerAlternativeSlipRenderer(std::make_unique<bank_slips::DefaultAlternativeSlipRenderer>());
    fiscal_dialogs::registerDialogs();
#ifdef KALVO_NOTAS_SHARED
    static Descarregador descarregador;
#endif
}

bool Carregada() { return aplicacao().carregada; }

void DescarregaBiblioteca()
{
    Aplicacao& app = aplicacao();
    if (!app.carregada) return;
    app.carregada = false;
    ScreenRegistry::clear();
    fiscal_dialogs::api::DialogRegistry::clear();
    QCoreApplication* qapp = QCoreApplication::instance();
    if (!qapp || QThread::currentThread() != qapp->thread()) return;   // nothing can be freed safely
    // Forms released during the last handler go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plat::ui::destroyApplicationForms();
    for (auto it = app.objetos.rbegin(); it != app.objetos.rend(); ++it) delete it->data();
    app.objetos.clear();
    U_Erro::F_Erro = nullptr;
    DataModule_Library = nullptr;
    delete app.janela.data();
    plat::ui::setExceptionHandler({});
}

QWidget* JanelaAplicacao() { return aplicacao().janela.data(); }

QString LeParametrosSessao()
{
    QStringList linhas;
    {
        plat::db::Query q;
        q.databaseName = QStringLiteral("data_base");
        q.sql.add(QStringLiteral("select * from kalvo.kalvo_session where name like '*BDE*%' order by n_value"));
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            QString nome = q.field(QStringLiteral("name")).asString();
            nome.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
            linhas << nome + u'=' + q.field(QStringLiteral("c_value")).asString();
        }
    }
    {
        plat::db::Query q;
        q.databaseName = QStringLiteral("data_base");
        q.sql.add(QStringLiteral("delete kalvo.kalvo_session where name like '*BDE*%'"));
        q.execSql();
    }
    QString texto;
    for (const QString& l : linhas) texto += l + QStringLiteral("\r\n");
    return texto;
}

void ExibeNotasEntrada(plat::ui::Form* screen, bool modal)
{
    if (!screen) throw std::invalid_argument("ExibeNotasEntrada: no screen");
    const double servidor = U_KALVO::DataHoraServidor().days();
    const double local = plat::DateTime::now().days();
    if (!modal) {
        screen->show();
        return;
    }
    QPointer<plat::ui::Form> tela(screen);
    const auto libera = [&tela] {
        plat::ui::Form* f = tela.data();
        tela = nullptr;
        delete f;
    };
    try {
        if (servidor - 0.125 > local || servidor + 0.125 < local)
            plat::ui::messageDlg(QString::fromUtf8(AvisoRelogio), plat::ui::MsgType::Warning, plat::ui::Btn::Ok);
        else
            screen->showModal();
    } catch (...) {
        libera();
        throw;
    }
    libera();
}

} // namespace LibraryMain

using namespace LibraryMain;

extern "C" KALVO_EXPORT void DBSync(std::uintptr_t, std::uintptr_t databaseHandle, std::uintptr_t)
{
    exigeCarregada();
    Aplicacao& app = aplicacao();
    if (!DataModule_Library)
        throw std::runtime_error("DBSync: a biblioteca já foi finalizada (LibExit).");

    // 1. The library's own hidden application window.
    if (!app.janela) {
        app.janela = new QWidget(nullptr, Qt::Tool);
        app.janela->setObjectName(QStringLiteral("Application"));
        app.janela->setAttribute(Qt::WA_DontShowOnScreen);
    }
    // 2. Unhandled exceptions go to the error dialog.
    U_Erro::InstalaTratadorExcecoes();

    plat::db::Database& db = *DataModule_Library->Database1;
    auto* handle = reinterpret_cast<sqlite3*>(databaseHandle);
    // 3. Every dataset closed, then the database.
    db.closeDataSets();
    db.close();
    // 4-6. Adopt the host's handle just long enough to take over its session rows.
    db.adopt(handle);
    const QString parametros = LeParametrosSessao();
    db.release();
    // 7. The rows replace every parameter.
    QStringList linhas = parametros.split(QStringLiteral("\r\n"));
    if (!linhas.isEmpty() && linhas.back().isEmpty()) linhas.removeLast();
    db.params = linhas;
    // 8. Adopted for good; the host's role, NLS settings and company apply to all we run.
    db.adopt(handle);
    // 9. The language the host chose, 1 when missing or not a language number.
    bool ok = false;
    int idioma = db.param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    auto* idiomas = DataModule_Library->siLangDispatcher_Main;
    if (!ok || idioma < 1 || idioma > idiomas->languages.size()) idioma = 1;
    idiomas->setActiveLanguage(idioma);
}

extern "C" KALVO_EXPORT void Ex_F_NotasEntrada(std::uintptr_t, bool modal)
{
    exigeCarregada();
    plat::ui::Form* tela = ScreenRegistry::create(QStringLiteral("F_NotasEntrada"));
    ExibeNotasEntrada(tela, modal);
}

extern "C" KALVO_EXPORT void LibExit(void)
{
    if (!aplicacao().carregada) return;
    // F_PesquisaGlobal5Report stays with the application object until the library is unloaded.
    liberaGlobal(C_PesquisaGlobal::F_PesquisaGlobal);
    liberaGlobal(C_PesquisaGlobal2::F_PesquisaGlobal2);
    liberaGlobal(C_PesquisaGlobal5::F_PesquisaGlobal5);
    liberaGlobal(U_Erro::F_Erro);
    liberaGlobal(DataModule_Library);
    finalizaPlataformaGrade();
}
