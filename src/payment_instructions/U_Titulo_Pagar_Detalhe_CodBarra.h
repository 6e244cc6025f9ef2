#pragma once
// Bank-slip bar codes (44 digits) and typeable lines (47), and the utility and tax collection
// codes (44 digits, typeable line of four 12-digit blocks) of the payment-instruction editor:
// their checks, the line-to-code conversion, the due-date factor and the decoding of value and
// due date. No screen and no database here: the editor's handlers show the messages returned.
#include <QString>
#include "platform/core/DateTime.h"
#include "platform/ui/Dialogs.h"

namespace U_Titulo_Pagar_Detalhe_CodBarra {

// ---- Bank slips ----

// The kind of entry a layout radio selects (its item index).
enum class TipoEntrada { CodigoBarra = 0, LinhaDigitavel = 1 };

// The 44-digit bar code of a 47-digit typeable line: line positions 1-3, 4, 33, 34-47, 5-9,
// 11-20, 22-31 (no check).
QString LinhaDigitavelParaCodBarra(const QString& linha);

// The check of a slip entry when its edit is left: empty when it passes, else the message.
// Longer than the kind allows: the count message. Shorter: the missing positions count as zeros,
// but an entry too short to hold its check digits (position 5 of a code; 10, 21 and 32 of a
// line) is refused with the check-digit message. A line must also pass the check of the bar
// code it stands for (its general digit, over the factor and value). An entry with a character
// that is not a digit is refused with the check-digit message of its kind.
QString ConfereEntradaBoleto(const QString& entrada, TipoEntrada tipo);

// Due-date factor: days since 1997-10-07, starting again at 1000 after 9999 (9999 is
// 2025-02-21, 1000 is both 2000-07-03 and 2025-02-22). 0 for a date before 2000-07-03.
int FatorVencimento(plat::DateTime data);
// The due date of a factor: of the dates the factor has named, every 9000 days, the nearest to
// the reference date (today on the screens). A factor of 0 (or not 1000 to 9999) has no date:
// DateTime(0).
plat::DateTime DataFatorVencimento(int fator, plat::DateTime referencia);

// A slip bar code decoded: the bank, the due date of its factor and its value.
struct BoletoDecodificado {
    QString codigoBarra;
    int banco = 0;
    int fator = 0;
    plat::DateTime vencimento;   // DateTime(0) when the factor is 0
    double valor = 0;            // positions 10-19 in cents
};
// Decodes a 44-digit slip bar code, or a 47-digit typeable line through its bar code.
// Anything else gives an empty record.
BoletoDecodificado DecodificaBoleto(const QString& entrada, plat::DateTime referencia);

// ---- Utility and tax collection codes ----

// The decoded collection code.
struct TCodBarFEBRABAN {
    QString codigoBarra;
    QString linhaDigitavelBloco1;
    QString linhaDigitavelBloco2;
    QString linhaDigitavelBloco3;
    QString linhaDigitavelBloco4;
    plat::DateTime DataVencimento;   // DateTime(0) when there is none
    double Valor = 0;
};

// A failed check: the message and the kind of dialog that shows it. Empty text: passed.
struct Falha {
    QString mensagem;
    plat::ui::MsgType tipo = plat::ui::MsgType::Error;
    bool ok() const { return mensagem.isEmpty(); }
};

// 10 when the value identifier (the third digit) is 6 or 7, else 11.
int ModuloArrecadacao(const QString& codigo);

// The due date in the free field of a collection code (from position 24 for segment "6", else
// from 20; year, month, day): the date when it is one and not before the title's issue date,
// else DateTime(0). An issue date of DateTime(0) stands for none.
plat::DateTime VencimentoArrecadacao(const QString& codigo, plat::DateTime emissao);

// Checks and decodes a collection code into rec (emptied first): the count and general check
// digit messages; on success the four blocks carry their own check digits.
Falha ValidaCodBarraArrecadacao(const QString& codigo, TCodBarFEBRABAN& rec, plat::DateTime emissao);

// True when the code has exactly 44 characters and carries a due date (the rule above).
bool CodBarraTemVencimento(const QString& codigo, plat::DateTime emissao);

// Which check a block left in "Linha Digitável" failed, for the focus the tab gives afterwards.
enum class FalhaBloco { Nenhuma, Tamanho, Bloco1, Digito };
struct FalhaDoBloco : Falha {
    FalhaBloco qual = FalhaBloco::Nenhuma;
};
// The check of one block of a collection typeable line when its edit is left; an empty block
// passes.
FalhaDoBloco ConfereBlocoArrecadacao(const QString& bloco, const QString& bloco1);
// The 44-digit code of the four blocks (each block's first 11 digits) when the blocks together
// have 48 characters, else an empty text.
QString CodigoDosBlocos(const QString& b1, const QString& b2, const QString& b3, const QString& b4);

} // namespace U_Titulo_Pagar_Detalhe_CodBarra
