#pragma once
// The fiscal document dialogs and routines as the e-document manager screens create and call
// them: cancellation and voiding, observations and keys, correction letters, the EPEC list, the
// printing dialogs and layouts. Interfaces only; the fiscal document dialogs build them and
// register each factory in DialogRegistry under the global name of its dialog (kNome). A caller
// creates the dialog for one action, shows it modally and releases it (the unique_ptr); a name
// with no factory means the dialog is not part of this installation (DialogRegistry says so).
// The SAT client and the insurance endorsement are declared in SAT.h and AverbacaoCTe.h.
#include <functional>
#include <memory>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include "fiscal_documents/api/RetornoManager.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"

class QObject;
namespace plat::db { class DataSet; class DataSource; class Database; }

namespace fiscal_dialogs::api {

using U_ControleTipoDocumento::IImplementsEdoc;
using U_ControleTipoDocumento::ITelaEDoc;

// What every modal dialog offers its caller: the modal result (the screens' numbers, Ok = 1).
class IDialogoModal {
public:
    virtual ~IDialogoModal() = default;
    virtual int ShowModal() = 0;
};

// The Manager back-end's cancellation dialog, owned by the manager screen. On confirmation it
// hands its answers to the open screen through ITelaEDoc::dadosCancelamento (cancelamento_nota
// true).
class ITF_eDocCancelamento : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocCancelamento";
    using Fabrica = std::function<std::unique_ptr<ITF_eDocCancelamento>(ITelaEDoc& tela)>;
    virtual void setImprime(int imprime) = 0;   // 0 complete cancellation, 1 form only
    virtual void limparJustificativa() = 0;     // MemoJustificativaCancelamento
    // "1" when an outgoing invoice is among the selection, else "0" (does nothing).
    virtual void validaReimpressao(const QString& tipo) = 0;
    virtual bool vVariosDocumentosComLeitor() const = 0;
};

// The component back-end's cancellation dialog (global F_eDocNFeCancelamento). It calls the
// answer event when the user confirms and again when it is destroyed.
class ITF_eDocNFeCancelamento : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocNFeCancelamento";
    using Resposta = std::function<void(ITF_eDocNFeCancelamento& sender)>;
    using Fabrica = std::function<std::unique_ptr<ITF_eDocNFeCancelamento>(
        ITelaEDoc& tela, plat::db::DataSet& Q_NFeSelecionada, plat::db::DataSet& Q_ParametrosVendas,
        bool abaRomaneioVisivel, Resposta resposta)>;
    virtual void limparJustificativa() = 0;
    virtual void validaReimpressao(const QString& tipo) = 0;
    virtual QString justificativa() const = 0;  // MemoJustificativaCancelamento
    virtual int vReimprime() const = 0;
    virtual int vCancelar() const = 0;
    virtual QString vMotivoCancelamento() const = 0;
    virtual int vRecepcaoFisica() const = 0;
    virtual int vPedidoDestino() const = 0;
    // The reprint request before showing (a company issuing NF-e always answers 0).
    virtual void setImprime(int imprime) = 0;
    // Whether the answers per document stay in the rows of the selection (documents grid).
    virtual bool vVariosDocumentosComLeitor() const = 0;
};

// Number voiding of NF-e and NFS-e (1 NFS-e, 0 NF-e), and of CT-e through the Manager.
class ITF_Inutilizacao_eDoc : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_Inutilizacao_eDoc";
    using Fabrica = std::function<std::unique_ptr<ITF_Inutilizacao_eDoc>(ITelaEDoc& tela)>;
    virtual void setarTipoInutilizacao(int tipo) = 0;
};
class ITF_Inutilizacao_CTe : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_Inutilizacao_CTe";
    using Fabrica = std::function<std::unique_ptr<ITF_Inutilizacao_CTe>(ITelaEDoc& tela)>;
};

// Confirms the expected invoice number; closes with Ok when the user confirms it.
class ITF_eDocValidaNumeroNota : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocValidaNumeroNota";
    using Fabrica = std::function<std::unique_ptr<ITF_eDocValidaNumeroNota>(ITelaEDoc& tela)>;
    virtual void setNumeroNota(int v_numero_nota) = 0;
};

// The observation editor of a document row ("ne", "ns", "ct", "mdf").
class ITF_eDocObservacao : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocObservacao";
    using Fabrica = std::function<std::unique_ptr<ITF_eDocObservacao>(ITelaEDoc& tela)>;
    virtual void prc_set_situacaoDocumento(const QString& situacao) = 0;  // read-only for "C"
    virtual void prc_set_tipoObservacao(const QString& tipo) = 0;
    virtual void prc_set_database(plat::db::Database* database) = 0;
    virtual void prc_set_dsObservacoes(plat::db::DataSource* observacoes) = 0;
    virtual void prc_set_telaEdoc(IImplementsEdoc* tela) = 0;
};

// "Informe Chave NFSe": the key received from the city hall for an NFS-e number.
class ITF_eDocSetaChaveNFSe : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocSetaChaveNFSe";
    using Fabrica = std::function<std::unique_ptr<ITF_eDocSetaChaveNFSe>(ITelaEDoc& tela)>;
    virtual void setNumeroNFSe(const QString& numero) = 0;  // edNFSe, prefilled
};

// The correction-letter screens of the two back-ends (IImplementsCCe).
class ITF_CartaCorrecaoEletronica : public IDialogoModal, public U_ControleTipoDocumento::IImplementsCCe {
public:
    static constexpr const char* kNome = "TF_CartaCorrecaoEletronica";
    static constexpr const char* kNomeComponente = "TF_CartaCorrecaoEletronicaComponente";
    // The invoice list creates them by these names with this factory type.
    using FabricaTela = U_ControleTipoDocumento::TFabricaCCe;
    using Fabrica = std::function<std::unique_ptr<ITF_CartaCorrecaoEletronica>()>;
};

// The EPEC pending-documents list, owned by the manager screen (read through its instance).
class ITF_eDocContingenciaEPEC : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocContingenciaEPEC";
    using Fabrica = std::function<std::unique_ptr<ITF_eDocContingenciaEPEC>(ITelaEDoc& tela)>;
};

// "Impressão de Documentos" of CT-e and trips (the CT-e under IN-list key 16).
class ITF_eDocImpressaoDocumentos : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDocImpressaoDocumentos";
    using Fabrica = std::function<std::unique_ptr<ITF_eDocImpressaoDocumentos>(ITelaEDoc& tela)>;
};

// The receipt options: delivery receipt and stubs list; vVisualiza true for a preview.
class ITF_eDoc_Impressao_Comprovantes : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_eDoc_Impressao_Comprovantes";
    using Fabrica = std::function<std::unique_ptr<ITF_eDoc_Impressao_Comprovantes>(ITelaEDoc& tela)>;
    virtual bool cbxComprovanteEntrega() const = 0;
    virtual bool cbxRelacaoCanhotos() const = 0;
    virtual bool vVisualiza() const = 0;
};

// Prints a document model for one record without showing the dialog: each parameter (name,
// value) goes into the parameter control of that name; visualizar previews instead of printing.
using TImprimeDocumentoSemTela =
    std::function<void(int idModeloDocumento, const QList<QPair<QString, QString>>& parametros, bool visualizar)>;
inline constexpr const char* kImprimeDocumentoSemTela = "TF_ImprimeDocumento.ImprimeDocumentoSemTela";

// The sanitary-certificate and transit-guide printer of the current NF-e of the open screen's
// selection.
class ITF_Rel_Nota_Avulsa_Certificado_Inspecao : public IDialogoModal {
public:
    static constexpr const char* kNome = "TF_Rel_Nota_Avulsa_Certificado_Inspecao";
    using Fabrica = std::function<std::unique_ptr<ITF_Rel_Nota_Avulsa_Certificado_Inspecao>(ITelaEDoc& tela)>;
};

// Replaces the spooler paper form of that name on the current printer by one of the given size
// (centimetres) and selects it; raises the system's text when refused; nothing without a printer.
using TSetCustomForm = std::function<void(const QString& nomeFormulario, double larguraCm, double alturaCm)>;
inline constexpr const char* kSetCustomForm = "TF_LayoutNotaFiscal.SetCustomForm";

// The text with accented and special characters replaced by plain ones; never fails.
using TReplaceCaracteres = std::function<QString(const QString& valor)>;
inline constexpr const char* kReplaceCaracteres = "TF_SAT.ReplaceCaracteres";

} // namespace fiscal_dialogs::api
