#pragma once
// The CT-e TX2 text of a CT-e: the main block ("incluirCTe" … "salvarCTe") and the twelve group
// blocks that follow it (transported documents, other documents, service components, cargo,
// insurance, previous documents, multimodal keys, complemented CT-e, toll vouchers, vehicles,
// drivers, the taker's e-mail line), the batch header, the emission mode written before the
// build, the pre-send checks and the stored text. Every value comes from SQL whose column aliases
// are the layout's field ids.
#include <functional>
#include <QString>
#include <QStringList>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ClienteManager.h"

namespace U_eDoc_TX2CTe {

using U_ClienteManager::TColor;
using U_ControleTipoDocumento::TCTe;
using U_ControleTipoDocumento::TFormaEmissao;

// What the screen gives the builder.
struct TContextoTX2CTe {
    // A progress line of the screen's log.
    std::function<void(const QString& texto, TColor cor)> log;
    // The screen's current CT-e emission mode (1 Normal, 5 FS-DA, 7 SVC-RS, 8 SVC-SP) and the
    // contingency reason chosen on it.
    std::function<TFormaEmissao()> formaEmissao;
    std::function<QString()> motivoContingencia;
    // What the back-ends do differently. The Manager's text ends with the taker's e-mail line
    // (the component back-end sends no e-mail through the text: false).
    bool linhaEmails = true;
    // The CSRT parameters (envia_hash_resp_tecnico, id_csrt_resp_tecnico) as the screen's
    // company parameters hold them; unset: read for the CT-e's company.
    std::function<std::pair<int, QString>()> parametrosCSRT;
    // The UF test of the pre-send checks; unset: ufValida.
    std::function<bool(const QString& uf)> ufValida;
};

// The UF test of the checks: empty, or one of the 28 codes (on a two-letter boundary).
bool ufValida(const QString& uf);

class TTX2CTe {
public:
    explicit TTX2CTe(TContextoTX2CTe contexto);

    // Builds the CT-e's whole text into te.CTe, sets te.chave_acesso and stores the text on the
    // CT-e. A missing access key raises and stores nothing.
    void montarTX2CTe(TCTe& te);
    // Takes the next batch number and, unless the company's layout is "4.00", appends the batch
    // header to the lines.
    static double gerarNumeroLoteCTe(QStringList& lote, const QString& versaoCTeModal);
    // Writes the screen's CT-e mode into the CT-e (with the contingency date and reason in FS-DA)
    // and its name into te.descricaoFormaEmissao.
    void setarFormaEmissaoCTe(TCTe& te) const;
    // Pre-send checks of one CT-e; one log line per finding; false when any check failed.
    bool validarTagsCTe(const QString& rotulo, double id_cte) const;
    // Stores te.CTe in arquivo_tx2; a failure is ignored.
    static void gravarTX2CTe(const TCTe& te);

private:
    void log(const QString& texto, TColor cor) const;
    QString hashCSRTCTe(double id_cte, const QString& chave) const;
    void adicionarGrupos(QStringList& linhas, double id_cte) const;
    void adicionarEmails(QStringList& linhas, double id_cte) const;

    TContextoTX2CTe ctx_;
};

} // namespace U_eDoc_TX2CTe
