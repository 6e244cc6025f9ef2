/*
 * Prints the transit guide or sanitary certificate of an outgoing note on a character-grid text
 * printer, after asking for the data the note lacks, such as series, seal number and transport.
 * B_VisualizaClick opens the report query, sizes the page from the routine name held in the
 * settings and hands the form to the routine found under that name. The routine prints the product
 * rows and leaves totals and comparison values in the form's members, which imprimeBloco then
 * reads to print the rest at the positions of a Bloco. CODIGO_EMPRESA and SEQUENCIAL_NOTA_SAIDA
 * must therefore be set before showing and printing.
 */
#include "fiscal_dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"

#include <map>
#include <optional>
#include <QGridLayout>
#include <QSpinBox>
#include <QTimeEdit>
#include <QValidator>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/C_Global_Form.h"
#include "frame/Rotinas.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace U_Rel_Nota_Avulsa_Certificado_Inspecao {

using namespace plat::ui;
using plat::u;

TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;

namespace {

// The guide whose report runs with the SQL of Q_RelatorioMestil; B_VisualizaClick compares the
// configured name with it.
const char* const kGuiaRucal = "ex_impressao_guia_transito_rucal";

// Turns typed text to upper case by rewriting the string the validator receives, which Qt takes
// back into the edit. It answers Acceptable whatever the input, so no keystroke is refused, and
// the cursor position is left as it came.
class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

Edit* edit(QWidget* pai, const char* nome, const QString& texto = {}, bool maiusculas = false)
{
    auto* e = new Edit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setText(texto);
    // The edit is the validator's parent and so frees it. It is attached after setText, so the
    // initial text is stored as given.
    if (maiusculas) e->setValidator(new Maiusculas(e));
    return e;
}

// The note's product groups: description (the certificate's, else the item's), unit, product,
// volume species, sums of quantity and weight, with the note's company and customer and the
// extremes over all rows; the variant of one customer's guide adds the product's inspection code
// and leaves the issue date out.
QStringList sqlRelatorio(bool mestil)
{
    // The _INI and _FIM columns are the minimum and maximum over all rows, so equal ends mean a
    // single value. Notes 100 and 100 give "100", while 100 and 105 give "100 a 105"; two
    // different customers give "DIVERSOS". Oracle's DECODE takes two nulls as equal, so a note
    // without a customer yields a null name, not "DIVERSOS". NATUREZA_VOLUME is the item's unit
    // when no product is linked, else the product's volume species.
    QStringList s = {QStringLiteral("SELECT /*PRG# 6840*/ X.*,"),
                     QStringLiteral("       DECODE(X.NOTA_INI, X.NOTA_FIM, TO_CHAR(X.NOTA_INI), X.NOTA_INI || ' a ' || X.NOTA_FIM) NOTAS,"),
                     QStringLiteral("       DECODE(X.CONSIGNATARIO_INI, X.CONSIGNATARIO_FIM, X.CONSIGNATARIO_INI, 'DIVERSOS') CONSIGNATARIO,"),
                     QStringLiteral("       DECODE(X.DESTINO_INI, X.DESTINO_FIM, X.DESTINO_INI, 'DIVERSOS') DESTINO,"),
                     QStringLiteral("       DECODE(X.ENDERECO_DESTINO_INI, X.ENDERECO_DESTINO_FIM, X.ENDERECO_DESTINO_INI, 'DIVERSOS') ENDERECO_DESTINO,"),
                     QStringLiteral("       DECODE(X.PRODUTO, NULL, X.VOLUME1, X.VOLUME2) NATUREZA_VOLUME"),
                     QStringLiteral("  FROM (SELECT G.DESCRICAO, G.VOLUME1, EM.CIDADE || ' - ' || EM.UF PONTO_EMBARQUE, EM.CIDADE,"),
                     QStringLiteral("               EM.ENDERECO || ', ' || EM.NUMERO ENDERECO_ORIGEM, EM.RAZAO_SOCIAL REMETENTE,"),
                     QStringLiteral("               EM.RAZAO_SOCIAL EMBARCADOR, NVL(NF.MARCA, ' ') MARCA,"),
                     QStringLiteral("               MIN(CL.RAZAO_SOCIAL) OVER () CONSIGNATARIO_INI, MAX(CL.RAZAO_SOCIAL) OVER () CONSIGNATARIO_FIM,"),
                     QStringLiteral("               EM.RAZAO_SOCIAL ESTABELECIMENTO_ORIGEM,"),
                     QStringLiteral("               MIN(CL.CIDADE || ' - ' || CL.UF) OVER () DESTINO_INI, MAX(CL.CIDADE || ' - ' || CL.UF) OVER () DESTINO_FIM,"),
                     QStringLiteral("               MIN(CL.ENDERECO || ', ' || CL.NUMERO) OVER () ENDERECO_DESTINO_INI,"),
                     QStringLiteral("               MAX(CL.ENDERECO || ', ' || CL.NUMERO) OVER () ENDERECO_DESTINO_FIM,"),
                     QStringLiteral("               MIN(NS.NOTA_SAIDA) OVER () NOTA_INI, MAX(NS.NOTA_SAIDA) OVER () NOTA_FIM,"),
                     QStringLiteral("               G.QUANTIDADE, G.PESO,")};
    // Without this column the date falls back to hoje(), because imprimeBloco looks DATA_EMISSAO
    // up with findField and accepts its absence.
    if (!mestil) s << QStringLiteral("               NF.DATA_EMISSAO,");
    // PESO_TOTAL adds up the product groups. The NOTA_SAIDA column returned here carries the
    // note's sequence; the printed number travels in NOTA_INI and NOTA_FIM.
    s << QStringLiteral("               COUNT(*) OVER () QUANTIDADE_TOTAL, SUM(G.PESO) OVER () PESO_TOTAL, G.VOLUME2, EM.SIF,")
      << QStringLiteral("               G.PRODUTO, NS.SEQUENCIAL_NOTA_SAIDA NOTA_SAIDA");
    if (mestil) s << QStringLiteral("               , G.CODIGO_PRODUTO || '/' || EM.SIF CODIGO_PRODUTO_SIF");
    // PESO counts kilograms only. An item of 10 boxes taxed as 250 KG adds 250; an item taxed in
    // another unit but measured in KG adds its quantity; an item with KG in neither unit adds 0.
    // The outer join keeps items that have no product, and those take the item's own description.
    s << QStringLiteral("          FROM (SELECT I.ID_NOTA_FISCAL, NVL(P.DESCRICAO_CERTIFICADO, I.DESCRICAO) DESCRICAO,")
      << QStringLiteral("                       I.UNIDADE_MEDIDA VOLUME1, P.SEQUENCIAL_PRODUTO PRODUTO, P.CODIGO_PRODUTO,")
      << QStringLiteral("                       P.ESPECIE_VOLUME VOLUME2, SUM(NVL(I.QUANTIDADE, 0)) QUANTIDADE,")
      << QStringLiteral("                       SUM(CASE WHEN I.UNIDADE_TRIBUTAVEL = 'KG' THEN NVL(I.QUANTIDADE_TRIBUTAVEL, I.QUANTIDADE)")
      << QStringLiteral("                                WHEN I.UNIDADE_MEDIDA = 'KG' THEN NVL(I.QUANTIDADE, 0) ELSE 0 END) PESO")
      << QStringLiteral("                  FROM KALVO_NFE.ITEM_NOTA I, KALVO_VEN.PRODUTO P")
      << QStringLiteral("                 WHERE P.SEQUENCIAL_PRODUTO (+) = I.SEQUENCIAL_PRODUTO")
      << QStringLiteral("                 GROUP BY I.ID_NOTA_FISCAL, NVL(P.DESCRICAO_CERTIFICADO, I.DESCRICAO), I.UNIDADE_MEDIDA,")
      << QStringLiteral("                          P.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.ESPECIE_VOLUME) G,")
      << QStringLiteral("               KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA EM, KALVO_FIN.CLIENTE CL")
      << QStringLiteral("         WHERE NS.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA")
      << QStringLiteral("           AND NS.SITUACAO = 'I'")
      << QStringLiteral("           AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL")
      << QStringLiteral("           AND G.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL")
      << QStringLiteral("           AND EM.CODIGO_EMPRESA = NS.CODIGO_EMPRESA")
      << QStringLiteral("           AND CL.CODIGO_CLIENTE (+) = NS.CODIGO_CLIENTE) X")
      << QStringLiteral(" ORDER BY X.DESCRICAO");
    return s;
}

// Lines, columns, lines per inch, characters per inch of a form; none: kept.
struct Geometria {
    // Compared as a whole and with case against the trimmed name from the settings, so a renamed
    // routine needs its entry here renamed too.
    const char* nome;
    std::optional<int> linhas, colunas, lpi, cpi;
};

// Page sizes of the guides by routine name. An entry only sizes the page: the routine itself comes
// from rotinas(). Where the densities are left out the printer keeps those it has, at first the 6
// lines and 17 characters per inch set in the constructor.
const Geometria kGuias[] = {
    {"ex_impressao_guia_transito_vesmol_para", 51, 136, {}, {}},
    {"ex_impressao_guia_transito_drumesa", 57, 155, 8, 20},
    {"ex_ImpressaoGuiaTransitoDrumesaRucal", 57, 155, 8, 20},
    {"ex_impressao_guia_transito_drumesa_tuvarelo", 57, 155, 8, 20},
    {"ex_impressao_guia_transito_rucal", 44, 136, 6, 20},
    {"ex_impressao_guia_transito_brisquel", 64, 160, 8, 17},
    {"ex_impressao_guia_transito_lastraven", 51, 136, 6, 17},
    {"ex_ImpressaoGuiaTransitoKelsudo", 48, 133, 6, 17},
    {"ex_impressao_guia_transito_tim_varoca", 64, 133, 8, 17},
    {"ex_impressao_guia_transito_mestil_pradovesque", 48, 136, {}, {}},
    {"ex_impressao_guia_transito_qerdo_alimentos", 44, 136, 6, 17},
};
// Kept out of kGuias because its page depends on the note's first product; aplicarGeometriaGuia
// works it out.
const char* const kGuiaBrelkan = "ex_impressao_guia_transito_brelkan_beef";

// Page sizes of the certificates by routine name. The first two entries give the number of lines
// alone, so columns and densities stay as the printer has them.
const Geometria kCertificados[] = {
    {"ex_impressao_certificado_sanitario_pendrova", 51, {}, {}, {}},
    {"ex_impressao_certificado_sanitario_vesmol_para", 51, {}, {}, {}},
    {"ex_impressao_certificado_sanitario_drumesa", 57, 155, 8, 20},
    {"ex_impressao_certificado_sanitario_ferbol", 57, 155, 8, 20},
    {"ex_impressao_certificado_sanitario_drumesa_tuvarelo", 57, 155, 8, 20},
    {"ex_ImpressaoCertificadoSanitarioDrumesaRucal", 57, 155, 8, 20},
    {"ex_impressao_certificado_sanitario_drumesa_molesqua", 57, 155, 8, 20},
    {"ex_impressao_certificado_sanitario_brisquel", 64, 160, 8, 17},
    {"ex_ImpressaoCertificadoSanitarioKelsudo", 48, 133, 6, 17},
    {"ex_impressao_certificado_sanitario_tim_varoca", 64, 133, 8, 17},
    {"ex_impressao_certificado_sanitario_brelkan_beef", 44, 136, 6, 17},
    {"ex_impressao_certificado_sanitario_qerdo_alimentos", 48, 136, 6, 17},
};
// This guide has a fixed page in kGuias, yet also needs layout_comestivel filled before its
// routine runs.
const char* const kGuiaQerdo = "ex_impressao_guia_transito_qerdo_alimentos";

// Sets what the entry gives and leaves the rest of the printer's settings untouched, so an omitted
// value means "as before", not zero.
void aplicar(plat::report::TextPrinter& p, const Geometria& g)
{
    if (g.linhas) p.setLines(*g.linhas);
    if (g.colunas) p.setColumns(*g.colunas);
    if (g.lpi) p.setLinesPerInch(*g.lpi);
    if (g.cpi) p.setCharsPerInch(*g.cpi);
}

} // namespace

// Where a layout block prints each of its contents (line 0: not printed), with the fixed texts of
// its customer's form.
struct Pos {
    int lin = 0, col = 0;
};
struct Bloco {
    Pos notas, serie, peso, quantidade, graus, embarque, remetente, embarcador, origem;
    // Printed only when imprimeDados() is true, like the other two pairs marked as inspection
    // data.
    Pos cidadeEmpresa, nomeEmpresa;             // inspection data
    Pos marca;
    // One of the two is used per print: consDiversos with the fixed word "DIVERSOS" when
    // ImprimeDiversos is set, else consNome with the consignee. destDiversos and destNome work the
    // same way for the destination.
    Pos consDiversos, consNome;
    Pos marcaInspecao, nomeEmpresaInspecao;     // inspection data
    // transpCom is used with the inspection data and puts "Rodoviário - " before the typed
    // transport; transpSem is used without them and prints the typed text alone.
    Pos transpSem, transpCom;
    Pos destDiversos, destNome;
    Pos horaLacre, numeroLacre, vias, local, dia, mes, ano;
    // Only the pointer is held, so a layout must assign text that outlives the block, such as a
    // literal. It is read as UTF-8.
    const char* textoMarca = "MESTIL";
    const char* textoMarcaInspecao = "S.I.F. 5074";
    int corteEmbarcador = 0;                    // characters kept (0: all)
    int corteNomeEmpresa = 0;
    bool anoDoisDigitos = false;
    bool dataEmissao = false;                   // the note's issue date instead of today
    bool origemSoSemDados = false;              // the origin only without the inspection data
    bool origemDoEstabelecimento = false;       // the typed establishment, when typed
};

Bloco certificadoSanitario(bool c)
{
    Bloco b;
    b.notas = {23, c ? 24 : 32};
    b.serie = {23, c ? 44 : 60};
    b.peso = {23, c ? 66 : 76};
    b.quantidade = {23, c ? 87 : 97};
    b.graus = {23, c ? 103 : 113};
    if (c) {
        b.embarque = {26, 31};
        b.remetente = {26, 95};
        b.embarcador = {28, 97};
    }
    b.cidadeEmpresa = {26, 37};
    b.nomeEmpresa = {26, 103};
    b.marca = {27, c ? 25 : 33};
    b.consDiversos = {27, c ? 89 : 103};
    b.consNome = c ? Pos{27, 99} : Pos{26, 95};
    b.marcaInspecao = {28, 47};
    b.nomeEmpresaInspecao = {28, 103};
    b.transpSem = {29, c ? 28 : 35};
    b.transpCom = {29, 39};
    b.destDiversos = {29, 96};
    b.destNome = {29, c ? 92 : 96};
    b.horaLacre = {30, c ? 38 : 47};
    b.numeroLacre = {30, c ? 89 : 100};
    b.vias = {31, c ? 79 : 87};
    b.dia = {34, c ? 87 : 94};
    b.mes = {34, c ? 97 : 106};
    b.ano = {34, c ? 122 : 135};
    return b;
}

Bloco guiaMestil(bool c)
{
    Bloco b;
    b.notas = {23, c ? 25 : 32};
    b.serie = {23, c ? 55 : 60};
    b.peso = {23, c ? 71 : 76};
    b.quantidade = {23, c ? 92 : 97};
    b.graus = {23, c ? 107 : 113};
    if (c) {
        b.embarque = {24, 31};
        b.remetente = {24, 95};
        b.embarcador = {26, 97};
        b.origem = {26, 41};
        b.local = {32, 25};
    }
    b.cidadeEmpresa = {26, 37};
    b.nomeEmpresa = {26, 103};
    b.marca = c ? Pos{25, 28} : Pos{27, 33};
    b.consDiversos = c ? Pos{25, 98} : Pos{27, 103};
    b.consNome = c ? Pos{25, 98} : Pos{27, 103};
    b.marcaInspecao = {28, 47};
    b.nomeEmpresaInspecao = {28, 103};
    b.transpSem = c ? Pos{27, 30} : Pos{28, 35};
    b.transpCom = {29, 39};
    b.destDiversos = {27, 92};
    b.destNome = c ? Pos{27, 92} : Pos{29, 96};
    b.horaLacre = c ? Pos{28, 40} : Pos{30, 47};
    b.numeroLacre = c ? Pos{28, 96} : Pos{30, 100};
    b.vias = c ? Pos{29, 80} : Pos{31, 87};
    b.dia = c ? Pos{32, 77} : Pos{34, 94};
    b.mes = c ? Pos{32, 95} : Pos{34, 106};
    b.ano = c ? Pos{32, 126} : Pos{34, 135};
    return b;
}

// Differs from guiaMestil in cutting shipper and company name to 35 characters. With the flag the
// year is printed with two digits, 2031 as "31", at column 117; without it four digits go to
// column 120.
Bloco guiaMestilPradovesque(bool c)
{
    Bloco b;
    b.notas = {24, 25};
    b.serie = {24, c ? 55 : 28};
    b.peso = {24, c ? 71 : 92};
    b.quantidade = {24, 92};
    b.graus = {24, 107};
    if (c) {
        b.embarque = {26, 26};
        b.remetente = {26, 87};
        b.embarcador = {28, 87};
        b.origem = {28, 27};
        b.local = {34, 23};
    }
    b.corteEmbarcador = 35;
    b.cidadeEmpresa = {28, 37};
    b.marca = {27, 26};
    b.consDiversos = {27, 90};
    b.consNome = {27, 87};
    b.nomeEmpresa = {28, 103};
    b.corteNomeEmpresa = 35;
    b.transpSem = {29, 26};
    b.transpCom = {29, 26};
    b.destDiversos = {29, 87};
    b.destNome = {29, 87};
    b.horaLacre = {30, c ? 30 : 50};
    b.numeroLacre = {30, 87};
    b.vias = {31, c ? 56 : 60};
    b.dia = {34, c ? 70 : 75};
    b.mes = {34, c ? 93 : 95};
    b.ano = {34, c ? 117 : 120};
    b.anoDoisDigitos = c;
    return b;
}

// The one layout that dates the form with the note's issue date and lets a typed establishment
// replace the origin text. It takes no flag, so the calculation method has no effect on it.
Bloco guiaLastraven()
{
    Bloco b;
    b.notas = {24, 25};
    b.serie = {24, 55};
    b.peso = {24, 71};
    b.quantidade = {24, 89};
    b.graus = {24, 107};
    b.embarque = {27, 28};
    b.remetente = {27, 88};
    b.embarcador = {29, 90};
    b.origem = {29, 36};
    b.origemDoEstabelecimento = true;
    b.cidadeEmpresa = {29, 37};
    b.nomeEmpresa = {29, 103};
    b.marca = {28, 26};
    b.textoMarca = "LASTRAVEN - S.I.F.: 4615";
    b.consDiversos = {28, 90};
    b.consNome = {28, 90};
    b.marcaInspecao = {29, 47};
    b.textoMarcaInspecao = "S.I.F. 4615";
    b.nomeEmpresaInspecao = {29, 103};
    b.transpSem = {30, 27};
    b.transpCom = {30, 39};
    b.destDiversos = {30, 87};
    b.destNome = {30, 87};
    b.horaLacre = {31, 38};
    b.numeroLacre = {31, 89};
    b.vias = {32, 78};
    b.local = {35, 28};
    b.dia = {35, 73};
    b.mes = {35, 96};
    b.ano = {35, 121};
    b.dataEmissao = true;
    return b;
}

Bloco brisQuel()
{
    Bloco b;
    b.notas = {38, 25};
    b.serie = {38, 83};
    b.graus = {38, 135};
    b.embarque = {41, 34};
    b.remetente = {41, 101};
    b.consDiversos = {42, 103};
    b.consNome = {42, 103};
    b.origem = {43, 41};
    b.origemSoSemDados = true;
    b.marcaInspecao = {43, 41};
    b.textoMarcaInspecao = "S.I.F. 6183";
    b.nomeEmpresaInspecao = {43, 41};
    b.embarcador = {43, 100};
    b.transpSem = {44, 33};
    b.transpCom = {44, 33};
    b.destDiversos = {44, 98};
    b.destNome = {44, 98};
    b.horaLacre = {45, 48};
    b.numeroLacre = {46, 30};
    b.vias = {47, 99};
    b.local = {51, 68};
    b.dia = {51, 114};
    b.mes = {51, 125};
    b.ano = {51, 151};
    return b;
}

namespace {

std::map<QString, TRotinaImpressao>& rotinas();

} // namespace

// ---- routines ----

namespace {

// The library's routine: the note's product groups from line 12, then the generic certificate
// block with their totals; on a form narrower than the certificate's 142 columns everything moves
// left so that the date still fits.
void rotinaGenerica(TF_Rel_Nota_Avulsa_Certificado_Inspecao& d)
{
    // The query must be open and hold at least one row; B_VisualizaClick checks this before the
    // routine is called.
    plat::db::Query& q = *d.Q_Relatorio;
    // The shift is zero or negative and is added to each column. A form of 136 columns gives -6,
    // so the year set at column 135 starts at 129; with 155 columns nothing moves.
    d.Col = std::min(0, d.RDprint1.columns() - 142);
    d.LinIni = 12;
    d.Lin = d.LinIni;
    // The form outlives one print, so totals and the ChecouDiversos flag are reset here; otherwise
    // a preview followed by a print would double the totals.
    d.Total_Quantidade = 0;
    d.Total_Peso = 0;
    d.ChecouDiversos = false;
    q.first();
    // Taken from the first row and needed before VerificaDiversos, which compares later values
    // with them. The consignee kept here is also the one imprimeBloco prints.
    d.Consignatario_Ini = q.field(QStringLiteral("CONSIGNATARIO")).asString();
    d.Destino_Ini = q.field(QStringLiteral("DESTINO")).asString();
    constexpr int kUltimaLinha = 21;
    for (; !q.eof(); q.next()) {
        if (d.Lin > kUltimaLinha) {
            d.RDprint1.newPage();
            d.Lin = d.LinIni;
        }
        d.VerificaDiversos();
        const double quantidade = q.field(QStringLiteral("QUANTIDADE")).asFloat();
        const double peso = q.field(QStringLiteral("PESO")).asFloat();
        // Line breaks are replaced before the cut to 50 characters, so the description stays on
        // its row and ends before the volume column at 65.
        d.RDprint1.print(d.Lin, d.Col + 10, TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(q.field(QStringLiteral("DESCRICAO")).asString()).left(50));
        d.RDprint1.print(d.Lin, d.Col + 65, q.field(QStringLiteral("NATUREZA_VOLUME")).asString());
        d.RDprint1.print(d.Lin, d.Col + 80, Rotinas::AlinhaDireita(plat::formatFloat(QStringLiteral(",0.00"), quantidade), 10));
        d.RDprint1.print(d.Lin, d.Col + 95, Rotinas::AlinhaDireita(plat::formatFloat(QStringLiteral(",0.000"), peso), 15));
        // The sums run over all pages and are printed once, after the loop, so on a note of
        // several pages they appear on the last one.
        d.Total_Quantidade += quantidade;
        d.Total_Peso += peso;
        ++d.Lin;
    }
    // The loop leaves the cursor past the end, while the block reads its texts from the current
    // row; going back to the first row gives it one.
    q.first();
    d.ImprimeTotaisCertificadoSanitario();
}

// The table of printing routines by name, built at the first call, so it does not depend on the
// order in which static objects are initialised. It is handed out by reference, and a std::map
// keeps its elements in place when others are added, so a reference to a routine remains valid.
std::map<QString, TRotinaImpressao>& rotinas()
{
    static std::map<QString, TRotinaImpressao> r = {{QString::fromLatin1(kRotinaGenerica), TRotinaImpressao(&rotinaGenerica)}};
    return r;
}

} // namespace

// Finds a routine by its trimmed name. An empty or unknown name raises ErroCarregandoDll, which
// chamarRotina turns into a message to the user.
const TRotinaImpressao& rotinaImpressao(const QString& nome)
{
    const auto it = rotinas().find(nome.trimmed());
    if (nome.trimmed().isEmpty() || it == rotinas().end())
        throw ErroCarregandoDll(u("Rotina de impressão não encontrada: %1").arg(nome.trimmed()).toStdString());
    return it->second;
}

// ---- dialog ----

std::function<plat::DateTime()>& TF_Rel_Nota_Avulsa_Certificado_Inspecao::hoje()
{
    // The clock is returned by reference, so a caller can replace it, for instance with a fixed
    // day. The replacement holds for every dialog of the process, as the function is static.
    static std::function<plat::DateTime()> f = [] { return plat::DateTime::today(); };
    return f;
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(QWidget* owner, const QString& name)
    : TF_Print_Form(owner, name)
{
    setCaption(u("Parâmetros de Impressão do Certificado / Guia"));
    auto* painel = new QWidget(this);
    auto* g = new QGridLayout(painel);
    rgTipoDocumento = new RadioGroup(QStringLiteral("Tipo de Documento"), painel);
    rgTipoDocumento->setObjectName(QStringLiteral("rgTipoDocumento"));
    rgTipoDocumento->setItems({u("Guia Trânsito"), u("Certificado Sanitário")});
    // No type is preselected; B_VisualizaClick refuses to go on while the index is negative, so
    // the user has to choose one.
    rgTipoDocumento->setItemIndex(-1);
    edSerie = edit(painel, "edSerie", QStringLiteral("1"));
    edGrau1 = edit(painel, "edGrau1", QStringLiteral("0"));
    edGrau2 = edit(painel, "edGrau2", QStringLiteral("GRAUS"));
    edVias = new QSpinBox(painel);
    edVias->setObjectName(QStringLiteral("edVias"));
    edVias->setRange(0, 99);
    // The same number that the parameter query gives for a null VIAS_CERTIFICADO; it remains when
    // the company has no parameter row.
    edVias->setValue(3);
    AdrockDateTimeEdit3 = new QTimeEdit(painel);
    AdrockDateTimeEdit3->setObjectName(QStringLiteral("AdrockDateTimeEdit3"));
    AdrockDateTimeEdit3->setDisplayFormat(QStringLiteral("HH:mm"));
    edNumeroLacre = edit(painel, "edNumeroLacre");
    edtEstabelecimentoOrigem = edit(painel, "edtEstabelecimentoOrigem", {}, true);
    edMeioTransporte = edit(painel, "edMeioTransporte", {}, true);
    edPlaca = edit(painel, "edPlaca", {}, true);
    Memo1 = new Memo(painel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    LblSIF = new Label(QStringLiteral("Nº S.I.F."), painel);
    LblSIF->setObjectName(QStringLiteral("LblSIF"));
    EdtSif = edit(painel, "EdtSif");
    int linha = 0;
    g->addWidget(rgTipoDocumento, linha++, 0, 1, 4);
    // Puts a label and its control side by side in the current row. It sees linha by reference and
    // does not advance it, so two calls can share a row and the code after them must move to the
    // next.
    auto par = [&](const QString& rotulo, QWidget* w, int coluna) {
        g->addWidget(new Label(rotulo, painel), linha, coluna);
        g->addWidget(w, linha, coluna + 1);
    };
    par(QStringLiteral("Série"), edSerie, 0);
    par(QStringLiteral("Graus"), edGrau1, 2);
    g->addWidget(edGrau2, linha++, 4);
    par(QStringLiteral("Vias"), edVias, 0);
    par(QStringLiteral("Hora Lacre"), AdrockDateTimeEdit3, 2);
    ++linha;
    par(QStringLiteral("Nº Lacre"), edNumeroLacre, 0);
    par(QStringLiteral("Placa"), edPlaca, 2);
    ++linha;
    par(QStringLiteral("Meio de Transporte"), edMeioTransporte, 0);
    par(QStringLiteral("Estab. Origem"), edtEstabelecimentoOrigem, 2);
    ++linha;
    g->addWidget(LblSIF, linha, 0);
    g->addWidget(EdtSif, linha++, 1);
    g->addWidget(new Label(QStringLiteral("Observações"), painel), linha++, 0);
    g->addWidget(Memo1, linha, 0, 1, 5);
    C_Global_Form::LayoutTela(*this)->addWidget(painel, 1);

    // The queries are children of the form and are destroyed with it. Only the text is set here;
    // parameters are filled in before each opening.
    auto consulta = [this](const char* nome, const QStringList& sql) {
        auto* q = new plat::db::Query(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->sql.assign(sql);
        return q;
    };
    Q_Relatorio = consulta("Q_Relatorio", sqlRelatorio(false));
    // Serves as a store for the alternative SQL: its lines are copied into Q_Relatorio, the query
    // that is opened and read by the printing code.
    Q_RelatorioMestil = consulta("Q_RelatorioMestil", sqlRelatorio(true));
    Q_Verifica_Imprime_Dados = consulta("Q_Verifica_Imprime_Dados",
                                        {QStringLiteral("SELECT IMPRIME_DADOS_CERTIFICADO FROM KALVO_VEN.PARAMETROS"),
                                         QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    Q_Parametro_Impressao = consulta("Q_Parametro_Impressao",
                                     {QStringLiteral("SELECT NVL(SERIE_CERTIFICADO, '1') SERIE, NVL(GRAUS_CERTIFICADO, '0') GRAUS,"),
                                      QStringLiteral("       NVL(VIAS_CERTIFICADO, 3) VIAS, INFORMAR_NUMERO_SIF"),
                                      QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});

    // Base densities for the forms whose entry gives none; an entry with its own values overrides
    // them for later prints of this dialog too.
    RDprint1.setLinesPerInch(6);
    RDprint1.setCharsPerInch(17);
    RDprint1.setQueue(QStringLiteral("LPT1"));
    RDprint1.setEncoding(plat::report::TextPrinter::Encoding::Ascii);

    // Both buttons share one handler, which tells preview from printing by comparing the sender
    // with B_Visualiza.
    events(B_Visualiza).onClick = [this](QWidget* s) { B_VisualizaClick(s); };
    events(B_Imprime).onClick = [this](QWidget* s) { B_VisualizaClick(s); };
    // The handler already present is kept and runs first, so what it does on showing is not lost
    // when this one takes its place.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    resize(620, 420);
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() = default;

// Reloads the company's parameters at each showing and replaces what was typed in series, degrees
// and copies. CODIGO_EMPRESA must be set by then.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow()
{
    // Closed and reopened so that a changed company takes effect. It stays open afterwards, and
    // imprimeDados reads its row while printing.
    Q_Verifica_Imprime_Dados->close();
    Q_Verifica_Imprime_Dados->param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(CODIGO_EMPRESA);
    Q_Verifica_Imprime_Dados->open();
    Q_Parametro_Impressao->close();
    Q_Parametro_Impressao->param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(CODIGO_EMPRESA);
    Q_Parametro_Impressao->open();
    plat::db::Query& p = *Q_Parametro_Impressao;
    // With no parameter row the three edits keep their current contents.
    if (!p.isEmpty()) {
        edSerie->setText(p.field(QStringLiteral("SERIE")).asString());
        edGrau1->setText(p.field(QStringLiteral("GRAUS")).asString());
        edVias->setValue(p.field(QStringLiteral("VIAS")).asInteger());
    }
    // Only the value 1 shows the S.I.F. number; null, another value or a missing row hides it.
    const bool informa = !p.isEmpty() && !p.field(QStringLiteral("INFORMAR_NUMERO_SIF")).isNull()
                         && p.field(QStringLiteral("INFORMAR_NUMERO_SIF")).asInteger() == 1;
    // Cleared even when hidden, because imprimeBloco adds this text to the origin in either case
    // and would otherwise print the number of an earlier company.
    EdtSif->clear();
    EdtSif->setVisible(informa);
    LblSIF->setVisible(informa);
    // Proposes the number from the company's record; the user can change it in the edit before
    // printing.
    if (informa) {
        plat::db::Query q;
        q.sql.setText(QStringLiteral("SELECT SIF FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(CODIGO_EMPRESA);
        q.open();
        if (!q.isEmpty() && !q.field(0).isNull()) EdtSif->setText(q.field(0).asString());
    }
    p.close();
}

// Runs one print from start to end: type check, SQL choice, query, page size, routine. The page
// size must come before the routine, as the routine derives its column shift from the printer's
// columns.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(QWidget* sender)
{
    if (rgTipoDocumento->itemIndex() < 0) {
        messageDlg(QStringLiteral("Informe o tipo de Documento para imprimir!"), MsgType::Information);
        return;
    }
    const QString guia = U_KALVO::LeConfiguracao(QStringLiteral("imprime_guia_transito")).toString().trimmed();
    const QString certificado = U_KALVO::LeConfiguracao(QStringLiteral("imprime_certificado_inspecao")).toString().trimmed();
    // The replacement lasts as long as the dialog. Both texts use the same NOTA_SAIDA parameter,
    // so the steps below fit either; this one adds CODIGO_PRODUTO_SIF and has no DATA_EMISSAO.
    if (guia == QLatin1String(kGuiaRucal)) Q_Relatorio->sql.assign(Q_RelatorioMestil->sql.lines());
    Q_Relatorio->close();
    // The parameter is named after the note but is compared with SEQUENCIAL_NOTA_SAIDA, so it
    // takes the sequence and not the printed number.
    Q_Relatorio->param(QStringLiteral("NOTA_SAIDA")).setAsInteger(SEQUENCIAL_NOTA_SAIDA);
    Q_Relatorio->open();
    if (Q_Relatorio->isEmpty()) {
        messageDlg(u("Não há produtos para imprimir!"), MsgType::Error);
        plat::abortSilently();
    }
    // Any sender other than B_Visualiza sends the job to the printer.
    RDprint1.setPreview(sender == B_Visualiza);
    // Index 0 is the guide and 1 the certificate, in the order of the items given to
    // rgTipoDocumento. Each type has its own setting and its own table of page sizes.
    if (rgTipoDocumento->itemIndex() == 0) {
        RDprint1.setLines(44);
        RDprint1.setColumns(136);
        aplicarGeometriaGuia(guia);
        chamarRotina(guia, u("Não foi possível executar a impressão da(s) guia(s) de transito!"));
    } else {
        aplicarGeometriaCertificado(certificado);
        chamarRotina(certificado, u("Não foi possível executar a impressão do(s) certificado(s) sanitário!"));
    }
}

// Runs the named routine inside a printer job. The message is shown only when the routine is not
// found.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::chamarRotina(const QString& nome, const QString& mensagem)
{
    RDprint1.openJob();
    // The job is closed whatever the routine does; a routine that cannot be found prints nothing.
    struct Fecha {
        // The destructor runs on each way out: the early return, an exception thrown by the
        // routine, and the normal end after closeJob.
        plat::report::TextPrinter& p;
        ~Fecha() { p.abortJob(); }
    } fecha{RDprint1};
    const TRotinaImpressao* rotina = nullptr;
    // Only the lookup is guarded. An error raised while the routine prints passes on to the caller
    // and is not reported as a missing routine.
    try {
        rotina = &rotinaImpressao(nome);
    } catch (const ErroCarregandoDll&) {
        messageDlg(mensagem, MsgType::Error);
        return;
    }
    (*rotina)(*this);
    QString falha;
    // A failure to deliver the job becomes an exception carrying the printer's text, so it does
    // not go unnoticed.
    if (!RDprint1.closeJob(&falha)) throw std::runtime_error(falha.toStdString());
}

// Sizes the page for a guide and, for the two guides that depend on it, stores in
// layout_comestivel what the first product is. The value stays in the form for the routine.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::aplicarGeometriaGuia(const QString& nome)
{
    if (nome == QLatin1String(kGuiaBrelkan)) {
        layout_comestivel = VerificaProdutoComestivelNaoComestivel();
        const bool comestivel = layout_comestivel == 1;
        // A first product with COMESTIVEL 1 gets 63 lines by 140 columns at 8 lines per inch; any
        // other value gets 44 by 136 at 6. Both use 17 characters per inch.
        aplicar(RDprint1, {kGuiaBrelkan, comestivel ? 63 : 44, comestivel ? 140 : 136, comestivel ? 8 : 6, 17});
        return;
    }
    if (nome == QLatin1String(kGuiaQerdo)) layout_comestivel = VerificaProdutoComestivelNaoComestivel();
    for (const Geometria& g : kGuias)
        if (nome == QLatin1String(g.nome)) {
            aplicar(RDprint1, g);
            return;
        }
    // A guide outside the table gets the common page; its densities stay as they are.
    RDprint1.setLines(44);
    RDprint1.setColumns(136);
}

// Sizes the page for a certificate. One outside the table gets 44 lines, with columns and
// densities left as the printer has them.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::aplicarGeometriaCertificado(const QString& nome)
{
    for (const Geometria& g : kCertificados)
        if (nome == QLatin1String(g.nome)) {
            aplicar(RDprint1, g);
            return;
        }
    RDprint1.setLines(44);
}

// ---- checks and texts ----

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::campo(const char* nome) const
{
    // A closed or empty query and a missing column all give an empty text, so a layout can ask for
    // a column that only one of the two SQL texts returns.
    if (!Q_Relatorio->active() || Q_Relatorio->isEmpty()) return {};
    const plat::db::Field* f = Q_Relatorio->findField(QString::fromLatin1(nome));
    return f ? f->asString() : QString();
}

// Refreshes the _Fim values at each call but decides ImprimeDiversos only while ChecouDiversos is
// false. A routine must clear the flag and set the _Ini values before its first call.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos()
{
    Consignatario_Fim = campo("CONSIGNATARIO");
    Destino_Fim = campo("DESTINO");
    if (ChecouDiversos) return;
    ImprimeDiversos = Consignatario_Fim != Consignatario_Ini && Destino_Fim != Destino_Ini;
    ChecouDiversos = true;
}

// Swaps carriage returns and line feeds for spaces one for one, so the length does not change:
// "A", CR, LF, "B" becomes "A", two spaces, "B".
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(const QString& Line)
{
    QString out = Line;
    const qsizetype n = std::min(Line.trimmed().size(), out.size());
    for (qsizetype i = 0; i < n; ++i)
        if (out[i] == u'\r' || out[i] == u'\n') out[i] = u' ';
    return out;
}

// Returns COMESTIVEL of the note's first item by item number, with null read as 0. Later items are
// not looked at, so one product decides for a mixed note. Items without a product are left out by
// the join.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(P.COMESTIVEL, 0) COMESTIVEL"),
                  QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.ITEM_NOTA I, KALVO_VEN.PRODUTO P"),
                  QStringLiteral(" WHERE NS.NOTA_SAIDA = :NOTA_SAIDA AND NS.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                  QStringLiteral("   AND I.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
                  QStringLiteral(" ORDER BY I.NUMERO_ITEM")});
    // Here the note is found by its printed number and the company, unlike the report query, which
    // uses the sequence. Both members must be set.
    q.param(QStringLiteral("NOTA_SAIDA")).setAsInteger(NOTA_SAIDA);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(CODIGO_EMPRESA);
    q.open();
    if (q.isEmpty()) {
        messageDlg(u("Não há produtos para imprimir!"), MsgType::Error);
        plat::abortSilently();
    }
    return q.field(0).asInteger();
}

// Tells whether the inspection data are printed: only for the value 1. It opens the query itself
// if it is not open yet, so a print does not depend on FormShow having run.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeDados()
{
    plat::db::Query& q = *Q_Verifica_Imprime_Dados;
    if (!q.active()) {
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(CODIGO_EMPRESA);
        q.open();
    }
    return !q.isEmpty() && !q.field(0).isNull() && q.field(0).asInteger() == 1;
}

// Read from the settings at each call, so a change applies to the next print. Anything but
// METODO_C selects the other variant of the layouts.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::metodoC() const
{
    return U_KALVO::LeConfiguracao(QStringLiteral("calculo_faturamento")).toString().trimmed() == u"METODO_C";
}

// All block contents pass through here, which is where the shift in Col is applied; layouts
// therefore give columns of the full-width form. Without the normal flag the text is printed
// compressed.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprime(int linha, int coluna, const QString& texto, bool normal)
{
    if (linha <= 0) return;
    RDprint1.print(linha, Col + coluna, texto,
                   normal ? plat::report::TextPrinter::Style::Normal : plat::report::TextPrinter::Style::Compressed);
}

namespace {

// A limit of 0 means no cut, matching the defaults in Bloco.
QString corte(const QString& t, int n) { return n > 0 ? t.left(n) : t; }

} // namespace

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprime(const Pos& p, const QString& texto, bool normal)
{
    if (p.lin > 0) imprime(p.lin, p.col, texto, normal);
}

// Prints the fixed part of a form from a layout. The routine must have left the query on a row and
// set Total_Peso, Total_Quantidade, ImprimeDiversos, Consignatario_Ini and Col; the other texts
// come from the dialog and the company's parameters.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeBloco(const Bloco& b)
{
    const bool dados = imprimeDados();
    imprime(b.notas, campo("NOTAS"));
    imprime(b.serie, edSerie->text());
    imprime(b.peso, Rotinas::AlinhaDireita(plat::formatFloat(QStringLiteral(",0.000"), Total_Peso), 15));
    imprime(b.quantidade, Rotinas::AlinhaDireita(plat::formatFloat(QStringLiteral(",0.00"), Total_Quantidade), 10));
    imprime(b.graus, edGrau1->text() + u' ' + edGrau2->text());
    imprime(b.embarque, campo("PONTO_EMBARQUE"));
    imprime(b.remetente, campo("REMETENTE"));
    imprime(b.embarcador, corte(campo("EMBARCADOR"), b.corteEmbarcador));
    // A layout with origemSoSemDados skips the origin when inspection data are printed. Otherwise
    // the typed establishment is used if the layout allows it and it is not empty, else the
    // company name followed by the S.I.F. number from the edit.
    if (!b.origemSoSemDados || !dados) {
        const QString origem = campo("ESTABELECIMENTO_ORIGEM") + QStringLiteral("- S.I.F ") + EdtSif->text();
        const QString digitado = edtEstabelecimentoOrigem->text();
        imprime(b.origem, b.origemDoEstabelecimento && !digitado.isEmpty() ? digitado : origem);
    }
    if (dados) {
        imprime(b.cidadeEmpresa, CIDADE);
        imprime(b.nomeEmpresa, corte(NOME_EMPRESA, b.corteNomeEmpresa));
    }
    imprime(b.marca, QString::fromUtf8(b.textoMarca));
    // With the flag off the name may still read "DIVERSOS", since the query itself returns that
    // word when the customers differ.
    if (ImprimeDiversos) imprime(b.consDiversos, QStringLiteral("DIVERSOS"));
    else imprime(b.consNome, Consignatario_Ini);
    if (dados) {
        imprime(b.marcaInspecao, QString::fromUtf8(b.textoMarcaInspecao));
        imprime(b.nomeEmpresaInspecao, NOME_EMPRESA);
    }
    if (dados) imprime(b.transpCom, u("Rodoviário - ") + edMeioTransporte->text());
    else imprime(b.transpSem, edMeioTransporte->text());
    if (ImprimeDiversos) imprime(b.destDiversos, QStringLiteral("DIVERSOS"));
    else imprime(b.destNome, campo("DESTINO"));
    // The time is turned into a fraction of a day for DateTime: 06:00 is 21600 seconds, and 21600
    // / 86400 gives 0.25.
    const QTime hora = AdrockDateTimeEdit3->time();
    imprime(b.horaLacre, plat::DateTime((hora.hour() * 3600 + hora.minute() * 60 + hora.second()) / 86400.0)
                             .format(plat::formatSettings().longTimeFormat));
    imprime(b.numeroLacre, edNumeroLacre->text());
    imprime(b.vias, plat::formatFloat(QStringLiteral("00"), edVias->value()));
    // The place and date line, in the normal style.
    imprime(b.local, Rotinas::AlinhaDireita(campo("CIDADE"), 24) + u',', true);
    // The current day is the default. The issue date replaces it only when the layout asks for it
    // and the column exists and is not null.
    plat::DateTime data = hoje()();
    if (b.dataEmissao && Q_Relatorio->active() && !Q_Relatorio->isEmpty()) {
        const plat::db::Field* emissao = Q_Relatorio->findField(QStringLiteral("DATA_EMISSAO"));
        if (emissao && !emissao->isNull()) data = emissao->asDateTime();
    }
    int ano = 0, mes = 0, dia = 0;
    // Only the month is used from the decoded parts, as the number NomeMes needs; day and year are
    // formatted from the date itself.
    data.decode(ano, mes, dia);
    imprime(b.dia, data.format(QStringLiteral("dd")), true);
    imprime(b.mes, U_KALVO::NomeMes(mes), true);
    imprime(b.ano, data.format(b.anoDoisDigitos ? QStringLiteral("yy") : QStringLiteral("yyyy")), true);
}

// The calculation method is looked up as the block is printed, so the variant follows the setting
// in force at that moment.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario() { imprimeBloco(certificadoSanitario(metodoC())); }
// This certificate and the guide below share one layout, so a change to brisQuel moves both.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioBrisQuel() { imprimeBloco(brisQuel()); }
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoBrisQuel() { imprimeBloco(brisQuel()); }
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoMestil() { imprimeBloco(guiaMestil(metodoC())); }
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoMestilPradovesque()
{
    imprimeBloco(guiaMestilPradovesque(metodoC()));
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoLastraven() { imprimeBloco(guiaLastraven()); }

// ---- registration ----

namespace {

namespace api = fiscal_dialogs::api;

// The dialog for the current row of the opening screen's selected NF-e: its outgoing note and
// company, with the company's name and city as the selection shows them.
class CertificadoInspecao : public api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao {
public:
    // Creates the dialog and fills it from the selected row. With no selection, or no outgoing
    // note for the invoice, it returns early: the dialog can still be shown, but the note's
    // members keep their initial values.
    explicit CertificadoInspecao(U_ControleTipoDocumento::ITelaEDoc& tela)
        : form_(plat::ui::createForm(F_Rel_Nota_Avulsa_Certificado_Inspecao))
    {
        plat::db::DataSet* sel = tela.NFeSelecionada();
        if (!sel || !sel->active() || sel->isEmpty() || sel->eof()) return;
        form_->CODIGO_EMPRESA = sel->field(QStringLiteral("CODIGO_EMPRESA")).asInteger();
        form_->NOME_EMPRESA = sel->field(QStringLiteral("NOME_EMPRESA")).asString();
        form_->CIDADE = sel->field(QStringLiteral("CIDADE")).asString();
        // If an invoice has several outgoing notes, the one with the lowest sequence is taken.
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA FROM KALVO_MAT.NOTA_SAIDA NS"),
                      QStringLiteral(" WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL ORDER BY NS.SEQUENCIAL_NOTA_SAIDA")});
        // Passed as a double, which holds whole numbers exactly up to 2^53, beyond the range of a
        // 32-bit integer.
        q.param(QStringLiteral("ID_NOTA_FISCAL")).setAsFloat(sel->field(QStringLiteral("ID_NOTA_FISCAL")).asFloat());
        q.open();
        if (q.isEmpty()) return;
        form_->SEQUENCIAL_NOTA_SAIDA = q.field(0).asInteger();
        form_->NOTA_SAIDA = q.field(1).asInteger();
    }
    int ShowModal() override { return form_->showModal(); }

private:
    std::unique_ptr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> form_;
};

} // namespace

// Makes the dialog reachable in two ways: as a screen by its name, and as a dialog built for an
// opening screen, which alone fills in company and note. It must run before either registry is
// asked for it.
void registrar()
{
    ScreenRegistry::add(QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao"),
                        [] { return plat::ui::createForm(F_Rel_Nota_Avulsa_Certificado_Inspecao); });
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao::kNome),
                             api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& tela) {
                                 // Each request builds a new object, which the caller owns
                                 // together with the form inside it.
                                 return std::unique_ptr<api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao>(
                                     std::make_unique<CertificadoInspecao>(tela));
                             }));
    // The text printer's previews show in the report preview window.
    plat::report::TextPrinter::setPreviewer([](const plat::report::Document& d) { U_Preview::Visualiza(d); });
}

} // namespace U_Rel_Nota_Avulsa_Certificado_Inspecao
