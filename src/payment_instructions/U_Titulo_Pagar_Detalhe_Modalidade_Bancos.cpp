// Which bank tab, sub-tab, panels, captions and options the payment-instruction editor shows for
// the row's paying bank, layout and modality, the payee, drawer and payer defaults, and the
// clearing of a payee the chosen kind hides. The per-bank rules are tables: each row names the
// codes it applies to, the sub-tab, the payee panels, the tax panels and what more it sets.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <map>
#include <QRegularExpression>
#include <QStringList>
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

using plat::Variant;
using namespace plat::ui;

namespace {

using plat::u;

enum class V : char { Manter, Mostra, Esconde };

// One row of a bank's table. `paineis` names the tax panels shown (the others of the tab are
// hidden); nullptr leaves them. `mais` holds further settings, blank-separated:
//   grid, entradaB         the layout-field grid is built / the bar code is typed ("B")
//   mostra:X esconde:X     control X shown or hidden
//   habilita:X desabilita:X control X enabled or disabled
//   finalidade:V           FINALIDADE_DOC := V
//   seleciona:G:I          item I of the radio group G chosen
//   fgts                   the FGTS collection: the tax sub-tab beside the slip's with only the
//                          FGTS panel while PAGAMENTO_FGTS is 1, else FINALIDADE_DOC := "98"
//   observacao             the Santander observation may be sent
struct Linha {
    const char* codigos;
    const char* subTab;
    V favorecido;
    V dados;
    const char* paineis;
    const char* rotuloPeriodo;
    const char* mais;
};

// A setting that holds for every code: the controls are enabled (or shown) exactly when the
// code is in the list, or, with `exceto`, exactly when it is not.
enum class Acao : char { Habilita, Mostra };
struct Regra {
    const char* controles;
    Acao acao;
    const char* codigos;
    bool exceto;
};

// An option of a radio group enabled exactly when the code is in the list (with `vazio`, also
// for an empty code).
struct Opcao {
    const char* grupo;
    int posicao;
    const char* codigos;
    bool exceto = false;
    bool vazio = false;
};

struct BancoTabela {
    int banco;
    const char* sufixo;
    const char* paginas;
    const char* paineisDaAba;   // the tax panels this tab has, by label
    std::vector<Linha> linhas;
    std::vector<Regra> regras;
    std::vector<Opcao> opcoes;
};

// Tax-panel labels: periodo parcela receita outras ie divida servico honorario codpag referencia
// fgts tipodoc.
QString nomePainel(const QString& rotulo, const QString& s)
{
    if (rotulo == u"periodo") return s == u"Real" ? QStringLiteral("pnlDataExercicio") : u("pnlDataExercicio") + s;
    if (rotulo == u"parcela") return u("pnlParcelaTributo") + s;
    if (rotulo == u"receita") return u("pnlReceitaTributo") + s;
    if (rotulo == u"outras") return u("pnlValorOutrasEntidades") + s;
    if (rotulo == u"ie") return u("pnlIeTributo") + s;
    if (rotulo == u"divida") return u("pnlDividaAtivaTributo") + s;
    if (rotulo == u"servico") return u("pnlTipoServicoTributo") + s;
    if (rotulo == u"honorario") return u("pnlHonorario") + s;
    if (rotulo == u"codpag") return s == u"Itau" ? QStringLiteral("pnlCodigoPagamento") : u("pnlCodigoPagamento") + s;
    if (rotulo == u"referencia") return u("pnlNumReferencia") + s;
    if (rotulo == u"fgts") return u("pnlFGTS") + s;
    if (rotulo == u"tipodoc") return QStringLiteral("pnlTipoDocumentoTribUnb");
    return rotulo;
}
QString rotuloPeriodo(const QString& s) { return s == u"Real" ? QStringLiteral("lblExercicio") : u("lblExercicio") + s; }

const char* const RefSantander = "habilita:lblReferenciaTributoSantander habilita:dbeReferenciaTributoSantander";
const char* const SemRefSantander = "desabilita:lblReferenciaTributoSantander desabilita:dbeReferenciaTributoSantander";

const std::vector<BancoTabela>& Tabelas()
{
    using enum V;
    static const std::vector<BancoTabela> t = {
        {1, "BB", "pgFormaLancBB", "periodo parcela receita outras ie divida fgts",
         {
             {"01 02 03 04 05 10", "TabCreditoCCBB", Mostra, Mostra, nullptr, nullptr, ""},
             {"30 31", "TabDupBancariaBB", Mostra, Mostra, nullptr, nullptr, "grid"},
             {"11", "TabDupBancariaBB", Mostra, Esconde, nullptr, nullptr, "fgts grid"},
             {"16", "TabTributoBB", Esconde, Esconde, "periodo outras", "Exercício (DDMMAAAA)", ""},
             {"17", "TabTributoBB", Esconde, Esconde, "periodo outras", "Exercício (MMAAAA)", ""},
             {"18", "TabTributoBB", Esconde, Esconde, "periodo receita outras", "Exercício (MMAAAA)", ""},
             {"21", "TabTributoBB", Esconde, Esconde, "periodo ie", "Exercício (MMAAAA) / N° Parcela", ""},
             {"22 23 24", "TabTributoBB", Esconde, Esconde, "periodo parcela outras ie divida", "Exercício (MMAAAA)", ""},
         },
         {
             {"dbeCodBancoForn", Acao::Habilita, "10", true},
             {"dbAgFornBB dbDigAgFornBB dbCcFornBB dbDigCcFornBB", Acao::Habilita, "02 10", true},
             {"rgTipoServicoDupBB", Acao::Habilita, "30 31", true},
             {"pnlTipoServPagBB", Acao::Mostra, "04", true},
             {"ckPagFGTSBB", Acao::Mostra, "11", false},
         },
         {{"rgTipoServicoBB", 0, "05", true}}},
        {33, "Santander", "pgFormaLancSantander", "periodo parcela receita outras ie divida servico fgts",
         {
             {"01 05 10", "TabCreditoCCSantander", Mostra, Mostra, nullptr, nullptr,
              "mostra:pnlTipoServicoSantander esconde:pnlTipoContaSantander esconde:pnlCamaraCompensacaoSantander "
              "esconde:pnlFGTSSantander observacao"},
             {"03", "TabCreditoCCSantander", Mostra, Mostra, nullptr, nullptr,
              "mostra:pnlTipoServicoSantander mostra:pnlTipoContaSantander mostra:pnlCamaraCompensacaoSantander "
              "esconde:pnlFGTSSantander observacao"},
             {"20", "TabCreditoCCSantander", Mostra, Mostra, nullptr, nullptr,
              "mostra:pnlTipoServicoSantander esconde:pnlTipoContaSantander esconde:pnlCamaraCompensacaoSantander observacao"},
             {"35", "TabCreditoCCSantander", Mostra, Mostra, nullptr, nullptr,
              "mostra:pnlTipoServicoSantander esconde:pnlTipoContaSantander esconde:pnlCamaraCompensacaoSantander"},
             {"30 31", "TabDupBancariaSantander", Mostra, Mostra, nullptr, nullptr, "grid"},
             {"11", "TabContasTributosComCodigoBarrasSantander", Mostra, Mostra, nullptr, nullptr, "entradaB finalidade:98 grid"},
             {"16", "TabTributoSantander", Esconde, Esconde, "periodo outras servico", "Exercício (\"DDMMAAAA\")", RefSantander},
             {"17", "TabTributoSantander", Esconde, Esconde, "periodo outras servico", "Exercício (\"MMAAAA\")", SemRefSantander},
             {"18", "TabTributoSantander", Esconde, Esconde, "periodo receita outras servico", "Exercício (\"DDMMAAAA\")", ""},
             {"22 23 24", "TabTributoSantander", Esconde, Esconde, "periodo parcela ie divida servico", "Exercício (\"MMAAAA\")", ""},
             {"25 26 27", "TabIpvaSantander", Esconde, Esconde, nullptr, nullptr, ""},
         },
         {},
         {}},
        {341, "Itau", "pgFormaLancItau", "periodo parcela receita outras ie divida servico honorario codpag referencia",
         {
             {"01 02 03 05 06 07 10 41 43 60", "TabCreditoCCItau", Mostra, Mostra, nullptr, nullptr, ""},
             {"13 19 28", "TabDupBancariaItau", Mostra, Mostra, nullptr, nullptr, "esconde:pnlPagadorItau grid"},
             {"30 31", "TabDupBancariaItau", Mostra, Mostra, nullptr, nullptr, "mostra:pnlPagadorItau grid"},
             {"16", "TabTributoItau", Mostra, Esconde, "periodo outras servico codpag referencia", "Exercício (DDMMAAAA)", ""},
             {"17", "TabTributoItau", Mostra, Esconde, "periodo outras servico", "Exercício (MMAAAA)", ""},
             {"18", "TabTributoItau", Mostra, Esconde, "periodo receita outras servico", "Exercício (DDMMAAAA)", ""},
             {"22", "TabTributoItau", Mostra, Esconde, "periodo parcela ie divida honorario servico", "Exercício (MMAAAA)", ""},
             {"25 27", "TabIpvaItau", Mostra, Esconde, nullptr, nullptr, ""},
             {"45", "tbPIX", Manter, Manter, nullptr, nullptr,
              "habilita:cxTipoChave habilita:memoChave desabilita:memoQRCode seleciona:cxDBRG_itau_pix:2"},
             {"47", "tbPIX", Manter, Manter, nullptr, nullptr,
              "desabilita:cxTipoChave desabilita:memoChave habilita:memoQRCode seleciona:cxDBRG_itau_pix:2"},
         },
         {
             {"dbAgFornItau dbDigAgFornItau dbCcFornItau dbDigCcFornItau lblAgFornItau lblDigAgFornItau lblContaFornItau "
              "lblDigContaFornItau",
              Acao::Habilita, "02 10", true},
         },
         {
             {"rgTipoServicoItau", 0, "01 02 03 05 10 41"},
             {"rgTipoServicoItau", 1, "01 02 03 10 41"},
             {"rgTipoServicoItau", 2, "01 02 03 05 06 07 10 13 30 31 41 43"},
             {"rgTipoServicoItau", 3, "16 17 18 19 21 22 25 27 28 29"},
             {"rgTipoServicoItau", 4, "01 02 03 10 41 60"},
             {"rgTipoServicoItau", 5, "01 02 03 05 10 41"},
             {"rgTipoServicoItau", 6, "01 02 03 10 41"},
             {"rgTipoServicoItau", 7, "01 02 03 10 41"},
             {"rgTipoServicoItau", 8, "01 02 03 05 10 41"},
             {"rgTipoServicoItau", 9, "01 02 03 05 06 07 10 13 30 31 41 43"},
             {"rgTipoServicoDupItau", 0, "13 30 31"},
             {"rgTipoServicoDupItau", 1, "13 30 31"},
             {"rgTipoServicoDupItau", 2, "19 28"},
         }},
        {356, "Real", "pgFormaLancReal", "periodo parcela receita outras ie divida servico fgts",
         {
             {"01 02 03 10", "TabCreditoCCReal", Mostra, Mostra, nullptr, nullptr, "esconde:pnlDataExercicio esconde:pnlFGTSReal"},
             {"20 41 43", "TabCreditoCCReal", Mostra, Mostra, nullptr, nullptr, ""},
             {"30 31", "TabDupBancariaReal", Mostra, Mostra, nullptr, nullptr, "grid"},
             {"11", "TabDupBancariaReal", Mostra, Esconde, nullptr, nullptr, "fgts grid"},
             {"16", "TabTributoReal", Esconde, Esconde, "periodo outras servico", "Exercício (\"DDMMAAAA\")",
              "habilita:lblReferenciaTributo habilita:dbeReferenciaTributo"},
             {"17", "TabTributoReal", Esconde, Esconde, "periodo outras servico", "Exercício (\"MMAAAA\")",
              "desabilita:lblReferenciaTributo desabilita:dbeReferenciaTributo"},
             {"18", "TabTributoReal", Esconde, Esconde, "periodo receita outras servico", "Exercício (\"DDMMAAAA\")", ""},
             {"19", "TabTributoReal", Esconde, Esconde, "servico", nullptr, ""},
             {"22 23 24", "TabTributoReal", Esconde, Esconde, "periodo parcela ie divida servico", "Exercício (\"MMAAAA\")", ""},
             {"25 26 27", "TabIpvaReal", Esconde, Esconde, nullptr, nullptr, ""},
         },
         {
             {"dbeCodBancoFornReal psqBancoReal1", Acao::Habilita, "01", true},
             {"dbCcFornReal dbDigCcFornReal", Acao::Habilita, "02 10", true},
             {"rgTipoServicoDupReal", Acao::Habilita, "30 31", true},
             {"ckPagFGTSReal", Acao::Mostra, "11", false},
             {"pnlParcelaIpvaReal", Acao::Mostra, "27", true},
         },
         {}},
        {409, "Unb", "pgFormaLancUnb", "periodo receita outras servico tipodoc",
         {
             {"01 02 03 04", "TabCreditoCCUnb", Mostra, Mostra, nullptr, nullptr, ""},
             {"30 31", "TabDupBancariaUnb", Mostra, Mostra, nullptr, nullptr, "grid"},
             {"05", "TabTributoUnb", Mostra, Esconde, "periodo outras servico", "Exercício (AAAAMMDD)",
              "desabilita:lblReferenciaTributoUnb desabilita:dbeReferenciaTributoUnb"},
             {"06", "TabTributoUnb", Mostra, Esconde, "periodo outras servico", "Exercício (AAAAMMDD)",
              "habilita:lblReferenciaTributoUnb habilita:dbeReferenciaTributoUnb"},
             {"07", "TabTributoUnb", Mostra, Esconde, "periodo outras servico tipodoc", "Exercício (AAAAMM)",
              "habilita:lblReferenciaTributoUnb habilita:dbeReferenciaTributoUnb"},
         },
         {
             {"pnlReceitaTributoUnb", Acao::Mostra, "05", false},
             {"psqCodPagGPSUnb", Acao::Mostra, "07", false},
         },
         {
             {"rgCamaraCompensacaoUnb", 2, "01"},
             {"rgTipoServicoUnb", 0, "01 02"},
             {"rgTipoServicoUnb", 1, "01 02"},
             {"rgTipoServicoUnb", 2, "01 02"},
             {"rgTipoServicoUnb", 3, "01 02"},
             {"rgTipoServicoUnb", 4, "04", false, true},
             {"rgTipoServicoUnb", 5, "04", false, true},
         }},
        {237, "Bradesco", "pgFormaLancBradesco", "periodo parcela receita outras ie divida servico honorario codpag referencia",
         {
             {"01 02 03 04 05 10 41 43", "TabCreditoCCBradesco", Mostra, Mostra, nullptr, nullptr, ""},
             {"19 30 31", "TabDupBancariaBradesco", Mostra, Mostra, nullptr, nullptr, "grid"},
             {"11", "TabContasTributosComCodigoBarras", Mostra, Mostra, nullptr, nullptr, "entradaB"},
             {"16", "TabTributoBradesco", Mostra, Esconde, "periodo outras servico codpag referencia", "Exercício (DDMMAAAA)", ""},
             {"17", "TabTributoBradesco", Mostra, Esconde, "periodo outras servico", "Exercício (MMAAAA)", ""},
             {"18", "TabTributoBradesco", Mostra, Esconde, "periodo receita outras servico", "Exercício (DDMMAAAA)", ""},
             {"22", "TabTributoBradesco", Mostra, Esconde, "periodo parcela ie divida honorario servico", "Exercício (MMAAAA)", ""},
             {"25 27", "TabIpvaBradeco", Mostra, Esconde, nullptr, nullptr, ""},
             {"45", "TabPix", Manter, Manter, nullptr, nullptr,
              "habilita:cxDBRG_tipo_chave_pix habilita:DBM_chave_pix desabilita:DBM_pix_qrcode seleciona:cxDBRG_tipo_do_pagamento:0"},
             {"47", "TabPix", Manter, Manter, nullptr, nullptr,
              "desabilita:cxDBRG_tipo_chave_pix desabilita:DBM_chave_pix habilita:DBM_pix_qrcode seleciona:cxDBRG_tipo_do_pagamento:0"},
         },
         {
             {"dbAgFornBradesco dbDigAgFornBradesco dbCcFornBradesco dbDigCcFornBradesco lblAgFornBradesco lblDigAgFornBradesco "
              "lblContaFornBradesco lblDigContaFornBradesco",
              Acao::Habilita, "02 10", true},
         },
         {
             {"rgTipoServicoBradesco", 0, "01 02 03 05 10 41"},
             {"rgTipoServicoBradesco", 1, "01 02 03 10 41"},
             {"rgTipoServicoBradesco", 2, "01 02 03 05 10 30 31 41 43"},
             {"rgTipoServicoBradesco", 3, "16 17 18 19 21 22 25 27"},
             {"rgTipoServicoBradesco", 4, "01 02 03 04 10 41"},
             {"rgTipoServicoBradesco", 5, "01 02 03 05 10 41"},
             {"rgTipoServicoBradesco", 6, "01 02 03 10 41"},
             {"rgTipoServicoBradesco", 7, "01 02 03 10 41"},
             {"rgTipoServicoBradesco", 8, "01 02 03 05 10 41"},
             {"rgTipoServicoBradesco", 9, "01 02 03 05 06 10 30 31 41 43"},
             {"rgTipoServicoDupBradesco", 0, "30 31"},
             {"rgTipoServicoDupBradesco", 1, "13 30 31"},
             {"rgTipoServicoDupBradesco", 2, "19 28"},
         }},
        {745, "Ctb", "pgFormaLancCtb", "",
         {
             {"071 072 073 083", "TabCreditoCCCtb", Mostra, Mostra, nullptr, nullptr, ""},
             {"081", "TabDupBancariaCtb", Mostra, Mostra, nullptr, nullptr, "grid"},
         },
         {{"pnlFilialCCCtb", Acao::Mostra, "073", false}},
         {}},
    };
    return t;
}

// Bradesco with the PagFor layout: the page of each code, its caption and what it sets.
struct LinhaPagFor {
    const char* codigo;
    int pagina;               // position in PageControl2
    const char* legenda;      // nullptr: unchanged
    int valorSoLeitura;       // -1 unchanged
    int tipoDocumento;        // shown (1), hidden (0), unchanged (-1)
    int horaSaldo;            // shown (1), hidden (0), unchanged (-1)
    bool titularidade;        // ownership and purposes enabled, the ownership rule run
    bool limpaInstrucao;
    const char* tipoDocumentoNovo;
    const char* campoLivreNovo;
    bool bancoBoleto;         // the slip's bank look-up when the supplier bank is set
    bool painel14;            // Panel14 shown only for another bank's slip
};
const std::vector<LinhaPagFor>& PaginasPagFor()
{
    static const std::vector<LinhaPagFor> t = {
        {"01", 0, "Crédito em Conta Corrente", 0, 1, 0, false, true, "05", nullptr, false, false},
        {"02", 3, nullptr, 1, -1, -1, false, false, nullptr, nullptr, false, false},
        {"03", 1, "DOC - Documento de Ordem de Crédito", 0, -1, 0, true, false, nullptr, nullptr, false, false},
        {"05", 0, "Crédito em Conta Corrente Real Time", 0, 0, 1, false, false, nullptr, nullptr, false, false},
        {"07", 1, "TED CIP", 1, -1, 1, true, false, nullptr, "C", false, false},
        {"08", 1, "TED STR", 0, -1, 1, true, false, nullptr, nullptr, false, false},
        {"30", 4, "Rastreamento de Titulos (DDA)", -1, -1, -1, false, false, nullptr, nullptr, false, true},
        {"31", 2, nullptr, 1, -1, -1, false, false, nullptr, nullptr, true, false},
    };
    return t;
}

// HSBC: the page of each code, its caption and the state of its fields. The account fields are
// agency, agency digit, account, account digit: E editable, L read-only.
struct LinhaHSBC {
    const char* codigo;
    int pagina;   // 1 credit, 2 settlement
    const char* legenda;
    int finalidade;       // editable (1), read-only (0), unchanged (-1)
    const char* contas;   // nullptr: unchanged
    int valor;            // editable (1), unchanged (-1)
    int inss;             // shown (1), hidden (0), unchanged (-1)
    bool bancoBoleto;
};
const std::vector<LinhaHSBC>& PaginasHSBC()
{
    static const std::vector<LinhaHSBC> t = {
        {"01", 1, "Crédito em Conta Corrente", 1, "EEEE", 1, 0, false},
        {"02", 1, "Crédito Administrativo", 1, "EELL", 1, 0, false},
        {"03", 1, "DOC - Documento de Ordem de Crédito", 1, "EEEE", 1, 0, false},
        {"05", 1, "Crédito em Conta Poupança", 1, "LLEE", 1, 0, false},
        {"07", 1, "Emissão de Cheque Salário", 1, "LLLL", -1, 0, false},
        {"34", 1, "Arrecadação de Tributos Federeais", 0, "LLLL", -1, 1, false},
        {"30", 2, "Liquidação de Títulos em Carteira de Cobrança no HSBC", -1, nullptr, -1, -1, true},
        {"31", 2, "Liquidação de Títulos em Carteira em outros Bancos", -1, nullptr, -1, -1, true},
    };
    return t;
}

// The controls whose visibility tells whether a new row keeps its payee name and document.
struct Favorecido {
    int banco;
    int leiaute;   // 237 only: 1 CNAB 240, 0 another, -1 any
    const char* nome;
    const char* documento;
};
const std::vector<Favorecido>& FavorecidoPorBanco()
{
    static const std::vector<Favorecido> t = {
        {1, -1, "pnlFavorecidoBB", "pnlDadosFavorecidoBB"},
        {33, -1, "pnlFavorecidoSantander", "pnlDadosFavorecidoSantander"},
        {41, -1, "PnlBanrisulFavorecido", "PnlBanrisulFavorecido"},
        {237, 0, "TabBradesco", "TabBradesco"},
        {237, 1, "pnlDadosFavorecidoBradesco", "pnlDadosFavorecidoBradesco"},
        {341, -1, "pnlFavorecidoItau", "pnlDadosFavorecidoItau"},
        {356, -1, "pnlFavorecidoReal", "pnlDadosFavorecidoReal"},
        {399, -1, "TabHSBC", "TabHSBC"},
        {409, -1, "pnlFavorecidoUnb", "pnlDadosFavorecidoUnb"},
        {422, -1, "PnlSafraFavorecido", "PnlSafraFavorecido"},
        {637, -1, "pnlSofisaFavorecido", "pnlSofisaFavorecido"},
        {745, -1, "pnlFavorecidoCtb", "pnlDadosFavorecidoCtb"},
        {756, -1, "PnlFavorecidoCPF_CNPJSicoob", "PnlFavorecidoCPF_CNPJSicoob"},
    };
    return t;
}

QStringList palavras(const char* s) { return QString::fromUtf8(s ? s : "").split(u' ', Qt::SkipEmptyParts); }

// The sub-tab chosen: the active page of its control and the only one with a tab.
void escolheSubAba(PageControl* pc, TabSheet* aba)
{
    if (!pc || !aba) return;
    for (TabSheet* s : pc->sheets()) pc->setTabVisible(s, s == aba);
    pc->setActivePage(aba);
}

void somenteLeitura(QWidget* w, bool leitura, bool menu)
{
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(leitura);
    else if (auto* g = dynamic_cast<DbRadioGroup*>(w)) g->readOnly = leitura;
    setColor(w, leitura ? (menu ? colorFromName(QStringLiteral("clMenu")) : colors::btnFace()) : colors::window());
}

} // namespace

bool NaLista(const QString& codigo, const char* lista)
{
    if (codigo.isEmpty() || !lista) return false;
    const QString l = QString::fromLatin1(lista);
    for (const QString& c : l.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts))
        if (c == codigo) return true;
    return false;
}

QStringList NomesDaConfiguracao()
{
    QStringList n;
    for (const BancoTabela& b : Tabelas()) {
        n << QString::fromLatin1(b.paginas);
        const QString s = QString::fromLatin1(b.sufixo);
        for (const QString& p : palavras(b.paineisDaAba)) n << nomePainel(p, s);
        for (const Linha& l : b.linhas) {
            n << QString::fromLatin1(l.subTab);
            if (l.rotuloPeriodo) n << rotuloPeriodo(s);
            for (const QString& m : palavras(l.mais))
                if (m.contains(u':') && !m.startsWith(u"finalidade")) n << m.section(u':', 1, 1);
        }
        for (const Regra& r : b.regras) n << palavras(r.controles);
        for (const Opcao& o : b.opcoes) n << QString::fromLatin1(o.grupo);
    }
    for (const Favorecido& f : FavorecidoPorBanco()) n << QString::fromLatin1(f.nome) << QString::fromLatin1(f.documento);
    n << QStringLiteral("PageControl2") << QStringLiteral("PageControl3") << QStringLiteral("Panel14") << QStringLiteral("pnlObservacao");
    n.removeDuplicates();
    return n;
}

// ---- the bank tab ----

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco()
{
    plat::db::Query* l = linha();
    const bool aberta = l && l->active();
    const int b = aberta ? banco() : -1;
    const bool cnab240 = leiaute_pagfor_ == u"CNAB 240";
    const struct { TabSheet* aba; bool mostra; } abas[] = {
        {TabBrasil, b == 1},        {TabSantander, b == 33},  {tabBanrisul, b == 41},
        {TabBradesco, b == 237 && !cnab240}, {TabBradescoCNAB240, b == 237 && cnab240},
        {TabItau, b == 341},        {TabReal, b == 356},      {TabHSBC, b == 399},
        {TabUnibanco, b == 409},    {TabCitibank, b == 745},  {tabSofisa, b == 637},
        {TbSSicoob, b == 756},      {tabSafra, b == 422},
    };
    for (const auto& a : abas) PageControl1->setTabVisible(a.aba, a.mostra);
    for (const auto& a : abas)
        if (a.mostra) PageControl1->setActivePage(a.aba);
    V_ModalidadePagamento.clear();
    if (b == 41 || b == 422 || b == 637 || b == 756) AbreConsultasBanco();
    AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PageControl1Change() { AjustaTelaModalidade(); }

// ---- the set-up ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaTelaModalidade()
{
    plat::db::Query* l = linha();
    if (!l || !l->active()) return;
    if (auto* pc = ctl<PageControl>("pgFormaLancBradesco"))
        if (auto* p = ctl<TabSheet>("TabPix")) pc->setTabVisible(p, false);
    if (auto* o = ctl<QWidget>("pnlObservacao")) o->setVisible(false);
    observacao_ = false;

    const int b = banco();
    const QString c = modalidade();
    const bool cnab240 = leiaute_pagfor_ == u"CNAB 240";
    const BancoTabela* tabela = nullptr;
    if (b != 237 || cnab240)
        for (const BancoTabela& t : Tabelas())
            if (t.banco == b) tabela = &t;

    if (b == 33) ajustaSantander();
    if (tabela) {
        const QString s = QString::fromLatin1(tabela->sufixo);
        auto* pc = ctl<PageControl>(tabela->paginas);
        for (const Linha& lin : tabela->linhas) {
            if (!NaLista(c, lin.codigos)) continue;
            escolheSubAba(pc, ctl<TabSheet>(lin.subTab));
            if (b == 33) {
                // The Santander captions: the selector's text, the tax pages after their prefix.
                auto* combo = ctl<DbComboBox>("dbFormaLancamentoSantander");
                QString t = combo ? combo->currentText() : QString();
                if (t.isEmpty()) t = texto("DESCRICAO_MODALIDADE");
                const QString sub = QString::fromLatin1(lin.subTab);
                if (sub == u"TabTributoSantander" || sub == u"TabIpvaSantander")
                    t = u("Tributos e Impostos SEM código de barras - ") + t;
                if (auto* a = ctl<TabSheet>(lin.subTab); a && pc) pc->setTabText(pc->indexOf(a), t);
            }
            auto vis = [this](const QString& nome, V v) {
                if (v == V::Manter) return;
                if (auto* w = ctl<QWidget>(nome)) w->setVisible(v == V::Mostra);
            };
            vis(u("pnlFavorecido") + s, lin.favorecido);
            vis(u("pnlDadosFavorecido") + s, lin.dados);
            if (lin.paineis) {
                const QStringList mostra = palavras(lin.paineis);
                for (const QString& p : palavras(tabela->paineisDaAba))
                    if (auto* w = ctl<QWidget>(nomePainel(p, s))) w->setVisible(mostra.contains(p));
            }
            if (lin.rotuloPeriodo)
                if (auto* r = ctl<QLabel>(rotuloPeriodo(s))) r->setText(u(lin.rotuloPeriodo));
            for (const QString& m : palavras(lin.mais)) {
                const QString acao = m.section(u':', 0, 0), alvo = m.section(u':', 1, 1);
                if (acao == u"grid") MontaGridCamposBoleto();
                else if (acao == u"entradaB") AlternaCodBarraLinhaDigitavel(QStringLiteral("B"));
                else if (acao == u"mostra" || acao == u"esconde") {
                    if (auto* w = ctl<QWidget>(alvo)) w->setVisible(acao == u"mostra");
                } else if (acao == u"habilita" || acao == u"desabilita") {
                    if (auto* w = ctl<QWidget>(alvo)) w->setEnabled(acao == u"habilita");
                } else if (acao == u"finalidade") {
                    define("FINALIDADE_DOC", alvo);
                } else if (acao == u"seleciona") {
                    if (auto* g = ctl<RadioGroup>(alvo)) g->setItemIndex(m.section(u':', 2, 2).toInt());
                } else if (acao == u"observacao") {
                    observacao_ = true;
                } else if (acao == u"fgts") {
                    const bool fgts = numero("PAGAMENTO_FGTS") == 1;
                    if (auto* trib = ctl<TabSheet>(u("TabTributo") + s); trib && pc) pc->setTabVisible(trib, fgts);
                    for (const QString& p : palavras(tabela->paineisDaAba))
                        if (auto* w = ctl<QWidget>(nomePainel(p, s))) w->setVisible(fgts && p == u"fgts");
                    if (!fgts) define("FINALIDADE_DOC", QStringLiteral("98"));
                }
            }
        }
        for (const Regra& r : tabela->regras) {
            const bool sim = NaLista(c, r.codigos) != r.exceto;
            for (const QString& nome : palavras(r.controles))
                if (auto* w = ctl<QWidget>(nome)) {
                    if (r.acao == Acao::Habilita) w->setEnabled(sim);
                    else w->setVisible(sim);
                }
        }
        for (const Opcao& o : tabela->opcoes)
            if (auto* g = ctl<RadioGroup>(o.grupo)) {
                const bool sim = (NaLista(c, o.codigos) != o.exceto) || (o.vazio && c.isEmpty());
                g->setItemEnabled(o.posicao, sim);
                g->update();
            }
        if (b == 745)
            if (auto* pc745 = ctl<PageControl>("pgFormaLancCtb"); pc745 && pc745->tabVisible(ctl<TabSheet>("TabCreditoCCCtb")))
                dbeFilialCitiBankExit();
    } else if (b == 237) {
        // The PagFor layout: the page of the code.
        for (const LinhaPagFor& p : PaginasPagFor()) {
            if (c != QString::fromLatin1(p.codigo)) continue;
            auto* pc2 = ctl<PageControl>("PageControl2");
            const QList<TabSheet*> folhas = pc2->sheets();
            TabSheet* pagina = folhas.value(p.pagina);
            for (TabSheet* f : folhas) pc2->setTabVisible(f, f == pagina);
            pc2->setActivePage(pagina);
            if (c != u"01") pc2->setVisible(true);
            if (p.legenda) pc2->setTabText(p.pagina, u(p.legenda));
            if (p.tipoDocumentoNovo && inserindo()) define("TIPO_DOCUMENTO", QString::fromLatin1(p.tipoDocumentoNovo));
            if (p.campoLivreNovo && inserindo()) define("CAMPO_LIVRE", QString::fromLatin1(p.campoLivreNovo));
            if (p.painel14)
                if (auto* p14 = ctl<QWidget>("Panel14"))
                    p14->setVisible(!vazio("CODIGO_BANCO_FORNECEDOR") && numero("CODIGO_BANCO_FORNECEDOR") != 237);
        }
    } else if (b == 41) {
        AjustaTelaBanrisul();
        LimpaCamposBanrisul();
    } else if (b == 422) {
        AjustaTelaSafra();
        LimpaCamposSafra();
    } else if (b == 637) {
        AjustaTelaSofisa();
        LimpaCamposSofisa();
    } else if (b == 756) {
        AjustaTelaSicoob();
        LimpaCamposSicoob();
    }
    if (b == 33)
        if (auto* o = ctl<QWidget>("pnlObservacao")) o->setVisible(observacao_);
    padroes();
    limpaFavorecidoOculto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ajustaSantander()
{
    PageControl1->setActivePage(TabSantander);
    const bool livre = modalidade() != u"01" && [this] {
        const Variant f = doTitulo("CODIGO_FAVORECIDO");
        return f.isEmptyOrNull() || f.toDouble() == 0;
    }();
    for (const char* n : {"dbeCodBancoFornSantander", "psqBancoSantander1"})
        if (auto* w = ctl<QWidget>(n)) w->setEnabled(livre);
}

// ---- the pages of the Bradesco (PagFor) and HSBC tabs at show time and on a new choice ----

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraPaginaPagFor()
{
    const QString c = modalidade();
    for (const LinhaPagFor& p : PaginasPagFor()) {
        if (c != QString::fromLatin1(p.codigo)) continue;
        auto* pc2 = ctl<PageControl>("PageControl2");
        pc2->setVisible(true);
        const QList<TabSheet*> folhas = pc2->sheets();
        TabSheet* pagina = folhas.value(p.pagina);
        for (TabSheet* f : folhas) pc2->setTabVisible(f, f == pagina);
        pc2->setActivePage(pagina);
        if (p.legenda) pc2->setTabText(p.pagina, u(p.legenda));
        if (p.limpaInstrucao) define("INSTRUCAO", QString());
        if (p.tipoDocumento >= 0)
            for (const char* n : {"rgTipoDocumentoCC", "lblTipoDocumentoCC"})
                if (auto* w = ctl<QWidget>(n)) w->setVisible(p.tipoDocumento == 1);
        if (p.horaSaldo >= 0) {
            const char* hora = p.pagina == 0 ? "AdrockDBDateTimeEdit3" : "AdrockDBDateTimeEdit4";
            const char* rotulo = p.pagina == 0 ? "lblHoraConsultaSaldoCC" : "lblHoraConsultaSaldoDoc";
            for (const char* n : {hora, rotulo})
                if (auto* w = ctl<QWidget>(n)) w->setVisible(p.horaSaldo == 1);
        }
        if (p.valorSoLeitura >= 0) somenteLeitura(ctl<QWidget>("DBEdit1"), p.valorSoLeitura == 1, false);
        if (p.titularidade) {
            for (const char* n : {"AdrockRadioGroup2", "AdrockRadioGroup3", "AdrockRadioGroup4"})
                if (auto* w = ctl<QWidget>(n)) w->setEnabled(true);
            AdrockRadioGroup2Click();
        }
        if (p.tipoDocumentoNovo && inserindo()) define("TIPO_DOCUMENTO", QString::fromLatin1(p.tipoDocumentoNovo));
        if (p.campoLivreNovo && inserindo()) define("CAMPO_LIVRE", QString::fromLatin1(p.campoLivreNovo));
        if (p.bancoBoleto && numero("CODIGO_BANCO_FORNECEDOR") > 0) edBancoExit();
        if (p.painel14)
            if (auto* p14 = ctl<QWidget>("Panel14"))
                p14->setVisible(!vazio("CODIGO_BANCO_FORNECEDOR") && numero("CODIGO_BANCO_FORNECEDOR") != 237);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraPaginaHSBC()
{
    const QString c = modalidade();
    for (const LinhaHSBC& h : PaginasHSBC()) {
        if (c != QString::fromLatin1(h.codigo)) continue;
        auto* pc3 = ctl<PageControl>("PageControl3");
        pc3->setVisible(true);
        TabSheet* pagina = ctl<TabSheet>(h.pagina == 1 ? "TabSheet1" : "TabSheet2");
        for (TabSheet* f : pc3->sheets()) pc3->setTabVisible(f, f == pagina);
        pc3->setActivePage(pagina);
        pc3->setTabText(pc3->indexOf(pagina), u(h.legenda));
        if (h.finalidade >= 0) somenteLeitura(ctl<QWidget>("rgTipoServicoHSBC"), h.finalidade == 0, true);
        if (h.contas) {
            const char* const campos[] = {"DBEdit7", "DBEdit8", "DBEdit9", "DBEdit10"};
            for (int i = 0; i < 4; ++i) somenteLeitura(ctl<QWidget>(campos[i]), h.contas[i] == 'L', true);
        }
        if (h.valor == 1) somenteLeitura(ctl<QWidget>("DBEdit3"), false, true);
        if (h.inss >= 0)
            for (const char* n : {"Label21", "DBEdit11", "SpeedButton9", "DBText3"})
                if (auto* w = ctl<QWidget>(n)) w->setVisible(h.inss == 1);
        if (h.bancoBoleto && numero("CODIGO_BANCO_FORNECEDOR") > 0) DBEdit13Exit();
    }
}

// ---- the payee, drawer and payer defaults ----

void TF_Titulo_Pagar_Detalhe_Modalidade::padroes()
{
    if (!editando()) return;
    if (inserindo() && vazio("RAZAO_SOCIAL_FAVORECIDO")) define("RAZAO_SOCIAL_FAVORECIDO", doTitulo("RAZAO_SOCIAL_FORNECEDOR"));
    Q_EmpresaLocal->close();
    const Variant empresa = doTitulo("CODIGO_EMPRESA_LOCAL");
    Q_EmpresaLocal->params.byName(QStringLiteral("codigo_empresa")).setValue(empresa.isEmptyOrNull() ? Variant::null()
                                                                                                  : Variant(empresa.toDouble()));
    Q_EmpresaLocal->open();
    if (vazio("RAZAO_SOCIAL_SACADOR")) define("RAZAO_SOCIAL_SACADOR", campo("RAZAO_SOCIAL_FAVORECIDO"));
    if (!Q_EmpresaLocal->isEmpty() && vazio("RAZAO_SOCIAL_PAGADOR")) {
        define("RAZAO_SOCIAL_PAGADOR", Q_EmpresaLocal->field(QStringLiteral("razao_social")).value());
        define("TIPO_PESSOA_PAGADOR", Q_EmpresaLocal->field(QStringLiteral("tipo_pessoa")).value());
        define("CNPJ_CPF_PAGADOR", Q_EmpresaLocal->field(QStringLiteral("cgc")).value());
    }
    if (inserindo() && vazio("CNPJ_CPF_FAVORECIDO")) {
        define("TIPO_PESSOA_FAVORECIDO", doTitulo("TIPO_PESSOA_FORNECEDOR"));
        define("CNPJ_CPF_FAVORECIDO", doTitulo("CGC_FORNECEDOR"));
    }
    if (vazio("CNPJ_CPF_SACADOR")) {
        define("TIPO_PESSOA_SACADOR", campo("TIPO_PESSOA_FAVORECIDO"));
        define("CNPJ_CPF_SACADOR", campo("CNPJ_CPF_FAVORECIDO"));
    }
    const Variant outro = doTitulo("CODIGO_FAVORECIDO");
    if (inserindo() && !outro.isEmptyOrNull() && outro.toDouble() != 0) favorecidoDeOutro();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::favorecidoDeOutro()
{
    define("TIPO_PESSOA_FAVORECIDO", doTitulo("TIPO_PESSOA_FAVORECIDO_CCE"));
    const Variant cgc = doTitulo("CGC_FAVORECIDO");
    define("CNPJ_CPF_FAVORECIDO", cgc.isEmptyOrNull() ? Variant::null() : Variant(cgc.toString()));
    define("CODIGO_BANCO_FORNECEDOR", doTitulo("CODIGO_BANCO_FAVORECIDO_CCE"));
    define("CODIGO_AGENCIA_FORNECEDOR", doTitulo("AGENCIA_FAVORECIDO_CCE"));
    define("CONTA_CORRENTE_FORNECEDOR", doTitulo("CONTA_FAVORECIDO_CCE"));
    define("DIGITO_AGENCIA_FORNECEDOR", doTitulo("DIGITO_AGENCIA_CCE"));
    define("DIGITO_CONTA_FORNECEDOR", doTitulo("DIGITO_CONTA_FAVORECIDO_CCE"));
    define("RAZAO_SOCIAL_FAVORECIDO", doTitulo("RAZAO_FAVORECIDO"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::limpaFavorecidoOculto()
{
    if (!inserindo()) return;
    const int b = banco();
    const int cnab = leiaute_pagfor_ == u"CNAB 240" ? 1 : 0;
    for (const Favorecido& f : FavorecidoPorBanco()) {
        if (f.banco != b || (f.leiaute >= 0 && f.leiaute != cnab)) continue;
        auto oculto = [this](const char* nome) {
            if (auto* aba = ctl<TabSheet>(nome); aba && PageControl1->indexOf(aba) >= 0) return !PageControl1->tabVisible(aba);
            QWidget* w = ctl<QWidget>(nome);
            return w && w->isHidden();
        };
        if (!vazio("RAZAO_SOCIAL_FAVORECIDO") && oculto(f.nome)) define("RAZAO_SOCIAL_FAVORECIDO", Variant::null());
        if (!vazio("CNPJ_CPF_FAVORECIDO") && oculto(f.documento)) {
            define("TIPO_PESSOA_FAVORECIDO", Variant::null());
            define("CNPJ_CPF_FAVORECIDO", Variant::null());
        }
        return;
    }
}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
