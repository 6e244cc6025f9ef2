#pragma once
// The e-document manager of the Manager back-end: every document goes as TX2 text to the
// e-document manager server through the screen's Manager client. A closed screen is hidden, not
// freed; each factory call makes a new one. This unit holds the server's emission modes, the
// service status, the certificate check, the EPEC indicator and the technical-note dates.
#include <functional>
#include <optional>
#include <memory>
#include <vector>
#include <QPointer>
#include "fiscal_dialogs/api/AverbacaoCTe.h"
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/C_eDoc_Formulario.h"
#include "fiscal_documents/U_eDoc_NFCe.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"
#include "fiscal_documents/service/U_eDoc_TX2MDFe.h"
#include "platform/core/DateTime.h"
#include "platform/report/Report.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"

class QComboBox;
namespace fiscal_dialogs::api { class TSAT; }
namespace U_eDoc_ManagerNFCe { class TManagerNFCe; }
namespace U_eDoc_CupomNFCe { class TCupomNFCe; }

namespace U_eDoc {

using namespace U_ControleTipoDocumento;
using U_ClienteManager::TColor;

class TF_eDoc : public C_eDoc::TF_eDocBase {
public:
    explicit TF_eDoc(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDoc"));
    ~TF_eDoc() override;

    // The screen's client of the e-document manager server (session, replies, log).
    U_ClienteManager::TClienteManager& manager() override { return *manager_; }

    // The Manager client's operations, as the document operations call them.
    void setarParametrosEDoc(const plat::Variant& cnpj) override;
    void validaException(const QString& retorno) const override { manager_->validaException(retorno); }
    TRetornoManager lerRetornoManager(double id, const QString& consulta, const QString& linha, const QString& modo,
                                      bool lerConsulta)
    {
        return manager_->lerRetornoManager(id, consulta, linha, modo, lerConsulta);
    }
    void exibirLog(const QString& texto, unsigned cor) override { manager_->exibirLog(texto, cor); }

    // Emission modes read from the mode combo.
    TFormaEmissao obterFormaEmissaoNFe() const override;
    TFormaEmissao obterFormaEmissaoCTe() const;
    void carregarModosNFe() override;
    void carregarModoManager() override;
    void alterarModoSelecionado() override;
    void alterarModoNFe(const QString& modo);
    void alterarModoCTe(const QString& modo);
    void alterarModoMDFe(const QString& modo);
    // One mode request to the Manager for the kind ("nfe", "cte", "mdfe"), logged; and the
    // notices after it.
    void pedirModo(const char* tipo, const QString& nome);
    void avisarModoAlterado(bool contingencia, const QString& nome);
    void avisarFalhaModo(const std::exception& e);
    QString retornaModoCTe();

    // Service status.
    void consultarStatusAbaAtiva();
    void consultarStatusNFe();
    void consultarStatusCTe() override;
    void consultarStatusMDFe() override;
    QString validarStatus(const QString& retorno);
    void validarStatusCTe(const QString& retorno);
    void validarStatusMDFe(const QString& retorno);
    QString validarModo(const QString& retorno) const;
    bool certificadoVencidoManager(const QString& retorno) { return verificarCertificadoVencido(retorno); }
    void VerificaVencimentoCertificado(const QString& tipo) override;

    // Contingency.
    void TrataIndicadoresContingencia(const TFormaEmissao& Forma_Emissao);
    void HabilitarControleContingenciaEPEC(bool Habilitar);
    void btnContingenciaClick() override;
    bool servicoSefazParalisado(const QString& retorno);

    // NF-e transmission through the Manager: the send and resolve buttons, the selection check
    // ("E" send, "R" resolve), the batch and single sends, the reply of one invoice, the resolve,
    // the consult by key, the discard and the invoice's situation writers (each its own commit).
    void btnEnviaClick();
    void btnResolveClick();
    void btnCancelaClick();
    void enviarNFeFacade(plat::db::DataSet& selecao);
    void enviarLoteNFe(plat::db::DataSet& selecao, TRetornoManager& retorno);
    void enviarNFe(double id_nota, const QString& chave_acesso, TRetornoManager& retorno);
    void aplicarRetornoNFe(TRetornoManager& retorno, bool emLote);
    void resolverNFeFacade(plat::db::DataSet& Q_Notas) override;
    void resolverNFe(double id_nota, const QString& chave_acesso, TRetornoManager& retorno);
    TRetornoManager consultarNFeManager(const QString& chave_acesso, double id_nota);
    void descartarNFe(const QString& chave_acesso);
    void setarNFeAutorizada(const TRetornoManager& retorno);
    void gravarXMLNFe(const TRetornoManager& retorno);
    void setarContingenciaNFe(TNFe& nfe);
    void atualizarNumeracaoNFe(plat::db::DataSet& selecao);

    // CT-e transmission through the Manager: the send (one batch, or one by one in layout 4.00),
    // the selection check ("E" send, "R" resolve), the consult by key, the reply of one CT-e, its
    // XML, the discard, the situation writers (each its own commit), the resolve, the service
    // status, the reply's log line and the selection marked again after a failure.
    void enviarCTeFacade(plat::db::DataSet& selecao);
    bool verificaSelecaoEnvioCTe(const QString& operacao);
    void enviarLoteCTe(plat::db::DataSet& selecao, TRetornoManager& retorno);
    TRetornoManager consultarCTeManager(const QString& chave_acesso, double id_cte);
    void aplicarRetornoCTe(TRetornoManager& retorno, bool resolvendo);
    void gravarXMLCTe(const TRetornoManager& retorno);
    void descartarCTe(const QString& chave_acesso);
    void resolverCTeFacade(plat::db::DataSet& selecao);
    void resolverCTe(double id_cte, const QString& chave_acesso, TRetornoManager& retorno);
    void consultarStatusServicoCTe() override;
    // The company's CT-e layout (versao_cte_modal, as stored).
    QString versaoCTeModal();
    U_eDoc_TX2CTe::TContextoTX2CTe contextoTX2CTe();

    // CT-e cancellation, e-mail resend, XML export and preview. The selection checks end in a
    // silent abort after their warning.
    void gerenciaCancelamentoCTe(plat::db::DataSet& selecao) override;
    void cancelarCTeManager(double id_cte);
    void cancelarCTeBanco(double id_cte, const QString& dataCancelamento);
    // Checks and records the cancel reply (protocol, status code, message); returns the code.
    QString validaRetornoCancelamentoCTe(const QString& retorno, double id_cte);
    // Records the cancelled state; tipo "R" also runs the database cancellation.
    void setarSituacaoCTeCancelado(const QString& chave_acesso, const QString& tipo, double id_cte);
    QString buscarXMLCancelamentoCTe(const QString& chave_acesso);
    static int documentoEmitidoForaSistema(double id_cte);
    static void verificaSelecaoReenviarEmailCTe(plat::db::DataSet& selecao);
    void gerenciaReenvioEmailsCte(plat::db::DataSet& selecao);
    void enviarEmailCTe(const QString& chave_acesso, const QString& nome, const QString& numero, double entidade);
    static void verificaSelecaoExportaXMLCTe(plat::db::DataSet& selecao);
    void exportarXMLCTe(const QString& chave_acesso, const QString& pasta);
    void previewCTe();
    // The CT-e buttons of the send, resolve, cancel, e-mail and export (the CT-e and trip tabs).
    void btnEnviaCTe();
    void btnResolveCTe();
    void reenviarEmailCTe();
    void exportarXmlCTe();

    // The other operation buttons: print (printer or merged PDFs; key 5 collects what the
    // conference report prints), preview, XML export and e-mail resend, number voiding, the
    // observation editors and the sanitary certificates; an imported incoming document's
    // preview, print and export (vTipo).
    void imprimeFacade();
    void previewFacade();
    void exportarXmlFacade();
    void reenviarEmailFacade();
    void inutilizarFacade();
    void acoesDocumentoImportado();
    void configurarUnidadeTributada();
    void observacoes();
    void observacoesCTe();

    // The MDF-e tab through the Manager: the selection, the batch send, the replies written back
    // to the manifests, the resolve and the discard.
    U_eDoc_TX2MDFe::TContextoTX2MDFe contextoTX2MDFe();
    plat::db::DataSet* selecionarMDFe();
    void enviarMDFeFacade(plat::db::DataSet& selecao);
    void enviarLoteMDFe(plat::db::DataSet& selecao, TRetornoManager& retorno);
    TRetornoManager consultarMDFeManager(const QString& chave_acesso, double id_mdfe);
    void aplicarRetornoMDFe(TRetornoManager& retorno, bool resolvendo);
    void gravarXMLMDFe(const TRetornoManager& retorno);
    void setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso);
    void setarSituacaoMDFeDenegado(double id_mdfe);
    void resolverMDFeFacade(plat::db::DataSet& selecao);
    void resolverMDFe(double id_mdfe, const QString& chave_acesso, TRetornoManager& retorno);
    void descartarMDFe(const QString& chave_acesso);
    QString extrairXMLCancelamentoMDFe(const QString& chave_acesso);
    plat::db::Query* Q_MDFeSelecionado = nullptr;
    // The MDF-e follow-ups and events: the XML export, the DAMDFE preview and the e-mail of
    // issued manifests; the cancellation, the closing and a further driver of authorized ones,
    // each request inside a transaction of the shared connection; the observations of a
    // manifest in typing. The selection checks end in a silent abort after their warning.
    void exportarXMLMDFe(const QString& chave_acesso, const QString& pasta);
    void verificaSelecaoReenviarEmailMDFe(plat::db::DataSet& selecao);
    void gerenciaReenvioEmailsMDFe(plat::db::DataSet& selecao);
    void enviarEmailMDFe(const QString& chave_acesso, double id_mdfe, const QString& numero);
    void gerenciaCancelamentoMDFe(plat::db::DataSet& selecao) override;
    void cancelarMDFeManager(double id_mdfe);
    // Checks and records the cancel reply (protocol, status code, message); returns the code.
    QString validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe);
    // The closing request to the server (its whole reply written in red) and the server's consult.
    void enviarEncerramentoMDFe(plat::db::Query& Q_EncerramentoMDFe) override;
    TRetornoManager consultarEncerramentoMDFe(plat::db::Query& Q_EncerramentoMDFe) override;
    // The service status, then each selected MDF-e closed; the selection ticked again.
    void gerenciaEncerramentoMDFe(plat::db::DataSet& selecao) override;
    U_ClienteManager::TClienteManager& managerCondutorMDFe() override { return manager(); }
    int campoPadraoPesquisaCondutor() const override { return 3; }
    // The DAMDFE downloaded from the server's print address (a failure logged, no file).
    QString exportarDamdfeTemporario(plat::db::DataSet& selecao, const QString& pasta) override;
    void btnObservacaoMDFeClick();
    // The MDF-e buttons of the cancel, e-mail, export and print.
    void reenviarEmailMDFe();
    void exportarXmlMDFe();
    void imprimeMDFe();
    // The MDF-e service status before a send, resolve, cancellation or closing: only while
    // "Atualiza" is enabled, which the status timer enables again.
    void consultarStatusServicoMDFe();
    void verificaSelecaoObservacoes(plat::db::DataSet& selecao);
    void verificaSelecaoAutorizada(plat::db::DataSet& selecao);
    void certificados();
    // A paper invoice of a company without NF-e, cancelled by its layout's operation.
    void cancelarNotaImpressa(double id_nota);

    // NF-e cancellation.
    bool verificaSelecaoCancelamento(plat::db::DataSet& selecao);
    void gerenciaCancelamento(plat::db::DataSet& selecao);
    static bool VerificaBO(double AID_NFe);
    void cancelarNFeManager(const QString& chave_acesso, double id_nota);
    void cancelarNFeBanco(double id_nota, const plat::DateTime& data_cancelamento);
    TRetornoManager validaRetornoCancelamento(const QString& retorno, double id_nota, const QString& chave_acesso);
    void setarSituacaoNFeCancelada(double id_nota, const QString& chave_acesso, const QString& protocolo,
                                   const QString& data_cancelamento);
    QString buscarXMLCancelamentoNFe(const QString& chave_acesso);
    // The cancellation type of the last check ("1" with an outgoing invoice) and the result text.
    QString tipoCancelamento = QStringLiteral("0");
    QString mensagemCancelamento;

    // After invoicing: the card payment check before the send and the capture after it, the
    // supplier-payment pre-authorization, billing, slip request and cancellation, the trip XML
    // send and cancel, the trip provider screen, the traceability export and the carrier's
    // e-mail. Each step logs its own lines; a service missing from this installation is logged
    // in red and counts as a failed call of its kind.
    // The send's after-invoicing steps, in their order (before the batch; after its answer).
    void antesDoEnvioNFe();
    void depoisDoEnvioNFe(plat::db::DataSet& selecao);

    // The papers after invoicing: the financial documents (duplicatas, bank slips, return
    // vouchers, the pending-stubs list, the pallet voucher) and the commitment term (the
    // delivery receipt with the list of stubs to be signed is the shared base's). sql_impressao_duplicata: the duplicata SQL
    // chosen by the last financial-documents action.
    void btnDocumentosClick();
    void btnTermoCompromissoClick();
    QString sql_impressao_duplicata;
    struct TDocumentos;

    // Undo of a shipment's invoicing (the shipment tab's "Desfazer Faturamento").
    void btnDesfazerClick();
    static void restaurarControleICMSSTRetido(const QString& notaSaida);

    // The point-of-sale variants of the NF-e mode and status.
    void AlterarModoNFeParametros(const QString& modo);
    QString ConsultarStatusNFeParametros();
    TStatusNFCe ValidarStatusNFeParametros(const QString& retorno) const;


    // Retail coupons of a point of sale issued through the Manager as NFC-e or as NF-e: the
    // public interface for point-of-sale callers (no screen of this library calls it). The
    // set-up comes first; mmFita is the caller's coupon log and may be absent except for the NF-e
    // send. conexaoPDV is the point of sale's connection for tcDBE.
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV = nullptr);
    void RegistrarLogNFCe(const QString& Ocorrencia, plat::ui::RichLog* mmFita, double idCupom);
    void DescartarNFCe(double id_cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
    // The XML of a consult without its CDATA wrapper.
    static QString semCDATANFCe(const QString& xml);
    bool EnviarNFCe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                    TTipoEnvioNFCe TipoEnvio);
    bool ReenviarNFCe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
    QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
    QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                        const QString& TipoImpressao);
    TStatusNFCe ValidarStatusNFCe(const QString& retorno);
    // The coupon operations' internal steps: consult and reading of the Manager's replies, the
    // situation writers (each its own commit), the database cancellation (no commit), the TX2
    // text and the two sends.
    void consultarNFCePorChave(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom);
    void lerRetornoManagerNFCe(const QString& linha, TRetornoManager& retorno, double idCupom);
    QString descricaoSituacaoNFCe(const QString& situacao);
    void tratarSituacaoNFCe(const TRetornoManager& retorno, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void setarSituacaoNFCeAutorizada(const TRetornoManager& retorno);
    void setarSituacaoNFCeDenegada(double id_cupom);
    void setarSituacaoNFCeDigitacao(double id_cupom);
    void setarSituacaoNFCeProcessamento(double id_cupom);
    void setarSituacaoNFCeNaoTransmitida(double id_cupom);
    void cancelarCupomBanco(const QString& data, const QString& motivo, const QString& usuario, double id_cupom);
    void montarTX2NFCe(TNFCe& nfce, plat::ui::RichLog* mmFita);
    TRetornoManager enviarLoteNFCe(plat::ui::RichLog* mmFita, const TFormaEmissao& forma, TTipoEnvioNFCe TipoEnvio, double idCupom);
    TRetornoManager enviarLoteNFeCupom(plat::ui::RichLog* mmFita, const TFormaEmissao& forma, TTipoEnvioNFCe TipoEnvio,
                                       double idCupom);
    TRetornoManager lerRetornoEnvioNFCe(const QString& retorno, const QString& modo, TTipoEnvioNFCe TipoEnvio, double idCupom);
    void gravarTX2Cupom(const TNFCe& nfce);
    void ajustarDataEmissaoCupom(double idCupom);
    // The other coupon operations of the point of sale through the Manager: service status,
    // consult, cancellation (database and Manager in one transaction), reprint and preview,
    // e-mail, contingency reasons, XML recovery, number voiding, the Manager's NFC-e mode, the
    // emission mode of the company's points of sale with its log, and the server date.
    TStatusNFCe ConsultarStatusNFCe(plat::ui::RichLog* mmFita);
    TStatusNFCe ConsultarStatusNFe(plat::ui::RichLog* mmFita);
    TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita,
                                  TTipoEnvioNFCe TipoEnvio);
    void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, plat::ui::RichLog* mmFita,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void ImprimirNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita);
    void PreviewNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita);
    void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, plat::ui::RichLog* mmFita,
                         TTipoEnvioNFCe TipoEnvio);
    void CarregarMotivosContingenciaNFCe(QComboBox* Combo);
    void RecuperarXMLNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                   bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
    bool verificarManagerAtivoNFCe();
    QString ConsultaFormaEmissaoNFCE();
    QString ConsultaFormaEmissaoNFE();
    void SetarModoManagerNFCe(const QString& modo);
    void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                  const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia);
    void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                               const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                               TTipoConexao TipoConexao);
    plat::DateTime fDataServidor();
    plat::DateTime ServerDate();
    // Their internal steps.
    TRetornoManager cancelarManagerNFCe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio);
    bool verificarFechamentoCaixa(double id_Cupom);
    void gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id_Cupom);
    // The CF-e SAT coupons: send, resend and cancel through the SAT client registered as "TSAT".
    TRetornoManager EnviarCFeSAT(double id_Cupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 TTipoEnvioNFCe TipoEnvio);
    bool ReenviarCFe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, plat::ui::RichLog* mmFita,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    // The coupon setting of the last set-up (who drives the operations).
    TOrigemEnvio_Log origemEnvioNota() const { return nfce_.fOrigemEnvioNota; }
    // NF-e follow-ups: the e-mail resend, the XML export, the preview of the server's PDFs and
    // the conference report of the invoices not yet authorized (IN-list key 5).
    bool verificaSelecaoReenviarEmail(plat::db::DataSet& selecao);
    void gerenciaReenvioemails(plat::db::DataSet& selecao);
    void enviarEmailNFe(const QString& chave_acesso, const QString& nome_dest, const QString& numero, double id_entidade);
    static bool verificaSelecaoExportaXml(plat::db::DataSet& selecao);
    void exportarXMLNFe(const QString& chave_acesso, const QString& pasta, double id_nota);
    void visualizarNFe();
    // The closing message of a print: the refused documents, the others printed, or all printed.
    static void mensagemImpressao(const QStringList& recusados, bool impresso);
    // The export of an imported document's XML as the tax authority delivered it, to the file
    // the user chooses, with its lines in the screen's log.
    static void exportarXMLDocumentoImportado(U_ControleTipoDocumento::ITelaEDoc& tela, const QString& chave);

    // Invoices printed on paper layouts (companies without NF-e): the print of the selected
    // typing invoices with their category's layout, and the cancellation of printed ones.
    void btnImprimeNotaClick();
    bool verificaSelecaoImpressao();
    void imprimirNotasFormulario(plat::db::DataSet& selecao);
    void AtribuiPropriedadesImpressora();
    void CriaNovoReport();
    void criarPipelinesNota(double id_nota);
    void removerPipelinesNota();
    void setarNotaImpressa(double id_nota);
    void cancelarImpressao(int pImprime);
    void BtnCancelaIntegralClick() { cancelarImpressao(0); }
    void BtnCancelaFormularioClick() { cancelarImpressao(1); }
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException);
    // Where a printed paper invoice goes (the named printer, the default one when empty); tests
    // replace it. Returns the previous one.
    using TImpressoraNota = C_eDoc_Formulario::TImpressoraNota;
    static TImpressoraNota setImpressoraNota(TImpressoraNota impressora);

    // The "Averbar Seguro" buttons (the endorsement run is the shared base's) and the freight
    // follow-ups of the trip tab: the undo of a trip's invoicing (the freight letters' incoming
    // invoices are the shared base's).
    void btnAverbarSeguroClick();
    void btnDesfazerFaturamentoCTeClick();
    void desfaturarCTe(double id_cte_viagem, double id_cte);

protected:
    void abrirParametros(int codigoEmpresa) override;
    void prepararModosAoMostrar() override;
    void TimerStandByTimer() override;
    void btnAtualizaStatusClick() override { consultarStatusAbaAtiva(); }
    bool modoNormal() override { return obterFormaEmissaoNFe().codigo == 1; }
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Hide; }
    // The NFS-e hooks of the shared base: the status display before a send or resolve, the
    // company values of the Manager parameters, the NF-e builder's context and writers.
    bool statusAntesOperacaoNFSe() const override { return true; }
    QString cnpjNFSe() override;
    QString cidadeNFSe() override;
    U_eDoc_TX2NFe::TContextoTX2NFe contextoTX2NFSe() override;
    void atualizarNumeracaoNFSe(plat::db::DataSet& selecao) override;
    void gravarNFSeAutorizada(const TRetornoManager& retorno) override;
    void gravarNFSeCancelada(const TRetornoManager& retorno) override;
    QStringList emailsNFSe(double id_entidade, int codigo_empresa) override;

private:
    // The company of the main dataset has the country code 5860.
    static bool pais5860();
    void garantirParametros();
    void mostrarMotivo(bool visivel);
    void abrirCancelamento(double id_nota);
    void abrirParametrosVendasNFe();
    QString consultaLote(double numeroLote) const;
    QString postarLote(const QStringList& lote);
    static QStringList linhasDe(const QString& texto);
    QString chaveDaLinha(const QString& linha) const;
    U_eDoc_TX2NFe::TContextoTX2NFe contextoTX2();
    bool varios_ = false;                  // the dialog's several documents with reader
    QString justificativaCancelamento_;    // the justification of the running cancellation
    void ligarBotoesNFe();
    void ligarCTe();
    void ligarMDFe();
    void ligarDespacho();
    void indisponivel(const char* operacao);
    // The expedition file's field rules ('A', 'D' with its separator, 'T') and the JSON/CSV files.
    void acaoImportada(const char* tipo);
    bool conferenciaTemLinhas();
    void abrirObservacoes(const QStringList& sql, double id);
    void editarObservacoes(const QString& situacao);
    // The NFS-e cancellation at the server (the NFS-e tab's path of the cancel).
    QString cancelarNFSeManager(double id_nota);
    TRetornoManager cancelarNFeNoManager(const QString& chave_acesso, double id_nota);
    static QString dataDoServidor();
    std::pair<QString, QString> cnpjEGrupo();
    std::unique_ptr<plat::db::Query> Q_Observacoes_;
    std::unique_ptr<plat::db::DataSource> DS_Observacoes_;
    void ligarPosFaturamento();
    void ligarDocumentos();
    void documentosNFe();
    QString escolherSqlDuplicata(plat::db::DataSet& financeiros);
    void imprimirDuplicata(bank_slips::IGeracaoBoletos& boletos);
    std::unique_ptr<TDocumentos, void (*)(TDocumentos*)> documentos_{nullptr, nullptr};
    TDocumentos& documentos();
    std::unique_ptr<U_ClienteManager::TClienteManager> manager_;
    std::unique_ptr<plat::db::Query> Q_cancelamento_;
    // The retail coupons' rows; the coupon set-up, status and modes both manager screens share,
    // over manager_ and nfce_, and the coupon operations over them.
    TEstadoNFCe nfce_;
    std::unique_ptr<U_eDoc_ManagerNFCe::TManagerNFCe> managerNFCe_;
    std::unique_ptr<U_eDoc_CupomNFCe::TCupomNFCe> cupomNFCe_;
    void montarCupomNFCe();
    plat::db::Database* conexaoNFCe() const;
    void exigirParametrosNFCe() const;
    QString parametroNFCe(const char* coluna) const;
    // The connection a point-of-sale write runs on: the point of sale's (tcDBE) or "Data_Base".
    plat::db::Database* conexaoPorTipoNFCe(TTipoConexao tipoConexao) const;
    // The "FA" addresses of an entity (Q_email), each once.
    static QStringList emailsFaturamento(double id_entidade);
    // The company's CNPJ digits and city of the Manager parameters.
    QString cnpjEmpresa();
    QString cidadeEmpresa();
    // The paper-form buttons; the form-only flag the cancellation dialog gets.
    void ligarFormulario();
    int imprimeCancelamento_ = 0;
    // The paper invoices' queries, pipelines and report (its queries are the screen's own).
    std::unique_ptr<C_eDoc_Formulario::TImpressaoFormulario> formulario_;
    C_eDoc_Formulario::TImpressaoFormulario& formulario();
    // The NFS-e preview sends the DANFE option first.
    void antesVisualizarNFSe() override { configurarUnidadeTributada(); }
    void ligarAverbacao();
    // The Manager screen that was the open one before this one (it is again once this one goes).
    QPointer<TF_eDoc> anterior_;
};

// The newest Manager screen the factory made; empty once it is freed.
extern TF_eDoc* F_eDoc;

} // namespace U_eDoc
