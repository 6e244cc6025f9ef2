/*
 * Asks for the key of one NFS-e and writes it, with today's date, into the rejected TspdNFSe rows
 * of that number, marking them as sent. The caller gets the dialog from DialogRegistry through a
 * small adapter, sets the number and then shows it, so the user types only the key. The OK handler
 * validates, opens the connection when first needed and runs the update; it reaches the base OK
 * only when a row changed, so a refusal leaves the dialog open for another try.
 */
#include "fiscal_dialogs/U_eDocSetaChaveNFSe.h"

#include <memory>
#include <stdexcept>
#include <QVBoxLayout>
#include "fiscal_dialogs/Configuracao.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/ScreenRegistry.h"
#include "frame/C_Global_Form.h"
#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"

namespace U_eDocSetaChaveNFSe {

using namespace plat::ui;

TF_eDocSetaChaveNFSe* F_eDocSetaChaveNFSe = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(QWidget* owner, const QString& name) : TFilter(owner, name)
{
    setCaption(QStringLiteral("Informe Chave NFSe"));
    Label1 = new Label(QStringLiteral("NFSe"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edNFSe = new Edit(this);
    edNFSe->setObjectName(QStringLiteral("edNFSe"));
    // The number comes from the caller through setNumeroNFSe, so the user can neither edit it nor
    // tab into it.
    edNFSe->setEnabled(false);
    setTabStop(edNFSe, false);
    Label2 = new Label(QStringLiteral("Informe Chave Consultada na Prefeitura"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edChave = new Edit(this);
    edChave->setObjectName(QStringLiteral("edChave"));
    // setText moves the cursor to the end, so the position is saved and put back; without this, a
    // letter typed in the middle of the key would send the next one to the end. textEdited fires
    // only for user edits, so this setText does not call the handler again.
    QObject::connect(edChave, &QLineEdit::textEdited, edChave, [this](const QString& t) {
        const int cursor = edChave->cursorPosition();
        edChave->setText(t.toUpper());
        edChave->setCursorPosition(cursor);
    });
    Label3 = new Label(u("É necessário informar manualmente a chave da nota consultada na prefeitura. Porque por algum "
                         "motivo a prefeitura não retornou essa chave da nota que é composta por 8 letras separadas por "
                         "um hifen, por exemplo: ABCD-XYZW"),
                       this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setStyleSheet(QStringLiteral("color: red"));
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(edNFSe), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(edChave), static_cast<QWidget*>(Label3)})
        tela->addWidget(w);
    Database1 = new plat::db::Database(QStringLiteral("EdocNFSe"), this);
    events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    resize(460, 220);
}

TF_eDocSetaChaveNFSe::~TF_eDocSetaChaveNFSe()
{
    // Database1 was created with this form as its owner, so it still exists while this body runs.
    if (Database1->connected()) Database1->close();
}

void TF_eDocSetaChaveNFSe::B_OKClick()
{
    const QString chave = edChave->text();
    const QString nfse = edNFSe->text();
    // Only the length of the key is tested, hyphen included: ABCD-XYZW has 9 characters and
    // passes, ABCD-XY has 7 and is refused. The number is empty when setNumeroNFSe was not called,
    // and that gets the same message.
    if (chave.size() < 8 || nfse.isEmpty()) {
        showMessage(QStringLiteral("Informe a chave!"));
        return;
    }
    // The connection stays open after an update that matched no row, so the next OK skips this
    // block.
    if (!Database1->connected()) {
        const QString arquivo = fiscal_dialogs::configuracao::valor(kConfiguracaoBase);
        if (arquivo.isEmpty())
            throw std::runtime_error(u("A base de NFS-e do gerenciador e-Doc não está configurada (KALVO_EDOC_NFSE_DB).").toStdString());
        Database1->params = QStringList{QStringLiteral("PATH=") + arquivo};
        Database1->open();
    }
    const plat::DateTime hoje = plat::DateTime::today();
    plat::db::Query Q_SetaChave(Database1);
    // The REJEITADA condition leaves rows in other states untouched. As the update itself sets
    // ENVIADA, repeating it for the same number finds nothing more to change.
    Q_SetaChave.sql.assign({QStringLiteral("UPDATE \"TspdNFSe\""),
                            QStringLiteral("   SET nprotocolo = :nprotocolo, dtautorizacao = :dtautorizacao, nnota = :nnota,"),
                            QStringLiteral("       codverificacao = '', situacao = 'ENVIADA'"),
                            QStringLiteral(" WHERE nrps = :nrps AND situacao = 'REJEITADA'")});
    Q_SetaChave.param(QStringLiteral("nprotocolo"))
        .setAsString(chave + QStringLiteral("_") + hoje.format(QStringLiteral("dd/mm/yyyy")) + QStringLiteral(" 00:00:00_1_2705101"));
    Q_SetaChave.param(QStringLiteral("dtautorizacao")).setAsDate(hoje);
    // The one number from edNFSe both selects the row by nrps and is stored as its nnota.
    Q_SetaChave.param(QStringLiteral("nnota")).setAsString(nfse);
    Q_SetaChave.param(QStringLiteral("nrps")).setAsString(nfse);
    // A key that reached no rejected RPS is not applied: say so and let the user check the number.
    if (Q_SetaChave.execSql() == 0) {
        showMessage(u("Nenhum RPS rejeitado com o número ") + nfse + u(" foi encontrado; a chave não foi aplicada."));
        return;
    }
    showMessage(QStringLiteral("Ok, chave aplicada!"));
    TFilter::B_OKClick();
}

namespace {

namespace api = fiscal_dialogs::api;

class SetaChaveNFSe : public api::ITF_eDocSetaChaveNFSe {
public:
    SetaChaveNFSe() : form_(plat::ui::createForm(F_eDocSetaChaveNFSe)) {}
    int ShowModal() override { return form_->showModal(); }
    void setNumeroNFSe(const QString& numero) override { form_->edNFSe->setText(numero); }

private:
    std::unique_ptr<TF_eDocSetaChaveNFSe> form_;
};

} // namespace

void registrar()
{
    // Also by its own name, so the demo host opens it by itself.
    ScreenRegistry::add(QStringLiteral("F_eDocSetaChaveNFSe"), [] { return plat::ui::createForm(F_eDocSetaChaveNFSe); });
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocSetaChaveNFSe::kNome),
                             api::ITF_eDocSetaChaveNFSe::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&) {
                                 return std::unique_ptr<api::ITF_eDocSetaChaveNFSe>(std::make_unique<SetaChaveNFSe>());
                             }));
}

} // namespace U_eDocSetaChaveNFSe
