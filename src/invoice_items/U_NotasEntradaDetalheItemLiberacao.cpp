// The material item editor's release boxes: a ticked box unlocks its computed value for typing
// and keeps the tax engine off it; unticking locks the value again and, when the user did it,
// lets the engine recompute it at once. The column of the box tells the boxes apart.
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
namespace M = U_MotorImposto;
namespace R = U_RegrasTributarias;

namespace {

// Used where a box has nothing to release: the edit becomes read-only and takes the grey of a
// button face, so it looks as locked as it is.
void trava(DbEdit* e)
{
    e->setReadOnly(true);
    setColor(e, colors::btnFace());
}

QString textoLiberado(const Variant& v) { return v.isEmptyOrNull() ? QString() : v.toString(); }

} // namespace

// Tells a click by the user from a change made in code. A box changed through setChecked normally
// does not hold the focus, so its handler stores and locks but starts no recompute.
bool TF_NotasEntradaDetalheItem::ativo(const QWidget* caixa) const { return activeControl() == caixa; }

void TF_NotasEntradaDetalheItem::focaSePuder(QWidget* w)
{
    if (isVisible() && canFocus(w)) setActiveControl(w);
}

// Brings a box to its unticked state and has its handler run in either case, so the column and the
// edit are put in step even when the box was already clear.
void TF_NotasEntradaDetalheItem::reseta(DbCheckBox* caixa)
{
    if (caixa->isChecked()) {
        caixa->setChecked(false);   // its handler runs through the box
        return;
    }
    // An already clear box has no change to report, so the handler is called directly. Boxes not
    // named here go to chkLiberadoICMSClick, which picks its branch by column.
    if (caixa == chkliberadifaliq) chkliberadifaliqClick(caixa);
    else if (caixa == CkB_Libera_qBCMonoReten || caixa == CkB_LiberavICMSMonoReten || caixa == CkB_LiberaqBCMonoRet ||
             caixa == CkB_LiberavICMSMonoRet)
        CkB_Libera_qBCMonoRetenClick(caixa);
    else
        chkLiberadoICMSClick(caixa);
}

void TF_NotasEntradaDetalheItem::reseta(std::initializer_list<DbCheckBox*> caixas)
{
    for (DbCheckBox* c : caixas) reseta(c);
}

void TF_NotasEntradaDetalheItem::chkLiberadoICMSClick(QWidget* Sender)
{
    auto* caixa = dynamic_cast<DbCheckBox*>(Sender);
    if (!caixa || !itemEditando()) return;
    const QString coluna = caixa->dataField().toUpper();
    const bool marcado = caixa->isChecked();
    // The column follows the box; an unticked box leaves an empty column empty.
    auto grava = [this](const char* c, bool v) {
        // Writes only on a real difference: ticked over 0 stores 1, unticked over 1 stores 0, and
        // unticked over 0 or null stores nothing.
        if (v ? num(c) != 1 : (!valor(c).isEmptyOrNull() && num(c) != 0)) define(c, Variant(v ? 1 : 0));
    };
    M::Chaves k;

    if (coluna == u"TRIBUTACAO_ALTERADA_MANUAL") {
        grava("TRIBUTACAO_ALTERADA_MANUAL", marcado);
        R::LiberaEdicaoCampo(DBEdit4, caixa);
        // Moving the focus makes ativo(caixa) false below, so a tick reaches the recompute only if
        // DBEdit4 could not take the focus.
        if (marcado) focaSePuder(DBEdit4);
        if (ativo(caixa)) {
            // The handler this sets off finds the focus on the present box, not on its own, so it
            // does not recompute. The single verifica_situacao call below covers both changes.
            if (chkLiberadoICMS->isChecked()) chkLiberadoICMS->setChecked(false);
            k.atualiza_valor_imposto = true;
            k.atualiza_base = k.atualiza_base_pis_cofins = k.atualiza_valor_pis = k.atualiza_valor_cofins = !marcado;
            verifica_situacao(k);
        }
    } else if (coluna == u"LIBERADO_VALOR_ICMS_NFE") {
        grava("LIBERADO_VALOR_ICMS_NFE", marcado);
        // Without a situation code there is nothing to release. Unticking re-enters this handler,
        // which stores 0 over the 1 just written; that inner run finds the box clear, so the
        // recursion stops there.
        if (valor("CODIGO_SITUACAO_TRIBUTARIA").isEmptyOrNull()) {
            if (caixa->isChecked()) caixa->setChecked(false);
            trava(DBEdit5);
            return;
        }
        R::ValidaTributacaoICMS(textoLiberado(valor("CODIGO_SITUACAO_TRIBUTARIA")), false, DBEdit18, vnotaTransferenciaICMS, DBEdit5,
                                chkLiberadoICMS, QString(), V_PossuiRegimeEspecial);
        // Returns once the edit has the focus, so no recompute touches the value about to be
        // typed.
        if (caixa->isChecked() && isVisible() && canFocus(DBEdit5)) {
            setActiveControl(DBEdit5);
            return;
        }
        if (!caixa->isChecked() && ativo(caixa)) {
            k.atualiza_valor_imposto = true;
            verifica_situacao(k);
        }
    } else if (coluna == u"LIBERADO_VALOR_IPI_NFE") {
        grava("LIBERADO_VALOR_IPI_NFE", marcado);
        if (valor("SITUACAO_TRIBUTARIA_IPI").isEmptyOrNull()) {
            if (caixa->isChecked()) caixa->setChecked(false);
            trava(DBEdit48);
            return;
        }
        {
            // calado is destroyed at the closing brace, so it covers the validation call but not
            // the recompute further down.
            const R::SemMensagens calado(saidaConfere_);
            R::ValidaTributacaoIPI(textoLiberado(valor("SITUACAO_TRIBUTARIA_IPI")), false, DBEdit21, DBEdit48, caixa);
        }
        if (caixa->isChecked() && isVisible() && canFocus(DBEdit48)) {
            setActiveControl(DBEdit48);
            return;
        }
        if (!caixa->isChecked() && ativo(caixa)) {
            k.atualiza_valor_ipi = true;
            verifica_situacao(k);
        }
    } else if (coluna == u"LIBERADO_VALOR_ISS") {
        grava("LIBERADO_VALOR_ISS", marcado);
        // ISS is judged by its figures, not by a code: both base and rate must be above zero. A
        // base of 100 with a rate of 0 unticks the box and locks DBEdit60.
        if (num("BASE_CALCULO_ISS") <= 0 || num("ALIQUOTA_ISS") <= 0) {
            if (caixa->isChecked()) caixa->setChecked(false);
            trava(DBEdit60);
            return;
        }
        R::LiberaEdicaoICMS(DBEdit58, DBEdit59, DBEdit60, caixa);
        if (caixa->isChecked() && isVisible() && canFocus(DBEdit60)) {
            setActiveControl(DBEdit60);
            return;
        }
        if (!caixa->isChecked() && ativo(caixa)) {
            k.atualiza_valor_iss = true;
            verifica_situacao(k);
        }
    } else if (coluna == u"LIBERADO_VALOR_PIS_NFE" || coluna == u"LIBERADO_VALOR_COFINS_NFE") {
        // Both boxes are stored, whichever was clicked.
        grava("LIBERADO_VALOR_PIS_NFE", chkLiberadoPIS->isChecked());
        grava("LIBERADO_VALOR_COFINS_NFE", chkLiberadoCOFINS->isChecked());
        const bool pis = caixa == chkLiberadoPIS;
        // The PIS code decides for both taxes: when it is empty, both boxes are cleared and both
        // edits locked.
        if (valor("SITUACAO_TRIBUTARIA_PIS").isEmptyOrNull()) {
            // Clearing the PIS box re-enters this handler, whose own loop already clears COFINS.
            // The isChecked test then keeps the outer loop from doing it twice.
            for (DbCheckBox* b : {chkLiberadoPIS, chkLiberadoCOFINS})
                if (b->isChecked()) b->setChecked(false);
            trava(DBEdit56);
            trava(DBEdit57);
            return;
        }
        {
            const R::SemMensagens calado(saidaConfere_);
            R::ValidaTributacaoPisCofins(textoLiberado(valor("SITUACAO_TRIBUTARIA_PIS")), false, DBEdit53, DBEdit56, DBEdit54, DBEdit57,
                                         chkLiberadoPIS, chkLiberadoCOFINS);
        }
        if (caixa->isChecked()) {
            DbEdit* alvo = pis ? DBEdit56 : DBEdit57;
            if (isVisible() && canFocus(alvo)) setActiveControl(alvo);
            return;
        }
        if (ativo(caixa)) {
            // Only the tax whose box was unticked is recomputed, so a value still released under
            // the other box is left alone. Unticking PIS gives true for PIS and false for COFINS.
            k.atualiza_valor_pis = pis;
            k.atualiza_valor_cofins = !pis;
            verifica_situacao(k);
        }
    } else if (coluna == u"LIBERA_VALOR_DESONERACAO") {
        grava("LIBERA_VALOR_DESONERACAO", marcado);
        R::LiberaEdicaoCampo(DBEdit26, caixa);
        if (valor("CODIGO_SITUACAO_TRIBUTARIA").isEmptyOrNull()) {
            if (caixa->isChecked()) caixa->setChecked(false);
            trava(DBEdit26);
        } else {
            DBEdit26->setReadOnly(false);
            if (caixa->isChecked() && isVisible() && canFocus(DBEdit26)) {
                setActiveControl(DBEdit26);
            } else if (!caixa->isChecked() && ativo(caixa)) {
                k.atualiza_valor_desoneracao = true;
                verifica_situacao(k);
            }
        }
        // Read again instead of using marcado, because the box may have been unticked above for
        // want of a situation code. The settings below come last and so override the earlier
        // read-only states and colours of DBEdit26.
        const bool liberada = caixa->isChecked();
        DBEdit26->setEnabled(liberada);
        DBEdit26->setReadOnly(!liberada);
        // The constant is in blue, green, red order: blue AE, green FF, red FF, which is a pale
        // yellow.
        setColor(DBEdit26, liberada ? colorFromBgr(0xAEFFFF) : colors::btnFace());
        setFontColor(DBEdit26, liberada ? QColor(Qt::black) : QColor(Qt::gray));
    }
}

void TF_NotasEntradaDetalheItem::chkliberadifaliqClick(QWidget* Sender)
{
    auto* caixa = dynamic_cast<DbCheckBox*>(Sender);
    if (!caixa || !linha() || !editando()) return;
    // A ticked box whose edit cannot take the focus falls to the other branch and is made
    // read-only there, without a recompute.
    if (caixa->isChecked() && canFocus(DBEditbasedif)) {
        DBEditbasedif->setReadOnly(false);
    } else {
        DBEditbasedif->setReadOnly(true);
        // There is no ativo test here, so unticking through reseta also recomputes, not just a
        // click by the user.
        if (canFocus(DBEditbasedif)) AtualizaDiferencialAliquota();
    }
    setColor(DBEditbasedif, colors::btnFace());
    R::LiberaEdicaoCampo(DBEditbasedif, caixa);
}

void TF_NotasEntradaDetalheItem::CkB_Libera_qBCMonoRetenClick(QWidget* Sender)
{
    auto* caixa = dynamic_cast<DbCheckBox*>(Sender);
    if (!caixa || !itemEditando()) return;
    const QString coluna = caixa->dataField().toUpper();
    DbEdit* edit = coluna == u"LIBERA_QBCMONORETEN"     ? BEdt_qBCMonoReten
                   : coluna == u"LIBERA_VICMSMONORETEN" ? Edt_vICMSMonoReten
                   : coluna == u"LIBERA_QBCMONORET"     ? Edt_qBCMonoRet
                   : coluna == u"LIBERA_VICMSMONORET"   ? Edt_vICMSMonoRet
                                                        : nullptr;
    // An unknown column leaves before anything is written.
    if (!edit) return;
    // Kept in a named variable because constData points into it and must stay valid through the
    // calls below.
    const QByteArray c = coluna.toLatin1();
    const bool v = caixa->isChecked();
    if (v ? num(c.constData()) != 1 : (!valor(c.constData()).isEmptyOrNull() && num(c.constData()) != 0))
        define(c.constData(), Variant(v ? 1 : 0));
    // The column is already stored by now; without a situation code the edit stays as it was and
    // nothing is recalculated.
    if (valor("CODIGO_SITUACAO_TRIBUTARIA").isEmptyOrNull()) return;
    edit->setReadOnly(false);
    R::LiberaEdicaoCampo(edit, caixa);
    if (caixa->isChecked()) focaSePuder(edit);
    // After a tick the focus has normally moved to the edit, so this mostly runs when the user
    // unticks the box.
    if (ativo(caixa)) CalculaIcmsMonofasico();
}

} // namespace U_NotasEntradaDetalheItem
