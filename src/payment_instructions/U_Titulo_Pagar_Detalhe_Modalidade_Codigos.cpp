// The Banrisul, Safra, Sofisa and SICOOB tabs of the payment-instruction editor: their look-up
// lists per bank, the page each code shows with the controls it enables, and, on a new row, the
// fields the code clears and the defaults it writes. A code belongs to a group when it is one of
// the group's codes (exactly: "3" is no member of "30, 31").
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"

#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

using plat::Variant;
using namespace plat::ui;

namespace {

using plat::u;

// Hides the page control and every tab of it, then shows the payee panel.
void inicia(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* paginas, const char* favorecido)
{
    // The page control must exist, since it is used without a check, while a missing payee panel
    // is simply skipped. Each AjustaTela method calls this first, so a code that matches no group
    // ends with the pages hidden and only the payee panel showing.
    auto* pc = f.ctl<PageControl>(paginas);
    pc->setVisible(false);
    // Every tab is turned off, so the page of the previously chosen code cannot stay beside the
    // one mostraPagina turns on next.
    for (TabSheet* s : pc->sheets()) pc->setTabVisible(s, false);
    if (auto* p = f.ctl<QWidget>(favorecido)) p->setVisible(true);
}

// Counterpart of inicia: it brings back the page control with a single tab and makes that tab
// active. It hides nothing itself, so calling it without inicia first would leave earlier tabs
// visible. Both names must resolve to existing controls.
void mostraPagina(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* paginas, const char* pagina)
{
    auto* pc = f.ctl<PageControl>(paginas);
    auto* p = f.ctl<TabSheet>(pagina);
    pc->setVisible(true);
    pc->setTabVisible(p, true);
    pc->setActivePage(p);
}

// Names that resolve to no control are skipped. Disabling a Qt container also disables its
// children, but enabling it does not revive a child that was disabled by its own call, so callers
// name the panel and its inner controls together.
void habilita(TF_Titulo_Pagar_Detalhe_Modalidade& f, std::initializer_list<const char*> nomes, bool sim)
{
    for (const char* n : nomes)
        if (auto* w = f.ctl<QWidget>(n)) w->setEnabled(sim);
}

// Same loop as habilita, but the change goes through HabilitaEdicaoCampo instead of setEnabled, so
// the two calls are not interchangeable.
void edicao(TF_Titulo_Pagar_Detalhe_Modalidade& f, std::initializer_list<const char*> nomes, bool sim)
{
    for (const char* n : nomes)
        if (auto* w = f.ctl<QWidget>(n)) U_KALVO::HabilitaEdicaoCampo(w, sim);
}

void visivel(TF_Titulo_Pagar_Detalhe_Modalidade& f, std::initializer_list<const char*> nomes, bool sim)
{
    for (const char* n : nomes)
        if (auto* w = f.ctl<QWidget>(n)) w->setVisible(sim);
}

// Text made only of spaces counts as empty, and so does a missing edit. The AjustaTela methods use
// this to decide whether to run a slip page's bank exit handler.
bool temTexto(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* edit)
{
    auto* e = f.ctl<QLineEdit>(edit);
    return e && !e->text().trimmed().isEmpty();
}

// The tax page: the exercise caption and width by code, the reference and payment-code controls
// only for "16".
void paginaTributo(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& s, const QString& c, const char* longos)
{
    // The control names are built from the bank suffix, for example "edtReferencia" + "Sofisa", so
    // a renamed control drops out silently: the lookup finds nothing and the loop moves on.
    const QStringList controles{u("lblReferencia") + s, u("edtReferencia") + s, u("lblCodigoPagamento") + s,
                                u("edtCodigoPagamento") + s, u("btnCodigoPagamento") + s, u("dbtCodigoPagamento") + s};
    for (const QString& n : controles)
        if (auto* w = f.ctl<QWidget>(n)) w->setVisible(c == u"16");
    // Hides the payee panel that inicia has just shown, so this must run after inicia. The Sicoob
    // and Banrisul panels do not follow the common name pattern and are spelled out; Sofisa gives
    // "pnlSofisaFavorecido".
    if (auto* p = f.ctl<QWidget>(s == u"Sicoob" ? QStringLiteral("PnlFavorecidoCPF_CNPJSicoob")
                                 : s == u"Banrisul" ? QStringLiteral("PnlBanrisulFavorecido")
                                                    : u("pnl") + s + QStringLiteral("Favorecido")))
        p->setVisible(false);
    // With the list "16, 18", codes 16 and 18 take a full date of 8 characters, while 17 takes
    // month and year, 6 characters. Caption and length limit both come from this one flag, so they
    // cannot disagree.
    const bool longo = NaLista(c, longos);
    if (auto* l = f.ctl<QLabel>(u("LblExercicio") + s)) l->setText(longo ? u("Exercício (DDMMAAAA)") : u("Exercício (MMAAAA)"));
    if (auto* e = f.ctl<QLineEdit>(u("edtExercicio") + s)) e->setMaxLength(longo ? 8 : 6);
}

// Slip data that the transfer, slip and tax clearings all empty. The bar-code type is not in the
// list; reiniciaCodBar handles it, because some changes of code must keep it.
const char* const CamposBoleto[] = {"CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                    "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"};
// TIPO_CONTRIBUINTE is in this list, so the value 2 that inicioLimpeza writes is emptied again
// wherever the list is cleared. It remains for the tax codes, whose clearing does not use the
// list.
const char* const CamposTributo[] = {"ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL", "CODIGO_RECEITA_TRIBUTO",
                                     "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE",
                                     "EXERCICIO", "VALOR_OUTRAS_ENTIDADES", "CODIGO_PARAMETRO_PAG_INSS",
                                     "DESCRICAO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"};
// FINALIDADE_DOC is left out because the slip and tax clearings overwrite it with "3" instead of
// emptying it.
const char* const CamposTransferencia[] = {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED", "INDICATIVO_FORMA_PAGAMENTO"};
// The payee's bank, branch and account. The transfer clearing keeps them; the PIX codes are the
// ones that empty them.
const char* const CamposConta[] = {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                   "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};

// N is deduced from the array, so the loop covers the whole list and a new field needs no count.
// It accepts real arrays only, not a plain pointer.
template <size_t N>
void limpaTodos(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* const (&campos)[N])
{
    for (const char* c : campos) f.limpa(c);
}

// The bar-code type and the two labels of the slip page.
void reiniciaCodBar(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& s)
{
    f.limpa("ID_TIPO_CODBAR");
    for (const QString& n : {u("LblBancoForn") + s, u("LblTipoCodigoBarra") + s})
        if (auto* l = f.ctl<QLabel>(n)) l->setText(QString());
}

// Empties the text on screen, not the row's fields, which the callers clear separately.
// EditCodBarraTT turns the bank suffix into the edit's name.
void esvaziaCodBarras(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& s)
{
    if (auto* e = f.ctl<QLineEdit>(EditCodBarraTT(s))) e->clear();
}

// Start of every clearing: person type, taxpayer kind and a zero payee bank.
void inicioLimpeza(TF_Titulo_Pagar_Detalhe_Modalidade& f)
{
    f.define("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
    f.define("TIPO_CONTRIBUINTE", 2);
    // A stored 0 stands for no bank and is turned into an empty field; an already empty field or a
    // real number such as 41 is left as it is.
    if (!f.vazio("CODIGO_BANCO_FORNECEDOR") && f.numero("CODIGO_BANCO_FORNECEDOR") == 0) f.limpa("CODIGO_BANCO_FORNECEDOR");
}

// The transfer group of Banrisul, Sofisa and SICOOB.
struct Transferencia {
    const char* camara;      // the clearing-code group
    // Compared with V_ModalidadePagamento, the code handled by the previous clearing, not with the
    // code now chosen.
    const char* anteriores;  // the codes a row may come from without the bar-code reset
    // For these codes the camara group is locked, and the value written is "700" for 03 and "018"
    // for the rest.
    const char* docTed;      // the codes with a fixed clearing code
};

// Turns a new row into a transfer: first the data of the other groups goes, then empty fields
// receive defaults, and last the clearing code is settled. The defaults must follow the clearing,
// or it would wipe them.
void limpaTransferencia(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& s, const Transferencia& t)
{
    const QString c = f.modalidade();
    habilita(f, {t.camara}, true);
    limpaTodos(f, CamposBoleto);
    limpaTodos(f, CamposTributo);
    // INDICATIVO_FORMA_PAGAMENTO is emptied here, so the test further down fills it with "01"
    // again. The TED, DOC and service-type fields are not emptied, so values already in them win
    // over the defaults.
    f.limpa({"INDICATIVO_FORMA_PAGAMENTO", "VALOR_DOCUMENTO"});
    esvaziaCodBarras(f, s);
    // An empty previous code means nothing was handled before, so there is nothing to reset. For
    // Banrisul, going from 01 to 03 keeps the bar-code type, while going from 30 to 03 resets it
    // because 30 is not in the list.
    if (!f.V_ModalidadePagamento.isEmpty() && !NaLista(f.V_ModalidadePagamento, t.anteriores)) reiniciaCodBar(f, s);
    f.Q_Grid->close();
    if (f.vazio("FINALIDADE_TED")) f.define("FINALIDADE_TED", QStringLiteral("5"));
    if (f.vazio("FINALIDADE_DOC")) f.define("FINALIDADE_DOC", QStringLiteral("20"));
    if (f.vazio("COMP_TIPO_SERVICO")) f.define("COMP_TIPO_SERVICO", QStringLiteral("01"));
    if (f.vazio("INDICATIVO_FORMA_PAGAMENTO")) f.define("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
    // Example for Banrisul: 03 gives "700" and 41 gives "018", both with the group locked; 01
    // empties the clearing code and leaves the group open for a choice.
    if (NaLista(c, t.docTed)) {
        habilita(f, {t.camara}, false);
        f.define("CODIGO_COMPENSACAO", c == u"03" ? QStringLiteral("700") : QStringLiteral("018"));
    } else {
        f.limpa("CODIGO_COMPENSACAO");
    }
    // Must come after the reset test above, which still needs the previous code.
    f.V_ModalidadePagamento = c;
}

// Unlike the transfer and tax clearings, this one leaves the bar-code type, VALOR_DOCUMENTO and
// the layout grid alone, so switching between slip codes such as 30 and 31 does not lose the
// chosen type.
void limpaBoletoGrupo(TF_Titulo_Pagar_Detalhe_Modalidade& f)
{
    limpaTodos(f, CamposTransferencia);
    limpaTodos(f, CamposTributo);
    limpaTodos(f, CamposBoleto);
    f.define("FINALIDADE_DOC", QStringLiteral("3"));
    f.V_ModalidadePagamento = f.modalidade();
}

// Leaves CamposTributo as a whole untouched, since those are the fields this group fills in. The
// bar-code type is reset whatever the previous code was, with no list of exceptions as in
// limpaTransferencia.
void limpaTributoGrupo(TF_Titulo_Pagar_Detalhe_Modalidade& f, const QString& s)
{
    const QString c = f.modalidade();
    limpaTodos(f, CamposTransferencia);
    limpaTodos(f, CamposBoleto);
    reiniciaCodBar(f, s);
    f.limpa("VALOR_DOCUMENTO");
    esvaziaCodBarras(f, s);
    f.Q_Grid->close();
    // Goes with paginaTributo, which shows the reference and payment-code controls for 16 only:
    // any other code must not keep values the user can no longer see.
    if (c != u"16") f.limpa({"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS", "DESCRICAO_PARAMETRO_PAG_INSS"});
    f.define("FINALIDADE_DOC", QStringLiteral("3"));
    f.V_ModalidadePagamento = c;
}

// Reads one column of the supplier record, found through the supplier code of the title. Without a
// supplier code it returns null and makes no lookup.
Variant doFornecedorDoCodigo(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* coluna)
{
    const Variant fornecedor = f.doTitulo("CODIGO_FORNECEDOR");
    if (fornecedor.isEmptyOrNull()) return Variant::null();
    return U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.Fornecedor"), QString::fromLatin1(coluna), QStringLiteral("Codigo_Fornecedor"),
                               QString(), fornecedor);
}

} // namespace

// ---- look-up lists ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreConsultasBanco()
{
    const Variant b = campo("CODIGO_BANCO_MODALIDADE");
    for (plat::db::Query* q : {Q_ModalidadePagFor, Q_FinalidadeDocPagto, Q_CompTipoServicoPagto, Q_FinalidadeTedPagto}) {
        // Each query is closed before its parameter changes and then reopened, so the lists follow
        // the row's current bank. An empty bank is passed as null, not as a number.
        q->close();
        q->params.byName(QStringLiteral("codigo_banco")).setValue(b.isEmptyOrNull() ? Variant::null() : Variant(b.toDouble()));
        q->open();
    }
}

// ---- Banrisul ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaTelaBanrisul()
{
    inicia(*this, "pgcBanrisulTipoDocumentos", "PnlBanrisulFavorecido");
    // On a new row the clearing code and PIX key type of the previous code must not linger. This
    // has to stay above the branches, which write the new code's clearing code.
    if (inserindo()) limpa({"CODIGO_COMPENSACAO", "TIPO_CHAVE"});
    const QString c = modalidade();
    if (NaLista(c, "01, 03, 05, 10, 41, 43, 45")) {
        mostraPagina(*this, "pgcBanrisulTipoDocumentos", "tabBanrisulContaCorrente");
        habilita(*this, {"rgpBanrisulCamaraCompensacao"}, true);
        // The PIX controls share this page with the account fields, so they start disabled and
        // only the branch for 45 below enables them again.
        habilita(*this, {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix"}, false);
        edicao(*this, {"edt_Banrisul_chave_pix"}, false);
        edicao(*this, {"edtBanrisulBancoFornecedor", "edtAgenciaBanrisul", "edtDigitoAgenciaBanrisul", "edtContaBanrisul",
                       "edtDigitoContaBanrisul"},
               true);
        habilita(*this, {"btnPesquisaBancoBanrisul"}, true);
        // Runs the bank field's exit handler as if the user had just left it, and only when the
        // row holds a bank number above zero.
        if (numero("CODIGO_BANCO_FORNECEDOR") > 0) edtBanrisulBancoFornecedorExit();
        // Has the final say on the group for this page: 01 and 10 leave it open, while the other
        // codes lock it because their clearing code is fixed.
        habilita(*this, {"rgpBanrisulCamaraCompensacao"}, !NaLista(c, "03, 05, 41, 43, 45"));
        // The editando() test keeps a row that is merely displayed from being changed. Code 01
        // passes the outer list but matches neither inner one, so the user's own clearing code
        // stays.
        if (NaLista(c, "01, 03, 05, 41, 43") && editando()) {
            if (NaLista(c, "03, 05")) define("CODIGO_COMPENSACAO", QStringLiteral("700"));
            else if (NaLista(c, "41, 43")) define("CODIGO_COMPENSACAO", QStringLiteral("018"));
        }
        if (c == u"45") {
            habilita(*this, {"pnlBanrisulPix", "ckb_Banrisul_tipo_chave_pix", "ckb_Banrisul_tipo_conta_pix", "edt_Banrisul_chave_pix"}, true);
            edicao(*this, {"edt_Banrisul_chave_pix"}, true);
            habilita(*this, {"rgpBanrisulCamaraCompensacao"}, false);
            if (editando()) define("CODIGO_COMPENSACAO", QStringLiteral("009"));
        }
        ckb_Banrisul_tipo_chave_pixClick();
    } else if (NaLista(c, "20, 30, 31")) {
        mostraPagina(*this, "pgcBanrisulTipoDocumentos", "tabBanrisulTT");
        MontaGridCamposBoleto();
        // Tests the text of the slip page's own edit rather than the row's bank field, and runs
        // after the grid has been built.
        if (temTexto(*this, "edtBanrisulBancoFornecedorTT")) edtBanrisulBancoFornecedorTTExit();
    } else if (c == u"11") {
        mostraPagina(*this, "pgcBanrisulTipoDocumentos", "tabBanrisulContasTributosComCodigoBarras");
        auto* g = ctl<RadioGroup>("RdGTipoLayoutTributosBanrisul");
        // Item 1 of the layout group selects "L"; any other item, or a missing group, falls back
        // to "B".
        AlternaCodBarraLinhaDigitavel(g && g->itemIndex() == 1 ? QStringLiteral("L") : QStringLiteral("B"));
    } else if (NaLista(c, "16, 17, 18")) {
        mostraPagina(*this, "pgcBanrisulTipoDocumentos", "tabBanrisulTributo");
        paginaTributo(*this, QStringLiteral("Banrisul"), c, "16, 18");
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCamposBanrisul()
{
    // Clearing applies to new rows only; an existing row keeps its stored data when its code is
    // shown.
    if (!inserindo()) return;
    const QString c = modalidade();
    const QString s = QStringLiteral("Banrisul");
    inicioLimpeza(*this);
    if (NaLista(c, "01, 03, 10, 41, 43, 45")) {
        limpaTransferencia(*this, s, {"rgpBanrisulCamaraCompensacao", "01, 10, 03, 41, 43, 45", "03, 41, 43, 10"});
        if (c == u"45") {
            // Must follow limpaTransferencia: 45 is not among the fixed codes passed to it, so
            // that call has just emptied the clearing code.
            define("CODIGO_COMPENSACAO", QStringLiteral("009"));
            auto* g = ctl<RadioGroup>("ckb_Banrisul_tipo_chave_pix");
            const int i = g ? g->itemIndex() : -1;
            // Items 0 to 3, and -1 for a missing group, drop the account and the old key; from
            // item 4 on both are kept. With item 2, for instance, the key is emptied here and then
            // refilled from the supplier record below.
            if (i < 4) {
                limpaTodos(*this, CamposConta);
                limpa({"TIPO_CHAVE", "CHAVE_PIX"});
            }
            // Of these fields only PIX_QRCODE still holds data at this point; limpaTransferencia
            // has already emptied the others through CamposBoleto.
            limpa({"PIX_QRCODE", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3", "LINHA_DIGITAVEL_BLOCO4",
                   "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
            // The supplier's key and key type are only defaults: each is looked up separately and
            // written only if its own field is empty.
            if (vazio("CHAVE_PIX")) define("CHAVE_PIX", doFornecedorDoCodigo(*this, "CHAVE_PIX"));
            if (vazio("TIPO_CHAVE")) define("TIPO_CHAVE", doFornecedorDoCodigo(*this, "TIPO_CHAVE"));
            ckb_Banrisul_tipo_chave_pixClick();
        }
    } else if (NaLista(c, "20, 30, 31")) {
        // Code 20 is a slip for Banrisul but a tax code for Sofisa, so the code lists cannot be
        // shared between banks. Code 11 has no branch here and gets only the common start.
        limpaBoletoGrupo(*this);
    } else if (NaLista(c, "16, 17, 18")) {
        limpaTributoGrupo(*this, s);
    }
}

// ---- Safra ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaTelaSafra()
{
    inicia(*this, "pgcSafraTipoDocumentos", "PnlSafraFavorecido");
    if (inserindo()) limpa({"CODIGO_COMPENSACAO", "TIPO_CHAVE"});
    const QString c = modalidade();
    auto* pc = ctl<PageControl>("pgcSafraTipoDocumentos");
    if (NaLista(c, "CC, DOC, TED, CHQ")) {
        mostraPagina(*this, "pgcSafraTipoDocumentos", "tabSafraContaCorrente");
        auto* pagina = ctl<TabSheet>("tabSafraContaCorrente");
        visivel(*this, {"pnlSafraCamaraCompensacao"}, c != u"CHQ");
        if (c != u"CHQ") {
            // One tab serves both the transfers and the administrative cheque, so its caption is
            // rewritten on each call; otherwise the text of the previous code would remain.
            pc->setTabText(pc->indexOf(pagina), QStringLiteral("DOC / TED / Crédito em Conta"));
            if (auto* g = ctl<RadioGroup>("rgpSafraCamaraCompensacao")) {
                // The code alone decides the item: DOC gives 0, TED gives 1 and CC gives 2. The
                // group is then locked, so it only displays the choice.
                g->setItemIndex(c == u"DOC" ? 0 : c == u"TED" ? 1 : 2);
                g->setEnabled(false);
            }
        } else {
            pc->setTabText(pc->indexOf(pagina), QStringLiteral("Cheque Administrativo"));
        }
        edicao(*this, {"edtAgenciaSafra", "edtSafraBancoFornecedor", "edtDigitoAgenciaSafra", "edtContaSafra", "edtDigitoContaSafra"}, true);
        habilita(*this, {"btnPesquisaBancoSafra"}, true);
        if (numero("CODIGO_BANCO_FORNECEDOR") > 0) edtSafraBancoFornecedorExit();
        // On this page both groups are set on every call, whereas the slip page below sets them
        // only when nothing is selected and so respects an earlier choice.
        if (auto* g = ctl<RadioGroup>("rgSafraTipoDocumento")) g->setItemIndex(5);
        if (auto* g = ctl<RadioGroup>("rgSafraCodigoOcorrencia")) g->setItemIndex(0);
    } else if (NaLista(c, "CAB, COB")) {
        mostraPagina(*this, "pgcSafraTipoDocumentos", "tabSafraTitulo");
        pc->setTabText(pc->indexOf(ctl<TabSheet>("tabSafraTitulo")), u("Liquidação de cobrança"));
        MontaGridCamposBoleto();
        if (temTexto(*this, "edtSafraBancoFornecedorTT")) edtSafraBancoFornecedorTTExit();
        if (auto* g = ctl<RadioGroup>("rgSafraTipoDocumentoTT"); g && g->itemIndex() < 0) g->setItemIndex(5);
        if (auto* g = ctl<RadioGroup>("rgSafraCodigoOcorrenciaTT"); g && g->itemIndex() < 0) g->setItemIndex(0);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCamposSafra()
{
    if (!inserindo()) return;
    const QString c = modalidade();
    inicioLimpeza(*this);
    // Written before the branches, and neither of them empties these two fields, so both values
    // hold for every Safra code.
    define("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
    define("TIPO_DOCUMENTO", QStringLiteral("OUT"));
    if (NaLista(c, "CC, DOC, TED, CHQ")) {
        limpaTodos(*this, CamposBoleto);
        limpaTodos(*this, CamposTributo);
        limpa({"VALOR_DOCUMENTO", "FINALIDADE_DOC"});
        esvaziaCodBarras(*this, QStringLiteral("Safra"));
        Q_Grid->close();
        V_ModalidadePagamento = c;
    } else if (NaLista(c, "CAB, COB")) {
        // The fields are named one by one because CamposTransferencia also contains
        // INDICATIVO_FORMA_PAGAMENTO and would wipe the "01" written above.
        limpa({"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED", "FINALIDADE_DOC"});
        limpaTodos(*this, CamposTributo);
        limpaTodos(*this, CamposBoleto);
        reiniciaCodBar(*this, QStringLiteral("Safra"));
        V_ModalidadePagamento = c;
    }
}

// ---- Sofisa ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaTelaSofisa()
{
    inicia(*this, "pgcSofisaTipoDocumentos", "pnlSofisaFavorecido");
    const QString c = modalidade();
    if (NaLista(c, "01, 03, 04, 05, 41, 43, 44, 50, 70")) {
        mostraPagina(*this, "pgcSofisaTipoDocumentos", "tabSofisaContaCorrente");
        // Opens the group first, because an earlier 03, 41, 43 or 44 may have left it locked; the
        // fixed codes lock it again below.
        habilita(*this, {"rgpSofisaCamaraCompensacao"}, true);
        if (numero("CODIGO_BANCO_FORNECEDOR") > 0) edtSofisaBancoFornecedorExit();
        if (NaLista(c, "03, 41, 43, 44")) {
            habilita(*this, {"rgpSofisaCamaraCompensacao"}, false);
            if (modificando()) define("CODIGO_COMPENSACAO", c == u"03" ? QStringLiteral("700") : QStringLiteral("018"));
        } else {
            limpa("CODIGO_COMPENSACAO");
        }
    } else if (NaLista(c, "30, 31")) {
        mostraPagina(*this, "pgcSofisaTipoDocumentos", "tabSofisaTT");
        MontaGridCamposBoleto();
        if (temTexto(*this, "edtSofisaBancoFornecedorTT")) edtSofisaBancoFornecedorTTExit();
    } else if (c == u"11") {
        mostraPagina(*this, "pgcSofisaTipoDocumentos", "tabSofisaContasTributosComCodigoBarras");
        auto* g = ctl<RadioGroup>("RdGTipoLayoutTributosSofisa");
        AlternaCodBarraLinhaDigitavel(g && g->itemIndex() == 1 ? QStringLiteral("L") : QStringLiteral("B"));
    } else if (NaLista(c, "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27")) {
        mostraPagina(*this, "pgcSofisaTipoDocumentos", "tabSofisaTributo");
        // Twelve codes share this page. Only 16 shows the reference and payment code, and only 16
        // and 18 ask for the 8-character date; 17 and 19 to 27 use 6.
        paginaTributo(*this, QStringLiteral("Sofisa"), c, "16, 18");
    } else if (NaLista(c, "45, 47")) {
        mostraPagina(*this, "pgcSofisaTipoDocumentos", "tabSofisaPIX");
        // The two PIX codes exclude each other: 45 opens the key type and key, 47 opens the QR
        // code text, and the other side is disabled.
        habilita(*this, {"ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix"}, c == u"45");
        habilita(*this, {"edt_sofisa_pix_qrcode"}, c == u"47");
        if (auto* g = ctl<RadioGroup>("ckb_sofisa_tipo_do_pagamento")) g->setItemIndex(0);
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCamposSofisa()
{
    if (!inserindo()) return;
    const QString c = modalidade();
    const QString s = QStringLiteral("Sofisa");
    inicioLimpeza(*this);
    if (NaLista(c, "01, 03, 05, 41, 43, 44, 50, 70"))
        limpaTransferencia(*this, s, {"rgpSofisaCamaraCompensacao", "01, 03, 05, 41, 43, 44", "03, 41, 43, 44"});
    else if (NaLista(c, "30, 31"))
        limpaBoletoGrupo(*this);
    else if (NaLista(c, "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27"))
        limpaTributoGrupo(*this, s);
    else if (NaLista(c, "45, 47")) {
        // Both PIX codes start with no account, key or QR code. Unlike Banrisul's 45, nothing is
        // filled in from the supplier record.
        limpaTodos(*this, CamposConta);
        limpa({"TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
               "LINHA_DIGITAVEL_BLOCO4", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
    }
}

// ---- SICOOB ----

void TF_Titulo_Pagar_Detalhe_Modalidade::AjustaTelaSicoob()
{
    inicia(*this, "PgCSicoob", "PnlFavorecidoCPF_CNPJSicoob");
    const QString c = modalidade();
    if (NaLista(c, "01, 03, 05, 41, 43")) {
        mostraPagina(*this, "PgCSicoob", "TbSCreditoCCSicoob");
        // This is the SICOOB clearing-code group, the same control LimpaCamposSicoob passes as
        // camara; the two names must stay equal.
        habilita(*this, {"cxDBRadioGroup28"}, true);
        if (numero("CODIGO_BANCO_FORNECEDOR") > 0) DBEdit156Exit();
        if (NaLista(c, "03, 41, 43")) {
            habilita(*this, {"cxDBRadioGroup28"}, false);
            if (modificando()) define("CODIGO_COMPENSACAO", c == u"03" ? QStringLiteral("700") : QStringLiteral("018"));
        } else {
            limpa("CODIGO_COMPENSACAO");
        }
    } else if (NaLista(c, "30, 31")) {
        mostraPagina(*this, "PgCSicoob", "TbSDupBancariaSicoob");
        MontaGridCamposBoleto();
        if (temTexto(*this, "DBEdtCodBancoFornSicoob")) DBEdtCodBancoFornSicoobExit();
    } else if (c == u"11") {
        mostraPagina(*this, "PgCSicoob", "TbSContasTributosComCodigoBarrasSicoob");
        auto* g = ctl<RadioGroup>("RdGTipoLayoutTributosSicoob");
        AlternaCodBarraLinhaDigitavel(g && g->itemIndex() == 1 ? QStringLiteral("L") : QStringLiteral("B"));
    } else if (NaLista(c, "16, 17, 18")) {
        mostraPagina(*this, "PgCSicoob", "TbSTributoSicoob");
        paginaTributo(*this, QStringLiteral("Sicoob"), c, "16, 18");
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::LimpaCamposSicoob()
{
    if (!inserindo()) return;
    const QString c = modalidade();
    const QString s = QStringLiteral("Sicoob");
    inicioLimpeza(*this);
    if (NaLista(c, "01, 03, 05, 41, 43"))
        limpaTransferencia(*this, s, {"cxDBRadioGroup28", "01, 03, 05, 41, 43", "03, 41, 43"});
    else if (NaLista(c, "30, 31"))
        limpaBoletoGrupo(*this);
    else if (NaLista(c, "16, 17, 18"))
        limpaTributoGrupo(*this, s);
}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
