// The component screen's set-up: the printer box, the receipt-consult settings of nfeConfig.ini,
// the DANFE template of the company parameters, the EPEC control timer on a stepped clock, the
// FS-DA permission and the disabled FS-DA entry.
#include <gtest/gtest.h>
#include <QSettings>
#include "fiscal_documents/C_eDocTemporizador.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_components/NativoFixture.h"

namespace {

using namespace nativotest;
using plat::ui::MsgType;

class ConfiguracaoNativa : public NativoTest {};

// listaImpressoras() hands out a function that can be replaced, so each case installs its own
// printer list before nova() builds the screen. Two printers give three entries, the empty one
// last; no printers give an empty box, without even the blank entry.
TEST_F(ConfiguracaoNativa, PrinterBoxListsTheInstalledPrintersAndOneEmptyEntryAfterThem)
{
    struct Caso {
        const char* nome;
        QStringList instaladas;
        QStringList esperadas;
    };
    const Caso casos[] = {
        {"none", {}, {}},
        {"two", {QStringLiteral("Laser Fiscal"), texto("Expedição")}, {QStringLiteral("Laser Fiscal"), texto("Expedição"), QString()}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The replaced function stays installed after the round ends, so it captures its own copy
        // of the list and not a reference into casos.
        const QStringList instaladas = c.instaladas;
        TF_eDoc_Nativo::listaImpressoras() = [instaladas] { return instaladas; };
        TF_eDoc_Nativo& t = nova();
        QStringList itens;
        for (int i = 0; i < t.cmbImpressoras->count(); ++i) itens << t.cmbImpressoras->itemText(i);
        EXPECT_EQ(itens, c.esperadas);
        // These starting values are checked with and without printers: an empty printer list must
        // not change how the screen comes up.
        EXPECT_FALSE(t.FSemControle);
        EXPECT_EQ(t.vParametroDataFaturamento, 0);
        EXPECT_FALSE(t.PageControl1->tabVisible(t.TabSheetDFe));
    }
}

// An absent key and an empty one both give the default, which is written back to the file: with
// only IntervaloConsulta=3000 given, the attempts become 2 and NumeroTentativas appears in the
// file. Text that is no number also gives 5000 in memory, but stays in the file as "abc".
TEST_F(ConfiguracaoNativa, ConsultSettingsComeFromTheFileOrTheirDefaults)
{
    struct Caso {
        const char* nome;
        const char* arquivo;     // nullptr: no file
        int intervalo;
        int tentativas;
        const char* gravado;     // IntervaloConsulta in the file afterwards
    };
    const Caso casos[] = {
        {"NoFile", nullptr, 5000, 2, "5000"},
        {"EmptyKey", "[NFe]\nIntervaloConsulta=\nNumeroTentativas=4\n", 5000, 4, "5000"},
        {"ThreeSeconds", "[NFe]\nIntervaloConsulta=3000\n", 3000, 2, "3000"},
        {"NotANumber", "[NFe]\nIntervaloConsulta=abc\nNumeroTentativas=3\n", 5000, 3, "abc"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir exe;
        // Every case gets a new temporary folder, set before nova() because the settings are
        // checked right after it; a shared folder would hand one case's written defaults to the
        // next.
        U_Datamodule_Library::DefinePastaExecutavel(exe.path());
        const QString ini = QDir(exe.path()).filePath(QStringLiteral("nfeConfig.ini"));
        if (c.arquivo) {
            ASSERT_TRUE(escrever(ini, c.arquivo));
        }
        TF_eDoc_Nativo& t = nova();
        EXPECT_EQ(t.FIntervaloConsultaSefaz, c.intervalo);
        EXPECT_EQ(t.FNumeroTentativas, c.tentativas);
        // Opened only once the screen exists, so it shows what the set-up left on disk and not
        // just what the test wrote.
        QSettings arquivo(ini, QSettings::IniFormat);
        EXPECT_EQ(arquivo.value(QStringLiteral("NFe/IntervaloConsulta")).toString(), QString::fromLatin1(c.gravado));
        EXPECT_FALSE(arquivo.value(QStringLiteral("NFe/NumeroTentativas")).toString().isEmpty());
    }
}

// Writing the defaults back is impossible here, and the screen must still be created, with the
// values an absent file gives.
TEST_F(ConfiguracaoNativa, FolderThatCannotBeWrittenKeepsTheDefaults)
{
    // Not even the superuser creates files there.
    U_Datamodule_Library::DefinePastaExecutavel(QStringLiteral("/proc"));
    TF_eDoc_Nativo& t = nova();
    EXPECT_EQ(t.FIntervaloConsultaSefaz, 5000);
    EXPECT_EQ(t.FNumeroTentativas, 2);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/nfeConfig.ini")));
}

// The company's text is taken exactly as stored, with no folder put before it; only an empty one
// is replaced by the portrait template under the component's template folder.
TEST_F(ConfiguracaoNativa, DanfeTemplateIsTheCompanysOrTheComponentsPortrait)
{
    struct Caso {
        const char* nome;
        const char* arquivo;
        bool doComponente;
    };
    for (const Caso& c : {Caso{"Company", "danfe_filial.rtm", false}, Caso{"Empty", "", true}}) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET ARQUIVO_RTM = :a WHERE CODIGO_EMPRESA = 2", {std::string(c.arquivo)});
        TF_eDoc_Nativo& t = nova();
        // The query has to be closed before its parameter changes and opened again to fetch the
        // row just updated. Nothing else is called before Caminho_RTM is compared, so opening the
        // query is what sets it.
        t.Q_Parametros().close();
        t.Q_Parametros().param(QStringLiteral("codigo_empresa")).setAsInteger(2);
        t.Q_Parametros().open();
        EXPECT_EQ(t.Caminho_RTM, c.doComponente ? t.spdNFe().templateFolder() + QStringLiteral("Danfe\\retrato.rtm")
                                                : QString::fromLatin1(c.arquivo));
    }
}

// The interval is kept in minutes and the timer runs in milliseconds: 15 * 60000 = 900000. A zero
// interval matters only while the control is active, and then it warns and aborts; an inactive or
// null control leaves the timer off without a message.
TEST_F(ConfiguracaoNativa, EpecTimerFollowsTheCompanysControl)
{
    struct Caso {
        const char* nome;
        const char* ativa;       // ATIVA_CONTROLE_EPEC, "" null
        const char* intervalo;   // CONTROLE_EPEC_INTERVALO
        // The argument of the call; ligado is the state the timer must have afterwards, which
        // differs when the company's settings forbid it.
        bool habilitar;
        bool ligado;
        int ms;                  // the interval when on
        bool aviso;
    };
    const Caso casos[] = {
        {"FifteenMinutes", "1", "15", true, true, 900000, false},
        {"AskedOff", "1", "15", false, false, 900000, false},
        {"NoInterval", "1", "0", true, false, 0, true},
        {"ControlOff", "0", "15", true, false, 0, false},
        {"ControlNull", "", "", true, false, 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The values are joined into the statement as text so that an empty one can become the
        // word NULL.
        host->execute(std::string("UPDATE KALVO_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = ") + (*c.ativa ? c.ativa : "NULL")
                      + ", CONTROLE_EPEC_INTERVALO = " + (*c.intervalo ? c.intervalo : "NULL") + " WHERE CODIGO_EMPRESA = 2");
        // Constructed before the screen and moved by avancar() below, so fifteen minutes pass
        // without waiting.
        C_eDoc::TRelogioPasso relogio;
        TF_eDoc_Nativo& t = nova();
        abrirNFe(t, 4651);
        int disparos = 0;
        // Replaces the timer's handler by a counter, so a firing is counted and starts none of the
        // screen's own work.
        t.TimerStandBy->onTimer = [&] { ++disparos; };
        if (c.aviso) {
            dialogs->expect(MsgType::Warning,
                            texto("Intervalo para o Controle de Contingência EPEC não configurado nos Parametros da NFe. "
                                  "Por favor Verique!"));
            EXPECT_THROW(t.HabilitarControleContingenciaEPEC(c.habilitar), plat::SilentAbort);
        } else {
            t.HabilitarControleContingenciaEPEC(c.habilitar);
        }
        EXPECT_EQ(t.TimerStandBy->enabled(), c.ligado);
        if (c.ligado) {
            EXPECT_EQ(t.TimerStandBy->interval(), c.ms);
        }
        // One whole interval must fire exactly once. Cases without an interval still move 900000
        // ms, so a timer left running at the fifteen minutes of the other cases would show up.
        relogio.avancar(c.ms ? c.ms : 900000);
        EXPECT_EQ(disparos, c.ligado ? 1 : 0);
    }
}

// A null parameter counts as permission, while a missing row counts as refusal: the two must not
// be merged into one "no value" case.
TEST_F(ConfiguracaoNativa, FsdaIsAllowedByTheSalesParameterOneWhenNull)
{
    struct Caso {
        const char* nome;
        const char* sql;
        bool permite;
    };
    const Caso casos[] = {
        {"Null", "UPDATE KALVO_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = NULL WHERE CODIGO_EMPRESA = 2", true},
        {"One", "UPDATE KALVO_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 1 WHERE CODIGO_EMPRESA = 2", true},
        {"Zero", "UPDATE KALVO_VEN.PARAMETROS SET PERMITE_CONTIGENCIA_FSDA = 0 WHERE CODIGO_EMPRESA = 2", false},
        {"NoRow", "DELETE FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 2", false},
    };
    // The cases share the company's row, so the one that deletes it stands last; an UPDATE after
    // it would change nothing.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute(c.sql);
        EXPECT_EQ(TF_eDoc_Nativo::permiteContingenciaFSDA(2), c.permite);
    }
}

TEST_F(ConfiguracaoNativa, DisabledFsdaEntryIsMarkedOnceAndOnlyWhileFsdaIsRefused)
{
    TF_eDoc_Nativo& t = nova();
    // Rebuilds the entries, which removes an earlier mark from the text, and sets the tag to the
    // chosen index as the starting point for the tag checks.
    auto lista = [&](int escolhida) {
        t.comboModo->clear();
        t.comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("EPEC")});
        t.comboModo->setCurrentIndex(escolhida);
        t.comboModo->tag = escolhida;
    };
    t.vPermiteContigenciaFSDA = true;
    lista(1);
    t.desabilitarItemCombo(t.comboModo, 1, true);
    EXPECT_EQ(t.comboModo->itemText(1), QStringLiteral("FS-DA")) << "allowed: nothing changes";
    EXPECT_FALSE(t.modoDesabilitado(1));

    t.vPermiteContigenciaFSDA = false;
    lista(0);
    // With FS-DA refused, each of these calls fails another condition: a null combo, a false last
    // argument, and index 3 in a list that ends at 2.
    t.desabilitarItemCombo(nullptr, 1, true);
    t.desabilitarItemCombo(t.comboModo, 1, false);
    t.desabilitarItemCombo(t.comboModo, 3, true);
    EXPECT_FALSE(t.modoDesabilitado(1)) << "no combo, not applied or beyond the list: nothing";
    // Called twice on purpose: the suffix must not be added a second time.
    t.desabilitarItemCombo(t.comboModo, 1, true);
    t.desabilitarItemCombo(t.comboModo, 1, true);
    EXPECT_EQ(t.comboModo->itemText(1), QStringLiteral("FS-DA (Desabilitado)"));
    EXPECT_TRUE(t.modoDesabilitado(1));
    EXPECT_EQ(t.comboModo->tag, 0) << "another entry is chosen";

    // Now the marked entry is also the chosen one, so the tag goes from 1 to -1; above, with entry
    // 0 chosen, it kept its value.
    lista(1);
    t.desabilitarItemCombo(t.comboModo, 1, true);
    EXPECT_EQ(t.comboModo->tag, -1) << "the chosen entry marked";
}

} // namespace
