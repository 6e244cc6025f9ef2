#pragma once
// The TX2 text of a retail coupon issued through the e-document manager server, as NFC-e (model
// 65) or as NF-e (model 55): the document header, the totals, the item blocks, the payment and
// intermediary groups, the e-mail instructions and the printer line. The coupon's queries run on
// the point of sale's connection; the order-category look-ups and the intermediary group on the
// shared one. The parser of the Manager's NFC-e status reply lives here too.
#include <functional>
#include <QString>
#include <QStringList>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ClienteManager.h"

namespace plat::db { class Database; class DataSet; }

namespace U_eDoc_TX2NFCe {

using U_ClienteManager::TColor;
using U_ControleTipoDocumento::TNFCe;
using U_ControleTipoDocumento::TStatusNFCe;

// A Manager status reply: environment, mode (0 Normal, 1 FSDA or FS, 2 DPEC, 3 SCAN; another
// text keeps the given mode), SCAN and tax-authority situations. A missing marker gives an empty
// value.
TStatusNFCe ValidarStatusNFCe(const QString& retorno, int modoAtual = 0);
// The NF-e status reply of the point-of-sale operations: the mode ends at "SCAN=" and also knows
// 4 (SVCAN, EPEC) and 5 (SVCRS); the situation texts start 13 characters past their "=".
TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, int modoAtual = 0);

// What the screen gives the builder.
struct TContextoTX2NFCe {
    // The point of sale's connection (null: the shared one).
    plat::db::Database* conexaoPDV = nullptr;
    // The point of sale's parameter row (VERSAO_XML, VERSAO_XML_NFCE, FORMA_IMPRESSAO,
    // NFCE_IMPRESSORA).
    const plat::db::DataSet* parametros = nullptr;
    // The screen's environment label ("Produção", "Homologação", or empty).
    std::function<QString()> ambiente;
    // The Manager's reply to the NFC-e status request, asked when the label is empty.
    std::function<QString()> statusNFCe;
    // A line of the screen's progress log.
    std::function<void(const QString& texto, TColor cor)> log;
    // The card-brand table tests "%ELO%" before "%ALELO%" (the component back-end's order).
    bool eloAntesDeAlelo = false;
};

class TTX2NFCe {
public:
    explicit TTX2NFCe(TContextoTX2NFCe contexto);

    // Fills nfce.NFCe with the document's lines ("INCLUIR" ... "SALVAR" and what follows).
    void montarTX2NFCe(TNFCe& nfce);

    // The environment text: the label, else the status reply's, else "P".
    QString ambienteTexto() const;

    // Look-ups of the coupon (the first column of the first row).
    double buscarEmpresaCupom(double cupom) const;
    // The company of a coupon on that connection (the shared session when none); 0 when unknown.
    static double empresaCupom(double cupom, plat::db::Database* conexao);
    QString buscarModeloDocumentoCupom(double cupom) const;
    static double buscarCategoriaPedidoCupom(double cupom);
    static QString buscarCNPJIntermediador(double categoria);
    static QString buscarPerfilIntermediador(double categoria);

private:
    void adicionarItensNFCe(QStringList& linhas, double cupom, double empresa, const QString& modelo) const;
    void adicionarPagamentosNFCe(QStringList& linhas, const TNFCe& nfce, double empresa, const QString& modelo) const;
    void adicionarEmailTX2NFCe(QStringList& linhas, const TNFCe& nfce) const;
    QString parametro(const char* coluna) const;

    TContextoTX2NFCe ctx_;
};

} // namespace U_eDoc_TX2NFCe
