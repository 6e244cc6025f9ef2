#pragma once
// The slip registration service as the e-document managers call it after invoicing: register the
// titles of their registration query at the service, then fetch and store the printable slips of
// the titles of their print query. The bank-slip folder publishes its implementation at load;
// null means the service is not part of this installation.
#include <QString>

class QObject;
namespace plat::db { class DataSet; }

namespace bank_slips {

class IRegistroBoletos {
public:
    // Registers every title without an integration id, one request per title, logging each call;
    // the observations dataset is reopened per title for its slip note. The results go to the
    // progress log (a rich-text log control) when one is given, else failures raise. The screen
    // argument is not read.
    virtual void registrarBoletosPlugBoleto(QObject* tela, plat::db::DataSet& titulos, plat::db::DataSet& observacoes,
                                            QObject* log) = 0;
    // Fetches and stores the slip PDF of every title with an integration id (module
    // "GESTAO_VENDAS" or "FINANCEIRO", origin "E-DOC" or "TITULOS_RECEBER"). A failing title ends
    // the run with its error. The screen argument is not read.
    virtual void imprimirBoletosPlugBoleto(QObject* tela, plat::db::DataSet& titulos, const QString& modulo,
                                           const QString& origem, const QString& justificativa) = 0;

protected:
    ~IRegistroBoletos() = default;
};

inline IRegistroBoletos*& registroBoletos()
{
    static IRegistroBoletos* servico = nullptr;
    return servico;
}

} // namespace bank_slips
