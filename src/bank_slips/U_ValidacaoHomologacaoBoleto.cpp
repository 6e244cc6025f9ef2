/*
 * Checks the settings behind a bank slip against the key kept for its account and collection type.
 * ValidaHomologacaoBoleto empties the divergence table, loads the homologation row into the global
 * HomologacaoBoleto and joins the current settings into one text. While the row is not
 * homologated, the enciphered text is written back with a history row; otherwise the stored key is
 * deciphered and compared part by part, and differences are inserted for
 * ExisteDivergenciaHomologacao to count. The writing routines take account, collection type and
 * title from the global, so it must be loaded before they run.
 */
#include "bank_slips/U_ValidacaoHomologacaoBoleto.h"

#include <algorithm>

#include "bank_slips/U_EdocImpressaoBoleto.h"
#include "frame/U_KALVO.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace U_ValidacaoHomologacaoBoleto {

using plat::db::DataSet;
using plat::db::Query;

// One instance serves the whole process and is read by the writing and comparing routines in place
// of parameters, so two checks must not overlap.
THomologacaoBoleto HomologacaoBoleto;

// Entry i labels part i of the key, so this order has to follow MontaChaveHomologacao: 0 to 40 are
// its first column list, 41 to 45 the delivery-receipt flag, the two texts and the two
// correspondent columns, 46 to 51 the agency text, 52 the discount and 53 to 57 its last list. A
// label inserted here alone would file later differences under the wrong name.
const std::array<const char*, 58> RotulosChaveVersao1 = {
    "Número Documento", "Impressão Vencimento", "Complemento Cedente", "Valor Mínimo Boleto",
    "Não Imprimir/Enviar Boleto no Faturamento", "Taxa Adicional", "Mora Diária", "Local Pagamento", "Carteira",
    "Carteira Boleto", "Espécie Boleto", "Nome Cedente", "Imprime Endereço Cedente", "Endereço Cedente",
    "Imprime Sacador Avalista", "Uso Banco", "Imprime Dígito Verificador", "Seguir Regra Padrão para o Nosso Número",
    "Aceite", "Código Cedente Formatado", "Código Cedente", "Dígito Cedente", "Código Empresa Banco",
    "Identificação Empresa", "Sequencial Conta Corrente Default", "Conta Corrente Default",
    "Dígito Conta Corrente Default", "Tipo Conta", "Multa", "Tipo Identificador Boleto", "Cobrança Registrada",
    "Tipo Cobrança", "CIP", "Responsabilidade Boleto", "Dias Protesto", "Convênio Pagamento",
    "Imprime Linha Digitável no Recibo do Pagador", "Operação DAYCOVAL", "Código Cedente DAYCOVAL",
    "Dígito Cedente DAYCOVAL", "Nome Beneficiário", "Imprime Comprovante Entrega", "Observação", "Posto Agência",
    "Conta Correspondente", "Banco Correspondente", "Agencia Default", "Dígito Agência Default",
    "Agência Correspondente", "Dígito Agência Correspondente", "Conta Correspondente",
    "Dígito Conta Correspondente", "Desconto Abatimento Boleto", "Início Faixa", "Fim Faixa",
    "Prefixo/Código Convenio", "Quantidade para Aviso", "Exibir Aviso de Término da Faixa"};

namespace {

// The display text of a column as it stands (empty when the dataset lacks it).
QString exibe(const DataSet& ds, const char* campo)
{
    // A column the dataset lacks still gives a part, though an empty one, so the parts after it
    // keep their positions in the key.
    const plat::db::Field* f = ds.findField(QString::fromLatin1(campo));
    return f ? f->displayText() : QString();
}

double numero(const DataSet& ds, const char* campo)
{
    const plat::db::Field* f = ds.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

QString versaoEfetiva(const QString& versao)
{
    // Blank and "0" both count as version 1, while " 2 " gives "2".
    const QString v = versao.trimmed();
    return v.isEmpty() || v == QLatin1String("0") ? QStringLiteral("1") : v;
}

} // namespace

void LimpaHomologacao() { HomologacaoBoleto = THomologacaoBoleto(); }

// Sequencial_titulo_receber is not part of the query and is reset here, so the caller has to set
// it after this call.
void CarregaHomologacao(THomologacaoBoleto& rec, double sequencialContaCorrente, double idEspecieCobranca)
{
    // The global is cleared even when rec is another record. Resetting before the query keeps an
    // earlier account's values from surviving when no row is found; the id then stays at exactly
    // 0, which the caller tests.
    LimpaHomologacao();
    rec = THomologacaoBoleto();
    Query q;
    q.sql.assign({QStringLiteral("SELECT ID_HOMOLOGACAO_BOLETO, HOMOLOGADO, CHAVE_BOLETO, DATA_CHAVE_BOLETO, USUARIO_CHAVE_BOLETO,"),
                  QStringLiteral("       VERSAO_CHAVE_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE"),
                  QStringLiteral("  FROM KALVO_FIN.HOMOLOGACAO_BOLETO"),
                  QStringLiteral(" WHERE SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"),
                  QStringLiteral("   AND ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA")});
    q.param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setAsFloat(sequencialContaCorrente);
    q.param(QStringLiteral("ID_ESPECIE_COBRANCA")).setAsFloat(idEspecieCobranca);
    q.open();
    if (q.isEmpty()) return;
    rec.Id_homologacao_boleto = q.field(QStringLiteral("ID_HOMOLOGACAO_BOLETO")).asFloat();
    rec.Homologado = plat::Variant(q.field(QStringLiteral("HOMOLOGADO")).asString());
    // Still enciphered at this point; ComparaChaveHomologacao deciphers it.
    rec.Chave_boleto = QString::fromUtf8(q.field(QStringLiteral("CHAVE_BOLETO")).asBytes());
    rec.Data_chave_boleto = q.field(QStringLiteral("DATA_CHAVE_BOLETO")).asString();
    rec.Usuario_chave_boleto = q.field(QStringLiteral("USUARIO_CHAVE_BOLETO")).asString();
    rec.Versao_chave_boleto = q.field(QStringLiteral("VERSAO_CHAVE_BOLETO")).asString();
    rec.Id_especie_cobranca = q.field(QStringLiteral("ID_ESPECIE_COBRANCA")).asFloat();
    rec.sequencial_conta_corrente = q.field(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).asFloat();
}

QString MontaChaveHomologacao(const DataSet& b, const DataSet& fin, const DataSet& ven, const QString& observacao,
                              const QString& postoAgencia, const QString& dadosAgencia)
{
    // These 41 columns stand in the order of the first 41 labels. Adding, removing or moving one
    // shifts the parts after it, and keys stored earlier no longer line up.
    static const char* const antes[] = {
        "NUMERO_DOCUMENTO_BOLETO", "IMPRESSAO_VENCIMENTO_FAT", "COMPLEMENTO_CEDENTE", "VALOR_MINIMO_BOLETO",
        "NAO_EMITE_BOLETO_FATURAMENTO", "TAXA_ADICIONAL", "PERCENTUAL_MORA_DIARIA", "LOCAL_PAGAMENTO", "CARTEIRA",
        "CARTEIRA_IMPRESSAO", "ESPECIE_BOLETO", "NOME_CEDENTE", "IMPRIME_ENDERECO_CEDENTE", "ENDERECO_CEDENTE",
        "IMPRIME_SACADOR_AVALISTA", "USO_BANCO_COBRANCA", "IMPRIME_DIGITO_VERIFICADOR", "NOSSO_NUMERO_REGRA_PADRAO",
        "ACEITE_COBRANCA", "CODIGO_CEDENTE_FORMATADO", "CODIGO_CEDENTE", "DIGITO_CEDENTE", "CODIGO_EMPRESA_BANCO",
        "IDENTIFICACAO_EMPRESA_COBRANCA", "SEQ_CONTA_CORRENTE_DEFAULT", "CONTA_CORRENTE_DEFAULT",
        "DIGITO_CONTA_CORRENTE_DEFAULT", "TIPO_CONTA", "MULTA", "TIPO_IDENTIFICADOR_BOLETO", "COBRANCA_REGISTRADA",
        "TIPO_COBRANCA_CARTEIRA", "CIP", "BOLETO_RESPONSABILIDADE", "DIAS_PROTESTO", "CODIGO_CONVENIO_PAGAMENTO",
        "LINHA_DIGITAVEL_RECIB_PAGADOR", "OPERACAO_DAYCOVAL", "CODIGO_CEDENTE_DAYCOVAL", "DIGITO_CEDENTE_DAYCOVAL",
        "NOME_BENEFICIARIO"};
    static const char* const depois[] = {"NOSSO_NUMERO_INI", "NOSSO_NUMERO_FIM", "PREFIXO_BOLETO", "QUANTIDADE_RESTA_MSG",
                                         "FLAG_MENSAGEM"};
    QStringList valores;
    for (const char* c : antes) valores << exibe(b, c);
    // For the key to reach 58 parts, dadosAgencia has to bring six of its own, already separated
    // by bars: 41 + 5 + 6 + 1 + 5 = 58. The list itself then holds 53 entries, because that text
    // is added as a single one.
    valores << exibe(fin, "IMPRIME_COMPROVANTE_ENTREGA") << observacao << postoAgencia
            << exibe(b, "SEQ_CONTA_CORRESPONDENTE") << exibe(b, "BANCO_CORRESPONDENTE") << dadosAgencia
            << exibe(ven, "DESCONTO_ABATIMENTO_BOLETO");
    for (const char* c : depois) valores << exibe(b, c);
    return valores.join(u'|');
}

void ApagaDivergenciasHomologacao()
{
    Query q;
    // Without a WHERE the rows of other accounts and titles go too, so the count in
    // ExisteDivergenciaHomologacao needs no filter.
    q.sql.setText(QStringLiteral("DELETE FROM KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"));
    q.execSql();
}

bool ExisteDivergenciaHomologacao()
{
    Query q;
    q.sql.setText(QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"));
    q.open();
    // COUNT(*) gives one row even for an empty table, so the field is read without testing for an
    // empty result.
    return q.field(QStringLiteral("QUANTIDADE")).asInteger() > 0;
}

// Account, collection type and title come from the global record; after LimpaHomologacao all three
// would be written as 0.
void GravaDivergenciaHomologacao(const QString& campo, const QString& valorAntigo, const QString& valorNovo)
{
    Query q;
    q.sql.assign({QStringLiteral("INSERT INTO KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA,"),
                  QStringLiteral("  SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO)"),
                  QStringLiteral("VALUES (:SEQUENCIAL_CONTA_CORRENTE, :ID_ESPECIE_COBRANCA, :SEQUENCIAL_TITULO_RECEBER,"),
                  QStringLiteral("  :CAMPO_ALTERADO, :VALOR_ANTIGO, :VALOR_NOVO)")});
    q.param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setAsFloat(HomologacaoBoleto.sequencial_conta_corrente);
    q.param(QStringLiteral("ID_ESPECIE_COBRANCA")).setAsFloat(HomologacaoBoleto.Id_especie_cobranca);
    q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(HomologacaoBoleto.Sequencial_titulo_receber);
    q.param(QStringLiteral("CAMPO_ALTERADO")).setAsString(campo);
    q.param(QStringLiteral("VALOR_ANTIGO")).setAsString(valorAntigo);
    q.param(QStringLiteral("VALOR_NOVO")).setAsString(valorNovo);
    q.execSql();
}

void GravaChaveHomologacao(const QString& chaveCifrada)
{
    // Taken once, so that the homologation row and its history row carry the same moment and user.
    const plat::DateTime agora = U_KALVO::DataHoraServidor();
    const QString usuario = U_KALVO::UsuarioAtual();
    bool ok = false;
    int versao = versaoEfetiva(HomologacaoBoleto.Versao_chave_boleto).toInt(&ok);
    if (!ok) versao = 1;
    // A blank flag already counts as not homologated in the caller; the UPDATE turns it into an
    // explicit 0 and leaves any other value alone.
    const bool semFlag = HomologacaoBoleto.Homologado.toString().trimmed().isEmpty();

    Query upd;
    upd.sql.assign({QStringLiteral("UPDATE KALVO_FIN.HOMOLOGACAO_BOLETO SET CHAVE_BOLETO = :CHAVE_BOLETO,"),
                    QStringLiteral("       DATA_CHAVE_BOLETO = :DATA_CHAVE_BOLETO, USUARIO_CHAVE_BOLETO = :USUARIO_CHAVE_BOLETO,"),
                    QStringLiteral("       VERSAO_CHAVE_BOLETO = :VERSAO_CHAVE_BOLETO")
                        + (semFlag ? QStringLiteral(", HOMOLOGADO = 0") : QString()),
                    QStringLiteral(" WHERE ID_HOMOLOGACAO_BOLETO = :ID_HOMOLOGACAO_BOLETO")});
    upd.param(QStringLiteral("CHAVE_BOLETO")).setAsMemo(chaveCifrada);
    upd.param(QStringLiteral("DATA_CHAVE_BOLETO")).setAsDateTime(agora);
    upd.param(QStringLiteral("USUARIO_CHAVE_BOLETO")).setAsString(usuario);
    upd.param(QStringLiteral("VERSAO_CHAVE_BOLETO")).setAsInteger(versao);
    upd.param(QStringLiteral("ID_HOMOLOGACAO_BOLETO")).setAsFloat(HomologacaoBoleto.Id_homologacao_boleto);
    upd.execSql();

    Query ins;
    // Each call adds a history row, so checking the same title twice during homologation leaves
    // two.
    ins.sql.assign({QStringLiteral("INSERT INTO KALVO_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO, SEQUENCIAL_CONTA_CORRENTE,"),
                    QStringLiteral("  ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, DATA)"),
                    QStringLiteral("VALUES (KALVO_FIN.SQ_HISTORICO_HOMOLOGACAO.NEXTVAL, :SEQUENCIAL_CONTA_CORRENTE, :ID_ESPECIE_COBRANCA,"),
                    QStringLiteral("  'B', :SEQUENCIAL_TITULO_RECEBER, :USUARIO, :DATA)")});
    ins.param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setAsFloat(HomologacaoBoleto.sequencial_conta_corrente);
    ins.param(QStringLiteral("ID_ESPECIE_COBRANCA")).setAsFloat(HomologacaoBoleto.Id_especie_cobranca);
    ins.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(HomologacaoBoleto.Sequencial_titulo_receber);
    ins.param(QStringLiteral("USUARIO")).setAsString(usuario);
    ins.param(QStringLiteral("DATA")).setAsDateTime(agora);
    ins.execSql();
}

void ComparaCamposChave(const QStringList& armazenadas, const QStringList& novas)
{
    // Labels go by position, so parts are compared only when both lists have the same length;
    // after a shift, the differences would be reported under the wrong labels.
    if (armazenadas.size() == novas.size()) {
        // Positions 1 to 58; a damaged key with fewer parts compares the ones both hold.
        const qsizetype n = std::min<qsizetype>(58, novas.size());
        // If only part 3 differs, "10,00" stored and "12,00" now, one row is written with the
        // label "Valor Mínimo Boleto" and those two values.
        for (qsizetype i = 0; i < n; ++i)
            if (armazenadas.at(i) != novas.at(i))
                GravaDivergenciaHomologacao(QString::fromUtf8(RotulosChaveVersao1[size_t(i)]), armazenadas.at(i), novas.at(i));
        return;
    }
    // A single row reports the mismatch, with the list sizes minus one: lists of 58 and 57 parts
    // are written as 57 and 56.
    GravaDivergenciaHomologacao(QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                QString::number(armazenadas.size() - 1), QString::number(novas.size() - 1));
    plat::ui::messageBox(QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"),
                         QStringLiteral(".:: Erro ::."), plat::ui::Btn::Ok, plat::ui::MsgType::Warning);
}

void ComparaChaveHomologacao(const QString& chaveNova)
{
    // Mode "D" is the counterpart of the "E" used in ValidaHomologacaoBoleto, so the two calls
    // have to change together.
    const QString armazenada = HomologacaoBoleto.Chave_boleto.isEmpty()
        ? QString()
        : U_KALVO::CifraTexto(QStringLiteral("D"), HomologacaoBoleto.Chave_boleto, QString());
    const QStringList partesArmazenadas = U_KALVO::SeparaTexto(armazenada, QStringLiteral("|"));
    const QStringList partesNovas = U_KALVO::SeparaTexto(chaveNova, QStringLiteral("|"));
    if (versaoEfetiva(HomologacaoBoleto.Versao_chave_boleto) == QLatin1String("1"))
        ComparaCamposChave(partesArmazenadas, partesNovas);
}

void ValidaHomologacaoBoleto(DataSet& boleto, DataSet& fin, DataSet& ven, const QString& observacao,
                             const QString& postoAgencia, const QString& dadosAgencia)
{
    // The destructor clears the global on every way out, early returns and exceptions included, so
    // nothing of this account remains for the next check.
    struct Limpa {
        ~Limpa() { LimpaHomologacao(); }
    } limpa;
    // Leaves before the delete, so with a closed or empty slip query the divergence table keeps
    // the rows it has.
    if (!boleto.active() || boleto.isEmpty()) return;
    ApagaDivergenciasHomologacao();
    LimpaHomologacao();
    const plat::db::Field* correspondente = boleto.findField(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
    // The correspondent account wins whenever its column holds a value: with 12 there and 30 as
    // the default, the row of account 12 is looked up. Only a missing or null column falls back to
    // the default.
    const double conta = correspondente && !correspondente->isNull() ? correspondente->asFloat()
                                                                     : numero(boleto, "SEQ_CONTA_CORRENTE_DEFAULT");
    CarregaHomologacao(HomologacaoBoleto, conta, numero(boleto, "ID_ESPECIE_COBRANCA"));
    // An account without a homologation row is not checked.
    if (HomologacaoBoleto.Id_homologacao_boleto == 0) return;
    HomologacaoBoleto.Sequencial_titulo_receber = numero(boleto, "SEQUENCIAL_TITULO_RECEBER");

    const QString versao = versaoEfetiva(HomologacaoBoleto.Versao_chave_boleto);
    // For any version other than 1 the key stays empty, and nothing is enciphered or compared.
    const QString chave = versao == QLatin1String("1")
        ? MontaChaveHomologacao(boleto, fin, ven, observacao, postoAgencia, dadosAgencia)
        : QString();
    const QString cifrada = chave.isEmpty() ? QString() : U_KALVO::CifraTexto(QStringLiteral("E"), chave, QString());
    const QString homologado = HomologacaoBoleto.Homologado.toString().trimmed();
    // Any text other than blank or "0" counts as homologated; the key is then only compared, and
    // the stored one is left as it is.
    if (homologado.isEmpty() || homologado == QLatin1String("0")) {
        GravaChaveHomologacao(cifrada);
        plat::ui::messageBox(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), QStringLiteral(".:: Advertência ::."),
                             plat::ui::Btn::Ok, plat::ui::MsgType::Warning);
    } else {
        ComparaChaveHomologacao(chave);
    }
}

// The three queries are dereferenced without a test, so the screen must have created them before
// this call.
void ValidaHomologacaoBoleto(U_EdocImpressaoBoleto::TF_eDocImpressaoBoleto& tela)
{
    ValidaHomologacaoBoleto(*tela.Q_Impressao_Boleto_Laser, *tela.Q_ParametrosFinanceiro, *tela.Q_Parametros,
                            tela.V_ObservacaoBoleto, tela.V_PostoAgencia, tela.V_DadosAgenciaBoleto);
}

} // namespace U_ValidacaoHomologacaoBoleto
