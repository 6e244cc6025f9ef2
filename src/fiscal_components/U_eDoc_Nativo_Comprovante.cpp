// The delivery receipts of the component screen: the shared receipt of the screen base, with this
// back-end's check (denied invoices print too) and its own list of stubs (the invoices of the
// user's companies with their orders, shipping lists and the access key as a bar code).
#include "fiscal_components/U_eDoc_Nativo.h"

#include "frame/U_Relatorio_Default.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/edoc/Render.h"
#include "platform/report/Report.h"
#include "platform/report/Template.h"

namespace U_eDoc_Nativo {

namespace rep = plat::report;
using plat::u;

namespace {

// The stubs of the invoices under key 13: NF-e of the companies the user may work on, with their
// order and shipping list; an invoice without order through the second branch.
const char* const kSqlCanhotos = R"(SELECT * FROM (
SELECT C.CGC_CPF CNPJ_CLIENTE, C.RAZAO_SOCIAL CLIENTE, NF.NOTA_FISCAL, NF.SERIE, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,
       NF.VALOR_TOTAL, R.PLACA_VEICULO PLACA, NS.SEQUENCIAL_ROMANEIO, NF.SITUACAO, NF.CHAVE_ACESSO CODBARRA,
       EP.RAZAO_SOCIAL EMPRESA, RP.NOME REPRESENTANTE, P.NUMERO_PEDIDO,
       (SELECT EC.DESCRICAO FROM KALVO_FIN.ESPECIE_COBRANCA EC
         WHERE EC.ID_ESPECIE_COBRANCA = NVL(NS.ID_ESPECIE_COBRANCA, P.ID_ESPECIE_COBRANCA)) ESPECIE_COBRANCA,
       'SÉRIE : ' || NF.SERIE SERIE_CANHOTO, 'No. ' || NF.NOTA_FISCAL NUMERO_CANHOTO, USER USUARIO
  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R, KALVO_FIN.CLIENTE C,
       KALVO.EMPRESAS_PERMITIDAS EP, KALVO_FIN.REPRESENTANTE RP
 WHERE NF.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 13)
   AND UPPER(NF.ESPECIE) = 'NFE'
   AND EP.CODIGO_EMPRESA = NF.CODIGO_EMPRESA
   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL
   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO
   AND R.SEQUENCIAL_ROMANEIO (+) = NS.SEQUENCIAL_ROMANEIO
   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
   AND RP.CODIGO_REPRESENTANTE (+) = P.CODIGO_REPRESENTANTE
UNION ALL
SELECT C.CGC_CPF CNPJ_CLIENTE, C.RAZAO_SOCIAL CLIENTE, NF.NOTA_FISCAL, NF.SERIE, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,
       NF.VALOR_TOTAL, R.PLACA_VEICULO PLACA, NS.SEQUENCIAL_ROMANEIO, NF.SITUACAO, NF.CHAVE_ACESSO CODBARRA,
       EP.RAZAO_SOCIAL EMPRESA, NULL REPRESENTANTE, NULL NUMERO_PEDIDO, EC.DESCRICAO ESPECIE_COBRANCA,
       'SÉRIE : ' || NF.SERIE SERIE_CANHOTO, 'No. ' || NF.NOTA_FISCAL NUMERO_CANHOTO, USER USUARIO
  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ROMANEIO R, KALVO_FIN.CLIENTE C,
       KALVO.EMPRESAS_PERMITIDAS EP, KALVO_FIN.ESPECIE_COBRANCA EC
 WHERE NF.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 13)
   AND UPPER(NF.ESPECIE) = 'NFE'
   AND EP.CODIGO_EMPRESA = NF.CODIGO_EMPRESA
   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL
   AND NS.SEQUENCIAL_PEDIDO IS NULL
   AND R.SEQUENCIAL_ROMANEIO (+) = NS.SEQUENCIAL_ROMANEIO
   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE
   AND EC.ID_ESPECIE_COBRANCA (+) = NS.ID_ESPECIE_COBRANCA
) ORDER BY NOTA_FISCAL)";

// One stub per invoice: the receiver's boxes, the invoice and its shipment, the access key's bar code.
const char* const kModeloCanhotos = R"(report name=ppCanhotos title="Relação de Canhotos" paper=210x297 margins=10,10,10,10 source=CANHOTOS
band kind=title name=ppTitleBandCanhotos height=12
label at=0,0,190,7 text="Relação de Canhotos" align=center font="DejaVu Sans",13,bold
sysdata at=150,7,40,4 value=datetime format="dd/MM/yyyy hh:mm" align=right font="DejaVu Sans",6
band kind=detail name=ppDetailBandCanhotos height=42
rect at=0,0,190,40 pen=0.3
label at=2,1,130,4 text="RECEBEMOS DE" font="DejaVu Sans",6
text at=22,1,110,4 field=EMPRESA font="DejaVu Sans",6,bold
label at=2,5,130,4 text="OS PRODUTOS CONSTANTES DA NOTA FISCAL INDICADA AO LADO" font="DejaVu Sans",6
label at=2,12,40,3 text="DATA DE RECEBIMENTO" font="DejaVu Sans",5
line at=2,19,40,0 pen=0.2
label at=46,12,90,3 text="IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR" font="DejaVu Sans",5
line at=46,19,90,0 pen=0.2
text name=ppDBNumeroCanhoto at=140,2,48,5 field=NUMERO_CANHOTO align=center font="DejaVu Sans",9,bold
text name=ppDBSerieCanhoto at=140,7,48,4 field=SERIE_CANHOTO align=center font="DejaVu Sans",7
text at=140,11,48,4 field=DATA_EMISSAO align=center font="DejaVu Sans",7
text at=140,15,48,4 field=VALOR_TOTAL format="#,0.00" align=center font="DejaVu Sans",7
label at=2,21,14,4 text="Cliente:" font="DejaVu Sans",6
text at=16,21,22,4 field=CNPJ_CLIENTE font="DejaVu Sans",6
text at=40,21,96,4 field=CLIENTE font="DejaVu Sans",6
label at=2,25,14,4 text="Pedido:" font="DejaVu Sans",6
text at=16,25,20,4 field=NUMERO_PEDIDO font="DejaVu Sans",6
label at=38,25,16,4 text="Romaneio:" font="DejaVu Sans",6
text at=54,25,18,4 field=SEQUENCIAL_ROMANEIO font="DejaVu Sans",6
label at=74,25,10,4 text="Placa:" font="DejaVu Sans",6
text at=84,25,18,4 field=PLACA font="DejaVu Sans",6
label at=104,25,10,4 text="Sit.:" font="DejaVu Sans",6
text at=114,25,6,4 field=SITUACAO font="DejaVu Sans",6
label at=2,29,22,4 text="Representante:" font="DejaVu Sans",6
text at=24,29,50,4 field=REPRESENTANTE font="DejaVu Sans",6
label at=76,29,14,4 text="Cobrança:" font="DejaVu Sans",6
text at=90,29,46,4 field=ESPECIE_COBRANCA font="DejaVu Sans",6
image name=ppDBBarCode1 at=2,33,110,6 stretch=yes
text at=114,34,74,4 field=CODBARRA font="DejaVu Sans",5
text at=150,21,38,4 field=USUARIO align=right font="DejaVu Sans",5
)";

} // namespace

// Keeps the query, its pipeline and the report alive together. The member order matters: the
// pipeline takes the query's address, so the query is declared first and destroyed after it. An
// instance should not be copied or moved, as the addresses held inside would still point to the
// old one.
struct TF_eDoc_Nativo::TCanhotos {
    plat::db::Query Q_Canhotos;
    U_Relatorio_Default::TDataSetPipeline ppDBCanhotos{&Q_Canhotos};
    rep::Report ppCanhotos;
};

// Builds the query and the report on the first call and hands out the same set afterwards. Nothing
// is opened here; whoever uses the query opens it.
TF_eDoc_Nativo::TCanhotos& TF_eDoc_Nativo::canhotos()
{
    if (!canhotos_) {
        // Placed on the heap before anything is bound, so the pipeline address given to the report
        // below stays valid as long as canhotos_ holds the set.
        canhotos_ = std::make_shared<TCanhotos>();
        TCanhotos& d = *canhotos_;
        d.Q_Canhotos.setObjectName(QStringLiteral("Q_Canhotos"));
        // The query takes its invoices from the ids stored in KALVO.CLAUSULA_IN under key 13, so
        // they must be there before it is opened. Its two branches cannot return the same invoice
        // row: one needs a matching order, the other a null order number. That is why UNION ALL is
        // enough. The text holds accented letters, hence fromUtf8.
        d.Q_Canhotos.sql.setText(QString::fromUtf8(kSqlCanhotos));
        // Q_CanhotosAfterOpen: the total with thousands and two decimals.
        d.Q_Canhotos.afterOpen = [](plat::db::DataSet& ds) {
            // Set after each opening, when the fields exist. With this format 1234.5 is shown with
            // a thousands separator and two decimals; a missing field is simply passed over.
            if (plat::db::Field* f = ds.findField(QStringLiteral("VALOR_TOTAL"))) f->displayFormat = QStringLiteral("#,0.00");
        };
        // The template is parsed once, and its element names are what the code below searches for.
        // Renaming ppDBBarCode1 in the text alone would leave the bar code without its image.
        d.ppCanhotos = rep::parseTemplate(QString::fromUtf8(kModeloCanhotos));
        // The name has to equal the template's source=CANHOTOS, as it links the report to the
        // pipeline.
        rep::bindData(d.ppCanhotos, QStringLiteral("CANHOTOS"), &d.ppDBCanhotos);
        // The access key printed as a Code 128 bar code (none for an invoice without key).
        if (rep::Printable* barras = d.ppCanhotos.find(QStringLiteral("ppDBBarCode1")))
            barras->beforePrint = [](rep::Printable& p, const rep::PrintContext& c) {
                // Runs for each stub just before it is printed and reads the key from the current
                // row. CODBARRA is the query's alias for the access key. Without data the key is
                // empty and is treated like that of an invoice with no key.
                const QString chave = c.data ? c.data->value(QStringLiteral("CODBARRA")).toString() : QString();
                p.image = chave.isEmpty() ? QImage() : plat::edoc::accessKeyBarcode(chave);
                // Set on every row, not only when the image is missing. The same element serves
                // all the stubs, so one hidden for an invoice without a key must become visible
                // again for the next invoice that has one.
                p.visible = !p.image.isNull();
            };
    }
    return *canhotos_;
}

// Decides by the situation letter alone whether an invoice may have a receipt. The comparison is
// exact, so an empty text, a lowercase letter or any other situation is refused.
bool TF_eDoc_Nativo::situacaoImprimeComprovante(const QString& situacao) const
{
    return situacao == u"A" || situacao == u"C" || situacao == u"G";
}

// Gives the screen base this back-end's own query. Both accessors go through canhotos(), so
// whichever is called first builds the set, and the query returned here is the one the report
// below reads.
plat::db::Query& TF_eDoc_Nativo::consultaCanhotos() { return canhotos().Q_Canhotos; }
// The reference stays valid while canhotos_ keeps the set. The query has to be opened before
// printing, since the report reads its rows through the bound pipeline.
plat::report::Report& TF_eDoc_Nativo::relatorioCanhotos() { return canhotos().ppCanhotos; }

} // namespace U_eDoc_Nativo
