// The bank-slip generation screen: creation, slip number, assembly of the slip title, stored
// lines and stored slip, range warning and the alternative renderer's record.
#include "bank_slips/U_EdocImpressaoBoleto.h"

#include <functional>
#include <memory>
#include <QFile>
#include <QFileInfo>
#include "bank_slips/U_EdocImpressaoBoletoConsultas.h"
#include "bank_slips/U_MensagemNossoNumero.h"
#include "bank_slips/internal/CamposBoleto.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_EdocImpressaoBoleto {

using gbCobranca::TAceiteDocumento;
using gbCobranca::TEspecieDocumento;
using gbCobranca::TImprimeComprovanteEntrega;
using gbCobranca::TTipoInscricao;
using plat::Variant;
using plat::db::Query;

// The screen's global instance pointer, passed to createForm when the form is built through the
// registry. The destructor resets it, so it does not keep pointing at a destroyed form.
TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto = nullptr;
// Goes back to false whenever FormCreate runs, so the mark lasts for one instance of the screen.
bool avisoConfiguracaoEmailDado = false;

namespace {

using campos::u8;

using campos::valor;
bool nulo(const Query& q, const QString& nome) { return valor(q, nome).isNull(); }
using campos::texto;
using campos::numero;
// The cast drops any fraction: 2.9 becomes 2.
int inteiro(const Query& q, const QString& nome) { return int(numero(q, nome)); }
plat::Currency moeda(const Query& q, const QString& nome) { return plat::Currency::fromDouble(numero(q, nome)); }

// A code of n digits: the value read as a number, written with n zeros.
QString codigoDigitos(const QString& valorTexto, int digitos)
{
    // Reading the value as a number drops its own leading zeros and the mask puts them back to the
    // wanted width: "1234" and "0001234" both give 000001234 for nine digits. Text that is not a
    // number counts as 0 and comes out as zeros.
    return plat::formatFloat(QString(digitos, u'0'), plat::strToFloatDef(valorTexto.trimmed(), 0));
}

using campos::numeroSimples;

using campos::erroAborta;

// Replaces every occurrence; a failing value leaves the text as it came.
void substitui(QString& texto, const QString& marcador, const std::function<QString()>& valorDe)
{
    // Besides saving work this test saves queries: some value functions open one, and they run
    // only when their marker is in the text.
    if (!texto.contains(marcador)) return;
    try {
        const QString v = valorDe();
        // Reached only when the value function has returned, so after an exception the marker
        // itself stays visible in the text.
        texto = U_KALVO::SubstituiTexto(texto, marcador, v);
    } catch (const std::exception&) {
    }
}

} // namespace

// Formats the guarantor's document for the slip. Punctuation is dropped first, so a formatted and
// a plain CNPJ give the same result, and a shorter number is filled with zeros on the left. A text
// without digits gives a fixed row of zeros. The number passes through a double, which is exact up
// to fifteen digits and therefore holds a fourteen-digit CNPJ.
QString FormataDocumentoAvalista(const QString& texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit()) d += c;
    if (d.isEmpty()) return QStringLiteral("000000000000000");
    return plat::formatFloat(QStringLiteral("#00000000000000"), d.toDouble());
}

TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(QWidget* owner, const QString& name) : TFilter(owner, name)
{
    setCaption(QStringLiteral("Detalhe Nota Faturada"));
    b_Sair = new plat::ui::ToolButton(QStringLiteral("&Sair"), this);
    b_Sair->setObjectName(QStringLiteral("b_Sair"));
    B_ImpressaoLaser = new plat::ui::ToolButton(u8("&Impressão"), this);
    B_ImpressaoLaser->setObjectName(QStringLiteral("B_ImpressaoLaser"));
    // Hidden at first, but its click handler is connected below, so code that shows the button
    // needs no further wiring.
    B_ImpressaoLaser->setVisible(false);
    plat::ui::events(b_Sair).onClick = [this](QWidget*) { close(); };
    plat::ui::events(B_ImpressaoLaser).onClick = [this](QWidget*) { B_ImpressaoLaserClick(); };

    // The queries get their SQL here and are not opened. Those with a fixed text take it from the
    // Sql... functions, so a changed column name has to be followed up in the readers of this
    // form, which look columns up by name.
    Q_Impressao_Boleto_Laser = novaQuery(QStringLiteral("Q_Impressao_Boleto_Laser"), SqlImpressaoBoletoLaser());
    Q_Impressao_Boleto_Avulsa_Laser = novaQuery(QStringLiteral("Q_Impressao_Boleto_Avulsa_Laser"), SqlImpressaoBoletoAvulsaLaser());
    Q_Parametros = novaQuery(QStringLiteral("Q_Parametros"), SqlParametros());
    Q_ParametrosFinanceiro = novaQuery(QStringLiteral("Q_ParametrosFinanceiro"), SqlParametrosFinanceiro());
    Q_DadosCedente = novaQuery(QStringLiteral("Q_DadosCedente"), SqlDadosCedente());
    Q_AgenciaBoleto = novaQuery(QStringLiteral("Q_AgenciaBoleto"), SqlAgenciaBoleto());
    Q_Observacao_Banco = novaQuery(QStringLiteral("Q_Observacao_Banco"), SqlObservacaoBanco());
    // These three start with an empty text and need their SQL assigned before they can be opened.
    qryTituloReceberBoleto = novaQuery(QStringLiteral("qryTituloReceberBoleto"), {});
    Q_Indice = novaQuery(QStringLiteral("Q_Indice"), {});
    qDuplicata_ = novaQuery(QStringLiteral("Q_Duplicata"), {});
    montarDuplicata();
    // FormCreate copies the SQL text of the two print queries, so it is hooked up after they have
    // been built.
    onCreate = [this](plat::ui::Form&) { FormCreate(); };
}

TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto()
{
    // The pointer is cleared only when it names this object; destroying another instance must not
    // take away the one that is in use.
    if (F_eDocImpressaoBoleto == this) F_eDocImpressaoBoleto = nullptr;
}

Query* TF_eDocImpressaoBoleto::novaQuery(const QString& nome, const QStringList& sql)
{
    // The form is the parent of the query, so the pointers kept in the members are not deleted one
    // by one.
    auto* q = new Query(this);
    q->setObjectName(nome);
    q->sql.assign(sql);
    return q;
}

void TF_eDocImpressaoBoleto::FormCreate()
{
    avisoConfiguracaoEmailDado = false;
    // Copies of both print queries' SQL as it was built; a later change to a query's text does not
    // alter them.
    sql_boleto_laser = Q_Impressao_Boleto_Laser->sql.text();
    sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser->sql.text();
    // An unset method becomes an empty string, which equals none of the METODO_ names tested
    // later. montarBoleto then takes its general branches: VALOR_DESCONTO is treated as a dated
    // discount, MORA_DIARIA as an amount per day, and no method lines are added.
    const Variant metodo = U_KALVO::LeConfiguracao(QStringLiteral("calculo_faturamento"));
    Metodo_Faturamento = metodo.isEmptyOrNull() ? QString() : metodo.toString();
    const Variant mora = U_KALVO::LeConfiguracao(QStringLiteral("calculo_mora"));
    Calculo_Mora = mora.isEmptyOrNull() ? QString() : mora.toString();
    const Variant multa = U_KALVO::LeConfiguracao(QStringLiteral("calculo_multa"));
    Calculo_Multa = multa.isEmptyOrNull() ? QString() : multa.toString();
}

// Has the database procedure generate the slip number for the title in the current row of
// Q_Impressao_Boleto_Laser. The call hands nothing back, so the number is then read from
// NUMERO_TITULO_BANCO of the same title; an empty string means the column is still empty. A
// failing procedure reaches the caller as an exception, not as an empty result.
QString TF_eDocImpressaoBoleto::gerarNossoNumero()
{
    const double titulo = numero(*Q_Impressao_Boleto_Laser, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    Query q;
    q.sql.assign({QStringLiteral("BEGIN /*PRG #5106*/"),
                  QStringLiteral("  KALVO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:p_sequencial_titulo_receber);"),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("p_sequencial_titulo_receber")).setAsFloat(titulo);
    plat::db::Database* db = q.database();
    if (!db->inTransaction()) db->startTransaction();
    try {
        q.execSql();
        if (db->inTransaction()) db->commit();
    } catch (...) {
        // The rollback comes before the rethrow, so the caller receives the original error with no
        // transaction left open on this database.
        if (db->inTransaction()) db->rollback();
        throw;
    }
    const Variant nn = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.TITULO_RECEBER"), QStringLiteral("NUMERO_TITULO_BANCO"),
                                           QStringLiteral("sequencial_titulo_receber"), QString(), Variant(titulo));
    return nn.isEmptyOrNull() ? QString() : nn.toString();
}

// Readies the form for the title in the current row and has to run before montarBoleto. It sets
// Codigo_Banco and Banco_Correspondente, which montarBoleto and bancoObservacao() rely on, and
// leaves Q_AgenciaBoleto open for montarBoleto to read and close. NumeroBoletoTitulo is not reset
// here, so the caller has to give it the number of the new title.
void TF_eDocImpressaoBoleto::preparaTituloAtual()
{
    const Query& q = *Q_Impressao_Boleto_Laser;
    // Nothing of the previous title carries over: the slip's design-time values, the two
    // observation marks and the per-title notes start again.
    gbBoleto = gbCobranca::TgbTitulo{};
    ObservacaoValorAbatimento = 0;
    ObservacaoDiasProtesto = 0;
    V_ObservacaoBoleto.clear();
    V_PostoAgencia.clear();
    V_DadosAgenciaBoleto.clear();
    LinhasInstrucao = {};
    ObservacaoTitulo.clear();

    Codigo_Banco = numero(q, QStringLiteral("CODIGO_BANCO"));
    Banco_Correspondente = valor(q, QStringLiteral("BANCO_CORRESPONDENTE"));
    conta_correspondente = valor(q, QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
    // The query may still be open for the previous title; it is closed so that opening it again
    // runs it with the new parameters.
    Q_AgenciaBoleto->close();
    Q_AgenciaBoleto->param(QStringLiteral("seq_conta_corrente_default")).setValue(valor(q, QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")));
    Q_AgenciaBoleto->param(QStringLiteral("seq_conta_correspondente")).setValue(conta_correspondente);
    Q_AgenciaBoleto->open();
}

// Replaces the bracketed markers of a bank's observation with values of the current title. As a
// side effect it sets ObservacaoValorAbatimento and ObservacaoDiasProtesto, which record whether
// the original text had those two markers. With flag 1 these markers turn into whole sentences, or
// into nothing when the value is not positive; with another flag they become the bare number.
// Markers whose value fails stay in the text.
QString TF_eDocImpressaoBoleto::substituirVariaveisObservacao(const QString& original, int flag, int opcaoValor)
{
    const Query& q = *Q_Impressao_Boleto_Laser;
    const Variant titulo = valor(q, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    QString t = original;
    // Gives the first column of the first row, or an empty string when there is no row or the
    // value is null. The ORDER BY in the queries decides which row that is: a title linked to
    // notes 120 and 135 prints 120.
    const auto primeiro = [&titulo](const QString& sql) {
        Query c;
        c.sql.add(sql);
        c.param(QStringLiteral("titulo")).setValue(titulo);
        c.open();
        return c.isEmpty() || c.field(0).isNull() ? QString() : c.field(0).asString();
    };
    const auto fmt = [&q](const char* mascara, const char* campo) {
        return plat::formatFloat(QLatin1String(mascara), numero(q, QLatin1String(campo)));
    };
    // The column may come as text or as a real date, so the field's type decides how it is read;
    // either way the result is dd/mm/yyyy. A blank value returns before the field is looked up,
    // which avoids converting an empty text.
    const auto data = [&q](const char* campo) -> QString {
        const QString v = texto(q, QLatin1String(campo));
        if (v.trimmed().isEmpty()) return QString();
        const plat::db::Field* f = q.findField(QLatin1String(campo));
        const plat::DateTime d = f->dataType() == plat::db::FieldType::String ? plat::DateTime::fromString(v) : f->asDateTime();
        return d.format(QStringLiteral("dd/mm/yyyy"));
    };

    // The brackets belong to the marker, so "<multa>" is not found inside "<percentual multa>" and
    // the order of these replacements does not mix them up.
    substitui(t, QStringLiteral("<numero nota>"), [&] {
        return primeiro(QStringLiteral("SELECT /*PRG #5106*/ NS.NOTA_SAIDA FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, KALVO_MAT.NOTA_SAIDA NS "
                                       "WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA AND R.SEQUENCIAL_TITULO_RECEBER = :titulo "
                                       "ORDER BY NS.NOTA_SAIDA"));
    });
    substitui(t, QStringLiteral("<numero pedido>"), [&] {
        return primeiro(QStringLiteral("SELECT /*PRG #5106*/ P.NUMERO_PEDIDO FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, KALVO_VEN.PEDIDO P "
                                       "WHERE P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO AND R.SEQUENCIAL_TITULO_RECEBER = :titulo "
                                       "ORDER BY P.NUMERO_PEDIDO"));
    });
    substitui(t, QStringLiteral("<codigo cliente>"), [&] { return texto(q, QStringLiteral("CODIGO_CLIENTE")); });
    substitui(t, QStringLiteral("<codigo agente>"), [&] { return texto(q, QStringLiteral("CODIGO_REPRESENTANTE")); });

    // Taken before the next step removes the marker. It records that the marker was there, even if
    // the sentence put in its place is empty; montarBoleto then leaves the abatement out of its
    // own field, so it is not stated twice.
    ObservacaoValorAbatimento = t.contains(QStringLiteral("<valor abatimento>")) ? 1 : 0;
    substitui(t, QStringLiteral("<valor abatimento>"), [&] {
        const double v = numero(q, QStringLiteral("DESCONTO_ABATIMENTO"));
        if (flag != 1) return plat::formatFloat(QStringLiteral(",0.00"), v);
        // With flag 1 the sentence needs a positive abatement and opcaoValor 0. In the other cases
        // the marker disappears without a trace.
        if (v > 0 && opcaoValor == 0)
            return u8(" Conceder Abatimento de R$") + plat::formatFloat(QStringLiteral(",0.00"), v) + u8(" sobre o Valor do Título");
        return QString();
    });
    substitui(t, QStringLiteral("<valor_multa>"), [&] { return fmt("####0.00", "VALOR_MULTA"); });
    // As with the abatement, the mark has to be set while the marker is still in the text.
    ObservacaoDiasProtesto = t.contains(QStringLiteral("<dias protesto>")) ? 1 : 0;
    substitui(t, QStringLiteral("<dias protesto>"), [&] {
        const double dias = numero(q, QStringLiteral("DIAS_PROTESTO"));
        // With flag 1 a value of 5 gives the whole sentence about protest 5 days after the due
        // date, and 0 gives nothing. With another flag the text around the marker has to supply
        // the wording, since just the number is put in.
        if (flag != 1) return numeroSimples(dias);
        if (dias > 0) return u8("Sujeito a Protesto após ") + numeroSimples(dias) + u8(" dias do Vencimento");
        return QString();
    });
    // Second spelling of the marker, with a space instead of an underscore; both print the same
    // column.
    substitui(t, QStringLiteral("<valor multa>"), [&] { return fmt("####0.00", "VALOR_MULTA"); });
    substitui(t, QStringLiteral("<multa>"), [&] { return fmt("####0.00", "MULTA"); });
    substitui(t, QStringLiteral("<percentual multa>"), [&] { return fmt("####0.00", "MULTA"); });
    substitui(t, QStringLiteral("<valor mora diaria>"), [&] { return fmt("####0.00", "MORA_DIARIA"); });
    substitui(t, QStringLiteral("<percentual mora diaria>"), [&] { return fmt("####0.00", "PERCENTUAL_MORA_DIARIA"); });
    substitui(t, QStringLiteral("<valor desconto>"), [&] { return fmt("####0.00", "VALOR_DESCONTO"); });
    substitui(t, QStringLiteral("<percentual desconto>"), [&] { return fmt("####0.00", "DESCONTO"); });
    substitui(t, QStringLiteral("<data desconto>"), [&] { return data("DATA_DESCONTO"); });
    substitui(t, QStringLiteral("<data protesto>"), [&] { return data("DATA_PROTESTO"); });
    return t;
}

// The bank whose observation applies to the title: the correspondent bank if there is one,
// otherwise its own. Both values come from preparaTituloAtual. montarBoleto makes the same choice
// from the account it has just filled, so a change to the rule belongs in both places.
Variant TF_eDocImpressaoBoleto::bancoObservacao() const
{
    return Banco_Correspondente.isEmptyOrNull() ? Variant(Codigo_Banco) : Variant(Banco_Correspondente.toDouble());
}

// Fills gbBoleto from the current row in numbered steps whose order matters. The agreement code of
// the general branches may be replaced further down, the observation is processed before the
// abatement because it sets the mark tested there, and the stored lines come last, from the
// finished instructions. It needs preparaTituloAtual first, with NumeroBoletoTitulo and OpcaoValor
// already set. Q_AgenciaBoleto is closed on the way, so a second call without preparing the title
// again would find no agency data.
void TF_eDocImpressaoBoleto::montarBoleto()
{
    const Query& q = *Q_Impressao_Boleto_Laser;
    gbBoleto = gbCobranca::TgbTitulo{};
    LinhasInstrucao = {};
    ObservacaoTitulo.clear();
    auto& ced = gbBoleto.Cedente;
    auto& conta = ced.ContaBancaria;
    const int banco = int(Codigo_Banco);
    const auto T = [&q](const char* c) { return texto(q, QLatin1String(c)); };
    const auto N = [&q](const char* c) { return numero(q, QLatin1String(c)); };
    const auto I = [&q](const char* c) { return inteiro(q, QLatin1String(c)); };
    const auto Nulo = [&q](const char* c) { return nulo(q, QLatin1String(c)); };
    // While Q_DadosCedente is closed this gives empty text, so the fields fed from it stay blank
    // instead of stopping the slip.
    const auto D = [&](const char* c) { return Q_DadosCedente->active() ? texto(*Q_DadosCedente, QLatin1String(c)) : QString(); };

    // 1-3: payment place, dates, installment.
    ced.LinhaDigitavelRecibPagador = T("LINHA_DIGITAVEL_RECIB_PAGADOR");
    // A text stored for the title comes first, then the fixed sentence for bank 341, and last the
    // city, which is the same column that fills the payer's city below.
    if (!Nulo("LOCAL_PAGAMENTO")) gbBoleto.LocalPagamento = T("LOCAL_PAGAMENTO");
    else if (banco == 341) gbBoleto.LocalPagamento = u8("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ");
    else gbBoleto.LocalPagamento = T("CIDADE");
    // A null date is left as an empty DateTime rather than converted.
    gbBoleto.DataVencimento = Nulo("DATA_VENCIMENTO") ? plat::DateTime() : q.findField(QStringLiteral("DATA_VENCIMENTO"))->asDateTime();
    gbBoleto.DataJuliana = T("VENCIMENTO_JULIANO");
    gbBoleto.Parcela = T("PARCELA");
    gbBoleto.TipoIdentificadorBoleto = I("TIPO_IDENTIFICADOR_BOLETO");
    gbBoleto.CobrancaRegistrada = I("COBRANCA_REGISTRADA");

    // 4-9: bank, beneficiary, codes.
    conta.Banco.SetCodigo(banco == 107 || banco == 741 ? QStringLiteral("237") : T("CODIGO_BANCO"));
    // The name in the title's row wins and Q_DadosCedente fills in when it is empty. Bank 604 then
    // replaces either of them with NOME_BENEFICIARIO, even when that is empty.
    ced.Nome = T("NOME_CEDENTE").isEmpty() ? D("CEDENTE") : T("NOME_CEDENTE");
    if (banco == 604) ced.Nome = T("NOME_BENEFICIARIO");
    if (I("IMPRIME_ENDERECO_CEDENTE") == 1) ced.EnderecoCedente = T("ENDERECO_CEDENTE");
    ced.IdentificacaoEmpresa = T("IDENTIFICACAO_EMPRESA_COBRANCA");
    ced.CodigoEmpresaBanco = T("CODIGO_EMPRESA_BANCO");
    // Banks 707 and 224 both take the agreement from OPERACAO_DAYCOVAL, but only 707 also takes
    // the code and its digit from the DAYCOVAL columns. Other banks use the general columns.
    if (banco == 707) {
        ced.CodigoCedente = codigoDigitos(T("CODIGO_CEDENTE_DAYCOVAL"), 9);
        ced.DigitoCodigoCedente = T("DIGITO_CEDENTE_DAYCOVAL");
        ced.CodigoConvenio = T("OPERACAO_DAYCOVAL");
    } else if (banco == 224) {
        ced.CodigoCedente = codigoDigitos(T("CODIGO_CEDENTE"), 9);
        ced.DigitoCodigoCedente = T("DIGITO_CEDENTE");
        ced.CodigoConvenio = T("OPERACAO_DAYCOVAL");
    } else {
        // Bank 33 keeps a code of up to seven characters at seven digits; in the remaining cases
        // it is filled to nine. "12345" becomes 0012345 for bank 33 and 000012345 for the others.
        ced.CodigoCedente = codigoDigitos(T("CODIGO_CEDENTE"), banco == 33 && T("CODIGO_CEDENTE").size() <= 7 ? 7 : 9);
        ced.DigitoCodigoCedente = T("DIGITO_CEDENTE");
        ced.CodigoConvenio = T("CODIGO_EMPRESA_BANCO");
    }
    // The length is tested on the column's text, because CodigoCedente has already been filled to
    // nine digits.
    ced.Cedente7posicoes = banco == 104 && T("CODIGO_CEDENTE").size() == 7;

    // 10-14: account, agreement, contract, fiduciary issuer, unregistered address.
    conta.NumeroConta = T("CONTA_CORRENTE_DEFAULT");
    conta.DigitoConta = T("DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.TipoConta = T("TIPO_CONTA");
    // Kept as plain number text, with an empty string for no correspondent. The comparisons with
    // "320" further down depend on this form, without leading zeros.
    conta.BancoCorrespondente = Banco_Correspondente.isEmptyOrNull() ? QString() : numeroSimples(Banco_Correspondente.toDouble());
    conta.UsoBanco = T("USO_BANCO_COBRANCA");
    conta.ImprimirDigitoBoleto = I("IMPRIME_DIGITO_VERIFICADOR");
    conta.CIP = T("CIP");
    conta.NossoNumeroRegraPadrao = I("NOSSO_NUMERO_REGRA_PADRAO");
    // A null counts as "B".
    conta.BoletoResponsabilidade = Nulo("BOLETO_RESPONSABILIDADE") ? QStringLiteral("B") : T("BOLETO_RESPONSABILIDADE");
    gbBoleto.AceiteDocumento = T("ACEITE_COBRANCA") == QLatin1String("S") ? TAceiteDocumento::adSim : TAceiteDocumento::adNao;
    // Overrides the agreement set by the branches above, so it has to stay after them.
    if (banco == 246 || banco == 643) ced.CodigoConvenio = T("CODIGO_CONVENIO_PAGAMENTO");
    if (banco == 453) {
        // The identification is cut by position: characters 5 and 6 are the contract type, 7 to 13
        // the number and 14 the digit. "ABCD0112345679" gives 01, 1234567 and 9. A shorter text
        // yields empty or partial pieces, not an error.
        const QString id = T("IDENTIFICACAO_EMPRESA_COBRANCA");
        conta.TipoContrato = id.mid(4, 2);
        conta.NumeroContrato = id.mid(6, 7);
        conta.DigitoContrato = id.mid(13, 1);
    }
    // For correspondent bank 320 the beneficiary's name, document and address come from
    // Q_DadosCedente. The cuts keep the postal code at eight characters and the state at two.
    if (conta.BancoCorrespondente == QLatin1String("320")) {
        ced.RazaoSocial = D("CEDENTE");
        ced.NumeroCPFCGC = Rotinas::FormataNumero15(D("CGC"));
        ced.Endereco.Rua = D("ENDERECO");
        ced.Endereco.CEP = D("CEP").left(8);
        ced.Endereco.Bairro = D("BAIRRO");
        ced.Endereco.Cidade = D("CIDADE");
        ced.Endereco.Estado = D("UF").left(2);
    }
    // Tests the code already placed on the slip, not Codigo_Banco. It runs after the block for
    // 320, so where both apply the street of the title's row replaces the one set there.
    if (conta.Banco.Codigo() == QLatin1String("399") && I("COBRANCA_REGISTRADA") == 0) {
        ced.Endereco.Rua = T("ENDERECO_CEDENTE");
        ced.Endereco.Complemento = T("COMPLEMENTO_CEDENTE");
    }

    // 15: agency data.
    if (Q_AgenciaBoleto->active()) {
        const Query& a = *Q_AgenciaBoleto;
        conta.CodigoAgencia = texto(a, QStringLiteral("CODIGO_AGENCIA_DEFAULT"));
        conta.DigitoAgencia = texto(a, QStringLiteral("DIGITO_AGENCIA_DEFAULT"));
        conta.CodigoAgenciaCorrespondente = texto(a, QStringLiteral("CODIGO_AGENCIA_CORRESPONDENTE"));
        conta.DigitoAgenciaCorrespondente = texto(a, QStringLiteral("DIGITO_AGENCIA_CORRESPONDENTE"));
        conta.NumeroContaCorrespondente = texto(a, QStringLiteral("NUMERO_CONTA_CORRESPONDENTE"));
        conta.DigitoContaCorrespondente = texto(a, QStringLiteral("DIGITO_CONTA_CORRESPONDENTE"));
        conta.PostoAgencia = texto(a, QStringLiteral("POSTO_AGENCIA"));
        V_PostoAgencia = conta.PostoAgencia;
        // Six values in a fixed order, joined with "|". An empty value still leaves its separator,
        // so the positions hold; anything that splits the text depends on this order. The agency
        // post is kept apart in V_PostoAgencia.
        V_DadosAgenciaBoleto = QStringList{conta.CodigoAgencia, conta.DigitoAgencia, conta.CodigoAgenciaCorrespondente,
                                           conta.DigitoAgenciaCorrespondente, conta.NumeroContaCorrespondente,
                                           conta.DigitoContaCorrespondente}.join(u'|');
    }
    Q_AgenciaBoleto->close();

    // 16-18: document, slip number, portfolio, value.
    gbBoleto.DataDocumento = Nulo("DATA_EMISSAO") ? plat::DateTime() : q.findField(QStringLiteral("DATA_EMISSAO"))->asDateTime();
    gbBoleto.NumeroDocumento = U_KALVO::NormalizaNomeArquivo(T("NUMERO_TITULO"));
    gbBoleto.DataProcessamento = gbCobranca::Agora();
    // The slip number comes from the member and not from the row, so a number generated or chosen
    // for this title has to be put there before the call.
    gbBoleto.NossoNumero = NumeroBoletoTitulo;
    const bool registrada = I("COBRANCA_REGISTRADA") == 1, semRegistro = I("COBRANCA_REGISTRADA") == 0;
    const bool tipoCobranca0 = I("TIPO_COBRANCA_CARTEIRA") == 0;
    // CARTEIRA_IMPRESSAO decides when it is filled, except that bank 741 gets 19 and bank 399 gets
    // CSB or CNR when the collection type is 0 and the registration flag is 1 or 0. Without it the
    // fixed codes by bank apply, and CARTEIRA is used last. In that second path bank 399 gets CNR
    // for any registration flag other than 1.
    if (!Nulo("CARTEIRA_IMPRESSAO")) {
        if (banco == 741) gbBoleto.Carteira = QStringLiteral("19");
        else if (banco == 399 && registrada && tipoCobranca0) gbBoleto.Carteira = QStringLiteral("CSB");
        else if (banco == 399 && semRegistro && tipoCobranca0) gbBoleto.Carteira = QStringLiteral("CNR");
        else gbBoleto.Carteira = T("CARTEIRA_IMPRESSAO");
    } else if (banco == 453) gbBoleto.Carteira = QStringLiteral("CS-46");
    else if (banco == 422 && Metodo_Faturamento == QLatin1String("METODO_H")) gbBoleto.Carteira = QStringLiteral("02");
    else if (banco == 399) gbBoleto.Carteira = registrada ? QStringLiteral("CSB") : QStringLiteral("CNR");
    else if (banco == 741) gbBoleto.Carteira = QStringLiteral("19");
    else gbBoleto.Carteira = T("CARTEIRA");
    gbBoleto.ValorDocumento = moeda(q, QStringLiteral("VALOR"));

    // 19-20: discount, abatement and interest.
    if (OpcaoValor != 2) {
        // Methods C, H and E carry VALOR_DESCONTO as an abatement, and of these E alone gives it a
        // date; the other methods carry it as a discount with its date. OpcaoValor 2 skips all of
        // this and the daily interest, because its closing lines say that the amount already
        // includes them.
        if (Metodo_Faturamento == QLatin1String("METODO_C") || Metodo_Faturamento == QLatin1String("METODO_H")
            || Metodo_Faturamento == QLatin1String("METODO_E")) {
            gbBoleto.ValorAbatimento = moeda(q, QStringLiteral("VALOR_DESCONTO"));
            if (Metodo_Faturamento == QLatin1String("METODO_E"))
                gbBoleto.DataAbatimento = Nulo("DATA_DESCONTO") ? plat::DateTime() : q.findField(QStringLiteral("DATA_DESCONTO"))->asDateTime();
        } else {
            gbBoleto.DataDesconto = Nulo("DATA_DESCONTO") ? plat::DateTime() : q.findField(QStringLiteral("DATA_DESCONTO"))->asDateTime();
            gbBoleto.ValorDesconto = moeda(q, QStringLiteral("VALOR_DESCONTO"));
        }
        // Under METODO_C the column is a percentage of the title's value, otherwise an amount per
        // day. For a value of 1000 and MORA_DIARIA 0.2 that is 2.00 a day with METODO_C and 0.20
        // without it.
        gbBoleto.ValorMoraJuros = plat::Currency::fromDouble(
            Calculo_Mora == QLatin1String("METODO_C") ? N("VALOR") * N("MORA_DIARIA") / 100 : N("MORA_DIARIA"));
    }

    // 21-22: the observation text.
    gbBoleto.GeraObsevacaoPadraoVariaveis = 0;
    gbBoleto.Instrucoes.clear();
    bool temObservacao = false;
    Q_Observacao_Banco->close();
    // Same rule as bancoObservacao(): the correspondent bank's observation if there is one,
    // otherwise that of the title's own bank.
    Q_Observacao_Banco->param(QStringLiteral("BANCO")).setValue(
        conta.BancoCorrespondente.isEmpty() ? Variant(Codigo_Banco) : Variant(plat::strToFloatDef(conta.BancoCorrespondente, 0)));
    Q_Observacao_Banco->param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setValue(valor(q, QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")));
    Q_Observacao_Banco->open();
    if (!Q_Observacao_Banco->isEmpty() && !nulo(*Q_Observacao_Banco, QStringLiteral("OBSERVACAO_BOLETO"))) {
        // The blank line set before the observation is an entry of the list like any other, so it
        // counts when positions in Instrucoes are used.
        if (conta.BancoCorrespondente != QLatin1String("320")) gbBoleto.Instrucoes << QStringLiteral("  ");
        // Read before the replacement below, which takes it as its flag and words the abatement
        // and protest markers accordingly.
        gbBoleto.GeraObsevacaoPadraoVariaveis = inteiro(*Q_Observacao_Banco, QStringLiteral("GERAR_OBS_PADRAO_VARIAVEIS"));
        ObservacaoTitulo = substituirVariaveisObservacao(texto(*Q_Observacao_Banco, QStringLiteral("OBSERVACAO_BOLETO")),
                                                         gbBoleto.GeraObsevacaoPadraoVariaveis, OpcaoValor);
        V_ObservacaoBoleto = ObservacaoTitulo;
        gbBoleto.Instrucoes << ObservacaoTitulo;
        // Also steers the method lines: with an observation METODO_B leaves out two blank lines
        // and METODO_E adds none of its own text.
        temObservacao = true;
    }
    Q_Observacao_Banco->close();

    // 23-25: document kind and the method lines.
    const QString especie = T("ESPECIE_BOLETO").trimmed();
    // Any other kind keeps the value a new title starts with. The METODO_E and METODO_H branches
    // below may still replace it with edFatura, so this has to come before them.
    if (especie == QLatin1String("DM")) gbBoleto.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    else if (especie == QLatin1String("DMI")) gbBoleto.EspecieDocumento = TEspecieDocumento::edDuplicataMercantialIndicacao;
    QStringList& ins = gbBoleto.Instrucoes;
    if (Metodo_Faturamento == QLatin1String("METODO_B") && I("EMPRESA_LOCAL") == 1) {
        ins << QStringLiteral("  ");
        // The limit itself belongs to the longer term: 300.00 gives 20 days, 300.01 gives 5.
        ins << (N("VALOR") > 300 ? QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO")
                                 : QStringLiteral("PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO"));
        ins << QStringLiteral("  ");
        ins << QStringLiteral("C.N.P.J./CEDENTE - ") + D("CGC");
        ins << QStringLiteral("  ");
        if (!temObservacao) ins << QStringLiteral("  ") << QStringLiteral("  ");
        ins << QStringLiteral("(") + T("CODIGO_CLIENTE_REPRESENTANTE") + QStringLiteral(") (NF: ") + numeroSimples(N("NOTA_SAIDA"))
                   + QStringLiteral(")");
    } else if (Metodo_Faturamento == QLatin1String("METODO_E") && !temObservacao) {
        const QString multa = u8("Apos o vencimento cobrar ") + numeroSimples(N("MULTA")) + QStringLiteral("%");
        // Bank 453 gets the five-day protest line. Other banks get the three-day one together with
        // the payment-order warning, except that bank 1 has just its document kind changed and
        // correspondent bank 320 is left as it was. The fine is mentioned unless OpcaoValor is 2.
        if (banco == 453) {
            gbBoleto.EspecieDocumento = TEspecieDocumento::edFatura;
            if (OpcaoValor != 2) ins << multa;
            ins << QStringLiteral("Sujeito a protesto apos 05 dias do vencimento");
        } else if (conta.BancoCorrespondente != QLatin1String("320")) {
            gbBoleto.EspecieDocumento = TEspecieDocumento::edFatura;
            if (banco != 1) {
                if (OpcaoValor != 2) ins << multa;
                ins << QStringLiteral("***Ordem de pagamento nao quita o boleto***");
                if (ObservacaoDiasProtesto != 1) ins << QStringLiteral("Sujeito a protesto apos 03 dias do vencimento");
            }
        }
    } else if (Metodo_Faturamento == QLatin1String("METODO_H") && banco == 107) {
        gbBoleto.EspecieDocumento = TEspecieDocumento::edFatura;
        if (OpcaoValor != 2)
            ins << u8("Após o vencimento cobrar R$") + plat::formatFloat(QStringLiteral(",0.00"), N("VALOR") * N("MULTA"))
                       + u8(" diários, referentes a mora.");
        ins << u8("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.");
    }
    // Added after the method lines, so this notice closes the instructions whatever the method
    // was.
    if (OpcaoValor == 2) {
        ins << u8("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.");
        ins << u8("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS.");
    }

    // 26-29: payer, abatement, guarantor, delivery receipt.
    gbBoleto.Sacado.Nome = T("NOME_CLIENTE");
    // Only "F" means a person, whose number is used as it comes. Any other value, an empty one
    // included, is treated as a company and its number goes through FormataNumero15.
    if (T("TIPO_INSCRICAO") == QLatin1String("F")) {
        gbBoleto.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
        gbBoleto.Sacado.NumeroCPFCGC = T("CNPJ_CLIENTE");
    } else {
        gbBoleto.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
        gbBoleto.Sacado.NumeroCPFCGC = Rotinas::FormataNumero15(T("CNPJ_CLIENTE"));
    }
    gbBoleto.Sacado.Endereco.Rua = T("ENDERECO");
    gbBoleto.Sacado.Endereco.CEP = T("CEP").left(8);
    gbBoleto.Sacado.Endereco.Bairro = T("BAIRRO");
    gbBoleto.Sacado.Endereco.Cidade = T("CIDADE");
    gbBoleto.Sacado.Endereco.Estado = T("UF").left(2);
    // The check for a row comes first, so a closed or empty parameter query counts as "not
    // allowed" and the column is not read.
    const bool abatimentoNoBoleto = Q_Parametros->active() && !Q_Parametros->isEmpty()
                                    && inteiro(*Q_Parametros, QStringLiteral("DESCONTO_ABATIMENTO_BOLETO")) == 1;
    // The abatement is printed when the parameter allows it and the observation does not already
    // mention it. The mark is set by substituirVariaveisObservacao, so this has to stay after the
    // observation step.
    gbBoleto.DescontoAbatimento = abatimentoNoBoleto && ObservacaoValorAbatimento == 0 ? moeda(q, QStringLiteral("DESCONTO_ABATIMENTO"))
                                                                                      : plat::Currency();
    // A correspondent bank makes the guarantor appear on the slip whatever the flag says; without
    // one the flag decides.
    if (!Banco_Correspondente.isEmptyOrNull() || I("IMPRIME_SACADOR_AVALISTA") == 1) {
        gbBoleto.SacadoAvalista.Nome = T("SACADOR_AVALISTA");
        gbBoleto.SacadoAvalista.NumeroCPFCGC = FormataDocumentoAvalista(T("SACADOR_AVALISTA_CNPJ"));
    }
    // Without a parameter row the field keeps the value a new title starts with, which is not the
    // same as setting aNao.
    if (Q_ParametrosFinanceiro->active() && !Q_ParametrosFinanceiro->isEmpty())
        gbBoleto.ImprimeComprovanteEntrega = inteiro(*Q_ParametrosFinanceiro, QStringLiteral("IMPRIME_COMPROVANTE_ENTREGA")) == 1
                                                 ? TImprimeComprovanteEntrega::aSim
                                                 : TImprimeComprovanteEntrega::aNao;

    // 30: the stored lines.
    linhasArmazenadas();
}

// Fills the eight lines that are stored with the slip. An observation is split into sentences, one
// to a line; without one the first eight instructions are taken by position, blank spacers
// included. In both cases a line holds at most 70 characters.
void TF_eDocImpressaoBoleto::linhasArmazenadas()
{
    LinhasInstrucao = {};
    if (!ObservacaoTitulo.trimmed().isEmpty()) {
        QString resto = ObservacaoTitulo;
        // Line breaks are taken out first, so a sentence that ran over two lines is stored as one.
        resto.remove(u'\r');
        resto.remove(u'\n');
        for (QString& linha : LinhasInstrucao) {
            // With "Pagar no banco. Cobrar juros. Obs" the first two lines get one sentence each;
            // "Obs" has no full stop, so it is not taken and the other six lines stay empty.
            const qsizetype ponto = resto.indexOf(u'.');
            if (ponto < 0) continue;   // no further sentence: empty line, nothing taken
            // The cut to 70 affects the stored line alone. The next statement removes the whole
            // sentence, so the rest of a long one is dropped and does not spill into the following
            // line.
            linha = resto.left(ponto + 1).trimmed().left(70);
            resto.remove(0, ponto + 1);
        }
        return;
    }
    for (int i = 0; i < 8 && i < gbBoleto.Instrucoes.size(); ++i) LinhasInstrucao[size_t(i)] = gbBoleto.Instrucoes[i].left(70);
}

// Stores the slip file with its data and writes the typeable line to the title. It returns true or
// throws; there is no path that returns false, so callers have to handle failure as an exception.
bool TF_eDocImpressaoBoleto::gravarBoletoGerado(const QString& arquivo, const QString& Origem, double SequencialTitulo, double Valor,
                                                const QString& Justificativa, const QString& LinhaDigitavel,
                                                const std::array<QString, 8>& linhas, const QStringList& mensagem)
{
    // The file is read completely before any statement runs, so a file that cannot be opened
    // leaves the database untouched.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw plat::db::DatabaseError(u8("Não foi possível abrir o arquivo do boleto ") + arquivo + QStringLiteral("."));
    const QByteArray conteudo = f.readAll();

    Query ins;
    ins.sql.assign({QStringLiteral("INSERT /*PRG #5106*/ INTO KALVO_FIN.TITULO_RECEBER_BOLETO"),
                    QStringLiteral("  (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO,"),
                    QStringLiteral("   DATA_CRIACAO, ORIGEM, VALOR_BOLETO, LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3,"),
                    QStringLiteral("   LINHA_INSTRUCAO_4, LINHA_INSTRUCAO_5, LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8,"),
                    QStringLiteral("   MENSAGEM_COMPLETA, JUSTIFICATIVA)"),
                    QStringLiteral("VALUES (KALVO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO, :BOLETO_IMPRESSO,"),
                    QStringLiteral("   USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :LINHA_INSTRUCAO_1, :LINHA_INSTRUCAO_2, :LINHA_INSTRUCAO_3,"),
                    QStringLiteral("   :LINHA_INSTRUCAO_4, :LINHA_INSTRUCAO_5, :LINHA_INSTRUCAO_6, :LINHA_INSTRUCAO_7, :LINHA_INSTRUCAO_8,"),
                    QStringLiteral("   :MENSAGEM_COMPLETA, :JUSTIFICATIVA)")});
    ins.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
    // Only the file's name is stored, without its folder.
    ins.param(QStringLiteral("NOME_ARQUIVO")).setAsString(QFileInfo(arquivo).fileName());
    ins.param(QStringLiteral("BOLETO_IMPRESSO")).setAsBlob(conteudo);
    ins.param(QStringLiteral("ORIGEM")).setAsString(Origem);
    ins.param(QStringLiteral("VALOR_BOLETO")).setAsFloat(Valor);
    // The parameters count from 1 and the array from 0: linhas[0] goes to LINHA_INSTRUCAO_1 and
    // linhas[7] to LINHA_INSTRUCAO_8. The names built here have to match those in the INSERT text.
    for (int i = 0; i < 8; ++i) ins.param(QStringLiteral("LINHA_INSTRUCAO_%1").arg(i + 1)).setAsString(linhas[size_t(i)]);
    // The whole message goes into one memo, with its lines joined by line breaks and not cut to
    // the width of the instruction lines.
    ins.param(QStringLiteral("MENSAGEM_COMPLETA")).setAsMemo(mensagem.join(QStringLiteral("\r\n")));
    ins.param(QStringLiteral("JUSTIFICATIVA")).setAsString(Justificativa);

    Query upd;
    upd.sql.assign({QStringLiteral("UPDATE /*PRG #5106*/ KALVO_FIN.TITULO_RECEBER SET LINHA_DIGITAVEL_BOLETO = :LINHA_DIGITAVEL"),
                    QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER")});
    upd.param(QStringLiteral("LINHA_DIGITAVEL")).setAsString(LinhaDigitavel);
    upd.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);

    // The stored slip and the title's typeable line go together or not at all.
    plat::db::Database* db = ins.database();
    // If the caller already has a transaction open, both statements join it and neither commit nor
    // rollback happens here. The rethrow below then tells the caller to undo its work. With a
    // transaction of its own, this method finishes it in either case.
    const bool propria = !db->inTransaction();
    if (propria) db->startTransaction();
    try {
        ins.execSql();
        upd.execSql();
        if (propria) db->commit();
    } catch (...) {
        if (propria && db->inTransaction()) db->rollback();
        throw;
    }
    return true;
}

bool TF_eDocImpressaoBoleto::existeBoletoGerado(double SequencialTitulo)
{
    Query q;
    q.sql.add(QStringLiteral("SELECT /*PRG #5106*/ COUNT(*) FROM KALVO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"));
    q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(SequencialTitulo);
    q.open();
    // COUNT(*) returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    return q.field(0).asFloat() > 0;
}

// ---- Alternative renderer ----

QString TF_eDocImpressaoBoleto::htmlBoletoCobreBemX(double banco)
{
    // The bank's own receipt page, read by bank code. A bank without one gives an empty string,
    // which makes adicionarDocumentoCobreBemX choose its fixed layout.
    const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QStringLiteral("HTML_BOLETO_COBREBEMX"),
                                          QStringLiteral("CODIGO_BANCO"), QString(), Variant(banco));
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// Builds a fresh record for each call, so nothing of an earlier title remains in it. Both filling
// steps can stop the run, the first when the image folder is not set and the second when the slip
// number is empty or zero, and they come before the renderer is called.
void TF_eDocImpressaoBoleto::imprimirCobreBemX()
{
    bank_slips::BoletoAlternativo boleto;
    configurarCobreBemX(boleto);
    adicionarDocumentoCobreBemX(boleto);
    bank_slips::alternativeSlipRenderer().ImprimeBoletosSemPreview(boleto);
}

void TF_eDocImpressaoBoleto::configurarCobreBemX(bank_slips::BoletoAlternativo& b)
{
    const Query& q = *Q_Impressao_Boleto_Laser;
    // The three tests go from the query being open, to having a row, to the value being there, so
    // a missing parameter row ends in the same message as an empty folder.
    if (!Q_ParametrosFinanceiro->active() || Q_ParametrosFinanceiro->isEmpty()
        || nulo(*Q_ParametrosFinanceiro, QStringLiteral("CAMINHO_IMAGENS_COBREBEMX")))
        erroAborta(u8("É necessário informar o caminho das imagens nos Parâmetros Financeiro! "));
    // The agency data is fetched again because montarBoleto closes this query when it has read it.
    // The parameters come straight from the current row, so this does not depend on what
    // preparaTituloAtual kept.
    Q_AgenciaBoleto->close();
    Q_AgenciaBoleto->param(QStringLiteral("seq_conta_corrente_default")).setValue(valor(q, QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")));
    Q_AgenciaBoleto->param(QStringLiteral("seq_conta_correspondente")).setValue(valor(q, QStringLiteral("SEQ_CONTA_CORRESPONDENTE")));
    Q_AgenciaBoleto->open();
    b.CodigoAgencia = texto(*Q_AgenciaBoleto, QStringLiteral("CODIGO_AGENCIA_DEFAULT"));
    const QString digitoAgencia = texto(*Q_AgenciaBoleto, QStringLiteral("DIGITO_AGENCIA_DEFAULT"));
    // Agency 1234 with digit 5 becomes "1234-5"; without a digit it stays "1234" and gets no
    // hyphen.
    if (!digitoAgencia.trimmed().isEmpty()) b.CodigoAgencia += QStringLiteral("-") + digitoAgencia;
    b.NumeroContaCorrente = texto(q, QStringLiteral("CONTA_CORRENTE_DEFAULT")) + QStringLiteral("-")
                            + texto(q, QStringLiteral("DIGITO_CONTA_CORRENTE_DEFAULT"));
    b.CodigoCedente = texto(q, QStringLiteral("CODIGO_CEDENTE_FORMATADO")).trimmed();
    b.InicioNossoNumero = QStringLiteral("1");
    b.FimNossoNumero = QStringLiteral("4");
    b.ProximoNossoNumero = QStringLiteral("2");

    const bank_slips::AlternativeSlipSettings cfg = bank_slips::alternativeSlipSettings();
    // The added path begins with a slash, so slashes at the end of the setting are cut first:
    // "host/img//" gives "host/img/imagenscbe/". An unset address stays empty instead of turning
    // into a path without a host.
    const auto endereco = [](QString base, const QString& caminho) {
        while (base.endsWith(u'/')) base.chop(1);
        return base.isEmpty() ? QString() : base + caminho;
    };
    b.SmtpServidor = QStringLiteral("localhost");
    b.SmtpPorta = 25;
    b.SmtpUsuario = cfg.SmtpUsuario;
    b.SmtpSenha = cfg.SmtpSenha;
    b.URLImagensCodigoBarras = endereco(cfg.EnderecoImagens, QStringLiteral("/imagenscbe/"));
    b.URLLogotipo = endereco(cfg.EnderecoBanner, QStringLiteral("/banners/BannerCBE.gif"));
    b.EmailAssunto = u8("Boleto de Cobrança");
    b.EmailFromEndereco = texto(q, QStringLiteral("EMAIL_FINANCEIRO"));
    b.EmailFromNome = texto(q, QStringLiteral("NOME_EMPRESA"));
    b.FormaEnvio = 0;

    QString caminho = texto(*Q_ParametrosFinanceiro, QStringLiteral("CAMINHO_IMAGENS_COBREBEMX"));
    // The folder has to end in a backslash, because the logo's file name is appended to it
    // directly.
    if (!caminho.endsWith(u'\\')) caminho += u'\\';
    CaminhoExe = Variant(caminho);
    b.CaminhoImagensCodigoBarras = caminho;
    b.ArquivoLogotipo = caminho + QStringLiteral("BannerCBX.gif");
    b.MargemSuperior = 3;
}

// Fills the record's single document from the current row. The list is cleared first, so a
// repeated call replaces the document instead of adding a second. The document is appended at the
// very end, after the slip number has passed its check.
void TF_eDocImpressaoBoleto::adicionarDocumentoCobreBemX(bank_slips::BoletoAlternativo& b)
{
    const Query& q = *Q_Impressao_Boleto_Laser;
    b.DocumentosCobranca.clear();
    const QString html = htmlBoletoCobreBemX(numero(q, QStringLiteral("CODIGO_BANCO")));
    if (!html.isEmpty()) {
        b.LayoutBoleto = QStringLiteral("PadraoReciboPersonalizado");
        b.HTMLReciboPersonalizado = html;
    } else {
        b.LayoutBoleto = QStringLiteral("CarnetReciboTopo");
    }
    bank_slips::DocumentoCobrancaAlternativo d;
    d.NumeroDocumento = U_KALVO::NormalizaNomeArquivo(texto(q, QStringLiteral("NUMERO_DOCUMENTO")));
    d.NomeSacado = texto(q, QStringLiteral("NOME_CLIENTE"));
    // Just one of the two document fields is filled: the CPF for type "F", the CNPJ for anything
    // else.
    if (texto(q, QStringLiteral("TIPO_INSCRICAO")) == QLatin1String("F")) d.CPFSacado = texto(q, QStringLiteral("CNPJ_CLIENTE"));
    else d.CNPJSacado = texto(q, QStringLiteral("CNPJ_CLIENTE"));
    d.EnderecoSacado = texto(q, QStringLiteral("ENDERECO"));
    d.BairroSacado = texto(q, QStringLiteral("BAIRRO"));
    d.CidadeSacado = texto(q, QStringLiteral("CIDADE"));
    d.EstadoSacado = texto(q, QStringLiteral("UF"));
    d.CepSacado = texto(q, QStringLiteral("CEP"));
    const QString hoje = plat::DateTime::today().format(QStringLiteral("dd/mm/yyyy"));
    d.DataDocumento = hoje;
    d.DataProcessamento = hoje;
    if (!nulo(q, QStringLiteral("DATA_VENCIMENTO")))
        d.DataVencimento = q.findField(QStringLiteral("DATA_VENCIMENTO"))->asDateTime().format(QStringLiteral("dd/mm/yyyy"));
    d.ValorDocumento = numero(q, QStringLiteral("VALOR"));
    if (Calculo_Mora != QLatin1String("METODO_C")) d.ValorJurosDiaAtraso = numero(q, QStringLiteral("MORA_DIARIA"));
    else d.PercentualJurosDiaAtraso = numero(q, QStringLiteral("MORA_DIARIA"));
    // METODO_A reads MULTA as a percentage; any other method, an unset one included, reads it as
    // an amount.
    if (Calculo_Multa != QLatin1String("METODO_A")) d.valorMultaAtraso = numero(q, QStringLiteral("MULTA"));
    else d.PercentualMultaAtraso = numero(q, QStringLiteral("MULTA"));
    const bool abatimentoNoBoleto = Q_Parametros->active() && !Q_Parametros->isEmpty()
                                    && inteiro(*Q_Parametros, QStringLiteral("DESCONTO_ABATIMENTO_BOLETO")) == 1;
    d.ValorDesconto = abatimentoNoBoleto && ObservacaoValorAbatimento == 0 ? numero(q, QStringLiteral("DESCONTO_ABATIMENTO")) : 0;
    d.PercentualJurosDiaAtraso = 0;
    d.ValorOutrosAcrescimos = 0;
    d.Demonstrativo = QStringLiteral("0");

    // Cashier instructions from the observation of the current title's bank (its correspondent
    // bank when it has one).
    Q_Observacao_Banco->close();
    Q_Observacao_Banco->param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setValue(valor(q, QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")));
    // The parameter is set from bancoObservacao(), which reads members and not the row, so
    // preparaTituloAtual must have run for this title.
    Q_Observacao_Banco->param(QStringLiteral("BANCO")).setValue(bancoObservacao());
    Q_Observacao_Banco->open();
    if (!Q_Observacao_Banco->isEmpty() && !nulo(*Q_Observacao_Banco, QStringLiteral("OBSERVACAO_BOLETO")))
        d.InstrucoesCaixa = substituirVariaveisObservacao(texto(*Q_Observacao_Banco, QStringLiteral("OBSERVACAO_BOLETO")),
                                                          inteiro(*Q_Observacao_Banco, QStringLiteral("GERAR_OBS_PADRAO_VARIAVEIS")), 0);
    Q_Observacao_Banco->close();

    d.EnderecosEmailSacado.append({d.NomeSacado, QStringLiteral("0")});
    d.Imprime = false;
    d.EnviaEmail = false;
    d.GravaRemessa = false;
    d.NossoNumero = NumeroBoletoTitulo;
    const QString lido = d.NossoNumero;
    // The mask counts the digits without the check digit. With a mask of 10, a number of up to 10
    // characters still lacks it and has it computed, while one of 11 is taken as complete.
    if (!lido.isEmpty() && lido.size() < bank_slips::alternativeSlipRenderer().MascaraNossoNumero() + 1) d.CalculaDacNossoNumero = true;
    double n = 0;
    // Stops on an empty number and on one that reads as zero, such as "000". A text that is not a
    // number passes this test.
    if (lido.isEmpty() || (plat::tryStrToFloat(lido, n) && n == 0))
        erroAborta(u8("Nosso Número em branco ou Inválido (") + lido + QStringLiteral(")"));
    b.DocumentosCobranca.append(d);
}

// ---- Slip-number range ----

void exibirMensagemNossoNumero(const QString& mensagem, const Variant& sequencialConta)
{
    // The pointer owns the form, so it is destroyed on return and also when showing it throws.
    std::unique_ptr<U_MensagemNossoNumero::TF_MensagemNossoNumero> f(
        plat::ui::createForm(U_MensagemNossoNumero::F_MensagemNossoNumero));
    f->lblMensagem->setText(mensagem);
    // Text and account are set before showModal, which returns only once the warning has been
    // closed.
    f->SeqNumeroConta = sequencialConta;
    f->showModal();
}

// Warns when the range of slip numbers is used up or nearly so. The catch surrounds everything,
// including the warning window itself, so callers get no sign of a failed check.
void verificarFaixaNossoNumero(const Variant& bancoCodigo, const Variant& sequencialConta)
{
    try {
        Query q;
        q.sql.assign(SqlFaixaNossoNumero());
        q.param(QStringLiteral("CODIGO_BANCO")).setValue(bancoCodigo);
        q.param(QStringLiteral("SEQ_NUMERO_CONTA")).setValue(sequencialConta);
        q.open();
        // No row or no end number means there is no limit to compare with, so nothing is shown.
        if (q.isEmpty() || nulo(q, QStringLiteral("NOSSO_NUMERO_FIM"))) return;
        const double ultimo = numero(q, QStringLiteral("NUMERO_BOLETO"));
        const double fim = numero(q, QStringLiteral("NOSSO_NUMERO_FIM"));
        // With an end of 1000 and a margin of 50, last number 1000 makes the next one 1001 and the
        // range is used up; 999 still leaves 1000 to use. From 950 on the first warning applies,
        // if FLAG_MENSAGEM is 1; at 949 nothing is shown. The message for a used-up range does not
        // depend on that flag.
        const double proximo = ultimo + 1;
        // With "B" the message leaves out the account's name and speaks of the range alone.
        const bool porBanco = texto(q, QStringLiteral("TIPO_NUMERACAO_BOLETO")) == QLatin1String("B");
        const QString conta = texto(q, QStringLiteral("NOME_CONTA"));
        QString primeira;
        // Used up only once the next number lies past the range's end.
        if (fim < proximo) {
            primeira = QStringLiteral("A faixa de nosso-número ")
                       + (porBanco ? QStringLiteral("acabou!") : QStringLiteral("da conta corrente ") + conta + QStringLiteral(" acabou!"));
        } else if (fim <= ultimo + numero(q, QStringLiteral("QUANTIDADE_RESTA_MSG")) && inteiro(q, QStringLiteral("FLAG_MENSAGEM")) == 1) {
            primeira = u8("A faixa de nosso-número atual ")
                       + (porBanco ? u8("está acabando!!") : QStringLiteral("da conta corrente ") + conta + u8(" está acabando!!"));
        } else {
            return;
        }
        // The value shown as "Atual" is the next number to be used, not the last one used.
        const QStringList linhas{primeira, u8("Nosso-Número: "), QStringLiteral(" Atual  -> ") + numeroSimples(proximo),
                                 QStringLiteral(" Limite -> ") + numeroSimples(fim), QString(),
                                 QStringLiteral("Entre em contato com o Banco ") + texto(q, QStringLiteral("NOME_BANCO"))
                                     + QStringLiteral(", para obter uma nova faixa.")};
        exibirMensagemNossoNumero(linhas.join(u'\r'), sequencialConta);
    } catch (const std::exception&) {
        // The check never stops the run.
    }
}

} // namespace U_EdocImpressaoBoleto
