// The three small dialogs of the manager screens: the number confirmation before printing on
// forms, the NFS-e verification key written into the manager's own NFS-e table, and the
// receipt options.
#include <memory>
#include <QStringList>
#include "fiscal_dialogs/U_eDocSetaChaveNFSe.h"
#include "fiscal_dialogs/U_eDocValidaNumeroNota.h"
#include "fiscal_dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_dialogs/CancelamentoFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// Looks up the factory by the interface's name and builds the dialog for the given screen. The
// caller owns the result and must check it, since it is null when the dialog is not registered.
template <class I>
std::unique_ptr<I> abrir(U_ControleTipoDocumento::ITelaEDoc& tela)
{
    const auto* f = api::DialogRegistry::get<typename I::Fabrica>(QString::fromLatin1(I::kNome));
    // Covers both a name with no entry and an entry that holds an empty factory.
    if (!f || !*f) return nullptr;
    return (*f)(tela);
}

// Adds nothing to the cancellation fixture, whose manager screen, modal handler and message queue
// the tests below use.
class DialogosPequenosTest : public canceltest::CancelamentoTest {};

// ---- number confirmation ----------------------------------------------------------------

TEST_F(DialogosPequenosTest, NumberConfirmationAcceptsTheSameNumberInAnyWriting)
{
    using U_eDocValidaNumeroNota::TF_eDocValidaNumeroNota;
    struct Caso {
        const char* digitado;
        bool aceito;
    };
    // "3301" + the decimal separator + "0" is the same number written as a decimal.
    const Caso casos[] = {{"3301", true}, {"0003301", true}, {"3301#0", true}, {"3302", false}, {"", false}};
    // Each case opens a dialog of its own, so a refused number leaves nothing behind for the next
    // one.
    for (const Caso& c : casos) {
        auto d = abrir<api::ITF_eDocValidaNumeroNota>(tela);
        ASSERT_NE(d, nullptr);
        d->setNumeroNota(3301);
        // The # of the table becomes the decimal separator in force when the test runs: "3301#0"
        // is typed as "3301,0" where that is a comma.
        const QString digitado = QString::fromUtf8(c.digitado).replace(u'#', plat::formatSettings().decimalSeparator);
        // Messages are queued before the dialog opens. The second text names 3302 directly because
        // that is the only refused number in the table that is not empty.
        if (digitado.isEmpty())
            dialogs->expect(MsgType::Error, u("É necessário informar o número da Nota!"));
        else if (!c.aceito)
            dialogs->expect(MsgType::Error, u("O Número de Documento informado (3302) não corresponde com a Sequencia correta "
                                              "de Numeração das Notas (3301). Por favor, verifique!"));
        modal->then([&](plat::ui::Form& f) {
            auto& v = dynamic_cast<TF_eDocValidaNumeroNota&>(f);
            EXPECT_EQ(v.windowTitle(), u("Formulário de Confirmação"));
            v.Edit1->setText(digitado);
            v.SpeedButton2->click();
            // A refused number leaves the dialog open: the user cancels it.
            if (f.modalResult() == Result::None) v.SpeedButton1->click();
        });
        // Ok comes from the confirming button alone. A refused number ends in Cancel through the
        // second click.
        EXPECT_EQ(d->ShowModal(), c.aceito ? Result::Ok : Result::Cancel) << c.digitado;
        // Zero pending means that the expected message was really shown, which the result alone
        // would not prove.
        EXPECT_EQ(dialogs->pending(), 0u) << c.digitado;
    }
}

// ---- receipt options --------------------------------------------------------------------

TEST_F(DialogosPequenosTest, ReceiptOptionsNeedOneBoxAndTellPrintFromPreview)
{
    using U_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes;
    struct Caso {
        bool entrega, canhotos, visualiza;
        int resultado;
    };
    // Either box alone is enough. With both clear, preview is refused just as printing is.
    const Caso casos[] = {{true, true, false, Result::Ok}, {true, false, true, Result::Ok},
                          {false, true, false, Result::Ok}, {false, false, false, Result::Cancel},
                          {false, false, true, Result::Cancel}};
    for (const Caso& c : casos) {
        auto d = abrir<api::ITF_eDoc_Impressao_Comprovantes>(tela);
        ASSERT_NE(d, nullptr);
        if (c.resultado != Result::Ok)
            dialogs->expect(MsgType::Warning, u("Não foi selecionado uma opção para impressão!"));
        modal->then([&](plat::ui::Form& f) {
            auto& r = dynamic_cast<TF_eDoc_Impressao_Comprovantes&>(f);
            // The dialog opens with both boxes ticked, so each case sets both of them instead of
            // only ticking the ones it needs.
            EXPECT_TRUE(r.cbxComprovanteEntrega->isChecked());
            EXPECT_TRUE(r.cbxRelacaoCanhotos->isChecked());
            EXPECT_EQ(r.B_Imprime->text(), QStringLiteral("Im&prime"));
            r.cbxComprovanteEntrega->setChecked(c.entrega);
            r.cbxRelacaoCanhotos->setChecked(c.canhotos);
            (c.visualiza ? r.B_Visualiza : r.B_Imprime)->click();
            // A refusal leaves the result at None and the form open; without this click ShowModal
            // would not return.
            if (f.modalResult() == Result::None) r.B_Sair->click();
        });
        EXPECT_EQ(d->ShowModal(), c.resultado);
        EXPECT_EQ(dialogs->pending(), 0u);
        // The choices are read through the interface after the form has closed, as a caller would
        // read them. They are compared only after Ok.
        if (c.resultado == Result::Ok) {
            EXPECT_EQ(d->vVisualiza(), c.visualiza);
            EXPECT_EQ(d->cbxComprovanteEntrega(), c.entrega);
            EXPECT_EQ(d->cbxRelacaoCanhotos(), c.canhotos);
        }
    }
}

// ---- NFS-e key --------------------------------------------------------------------------

class ChaveNFSeTest : public DialogosPequenosTest {
protected:
    // Points the dialog, through an environment variable, at a scratch database instead of the
    // host's, and creates the NFS-e table there with one rejected RPS and one authorised RPS.
    ChaveNFSeTest() : base_(U_eDocSetaChaveNFSe::kConfiguracaoBase, dir_.file("edoc_nfse.db"))
    {
        plat::db::Database db(QStringLiteral("EdocNFSePreparo"));
        db.params = QStringList{QStringLiteral("PATH=") + QString::fromStdString(dir_.file("edoc_nfse.db"))};
        db.open();
        plat::db::Query q(&db);
        // The quotes keep the mixed case of the table name, so every statement on it has to write
        // it the same way. Row 41 starts with the code X so that a test can see whether applying a
        // key empties it.
        for (const char* s : {"CREATE TABLE \"TspdNFSe\" (nrps VARCHAR2(20), situacao VARCHAR2(20), nprotocolo VARCHAR2(100),"
                              " dtautorizacao DATE, nnota VARCHAR2(20), codverificacao VARCHAR2(40))",
                              "INSERT INTO \"TspdNFSe\" VALUES ('41', 'REJEITADA', NULL, NULL, NULL, 'X')",
                              "INSERT INTO \"TspdNFSe\" VALUES ('42', 'AUTORIZADA', 'P42', NULL, '42', 'ABCD-EFGH')"}) {
            q.sql.assign({QString::fromUtf8(s)});
            q.execSql();
        }
        // Closed before the test body starts; linha opens the same file later through a connection
        // of its own.
        db.close();
    }

    // The RPS's row: "situacao|nprotocolo|nnota|codverificacao".
    QString linha(const char* nrps)
    {
        // Also leaves the row's authorisation date in data, so a test must call this before it
        // looks at that member.
        plat::db::Database db(QStringLiteral("EdocNFSeLeitura"));
        db.params = QStringList{QStringLiteral("PATH=") + QString::fromStdString(dir_.file("edoc_nfse.db"))};
        db.open();
        plat::db::Query q(&db);
        // An empty column shows as nothing between the bars: the untouched RPS 41 reads
        // "REJEITADA|||X".
        q.sql.assign({QStringLiteral("SELECT situacao || '|' || nprotocolo || '|' || nnota || '|' || codverificacao L,"
                                     " dtautorizacao FROM \"TspdNFSe\" WHERE nrps = :n")});
        q.param(QStringLiteral("n")).setAsString(QString::fromLatin1(nrps));
        q.open();
        const QString l = q.field(QStringLiteral("L")).asString();
        data = q.field(QStringLiteral("DTAUTORIZACAO")).asDateTime();
        q.close();
        db.close();
        return l;
    }

    // Opens the dialog for the RPS, types the key and presses OK; closes it when it stays open.
    int aplicar(const QString& rps, const QString& chave)
    {
        // Gives -1 when the dialog is not registered. Otherwise it returns the modal result and
        // leaves in aberto whether OK kept the form open.
        auto d = abrir<api::ITF_eDocSetaChaveNFSe>(tela);
        if (!d) return -1;
        d->setNumeroNFSe(rps);
        modal->then([&](plat::ui::Form& f) {
            auto& k = dynamic_cast<U_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe&>(f);
            EXPECT_FALSE(k.edNFSe->isEnabled());
            k.edChave->setFocus();
            // Clears the field first, so the key holds only the characters typed next.
            k.edChave->setText(QString());
            digitar(k, chave);
            k.B_OK->click();
            // Has to be read before the cancel click, which closes the form in either case.
            aberto = f.isVisible();
            if (aberto) k.B_Cancela->click();
        });
        return d->ShowModal();
    }
    static void digitar(U_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe& k, const QString& texto)
    {
        // One character at a time, with textEdited after each, so whatever the form does on that
        // signal sees every partial text and not just the finished key.
        for (QChar c : texto) {
            k.edChave->insert(QString(c));
            emit k.edChave->textEdited(k.edChave->text());
        }
    }

    // Must stay declared before base_: members are built in declaration order, and base_ takes its
    // path from this directory.
    kalvotest::ScratchDir dir_;
    kalvotest::EnvVar base_;
    plat::DateTime data;
    bool aberto = false;
};

// "abcd-xyz" has exactly eight characters, the hyphen included, and is stored in capitals.
TEST_F(ChaveNFSeTest, AKeyOfEightCharactersTurnsTheRejectedRpsIntoASentOne)
{
    dialogs->answer(Result::Ok, QStringLiteral("Ok, chave aplicada!"));
    aplicar(QStringLiteral("41"), QStringLiteral("abcd-xyz"));
    EXPECT_FALSE(aberto);
    const QString hoje = plat::DateTime::today().format(QStringLiteral("dd/mm/yyyy"));
    // The protocol is built from the key, the day at midnight and a fixed ending. The RPS number
    // 41 is copied into the note number, and the old verification code X is emptied.
    EXPECT_EQ(linha("41"), QStringLiteral("ENVIADA|ABCD-XYZ_") + hoje + QStringLiteral(" 00:00:00_1_2705101|41|"));
    // data was filled by the linha call just above, so these two checks cannot change places.
    EXPECT_EQ(data, plat::DateTime::today());
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(ChaveNFSeTest, AShortKeyOrAnUnknownRpsChangesNothingAndKeepsTheDialogOpen)
{
    dialogs->answer(Result::Ok, QStringLiteral("Informe a chave!"));
    // Seven characters with the hyphen, one short of the accepted length.
    aplicar(QStringLiteral("41"), QStringLiteral("ABCD-XY"));
    EXPECT_TRUE(aberto);
    // Only a rejected RPS takes a key: 42 is authorised, 43 does not exist.
    for (const char* rps : {"42", "43"}) {
        dialogs->answer(Result::Ok, u("Nenhum RPS rejeitado com o número ") + QString::fromLatin1(rps));
        // This key is long enough, so the refusal comes from the search for a rejected RPS and not
        // from the length check.
        aplicar(QString::fromLatin1(rps), QStringLiteral("ABCD-XYZW"));
        EXPECT_TRUE(aberto) << rps;
    }
    // Neither the short key nor the two refused numbers may have touched a row, so both still read
    // as they were seeded.
    EXPECT_EQ(linha("41"), QStringLiteral("REJEITADA|||X"));
    EXPECT_EQ(linha("42"), QStringLiteral("AUTORIZADA|P42|42|ABCD-EFGH"));
    EXPECT_EQ(dialogs->pending(), 0u);
}

} // namespace
