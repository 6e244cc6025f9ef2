// The material item editor's material, unit and quantity rules and its value rules: the supplier
// code and material exits, the purchase-to-stock conversion, the stock-quantity check, the item
// values and the unit cost for stock over the chain of complementary invoices.
#include <cmath>
#include <memory>
#include <QPointer>
#include <QTimer>
#include "frame/U_KALVO.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;
using U_CustoItemNota::LinhaCusto;
using U_CustoItemNota::NotaCadeia;

namespace {

// A missing field, a null and a value that does not convert all count as 0, so the cost
// calculation is not interrupted by one bad column. The price is that a misspelled column name
// looks just like a zero value.
double numeroDe(const plat::db::Field* f)
{
    if (!f || f->isNull()) return 0;
    try {
        return f->asFloat();
    } catch (const std::exception&) {
        return 0;
    }
}

double campo(const plat::db::DataSet& ds, const char* nome) { return numeroDe(ds.findField(QString::fromLatin1(nome))); }

// The first column of a one-off query's first row; null without a row.
Variant primeiro(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> valores)
{
    // A null result can mean no row or a null first column; callers cannot tell the two apart and
    // treat them alike.
    Query q;
    q.sql.assign(sql);
    for (const auto& [nome, v] : valores) q.param(QString::fromLatin1(nome)).setValue(v);
    q.open();
    return q.isEmpty() ? Variant::null() : q.field(0).value();
}

// The focus asked for inside an exit handler moves once that focus change is over.
void focoDepois(Form* form, QWidget* destino)
{
    // The call is delayed, so the target may be gone by then: QPointer turns null when the widget
    // is destroyed, and having the form as the timer's context drops the call if the form itself
    // goes first.
    QPointer<QWidget> alvo = destino;
    QTimer::singleShot(0, form, [form, alvo] {
        if (alvo && form->isVisible() && form->canFocus(alvo)) runHandler(form, [&] { form->setActiveControl(alvo); });
    });
}

} // namespace

// Converts a stock quantity to the taxable unit for three known pairs: 2500 with KG to TON gives
// 2.5, 2.5 with KG to G gives 2500, and MC to KG keeps the number. In these pairs zero or less
// gives 0; any other pair returns the quantity untouched, negatives included.
double QuantidadeNaUnidadeTributavel(const QString& tributavel, const QString& unidadeCompra, double quantidadeUnd)
{
    const QString tax = tributavel.trimmed().toUpper(), unit = unidadeCompra.trimmed().toUpper();
    if (tax == u"TON" && unit == u"KG") return quantidadeUnd <= 0 ? 0 : quantidadeUnd / 1000;
    if (tax == u"G" && unit == u"KG") return quantidadeUnd <= 0 ? 0 : quantidadeUnd * 1000;
    if (tax == u"KG" && unit == u"MC") return quantidadeUnd <= 0 ? 0 : quantidadeUnd;
    return quantidadeUnd;
}

double TF_NotasEntradaDetalheItem::QuantidadeUnidadeTributavel(double codigoMaterial)
{
    const QString tax = U_KALVO::UnidadeTributavelProduto(SequencialProdutoMaterial(codigoMaterial));
    return QuantidadeNaUnidadeTributavel(tax, valor("CODIGO_UNIDADE_MEDIDA").toString(), num("QUANTIDADE_UND"));
}

// ---------------------------------------------------------------------------------------------
// Material, supplier code, units.

void TF_NotasEntradaDetalheItem::reabreUnidades()
{
    // Both unit lists depend on the material, so this must be called after CODIGO_MATERIAL has its
    // new value. Each query is closed first so that it reopens with the new parameter.
    const Variant material = valor("CODIGO_MATERIAL");
    Q_Unidade->close();
    Q_Unidade->param(QStringLiteral("material")).setValue(material);
    Q_Unidade->open();
    Q_UndEquivalente->close();
    Q_UndEquivalente->param(QStringLiteral("CODIGO_MATERIAL")).setValue(material);
    Q_UndEquivalente->open();
}

void TF_NotasEntradaDetalheItem::unidadeDeCompra()
{
    try {
        const Variant u = primeiro({QStringLiteral("SELECT /*PRG# 6775*/ KALVO_MAT.F_UNIDADE_COMPRA(:nota, :material) UNIDADE FROM DUAL")},
                                   {{"nota", daNota("SEQUENCIAL_NOTA_ENTRADA")}, {"material", valor("CODIGO_MATERIAL")}});
        // A null answer is written to the row as well; only an exception leaves the former unit in
        // place.
        define("CODIGO_UNIDADE_MEDIDA", u);
    } catch (const std::exception&) {
        // Without the function's answer the purchase unit stays as it was.
    }
}

void TF_NotasEntradaDetalheItem::focoQuantidade()
{
    // Goes to the number of boxes when that field is showing, otherwise to the stock quantity. The
    // move is deferred because the callers are themselves exit handlers.
    focoDepois(this, DBEdit19->isVisible() ? static_cast<QWidget*>(DBEdit19) : DBEdit13);
}

void TF_NotasEntradaDetalheItem::DBEdit1Exit()
{
    plat::db::DataSet* ds = linha();
    // Passing through the field on an unaltered row must not rewrite name, units and
    // classification, so the exit does nothing without a change or without a material.
    if (!ds || valor("CODIGO_MATERIAL").isEmptyOrNull() || !U_KALVO::RegistroAlterado(ds)) return;
    const Variant material = valor("CODIGO_MATERIAL");
    auto busca = [&](const char* coluna) {
        return U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.Material"), QString::fromLatin1(coluna),
                                   QStringLiteral("Codigo_Material"), QString(), material);
    };
    define("NOME_MATERIAL", busca("Nome"));
    define("UNIDADE_ENTRADA", busca("Codigo_Unidade_Medida"));
    define("ID_CLASSIFICACAO_FISCAL", busca("ID_CLASSIFICACAO_FISCAL"));
    unidadeDeCompra();
    reabreUnidades();
    if (PageControl1->activePage() == TabSheet1) focoQuantidade();
}

void TF_NotasEntradaDetalheItem::Edit1Exit()
{
    const QString codigo = Edit1->text();
    if (codigo.isEmpty()) return;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ M.NOME, M.CODIGO_MATERIAL"),
                  QStringLiteral("  FROM KALVO_MAT.MATERIAL M"),
                  QStringLiteral(" INNER JOIN KALVO_MAT.MATERIAL_FORNECEDOR MF ON MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL"),
                  QStringLiteral(" WHERE MF.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR"),
                  QStringLiteral("   AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR")});
    // A supplier's material code has meaning only together with the supplier, so the search is
    // tied to the one on the invoice.
    q.param(QStringLiteral("CODIGO_FORNECEDOR")).setValue(daNota("CODIGO_FORNECEDOR"));
    q.param(QStringLiteral("CODIGO_MATERIAL_FORNECEDOR")).setValue(Variant(codigo));
    q.open();
    if (!q.isEmpty()) {
        // When the material may not be changed, neither its code nor its name is replaced, but the
        // supplier's code is still stored.
        if (!linha()->field(QStringLiteral("CODIGO_MATERIAL")).readOnly) {
            define("NOME_MATERIAL", q.field(QStringLiteral("NOME")).value());
            define("CODIGO_MATERIAL", q.field(QStringLiteral("CODIGO_MATERIAL")).value());
        }
        define("CODIGO_MATERIAL_FORNECEDOR", Variant(codigo));
        focoQuantidade();
    } else {
        messageDlg(QString::fromUtf8("Código Material Fornecedor não Cadastrado !"), MsgType::Error, Btn::Ok);
        focoDepois(this, DBEdit1);
    }
    // From here on both outcomes run the same steps. After a failed search the units are renewed
    // from the material already on the row, and the typed supplier code is kept.
    define("UNIDADE_ENTRADA", U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.Material"), QStringLiteral("Codigo_Unidade_Medida"),
                                                  QStringLiteral("Codigo_Material"), QString(), valor("CODIGO_MATERIAL")));
    define("codigo_material_fornecedor", Variant(codigo));
    unidadeDeCompra();
    reabreUnidades();
}

// ---------------------------------------------------------------------------------------------
// Quantities.

void TF_NotasEntradaDetalheItem::DBEdit2Enter()
{
    const double compra = num("QUANTIDADE_CONVERSAO");
    // Converts only when the purchase quantity is filled and differs, at four decimals, from
    // Qtde_Old, so an adjusted stock quantity is not overwritten on a mere visit. For example, 3
    // bought with a factor of 12 gives 36.
    if (compra != 0 && Redonda(compra, 4) != Qtde_Old) {
        const Variant fator = primeiro({QStringLiteral("SELECT /*PRG# 6775*/ kalvo_mat.f_fator_conversao_compra(:cod_material, :unidade) FATOR_CONVERSAO FROM DUAL")},
                                       {{"cod_material", valor("CODIGO_MATERIAL")}, {"unidade", valor("CODIGO_UNIDADE_MEDIDA")}});
        // A missing factor counts as 0 and makes the stock quantity 0, which DBEdit2Exit then
        // refuses unless the material is of type S.
        Qtde_Conv = (fator.isEmptyOrNull() ? 0.0 : fator.toDouble()) * compra;
        define("QUANTIDADE_UND", Variant(Qtde_Conv));
    }
    Valor_Total_Item();
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::DBEdit2Exit()
{
    double inteiro = 0;
    // modf returns the fractional part. A converted quantity such as 7.5 gives way to what the
    // field holds, while a whole one such as 36 is kept for the next test.
    if (std::modf(Qtde_Conv, &inteiro) > 0) Qtde_Conv = num("QUANTIDADE_UND");
    // Catches a purchase quantity typed again as the stock quantity: with 3 bought and 36
    // converted, a stock quantity of 3 is set back to 36.
    if (Redonda(num("QUANTIDADE_CONVERSAO"), 4) != Qtde_Old && num("QUANTIDADE_UND") == num("QUANTIDADE_CONVERSAO")) {
        define("QUANTIDADE_UND", Variant(Qtde_Conv));
        Valor_Unitario();
    }
    QString tipo;
    try {
        tipo = primeiro({QStringLiteral("SELECT /*PRG #1757*/ tipo_material FROM KALVO_MAT.MATERIAL WHERE codigo_material = :codigo_material")},
                        {{"codigo_material", valor("CODIGO_MATERIAL")}}).toString();
    } catch (const std::exception&) {
        // If the type cannot be read it counts as not S, so the check for a positive quantity
        // still applies.
        tipo.clear();
    }
    if (num("QUANTIDADE_UND") <= 0 && tipo != u"S") {
        messageDlg(QStringLiteral("Quantidade de estoque deve ser maior que ZERO !"), MsgType::Error, Btn::Ok);
        // The focus move must be queued before the abort, which leaves the handler at once.
        focoDepois(this, DBEdit13);
        plat::abortSilently();
    }
    Valor_Total_Item();
    Valor_Unitario();
}

// ---------------------------------------------------------------------------------------------
// Item values.

void TF_NotasEntradaDetalheItem::Valor_Unitario_Item()
{
    const double vm = num("VALOR_MERCADORIA");
    // Works the price back from the goods value, and only while no price is set, so a typed price
    // is not replaced. With a value of 90, a 10% discount and 10 units, the gross is 90 / 0.9 =
    // 100 and the price 10; a discount amount of 10 leads to the same result.
    if (!(vm > 0 && num("VALOR_UNITARIO_ITEM") <= 0)) return;
    const double qtde = num("QUANTIDADE_CONVERSAO");
    if (qtde == 0) {
        // A price per purchase unit needs a purchase quantity; the price stays empty.
        messageDlg(QString::fromUtf8("Informe a Quantidade Compra: sem ela o Valor Unitário não pode ser calculado."),
                   MsgType::Warning, Btn::Ok);
        return;
    }
    const double pd = num("PERCENTUAL_DESCONTO_ITEM");
    const double bruto = pd <= 0 ? vm + num("VALOR_DESCONTO_ITEM") : vm / ((100 - pd) / 100);
    define("VALOR_UNITARIO_ITEM", Variant(bruto / qtde));
}

void TF_NotasEntradaDetalheItem::Valor_Total_Item()
{
    // The gross is rounded to cents before the discount is taken: 3 at 1.333 gives 4.00, and 10%
    // off leaves 3.60. A percentage other than 0 wins over the discount amount.
    const double bruto = Redonda(num("QUANTIDADE_CONVERSAO") * num("VALOR_UNITARIO_ITEM"), 2);
    const double pd = num("PERCENTUAL_DESCONTO_ITEM");
    const double desc = pd != 0 ? pd * bruto / 100 : num("VALOR_DESCONTO_ITEM");
    // A gross of 0 leaves the goods value alone, so a value typed before the price survives and
    // Valor_Unitario_Item can still derive the price from it.
    if (bruto != 0) define("VALOR_MERCADORIA", Variant(bruto - desc));
}

void TF_NotasEntradaDetalheItem::Valor_Total()
{
    plat::db::DataSet* ds = linha();
    if (!ds) return;
    // Puts the row into edit mode when needed, whereas Valor_Unitario gives up on a row that is
    // not being edited.
    if (!editando()) ds->edit();
    define("VALOR_TOTAL", Variant(num("VALOR_MERCADORIA") + num("VALOR_IPI") + num("VALOR_ICMS_ST")));
}

LinhaCusto TF_NotasEntradaDetalheItem::linhaDe(const plat::db::DataSet& ds) const
{
    // Serves both the edited row and the rows of other invoices. A column that one of them lacks
    // reads as 0, and a credit flag that is missing or null means no credit.
    auto c = [&](const char* n) { return campo(ds, n); };
    LinhaCusto l;
    l.valorMercadoria = c("VALOR_MERCADORIA");
    l.quantidadeUnd = c("QUANTIDADE_UND");
    l.totalProdutosNota = c("TOTAL_PRODUTOS_NOTA");
    l.descontosNota = c("DESCONTOS_NOTA");
    l.despesasNota = c("DESPESAS_ACESSORIAS_NOTA");
    l.freteNota = c("FRETE_NOTA");
    l.percentualDesconto = c("PERCENTUAL_DESCONTO");
    l.valorDesconto = c("VALOR_DESCONTO");
    l.percentualAcrescimo = c("PERCENTUAL_ACRESCIMO");
    l.valorAcrescimo = c("VALOR_ACRESCIMO");
    l.valorIpi = c("VALOR_IPI");
    l.ipi = c("IPI");
    l.icms = c("ICMS");
    l.reducaoIcms = c("REDUCAO_ICMS");
    l.valorPis = c("VALOR_PIS_NFE");
    l.valorCofins = c("VALOR_COFINS_NFE");
    l.valorIcmsSt = c("VALOR_ICMS_ST");
    l.creditaIpi = c("CREDITA_IPI") == 1;
    l.creditaIcms = c("CREDITA_ICMS") == 1;
    l.creditaPis = c("CREDITA_PIS") == 1;
    l.creditaCofins = c("CREDITA_COFINS") == 1;
    l.creditaDifal = c("CREDITA_DIFERENCIAL_ALIQUOTA") == 1;
    l.valorDifal = c("VALOR_DIFERENCIAL_ALIQUOTA");
    return l;
}

void TF_NotasEntradaDetalheItem::Valor_Unitario()
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active() || !editando()) return;
    const double dev = [&] {
        const Variant d = daCategoria("nvl(Devolucao,0)");
        return d.isEmptyOrNull() ? 0.0 : d.toDouble();
    }();
    auto nDaNota = [&](const char* n) {
        const Variant v = daNota(n);
        return v.isEmptyOrNull() ? 0.0 : v.toDouble();
    };
    // The partner in the key depends on the invoice's category: the customer when its Devolucao is
    // not 0, otherwise the supplier.
    const NotaCadeia propria{nDaNota("SEQUENCIAL_NOTA_ENTRADA"), nDaNota("CODIGO_EMPRESA"),
                             dev != 0 ? nDaNota("CODIGO_CLIENTE") : nDaNota("CODIGO_FORNECEDOR"), dev};
    // Wraps a query as a step to the neighbouring invoice. Both queries must accept the same
    // parameters and return the same four columns; no row means there is no neighbour on that
    // side.
    auto vizinha = [](Query* q) {
        return [q](const NotaCadeia& n) -> std::optional<NotaCadeia> {
            q->close();
            q->param(QStringLiteral("cli_for")).setValue(Variant(n.cliFor));
            q->param(QStringLiteral("devolucao")).setValue(Variant(n.devolucao));
            q->param(QStringLiteral("sequencial_nota_entrada")).setValue(Variant(n.sequencial));
            q->param(QStringLiteral("empresa")).setValue(Variant(n.empresa));
            q->open();
            if (q->isEmpty()) return std::nullopt;
            return NotaCadeia{campo(*q, "SEQUENCIAL_NOTA_ENTRADA"), campo(*q, "CODIGO_EMPRESA"), campo(*q, "COD_CLI_FOR"),
                              campo(*q, "DEVOLUCAO")};
        };
    };
    const U_CustoItemNota::Cadeia cadeia = U_CustoItemNota::PercorreCadeia(propria, vizinha(Q_NF_Complementar), vizinha(Q_NF_Origem));

    double total = 0, qtde = 0;
    for (const NotaCadeia& n : cadeia.notas) {
        LinhaCusto l;
        // Other invoices are read from the database for the same material, while the item's own
        // figures come from the row being edited, so unsaved values count. An invoice without this
        // material adds neither cost nor quantity.
        if (n.sequencial != propria.sequencial) {
            Q_NF_Item->close();
            Q_NF_Item->param(QStringLiteral("sequencial_nota_entrada")).setValue(Variant(n.sequencial));
            Q_NF_Item->param(QStringLiteral("codigo_material")).setValue(valor("CODIGO_MATERIAL"));
            Q_NF_Item->open();
            if (Q_NF_Item->isEmpty()) continue;
            l = linhaDe(*Q_NF_Item);
        } else {
            // The row carries the invoice's figures it is costed with, where it has their columns.
            const std::pair<const char*, const char*> copias[] = {{"CODIGO_EMPRESA", "CODIGO_EMPRESA"},
                                                                  {"TOTAL_PRODUTOS_NOTA", "TOTAL_PRODUTOS"},
                                                                  {"DESCONTOS_NOTA", "DESCONTOS"},
                                                                  {"DESPESAS_ACESSORIAS_NOTA", "DESPESAS_ACESSORIAS"},
                                                                  {"FRETE_NOTA", "FRETE"}};
            for (const auto& [destino, origem] : copias)
                if (plat::db::Field* f = ds->findField(QString::fromLatin1(destino)); f && !f->readOnly) f->setValue(daNota(origem));
            l = linhaDe(*ds);
            // The invoice's totals are set again straight from the invoice, because the copy above
            // skips columns that the row lacks or that are read-only.
            l.totalProdutosNota = nDaNota("TOTAL_PRODUTOS");
            l.descontosNota = nDaNota("DESCONTOS");
            l.despesasNota = nDaNota("DESPESAS_ACESSORIAS");
            l.freteNota = nDaNota("FRETE");
        }
        // Cost and quantity are summed over the chain before dividing: 100 for 10 units plus a
        // complement of 20 without quantity gives 120 / 10 = 12.
        qtde += l.quantidadeUnd;
        total += U_CustoItemNota::CustoItemNota(l);
    }
    // A chain that returns to an invoice already met only raises a warning; the cost gathered so
    // far is still stored.
    if (cadeia.ciclo) {
        const QString aviso = QString::fromUtf8("A cadeia de notas complementares volta à nota de sequencial %1: "
                                   "o custo considera as notas até ela. Verifique as notas complementares.")
                     .arg(qlonglong(*cadeia.ciclo));
        messageDlg(aviso, MsgType::Warning, Btn::Ok);
    }
    // Without any quantity the divisor becomes 1, so the whole cost is stored as the unit cost
    // instead of dividing by zero.
    if (qtde == 0) qtde = 1;
    define("VALOR_UNITARIO", Variant(total / qtde));
}

// ---------------------------------------------------------------------------------------------
// Exits of the value fields with a tax step.

void TF_NotasEntradaDetalheItem::DBEdit12Exit()
{
    // The order matters: the discount changes the goods value, the total is built on that value,
    // and Valor_Total also leaves the row in edit mode, which Valor_Unitario requires.
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
    passoValores(desconto, "PERCENTUAL_DESCONTO_ITEM", false);
}

// Here the goods value itself was typed, so Valor_Total_Item is not called, as it would overwrite
// it from quantity and price. The price is derived from the value instead, if it is still empty.
void TF_NotasEntradaDetalheItem::DBEdit14Exit()
{
    Valor_Total();
    Valor_Unitario();
    Valor_Unitario_Item();
    passoValores(valor_total, "VALOR_MERCADORIA", true);
}

} // namespace U_NotasEntradaDetalheItem
