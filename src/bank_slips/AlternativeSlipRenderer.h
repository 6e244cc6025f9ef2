#pragma once
// The alternative slip renderer: accounts flagged for it (UTILIZA_COBREBEMX = 1) have their slip
// rendered by an outside component instead of the slip layouts. The run fills one plain record
// with every value it hands that component (account, printing and e-mail defaults, the one
// collection document) and passes it to the renderer the composition root registers. The
// default renderer says that there is none in this installation and ends the run.
#include <memory>
#include <QList>
#include <QString>

namespace bank_slips {

struct EnderecoEmailSacado {
    QString Nome;
    QString Endereco;
};

struct DocumentoCobrancaAlternativo {
    QString NumeroDocumento, NomeSacado, CPFSacado, CNPJSacado;
    QString EnderecoSacado, BairroSacado, CidadeSacado, EstadoSacado, CepSacado;
    QString DataDocumento, DataVencimento, DataProcessamento;   // "dd/mm/yyyy"
    double ValorDocumento = 0, ValorJurosDiaAtraso = 0, PercentualJurosDiaAtraso = 0;
    double valorMultaAtraso = 0, PercentualMultaAtraso = 0, ValorDesconto = 0, ValorOutrosAcrescimos = 0;
    QString Demonstrativo, InstrucoesCaixa;
    QList<EnderecoEmailSacado> EnderecosEmailSacado;
    bool Imprime = true, EnviaEmail = true, GravaRemessa = true;
    QString NossoNumero;
    bool CalculaDacNossoNumero = false;
};

struct BoletoAlternativo {
    // The account.
    QString CodigoAgencia, NumeroContaCorrente, CodigoCedente;
    QString InicioNossoNumero, FimNossoNumero, ProximoNossoNumero;
    // E-mail defaults. The SMTP password is a setting: never logged or shown.
    QString SmtpServidor;
    int SmtpPorta = 0;
    QString SmtpUsuario, SmtpSenha;
    QString URLImagensCodigoBarras, URLLogotipo;
    QString EmailAssunto, EmailFromEndereco, EmailFromNome;
    int FormaEnvio = 0;
    // Printing defaults.
    QString LayoutBoleto, HTMLReciboPersonalizado, CaminhoImagensCodigoBarras, ArquivoLogotipo;
    int MargemSuperior = 0;
    // The collection documents (the run adds one).
    QList<DocumentoCobrancaAlternativo> DocumentosCobranca;
};

class AlternativeSlipRenderer {
public:
    virtual ~AlternativeSlipRenderer() = default;
    // Digits of the slip-number mask of the account (the slip number gets its check digit
    // computed when it is shorter than this plus one).
    virtual int MascaraNossoNumero() const = 0;
    // Prints the slips of the record without preview.
    virtual void ImprimeBoletosSemPreview(const BoletoAlternativo& boleto) = 0;
};

// The renderer without a component: shows "O renderizador alternativo de boletos não está
// disponível nesta instalação." in an error box and aborts.
class DefaultAlternativeSlipRenderer : public AlternativeSlipRenderer {
public:
    int MascaraNossoNumero() const override { return 0; }
    void ImprimeBoletosSemPreview(const BoletoAlternativo& boleto) override;
};

// The renderer in use (the default until another is registered). Registering returns the
// previous one; null registers the default.
AlternativeSlipRenderer& alternativeSlipRenderer();
std::unique_ptr<AlternativeSlipRenderer> registerAlternativeSlipRenderer(std::unique_ptr<AlternativeSlipRenderer> renderer);

// The renderer's settings: SMTP user and password and the two image service addresses
// (environment KALVO_BOLETO_ALT_SMTP_USUARIO, KALVO_BOLETO_ALT_SMTP_SENHA,
// KALVO_BOLETO_ALT_URL_IMAGENS, KALVO_BOLETO_ALT_URL_BANNER; empty when unset).
struct AlternativeSlipSettings {
    QString SmtpUsuario, SmtpSenha, EnderecoImagens, EnderecoBanner;
};
AlternativeSlipSettings alternativeSlipSettings();

} // namespace bank_slips
