/*
 * Applies the tax rules of an incoming invoice item: it checks situation, CFOP and credit codes
 * against the database, opens or locks the matching edits, and computes ICMS relief and DIFAL
 * amounts. The validators first read the code's row, then refuse or accept, and then set edits and
 * release boxes through the small helpers at the top. Zeros and descriptions are written through
 * the controls' own fields, so the caller's dataset must already be in edit or insert. Errors sent
 * through erro stay quiet while a SemMensagens object is active. For DIFAL, the calculation form
 * is chosen first, and the base is computed before the value.
 */
#include "invoice_items/U_RegrasTributarias.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <QStringList>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"

namespace U_RegrasTributarias {

using plat::Variant;
using plat::db::Field;
using plat::db::Query;
using plat::ui::Btn;
using plat::ui::MsgType;

namespace {

// ---- Looks of the edits ----

// A value edit open for manual typing.
void libera(DbEdit* edit)
{
    // A null edit is accepted and ignored here and in the sibling helpers, so a screen that lacks
    // one of the controls can still call the validators.
    if (!edit) return;
    edit->setReadOnly(false);
    plat::ui::setColor(edit, plat::ui::colorFromBgr(0xAEFFFF));
    plat::ui::setFontColor(edit, plat::ui::colorFromName(QStringLiteral("clBlack")));
}

// A value edit that only shows the computed value.
void bloqueia(DbEdit* edit)
{
    if (!edit) return;
    edit->setReadOnly(true);
    plat::ui::setColor(edit, plat::ui::colorFromName(QStringLiteral("clBtnFace")));
    plat::ui::setFontColor(edit, plat::ui::colorFromName(QStringLiteral("clGray")));
}

// The public functions below have a parameter named libera that hides the function libera, so they
// reach it through this helper.
void liberaOuBloqueia(DbEdit* edit, bool liberar)
{
    if (liberar) libera(edit);
    else bloqueia(edit);
}

// A rate edit the user may fill.
void habilitaAliquota(DbEdit* edit)
{
    if (!edit) return;
    plat::ui::setColor(edit, plat::ui::colorFromName(QStringLiteral("clWindow")));
    edit->setEnabled(true);
}

// A rate edit that does not apply (its zeros are written by the caller of this).
void desabilitaAliquota(DbEdit* edit)
{
    if (!edit) return;
    plat::ui::setColor(edit, plat::ui::colorFromName(QStringLiteral("clMenu")));
    edit->setEnabled(false);
}

// 0 into the edit's field, through the caller's dataset (which must be in edit or insert).
void zera(DbEdit* edit)
{
    // An edit that is null or has no field is skipped silently, so the callers need no test of
    // their own.
    if (Field* f = edit ? edit->field() : nullptr) f->setValue(Variant(0));
}

// The edit's field compared with zero; an empty field (or an edit without one) is not greater.
bool maiorQueZero(DbEdit* edit)
{
    const Field* f = edit ? edit->field() : nullptr;
    if (!f) return false;
    const Variant v = f->value();
    if (v.isEmptyOrNull()) return false;
    // Text made only of blanks counts as empty, so it never reaches the numeric conversion below.
    if (v.type() == plat::VarType::String && v.toString().trimmed().isEmpty()) return false;
    return v.toDouble() > 0;
}

// Unticks the box and, while its row is being edited, its field too (else the field would tick
// it again at the next refresh and keep the value it releases from being recomputed).
void desmarca(DbCheckBox* caixa)
{
    // A box that is already unticked returns here, so its field is not rewritten and the record is
    // not touched for nothing.
    if (!caixa->isChecked()) return;
    if (Field* f = caixa->field()) {
        const auto estado = f->dataSet().state();
        // Outside edit and insert the field is left as it is and only the box on screen changes.
        // The unchecked value may be a list split by semicolons, of which the first entry is
        // stored: "N;0" writes "N".
        if (estado == plat::db::DataSetState::Edit || estado == plat::db::DataSetState::Insert)
            f->setAsString(caixa->valueUnchecked.section(u';', 0, 0).trimmed());
    }
    caixa->setChecked(false);
}

// The box's state and whether it may be used; a box that may not is unticked.
void habilitaCaixa(DbCheckBox* caixa, bool permitida)
{
    caixa->setEnabled(permitida);
    // A permitted box keeps whatever tick it had. Because this may untick the box, callers must
    // read isChecked only after calling habilitaCaixa.
    if (!permitida) desmarca(caixa);
}

// ---- Database ----

double numero(const Field& f) { return f.isNull() ? 0.0 : f.asFloat(); }

// Replaces nothing: the lines are appended to the query's SQL, so it expects a fresh Query. Each
// literal is one SQL line and is read as UTF-8.
void escreveSql(Query& q, std::initializer_list<const char*> linhas)
{
    q.sql.beginUpdate();
    for (const char* l : linhas) q.sql.add(QString::fromUtf8(l));
    q.sql.endUpdate();
}

// A counter rather than a flag, so that nested SemMensagens objects work: messages return only
// when the last active one has been destroyed.
int semMensagens = 0;

// Only the display is suppressed by the counter. The validators still return their refusal, so
// silent callers must look at the result.
void erro(const QString& texto)
{
    if (semMensagens == 0) plat::ui::messageDlg(texto, MsgType::Error, Btn::Ok);
}

// The operation, taxation type and zero-rate flag of an IPI or PIS/COFINS situation.
struct Situacao {
    // Stays false when the code has no row. The other members then hold their defaults and must
    // not be read as a real situation.
    bool cadastrada = false;
    QString operacao;
    double tipo = 0, aliquotaZero = 0;
};

// Table and column names are placed in the text because a bind parameter cannot stand for an
// identifier. The callers here pass fixed literals, and the code typed by the user goes in as a
// parameter; keep that split.
Situacao leSituacao(const char* tabela, const char* colunaCodigo, const QString& codigo)
{
    Query q;
    q.sql.beginUpdate();
    q.sql.add(QStringLiteral("SELECT OPERACAO, CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO"));
    q.sql.add(QStringLiteral("  FROM %1").arg(QLatin1String(tabela)));
    q.sql.add(QStringLiteral(" WHERE %1 = :CODIGO_SITUACAO").arg(QLatin1String(colunaCodigo)));
    q.sql.endUpdate();
    q.param(QStringLiteral("CODIGO_SITUACAO")).setAsString(codigo);
    q.open();
    Situacao s;
    if (q.isEmpty()) return s;
    s.cadastrada = true;
    s.operacao = q.field(0).asString();
    s.tipo = numero(q.field(1));
    // A null flag reads as 0 through numero, so such a situation is handled as not zero-rated and
    // the checks for positive rate and value apply to it.
    s.aliquotaZero = numero(q.field(2));
    return s;
}

// The description of a credit code allowed for the CFOP, written into the label's field.
bool validaCreditoCfop(DbText* descricao, double cfop, double codigo, const char* tabela,
                       const char* tabelaCfop, const char* colunaCfop, const QString& mensagem)
{
    // Shared by the credit type and credit base checks, which differ only in tables, join column
    // and message. A row comes back only when the credit code exists and the linking table pairs
    // it with this CFOP.
    Query q;
    q.sql.beginUpdate();
    q.sql.add(QStringLiteral("/*PRG #1757*/"));
    q.sql.add(QStringLiteral("SELECT T.CODIGO_CREDITO \"Código\", T.DESCRICAO \"Descrição\""));
    // Both names are given to a single arg call, which fills %1 and %2 in one pass.
    q.sql.add(QStringLiteral("  FROM %1 T, %2 TC").arg(QLatin1String(tabela), QLatin1String(tabelaCfop)));
    q.sql.add(QStringLiteral(" WHERE TC.%1 = T.CODIGO_CREDITO").arg(QLatin1String(colunaCfop)));
    q.sql.add(QStringLiteral("   AND TC.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO"));
    q.sql.add(QStringLiteral("   AND T.CODIGO_CREDITO = :CODIGO_CREDITO"));
    q.sql.add(QStringLiteral(" ORDER BY T.CODIGO_CREDITO"));
    q.sql.endUpdate();
    q.param(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setAsFloat(cfop);
    q.param(QStringLiteral("CODIGO_CREDITO")).setAsFloat(codigo);
    q.open();
    // The label is optional: without it, or without a field behind it, the check still gives its
    // answer.
    Field* rotulo = descricao ? descricao->field() : nullptr;
    if (!q.isEmpty()) {
        if (rotulo) rotulo->setAsString(q.field(1).asString());
        return true;
    }
    // The old description is cleared on refusal, so the label cannot go on describing a code that
    // was not accepted. The CFOP is then added to the message, which ends as "... para o CFOP
    // 1102! " for 1102.
    if (rotulo) rotulo->setAsString(QString());
    erro(mensagem + plat::floatToStr(cfop) + QStringLiteral("! "));
    return false;
}

} // namespace

// Silences erro for the lifetime of the object. An inactive object adds and removes 0, so a caller
// can declare one unconditionally and pass the condition in. The destructor takes away exactly
// what was added, also when the scope is left by an early return or an exception.
SemMensagens::SemMensagens(bool ativo) : ativo_(ativo) { semMensagens += ativo_; }
SemMensagens::~SemMensagens() { semMensagens -= ativo_; }

// ---- Release of value edits ----

bool LiberaEdicaoCampo(DbEdit* valor, DbCheckBox* libera)
{
    // Without a release box there is nothing to decide, so the edit keeps its present look. The
    // result is true on both paths.
    if (!libera) return true;
    liberaOuBloqueia(valor, libera->isChecked());
    return true;
}

bool LiberaEdicaoICMS(DbEdit* condicao1, DbEdit* condicao2, DbEdit* valor, DbCheckBox* libera)
{
    if (!libera) return true;
    // Both conditions must be above zero before the value can be typed by hand; an empty field
    // counts as not above zero.
    const bool condicoes = maiorQueZero(condicao1) && maiorQueZero(condicao2);
    // Must come before isChecked is read: when the conditions fail, this unticks the box, and the
    // value edit is then locked in the same call.
    habilitaCaixa(libera, condicoes);
    liberaOuBloqueia(valor, libera->isChecked() && condicoes);
    return true;
}

// ---- Situation codes ----

bool ValidaTributacaoICMS(const QString& codigo, bool valida, DbEdit* aliquota, double transferencia,
                          DbEdit* valor, DbCheckBox* libera, const QString& categoria,
                          double regimeEspecial)
{
    bool resultado = true;
    // Either flag at 1 puts the item under the transfer or special regime treatment used in the
    // rate decision below.
    const bool marcado = transferencia == 1 || regimeEspecial == 1;

    double sequencialCategoria = 0;
    // The category arrives as text. Blank or unreadable text becomes 0, and if no category row
    // matches, ressarcimentoSt stays 0 and the zero checks remain in force.
    if (!plat::tryStrToFloat(categoria.trimmed(), sequencialCategoria)) sequencialCategoria = 0;
    double ressarcimentoSt = 0;
    {
        Query q;
        escreveSql(q, {"SELECT RESSARCIMENTO_ST",
                       "  FROM KALVO_MAT.CATEGORIA_NOTA_ENTRADA",
                       " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA"});
        q.param(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).setAsFloat(sequencialCategoria);
        q.open();
        if (!q.isEmpty()) ressarcimentoSt = numero(q.field(0));
    }

    double tipo = 0, diferimento = 0;
    {
        Query q;
        escreveSql(q, {"SELECT CODIGO_TIPO_TRIBUTACAO, DIFERIMENTO",
                       "  FROM KALVO_FIS.SITUACAO_TRIBUTARIA",
                       " WHERE CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA"});
        q.param(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).setAsString(codigo);
        q.open();
        // An unknown code leaves before any edit or box is touched, unlike the refusals further
        // down, which still adjust the controls.
        if (q.isEmpty()) {
            erro(QStringLiteral("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"));
            return false;
        }
        tipo = numero(q.field(0));
        diferimento = numero(q.field(1));
    }
    const bool tributado = tipo == 1;

    // The zero checks are for taxed situations with valida set and a category without
    // ressarcimentoSt. The rate is tested first, so one message at most appears. A nonzero
    // diferimento excuses a zero value but not a zero rate: rate 18, value 0 and diferimento 1
    // pass, while rate 0 is refused.
    if (ressarcimentoSt == 0 && tributado && valida) {
        if (!maiorQueZero(aliquota)) {
            erro(QStringLiteral("A alíquota de ICMS deve ser maior que zero. Por favor verifique!"));
            resultado = false;
        } else if (!maiorQueZero(valor) && diferimento == 0) {
            erro(QStringLiteral("O valor de ICMS deve ser maior que zero. Por favor verifique!"));
            resultado = false;
        }
    }

    // "090" (others) keeps its rate on transfers and special regimes.
    const bool outrasMarcado = marcado && codigo == u"090";
    // A taxed situation always keeps its rate open. For an untaxed one with neither flag at 1, the
    // rate closes only when valida is false, and this includes "090". With a flag at 1, valida no
    // longer matters: "090" stays open and other codes are closed, with rate and value set to 0.
    if (!tributado && ((!valida && !marcado) || (marcado && codigo != u"090"))) {
        desabilitaAliquota(aliquota);
        zera(aliquota);
        zera(valor);
    } else {
        habilitaAliquota(aliquota);
    }

    if (libera) {
        // The box is allowed for taxed situations and for "090" under a transfer or special
        // regime. It is set before its tick is read, since a disallowed box is unticked here and
        // the value edit must follow the new state.
        habilitaCaixa(libera, tributado || outrasMarcado);
        liberaOuBloqueia(valor, libera->isChecked());
    }
    // Still false after a zero rate or value, although the edits and box have been set for the
    // code by now.
    return resultado;
}

bool ValidaTributacaoIPI(const QString& codigo, bool valida, DbEdit* aliquota, DbEdit* valor,
                         DbCheckBox* libera)
{
    // Each refusal in this function returns at once, so edits and box keep their earlier state
    // until the code is fully accepted.
    const Situacao s = leSituacao("KALVO_FIS.SITUACAO_TRIBUTARIA_IPI", "CODIGO_SITUACAO_IPI", codigo);
    if (!s.cadastrada) {
        erro(QStringLiteral("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!"));
        return false;
    }
    const double tipo = s.tipo, aliquotaZero = s.aliquotaZero;
    // The comparison is exact: an operation other than "E", including an empty one, is refused.
    if (s.operacao != u"E") {
        erro(QStringLiteral("Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!"));
        return false;
    }
    const bool tributado = tipo == 1;
    // A zero-rate flag other than 0 skips both checks, since zero amounts are then expected.
    if (valida && tributado && aliquotaZero == 0) {
        if (!maiorQueZero(aliquota)) {
            erro(QStringLiteral("A alíquota de IPI deve ser maior que zero. Por favor verifique!"));
            return false;
        }
        if (!maiorQueZero(valor)) {
            erro(QStringLiteral("O valor de IPI deve ser maior que zero. Por favor verifique!"));
            return false;
        }
    }

    // With valida set the rate stays open even for an untaxed situation. Without it, only a taxed
    // situation whose flag is not 1 keeps its rate: type 1 with flag 1 has rate and value zeroed
    // and the rate disabled.
    if (valida || (tributado && aliquotaZero != 1)) {
        habilitaAliquota(aliquota);
    } else {
        desabilitaAliquota(aliquota);
        zera(aliquota);
        zera(valor);
    }

    if (libera) {
        // The box depends on the taxation type alone, not on the zero-rate flag, so type 1 with
        // flag 1 may still be released for typing.
        habilitaCaixa(libera, tributado);
        liberaOuBloqueia(valor, libera->isChecked() && tributado);
    }
    return true;
}

bool ValidaTributacaoPisCofins(const QString& codigo, bool valida, DbEdit* aliquotaPis,
                               DbEdit* valorPis, DbEdit* aliquotaCofins, DbEdit* valorCofins,
                               DbCheckBox* liberaPis, DbCheckBox* liberaCofins)
{
    // Starts as a refusal and turns true only in the two branches that set the edits. A type
    // outside 1, 2 and 3 without the zero-rate flag therefore returns false with no message.
    bool resultado = false;
    const Situacao s = leSituacao("KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "CODIGO_SITUACAO_PIS_COFINS", codigo);
    if (!s.cadastrada) {
        erro(QStringLiteral("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!"));
        return false;
    }
    const double tipo = s.tipo, aliquotaZero = s.aliquotaZero;

    // A refusal skips the edits; the boxes are still set below.
    bool ajustaEdicoes = true;
    if (s.operacao != u"E") {
        erro(QStringLiteral("Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!"));
        ajustaEdicoes = false;
    } else if (valida && tipo == 1 && aliquotaZero == 0) {
        // The two taxes are checked as a pair: a PIS rate of 1.65 with a COFINS rate of 0 is
        // refused. Type 3 is not tested here, although it is handled like type 1 afterwards.
        if (!maiorQueZero(aliquotaPis) || !maiorQueZero(aliquotaCofins)) {
            erro(QStringLiteral("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
            ajustaEdicoes = false;
        } else if (!maiorQueZero(valorPis) || !maiorQueZero(valorCofins)) {
            erro(QStringLiteral("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
            ajustaEdicoes = false;
        }
    }

    // Types 1 and 3 open the edits and allow the release boxes; the other types untick and disable
    // the boxes.
    const bool credita = tipo == 1 || tipo == 3;
    if (ajustaEdicoes) {
        DbEdit* const edicoes[] = {aliquotaPis, valorPis, aliquotaCofins, valorCofins};
        // Tested before credita, so the zero-rate flag wins over the type: type 1 with flag 1 has
        // its four edits disabled and zeroed.
        if (tipo == 2 || aliquotaZero == 1) {
            for (DbEdit* e : edicoes) {
                desabilitaAliquota(e);
                zera(e);
            }
            resultado = true;
        } else if (credita) {
            // The value edits are enabled here too, but their colour and read-only state are
            // decided by the boxes in the loop below, which must run after this one. Without a box
            // they keep the look given here.
            for (DbEdit* e : edicoes) habilitaAliquota(e);
            resultado = true;
        }
        // Other taxation types (4: suspended) leave the edits alone, without a message.
    }

    const std::pair<DbCheckBox*, DbEdit*> caixas[] = {{liberaPis, valorPis}, {liberaCofins, valorCofins}};
    for (const auto& [caixa, valor] : caixas) {
        if (!caixa) continue;
        // Runs after a refusal as well, so the boxes always match the code now entered. Enabling
        // comes before the tick is read because it may clear it.
        habilitaCaixa(caixa, credita);
        liberaOuBloqueia(valor, caixa->isChecked());
    }
    return resultado;
}

// ---- CFOP, credits, natural persons ----

bool ValidaCFOPEntrada(double cfop)
{
    // Accepts a CFOP only if it is registered and its operation is exactly "E". The two failures
    // have separate messages, so the user can tell an unknown code from one of another operation.
    Query q;
    escreveSql(q, {"SELECT OPERACAO",
                   "  FROM KALVO_MAT.NATUREZA_OPERACAO",
                   " WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO"});
    q.param(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setAsFloat(cfop);
    q.open();
    if (q.isEmpty()) {
        erro(QStringLiteral("É necessário informar um CFOP válido! Por favor verifique!"));
        return false;
    }
    if (q.field(0).asString() != u"E") {
        erro(QStringLiteral("O CFOP informado não é de Entrada! Por favor, verifique! "));
        return false;
    }
    return true;
}

bool ValidaTipoCreditoPisCofins(DbText* descricao, double cfop, double tipoCredito)
{
    // The column name passed is the one in the linking table; the catalogue table itself is
    // matched by CODIGO_CREDITO inside validaCreditoCfop.
    return validaCreditoCfop(descricao, cfop, tipoCredito, "KALVO_FIS.TIPO_CREDITO_PIS_COFINS",
                             "KALVO_FIS.TIPO_CREDITO_CFOP", "CODIGO_TIPO_CREDITO",
                             QStringLiteral("Tipo de Crédito não permitido para o CFOP "));
}

bool ValidaBaseCreditoPisCofins(DbText* descricao, double cfop, double baseCredito)
{
    // Same path as the credit type check, with the tables of the credit base; the description
    // found replaces the text of the label.
    return validaCreditoCfop(descricao, cfop, baseCredito, "KALVO_FIS.BASE_CREDITO_PIS_COFINS",
                             "KALVO_FIS.BASE_CREDITO_CFOP", "CODIGO_BASE_CREDITO",
                             QStringLiteral("Base de Crédito não permitido para o CFOP "));
}

bool ValidaPisCofinsPessoaFisica(const QString& codigo, double fornecedor)
{
    // Permission is the default and only a matching row can take it away, so an unknown supplier
    // or situation code is not refused here.
    bool permitido = true;
    {
        Query q;
        // The situation table is not joined to the other two; its code filter picks the row
        // instead. A result therefore needs both the supplier with its entity and the situation to
        // exist.
        escreveSql(q, {"SELECT E.TIPO_ENTIDADE, STPC.PERMITE_PESSOA_FISICA",
                       "  FROM KALVO_VEN.ENTIDADE E, KALVO_MAT.FORNECEDOR F,",
                       "       KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS STPC",
                       " WHERE F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR",
                       "   AND E.ID_ENTIDADE = F.ID_ENTIDADE",
                       "   AND STPC.CODIGO_SITUACAO_PIS_COFINS = :CODIGO_SITUACAO_PIS_COFINS"});
        q.param(QStringLiteral("CODIGO_FORNECEDOR")).setAsFloat(fornecedor);
        q.param(QStringLiteral("CODIGO_SITUACAO_PIS_COFINS")).setAsString(codigo);
        q.open();
        // Refused only for entity type "F" with a permission stored as 0. A null permission allows
        // the entry, which is why it is tested before numero would turn it into 0.
        if (!q.isEmpty() && q.field(0).asString() == u"F" && !q.field(1).isNull() && numero(q.field(1)) == 0)
            permitido = false;
    }
    // Shown once the query above has gone out of scope. It calls messageBox directly and not erro,
    // so SemMensagens does not silence it.
    if (!permitido)
        plat::ui::messageBox(QStringLiteral("Situação Tributária ") + codigo +
                                 QStringLiteral(" de Pis/Cofins não permitida para pessoa física!") + QChar(13) +
                                 QStringLiteral("Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" "
                                                "no cadastro de Situação Tributária de Pis/Cofins."),
                             QStringLiteral("..:: Atenção ::.."), Btn::Ok, MsgType::Warning);
    return permitido;
}

// ---- ICMS relief ----

namespace {
// round(x * 100) * 0.01 with halves to the even cent, in extended precision.
double arredondaCentavos(double valor)
{
    // rintl follows the current rounding mode, which by default sends halves to the even
    // neighbour: 0.125 becomes 12.5 and then 0.12, while 0.375 becomes 37.5 and then 0.38.
    return double(std::rintl((long double)valor * 100.0L) * 0.01L);
}
} // namespace

void CalculaICMSDesonerado(double& icmsDevido, double& icmsDesonerado, double base,
                           double aliquotaIcms, double aliquotaDesoneracao)
{
    // The relief rate reduces the base, and the relieved tax is the full tax minus the tax on the
    // reduced base. With base 1000, ICMS 18 and relief 40, the reduced base is 600, the tax due
    // 108, the full tax 180 and the relief 72.
    const double baseReduzida = base - base * aliquotaDesoneracao / 100;
    const double devido = baseReduzida * aliquotaIcms / 100;
    const double integral = base * aliquotaIcms / 100;
    const double desonerado = integral - devido;
    // Rounding is left to the end and done on each result separately, so the subtraction above
    // works on unrounded amounts.
    icmsDevido = arredondaCentavos(devido);
    icmsDesonerado = arredondaCentavos(desonerado);
}

// ---- DIFAL ----

QString FormaCalculoDifal(const QString& situacaoIcms, const QString& ufOrigem,
                          const QString& ufDestino, double fornecedor, double material,
                          double categoria, double naturezaEstabelecimento,
                          double enquadramentoEstabelecimento, double classificacaoFiscal,
                          double cfop, plat::DateTime dataEntrada)
{
    // Rule rows apply only while the unified entry note computes the entry taxes itself.
    QString impostoAutomatico = QStringLiteral("N");
    {
        // The rule rows are switched on by a positive flag together with a filled start field. The
        // start is only tested for being present; it is not compared with dataEntrada.
        Query q;
        escreveSql(q, {"SELECT ATIVA_NOTA_ENTRADA_UNIFICADA, INICIO_IMPOSTO_ENTRADA_AUTO",
                       "  FROM KALVO.CONFIG_KALVO"});
        q.open();
        if (!q.isEmpty() && !q.field(1).asString().trimmed().isEmpty() && numero(q.field(0)) > 0)
            impostoAutomatico = QStringLiteral("S");
    }

    // Candidates come from three sources ranked by ORDEM: parameter rows 0 to 7, the exception of
    // the material's fiscal classification 9, and the supplier's own form 10. The lowest number is
    // read first and decides. With impostoAutomatico at "N" the parameter rows drop out and the
    // other two remain.
    Query q;
    // In parameter rows an empty or zero criterion matches anything, and so does an empty or zero
    // argument; states and category must match exactly, and the date limits include both days.
    // More specific rows rank first: nature with classification gets 2 and beats nature alone at
    // 4. CFOP and ICMS situation filter rows but do not affect the rank.
    escreveSql(q, {"SELECT FORMA, ORDEM",
                   "  FROM (SELECT P.DIFAL_FORMA_CALCULO FORMA,",
                   "               CASE",
                   "                 WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0",
                   "                  AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 0",
                   "                 WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 THEN 1",
                   "                 WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 2",
                   "                 WHEN NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 3",
                   "                 WHEN NVL(P.NATUREZA_ESTABELECIMENTO, 0) <> 0 THEN 4",
                   "                 WHEN NVL(P.ID_CLASSIFICACAO_FISCAL, 0) <> 0 THEN 5",
                   "                 WHEN NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) <> 0 THEN 6",
                   "                 ELSE 7",
                   "               END ORDEM",
                   "          FROM KALVO_FIS.PARAMETRO_IMP_ENT_ICMS P",
                   "         WHERE (NVL(P.NATUREZA_ESTABELECIMENTO, 0) = 0 OR NVL(:NATUREZA_ESTABELECIMENTO, 0) = 0",
                   "                OR P.NATUREZA_ESTABELECIMENTO = :NATUREZA_ESTABELECIMENTO)",
                   "           AND (NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) = 0 OR NVL(:ENQUADRAMENTO_ESTABELECIMENTO, 0) = 0",
                   "                OR P.ENQUADRAMENTO_ESTABELECIMENTO = :ENQUADRAMENTO_ESTABELECIMENTO)",
                   "           AND (NVL(P.ID_CLASSIFICACAO_FISCAL, 0) = 0 OR NVL(:ID_CLASSIFICACAO_FISCAL, 0) = 0",
                   "                OR P.ID_CLASSIFICACAO_FISCAL = :ID_CLASSIFICACAO_FISCAL)",
                   "           AND (NVL(P.CODIGO_NATUREZA_OPERACAO, 0) = 0 OR NVL(:CODIGO_NATUREZA_OPERACAO, 0) = 0",
                   "                OR P.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO)",
                   "           AND (NVL(P.CODIGO_SITUACAO_TRIBUTARIA, '0') = '0' OR NVL(:CODIGO_SITUACAO_TRIBUTARIA, '0') = '0'",
                   "                OR P.CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA)",
                   "           AND (P.DATA_INICIAL IS NULL OR TRUNC(:DATA_ENTRADA) >= TRUNC(P.DATA_INICIAL))",
                   "           AND (P.DATA_FINAL IS NULL OR TRUNC(:DATA_ENTRADA) <= TRUNC(P.DATA_FINAL))",
                   "           AND P.UF_ORIGEM = :UF_ORIGEM",
                   "           AND P.UF_DESTINO = :UF_DESTINO",
                   "           AND P.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA",
                   "           AND :IMPOSTO_ENTRADA_AUTOMATICO = 'S'",
                   "        UNION ALL",
                   "        SELECT CF.FORMA_CALCULO_DIFAL FORMA, 9 ORDEM",
                   "          FROM KALVO_MAT.MATERIAL M, KALVO_FIS.CLASSIFICACAO_FISCAL CF",
                   "         WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
                   "           AND CF.ID_CLASSIFICACAO_FISCAL = M.ID_CLASSIFICACAO_FISCAL",
                   "           AND CF.POSSUI_EXCECAO_REGRA_DIFAL = 1",
                   "        UNION ALL",
                   "        SELECT F.FORMA_CALCULO_DIFAL FORMA, 10 ORDEM",
                   "          FROM KALVO_MAT.FORNECEDOR F",
                   "         WHERE F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR)",
                   " ORDER BY ORDEM"});
    // Parameters are set by name, once each, even where the SQL repeats them. A 0 passed here for
    // one of the optional criteria means that it does not restrict the rules.
    q.param(QStringLiteral("NATUREZA_ESTABELECIMENTO")).setAsFloat(naturezaEstabelecimento);
    q.param(QStringLiteral("ENQUADRAMENTO_ESTABELECIMENTO")).setAsFloat(enquadramentoEstabelecimento);
    q.param(QStringLiteral("ID_CLASSIFICACAO_FISCAL")).setAsFloat(classificacaoFiscal);
    q.param(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setAsFloat(cfop);
    q.param(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).setAsString(situacaoIcms);
    q.param(QStringLiteral("DATA_ENTRADA")).setAsDateTime(dataEntrada);
    q.param(QStringLiteral("UF_ORIGEM")).setAsString(ufOrigem);
    q.param(QStringLiteral("UF_DESTINO")).setAsString(ufDestino);
    q.param(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).setAsFloat(categoria);
    q.param(QStringLiteral("IMPOSTO_ENTRADA_AUTOMATICO")).setAsString(impostoAutomatico);
    q.param(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
    q.param(QStringLiteral("CODIGO_FORNECEDOR")).setAsFloat(fornecedor);
    q.open();
    // "U" is the fallback when none of the three sources yields a row, which also means that the
    // supplier was not found. Otherwise the first row decides, even if its form is empty;
    // lower-ranked rows are not consulted.
    if (q.isEmpty()) return QStringLiteral("U");
    return q.field(0).asString();
}

double DiferencialAliquota(double aliquotaIcms, double aliquotaEstadoOrigem)
{
    // The absolute difference makes the order of the rates irrelevant: 18 and 12 give 6, and so do
    // 12 and 18. The result is never negative.
    Query q;
    escreveSql(q, {"SELECT ABS(NVL(:ALIQUOTA_ICMS, 0) - NVL(:ALIQUOTA_ICMS_ORIGEM, 0)) DIFERENCIAL_ALIQUOTA",
                   "  FROM KALVO.DUAL"});
    q.param(QStringLiteral("ALIQUOTA_ICMS")).setAsFloat(aliquotaIcms);
    q.param(QStringLiteral("ALIQUOTA_ICMS_ORIGEM")).setAsFloat(aliquotaEstadoOrigem);
    q.open();
    return q.isEmpty() ? 0.0 : numero(q.field(0));
}

double CalculaBaseDifAliquota(const QString& formaCalculo, double valorMercadoria,
                              double diferencialAliquota, double aliquotaEstadoOrigem,
                              double aliquotaIcmsInterno, double liberaBase, double baseDigitada)
{
    // The formula lives in the database package, so this function only passes the arguments on and
    // reads the answer. The release flag and the typed base go along untouched for the package to
    // weigh.
    Query q;
    escreveSql(q, {"SELECT KALVO_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA(:P_FORMA_CALCULO_DIFAL,",
                   "         :P_VALOR_MERCADORIA, :P_DIFERENCIAL_ALIQUOTA, :P_ALIQUOTA_ESTADO_ORIGEM,",
                   "         :P_ALIQUOTA_ICMS_INTERNO, :P_LIBERA_BASE_DIF_ALIQUOTA,",
                   "         :P_BASE_DIFERENCIAL_ALIQUOTA) BASE_DIFERENCIAL_ALIQUOTA",
                   "  FROM KALVO.DUAL"});
    q.param(QStringLiteral("P_FORMA_CALCULO_DIFAL")).setAsString(formaCalculo);
    q.param(QStringLiteral("P_VALOR_MERCADORIA")).setAsFloat(valorMercadoria);
    q.param(QStringLiteral("P_DIFERENCIAL_ALIQUOTA")).setAsFloat(diferencialAliquota);
    q.param(QStringLiteral("P_ALIQUOTA_ESTADO_ORIGEM")).setAsFloat(aliquotaEstadoOrigem);
    q.param(QStringLiteral("P_ALIQUOTA_ICMS_INTERNO")).setAsFloat(aliquotaIcmsInterno);
    q.param(QStringLiteral("P_LIBERA_BASE_DIF_ALIQUOTA")).setAsFloat(liberaBase);
    q.param(QStringLiteral("P_BASE_DIFERENCIAL_ALIQUOTA")).setAsFloat(baseDigitada);
    q.open();
    // No row and a null answer both become 0, so callers cannot tell them from a computed zero.
    return q.isEmpty() ? 0.0 : numero(q.field(QStringLiteral("BASE_DIFERENCIAL_ALIQUOTA")));
}

double CalculaValorDifAliquota(const QString& formaCalculo, double valorMercadoria,
                               double diferencialAliquota, double aliquotaEstadoOrigem,
                               double aliquotaIcmsInterno, double baseDifal)
{
    // The package function takes its arguments in another order than this one: the base comes
    // before the differential, and the internal rate before the origin rate. Binding by name keeps
    // each value in its place.
    Query q;
    escreveSql(q, {"SELECT KALVO_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA(:P_FORMA_CALCULO_DIFAL,",
                   "         :P_VALOR_MERCADORIA, :P_BASE_DIFERENCIAL_ALIQUOTA, :P_DIFERENCIAL_ALIQUOTA,",
                   "         :P_ALIQUOTA_ICMS_INTERNO, :P_ALIQUOTA_ESTADO_ORIGEM) Valor_Diferencial_Aliquota",
                   "  FROM KALVO.DUAL"});
    q.param(QStringLiteral("P_FORMA_CALCULO_DIFAL")).setAsString(formaCalculo);
    q.param(QStringLiteral("P_VALOR_MERCADORIA")).setAsFloat(valorMercadoria);
    q.param(QStringLiteral("P_BASE_DIFERENCIAL_ALIQUOTA")).setAsFloat(baseDifal);
    q.param(QStringLiteral("P_DIFERENCIAL_ALIQUOTA")).setAsFloat(diferencialAliquota);
    q.param(QStringLiteral("P_ALIQUOTA_ICMS_INTERNO")).setAsFloat(aliquotaIcmsInterno);
    q.param(QStringLiteral("P_ALIQUOTA_ESTADO_ORIGEM")).setAsFloat(aliquotaEstadoOrigem);
    q.open();
    return q.isEmpty() ? 0.0 : numero(q.field(QStringLiteral("Valor_Diferencial_Aliquota")));
}

void CalculaDifAliquota(const QString& formaCalculo, double& valorDifal, double& baseDifal,
                        double valorMercadoria, double diferencialAliquota,
                        double aliquotaEstadoOrigem, double aliquotaIcmsInterno, double liberaBase,
                        double baseDigitada)
{
    // Both outputs are cleared first, so an exception in a query leaves zeros and not amounts from
    // an earlier item. baseDigitada is a copy, so a caller may pass the same variable for it and
    // for baseDifal without losing the typed base.
    valorDifal = 0;
    baseDifal = 0;
    baseDifal = CalculaBaseDifAliquota(formaCalculo, valorMercadoria, diferencialAliquota,
                                       aliquotaEstadoOrigem, aliquotaIcmsInterno, liberaBase,
                                       baseDigitada);
    // Has to follow the base calculation, because the base just returned is one of its inputs.
    valorDifal = CalculaValorDifAliquota(formaCalculo, valorMercadoria, diferencialAliquota,
                                         aliquotaEstadoOrigem, aliquotaIcmsInterno, baseDifal);
}

} // namespace U_RegrasTributarias
