// PIX key rules.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_ChavePix.h"

namespace U_Titulo_Pagar_Detalhe_ChavePix {

namespace {
// Rules for PIX keys as functions without state, all driven by the position of the chosen key
// type. Two convert between position and stored code, and the others limit, check and normalise
// the text typed.
constexpr QChar kBackspace = QChar(8);
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

// The code is the position plus one after a zero: 0 gives "01" and 4 gives "05".
QString ValorTipoChave(int posicao)
{
    if (posicao < 0 || posicao > 4) return {};
    return QStringLiteral("0") + QString::number(posicao + 1);
}

// Tries each code in turn, so it stays the exact reverse of ValorTipoChave.
int PosicaoTipoChave(const QString& valor)
{
    const QString v = valor.trimmed();
    for (int p = 0; p <= 4; ++p)
        if (v == ValorTipoChave(p)) return p;
    return -1;
}

QString LegendaTipoChave(int posicao)
{
    switch (posicao) {
    case 0: return QStringLiteral("Telefone");
    case 1: return QStringLiteral("E-mail");
    case 2: return QStringLiteral("CPF/CNPJ");
    case 3: return QString::fromUtf8("Chave Aleatória");
    case 4: return QString::fromUtf8("Dados Bancários");
    default: return {};
    }
}

int TamanhoMaximoChave(int posicao)
{
    switch (posicao) {
    case 0: return 14;
    case 1: return 77;
    case 2: return 14;
    default: return 40;
    }
}

bool TeclaChavePix(int posicao, QChar tecla, QString& texto)
{
    if ((posicao == 0 || posicao == 2) && !digito(tecla) && tecla != kBackspace) return false;
    // Runs after the refusal above, so a rejected letter adds no prefix. With "1" in the key and
    // "2" pressed, texto becomes "+551" and then "+5512".
    if (posicao == 0 && texto.size() == 1 && digito(texto[0])) texto = QStringLiteral("+55") + texto;
    return true;
}

QString ConfereChavePix(int posicao, const QString& chave)
{
    const QString c = chave.trimmed();
    if (c.isEmpty()) return {};
    if (posicao == 1 && !c.contains(u'@'))
        return QStringLiteral("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.");
    // Punctuation counts towards the length.
    if (posicao == 2 && c.size() != 14 && c.size() != 11)
        return QStringLiteral("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.");
    return {};
}

QString NormalizaChavePix(const QString& chave) { return chave.toUpper(); }

bool ContaBanrisulEditavel(bool grupoHabilitado, int posicao)
{
    return !grupoHabilitado || posicao < 0 || posicao > 3;
}

} // namespace U_Titulo_Pagar_Detalhe_ChavePix
