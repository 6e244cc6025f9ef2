#pragma once
// The retail coupon operations both e-document manager screens run through the e-document
// manager server, for a point-of-sale caller: the reading of the server's replies into the
// coupon's situation, the situation writers, the stored replies and TX2 text, the sends as NFC-e
// and as NF-e, the resolve, the resend, the print, the consult, the discard, the cancellation,
// the e-mail, the contingency reasons, the recovery of the authorised XML, the voiding of a
// number range and the server date; and the CF-e coupons through the point of sale's SAT. Each
// screen holds one over its coupon set-up and says through TBackEndCupom where it differs.
#include <functional>
#include <memory>
#include <optional>
#include <QColor>
#include <QString>
#include "fiscal_documents/U_eDoc_NFCe.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/core/DateTime.h"

class QComboBox;
namespace plat::db { class DataSet; class Database; }
namespace plat::ui { class RichLog; }
namespace U_ClienteManager { class TClienteManager; }
namespace C_eDoc { class TF_eDocBase; }
namespace U_eDoc_ManagerNFCe { class TManagerNFCe; }
namespace fiscal_dialogs::api { class TSAT; }

namespace U_eDoc_CupomNFCe {

using U_ControleTipoDocumento::TFormaEmissao;
using U_ControleTipoDocumento::TNFCe;
using U_ControleTipoDocumento::TRetornoManager;
using U_ControleTipoDocumento::TTipoEnvioNFCe;
using U_eDoc::TEstadoNFCe;

// Where a back-end's coupon operations differ from the Manager back-end's (the defaults).
struct TBackEndCupom {
    // The line break inside the messages.
    QString quebra = QStringLiteral("\n");
    // The card-brand table tests "%ELO%" before "%ALELO%", so an ALELO card gets 06.
    bool eloAntesDeAlelo = false;
    // The send's checks each warn when they fail; otherwise the first failure ends the checks.
    bool todasVerificacoesEnvio = false;
    // The consult, the e-mail and the XML recovery write their lines to the tape only (not to
    // the coupon's stored tape).
    bool fitaSomenteConsultas = false;
    // An error in the discard's reply carries the discard's own message in front.
    bool descarteComPrefixo = false;
    // The resend's cancellation mark runs on the shared connection instead of the coupon's.
    bool reenvioCancelaNaConexaoCompartilhada = false;
    // A failed cancellation closes its lines with the separator before it ends silently.
    bool separadorAposFalhaCancelamento = false;
    // A CF-e prints through the NF-e request; otherwise by the point of sale's print form.
    bool cfeImprimeComoNFe = true;
};

class TCupomNFCe {
public:
    // Q_Parametros: the company parameters the set-up reads with tcBDE.
    TCupomNFCe(C_eDoc::TF_eDocBase& tela, U_ClienteManager::TClienteManager& manager, TEstadoNFCe& estado,
               U_eDoc_ManagerNFCe::TManagerNFCe& configuracao, plat::db::DataSet& Q_Parametros, TBackEndCupom backEnd = {});
    ~TCupomNFCe();

    const TBackEndCupom& backEnd() const { return backEnd_; }
    // Set after an NFC-e send or a resolve that failed: the Manager was in stand-by.
    bool exceptionStandBy = false;

    // ---- the coupon row and the tape
    // Q_NFCe of the state reopened for the coupon (a missing coupon raises).
    void abrirCupom(double idCupom);
    // The attributes of the tape's next line, and one line written with them.
    void corFita(const QColor& cor, bool negrito);
    void linha(plat::ui::RichLog* mmFita, const QString& texto, double idCupom, const QColor& cor, bool negrito);

    // ---- replies and situations
    // One consult line into the result (13 fields at the delimiter; the words that force P).
    void lerRetornoConsulta(const QString& linha, TRetornoManager& retorno, double idCupom);
    QString descricaoSituacao(const QString& situacao);
    // The consult of one coupon by key, with the authorised texts.
    void consultarPorChave(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom);
    // The consult after a send, with the contingency adjustments of the mode's description.
    TRetornoManager lerRetornoEnvio(const QString& retorno, const QString& modo, TTipoEnvioNFCe TipoEnvio, double idCupom);
    // The reply's situation written on the coupon row.
    void aplicarRetorno(const TRetornoManager& retorno, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    // The situation writers, each with its own commit.
    void setarAutorizada(const TRetornoManager& retorno);
    void setarDenegada(double idCupom);
    void setarDigitacao(double idCupom);
    void setarProcessamento(double idCupom);
    // The database's cancellation of the coupon and of its receipts' transfer, without a commit;
    // on the coupon connection unless another is given.
    void setarCancelada(const QString& dataHora, const QString& motivo, const QString& usuario, double idCupom,
                        plat::db::Database* conexao = nullptr);
    void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double idCupom);
    // The XML of a consult without its CDATA wrapper.
    static QString limparXMLRetorno(const QString& texto);

    // ---- TX2 text and sends
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    void montarTX2(TNFCe& nfce);
    // The text kept on the coupon (a failure is ignored).
    void gravarTX2(const TNFCe& nfce);
    // The checks of a send ("E") or a resolve ("R") on the coupon row; false when one failed.
    bool validarEnvio(const plat::db::DataSet& cupom, const QString& operacao, const TFormaEmissao& forma);
    // Today's date on a coupon of this month that is not authorised.
    void atualizarDataEmissao(double idCupom);
    // One send as NFC-e (teNFCE) or as NF-e (TeNFE); every failure is on the tape and in the
    // result's description.
    TRetornoManager enviarLote(plat::ui::RichLog* mmFita, const TFormaEmissao& forma, TTipoEnvioNFCe TipoEnvio,
                               double idCupom);
    bool EnviarNFCe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                    TTipoEnvioNFCe TipoEnvio);
    QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    bool ReenviarNFCe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente);
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
    QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                        const QString& TipoImpressao);

    // ---- follow-ups
    TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita,
                                  TTipoEnvioNFCe TipoEnvio);
    void DescartarNFCe(double id_cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, plat::ui::RichLog* mmFita,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager cancelarManager(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio);
    // The protocol, status and description (the rest) of a reply split at the delimiter.
    TRetornoManager lerRetornoCancelamento(const QString& retorno) const;
    bool existeFechamentoCaixa(double id_Cupom);
    void gravarProtocoloCancelamento(const QString& protocolo, double id_Cupom);
    void ImprimirNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita);
    void PreviewNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita);
    void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, plat::ui::RichLog* mmFita,
                         TTipoEnvioNFCe TipoEnvio);
    void CarregarMotivosContingenciaNFCe(QComboBox* Combo);
    void RecuperarXMLNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                   bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager lerRetornoInutilizacao(const QString& retorno) const;
    // Raises the text after the second delimiter when the reply is an exception, a rejection or
    // an accepted voiding ("|102|").
    void validarRetornoInutilizacao(const QString& retorno) const;
    plat::DateTime fDataServidor();
    plat::DateTime ServerDate();

    // ---- CF-e through the point of sale's SAT (the client registered as "TSAT")
    TRetornoManager EnviarCFeSAT(double id_Cupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 TTipoEnvioNFCe TipoEnvio);
    bool ReenviarCFe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, plat::ui::RichLog* mmFita,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);

private:
    plat::db::Database* conexao() const;
    QString parametro(const char* coluna) const;
    // The parameter row of the set-up's kind (the point of sale's, or the company's).
    plat::db::DataSet* parametros();
    void registrar(const QString& texto, plat::ui::RichLog* mmFita, double idCupom);
    // The coupon id the consult-like operations store their lines with (0: tape only).
    double idFitaConsulta(double idCupom) const;
    void executar(const QString& sql, const QString& prefixoErro, double idCupom);
    // The PDF at the address a print reply names, fetched only over http(s) from the Manager's
    // host and kept as the key (44 digits) + ".pdf" in the temporary folder; its path.
    QString baixarPDF(const QString& endereco, const QString& chave);
    // The cancellation's transaction shared by the NFC-e and the CF-e: the authorised check, the
    // cash closing, the database cancellation and the confirmation, which returns nothing when
    // the cancellation is confirmed, else the text to write.
    void cancelarConfirmado(double id_Cupom, const QString& documento, const QString& aviso, const QString& Justificativa,
                            const QString& UserName, plat::ui::RichLog* mmFita,
                            const std::function<std::optional<QString>(const QString& chave)>& confirmar);
    std::unique_ptr<fiscal_dialogs::api::TSAT> criarSAT(double id_Cupom);

    C_eDoc::TF_eDocBase& tela_;
    U_ClienteManager::TClienteManager& manager_;
    TEstadoNFCe& estado_;
    U_eDoc_ManagerNFCe::TManagerNFCe& configuracao_;
    plat::db::DataSet& Q_Parametros_;
    TBackEndCupom backEnd_;
};

} // namespace U_eDoc_CupomNFCe
