#pragma once
// The bank-slip title: what a slip holds when it is printed (beneficiary, payer, bank account,
// dates, amounts, instruction lines), its bar code and typeable line, and the interface of the
// per-bank rules it reaches by bank code. No screen and no database here.
#include <functional>
#include <memory>
#include <stdexcept>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

namespace gbCobranca {

// ---- Enumerations ----

enum class TAceiteDocumento { adSim, adNao };
enum class TImprimeComprovanteEntrega { aSim, aNao };
enum class TImprimeFichaRegistro { tSim, tNao };
enum class TEspecieDocumento {
    edAluguel, edApoliceSeguro, edCheque, edContrato, edContribuicaoConfederativa, edCosseguros,
    edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao, edDuplicataMercantil,
    edDuplicataMercantialIndicacao, edDuplicataRural, edDuplicataServico,
    edDuplicataServicoIndicacao, edFatura, edLetraCambio, edMensalidadeEscolar,
    edNotaCreditoComercial, edNotaCreditoExportacao, edNotaCreditoIndustrial, edNotaCreditoRural,
    edNotaDebito, edNotaPromissoria, edNotaPromissoriaRural, edNotaSeguro, edOutros,
    edParcelaConsorcio, edRecibo, edTriplicataMercantil, edTriplicataServico, edWarrant
};
// The names of the document kinds, in the order of the enumeration ("edAluguel" ...).
const QStringList& NomesEspecieDocumento();
enum class TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
// Occurrences of the remittance files; printing reads none of them.
enum class TTipoOcorrencia { toRemessaRegistrar };

// ---- Errors ----

// A slip that cannot be made: the message says why; nothing is shown, printed or written.
class EBoleto : public std::runtime_error {
public:
    explicit EBoleto(const QString& mensagem);
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// ---- The title's parts ----

struct TgbEndereco {
    QString Rua, Numero, Complemento, Bairro, Cidade, EMail;
    QString Estado;   // 2 characters
    QString CEP;      // 8 characters
};

class TgbBanco {
public:
    const QString& Codigo() const { return codigo_; }
    // Left-padded with "0" to 3 characters and upper-cased; "000" is stored as an empty code.
    void SetCodigo(const QString& codigo);
    // Modulus 11 of the code (weights 2 to 9 from the right): 11 - r, "0" when r is 0 or 1.
    QString Digito() const;
    // The bank rule's name; "O banco %s não está disponível" without a rule.
    QString Nome() const;

private:
    QString codigo_;
};

struct TgbContaBancaria {
    TgbBanco Banco;
    QString CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
    QString BancoCorrespondente;   // "320": fiduciary-cession lines; also read by bank rules
    QString CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente, DigitoContaCorrespondente;
    QString CIP, NomeCliente, TipoConta, UsoBanco, TipoContrato, NumeroContrato, DigitoContrato;
    QString BoletoResponsabilidade;   // "S": the instructions are the guarantor's responsibility
    int ImprimirDigitoBoleto = 0;     // 1: our number is printed with its check digit
    int NossoNumeroRegraPadrao = 0;
};

struct TgbPessoa {
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    QString NumeroCPFCGC, Nome, RazaoSocial;
    TgbEndereco Endereco;
    TgbContaBancaria ContaBancaria;
    QString EnderecoCedente;   // one-line address under the beneficiary's name; empty: none
};

struct TgbCedente : TgbPessoa {
    QString CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco;
    QString CodigoCedente, DigitoCodigoCedente;
    QString LinhaDigitavelRecibPagador;   // "1": the typeable line on the payer's receipt
    bool Cedente7posicoes = false;
};

// A bar code and what is drawn of it.
struct TgbCobCodBar {
    QString Codigo;   // the 44 digits
    // The 47-digit typeable line in five groups with one space
    // ("23791.23405 90000.001231 45001.234504 5 10160000123450"); empty unless Codigo has 44 digits.
    QString LinhaDigitavel() const;
    // Interleaved 2 of 5, no check digit and no text: narrow 1 px, wide 3 px, 50 px high,
    // black on white. A code holding any non-digit gives the picture of the text "Erro".
    QImage Imagem() const;
};

// ---- The title ----

class TgbRegraBanco;

class TgbTitulo {
public:
    TgbCedente Cedente;
    TgbPessoa Sacado;
    TgbPessoa SacadoAvalista;   // printed only when its Nome is not empty
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    QString SeuNumero, NossoNumero, NumeroDocumento, Carteira;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = TImprimeFichaRegistro::tNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    // Dates: 0 means not set.
    plat::DateTime DataProcessamento, DataDocumento, DataVencimento, DataOcorrencia, DataCredito,
        DataAbatimento, DataDesconto, DataMoraJuros, DataProtesto, DataBaixa;
    plat::Currency ValorDocumento, DescontoAbatimento, ValorCobrado, ValorDespesaCobranca,
        ValorAbatimento, ValorDesconto, ValorMoraJuros, ValorIOF, ValorOutrasDespesas,
        ValorOutrosCreditos;
    QStringList Instrucoes;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;   // 0: unregistered collection
    QString Parcela;
    QString DataJuliana;
    QString ChaveASBACE;          // written by CodigoBarra for bank "021"
    int GeraObsevacaoPadraoVariaveis = 0;   // 1: the standard instruction lines
    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    QString OcorrenciaOriginal, MotivoRejeicaoComando;

    // Copies every property, the instruction lines and the nested values.
    void Assign(const TgbTitulo& ATitulo) { *this = ATitulo; }

    // The 44-digit bar code: bank, "9", general check digit, due-date factor, value in cents
    // and the bank rule's free field. Stores the free field in ChaveASBACE for bank "021" and
    // clears it for any other bank.
    TgbCobCodBar CodigoBarra();
    // Our number's check digit by the bank rule.
    QString DigitoNossoNumero() const;
    // The rule of the title's bank; raises "Os boletos para o banco %s não estão disponíveis"
    // when there is none.
    const TgbRegraBanco& Regra() const;

    // Printing (gbCobImpressao.cpp). Each operation builds the layout the bank asks for
    // (gbCobPreparacao::EscolherLeiaute), fills it and frees it before returning, also on failure.
    // Shows the slip in the report preview.
    void Visualizar();
    // Prints the slip on the layout's printer (the default printer).
    void Imprimir();
    // Writes the slip as a PDF in the temporary folder and returns its full path; the payer's
    // receipt's instruction lines come back in MensagemInstrucao. OrigemGeracao other than "A"
    // points the layout at the first printer with "PDF" in its name; an Operacao starting with
    // "I" also prints the slip, with "V" also shows it. A failure passes on with no path.
    QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao);
    // Page 1 of the generic layout at design size (794 x 1123), monochrome, whatever the bank.
    QImage ImagemBoleto();
    // The compensation stub cut from ImagemBoleto: (35, 720)-(762, H) stretched to W x (H - 719).
    QImage ImagemFichaCompensacao();

    // The three texts read as decimal numbers (library format), added, in the shortest form.
    static QString ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3);
};

// ---- Bar-code pieces ----

// Days since 07/10/1997; from 22/02/2025 on, days since then plus 1000 (the factor runs from
// 1000 to 9999 and starts again). A due date of 0 has factor 0. A date before 07/10/1997 raises.
int FatorVencimento(plat::DateTime vencimento);
// Modulus 11 of the 43 digits, weights 2 to 9 from the right; 0, 10 and 11 give 1.
int DigitoGeralCodigoBarra(const QString& codigo43);

// ---- The bank rules ----

// A bank's slip conventions. A rule has no state. The defaults are those of a rule that lacks
// the operation: each raises its message naming the bank, and the formatting leaves the texts.
class TgbRegraBanco {
public:
    explicit TgbRegraBanco(QString codigo) : codigo_(std::move(codigo)) {}
    virtual ~TgbRegraBanco() = default;
    const QString& Codigo() const { return codigo_; }
    QString NomeClasse() const { return QStringLiteral("TgbBanco") + codigo_; }

    virtual QString GetNomeBanco() const;
    virtual QString GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo) const;
    virtual QString CalcularDigitoNossoNumero(const TgbTitulo& ATitulo) const;
    // Rewrites the five display texts in the bank's conventions; the default leaves them.
    virtual void FormatarBoleto(const TgbTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                QString& ANossoNumero, QString& ACarteira,
                                QString& AEspecieDocumento, QString& AUsoBanco) const;
    // Remittance and return files: not available.
    bool LerRetorno(QList<TgbTitulo>& ACobranca, const QStringList& Retorno) const;
    bool GerarRemessa(const QList<TgbTitulo>& ACobranca, QStringList& Remessa) const;

private:
    QString codigo_;
};

// The rule registered as "TgbBanco" + the code padded to 3 digits; null when there is none.
const TgbRegraBanco* RegraBanco(const QString& codigo);
// Registers one more rule under its class name (a rule already registered stays).
void RegistraRegraBanco(std::unique_ptr<TgbRegraBanco> regra);

// The messages of a missing rule or operation, %s being the 3-digit code.
QString MensagemSemBoletos(const QString& codigo);          // check digit, bar code; 229 -> 237
QString MensagemBancoIndisponivel(const QString& codigo);   // the bank's name

// ---- Clock ----

// The printing date and time that the rules read (the current year of some our numbers).
plat::DateTime Agora();
// Replaces the clock (tests); an empty function gives the system's clock back.
void DefineRelogio(std::function<plat::DateTime()> relogio);

} // namespace gbCobranca
