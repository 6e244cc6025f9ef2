#pragma once
// The open e-document manager screen as the bank-slip run and the slip registration client reach
// it: whether it shows and which of its pages is visible, its progress log, the titles to
// register at the slip registration service with their bank notes and print list, and the log
// control itself. Each back-end screen publishes itself here, beside its other published face,
// while it exists (the global instances F_eDoc and F_eDoc_Nativo); the callers never include
// the screen.
#include <QString>

class QObject;
namespace plat::db { class DataSet; }

namespace U_ControleTipoDocumento {

class ITelaEDocBoletos {
public:
    // Whether the screen is showing.
    virtual bool exibindo() const = 0;
    // Whether its NF-e page, or its NFS-e page, is the visible page.
    virtual bool paginaNFeVisivel() const = 0;
    virtual bool paginaNFSeVisivel() const = 0;
    // A line of the progress log in a BGR colour (bold unless black).
    virtual void exibirLog(const QString& texto, unsigned cor) = 0;
    // The titles to register at the slip registration service, the observation of their bank
    // account (bound from the current title) and the titles to print there.
    virtual plat::db::DataSet* Q_ParametrosPlugBoleto() = 0;
    virtual plat::db::DataSet* Q_Obs_Bancos() = 0;
    virtual plat::db::DataSet* Q_SolicitaPlugBoleto() = 0;
    // The progress log control (the registration client writes into it).
    virtual QObject* RichProgresso() = 0;

protected:
    ~ITelaEDocBoletos() = default;
};

// The screens' global instances as the slip run sees them: the Manager screen (F_eDoc) and the
// component screen (F_eDoc_Nativo); null while none exists.
inline ITelaEDocBoletos*& telaManagerBoletos()
{
    static ITelaEDocBoletos* tela = nullptr;
    return tela;
}
inline ITelaEDocBoletos*& telaComponentesBoletos()
{
    static ITelaEDocBoletos* tela = nullptr;
    return tela;
}

} // namespace U_ControleTipoDocumento
