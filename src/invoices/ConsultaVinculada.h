#pragma once
// Query helpers of the invoice detail's dialogs: a query on the shared session opened with its
// values bound by name, and the field/operator search over SQL whose parameters are bound before
// every open of the search's query (values never enter the SQL text).
#include <initializer_list>
#include <utility>
#include <vector>
#include <QString>
#include <QStringList>
#include "frame/C_PesquisaGlobal2.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace invoices {

using Vinculos = std::initializer_list<std::pair<const char*, plat::Variant>>;

struct Consulta {
    plat::db::Query q;
    Consulta(const QStringList& sql, Vinculos valores)
    {
        q.sql.assign(sql);
        for (const auto& [nome, valor] : valores) q.param(QString::fromLatin1(nome)).setValue(valor);
        q.open();
    }
    bool vazia() const { return q.isEmpty(); }
    plat::Variant operator[](const char* campo) const { return q.field(QString::fromLatin1(campo)).value(); }
};

// F_PesquisaGlobal2 over the SQL (word search, default operator 1): column `resultado` of the
// chosen row, or null; the search's own open handler is given back afterwards.
inline plat::Variant PesquisaVinculada(const QString& sql, int resultado, int campoPadrao, Vinculos valores)
{
    auto* dlg = C_PesquisaGlobal2::F_PesquisaGlobal2;
    if (!dlg) return plat::Variant::null();
    std::vector<std::pair<QString, plat::Variant>> binds;
    for (const auto& [nome, valor] : valores) binds.emplace_back(QString::fromLatin1(nome), valor);
    auto antes = dlg->Query->beforeOpen;
    dlg->Query->beforeOpen = [binds](plat::db::DataSet& d) {
        for (const auto& [nome, valor] : binds)
            if (plat::db::Param* p = static_cast<plat::db::Query&>(d).params.find(nome)) p->setValue(valor);
    };
    struct Restaura {
        plat::db::Query* q;
        plat::db::DataSet::Event antes;
        ~Restaura() { q->beforeOpen = std::move(antes); }
    } restaura{dlg->Query, std::move(antes)};
    return dlg->Open(sql, resultado, campoPadrao, 1, C_PesquisaGlobal2::pgWordSearch);
}

} // namespace invoices
