/*
 * Keeps the rule of each bank in one map, keyed by class name, and finds it from the bank code.
 * The map is filled from the Cria functions on first use, which the constant below brings about at
 * load time. It owns the rules; callers get plain pointers they must not delete.
 */
#include "bank_slips/gbCobBancos.h"

#include <map>

namespace gbCobranca {

namespace {

using Registro = std::map<QString, std::unique_ptr<TgbRegraBanco>>;

// Every bank's rule, registered when the library is loaded.
Registro& registro()
{
    // A function-local static is built on the first call, so other start-up code that asks for a
    // rule early still finds the map filled.
    static Registro r = [] {
        Registro inicial;
        const auto bancos = {
            &gbCob001::Cria, &gbCob004::Cria, &gbCob021::Cria, &gbCob033::Cria, &gbCob094::Cria, &gbCob104::Cria,
            &gbCob212::Cria, &gbCob224::Cria, &gbCob237::Cria, &gbCob246::Cria, &gbCob274::Cria, &gbCob275::Cria,
            &gbCob329::Cria, &gbCob341::Cria, &gbCob347::Cria, &gbCob356::Cria, &gbCob399::Cria, &gbCob409::Cria,
            &gbCob422::Cria, &gbCob453::Cria, &gbCob457::Cria, &gbCob479::Cria, &gbCob604::Cria, &gbCob643::Cria,
            &gbCob653::Cria, &gbCob707::Cria, &gbCob745::Cria, &gbCob748::Cria, &gbCob756::Cria};
        for (auto cria : bancos) {
            auto regra = cria();
            // The name is taken while regra still holds the object, before the pointer is moved
            // into the map.
            QString nome = regra->NomeClasse();
            inicial.emplace(std::move(nome), std::move(regra));
        }
        return inicial;
    }();
    return r;
}

const bool registrados = !registro().empty();

} // namespace

const TgbRegraBanco* RegraBanco(const QString& codigo)
{
    // Short codes are padded, so "1" finds "TgbBanco001"; longer ones are kept whole. An unknown
    // code gives a null pointer, which the caller has to test.
    const auto it = registro().find(QStringLiteral("TgbBanco") + codigo.rightJustified(3, u'0'));
    return it == registro().end() ? nullptr : it->second.get();
}

void RegistraRegraBanco(std::unique_ptr<TgbRegraBanco> regra)
{
    QString nome = regra->NomeClasse();
    // emplace does not replace: if the name is already registered, the first rule stays and the
    // new one is destroyed.
    registro().emplace(std::move(nome), std::move(regra));
}

} // namespace gbCobranca
