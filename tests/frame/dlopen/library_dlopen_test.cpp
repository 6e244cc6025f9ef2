// A small host loads the built plug-in with dlopen, calls its three exports in order on a fixture
// database and unloads it, twice in one process; the file exports the host contract and the demo
// host's functions only.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "tests/support/CompanyDatabase.h"
#include "tests/support/Application.h"

namespace {

using kalvotest::app;

using DBSyncFn = void (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
using NotasFn = void (*)(std::uintptr_t, bool);
using LibExitFn = void (*)();

using AbreTelaFn = void (*)(const char*, bool);

struct Plugin {
    void* handle = nullptr;
    AbreTelaFn abreTela = nullptr;
    DBSyncFn dbSync = nullptr;
    NotasFn notas = nullptr;
    LibExitFn libExit = nullptr;
};

Plugin load()
{
    Plugin p;
    p.handle = dlopen(KALVO_NOTAS_SO, RTLD_NOW | RTLD_LOCAL);
    if (!p.handle) throw std::runtime_error(dlerror());
    p.dbSync = reinterpret_cast<DBSyncFn>(dlsym(p.handle, "DBSync"));
    p.notas = reinterpret_cast<NotasFn>(dlsym(p.handle, "Ex_F_NotasEntrada"));
    p.libExit = reinterpret_cast<LibExitFn>(dlsym(p.handle, "LibExit"));
    p.abreTela = reinterpret_cast<AbreTelaFn>(dlsym(p.handle, "KalvoDemo_AbreTela"));
    return p;
}

class PluginLifecycle : public ::testing::Test {
protected:
    PluginLifecycle()
    {
        app();
        erpdb::registerRoutines();
        db = kalvotest::companyDatabase(false);
    }
    void leaveRows()
    {
        db->execute("INSERT INTO KALVO.KALVO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '3', 1)");
        db->execute("INSERT INTO KALVO.KALVO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*DEFAULT COMPANY', '1', 2)");
    }
    long long sessionRows() { return db->scalar("SELECT COUNT(*) FROM KALVO.KALVO_SESSION").asInteger(); }
    std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(db->handle()); }

    std::shared_ptr<engine::Connection> db;
};

TEST_F(PluginLifecycle, LoadsHandsOverOpensAndUnloadsCleanlyTwice)
{
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Plugin p = load();
        ASSERT_TRUE(p.dbSync && p.notas && p.libExit);
        leaveRows();
        p.dbSync(0, handle(), 0);
        EXPECT_EQ(sessionRows(), 0) << "the session rows were not taken over";
        // Not modal: the invoice list is shown on the host's loop and stays with the library.
        EXPECT_NO_THROW(p.notas(0, false));
        bool shown = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown = shown || (w->objectName() == QLatin1String("F_NotasEntrada") && w->isVisible());
        EXPECT_TRUE(shown) << "the invoice list is not showing";
        // The demo host opens screens by their registered names.
        ASSERT_TRUE(p.abreTela);
        EXPECT_NO_THROW(p.abreTela("F_NotasEntrada", false));
        try {
            p.abreTela("F_NaoRegistrada", false);
            ADD_FAILURE() << "an unregistered screen opened";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "A tela F_NaoRegistrada ainda não está disponível.");
        }
        // A failed hand-over also reaches the host as an exception.
        EXPECT_THROW(p.dbSync(0, 0, 0), std::exception);
        p.dbSync(0, handle(), 0);
        p.libExit();
        ASSERT_EQ(dlclose(p.handle), 0) << dlerror();
        EXPECT_EQ(dlopen(KALVO_NOTAS_SO, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "windows of the library outlived it";
    }
}

TEST_F(PluginLifecycle, UnloadingWithoutLibExitStillFreesWhatTheLibraryOwns)
{
    Plugin p = load();
    p.dbSync(0, handle(), 0);
    ASSERT_EQ(dlclose(p.handle), 0) << dlerror();
    EXPECT_EQ(dlopen(KALVO_NOTAS_SO, RTLD_NOW | RTLD_NOLOAD), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// The symbols the file defines for others to bind to, read from its dynamic symbol table.
std::set<std::string> exportedSymbols(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("not an ELF file");
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file");
    const auto section = [&](size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
        return sh;
    };
    std::set<std::string> names;
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr strings = section(sh.sh_link);
        for (size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
            if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
            if (ELF64_ST_TYPE(sym.st_info) == STT_NOTYPE) continue;   // the linker's section markers
            names.insert(file.data() + strings.sh_offset + sym.st_name);
        }
    }
    return names;
}

TEST_F(PluginLifecycle, ExportsOnlyTheHostContractAndTheDemoFunctions)
{
    const std::set<std::string> expected = {"DBSync", "Ex_F_NotasEntrada", "LibExit", "KalvoDemo_AbreTela",
                                            "KalvoDemo_RespondeDialogos", "KalvoDemo_Acao", "KalvoDemo_EmRepouso", "KalvoDemo_Valor"};
    EXPECT_EQ(exportedSymbols(KALVO_NOTAS_SO), expected);
    Plugin p = load();
    // Mangled names of internal symbols that the file holds (its static symbol table has them);
    // none may be reachable from outside.
    for (const char* internal : {"_ZN11LibraryMain17CarregaBibliotecaEv", "_ZN6U_Erro6F_ErroE",
                                 "_ZN20U_Datamodule_Library18DataModule_LibraryE", "_ZN4plat2ui23destroyApplicationFormsEv",
                                 "_ZN4plat2db8Database4findERK7QString", "_ZN14ScreenRegistry5clearEv"})
        EXPECT_EQ(dlsym(p.handle, internal), nullptr) << internal;
    p.libExit();   // LibExit before any DBSync: nothing to hand back, nothing fails
    ASSERT_EQ(dlclose(p.handle), 0);
}

} // namespace
