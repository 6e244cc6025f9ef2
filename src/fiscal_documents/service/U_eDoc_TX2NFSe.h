#pragma once
// The RPS text (the provisional service receipt) of a service invoice, as the e-document manager
// server takes it for the city hall: the generic layout sent with the standard "TecnoNFSe", and
// the layout of the municipality of Birigui with its instalment and service blocks. Every value
// comes from SQL whose column aliases are the layout's field names; the TX2 emitter writes them.
#include <QString>
#include <QStringList>
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"

namespace U_eDoc_TX2NFSe {

using U_ControleTipoDocumento::TNFe;

// The company's city (as stored) chooses the Birigui layout.
bool layoutBirigui(const QString& cidade);

class TTX2NFSe {
public:
    explicit TTX2NFSe(U_eDoc_TX2NFe::TContextoTX2NFe contexto);

    // Builds the RPS of the invoice rNFe.id_nota into rNFe.NFe and stores it on the invoice.
    void gerarNFSe(TNFe& rNFe);
    // "IMPRESSORA=" and the user's printer, by the NF-e header's rule; nothing without one.
    void adicionarImpressoraTX2(QStringList& nfe) const;
    // The RPS e-mail lines: the recipient's and the carrier's addresses separated by ";".
    static void adicionarEmailNFSe(QStringList& nfe, double id_nota);
    // The print data of the invoice built from its receivable titles; empty without titles.
    static QString dadosImpressaoNFSe(double id_nota);
    // The city of the invoice's company, as stored.
    static QString cidadeEmpresaNota(double id_nota);

private:
    U_eDoc_TX2NFe::TContextoTX2NFe ctx_;
};

} // namespace U_eDoc_TX2NFSe
