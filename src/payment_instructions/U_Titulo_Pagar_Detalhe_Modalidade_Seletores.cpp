// The modality selectors of the payment-instruction editor: the entries of each bank's fixed list
// with the code each stores and what choosing it writes into the row, the Banco do Brasil
// mapping, the Santander payee-bank restore and observation warning, the PIX entries, the
// database-driven selectors, the layout choices and the DOC/TED type of the Bradesco PagFor tab.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include <map>
#include "frame/U_KALVO.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

using plat::Variant;
using namespace plat::ui;

namespace {

using plat::u;

// What choosing an entry writes, besides its code.
enum Efeito : unsigned {
    // Bits are combined with | in a list entry. aplica carries out those that only write fields.
    // SemFavorecido is handled by the Real selector, the two Pix bits by pix(), and SemObservacao
    // and SoSantander by the Santander selector, so setting one of these five in another bank's
    // list does nothing by itself.
    LimpaContribuinte = 1u << 0,    // TIPO_CONTRIBUINTE and ID_CONTRIBUINTE cleared
    LimpaAgenciaConta = 1u << 1,    // agency, agency digit, account, account digit cleared
    EsvaziaConta = 1u << 2,         // account and account digit emptied
    LimpaBancoConta = 1u << 3,      // payee bank and its name with agency and account cleared
    SemFavorecido = 1u << 4,        // payee name and person type emptied
    Receita6106 = 1u << 5,          // while inserting CODIGO_RECEITA_TRIBUTO "6106" and no gross revenue
    ParcelaCinco = 1u << 6,         // NUMERO_PARCELA_NOTIFICACAO "5"
    FinalidadeFgts = 1u << 7,       // while inserting FINALIDADE_DOC "98" without FGTS, else "22"
    ContribuinteUm = 1u << 8,       // TIPO_CONTRIBUINTE 1
    EsvaziaFinalidade = 1u << 9,    // FINALIDADE_DOC emptied
    CompensacaoCincoNovo = 1u << 10,// while inserting CODIGO_COMPENSACAO "5"
    LimpaFilial = 1u << 11,         // CODIGO_FILIAL cleared
    PixTransferencia = 1u << 12,
    PixQrCode = 1u << 13,
    SemObservacao = 1u << 14,       // the kind cannot carry the title's observation (Santander)
    // Writes CODIGO_COMPENSACAO "000", on new and stored rows alike; Compensacao700 does the same
    // with "700".
    Compensacao000 = 1u << 15,
    Compensacao700 = 1u << 16,
    SoSantander = 1u << 17,         // the payee must hold a Santander account
};

// One line of a selector's list. An entry is found by its position, so the order of each vector
// must match the order the combo shows; moving a row in one place only would store another entry's
// code. The members after the code have defaults, so a plain entry needs just its text and code.
struct Entrada {
    const char* texto;
    const char* codigo;
    unsigned efeitos = 0;
    // 0 leaves the payee bank as it is; only a positive number is written.
    int banco = 0;                       // CODIGO_BANCO_FORNECEDOR := banco
    // nullptr writes nothing. This one spares the purpose already stored in a row being edited,
    // while finalidade replaces it in new and stored rows alike.
    const char* finalidadeNovo = nullptr;  // FINALIDADE_DOC while inserting
    const char* finalidade = nullptr;      // FINALIDADE_DOC always
};

// Bradesco, PagFor layout: the pages are set by the page table of the show.
const std::vector<Entrada> PagFor = {
    {"Crédito Conta Corrente", "01"},
    {"Cheque OP - Ordem Pagamento", "02"},
    {"DOC - Documento Ordem de Crédito", "03"},
    {"Crédito Conta Corrente Real Time", "05"},
    {"TED CIP", "07"},
    {"TED STR", "08"},
    {"Título de Terceiro (Boleto Bancário)", "31"},
    {"Rastreamento de Titulo (DDA)", "30"},
};

// The last entry is a blank line with an empty code. entrada() answers nullptr for it, so picking
// it leaves the row unchanged, yet it must stay in the list to keep its position.
const std::vector<Entrada> HSBC = {
    {"Crédito Conta Corrente", "01"},
    {"Crédito Administrativo", "02"},
    {"DOC - Documento de Crédito", "03"},
    {"Crédito em Conta Poupança", "05"},
    {"Emissão de Cheque Salário", "07"},
    {"Arrecadação de Tributos Federais", "34"},
    {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30"},
    {"Liquidação de Títulos em Carteira em outros Bancos", "31"},
    {" ", ""},
};

// SetaModalidadeBrasil first gives a new row FINALIDADE_DOC "20", and the entry may then replace
// it: a new "16" ends with "98", a new "01" keeps "20". "04" writes "30" even into a stored row.
const std::vector<Entrada> Brasil = {
    {"Crédito em Conta Corrente", "01", LimpaContribuinte, 1},
    {"Crédito Administrativo", "02", EsvaziaConta | LimpaContribuinte},
    {"DOC/TED - Documento de Crédito", "03", LimpaContribuinte},
    {"Cartão Salário", "04", LimpaContribuinte, 0, nullptr, "30"},
    {"Crédito em Conta Poupança", "05", 0, 0, "20"},
    {"OP à disposição", "10", LimpaBancoConta},
    {"Liquidação de Títulos do próprio Banco", "30", 0, 0, "98"},
    {"Pagamento de Títulos de outros Bancos", "31", 0, 0, "98"},
    {"Pagamento de Contas e Tributos com Código de Barras", "11", 0, 0, "98"},
    {"Tributo - DARF Normal", "16", 0, 0, "98"},
    {"Tributo - GPS (Guia da Previdência Social)", "17", 0, 0, "98"},
    {"Tributo - DARF Simples", "18", Receita6106, 0, "98"},
    {"Tributo - DARJ", "21", 0, 0, "98"},
    {"Tributo - GARE-SP ICMS", "22", 0, 0, "98"},
    {"Tributo - GARE-SP DR", "23", 0, 0, "98"},
    {"Tributo - GARE-SP ITCMD", "24", 0, 0, "98"},
};

// Entries that pass "22" as the fifth value set the purpose on new rows only, those that pass it
// as the sixth on stored rows too. So choosing "25" in a stored row keeps its purpose, while
// choosing "26" overwrites it.
const std::vector<Entrada> Real = {
    {"Crédito em Conta Corrente", "01", LimpaContribuinte, 356},
    {"Cheque Pagamento / Administrativo", "02", EsvaziaConta | LimpaContribuinte},
    {"DOC / TED", "03", LimpaContribuinte},
    {"Recibo (OP à Disposição)", "10", EsvaziaConta | LimpaContribuinte, 356},
    {"Pagamento de Contas e Tributos com Código de Barras", "11", FinalidadeFgts},
    {"Tributo - DARF Normal", "16", SemFavorecido, 0, "22"},
    {"Tributo - GPS (Guia da Previdência Social)", "17", SemFavorecido, 0, "22"},
    {"Tributo - DARF Simples", "18", SemFavorecido | Receita6106, 0, "22"},
    {"Pagamento com Autenticação", "20", SemFavorecido},
    {"Tributo - GARE SP ICMS", "22", SemFavorecido, 0, "22"},
    {"Tributo - GARE SP DR", "23", SemFavorecido, 0, "22"},
    {"Tributo - GARE SP ITCMD", "24", SemFavorecido, 0, "22"},
    {"Tributo - IPVA SP", "25", SemFavorecido, 0, "22"},
    {"Tributo - Licenciamento SP", "26", SemFavorecido, 0, nullptr, "22"},
    {"Tributo - DPVAT SP", "27", SemFavorecido | ParcelaCinco, 0, nullptr, "22"},
    {"Liquidação de Títulos do Próprio Banco", "30", 0, 0, nullptr, "98"},
    {"Pagamento de Títulos de Outros Bancos", "31", LimpaContribuinte, 0, nullptr, "98"},
    {"TED - Outra Titularidade", "41", LimpaContribuinte},
    {"TED - Mesma Titularidade", "43", LimpaContribuinte},
};

// Codes are only meaningful within their own bank's list: "05" is DARF Simples here but a
// savings-account credit in the Brasil, HSBC, Itau and Santander lists. Code that tests a modality
// must know the bank as well.
const std::vector<Entrada> Unibanco = {
    {"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01", LimpaContribuinte, 0, "2"},
    {"Crédito em Conta Corrente do Unibanco", "02", LimpaContribuinte | CompensacaoCincoNovo, 409, "2"},
    {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03", LimpaContribuinte | EsvaziaFinalidade, 409},
    {"Ordem Pagamento/Cheque Administrativo", "04", LimpaContribuinte, 409, "7"},
    {"Liquidação de Títulos do Próprio Banco", "30", LimpaContribuinte},
    {"Pagamento de Títulos de Outros Bancos", "31", LimpaContribuinte, 0, nullptr, "9"},
    {"Tributo - DARF Simples", "05", ContribuinteUm | Receita6106, 0, nullptr, "6"},
    {"Tributo - DARF Normal", "06", ContribuinteUm, 0, nullptr, "6"},
    {"Tributo - GPS (Guia da Previdência Social)", "07", ContribuinteUm, 0, nullptr, "6"},
};

// These codes have three digits, unlike the two-digit ones of the other lists. No entry sets a
// purpose or compensation code, so both stay cleared as dbFormaLancamentoCtbChange leaves them.
const std::vector<Entrada> Citibank = {
    {"DOC COMPE", "071", LimpaFilial},
    {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072", LimpaFilial},
    {"Cheque administrativo", "073"},
    {"Pagamento de título bancário (Ficha de Compensação)", "081", LimpaFilial},
    {"TED (novo)", "083", LimpaFilial},
};

// No entry here writes FINALIDADE_DOC through the table; a new row keeps the "20" preset by the
// change handler, and the two PIX entries get "20" from pix() in stored rows as well.
const std::vector<Entrada> Itau = {
    {"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01"},
    {"CHEQUE PAGAMENTO/ADMINISTRATIVO", "02", LimpaAgenciaConta},
    {"DOC \"C\"", "03"},
    {"CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05"},
    {"CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06"},
    {"DOC \"D\"", "07"},
    {"ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10", LimpaAgenciaConta},
    {"PAGAMENTO DE CONCESSIONÁRIAS", "13"},
    {"DARF NORMAL", "16"},
    {"GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17"},
    {"DARF SIMPLES", "18"},
    {"IPTU", "19"},
    {"GARE - SP ICMS", "22"},
    {"IPVA", "25"},
    {"DPVAT", "27"},
    {"GR-PR - COM CÓDIGO DE BARRAS", "28"},
    {"PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30"},
    {"PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31"},
    {"TED - OUTRO TITULAR", "41"},
    {"TED - MESMO TITULAR", "43"},
    {"CARTÃO SALÁRIO", "60"},
    {"PIX TRANSFERÊNCIA", "45", PixTransferencia},
    {"PIX QR-CODE", "47", PixQrCode},
};

// The current-account entry must stay first: dbFormaLancamentoSantanderChange recognises it by
// index 0 when it decides whether to restore the payee's bank.
const std::vector<Entrada> Santander = {
    {"Crédito em Conta Corrente", "01", Compensacao000 | SoSantander},
    {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03", Compensacao700},
    {"Crédito em Conta Poupança", "05"},
    {"Ordem de Pagamento/Recibo", "10", LimpaAgenciaConta},
    {"Pagamento de Contas e Tributos com Código de Barras", "11", SemObservacao},
    {"Tributo - DARF Normal", "16", SemObservacao},
    {"Tributo - GPS (Guia da Previdência Social)", "17", SemObservacao},
    {"Tributo - DARF Simples", "18", SemObservacao},
    {"Caixa \"Autenticação\"", "20"},
    {"Tributo - GARE SP ICMS", "22", SemObservacao},
    {"Tributo - GARE SP DR", "23", SemObservacao},
    {"Tributo - GARE SP ITCMD", "24", SemObservacao},
    {"Tributo - IPVA SP, RS e MG", "25", SemObservacao},
    {"Tributo - LICENCIAMENTO SP, RS e MG", "26", SemObservacao},
    {"Tributo - DPVAT SP, RS e MG", "27", SemObservacao},
    {"Liquidação de Títulos do Próprio Banco", "30", SemObservacao},
    {"Liquidação de Títulos outros Bancos", "31", SemObservacao},
    {"Ordem de Crédito por Teleprocessamento - OCT", "35", SemObservacao},
};

// Sorted as the list shows them; the texts keep the tab that ends most of them.
const std::vector<Entrada> Bradesco240 = {
    {"Cadastro de favorecidos \t", "99"},
    {"Cartão Salário\t", "04"},
    {"Cheque Pagamento / Administrativo\t", "02", LimpaAgenciaConta},
    {"Crédito em Conta Corrente\t", "01"},
    {"Crédito em Conta Poupança\t", "05"},
    {"Débito em Conta Corrente\t", "50"},
    {"Depósito Judicial em Conta Corrente\t", "71"},
    {"Depósito Judicial em Poupança\t", "72"},
    {"DOC/TED\t", "03"},
    {"Extrato de Conta Corrente\t", "40"},
    {"Extrato de Conta Investimento\t", "73"},
    {"Extrato para Gestão de Caixa\t", "70"},
    {"Liquidação de Títulos do Próprio Banco", "30"},
    {"OP à Disposição\t", "10"},
    {"Pagamento com Autenticação\t", "20"},
    {"Pagamento de Contas e Tributos com Código de Barras\t", "11"},
    {"Pagamento de Títulos de Outros Bancos", "31"},
    {"Pix QR-CODE", "47", PixQrCode},
    {"Pix Transferência", "45", PixTransferencia},
    {"TED - Mesma Titularidade \t", "43"},
    {"TED - Outra Titularidade \t", "41"},
    {"TED para Transferência de Conta Investimento\t", "44"},
    {"Tributo - DARF Normal\t", "16"},
    {"Tributo - DARF Simples\t", "18"},
    {"Tributo - DARJ\t", "21"},
    {"Tributo - DPVAT\t", "27"},
    {"Tributo - GARE-SP DR\t", "23"},
    {"Tributo - GARE-SP ICMS\t", "22"},
    {"Tributo - GARE-SP ITCMD\t", "24"},
    {"Tributo - GPS (Guia da Previdência Social)\t", "17"},
    {"Tributo - IPTU - Prefeituras\t", "19"},
    {"Tributo - IPVA\t", "25"},
    {"Tributo - Licenciamento\t", "26"},
};

// Links the object name of each combo to its list. A renamed combo, or a new one without a line
// here, gets no entries, and choosing in it writes nothing.
const std::map<QString, const std::vector<Entrada>*>& Seletores()
{
    // Built once, on the first call. It holds pointers to the constant lists above rather than
    // copies, so every lookup sees the same entries.
    static const std::map<QString, const std::vector<Entrada>*> m = {
        {QStringLiteral("DBComboBox1"), &PagFor},
        {QStringLiteral("DBComboBox2"), &HSBC},
        {QStringLiteral("dbFormaLancamento"), &Brasil},
        {QStringLiteral("dbFormaLancamentoReal"), &Real},
        {QStringLiteral("dbFormaLancamentoUnb"), &Unibanco},
        {QStringLiteral("dbFormaLancamentoCtb"), &Citibank},
        {QStringLiteral("dbFormaLancamentoItau"), &Itau},
        {QStringLiteral("dbFormaLancamentoSantander"), &Santander},
        {QStringLiteral("DBCBFormaLancamentoBradesco"), &Bradesco240},
    };
    return m;
}

// Turns a combo position into its entry. The answer is nullptr for an unknown selector, for -1
// (nothing selected), for a position past the end and for a blank code. For DBComboBox2, index 5
// gives "34" and index 8, the blank line, gives nullptr.
const Entrada* entrada(const QString& seletor, int indice)
{
    auto it = Seletores().find(seletor);
    if (it == Seletores().end() || indice < 0 || size_t(indice) >= it->second->size()) return nullptr;
    const Entrada& e = (*it->second)[size_t(indice)];
    return *e.codigo ? &e : nullptr;
}

} // namespace

// Gives the text and code of each entry in list order, blank ones included, so that positions here
// agree with those entrada() uses. The reference stays valid after later calls, because adding to
// a std::map does not move its existing elements.
const std::vector<EntradaSeletor>& EntradasSeletor(const QString& seletor)
{
    static std::map<QString, std::vector<EntradaSeletor>> cache;
    auto& v = cache[seletor];
    // Filled on the first request for a selector. An unknown name keeps an empty vector and is
    // simply looked up again next time.
    if (v.empty()) {
        auto it = Seletores().find(seletor);
        if (it != Seletores().end())
            for (const Entrada& e : *it->second) v.push_back({e.texto, e.codigo});
    }
    return v;
}

// An empty string stands both for no such entry and for a blank one; callers cannot tell the two
// apart.
QString CodigoDaEntrada(const QString& seletor, int indice)
{
    const Entrada* e = entrada(seletor, indice);
    return e ? QString::fromLatin1(e->codigo) : QString();
}

// ---- the fixed lists ----

namespace {

// The entry the selector shows (nullptr when none or blank).
const Entrada* escolhida(const TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* seletor)
{
    // The combo may be absent from the form; that counts as no choice, the same as an index of -1.
    auto* c = f.ctl<DbComboBox>(seletor);
    return c ? entrada(QString::fromLatin1(seletor), c->currentIndex()) : nullptr;
}

void limpaInss(TF_Titulo_Pagar_Detalhe_Modalidade& f) { f.limpa({"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"}); }

// The writes an entry's effects stand for.
void aplica(TF_Titulo_Pagar_Detalhe_Modalidade& f, const Entrada& e)
{
    // The writes run in a fixed order and the last one wins. Handlers put their presets for new
    // rows in place before calling this, so that the chosen entry can override them; calling it
    // first would let the presets undo the entry.
    f.define("MODALIDADE_PAGAMENTO", QString::fromLatin1(e.codigo));
    if (e.banco > 0) f.define("CODIGO_BANCO_FORNECEDOR", e.banco);
    if (e.efeitos & LimpaContribuinte) f.limpa({"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"});
    if (e.efeitos & LimpaAgenciaConta)
        f.limpa({"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
    // Differs from LimpaAgenciaConta in that the agency and its digit are kept.
    if (e.efeitos & EsvaziaConta) {
        f.limpa("CONTA_CORRENTE_FORNECEDOR");   // a number: empty is null
        f.define("DIGITO_CONTA_FORNECEDOR", QString());
    }
    if (e.efeitos & LimpaBancoConta)
        f.limpa({"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                 "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
    // Guarded by inserindo() so that choosing a modality in a stored row does not replace its
    // purpose. The unconditional value comes next and would win if an entry had both.
    if (e.finalidadeNovo && f.inserindo()) f.define("FINALIDADE_DOC", QString::fromLatin1(e.finalidadeNovo));
    if (e.finalidade) f.define("FINALIDADE_DOC", QString::fromLatin1(e.finalidade));
    if ((e.efeitos & Receita6106) && f.inserindo()) {
        f.define("CODIGO_RECEITA_TRIBUTO", QStringLiteral("6106"));
        f.define("VALOR_RECEITA_BRUTA_ACUMULADA", 0);
    }
    if (e.efeitos & ParcelaCinco) f.define("NUMERO_PARCELA_NOTIFICACAO", QStringLiteral("5"));
    // A new row with PAGAMENTO_FGTS equal to 0 gets "98", any other number "22". This replaces the
    // "20" the Real selector has just preset.
    if ((e.efeitos & FinalidadeFgts) && f.inserindo())
        f.define("FINALIDADE_DOC", f.numero("PAGAMENTO_FGTS") == 0 ? QStringLiteral("98") : QStringLiteral("22"));
    if (e.efeitos & ContribuinteUm) f.define("TIPO_CONTRIBUINTE", 1);
    if (e.efeitos & EsvaziaFinalidade) f.define("FINALIDADE_DOC", QString());
    if ((e.efeitos & CompensacaoCincoNovo) && f.inserindo()) f.define("CODIGO_COMPENSACAO", QStringLiteral("5"));
    if (e.efeitos & LimpaFilial) f.limpa("CODIGO_FILIAL");
    if (e.efeitos & Compensacao000) f.define("CODIGO_COMPENSACAO", QStringLiteral("000"));
    if (e.efeitos & Compensacao700) f.define("CODIGO_COMPENSACAO", QStringLiteral("700"));
}

// Clears the same six fields as LimpaBancoConta, since a PIX row is addressed by key or QR code
// instead of by bank account.
void contaLimpaPix(TF_Titulo_Pagar_Detalhe_Modalidade& f)
{
    f.limpa({"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
             "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"});
}

// Reads one column of the supplier of the title that owns the row. A title without a supplier
// gives null and no lookup is made.
Variant doFornecedor(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* coluna)
{
    const Variant fornecedor = f.doTitulo("CODIGO_FORNECEDOR");
    if (fornecedor.isEmptyOrNull()) return Variant::null();
    return U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.Fornecedor"), QString::fromLatin1(coluna), QStringLiteral("Codigo_Fornecedor"),
                               QString(), fornecedor);
}

// The PIX entries of the Itaú and Bradesco (CNAB 240) tabs.
void pix(TF_Titulo_Pagar_Detalhe_Modalidade& f, const Entrada& e, bool itau)
{
    // Entries that are not PIX leave here, so the Itaú and Bradesco handlers can pass whatever was
    // chosen. It runs after aplica, which has already stored the code.
    if (!(e.efeitos & (PixTransferencia | PixQrCode))) return;
    if (e.efeitos & PixTransferencia) {
        // The supplier's key is only a default: a key already in the row is kept. Key and key type
        // are tested separately, so a row holding just one of them has the other filled from the
        // supplier.
        if (f.vazio("CHAVE_PIX")) f.define("CHAVE_PIX", doFornecedor(f, "CHAVE_PIX"));
        if (f.vazio("TIPO_CHAVE")) f.define("TIPO_CHAVE", doFornecedor(f, "TIPO_CHAVE"));
        contaLimpaPix(f);
        f.limpa("PIX_QRCODE");
    } else {
        // The reverse of the transfer branch: key and key type are cleared and PIX_QRCODE is kept,
        // so a row does not carry both ways of addressing the payment.
        contaLimpaPix(f);
        f.limpa({"TIPO_CHAVE", "CHAVE_PIX"});
    }
    auto* pc = f.ctl<PageControl>(itau ? "pgFormaLancItau" : "pgFormaLancBradesco");
    auto* pagina = f.ctl<TabSheet>(itau ? "tbPIX" : "TabPix");
    if (pc && pagina) {
        // The page is made visible first, then activated; both steps are skipped if either control
        // is absent.
        pc->setTabVisible(pagina, true);
        pc->setActivePage(pagina);
    }
    if (itau) {
        if (auto* g = f.ctl<DbRadioGroup>("cxDBRG_itau_pix")) g->setItemIndex(2);
        f.define("FINALIDADE_DOC", QStringLiteral("20"));
    }
}

} // namespace

// Writes only when the paying bank is 1 and the row is being edited, so a call made for another
// bank or a row merely being viewed changes nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetaModalidadeBrasil()
{
    if (banco() != 1 || !editando()) return;
    limpaInss(*this);
    if (inserindo()) {
        define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
        define("FINALIDADE_DOC", QStringLiteral("20"));
    }
    if (const Entrada* e = escolhida(*this, "dbFormaLancamento")) aplica(*this, *e);
}

// The screen is adjusted even when SetaModalidadeBrasil returned early, so the pages follow the
// selector without a write.
void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoChange()
{
    SetaModalidadeBrasil();
    AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoRealChange()
{
    limpaInss(*this);
    // Presets for a new row, which the entry may undo: "03" clears the TIPO_CONTRIBUINTE 2 set
    // here, while "16" keeps it and replaces the purpose "20" with "22".
    if (inserindo()) {
        define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
        define("TIPO_CONTRIBUINTE", 2);
        define("FINALIDADE_DOC", QStringLiteral("20"));
    }
    const Entrada* e = escolhida(*this, "dbFormaLancamentoReal");
    if (e) aplica(*this, *e);
    // Tax and authenticated payments carry no payee.
    if (!e || (e->efeitos & SemFavorecido)) {
        // Has to come after the preset and aplica, otherwise a new tax row would keep person type
        // "F". Having no entry chosen ends here too.
        define("RAZAO_SOCIAL_FAVORECIDO", QString());
        define("TIPO_PESSOA_FAVORECIDO", QString());
    }
    AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoUnbChange()
{
    limpaInss(*this);
    if (inserindo()) {
        define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
        define("CODIGO_COMPENSACAO", QStringLiteral("5"));
    }
    if (const Entrada* e = escolhida(*this, "dbFormaLancamentoUnb")) aplica(*this, *e);
    AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoCtbChange()
{
    // Purpose and compensation code are cleared in stored rows too, not only in new ones, so
    // values left from another bank's modality do not remain.
    limpa({"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS", "FINALIDADE_DOC", "CODIGO_COMPENSACAO"});
    if (inserindo()) define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
    if (const Entrada* e = escolhida(*this, "dbFormaLancamentoCtb")) aplica(*this, *e);
    AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoItauChange()
{
    // Unlike the Real and Unibanco handlers, this one does not clear the INSS parameter up front.
    // It waits until the new code is stored, so that a "16" row keeps its parameter.
    if (inserindo()) {
        define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
        define("TIPO_CONTRIBUINTE", 2);
        define("FINALIDADE_DOC", QStringLiteral("20"));
    }
    if (const Entrada* e = escolhida(*this, "dbFormaLancamentoItau")) {
        aplica(*this, *e);
        pix(*this, *e, true);
    }
    // The payment-code parameter belongs to "DARF NORMAL" on this tab.
    if (modalidade() != u"16") limpaInss(*this);
    if (auto* pc = ctl<PageControl>("pgFormaLancItau"))
        if (auto* cc = ctl<TabSheet>("TabCreditoCCItau")) pc->setTabVisible(cc, false);
    AjustaTelaModalidade();
}

// Follows the Itaú handler, but a new row gets FINALIDADE_DOC "01" instead of "20", and pix() is
// told to use the Bradesco page, which sets no purpose.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBCBFormaLancamentoBradescoChange()
{
    if (inserindo()) {
        define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
        define("TIPO_CONTRIBUINTE", 2);
        define("FINALIDADE_DOC", QStringLiteral("01"));
    }
    if (const Entrada* e = escolhida(*this, "DBCBFormaLancamentoBradesco")) {
        aplica(*this, *e);
        pix(*this, *e, false);
    }
    if (modalidade() != u"16") limpaInss(*this);
    AjustaTelaModalidade();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbFormaLancamentoSantanderChange()
{
    limpaInss(*this);
    const Entrada* e = escolhida(*this, "dbFormaLancamentoSantander");
    auto* combo = ctl<DbComboBox>("dbFormaLancamentoSantander");
    // Only index 0 counts as the first entry. With nothing selected the index is -1, so the
    // payee's bank is still restored below.
    const bool primeira = combo && combo->currentIndex() == 0;
    if (editando() && banco() == 33 && !primeira) {
        // The payee's own bank: the stored row's, else the supplier's, else its active account's.
        plat::db::Query q;
        q.sql.assign(SqlBancoFornecedor());
        q.params.byName(QStringLiteral("titulo")).setValue(texto("SEQUENCIAL_TITULO_PAGAR"));
        q.params.byName(QStringLiteral("titulo_modalidade")).setValue(texto("ID_TITULO_PAGAR_MODALIDADE"));
        q.open();
        // No record found leaves the row's payee bank untouched. A record with a null bank does
        // clear it, together with its name, so that code and name stay in step.
        if (!q.isEmpty()) {
            const Variant b = q.field(0).value();
            define("CODIGO_BANCO_FORNECEDOR", b);
            define("BANCO_CREDITO", b.isEmptyOrNull() ? Variant::null()
                                                      : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QStringLiteral("NOME"),
                                                                            QStringLiteral("CODIGO_BANCO"), QString(), b));
        }
    }
    // No Santander entry sets a purpose, so a new row keeps this "20" whichever modality is
    // chosen.
    if (inserindo()) define("FINALIDADE_DOC", QStringLiteral("20"));
    if (e) {
        aplica(*this, *e);
        // Tested after aplica, on the bank the row holds at that moment. A current-account credit
        // to a payee at bank 1 shows the message and then has the bank replaced by 33; the choice
        // itself is not refused.
        if ((e->efeitos & SoSantander) && numero("CODIGO_BANCO_FORNECEDOR") != 33) {
            messageBox(u("Atenção !\r\n\r\nÉ necessário que o fornecedor, possua uma conta no Banco Santander para efetuar o pagamento!!"),
                       u(".:: Somente Transferência Bancária ::."), Btn::Ok, MsgType::Information);
            define("CODIGO_BANCO_FORNECEDOR", 33);
        }
    }
    // No chosen entry is treated like a kind that cannot carry the observation. The message only
    // warns: the modality stays stored, and an observation made of blanks does not trigger it.
    const bool semObservacao = !e || (e->efeitos & SemObservacao);
    const Variant obs = doTitulo("OBSERVACAO_PAGFOR");
    if (semObservacao && !obs.isEmptyOrNull() && !obs.toString().trimmed().isEmpty())
        messageDlg(u("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade selecionada não permite o envio.\r\n"
                     "Por Favor verificar."),
                   MsgType::Warning);
    AjustaTelaModalidade();
}

// ---- Bradesco (PagFor) and HSBC: their own pages ----

void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox1Change()
{
    // Stores the code alone; the PagFor list has no effects, so aplica is not needed. With no
    // valid choice neither the row nor the page changes.
    const Entrada* e = escolhida(*this, "DBComboBox1");
    if (!e) return;
    define("MODALIDADE_PAGAMENTO", QString::fromLatin1(e->codigo));
    MostraPaginaPagFor();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBComboBox2Change()
{
    const Entrada* e = escolhida(*this, "DBComboBox2");
    if (!e) return;
    const QString c = QString::fromLatin1(e->codigo);
    define("MODALIDADE_PAGAMENTO", c);
    // Fills in bank 399 only if the payee bank is empty, but runs DBEdit6Exit in both cases, as if
    // the user had just left that edit.
    auto bancoPadrao = [this] {
        if (vazio("CODIGO_BANCO_FORNECEDOR")) define("CODIGO_BANCO_FORNECEDOR", 399);
        DBEdit6Exit();
    };
    // "01" proposes account type "1" for new rows only, while "05" forces "2" in stored rows as
    // well.
    if (c == u"01" && inserindo()) define("TIPO_CONTA", QStringLiteral("1"));
    if (c == u"05") define("TIPO_CONTA", QStringLiteral("2"));
    if (c == u"34") define("FINALIDADE_DOC", QStringLiteral("95"));
    if (NaLista(c, "01 02 05 07 34")) bancoPadrao();
    if (c != u"34") limpaInss(*this);
    if (c == u"30" || c == u"31") {
        // "30" settles HSBC's own slips and "31" those of other banks. Going from "30" to "31"
        // therefore removes the 399 that "30" may have filled in, while a different bank already
        // entered is kept.
        if (c == u"31" && numero("CODIGO_BANCO_FORNECEDOR") == 399) limpa("CODIGO_BANCO_FORNECEDOR");
        define("TIPO_CONTA", QStringLiteral("1"));
        define("FINALIDADE_DOC", QStringLiteral("1"));
        if (c == u"30") {
            if (vazio("CODIGO_BANCO_FORNECEDOR")) define("CODIGO_BANCO_FORNECEDOR", 399);
            DBEdit13Exit();
        }
    }
    MostraPaginaHSBC();
    // The settlement page of another bank's slips reads as the selector names it.
    if (c == u"31")
        if (auto* s2 = ctl<TabSheet>("TabSheet2"))
            if (auto* p3 = ctl<PageControl>("PageControl3"))
                p3->setTabText(p3->indexOf(s2), u("Liquidação de Títulos em Carteira de Cobrança em outros Bancos"));
}

// ---- the database-driven selectors ----

void TF_Titulo_Pagar_Detalhe_Modalidade::SeletorBancoChange(DbLookupCombo* combo)
{
    if (editando()) {
        define("MODALIDADE_PAGAMENTO", combo->keyValue());
        define("DESCRICAO_MODALIDADE", combo->currentText());
    }
    AjustaTelaModalidade();
}

// ---- layout choices and the DOC/TED type ----

void TF_Titulo_Pagar_Detalhe_Modalidade::LayoutClick(RadioGroup* grupo)
{
    // Pairs each bank's layout group with the label that repeats its choice. A group missing from
    // this table is taken below for a switch between bar code and typed line, so a new bank's
    // layout group must be added here.
    static const std::map<QString, const char*> rotulos = {
        {QStringLiteral("rgTipoLayoutHSBC"), "Label20"},         {QStringLiteral("rgTipoLayoutBB"), "lblCodBarBB"},
        {QStringLiteral("rgTipoLayoutReal"), "lblCodBarReal"},   {QStringLiteral("rgTipoLayoutUnb"), "lblCodBarUnb"},
        {QStringLiteral("rgTipoLayoutCtb"), "lblCodBarCtb"},     {QStringLiteral("rgTipoLayoutItau"), "lblCodBarItau"},
        {QStringLiteral("rgTipoLayoutSantander"), "lblCodBarSantander"}, {QStringLiteral("rgTipoLayoutBradesco"), "Label230"},
        {QStringLiteral("RdGTipoLayoutSicoob"), "Label296"},     {QStringLiteral("rgpBanrisulTipoLayout"), "lblBanrisulCodBarras"},
        {QStringLiteral("rgpSafraTipoLayout"), "lblSafraCodBarras"}, {QStringLiteral("rgpSofisaTipoLayout"), "lblSofisaCodBarras"},
    };
    const QString nome = grupo->objectName();
    if (auto it = rotulos.find(nome); it != rotulos.end()) {
        // With no layout selected the label is emptied. The bar-code field grid is rebuilt either
        // way, because its fields depend on the layout.
        if (auto* l = ctl<QLabel>(it->second)) l->setText(grupo->itemIndex() >= 0 ? grupo->items().value(grupo->itemIndex()) : QString());
        MontaGridCamposBoleto();
        return;
    }
    // Index 1 means "L"; index 0, and also -1 for no selection, means "B".
    AlternaCodBarraLinhaDigitavel(grupo->itemIndex() == 1 ? QStringLiteral("L") : QStringLiteral("B"));
}

// Shows one of two groups in the same role: "D" brings up AdrockRadioGroup4, and every other
// value, or a missing type group, brings up AdrockRadioGroup3.
void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockRadioGroup2Click()
{
    auto* tipo = ctl<DbRadioGroup>("AdrockRadioGroup2");
    const bool mesma = tipo && tipo->value() == u"D";
    if (auto* g = ctl<QWidget>("AdrockRadioGroup3")) g->setVisible(!mesma);
    if (auto* g = ctl<QWidget>("AdrockRadioGroup4")) g->setVisible(mesma);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockRadioGroup2Exit()
{
    // A purpose already present ends the method, so the default "1" and the jump in focus happen
    // only the first time the type is left without one.
    if (!vazio("FINALIDADE_DOC")) return;
    define("FINALIDADE_DOC", QStringLiteral("1"));
    auto* cheio = ctl<QWidget>("AdrockRadioGroup3");
    // isHidden() reports whether the group itself was hidden, not whether its page is currently on
    // screen, so it reflects the choice made in AdrockRadioGroup2Click.
    QWidget* alvo = cheio && !cheio->isHidden() ? cheio : ctl<QWidget>("AdrockRadioGroup4");
    if (alvo && canFocus(alvo)) focusControl(alvo);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockRadioGroup3Exit()
{
    const QString t = texto("TIPO_CONTA");
    // The "01" written below is none of these three values, so leaving the group again neither
    // rewrites the account type nor moves the focus.
    if (!(t.isEmpty() || t == u"1" || t == u"2")) return;
    define("TIPO_CONTA", QStringLiteral("01"));
    if (auto* g = ctl<QWidget>("AdrockDBRadioGroup1"); g && canFocus(g)) focusControl(g);
}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
