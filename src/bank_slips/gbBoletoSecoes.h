#pragma once
// The sections of a slip layout as the layouts and their fill operations name them.
#include <QString>

namespace gbBoleto {

// Delivery receipt, payer's receipt, registration form, compensation stub.
enum class Secao { Entrega, Recibo, Ficha, Canhoto };

// The suffix of a section's component names: "Entrega", "", "2", "3".
inline QString sufixo(Secao s)
{
    switch (s) {
    case Secao::Entrega: return QStringLiteral("Entrega");
    case Secao::Recibo: return {};
    case Secao::Ficha: return QStringLiteral("2");
    case Secao::Canhoto: return QStringLiteral("3");
    }
    return {};
}

// The banks with a picture in the generic layout's bank box: code, the part of the image
// component's name after "imgNomeBanco", and whether the bank-name text stays beside it.
struct ImagemDoBanco {
    const char* codigo;
    const char* parte;
    bool mantemNome;
};
inline constexpr ImagemDoBanco kImagensBancos[] = {
    {"033", "Santander", false}, {"246", "ABC", false}, {"212", "Original", false}, {"399", "", true},
    {"356", "Real", true}, {"748", "Sicredi", false}, {"341", "Itau", false}, {"653", "Voiter", false},
    {"707", "Daycoval1", false}, {"224", "Fibra1", false}, {"756", "Sicoob", false}, {"643", "Pine1", false},
    {"329", "QI", false}, {"604", "Industrial", false}, {"457", "UY3", false}, {"094", "Finaxis", false},
    {"274", "BMP", false}};

// The image component of a bank in a section ("imgNomeBancoSantander2"; the stub's own picture
// of bank 399 and of the single-bank layouts is "imgNomeBanco03").
inline QString nomeImagem(const QString& parte, Secao s)
{
    if (s == Secao::Entrega) return QStringLiteral("imgNomeBancoEntrega") + parte;
    if (s == Secao::Canhoto && parte.isEmpty()) return QStringLiteral("imgNomeBanco03");
    return QStringLiteral("imgNomeBanco") + parte + sufixo(s);
}

} // namespace gbBoleto
