#pragma once
// The bank-slip screen as the e-document managers use it: created by its global name
// ("F_eDocImpressaoBoleto", through the screen registry) for one action and released after it.
// The caller writes the invoices (IN-list key 9; key 8 for the duplicatas) or the titles (key 10)
// first, sets the company, the return-note flag and whether a slip already stored is left out
// of the print, and calls one operation.
#include <functional>
#include <stdexcept>
#include <QString>

class QObject;
namespace plat::db { class DataSet; }
namespace plat::report { class Report; }

namespace bank_slips {

// The global name of the bank-slip screen (the screen registry creates it by this name).
inline constexpr const char* kTelaBoletos = "F_eDocImpressaoBoleto";

// The operation handed to the slip run: generate and e-mail, e-mail again, generate and show.
enum class TOperacaoBoleto { opEnviar = 0, opReenviar = 1, opVisualizar = 2 };

// Raised by the managers, with the text "erro tratado", when the duplicata print routine of
// their configuration cannot be found; they catch it to tell the user.
class ErroCarregandoDll : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ErroCarregandoDll(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

class IGeracaoBoletos {
public:
    // Set by the caller; the run itself reads neither.
    double Empresa = 0;
    int NotaDevolucao = 0;

    // 1: a title whose slip is already stored is not printed again (it is still e-mailed).
    virtual void setEnviaBoletoApenasSeNaoExistir(int valor) = 0;
    // The slip run over the prepared selection; false when an e-mail could not be queued or the
    // final print failed. Validation failures show their message and abort silently.
    virtual bool GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar, bool SomenteLinhaDigitavel) = 0;
    // Opens (Visualizar) or prints the title's newest stored slip; false when there is none or
    // on any failure. Never raises.
    virtual bool ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) = 0;
    // The duplicatas of the outgoing notes under key 8 and their report (the standard duplicata,
    // device "Screen"): the caller opens the query and, with rows, previews the report.
    virtual plat::db::DataSet* Q_Duplicata() = 0;
    virtual plat::report::Report& ppRpDuplicata() = 0;

protected:
    ~IGeracaoBoletos() = default;
};

// The slip registration client, registered by global name (frame/GlobalRegistry.h).
//
// registrarBoletosPlugBoleto(screen, slips, bank notes, log): registers every row of the slip
// data (the titles with their slip columns, read by name) at the slip registration service, one
// request per title, writing each call's result into the log control and the registration log;
// opens the bank-note dataset per title for the slip's note text. The screen is not read. Errors
// are handled and logged inside.
inline constexpr const char* kRegistrarBoletosPlugBoleto = "registrarBoletosPlugBoleto";
using TRegistrarBoletosPlugBoleto =
    std::function<void(QObject* tela, plat::db::DataSet& boletos, plat::db::DataSet& observacoesBancos, QObject* log)>;

// imprimirBoletosPlugBoleto(screen, titles, origin, caller, fifth text): queries the registered
// slips of the titles (SEQUENCIAL_TITULO_RECEBER, VALOR, ID_INTEGRACAO_PLUGBOLETO, CNPJ) at the
// service, downloads their PDFs ("pb_%s_%s.pdf") and records the printed slip of each title.
inline constexpr const char* kImprimirBoletosPlugBoleto = "imprimirBoletosPlugBoleto";
using TImprimirBoletosPlugBoleto = std::function<void(QObject* tela, plat::db::DataSet& titulos, const QString& origem,
                                                      const QString& chamador, const QString& quinto)>;

} // namespace bank_slips
