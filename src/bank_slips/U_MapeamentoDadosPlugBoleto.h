#pragma once
// The field maps of the slip registration service, built when the library loads (in this order:
// slips, print request, beneficiary, account, agreement) and released when it unloads, and the
// writer of one dataset row through a map.
#include <memory>
#include <vector>
#include <QString>
#include <QStringList>
#include "bank_slips/UDeDadosParaJSON.h"
#include "platform/net/RestClient.h"

namespace plat::db { class DataSet; }

namespace U_MapeamentoDadosPlugBoleto {

using UDeDadosParaJSON::TDeDadosParaJSON;
using UDeDadosParaJSON::TJSONTipoCampo;

// A list of item texts, each carrying its entry; the list owns the entries.
class TListaMapa {
public:
    TListaMapa() = default;
    TListaMapa(const TListaMapa&) = delete;
    TListaMapa& operator=(const TListaMapa&) = delete;
    ~TListaMapa();

    void AddObject(const QString& item, TDeDadosParaJSON* entry);
    int Count() const { return int(itens_.size()); }
    const QString& Strings(int i) const { return itens_.at(i); }
    TDeDadosParaJSON* Objects(int i) const { return objetos_.at(size_t(i)); }
    // The first item equal to the text (not case-sensitive), or -1.
    int IndexOf(const QString& item) const;
    // Frees every entry (a failure on one leaves the others to go) and empties the list.
    void Liberar();

private:
    QStringList itens_;
    std::vector<TDeDadosParaJSON*> objetos_;
};

// The five maps; null before the library's load and after its unload.
extern TListaMapa* MapaBoletos;
extern TListaMapa* MapaImpressao;
extern TListaMapa* MapaCedente;
extern TListaMapa* MapaConta;
extern TListaMapa* MapaConvenio;

// Frees a map and its entries.
void liberarMapa(TListaMapa*& mapa);

// The two writers of a row: the registration body and the print request differ in how texts,
// floating-point numbers, date-times and money are written.
enum class VarianteEscrita { Registro, Impressao };

// One JSON object with one member per entry, in the map's order, from the dataset's current row.
plat::net::Json escreverLinha(const plat::db::DataSet& dados, const TListaMapa& mapa, VarianteEscrita variante);

} // namespace U_MapeamentoDadosPlugBoleto
