#pragma once
// The NFS-e key dialog as the send opens it for a reply line: registered while the object lives,
// it answers OK at once and keeps the NFS-e numbers it was shown, in order.
#include <memory>
#include <QStringList>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/ui/Dialogs.h"

namespace edoctest {

class ChaveNFSeRegistrada {
public:
    ChaveNFSeRegistrada() { registrar(); }
    ~ChaveNFSeRegistrada() { remover(); }
    ChaveNFSeRegistrada(const ChaveNFSeRegistrada&) = delete;
    ChaveNFSeRegistrada& operator=(const ChaveNFSeRegistrada&) = delete;

    void registrar()
    {
        namespace api = fiscal_dialogs::api;
        api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocSetaChaveNFSe::kNome),
                                 api::ITF_eDocSetaChaveNFSe::Fabrica([this](U_ControleTipoDocumento::ITelaEDoc&) {
                                     return std::unique_ptr<api::ITF_eDocSetaChaveNFSe>(std::make_unique<Dialogo>(numeros));
                                 }));
    }
    static void remover()
    {
        fiscal_dialogs::api::DialogRegistry::remove(QString::fromLatin1(fiscal_dialogs::api::ITF_eDocSetaChaveNFSe::kNome));
    }

    QStringList numeros;

private:
    struct Dialogo : fiscal_dialogs::api::ITF_eDocSetaChaveNFSe {
        explicit Dialogo(QStringList& n) : numeros(n) {}
        int ShowModal() override { return plat::ui::Result::Ok; }
        void setNumeroNFSe(const QString& numero) override { numeros << numero; }
        QStringList& numeros;
    };
};

} // namespace edoctest
