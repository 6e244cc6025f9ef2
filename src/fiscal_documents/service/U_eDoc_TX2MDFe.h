#pragma once
// The MDF-e TX2 text of a cargo manifest (layout 3.00): the batch header, the manifest's header
// row and its groups in the layout's order (loading and unloading places with their documents,
// route, seals, road modal, CIOT, drivers, trailers, toll vouchers, contracting party, insurance,
// freight payment), the batch number, the emission mode written before a send, the processing
// situation and the stored text. Every value comes from SQL whose column aliases are the layout's
// field ids.
#include <functional>
#include <QString>
#include <QStringList>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ClienteManager.h"

namespace U_eDoc_TX2MDFe {

using U_ClienteManager::TColor;
using U_ControleTipoDocumento::TFormaEmissao;
using U_ControleTipoDocumento::TMDFe;

// How the component back-end builds the same text (off: the Manager's text).
struct TOpcoesTX2MDFe {
    // dhEmi_14 carries the database session's time zone instead of the emitter state's.
    bool fusoHorarioDaSessao = false;
    // The contracting party is left out as soon as the manifest has any CIOT row, complete or not.
    bool contratanteSemQualquerCIOT = false;
};

// What the screen gives the builder.
struct TContextoTX2MDFe {
    // The screen's current MDF-e mode (1 Normal, 2 Contingência) and the contingency reason on it.
    std::function<TFormaEmissao()> formaEmissao;
    std::function<QString()> motivoContingencia;
    // Whether the technical note (number, version) is in force for the manifest.
    std::function<bool(const QString& nota, double versao, int id_mdfe)> notaTecnicaVigente;
    TOpcoesTX2MDFe opcoes;
};

// The technical notes the text depends on, each 1 when in force for the manifest.
struct TNotasMDFe {
    int NT_2021_001 = 0;
    int NT_2021_002 = 0;
    int NT_2022_001 = 0;
};

class TTX2MDFe {
public:
    explicit TTX2MDFe(TContextoTX2MDFe contexto);

    // Builds the manifest's whole text into mdfe.MDFe under the batch idLote, sets
    // mdfe.chave_acesso and stores the text on the manifest. A missing access key raises and
    // stores nothing.
    void montarTX2MDFe(TMDFe& mdfe, double idLote);
    // The next batch number; one per batch.
    static double gerarNumeroLoteMDFe();
    // Writes the screen's MDF-e mode into the manifest (with the contingency date and reason in
    // contingency) and its name into mdfe.descricaoFormaEmissao.
    void setarFormaEmissaoMDFe(TMDFe& mdfe) const;
    // The manifest in processing ("P") by the database user, committed.
    static void setarMDFeProcessamento(double id_mdfe);
    // Stores mdfe.MDFe in ARQUIVO_TX2; a failure is ignored.
    static void gravarTX2MDFe(const TMDFe& mdfe);

    TNotasMDFe notas(int id_mdfe) const;

private:
    QString hashCSRTMDFe(int id_mdfe, const QString& chave) const;
    void adicionarGrupos(QStringList& linhas, int id_mdfe, const TNotasMDFe& nt) const;

    TContextoTX2MDFe ctx_;
};

} // namespace U_eDoc_TX2MDFe
