// The material item editor's remittance note: the outgoing storage-remittance note whose goods
// the item returns, placed in the material group and looked up by number for the invoice's
// supplier and the item's material.
#include "invoice_items/U_NotasEntradaDetalheItem.h"

#include <QBoxLayout>
#include "frame/U_KALVO.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;

void TF_NotasEntradaDetalheItem::PosicionaPainelNotaSaida()
{
    // The detail's storage-return flag is the invoice category's, read as the detail reads it.
    const Variant flag = daCategoria("REALIZAR_APONTAMENTO_RET_REM");
    const bool mostra = !flag.isEmptyOrNull() && flag.toDouble() == 1;
    pnlNotaSaida->setVisible(mostra);
    // The group lays its panels out left to right: the note right after the material code, the
    // supplier's code after the note, or after the material code when the note is hidden.
    if (auto* fila = qobject_cast<QBoxLayout*>(GroupBox3->layout())) {
        fila->removeWidget(pnlNotaSaida);
        fila->insertWidget(fila->indexOf(pnlCodigoMaterial) + 1, pnlNotaSaida, 1);
    }
    GroupBox3->layout()->activate();
}

void TF_NotasEntradaDetalheItem::edtNotaRemessaExit()
{
    plat::db::DataSet* ds = linha();
    if (!ds) return;
    plat::db::Field& chave = ds->field(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"));
    // 1.
    const Variant numero = valor("NOTA_REMESSA");
    if (numero.isEmptyOrNull() || numero.toString().trimmed().isEmpty()) {
        chave.clear();
        return;
    }
    // 2. The supplier's and material's codes are bound, never written into the condition.
    const plat::db::DataSet* nota = notaDoDetalhe();
    const plat::db::Field* fornecedor = nota ? nota->findField(QStringLiteral("CODIGO_FORNECEDOR")) : nullptr;
    const Variant achada = U_KALVO::BuscaCampo(
        QStringLiteral("KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_FIN.CLIENTE CL, KALVO_MAT.FORNECEDOR FO"),
        QStringLiteral("NS.SEQUENCIAL_NOTA_SAIDA"), QStringLiteral("NS.NOTA_SAIDA"),
        QStringLiteral("NS.SITUACAO = 'I' AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO"
                       " AND CP.REMESSA_ARMAZENAGEM = 1 AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND CL.ID_ENTIDADE = FO.ID_ENTIDADE"
                       " AND FO.CODIGO_FORNECEDOR = :fornecedor AND EXISTS (SELECT 1 FROM KALVO_VEN.ITEM_SAIDA_PRODUTO ISP,"
                       " KALVO_VEN.PRODUTO P WHERE ISP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA"
                       " AND P.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO AND P.CODIGO_MATERIAL = :material)"),
        numero,
        {{QStringLiteral("fornecedor"), fornecedor ? fornecedor->value() : Variant::null()},
         {QStringLiteral("material"), valor("CODIGO_MATERIAL")}});
    // 3.
    if (achada.isEmptyOrNull()) {
        messageDlg(QString::fromUtf8("Atenção! Nota Remessa não localizada. Por favor verifique."), MsgType::Information, Btn::Ok);
        chave.clear();
        plat::abortSilently();
    }
    // 4.
    chave.setValue(achada);
}

} // namespace U_NotasEntradaDetalheItem
