#pragma once
// The e-document manager as the rest of the system reaches it: the records that travel between
// the manager screens and their callers, the interface of the two manager back-ends (the Manager
// server screen and the component screen), the correction-letter interface, and the routines that
// read a company's e-document parameters and create the manager screen of its back-end.
#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include "fiscal_documents/api/RetornoManager.h"
#include "platform/edoc/Components.h"

class QObject;
namespace plat::db { class DataSet; }

namespace U_ControleTipoDocumento {

// What the manager returns of the NF-e it was opened on; the TX2 lines belong to the receiver.
struct TNFe {
    int id_nota = 0;
    QStringList NFe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

struct TCTe {
    int id_cte = 0;
    QStringList CTe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

struct TMDFe {
    int id_mdfe = 0;
    QStringList MDFe;
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
    QString retorno_completo;  // the server's whole reply
};

// How a retail coupon is issued: as NFC-e, as NF-e or as CF-e SAT.
enum class TTipoEnvioNFCe { teNFCE, TeNFE, TeCFE };

// Which connection a coupon's data is read through: the shared one or the point of sale's.
enum class TTipoConexao { tcBDE, tcDBE };

struct TNFCe {
    double id_NFCe = 0;
    QStringList NFCe;
    QString chave_acesso;
    QString situacao;
    QString descricao_situacao;
    TTipoEnvioNFCe TipoEnvio = TTipoEnvioNFCe::teNFCE;
};

// The emission mode chosen on a manager screen. codigo: 1 normal, 2 MDF-e contingency, 4 EPEC,
// 5 FS-DA, 6 SVC-AN, 7 SVC-RS, 8 SVC-SP; descricao: the mode's name as the Manager knows it.
struct TFormaEmissao {
    short codigo = 0;
    QString descricao;
    QString MotivoContingencia;
};

// A parsed service-status reply. Modo: 0 normal, 1 FS-DA, 2 DPEC, 3 SCAN, 4 SVC-AN or EPEC,
// 5 SVC-RS.
struct TStatusNFCe {
    QString Ambiente;
    QString SitScan;
    QString SitSefaz;
    int Modo = 0;
};

// The document kind a manager screen's button acts on, by its active tab (tested in the order
// MDF-e, CT-e or trip, NFS-e, NF-e).
enum class TAbaDocumento { NFe, CTe, MDFe, NFSe };

// The document-manager interface of the two back-end screens. The screen is not owned through
// it: holding or dropping the pointer neither keeps the screen alive nor frees it.
class IImplementsEdoc {
public:
    static constexpr const char* IID = "{1851FACA-EBFC-4AA1-AF01-9E543CEF22BA}";

    virtual void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                  int pCodigoEmpresa) = 0;
    virtual void gerenciarRomaneio() = 0;
    virtual void gerenciarCTe() = 0;
    virtual void gerenciarMDFe() = 0;
    virtual void gerenciarViagem() = 0;
    virtual void gerenciarNFSe(int id_nota_fiscal) = 0;
    virtual void gerenciarOrdemCompra(int id_ordem_compra) = 0;
    virtual TNFe gerenciarNFe(int id_nota_fiscal) = 0;
    virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
    virtual void fncSetEmitenteCTe(double pEmitente) = 0;
    virtual plat::db::DataSet* selecionarNFe() = 0;
    virtual plat::db::DataSet* selecionarCTe() = 0;

protected:
    ~IImplementsEdoc() = default;
};

// The correction-letter interface of the two correction-letter screens.
class IImplementsCCe {
public:
    static constexpr const char* IID = "{2C6623DF-04D4-4E1C-AFF0-FC16BC123C9B}";

    virtual void gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) = 0;
    virtual void enviarCCE(QObject* Sender) = 0;
    virtual void enviarCCE(double idCTeCCe, QString& vMensagem, bool& vErro) = 0;
    virtual void EnviarXMLCCeDestinatario(bool reenviandoEmail) = 0;
    virtual void SetParametroMensageiro(const QString& vparam) = 0;

protected:
    ~IImplementsCCe() = default;
};

// The correction-letter screen of a back-end as its callers create it by global name
// ("TF_CartaCorrecaoEletronica", "TF_CartaCorrecaoEletronicaComponente"); the screen is
// released with the last pointer.
using TFabricaCCe = std::function<std::shared_ptr<IImplementsCCe>()>;

// The e-document components of the component back-end's screen, which the factory configures.
class IComponentesEDoc {
public:
    virtual plat::edoc::NFeComponent& spdNFe() = 0;
    virtual plat::edoc::CTeComponent& spdCTe() = 0;
    virtual plat::edoc::MDFeComponent& spdMDFe() = 0;
    // Voids an NF-e number range through the screen's NF-e component and reads the tax
    // authority's reply; a failure of the component reaches the caller and nothing is written.
    virtual TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo,
                                          const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                                          const QString& aJustificativa) = 0;

protected:
    ~IComponentesEDoc() = default;
};

// The company values the last carregarParametrosEDoc loaded (one set for the whole process).
struct TParametrosEDoc {
    QString MENSAGEIRO;
    QString CNPJ;  // digits only
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    QString arquivo_logo;
};
const TParametrosEDoc& parametrosEDoc();

// Loads the six values of the company (empty when it has no parameter row); a database error
// propagates.
void carregarParametrosEDoc(double codigoEmpresa);

// The company's MENSAGEIRO parameter; empty when the company has no parameter row.
QString obterMensageiro(int codigoEmpresa);
void obterMensageiro(int codigoEmpresa, QString& mensageiro);

// The system's temporary folder with its trailing separator; empty when it cannot be told (or
// is longer than the 260 characters a path may have).
QString obterPastaTemporaria();
void obterPastaTemporaria(QString& pasta);

// Loads the company's parameters and creates the manager screen of its back-end: the Manager
// screen (F_eDoc) when MENSAGEIRO is exactly "M", the component screen (F_eDoc_Nativo, its
// NF-e, CT-e and MDF-e components configured) otherwise. The screen is not shown. The flag is not
// read. Errors of the parameter query or of the creation propagate, and no screen is made.
IImplementsEdoc* criarGerenciadorEDoc(bool naoUsado, double codigoEmpresa);
void criarGerenciadorEDoc(bool naoUsado, IImplementsEdoc*& edoc, double codigoEmpresa);

// A new NF-e (NFC-e) component configured for the company, whose parameters are loaded first;
// the caller owns it.
std::unique_ptr<plat::edoc::NFeComponent> criarComponenteNFe(int codigoEmpresa);
std::unique_ptr<plat::edoc::NFCeComponent> criarComponenteNFCe(int codigoEmpresa);

// The voiding of an NF-e number range through the component given: its InutilizarNF with an
// empty note id and the arguments in order, the reply read as a voiding reply.
TRetornoManager inutilizarNFe(plat::edoc::NFeComponent& componente, const QString& aAno, const QString& aCNPJCPF,
                              const QString& aModelo, const QString& aSerie, const QString& aNFIni, const QString& aNFFin,
                              const QString& aJustificativa);

// Events of an NF-e or CT-e from the tax authority's consult reply; "656 - Consumo Indevido"
// when the reply's status is 656.
void lerRetornoEventoConsulta(const QString& xml, TRetEventos& retorno);

} // namespace U_ControleTipoDocumento
