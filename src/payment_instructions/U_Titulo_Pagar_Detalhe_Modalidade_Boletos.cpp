// The bar-code side of the payment-instruction editor's bank tabs: the slip entry with its checks
// and layout cut, the bar-code type and its layout-field grid, the collection codes, the
// supplier-bank exits and searches, the Citibank branch, the FGTS boxes, the INSS payment codes
// and the GPS list, and the PIX keys.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Boletos.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include "frame/C_PesquisaGlobal.h"
#include "frame/ScreenRegistry.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_ChavePix.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_CodBarra.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Consultas.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Leiaute.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade_Tela.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;
namespace cb = U_Titulo_Pagar_Detalhe_CodBarra;
namespace pix = U_Titulo_Pagar_Detalhe_ChavePix;
namespace consultas = U_Titulo_Pagar_Detalhe_Consultas;
namespace leiaute = U_Titulo_Pagar_Detalhe_Leiaute;

namespace {

using plat::u;
// Widget names in the tables below are plain C strings. A null name gives a null QString, and
// comparisons of names go through this function because comparing two char pointers would compare
// addresses, not text.
QString l1(const char* s) { return s ? QString::fromLatin1(s) : QString(); }

const QString kAdvertencia = QString::fromUtf8(".:: Advertência ::.");
// Shared by saidaTipo and saidaCodBar, which both stop with an abort while the supplier's bank is
// missing.
const char* const kSemBanco = "Informe o banco do fornecedor/pagamento para continuar!";

// A slip sub-tab: its entry, layout radio, the modalities whose entries are checked, the
// supplier's bank with its search and name, and the bar-code type with its layout grid.
struct AbaBoleto {
    // Compared with the editor's banco() in abaDoBanco. Bank 237 occurs in two rows, so the number
    // alone doesn't identify a tab there and cnab240 has to settle it.
    int banco;
    int cnab240;              // bank 237: 1 the "CNAB 240" tab, 0 the other; -1 other banks
    const char* edit;
    const char* grupo;
    // Modality codes whose slip entry is checked on exit. The separator depends on contido: a
    // plain space when the text is split into words, free text such as "30, 31" when it is
    // searched as a whole.
    const char* modalidades;
    // Chooses between the two comparisons in naLista: a search for the modality inside the text,
    // or an exact match with one of the words.
    bool contido;             // the modality must occur inside the list text
    const char* edBanco;
    const char* buscaBanco;
    const char* nomeBanco;
    bool checaBanco;          // the supplier's bank must be filled before a slip is entered
    const char* tipo;
    const char* buscaTipo;
    const char* rotuloTipo;
    const char* grade;
    // When false, a database error in the look-up leaves saidaTipo before the layout grid is
    // rebuilt; when true, the grid is rebuilt all the same.
    bool erroTipoIgnorado;    // a failed look-up of the type's description keeps the label
    bool naoEncontrado;       // the slip exit reports an unknown bank
};

// The order matters: edBancoExit takes the first row by its index, so the PagFor tab of bank 237
// must stay first. The handlers keep pointers to these rows, which works because the table lives
// as long as the program.
const AbaBoleto kAbas[] = {
    {237, 0, "ed_Codigo_Barra", "rg_Linha_Barra", "31", false, "edBanco", "SpeedButton31", "DBText31", false,
     "dbtTipoCodBar", "psqTipoCodBar", "lblTipoCodBar", "dbeCampoBoletoBrd", true, false},
    {1, -1, "edtCodBarBB", "rgTipoLayoutBB", "30 31", false, "dbeBancoBoletoBB", "psqBancoBoletoBB", "dbtBancoBoletoBB", false,
     "dbtTipoCodBarBB", "psqTipoCodBarBB", "lblTipoCodBarBB", "dbeCampoBoletoBB", true, false},
    {33, -1, "edtCodBarSantander", "rgTipoLayoutSantander", "11 30 31", false, "dbeBancoBoletoSantander",
     "psqBancoBoletoSantander", "dbtBancoBoletoSantander", false, "dbtTipoCodBarSantander", "psqTipoCodBarSantander",
     "lblTipoCodBarSantander", "dbeCampoBoletoSantander", true, false},
    {41, -1, "edtBanrisulCodBarraTT", "rgpBanrisulTipoLayout", "30, 31", true, "edtBanrisulBancoFornecedorTT",
     "btnPesquisaBancoTTBanrisul", "LblBancoFornBanrisul", true, "edtBanrisulTipoCodBarraTT", "btnBanrisulTipoCodigoBarra",
     "LblTipoCodigoBarraBanrisul", "edtBanrisulCampoCodBarraTT", false, false},
    {237, 1, "edtCodBarBradesco", "rgTipoLayoutBradesco", "19 30 31", false, "dbeBancoBoletoBradesco",
     "psqBancoBoletoBradesco", "dbtBancoBoletoBradesco", false, "dbtTipoCodBarBradesco", "psqTipoCodBarbradesco",
     "lblTipoCodBarBradesco", "DBEdit157", true, true},
    {341, -1, "edtCodBarItau", "rgTipoLayoutItau", "13 19 28 30 31", false, "dbeBancoBoletoItau", "psqBancoBoletoItau",
     "dbtBancoBoletoItau", false, "dbtTipoCodBarItau", "psqTipoCodBarItau", "lblTipoCodBarItau", "dbeCampoBoletoItau", true,
     false},
    {356, -1, "edtCodBarReal", "rgTipoLayoutReal", "30 31", false, "dbeBancoBoletoReal", "psqBancoBoletoReal",
     "dbtBancoBoletoReal", false, "dbtTipoCodBarReal", "psqTipoCodBarReal", "lblTipoCodBarReal", "dbeCampoBoletoReal", true,
     false},
    {399, -1, "edtCodBarHSBC", "rgTipoLayoutHSBC", "31", false, "DBEdit13", "SpeedButton8", "DBText13", false,
     "dbtTipoCodBarHSBC", "psqTipoCodBarHSBC", "lblTipoCodBarHSBC", "dbeCampoBoletoHSBC", true, false},
    {409, -1, "edtCodBarUnb", "rgTipoLayoutUnb", "30 31", false, "dbeBancoBoletoUnb", "psqBancoBoletoUnb", "dbtBancoBoletoUnb",
     false, "dbtTipoCodBarUnb", "psqTipoCodBarUnb", "lblTipoCodBarUnb", "dbeCampoBoletoUnb", true, false},
    {422, -1, "edtSafraCodBarraTT", "rgpSafraTipoLayout", "CAB, COB", true, "edtSafraBancoFornecedorTT",
     "btnPesquisaBancoTTSafra", "LblBancoFornSafra", true, "edtSafraTipoCodBarraTT", "btnSafraTipoCodigoBarra",
     "LblTipoCodigoBarraSafra", "edtSafraCampoCodBarraTT", false, false},
    {637, -1, "edtSofisaCodBarraTT", "rgpSofisaTipoLayout", "30, 31", true, "edtSofisaBancoFornecedorTT",
     "btnPesquisaBancoTTSofisa", "LblBancoFornSofisa", true, "edtSofisaTipoCodBarraTT", "btnSofisaTipoCodigoBarra",
     "LblTipoCodigoBarraSofisa", "edtSofisaCampoCodBarraTT", false, false},
    {745, -1, "edtCodBarCtb", "rgTipoLayoutCtb", "081", false, "dbeBancoBoletoCtb", "psqBancoBoletoCtb", "dbtBancoBoletoCtb",
     false, "dbtTipoCodBarCtb", "psqTipoCodBarCtb", "lblTipoCodBarCtb", "dbeCampoBoletouCtb", true, false},
    {756, -1, "EdtCodBarraSicoob", "RdGTipoLayoutSicoob", "30, 31", true, "DBEdtCodBancoFornSicoob", "btnPesquisaBancoTTSicoob",
     "LblBancoFornSicoob", true, "DBEdTipoCodBarSicoob", "SpBTipoCodigoBarraSicoob", "LblTipoCodigoBarraSicoob",
     "grdCampoBoletoSicoob", false, false},
};

// A credit sub-tab's bank edit, its search and its exit variant.
struct AbaCredito {
    const char* edit;
    const char* busca;
    consultas::SaidaCredito variante;
    // Handed on to SaidaBancoCredito as its last argument; DBEdit6 is the one row that sets it,
    // matching the explicit true in DBEdit6Exit.
    bool naoZero;
};
// DBEdit19 and DBEdit6 name the same search button. The hook-up leaves that button to DBEdit19 and
// skips it for DBEdit6, since a second assignment would replace the first one's click handler.
const AbaCredito kCreditos[] = {
    {"DBEdit19", "SpeedButton2", consultas::SaidaCredito::D, false},
    {"DBEdit6", "SpeedButton2", consultas::SaidaCredito::D, true},
    {"dbeCodBancoForn", "psqBancoBB1", consultas::SaidaCredito::ABB, false},
    {"dbeCodBancoFornReal", "psqBancoReal1", consultas::SaidaCredito::A, false},
    {"dbeCodBancoFornUnb", "psqBancoUnb1", consultas::SaidaCredito::A, false},
    {"dbeCodBancoFornCtb", "psqBancoCtb1", consultas::SaidaCredito::A, false},
    {"dbeCodBancoFornItau", "psqBancoItau1", consultas::SaidaCredito::A, false},
    {"dbeCodBancoFornSantander", "psqBancoSantander1", consultas::SaidaCredito::A, false},
    {"dbeCodBancoFornBradesco", "psqBancoBradesco", consultas::SaidaCredito::C, false},
    {"DBEdit156", "btnPesquisaBancoSicoob", consultas::SaidaCredito::B, false},
    {"edtSofisaBancoFornecedor", "btnPesquisaBancoSofisa", consultas::SaidaCredito::B, false},
    {"edtBanrisulBancoFornecedor", "btnPesquisaBancoBanrisul", consultas::SaidaCredito::B, false},
    {"edtSafraBancoFornecedor", "btnPesquisaBancoSafra", consultas::SaidaCredito::B, false},
};

// A utility and tax collection sub-tab (its controls in PaginasArrecadacao).
using AbaArrecadacao = PaginaArrecadacao;
// The handlers keep pointers to elements of this vector, so it must not grow, shrink or be
// reordered once the editor has been hooked up.
const std::vector<AbaArrecadacao>& kArrecadacoes = PaginasArrecadacao();

// Santander also writes the document value; on Banrisul and Sofisa the focus after a failed
// block goes by the check that failed.
bool santander(const AbaArrecadacao& a) { return a.banco == 33; }
bool focoPorFalha(const AbaArrecadacao& a) { return a.banco == 41 || a.banco == 637; }

// Blocks are numbered from 1 to 4, as in the LINHA_DIGITAVEL_BLOCO fields, while the array starts
// at 0: block 1 is blocos[0]. Any n outside 1 to 4 would read past the array.
QString nomeBloco(const AbaArrecadacao& a, int n) { return QString::fromLatin1(a.blocos[n - 1]); }

// The INSS payment-code members: code edit, search button; HSBC shows no message.
struct AbaInss {
    const char* edit;
    const char* busca;
    // Passed to the exit of the payment code, and also decides about F3: the HSBC search answers
    // the key even while its button is hidden, the others need it visible.
    bool hsbc;
};
const AbaInss kInss[] = {
    {"DBEdit11", "SpeedButton9", true},
    {"dbeCodigoPagamentoItau", "psqCodigoPagamentoItau", false},
    {"dbeCodigoPagamentoBradesco", "psqCodigoPagamentoBradesco", false},
    {"edtCodigoPagamentoBanrisul", "btnCodigoPagamentoBanrisul", false},
    {"edtCodigoPagamentoSofisa", "btnCodigoPagamentoSofisa", false},
    {"edtCodigoPagamentoSicoob", "btnCodigoPagamentoSicoob", false},
};

// The PIX key members: key-type group, key memo, and whether a type change empties the key.
struct AbaPix {
    const char* grupo;
    const char* chave;
    bool limpaAoMudar;
};
const AbaPix kPix[] = {
    {"cxTipoChave", "memoChave", true},
    {"cxDBRG_tipo_chave_pix", "DBM_chave_pix", false},
    {"ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", false},
    {"ckb_Banrisul_tipo_chave_pix", "edt_Banrisul_chave_pix", false},
};

bool naLista(const QString& modalidade, const AbaBoleto& a)
{
    // Any text contains the empty string, so an empty modality has to be refused by its own test.
    // With "CAB, COB" the modality "COB" is found by position in the text, whatever the separators
    // are.
    if (a.contido) return !modalidade.isEmpty() && QString::fromLatin1(a.modalidades).contains(modalidade);
    // Whole words are compared: with "11 30 31" the modality "30" matches and "3" doesn't.
    return QString::fromLatin1(a.modalidades).split(u' ', Qt::SkipEmptyParts).contains(modalidade);
}

// The slip tab of the row's bank; for bank 237 by the remittance layout, or always the PagFor
// tab (the layout grid reads that radio whatever the layout).
const AbaBoleto* abaDoBanco(const TF_Titulo_Pagar_Detalhe_Modalidade& f, bool pagForSempre)
{
    const int banco = f.banco();
    // Any other text, an empty layout included, selects the PagFor row for bank 237.
    const bool cnab240 = f.leiaute_pagfor_.trimmed() == u"CNAB 240";
    for (const AbaBoleto& a : kAbas) {
        if (a.banco != banco) continue;
        // A bank with one tab is settled here, without looking at the remittance layout.
        if (a.cnab240 < 0) return &a;
        // For bank 237 under "CNAB 240", the first row fails (0 against 1) and the search goes on
        // to the row with 1. With pagForSempre the first row is taken whatever the layout says.
        if (pagForSempre ? a.cnab240 == 0 : a.cnab240 == (cnab240 ? 1 : 0)) return &a;
    }
    // Banks without a slip tab end here; both callers test for null and then do nothing.
    return nullptr;
}

// Finds a tab by the name of its slip entry. The bank exits further down use the result without a
// null test, so the names they pass must stay in kAbas.
const AbaBoleto* abaDaEdit(const QString& nome)
{
    for (const AbaBoleto& a : kAbas)
        if (nome == l1(a.edit)) return &a;
    return nullptr;
}

// A missing radio group counts as item 0, which the slip code reads as "bar code"; item 1 is the
// typeable line. posicaoPix answers -1 instead, because there 0 is a real key type.
int indiceGrupo(const TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* nome)
{
    auto* g = f.ctl<RadioGroup>(nome);
    return g ? g->itemIndex() : 0;
}

// Accepts null and other kinds of widget and gives an empty string for them, so callers can pass
// the result of ctl() unchecked and treat a missing control as an empty one.
QString textoDe(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    return {};
}

// A focus change asked for inside a handler happens once the current focus change is over.
void focaDepois(TF_Titulo_Pagar_Detalhe_Modalidade& f, QWidget* destino)
{
    if (!destino) return;
    // The form or the control may be destroyed before the timer fires. A QPointer turns null in
    // that case, where a plain pointer would dangle.
    QPointer<QWidget> alvo(destino);
    QPointer<TF_Titulo_Pagar_Detalhe_Modalidade> form(&f);
    QTimer::singleShot(0, &f, [form, alvo] {
        // Tested again when the timer fires, as the form may have been closed or the tab changed
        // since the request. The focus change goes through runHandler because it starts from the
        // event loop, outside any control's handler.
        if (form && alvo && form->isVisible() && form->canFocus(alvo)) runHandler(form, [&] { form->setActiveControl(alvo); });
    });
}

// Gives the editor's row by reference, so handlers needn't test it: without a row the abort
// unwinds the whole handler. MontaGridCamposBoleto and SetaValorCampoBoleto call linha()
// themselves, since they should just do nothing in that case.
plat::db::Query& linhaDe(const TF_Titulo_Pagar_Detalhe_Modalidade& f)
{
    plat::db::Query* l = f.linha();
    if (!l) plat::abortSilently();
    return *l;
}

using leiaute::EmEdicao;

// ---- the bar-code type of a slip tab ----

void saidaTipo(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaBoleto& a)
{
    // Comes first so that the exit ends quietly when the editor has no row, instead of warning
    // about a missing bank.
    plat::db::Query& l = linhaDe(f);
    // A type's description is looked up by type and bank together, so the search makes no sense
    // until the bank is filled.
    if (f.vazio("CODIGO_BANCO_FORNECEDOR")) {
        messageBox(u(kSemBanco), kAdvertencia, Btn::Ok, MsgType::Warning);
        focaDepois(f, f.ctl(a.edBanco));
        // The abort also ends whatever called this function, for instance buscaTipo or the bank
        // exit that runs it as its callback.
        plat::abortSilently();
    }
    auto* rotulo = f.ctl<QLabel>(a.rotuloTipo);
    // Kept as a lambda so that the same look-up can run with or without the error guard below. A
    // type unknown for the bank isn't an error: it empties the label.
    auto descricao = [&] {
        Query q;
        q.sql.assign({QStringLiteral("SELECT /*PRG #6018 */ DESCRICAO FROM KALVO_FIN.TIPO_CODBAR"),
                      QStringLiteral(" WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR AND CODIGO_BANCO = :CODIGO_BANCO")});
        q.param(QStringLiteral("ID_TIPO_CODBAR")).setAsFloat(f.numero("ID_TIPO_CODBAR"));
        q.param(QStringLiteral("CODIGO_BANCO")).setAsFloat(f.numero("CODIGO_BANCO_FORNECEDOR"));
        q.open();
        if (rotulo) rotulo->setText(q.isEmpty() ? QString() : q.field(QStringLiteral("DESCRICAO")).asString());
    };
    if (a.erroTipoIgnorado) {
        try {
            descricao();
        } catch (const plat::SilentAbort&) {
            // Caught ahead of the general handler so that a silent abort keeps travelling to the
            // caller and isn't swallowed with the ordinary errors.
            throw;
        } catch (const std::exception&) {
        }
    } else {
        descricao();
    }
    (void)l;
    // The layout fields hang on the type just left, so the grid is rebuilt even when the
    // description wasn't found or its error was ignored.
    f.MontaGridCamposBoleto();
}

// Searches the types of the supplier's bank in the shared search dialog, writes the chosen code to
// the row and then runs saidaTipo by hand, because setting a field from code doesn't count as
// leaving the edit.
void buscaTipo(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaBoleto& a)
{
    plat::db::Query& l = linhaDe(f);
    // Bank 1 returns to the bank edit without a message. For the other banks a missing bank is
    // reported by saidaTipo, once a type has been chosen.
    if (a.banco == 1 && f.vazio("CODIGO_BANCO_FORNECEDOR")) {
        focaDepois(f, f.ctl(a.edBanco));
        return;
    }
    // Moving the focus first lets the control being left run its own exit before the bank is read
    // for the search.
    if (QWidget* e = f.ctl(a.tipo); e && f.canFocus(e)) f.setActiveControl(e);
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    if (!dlg) return;
    dlg->Query->close();
    dlg->Query->sql.assign({QStringLiteral("select /*PRG #6018 */ descricao \"Descrição\", id_tipo_codbar \"Código\""),
                            QStringLiteral("  from KALVO_FIN.tipo_codbar"),
                            QStringLiteral(" where Codigo_Banco = :Codigo_Banco and descricao like :wordsearch")});
    dlg->Query->param(QStringLiteral("Codigo_Banco")).setAsFloat(f.numero("CODIGO_BANCO_FORNECEDOR"));
    // Picks the second column of the select above, the type's code. The column order and this
    // number must change together.
    dlg->ResultField = 2;
    dlg->WordSearch = true;
    const Variant escolha = dlg->Open();
    // A cancelled search leaves the row and its edit state untouched.
    if (escolha.isEmptyOrNull()) return;
    // The row must be in edit state before a field is assigned; the writes below in this file
    // follow the same order.
    EmEdicao(l);
    l.field(QStringLiteral("ID_TIPO_CODBAR")).setAsFloat(escolha.toDouble());
    saidaTipo(f, a);
}

// ---- the supplier's bank of a slip tab ----

void saidaBancoBoleto(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaBoleto& a)
{
    plat::db::Query& l = linhaDe(f);
    // The common exit returns the bank's name and gets saidaTipo as a callback, since a type
    // belongs to one bank and its description and layout fields have to follow a change of bank.
    const QString nome = consultas::SaidaBancoBoleto(l, textoDe(f.ctl(a.edBanco)), f.NovoCodBanco, [&] { saidaTipo(f, a); });
    // The name goes to one of two places by the kind of control: a bound text gets it through the
    // row's BANCO_CREDITO field, a plain label gets it directly. A tab with neither shows no name.
    QWidget* rotulo = f.ctl(a.nomeBanco);
    if (auto* t = dynamic_cast<DbText*>(rotulo)) {
        // A text bound to the row's bank name.
        EmEdicao(l);
        if (plat::db::Field* c = l.findField(QStringLiteral("BANCO_CREDITO"))) c->setAsString(nome);
        (void)t;
    } else if (auto* r = qobject_cast<QLabel*>(rotulo)) {
        r->setText(nome);
    }
    // An empty code is no error, so the message appears just for a code that was filled in and
    // gave no name. Nothing is aborted here; the focus simply goes back to the bank edit
    // afterwards.
    if (a.naoEncontrado && nome.isEmpty() && !f.vazio("CODIGO_BANCO_FORNECEDOR")) {
        messageDlg(u("Banco não encontrado. Verifique!"), MsgType::Error);
        focaDepois(f, f.ctl(a.edBanco));
    }
}

// Shared by the slip, credit, DDA and DOC searches. The edit's name serves just for the focus: the
// chosen bank goes to CODIGO_BANCO_FORNECEDOR whichever edit asked. The given exit then runs by
// hand, because the assignment alone wouldn't trigger it.
void buscaBanco(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* edit, const std::function<void()>& saida, bool maiusculas)
{
    plat::db::Query& l = linhaDe(f);
    if (QWidget* e = f.ctl(edit); e && f.canFocus(e)) f.setActiveControl(e);
    const Variant escolha = consultas::PesquisaBanco(maiusculas);
    // On a cancelled search neither the row nor the exit is touched.
    if (escolha.isEmptyOrNull()) return;
    EmEdicao(l);
    l.field(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).setAsFloat(escolha.toDouble());
    if (saida) saida();
}

// ---- the slip entry ----

void saidaCodBar(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaBoleto& a)
{
    QWidget* edit = f.ctl(a.edit);
    if (!edit) return;
    // Bank 745 drops surrounding blanks before the checks; the other banks pass the text on as
    // typed. SetarCodBarraBoleto and the Enter key make the same distinction, and the three must
    // agree.
    const QString entrada = a.banco == 745 ? textoDe(edit).trimmed() : textoDe(edit);
    // An empty or blank slip passes even without a bank, so the user can move through the tab; the
    // bank is demanded once something has been entered.
    if (a.checaBanco && textoDe(f.ctl(a.edBanco)).trimmed().isEmpty() && !entrada.trimmed().isEmpty()) {
        messageBox(u(kSemBanco), kAdvertencia, Btn::Ok, MsgType::Warning);
        focaDepois(f, f.ctl(a.edBanco));
        plat::abortSilently();
    }
    const auto tipo = indiceGrupo(f, a.grupo) == 1 ? cb::TipoEntrada::LinhaDigitavel : cb::TipoEntrada::CodigoBarra;
    // Modalities outside the tab's list, and an empty entry, skip the check but still reach the
    // cut at the end.
    if (naLista(f.modalidade(), a) && !entrada.isEmpty()) {
        const QString erro = cb::ConfereEntradaBoleto(entrada, tipo);
        if (!erro.isEmpty()) {
            messageDlg(erro, MsgType::Error);
            // Stops before the row is written and before the entry is cut into layout fields, so a
            // rejected slip changes neither.
            plat::abortSilently();
        }
        // Santander stores the bar code itself at this point. A bar code goes in as typed, a
        // typeable line is first converted, so CODIGO_BARRA_BOLETO holds the bar-code form in both
        // cases.
        if (a.banco == 33) {
            plat::db::Query& l = linhaDe(f);
            EmEdicao(l);
            l.field(QStringLiteral("CODIGO_BARRA_BOLETO"))
                .setAsString(tipo == cb::TipoEntrada::CodigoBarra ? entrada : cb::LinhaDigitavelParaCodBarra(entrada));
        }
    }
    // Leaving the entry cuts just a typeable line; a bar code is cut when Enter is pressed in the
    // entry. The cut looks the tab up again by the row's bank and doesn't use the one passed here.
    if (tipo == cb::TipoEntrada::LinhaDigitavel) SetarCodBarraBoleto(f);
}

// ---- collection codes ----

void saidaArrecadacao(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaArrecadacao& a)
{
    // Leaving the code empty is accepted and keeps the values that an earlier code wrote to the
    // row.
    const QString codigo = textoDe(f.ctl(a.codigo)).trimmed();
    if (codigo.isEmpty()) return;
    plat::db::Query& l = linhaDe(f);
    cb::TCodBarFEBRABAN rec;
    // The title's issue date goes into the check along with the code; a title without one passes
    // date 0.
    const Variant emissao = f.doTitulo("DATA_EMISSAO");
    const cb::Falha falha = cb::ValidaCodBarraArrecadacao(
        codigo, rec, emissao.isEmptyOrNull() ? plat::DateTime(0) : emissao.toDateTime());
    // The check fills rec before anything is written, so a refused code leaves the row as it was.
    if (!falha.ok()) {
        messageDlg(falha.mensagem, falha.tipo);
        plat::abortSilently();
    }
    EmEdicao(l);
    l.field(QStringLiteral("CODIGO_BARRA_BOLETO")).setAsString(codigo);
    // A day count of 0 means the code carries no due date. The field then keeps its content, and
    // the last line of this function leaves the due-date edit open for typing.
    if (rec.DataVencimento.days() > 0) l.field(QStringLiteral("DATA_VENCIMENTO_BOLETO")).setAsDateTime(rec.DataVencimento);
    const QString blocos[4] = {rec.linhaDigitavelBloco1, rec.linhaDigitavelBloco2, rec.linhaDigitavelBloco3,
                               rec.linhaDigitavelBloco4};
    // The block fields are optional in the row's data set: findField gives null for a missing one
    // and that block is skipped, while the joined line below is stored in any case.
    for (int i = 0; i < 4; ++i)
        if (plat::db::Field* b = l.findField(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1))) b->setAsString(blocos[i]);
    l.field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).setAsString(blocos[0] + blocos[1] + blocos[2] + blocos[3]);
    l.field(QStringLiteral("VALOR")).setAsFloat(rec.Valor);
    if (santander(a)) l.field(QStringLiteral("VALOR_DOCUMENTO")).setAsFloat(rec.Valor);
    // Locks the due date when the code supplied it and opens it otherwise, the same rule
    // AlternaCodBarraLinhaDigitavel applies when the entry mode changes.
    if (auto* v = f.ctl<QLineEdit>(a.vencimento)) v->setReadOnly(rec.DataVencimento.days() > 0);
}

// Runs when one of the four blocks is left, and just while the radio stands on the typeable line.
// It checks the block, tries to join all four into a bar code and, once that works, lets
// saidaArrecadacao fill in the rest.
void saidaBloco(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaArrecadacao& a, int n)
{
    if (indiceGrupo(f, a.grupo) != 1) return;
    plat::db::Query& l = linhaDe(f);
    // Reads the blocks from the row and not from the edits, so the text just typed must already
    // have reached its field.
    auto bloco = [&](int i) { return l.field(QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i)).asString(); };
    // Block 1 is passed along with every block, as a failure may lie in block 1 instead of the one
    // being left.
    const cb::FalhaDoBloco falha = cb::ConfereBlocoArrecadacao(bloco(n), bloco(1));
    if (!falha.ok()) {
        messageDlg(falha.mensagem, falha.tipo);
        // The block being left is the default target. On Banrisul and Sofisa, leaving block 3 with
        // a failure of block 1 leads to the code edit, and with a failed digit to block 1; on the
        // other banks the target stays block 3.
        QWidget* foco = f.ctl(nomeBloco(a, n));
        if (focoPorFalha(a) && falha.qual == cb::FalhaBloco::Bloco1) foco = f.ctl(a.codigo);
        else if (focoPorFalha(a) && falha.qual == cb::FalhaBloco::Digito) foco = f.ctl(nomeBloco(a, 1));
        // A delayed focus change is requested just when the target is another control; for the
        // same block the abort is enough.
        if (foco != f.ctl(nomeBloco(a, n))) focaDepois(f, foco);
        plat::abortSilently();
    }
    const QString codigo = cb::CodigoDosBlocos(bloco(1), bloco(2), bloco(3), bloco(4));
    // As long as the blocks give no code, the exit ends without a message and the user can go on
    // to the next block.
    if (codigo.isEmpty()) return;
    EmEdicao(l);
    l.field(QStringLiteral("CODIGO_BARRA_BOLETO")).setAsString(codigo);
    // saidaArrecadacao takes the code from its edit and not as an argument, so the field has to be
    // written first for the edit to show it. It then rewrites the blocks, the due date and the
    // value from that code.
    saidaArrecadacao(f, a);
}

// The clear button of an entry: the tab's own when it has one beside the entry, else a "Limpar"
// button put right after the entry (under the given name unless another control of the editor
// already has it).
QWidget* botaoLimpar(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* nome, const char* entrada)
{
    QWidget* e = f.ctl(entrada);
    if (!e) return nullptr;
    QWidget* linha = e->parentWidget();
    // A name alone isn't enough, because the editor may use the same button name on another tab.
    // The button counts as this entry's own when it sits under the same parent.
    if (QWidget* b = f.ctl(nome); b && linha && linha->isAncestorOf(b)) return b;
    // A new button can be placed just after the entry in a box layout; with another kind of layout
    // there is no button and the caller skips the hook-up.
    auto* caixa = linha ? qobject_cast<QBoxLayout*>(linha->layout()) : nullptr;
    if (!caixa) return nullptr;
    auto* b = new ToolButton(QStringLiteral("Limpar"), linha);
    // Names must stay unique for look-ups by name. If SpeedButton1 already exists elsewhere, the
    // button for ed_Codigo_Barra becomes "SpeedButton1_ed_Codigo_Barra".
    b->setObjectName(f.ctl(nome) ? QStringLiteral("%1_%2").arg(l1(nome), l1(entrada)) : l1(nome));
    // A button that takes no focus on a click doesn't trigger the entry's exit, whose checks would
    // otherwise stop the user from clearing a wrong entry.
    b->setFocusPolicy(Qt::NoFocus);
    caixa->insertWidget(caixa->indexOf(e) + 1, b);
    return b;
}

// Empties before focusing, so the entry is already blank when it becomes active. A missing entry,
// or one that isn't a line edit, is passed over.
void esvaziaEFoca(TF_Titulo_Pagar_Detalhe_Modalidade& f, const char* entrada)
{
    if (auto* e = f.ctl<QLineEdit>(entrada)) {
        e->clear();
        if (f.canFocus(e)) f.setActiveControl(e);
    }
}

// ---- PIX keys ----

int posicaoPix(const TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaPix& a)
{
    auto* g = f.ctl<RadioGroup>(a.grupo);
    // With -1 the key rules can tell "no group" from the first key type, which is 0.
    return g ? g->itemIndex() : -1;
}

// Filters each key typed into a PIX key. TeclaChavePix may refuse the key or rewrite the text
// already there; setting tecla to a null character drops the key. Once the key has its maximum
// length, further keys are dropped too, except backspace (8), so that a full key can still be
// shortened.
void teclaPix(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaPix& a, QChar& tecla)
{
    auto* memo = f.ctl<QPlainTextEdit>(a.chave);
    if (!memo) return;
    const int posicao = posicaoPix(f, a);
    QString texto = memo->toPlainText();
    const QString antes = texto;
    if (!pix::TeclaChavePix(posicao, tecla, texto)) {
        tecla = QChar();
        return;
    }
    // The memo is refilled just when the text was rewritten, since setPlainText puts the cursor
    // back at the start; the cursor is then moved to the end for the pending key.
    if (texto != antes) {
        memo->setPlainText(texto);
        memo->moveCursor(QTextCursor::End);
    }
    // The key's maximum length by its type.
    if (tecla != QChar(8) && memo->toPlainText().size() >= pix::TamanhoMaximoChave(posicao)) tecla = QChar();
}

// Checks the stored key against its type and then normalises it. A refused key aborts the exit, so
// normalising works on accepted keys alone.
void saidaPix(TF_Titulo_Pagar_Detalhe_Modalidade& f, int posicao)
{
    plat::db::Query& l = linhaDe(f);
    plat::db::Field& chave = l.field(QStringLiteral("CHAVE_PIX"));
    const QString erro = pix::ConfereChavePix(posicao, chave.asString());
    if (!erro.isEmpty()) {
        messageDlg(erro, MsgType::Error);
        plat::abortSilently();
    }
    // An absent key passed the check and has nothing to normalise; returning here also keeps a
    // null from becoming an empty string.
    if (chave.isNull()) return;
    const QString normal = pix::NormalizaChavePix(chave.asString());
    // Written just when it differs, so that walking through the field doesn't put an unchanged row
    // into edit state.
    if (normal != chave.asString()) {
        EmEdicao(l);
        chave.setAsString(normal);
    }
}

// Empties the key when its type changes, as a key of one type needn't fit another. This applies to
// tabs flagged in kPix and just while the row is being edited; browsing rows also moves the group
// and must not erase stored keys.
void mudouTipoPix(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaPix& a)
{
    auto* memo = f.ctl<QPlainTextEdit>(a.chave);
    if (!memo) return;
    if (a.limpaAoMudar && f.editando()) {
        plat::db::Query& l = linhaDe(f);
        if (!l.field(QStringLiteral("CHAVE_PIX")).isNull()) l.field(QStringLiteral("CHAVE_PIX")).clear();
    }
}

// ---- adding what a slip tab lacks ----

// The type edit, its search and description, and the layout grid, on the slip page, unless the
// tab already has them.
void completaAbaBoleto(TF_Titulo_Pagar_Detalhe_Modalidade& f, const AbaBoleto& a)
{
    QWidget* entrada = f.ctl(a.edit);
    // The type edit serves as the sign that a tab is complete. Since this function creates it
    // under that very name, a second call adds nothing.
    if (!entrada || f.ctl(a.tipo)) return;
    // The new type edit borrows the data source of an existing edit, so it shows and changes the
    // same row.
    plat::db::DataSource* fonte = f.DBEdit2->dataSource();
    // Climbs to the nearest ancestor with a box layout, as the entry may sit inside a small row of
    // its own. The cast further down relies on this search having succeeded.
    QWidget* pagina = entrada->parentWidget();
    while (pagina && !qobject_cast<QBoxLayout*>(pagina->layout())) pagina = pagina->parentWidget();
    if (!pagina) return;
    auto* caixa = static_cast<QBoxLayout*>(pagina->layout());

    auto* linha = new QWidget(pagina);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new Label(QStringLiteral("Tipo CodBar"), linha));
    auto* tipo = new DbEdit(linha);
    // The name from the table is what ties the new control to its handlers: LigaCodigosDeBarras
    // finds it by that name right after this call.
    tipo->setObjectName(l1(a.tipo));
    tipo->setDataSource(fonte);
    tipo->setDataField(QStringLiteral("ID_TIPO_CODBAR"));
    tipo->setMaximumWidth(70);
    h->addWidget(tipo);
    auto* busca = new ToolButton(QStringLiteral("..."), linha);
    busca->setObjectName(l1(a.buscaTipo));
    busca->setToolTip(QStringLiteral("Pesquisa Banco"));
    busca->setFocusPolicy(Qt::NoFocus);
    h->addWidget(busca);
    // Some tabs may already have the label without the edit; a second one with the same name would
    // make the look-up ambiguous.
    if (!f.ctl(a.rotuloTipo)) {
        auto* rotulo = new Label(QString(), linha);
        rotulo->setObjectName(l1(a.rotuloTipo));
        h->addWidget(rotulo);
    }
    h->addStretch(1);

    auto* grade = new grid::DataGrid(pagina);
    // If the grid's name is already taken by another control, the grid gets a suffix: "DBEdit157"
    // becomes "DBEdit157Grade".
    grade->setObjectName(f.ctl(a.grade) ? l1(a.grade) + QStringLiteral("Grade") : l1(a.grade));
    // The added grids all show the same source, so one rebuild by MontaGridCamposBoleto serves
    // whichever tab is in front.
    grade->setDataSource(f.DS_Grid);
    // The rows come from the type's layout, so the user may fill in values but neither add nor
    // remove fields.
    grade->allowInsert = false;
    grade->allowDelete = false;
    const int descricao = grade->addColumn(QStringLiteral("DESCRICAO_CAMPO"), u("Campo"), 200);
    grade->column(descricao).readOnly = true;
    grade->addColumn(QStringLiteral("VALOR_CAMPO"), QStringLiteral("Valor"), 260);
    const int nome = grade->addColumn(QStringLiteral("NOME_CAMPO"), QString(), 0);
    grade->column(nome).visible = false;
    grade->columnsChanged();
    grade->setMinimumHeight(130);

    // Before a closing stretch of the page.
    int posicao = caixa->count();
    // With five items and a stretch last, the position drops from 5 to 4; the row and the grid
    // take places 4 and 5 and the stretch stays at the bottom. Without a stretch they are simply
    // appended.
    if (posicao > 0 && caixa->itemAt(posicao - 1)->spacerItem()) --posicao;
    caixa->insertWidget(posicao, linha);
    caixa->insertWidget(posicao + 1, grade);
}

} // namespace

// ---- the editor's members ----

void SetarCodBarraBoleto(TF_Titulo_Pagar_Detalhe_Modalidade& f)
{
    // Cuts the current slip entry into its layout fields. The tab is chosen by the row's bank and
    // remittance layout, so callers needn't say which entry they mean; a bank without a slip tab
    // does nothing.
    const AbaBoleto* a = abaDoBanco(f, false);
    if (!a) return;
    QWidget* edit = f.ctl(a->edit);
    const QString entrada = a->banco == 745 ? textoDe(edit).trimmed() : textoDe(edit);
    // A lone "!" counts as no entry, as it does for the Enter key. Returning before the guard
    // below also leaves the grid alone.
    if (entrada.isEmpty() || entrada == u"!") return;
    // Rebuilds the grid on every way out from here on, the abort after a failed cut included, so
    // the grid shows what the cut left in the row.
    struct Grade {
        TF_Titulo_Pagar_Detalhe_Modalidade& f;
        // This may run while an abort is unwinding, and an exception leaving a destructor ends the
        // program, hence the rebuild goes through runHandler.
        ~Grade() { runHandler(&f, [this] { f.MontaGridCamposBoleto(); }); }
    } grade{f};
    const QString erro = leiaute::CortaEntrada(linhaDe(f), entrada, indiceGrupo(f, a->grupo));
    if (!erro.isEmpty()) {
        messageDlg(erro, MsgType::Error);
        plat::abortSilently();
    }
}

// Refills the grid's query from the row and the layout radio. For bank 237 it asks for the PagFor
// tab whatever the layout, unlike SetarCodBarraBoleto. Without a tab, a row or an open data set
// the grid keeps its content.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaGridCamposBoleto()
{
    const AbaBoleto* a = abaDoBanco(*this, true);
    plat::db::Query* l = linha();
    if (!a || !l || !l->active()) return;
    leiaute::MontaGrade(*Q_Grid, *l, SQL_Boleto, indiceGrupo(*this, a->grupo));
}

// The way back from the grid: its values are carried into the row. It runs with false after each
// post of a grid row, and without a row it does nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool gravar)
{
    plat::db::Query* l = linha();
    if (!l) return;
    leiaute::GravaValoresGrade(*Q_Grid, *l, gravar);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AlternaCodBarraLinhaDigitavel(const QString& tipo)
{
    // "B": the code is typed, "L": its four blocks; the due date only when the code carries none.
    for (const AbaArrecadacao& a : kArrecadacoes) {
        // The loop goes on after a match, so a bank with several collection pages has each of them
        // switched.
        if (a.banco != banco()) continue;
        // Code and blocks are locked the opposite way round, so one of the two can be typed at a
        // time. Any text other than "L" behaves like "B".
        if (auto* e = ctl<QLineEdit>(a.codigo)) e->setReadOnly(tipo == u"L");
        for (int n = 1; n <= 4; ++n)
            if (auto* b = ctl<QLineEdit>(nomeBloco(a, n))) b->setReadOnly(tipo != u"L");
        // Locked in both modes, because saidaArrecadacao takes the value from the code.
        if (auto* valor = ctl<QLineEdit>(a.valor)) valor->setReadOnly(true);
        auto* v = ctl<QLineEdit>(a.vencimento);
        if (!v) continue;
        const Variant emissao = doTitulo("DATA_EMISSAO");
        // Asks the stored bar code, not the edit, with the same issue-date fallback of 0 as
        // saidaArrecadacao, so both reach the same answer for one code.
        v->setReadOnly(cb::CodBarraTemVencimento(texto("CODIGO_BARRA_BOLETO"),
                                                 emissao.isEmptyOrNull() ? plat::DateTime(0) : emissao.toDateTime()));
    }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_chave_pixExit()
{
    // Every key control shows the same columns: the stored key type decides.
    saidaPix(*this, pix::PosicaoTipoChave(texto("TIPO_CHAVE")));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::ckb_Banrisul_tipo_chave_pixClick()
{
    auto* g = ctl<RadioGroup>("ckb_Banrisul_tipo_chave_pix");
    // Without the group the rule is asked with "disabled" and -1. Its answer covers the whole bank
    // account: the five edits become read-only and the search button is disabled with them, since
    // a search would write the bank to the row despite the locked edit.
    const bool editavel = pix::ContaBanrisulEditavel(g && g->isEnabled(), g ? g->itemIndex() : -1);
    for (const char* n : {"edtBanrisulBancoFornecedor", "edtAgenciaBanrisul", "edtDigitoAgenciaBanrisul", "edtContaBanrisul",
                          "edtDigitoContaBanrisul"})
        if (auto* e = ctl<QLineEdit>(n)) e->setReadOnly(!editavel);
    if (auto* b = ctl<QWidget>("btnPesquisaBancoBanrisul")) b->setEnabled(editavel);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton7Click()
{
    // The bank register, around one use; nothing here is refreshed afterwards.
    if (!ScreenRegistry::contains(QStringLiteral("F_Banco"))) return;
    Form* banco = ScreenRegistry::create(QStringLiteral("F_Banco"));
    if (!banco) return;
    banco->showModal();
    // Deleted once control is back in the event loop, so events still pending for the closed form
    // don't reach a destroyed object. Each click creates a new form.
    banco->deleteLater();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit19Exit()
{
    consultas::SaidaBancoCredito(linhaDe(*this), consultas::SaidaCredito::D, textoDe(ctl("DBEdit19")));
}

// Same variant as DBEdit19Exit, plus the flag that the DBEdit6 row of kCreditos carries; the two
// places must agree.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit6Exit()
{
    consultas::SaidaBancoCredito(linhaDe(*this), consultas::SaidaCredito::D, textoDe(ctl("DBEdit6")), true);
}

// Takes the first row of kAbas, the PagFor tab of bank 237. The exits below find their row by the
// slip entry's name and so don't depend on the order.
void TF_Titulo_Pagar_Detalhe_Modalidade::edBancoExit() { saidaBancoBoleto(*this, kAbas[0]); }
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit13Exit() { saidaBancoBoleto(*this, *abaDaEdit(QStringLiteral("edtCodBarHSBC"))); }
void TF_Titulo_Pagar_Detalhe_Modalidade::edtBanrisulBancoFornecedorTTExit()
{
    saidaBancoBoleto(*this, *abaDaEdit(QStringLiteral("edtBanrisulCodBarraTT")));
}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSafraBancoFornecedorTTExit()
{
    saidaBancoBoleto(*this, *abaDaEdit(QStringLiteral("edtSafraCodBarraTT")));
}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSofisaBancoFornecedorTTExit()
{
    saidaBancoBoleto(*this, *abaDaEdit(QStringLiteral("edtSofisaCodBarraTT")));
}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdtCodBancoFornSicoobExit()
{
    saidaBancoBoleto(*this, *abaDaEdit(QStringLiteral("EdtCodBarraSicoob")));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::edtBanrisulBancoFornecedorExit()
{
    consultas::SaidaBancoCredito(linhaDe(*this), consultas::SaidaCredito::B, textoDe(ctl("edtBanrisulBancoFornecedor")));
}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSafraBancoFornecedorExit()
{
    consultas::SaidaBancoCredito(linhaDe(*this), consultas::SaidaCredito::B, textoDe(ctl("edtSafraBancoFornecedor")));
}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSofisaBancoFornecedorExit()
{
    consultas::SaidaBancoCredito(linhaDe(*this), consultas::SaidaCredito::B, textoDe(ctl("edtSofisaBancoFornecedor")));
}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit156Exit()
{
    consultas::SaidaBancoCredito(linhaDe(*this), consultas::SaidaCredito::B, textoDe(ctl("DBEdit156")));
}

// Shows the branch's name for the code in the row. It uses the same SQL as the branch search,
// which calls this exit after writing a choice.
void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit()
{
    auto* rotulo = ctl<QLabel>("lblFilialCitiBank");
    if (!rotulo) return;
    rotulo->setText(consultas::NomeFilialCitiBank(SQL_FilialCitiBank, texto("CODIGO_FILIAL")));
}

// ---- hooking the handlers up ----

void LigaCodigosDeBarras(TF_Titulo_Pagar_Detalhe_Modalidade& f)
{
    using F = TF_Titulo_Pagar_Detalhe_Modalidade;
    auto seHa = [&f](const char* nome) -> QWidget* { return nome ? f.ctl(nome) : nullptr; };
    // Makes F3 in an edit act as a click on its search button. The button must be enabled and, if
    // visivel is set, also visible. The click handler is called directly, and assigning onKeyDown
    // replaces an earlier key handler of the edit.
    auto f3 = [](QWidget* edit, QWidget* botao, bool visivel) {
        if (!edit || !botao) return;
        events(edit).onKeyDown = [botao, visivel](QWidget*, int& key, Qt::KeyboardModifiers) {
            if (key != Qt::Key_F3) return;
            if (botao->isEnabled() && (!visivel || botao->isVisible())) events(botao).onClick(botao);
        };
    };
    // The members the editor's show and set-up call by name.
    const std::pair<const char*, void (F::*)()> membros[] = {
        {"DBEdit13", &F::DBEdit13Exit}, {"edBanco", &F::edBancoExit},
        {"edtBanrisulBancoFornecedorTT", &F::edtBanrisulBancoFornecedorTTExit},
        {"edtSafraBancoFornecedorTT", &F::edtSafraBancoFornecedorTTExit},
        {"edtSofisaBancoFornecedorTT", &F::edtSofisaBancoFornecedorTTExit},
        {"DBEdtCodBancoFornSicoob", &F::DBEdtCodBancoFornSicoobExit}};

    // A value typed into the layout grid reaches the row as soon as the grid's row is posted.
    f.Q_Grid->afterPost = [&f](plat::db::DataSet&) { f.SetaValorCampoBoleto(false); };
    // The layout radios' items by name ("rgTipoLayoutBBItem1" is "Linha Digitável"), for scripts.
    auto nomeiaItens = [&](const char* grupo) {
        // Only unnamed items get a name, so existing ones keep theirs. The number is the item's
        // index, starting at 0.
        if (auto* g = f.ctl<RadioGroup>(grupo))
            for (int i = 0; i < g->items().size(); ++i)
                if (QRadioButton* r = g->item(i); r && r->objectName().isEmpty())
                    r->setObjectName(QStringLiteral("%1Item%2").arg(QLatin1String(grupo)).arg(i));
    };
    for (const AbaBoleto& a : kAbas) nomeiaItens(a.grupo);
    for (const AbaArrecadacao& a : kArrecadacoes) nomeiaItens(a.grupo);
    for (const AbaBoleto& a : kAbas) {
        // Must run before the look-ups below, or the handlers of the type edit and its search
        // would find no control on tabs that get them here.
        completaAbaBoleto(f, a);
        // The handlers outlive this loop, so they capture a pointer to the table row, which stays
        // valid, and not the loop's reference.
        const AbaBoleto* aba = &a;
        if (QWidget* e = seHa(a.edit)) {
            events(e).onExit = [&f, aba](QWidget*) { saidaCodBar(f, *aba); };
            events(e).onKeyDown = [&f, aba](QWidget* w, int& key, Qt::KeyboardModifiers) {
                if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
                // An empty entry or a lone "!" is ignored here as well. The key itself isn't
                // consumed, and the checks of saidaCodBar still wait for the exit.
                const QString t = aba->banco == 745 ? textoDe(w).trimmed() : textoDe(w);
                if (!t.isEmpty() && t != u"!") SetarCodBarraBoleto(f);
            };
        }
        if (QWidget* t = seHa(a.tipo)) {
            events(t).onExit = [&f, aba](QWidget*) { saidaTipo(f, *aba); };
            if (QWidget* b = seHa(a.buscaTipo)) {
                events(b).onClick = [&f, aba](QWidget*) { buscaTipo(f, *aba); };
                // Sicoob gets no F3 for the type search. On Banrisul, Safra and Sofisa the button
                // must be visible for the key to work, on the other tabs being enabled is enough.
                if (a.banco != 756) f3(t, b, a.banco == 41 || a.banco == 422 || a.banco == 637);
            }
        }
        if (QWidget* e = seHa(a.edBanco)) {
            // If the bank edit has a member of its own, the exit goes through it, so leaving the
            // edit and a call by name from the editor do the same. Other tabs call
            // saidaBancoBoleto directly.
            void (F::*membro)() = nullptr;
            for (const auto& [nome, m] : membros)
                if (l1(nome) == l1(a.edBanco)) membro = m;
            // Both branches are spelled as std::function because two different lambdas have no
            // common type for the conditional.
            auto saida = membro ? std::function<void()>([&f, membro] { (f.*membro)(); })
                                : std::function<void()>([&f, aba] { saidaBancoBoleto(f, *aba); });
            events(e).onExit = [saida](QWidget*) { saida(); };
            if (QWidget* b = seHa(a.buscaBanco)) {
                const char* nome = a.edBanco;
                events(b).onClick = [&f, nome, saida](QWidget*) { buscaBanco(f, nome, saida, false); };
                f3(e, b, false);
            }
        }
    }
    for (const AbaCredito& c : kCreditos) {
        QWidget* e = seHa(c.edit);
        if (!e) continue;
        const AbaCredito* credito = &c;
        auto saida = [&f, credito] {
            // The two edits with a member go through it. For the rest, a false result from the
            // exit sends the focus back to the bank edit, without an abort.
            if (l1(credito->edit) == u"DBEdit19") f.DBEdit19Exit();
            else if (l1(credito->edit) == u"DBEdit6") f.DBEdit6Exit();
            else if (!consultas::SaidaBancoCredito(linhaDe(f), credito->variante, textoDe(f.ctl(credito->edit)), credito->naoZero))
                focaDepois(f, f.ctl(credito->edit));
        };
        events(e).onExit = [saida](QWidget*) { saida(); };
        // DBEdit6 is left out, search and F3 alike, because its button is already bound to
        // DBEdit19.
        if (QWidget* b = seHa(c.busca); b && l1(c.edit) != u"DBEdit6") {
            const char* nome = c.edit;
            events(b).onClick = [&f, nome, saida](QWidget*) { buscaBanco(f, nome, saida, true); };
            f3(e, b, false);
        }
    }
    // The Bradesco (PagFor) DDA sub-tab shows the slip fields for a slip of another bank; its DOC
    // sub-tab's search runs the credit sub-tab's exit.
    if (QWidget* e = seHa("DBEdit115")) {
        // The panel follows the bank after each exit or search: 341 shows it, 237 or an empty code
        // hides it.
        auto saida = [&f] {
            consultas::SaidaBancoCredito(linhaDe(f), consultas::SaidaCredito::D, textoDe(f.ctl("DBEdit115")));
            if (QWidget* p = f.ctl("Panel14")) p->setVisible(!f.vazio("CODIGO_BANCO_FORNECEDOR") && f.numero("CODIGO_BANCO_FORNECEDOR") != 237);
        };
        events(e).onExit = [saida](QWidget*) { saida(); };
        if (QWidget* b = seHa("SpeedButton4")) {
            events(b).onClick = [&f, saida](QWidget*) { buscaBanco(f, "DBEdit115", saida, true); };
            f3(e, b, false);
        }
    }
    if (QWidget* b = seHa("SpeedButton3"))
        events(b).onClick = [&f](QWidget*) {
            // The focus goes to DBEdit26, while the exit that follows reads DBEdit19; it runs just
            // when that edit has text.
            buscaBanco(f, "DBEdit26", [&f] {
                if (!textoDe(f.ctl("DBEdit19")).trimmed().isEmpty()) f.DBEdit19Exit();
            }, true);
        };
    for (const AbaArrecadacao& a : kArrecadacoes)
        if (QWidget* e = seHa(a.codigo)) {
            // Points into the shared page list, so the code and its four blocks work with the same
            // entry; each block handler also captures its own number by value.
            const AbaArrecadacao* aba = &a;
            events(e).onExit = [&f, aba](QWidget*) { saidaArrecadacao(f, *aba); };
            for (int n = 1; n <= 4; ++n)
                if (QWidget* b = f.ctl(nomeBloco(a, n))) events(b).onExit = [&f, aba, n](QWidget*) { saidaBloco(f, *aba, n); };
        }
    for (const AbaInss& a : kInss) {
        QWidget* e = seHa(a.edit);
        if (!e) continue;
        const bool hsbc = a.hsbc;
        events(e).onExit = [&f, hsbc](QWidget*) { consultas::SaidaCodigoPagamentoInss(linhaDe(f), hsbc); };
        if (QWidget* b = seHa(a.busca)) {
            const char* nome = a.edit;
            events(b).onClick = [&f, nome, hsbc](QWidget*) {
                if (QWidget* w = f.ctl(nome); w && f.canFocus(w)) f.setActiveControl(w);
                // The exit runs just after a successful search; a cancelled one leaves code and
                // description alone.
                if (consultas::PesquisaParametroInss(linhaDe(f))) consultas::SaidaCodigoPagamentoInss(linhaDe(f), hsbc);
            };
            f3(e, b, !hsbc);
        }
    }
    // The Unibanco tax page: the GPS list gives the revenue code (column 1) and the document type (3).
    const std::tuple<const char*, const char*, const char*, int> gps[] = {
        {"dbeCodPagGPSUnb", "psqCodPagGPSUnb", "CODIGO_RECEITA_TRIBUTO", 1},
        {"dbeTipoDocumentoTribUnb", "psqTipoDocUnb", "TIPO_DOCUMENTO", 3}};
    for (const auto& [edit, busca, campo, coluna] : gps) {
        QWidget* b = seHa(busca);
        if (!b) continue;
        // Copied into plain variables because a lambda can't capture structured bindings before
        // C++20.
        const char* nomeEdit = edit;
        const char* nomeCampo = campo;
        const int c = coluna;
        events(b).onClick = [&f, nomeEdit, nomeCampo, c](QWidget*) {
            if (QWidget* w = f.ctl(nomeEdit); w && f.canFocus(w)) f.setActiveControl(w);
            // The list is one and the same for both searches; the column number decides which
            // value comes back and the field name where it goes.
            const Variant v = consultas::PesquisaListaGPS(f.SQL_TipoDocUnb, c);
            if (v.isEmptyOrNull()) return;
            EmEdicao(linhaDe(f));
            linhaDe(f).field(QString::fromLatin1(nomeCampo)).setAsString(v.toString());
        };
        if (QWidget* e = seHa(edit))
            events(e).onKeyDown = [b](QWidget*, int& key, Qt::KeyboardModifiers) {
                if (key == Qt::Key_F3 && b->isVisible()) events(b).onClick(b);
            };
    }
    // The Citibank branch.
    if (QWidget* e = seHa("dbeFilialCitiBank")) {
        events(e).onExit = [&f](QWidget*) { f.dbeFilialCitiBankExit(); };
        if (QWidget* b = seHa("psqFilialCitiBank")) {
            events(b).onClick = [&f](QWidget*) {
                if (QWidget* w = f.ctl("dbeFilialCitiBank"); w && f.canFocus(w)) f.setActiveControl(w);
                auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
                if (!dlg) return;
                dlg->Query->close();
                dlg->Query->sql.setText(f.SQL_FilialCitiBank);
                // The branch code is the first column of this SQL, unlike the type search, where
                // the code comes second.
                dlg->ResultField = 1;
                dlg->WordSearch = false;
                const Variant v = dlg->Open();
                if (v.isEmptyOrNull()) return;
                EmEdicao(linhaDe(f));
                linhaDe(f).field(QStringLiteral("CODIGO_FILIAL")).setAsString(v.toString());
                // Writing the field from code doesn't fire the edit's exit, so the branch name is
                // refreshed by hand.
                f.dbeFilialCitiBankExit();
            };
            f3(e, b, false);
        }
    }
    // The FGTS boxes set the tab up again.
    for (const char* n : {"ckPagFGTSBB", "ckPagFGTSReal", "ckPagFGTSSofisa", "ckPagFGTSSicoob", "ckPagFGTSBanrisul",
                          "CkBPgtoFGTSSicoob", "cxDBCheckBox1", "cxDBCheckBox2"})
        if (QWidget* c = seHa(n))
            events(c).onClick = [&f](QWidget*) {
                // The tab is set up again just when the change was taken over; a false result
                // leaves the screen as it is.
                if (consultas::MudancaPagamentoFGTS(linhaDe(f))) f.AjustaTelaModalidade();
            };
    // PIX keys.
    for (const AbaPix& a : kPix) {
        QWidget* chave = seHa(a.chave);
        if (!chave) continue;
        const AbaPix* aba = &a;
        events(chave).onKeyPress = [&f, aba](QWidget*, QChar& tecla) { teclaPix(f, *aba, tecla); };
        events(chave).onExit = [&f](QWidget*) { f.DBM_chave_pixExit(); };
        if (QWidget* g = seHa(a.grupo)) {
            // The group may already have a click handler, which is kept and runs first. Hooking
            // the same editor up twice would therefore chain this handler onto itself.
            auto anterior = events(g).onClick;
            events(g).onClick = [&f, aba, anterior](QWidget* w) {
                if (anterior) anterior(w);
                mudouTipoPix(f, *aba);
                // Banrisul alone also locks or opens its account edits by the key type.
                if (l1(aba->grupo) == u"ckb_Banrisul_tipo_chave_pix") f.ckb_Banrisul_tipo_chave_pixClick();
            };
        }
    }
    // The bank register.
    for (const char* n : {"SpeedButton7", "SpeedButton5", "SpeedButton11", "cadBanco", "SpeedButton15", "SpeedButton17",
                          "SpeedButton19", "SpeedButton21", "SpeedButton14", "SpeedButton25", "SpeedButton36", "SpeedButton35",
                          "btnCadastraBancoSafra"})
        if (QWidget* b = seHa(n)) events(b).onClick = [&f](QWidget*) { f.SpeedButton7Click(); };
    // The clear buttons of the slip tabs: the entry emptied and focused.
    const std::pair<const char*, const char*> limpar[] = {
        {"btnApagaCodBarBB", "edtCodBarBB"}, {"SpeedButton23", "edtCodBarSantander"}, {"SpeedButton26", "edtCodBarBradesco"},
        {"SpeedButton22", "edtCodBarItau"}, {"SpeedButton16", "edtCodBarReal"}, {"SpeedButton12", "edtCodBarHSBC"},
        {"SpeedButton18", "edtCodBarUnb"}, {"SpeedButton20", "edtCodBarCtb"}, {"SpeedButton1", "ed_Codigo_Barra"},
        {"btnBanrisulCodBarraLimpa", "edtBanrisulCodBarraTT"}, {"btnSafraCodBarraLimpa", "edtSafraCodBarraTT"},
        {"btnSofisaCodBarraLimpa", "edtSofisaCodBarraTT"}, {"SpBCodigoBarraSicoob", "EdtCodBarraSicoob"}};
    for (const auto& [botao, edit] : limpar)
        if (QWidget* b = botaoLimpar(f, botao, edit)) {
            // A plain copy of the name for the lambda; the text itself is a literal and stays
            // valid after this function ends.
            const char* nome = edit;
            events(b).onClick = [&f, nome](QWidget*) { esvaziaEFoca(f, nome); };
        }
    // The collection tabs' clear buttons: the code (and, while the row is edited, its bar code),
    // focused; the four blocks (and, while edited, the typeable line), the focus left where it is.
    for (const AbaArrecadacao& a : kArrecadacoes) {
        const AbaArrecadacao* aba = &a;
        if (QWidget* b = botaoLimpar(f, a.limpaCodigo, a.codigo))
            events(b).onClick = [&f, aba](QWidget*) {
                esvaziaEFoca(f, aba->codigo);
                // A field can't be changed while the row is just being viewed, so in that state
                // the click empties the edit and nothing else.
                if (f.editando()) linhaDe(f).field(QStringLiteral("CODIGO_BARRA_BOLETO")).clear();
            };
        // The button for the whole line goes after the fourth block, the last of the four it
        // empties.
        if (QWidget* b = botaoLimpar(f, a.limpaLinha, a.blocos[3]))
            events(b).onClick = [&f, aba](QWidget*) {
                for (int n = 1; n <= 4; ++n)
                    if (auto* e = f.ctl<QLineEdit>(nomeBloco(*aba, n))) e->clear();
                if (f.editando()) linhaDe(f).field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).clear();
            };
    }
}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
