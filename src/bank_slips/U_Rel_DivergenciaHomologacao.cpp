/*
 * Builds and previews a report of the divergences found in slip homologation, one detail row per
 * changed setting. The constructor fixes the query text and lays out the bands once; the header
 * values, logo and issue time are filled by callbacks that run while the report prints. The print
 * method reopens the query, sets the user and title texts and hands the report to the preview
 * window. Printable items are found again by name, so a name given in the constructor must match
 * the one looked up later.
 */
#include "bank_slips/U_Rel_DivergenciaHomologacao.h"

#include <QDateTime>
#include <QImage>
#include "bank_slips/ItensRelatorio.h"
#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "platform/core/DateTime.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace U_Rel_DivergenciaHomologacao {

using plat::report::BandKind;
using plat::report::ItemKind;
using plat::report::Printable;

// Starts null, and the constructor does not set it.
TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao = nullptr;

namespace {

// Takes the bold flag before the point size, the reverse of the order texto expects. bool and
// double convert into each other silently, so swapped arguments would still compile.
Printable rotulo(const QString& nome, double x, double y, double w, double h, const QString& legenda, bool negrito = false,
                 double pontos = 8)
{
    return bank_slips::relatorio::texto(nome, x, y, w, h, legenda, pontos, negrito);
}

// A data text; a memo wraps its lines from the top.
Printable campo(const QString& nome, double x, double y, double w, double h, const QString& field, bool memo = false)
{
    // Without memo the field keeps the alignment the shared helper gave it; only wrapped text is
    // moved to the top left, so that its first line lines up with the single-line column beside
    // it.
    Printable p = bank_slips::relatorio::campo(nome, x, y, w, h, field);
    p.wordWrap = memo;
    if (memo) p.alignment = Qt::AlignLeft | Qt::AlignTop;
    return p;
}

} // namespace

// Prepares the query text without opening it, then builds the header, detail and footer bands in
// top-to-bottom order. The callbacks installed here hold pointers to the form or its query, so
// they must not outlive the form.
TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(QWidget* owner, const QString& name)
    : C_Filter::TFilter(owner, name),
      Q_DivergenciaHomologacaoBoleto(new plat::db::Query(this))
{
    Q_DivergenciaHomologacaoBoleto->setObjectName(QStringLiteral("Q_DivergenciaHomologacaoBoleto"));
    // The column aliases are the names the header table and the detail fields look up, so both
    // sides must change together. Every join is an inner one: a divergence whose title, account,
    // agency, company, bank or collection type has no match is left out. The company code is
    // padded to two digits, so company 7 reads "(07)" followed by its name. The bank is the
    // title's own, while the agency is the account's.
    Q_DivergenciaHomologacaoBoleto->sql.assign({
        QStringLiteral("SELECT D.SEQUENCIAL_CONTA_CORRENTE,"),
        QStringLiteral("       D.ID_ESPECIE_COBRANCA || ' - ' || E.DESCRICAO ESPECIE_COBRANCA_DESCRICAO,"),
        QStringLiteral("       D.SEQUENCIAL_TITULO_RECEBER,"),
        QStringLiteral("       '(' || LPAD(T.CODIGO_EMPRESA, 2, '0') || ')' || EM.RAZAO_SOCIAL RAZAO_SOCIAL,"),
        QStringLiteral("       T.CODIGO_BANCO || ' - ' || B.NOME BANCO_DESCRICAO,"),
        QStringLiteral("       AG.CODIGO_AGENCIA || ' - ' || AG.NOME AGENCIA_DESCRICAO,"),
        QStringLiteral("       CC.NUMERO_CONTA || '-' || CC.DIGITO || ' - ' || CC.NOME CONTA_DESCRICAO,"),
        QStringLiteral("       D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO"),
        QStringLiteral("  FROM KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D, KALVO_FIN.CONTA_CORRENTE CC, KALVO_FIN.TITULO_RECEBER T,"),
        QStringLiteral("       KALVO_FIS.EMPRESA EM, KALVO_FIN.ESPECIE_COBRANCA E, KALVO_FIN.AGENCIA AG, KALVO_FIN.BANCO B"),
        QStringLiteral(" WHERE CC.SEQUENCIAL_CONTA_CORRENTE = D.SEQUENCIAL_CONTA_CORRENTE"),
        QStringLiteral("   AND T.SEQUENCIAL_TITULO_RECEBER = D.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
        QStringLiteral("   AND E.ID_ESPECIE_COBRANCA = D.ID_ESPECIE_COBRANCA"),
        QStringLiteral("   AND AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA"),
        QStringLiteral("   AND B.CODIGO_BANCO = T.CODIGO_BANCO"),
        QStringLiteral(" ORDER BY D.CAMPO_ALTERADO")});
    ppDB_DivergenciaHomologacao.setDataSet(Q_DivergenciaHomologacaoBoleto);

    plat::report::Report& r = ppR_DivergenciaHomologacao;
    r.name = QStringLiteral("ppR_DivergenciaHomologacao");
    r.title = QStringLiteral("Divergências Homologação Boleto");
    // Letter paper.
    r.paperWidth = 215.9;
    r.paperHeight = 279.4;
    r.margins = {6.35, 6.35, 6.35, 6.35};
    r.data = &ppDB_DivergenciaHomologacao;
    // Read after the paper size and margins are set; the right-aligned items and the last column
    // are placed or sized from it.
    const double largura = r.bandWidth();

    plat::report::Band& cab = r.addBand(BandKind::PageHeader, 52, QStringLiteral("Cabecalho"));
    Printable logo;
    logo.name = QStringLiteral("imgLogo");
    logo.kind = ItemKind::Image;
    logo.rect = QRectF(0, 0, 40, 18);
    logo.stretch = false;
    cab.add(logo);
    // Left without text here; the print method fills it just before the preview.
    Printable titulo = rotulo(QStringLiteral("lblTitulo"), largura - 120, 2, 120, 8, {}, true, 14);
    titulo.alignment = Qt::AlignRight | Qt::AlignVCenter;
    cab.add(titulo);
    // Captions hold accented letters and are decoded as UTF-8 below; the second member must be a
    // column alias of the query.
    const struct { const char* rotulo; const char* campo; } linhas[] = {
        {"Empresa:", "RAZAO_SOCIAL"},         {"Banco:", "BANCO_DESCRICAO"},
        {"Agência:", "AGENCIA_DESCRICAO"},    {"Conta Corrente:", "CONTA_DESCRICAO"},
        {"Espécie Cobrança:", "ESPECIE_COBRANCA_DESCRICAO"}};
    // Five lines, 5 apart, start at 20, 25, 30, 35 and 40. The last ends at 44.5, just above the
    // column titles at 46, so a sixth line would overlap them.
    double y = 20;
    int i = 0;
    for (const auto& l : linhas) {
        ++i;
        cab.add(rotulo(QStringLiteral("lblCabecalho%1").arg(i), 0, y, 30, 4.5, QString::fromUtf8(l.rotulo), true));
        // The page header prints without a record of its own: the values come from the record the
        // page starts at (every row of one report carries the same account).
        Printable valor = rotulo(QStringLiteral("dbCabecalho%1").arg(i), 30, y, largura - 30, 4.5, {});
        const QString nomeCampo = QString::fromLatin1(l.campo);
        plat::db::Query* q = Q_DivergenciaHomologacaoBoleto;
        // Captures copies of the query pointer and column name, because the loop's locals are gone
        // by the time the page prints. A closed or empty query, or an unknown column, gives blank
        // text instead of an error.
        valor.beforePrint = [q, nomeCampo](Printable& p, const plat::report::PrintContext&) {
            plat::db::Field* f = q->active() && !q->isEmpty() ? q->findField(nomeCampo) : nullptr;
            p.text = f ? f->asString() : QString();
        };
        cab.add(valor);
        y += 5;
    }
    cab.add(rotulo(QStringLiteral("lblCampoAlterado"), 0, 46, 70, 5, QStringLiteral("Campo Alterado"), true));
    cab.add(rotulo(QStringLiteral("lblValorAntigo"), 72, 46, 65, 5, QStringLiteral("Valor Antigo"), true));
    cab.add(rotulo(QStringLiteral("lblValorNovo"), 139, 46, largura - 139, 5, QStringLiteral("Valor Novo"), true));

    // The columns share their left edges (0, 72, 139) with the titles in the header. The memos end
    // at 8.5 and so fit the band height of 9.
    plat::report::Band& det = r.addBand(BandKind::Detail, 9, QStringLiteral("Detalhe"));
    det.add(campo(QStringLiteral("dbCampoAlterado"), 0, 0.5, 70, 4.5, QStringLiteral("CAMPO_ALTERADO")));
    det.add(campo(QStringLiteral("dbValorAntigo"), 72, 0.5, 65, 8, QStringLiteral("VALOR_ANTIGO"), true));
    det.add(campo(QStringLiteral("dbValorNovo"), 139, 0.5, largura - 139, 8, QStringLiteral("VALOR_NOVO"), true));

    plat::report::Band& rod = r.addBand(BandKind::PageFooter, 8, QStringLiteral("Rodape"));
    rod.add(rotulo(QStringLiteral("lblSoftware"), 0, 2, 40, 4.5, QStringLiteral("CORVANTA Software")));
    rod.add(rotulo(QStringLiteral("lblUsuarioTitulo"), 45, 2, 15, 4.5, QStringLiteral("Usuário:")));
    rod.add(rotulo(QStringLiteral("lblUsuario"), 60, 2, 35, 4.5, {}));
    rod.add(rotulo(QStringLiteral("lblEmissaoTitulo"), 100, 2, 15, 4.5, QStringLiteral("Emissão:")));
    Printable emissao = rotulo(QStringLiteral("sysEmissao"), 115, 2, 40, 4.5, {});
    // Uses the time carried by the print context, so the footer shows when the report was printed
    // and not when the form was created.
    emissao.beforePrint = [](Printable& p, const plat::report::PrintContext& ctx) {
        p.text = plat::DateTime::fromQt(ctx.printTime).format(QStringLiteral("dd/mm/yyyy h:nn"));
    };
    rod.add(emissao);
    Printable pagina = rotulo(QStringLiteral("sysPagina"), largura - 40, 2, 40, 4.5, {});
    pagina.kind = ItemKind::SystemData;
    pagina.system = plat::report::SystemValue::PageOfCount;
    pagina.alignment = Qt::AlignRight | Qt::AlignVCenter;
    rod.add(pagina);

    r.beforePrint = [this](plat::report::Report&) { ppR_DivergenciaHomologacaoBeforePrint(); };
}

// Hooked to the start of printing, which can happen several times for one form. A counter keeps
// the logo from being loaded more than once.
void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint()
{
    Printable* logo = ppR_DivergenciaHomologacao.find(QStringLiteral("imgLogo"));
    // A missing or hidden image returns before the attempt is marked, so the logo can still load
    // in a later print.
    if (!logo || !logo->visible || logoCarregado_ != 0) return;
    // Marked before loading, so a failed load is not tried again by this form.
    logoCarregado_ = 1;
    try {
        if (const std::unique_ptr<QImage> imagem = U_KALVO::LogotipoEmpresa()) logo->image = *imagem;
    } catch (...) {
        // The error is dropped on purpose of printing: the report goes on with an empty logo.
        logo->image = QImage();
    }
}

// Neither opens the query nor fills the user and title texts; before the print method has run,
// those two come out blank.
plat::report::Document TF_Rel_DivergenciaHomologacao::Documento() { return ppR_DivergenciaHomologacao.render(); }

void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao()
{
    // Closing first makes the reopening run the query again, so a second print from the same form
    // reads the current rows.
    Q_DivergenciaHomologacaoBoleto->close();
    Q_DivergenciaHomologacaoBoleto->open();
    if (Printable* u = ppR_DivergenciaHomologacao.find(QStringLiteral("lblUsuario"))) u->text = U_KALVO::UsuarioAtual();
    if (Printable* t = ppR_DivergenciaHomologacao.find(QStringLiteral("lblTitulo")))
        t->text = QStringLiteral("Divergências Homologação Boleto");
    auto* preview = plat::ui::createForm<U_Preview::TF_Preview>(U_Preview::F_Preview, this, QStringLiteral("F_Preview"));
    // Local guard whose destructor also runs when Execute throws. It deletes the preview before
    // closing the query, so the window is gone before the data behind its report is.
    struct Libera {
        U_Preview::TF_Preview* f;
        plat::db::Query* q;
        ~Libera()
        {
            delete f;
            q->close();
        }
    } libera{preview, Q_DivergenciaHomologacaoBoleto};
    // The preview exists only for the length of this call, since the guard deletes it as soon as
    // Execute returns.
    preview->Execute(ppR_DivergenciaHomologacao);
}

} // namespace U_Rel_DivergenciaHomologacao
