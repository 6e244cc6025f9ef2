#pragma once
// A filter the cancellation dialog puts on the selected documents: only the rows whose numeric
// field compares with a number stay visible to the grid and to every walk of the dataset, until
// it is removed. The platform's datasets have no filter of their own yet; this one keeps the
// rows' order aside and gives it back on removal (closing the dataset forgets it).
#include <cstdint>
#include <vector>
#include <QString>

namespace plat::db { class DataSet; }

namespace U_eDocNFeCancelamento {

class FiltroSelecao {
public:
    // "FIELD OP NUMBER" with OP one of =, <>, <, <=, >, >=; a null value never passes. The
    // first visible row becomes current. Any other text, or an unknown field, raises.
    void aplicar(plat::db::DataSet& ds, const QString& texto);
    // Every row visible again in its order; the current row stays current.
    void remover();
    bool ativo() const { return ds_ != nullptr; }

private:
    plat::db::DataSet* ds_ = nullptr;
    std::uint64_t geracao_ = 0;
    std::vector<std::int64_t> todas_;
};

} // namespace U_eDocNFeCancelamento
