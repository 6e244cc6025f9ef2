// The CT-e around the transmission on the component screen: the emission mode of the CT-e
// component, the DACTE conference prints (electronic and paper CT-e before they are sent, on
// templates of our report layer), the undo of a trip's CT-e invoicing, the pre-send checks' state
// test, the outside-system category and the mode query at the e-document manager server.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <QLayout>
#include "fiscal_documents/C_eDoc_Sql.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Template.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using plat::edoc::ModoOperacao;
using U_ClienteManager::clRed;
namespace rep = plat::report;

namespace {

using U_eDoc_Nativo::campos::textoDe;

// The CT-e of the conference: the electronic ones under key 5, the paper ones under key 25.
const char* const kSqlDacteConferencia =
    "SELECT C.ID_CTE, C.MODELO_DOCUMENTO_FISCAL MODELO, C.SERIE, C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.CHAVE_ACESSO,\n"
    "       C.CFOP, C.CFOP_DESCRICAO, C.CIDADE_INI_XMUN || ' - ' || C.CIDADE_INI_UF ORIGEM,\n"
    "       C.CIDADE_FIM_XMUN || ' - ' || C.CIDADE_FIM_UF DESTINO, C.REMETENTE_RAZAO_SOCIAL, C.DESTINATARIO_RAZAO_SOCIAL,\n"
    "       C.TOMADOR_RAZAO_SOCIAL, C.PRODUTO_PREDOMINANTE, C.ICMS_BASE_CALCULO, C.ICMS_ALIQUOTA, C.ICMS_ALIQUOTA_REDUCAO,\n"
    "       C.ICMS_VALOR, C.VALOR_TOTAL_CARGA, C.CTESUB_VALOR CTESUB_VALOR_DOCUMENTO, C.VALOR_PRESTACAO_SERV_RECEBER,\n"
    "       C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL, C.OBSERVACOES_GERAIS\n"
    "  FROM KALVO_FIS.CTE C\n"
    " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = DECODE(:manual, 1, 25, 5))\n"
    " ORDER BY C.NUMERO_DOCUMENTO";

// The documents of one CT-e. In the 44-digit NF-e access key, digits 26 to 34 are the invoice
// number, which SUBSTR(key, 26, 9) cuts out for the description. Without a key, DESC_DOC_NFE is
// null and TP_DOC is "NF", and the print then falls back on series/number and the sender's CNPJ.
const char* const kSqlDocDacte =
    "SELECT CASE WHEN D.NFE_CHAVE_ACESSO IS NOT NULL\n"
    "            THEN 'CHAVE: ' || D.NFE_CHAVE_ACESSO || ' NF ' || SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9) END DESC_DOC_NFE,\n"
    "       CASE WHEN D.NFE_CHAVE_ACESSO IS NULL THEN 'NF' ELSE 'NFe' END TP_DOC, C.REMETENTE_CNPJ RETIRADA_CNPJ,\n"
    "       D.SERIE || '/' || D.NUMERO DESC_NF, D.NFE_CHAVE_ACESSO, D.ID_CTE_DOCUMENTO\n"
    "  FROM KALVO_FIS.CTE_DOCUMENTO D, KALVO_FIS.CTE C\n"
    " WHERE D.ID_CTE = :ID_CTE AND C.ID_CTE = D.ID_CTE\n"
    " ORDER BY D.ID_CTE_DOCUMENTO";

// The service components, then the tariff: the CT-e's total service value per unit of its cargo
// in units 01 (per tonne) and 02 (0 for a unit without quantity).
const char* const kSqlServicoDacte =
    "SELECT M.DESCRICAO DESCRICAO_TIPO_DESPESA, S.VALOR, S.ID_CTE_SERVICO_COMPONENTE ID_CTE_SERVICO,\n"
    "       '01' CODIGO_UNIDADE_MEDIDA, 0 TARIFA\n"
    "  FROM KALVO_FIS.CTE_SERVICO_COMPONENTE S, KALVO_MAT.MATERIAL M\n"
    " WHERE S.ID_CTE = :ID_CTE AND M.CODIGO_MATERIAL = S.CODIGO_MATERIAL\n"
    "UNION ALL\n"
    "SELECT 'TARIFA' DESCRICAO_TIPO_DESPESA,\n"
    "       NVL((SELECT SUM(CASE WHEN G.CODIGO_UNIDADE_MEDIDA IS NULL OR NVL(G.QUANTIDADE, 0) = 0 THEN 0\n"
    "                            WHEN G.CODIGO_UNIDADE_MEDIDA = '01' THEN C.VALOR_PRESTACAO_SERVICO_TOTAL / (G.QUANTIDADE / 1000)\n"
    "                            ELSE C.VALOR_PRESTACAO_SERVICO_TOTAL / G.QUANTIDADE END)\n"
    "              FROM KALVO_FIS.CTE_CARGA G WHERE G.ID_CTE = C.ID_CTE AND G.CODIGO_UNIDADE_MEDIDA IN ('01', '02')), 0) VALOR,\n"
    "       NULL ID_CTE_SERVICO, '01' CODIGO_UNIDADE_MEDIDA, 0 TARIFA\n"
    "  FROM KALVO_FIS.CTE C WHERE C.ID_CTE = :ID_CTE";

// The two conference prints: the DACTE of an electronic CT-e and the paper CT's. Each CT-e
// starts a page under its group header, which names it "1/n" in print order.
const char* const kModeloDacte = R"(report name=DacteConferencia title="DACTE - Conferência" paper=210x297 margins=8,8,8,8 source=CTE
band kind=groupheader name=ppHeaderBand1 height=64 group=ID_CTE
image name=ppImageDacte at=0,0,25,14 resource=logo stretch=no
label name=lblTitulo at=28,0,60,6 text="DACTE" font="DejaVu Sans",12,bold
label at=28,6,120,4 text="Documento Auxiliar do Conhecimento de Transporte Eletrônico - Conferência" font="DejaVu Sans",8
label name=lblSemValor at=110,0,60,6 text="sem Valor Fiscal" font="DejaVu Sans",9,bold
label name=ppLabelPagina at=175,0,20,5 text="1/1" align=right font="DejaVu Sans",7
label at=0,16,20,3 text="Modelo" font="DejaVu Sans",5.5
text at=0,19,20,4 field=MODELO font="DejaVu Sans",7
label at=22,16,15,3 text="Série" font="DejaVu Sans",5.5
text at=22,19,15,4 field=SERIE font="DejaVu Sans",7
label at=39,16,25,3 text="Número" font="DejaVu Sans",5.5
text name=ppDBNumero at=39,19,25,4 field=NUMERO_DOCUMENTO font="DejaVu Sans",7
label at=66,16,35,3 text="Emissão" font="DejaVu Sans",5.5
text at=66,19,35,4 field=DATA_EMISSAO format="dd/MM/yyyy HH:mm:ss" font="DejaVu Sans",7
label at=103,16,95,3 text="Chave de Acesso" font="DejaVu Sans",5.5
text at=103,19,95,4 field=CHAVE_ACESSO font="DejaVu Sans",7
label at=0,25,30,3 text="CFOP" font="DejaVu Sans",5.5
text at=0,28,30,4 field=CFOP font="DejaVu Sans",7
label at=32,25,80,3 text="Natureza da Prestação" font="DejaVu Sans",5.5
text at=32,28,80,4 field=CFOP_DESCRICAO font="DejaVu Sans",7
label at=114,25,40,3 text="Origem" font="DejaVu Sans",5.5
text at=114,28,40,4 field=ORIGEM font="DejaVu Sans",7
label at=156,25,40,3 text="Destino" font="DejaVu Sans",5.5
text at=156,28,40,4 field=DESTINO font="DejaVu Sans",7
label at=0,33,95,3 text="Remetente" font="DejaVu Sans",5.5
text at=0,36,95,4 field=REMETENTE_RAZAO_SOCIAL font="DejaVu Sans",7
label at=97,33,95,3 text="Destinatário" font="DejaVu Sans",5.5
text at=97,36,95,4 field=DESTINATARIO_RAZAO_SOCIAL font="DejaVu Sans",7
label at=0,41,95,3 text="Tomador do Serviço" font="DejaVu Sans",5.5
text at=0,44,95,4 field=TOMADOR_RAZAO_SOCIAL font="DejaVu Sans",7
label at=97,41,60,3 text="Produto Predominante" font="DejaVu Sans",5.5
text at=97,44,60,4 field=PRODUTO_PREDOMINANTE font="DejaVu Sans",7
label at=0,49,30,3 text="Valor da Carga" font="DejaVu Sans",5.5
text at=0,52,30,4 field=VALOR_TOTAL_CARGA font="DejaVu Sans",7
label at=32,49,25,3 text="Base ICMS" font="DejaVu Sans",5.5
text at=32,52,25,4 field=ICMS_BASE_CALCULO font="DejaVu Sans",7
label at=59,49,18,3 text="Alíquota" font="DejaVu Sans",5.5
text at=59,52,18,4 field=ICMS_ALIQUOTA font="DejaVu Sans",7
label at=79,49,18,3 text="Redução" font="DejaVu Sans",5.5
text at=79,52,18,4 field=ICMS_ALIQUOTA_REDUCAO font="DejaVu Sans",7
label at=99,49,25,3 text="Valor ICMS" font="DejaVu Sans",5.5
text at=99,52,25,4 field=ICMS_VALOR font="DejaVu Sans",7
label at=126,49,34,3 text="Valor a Receber" font="DejaVu Sans",5.5
text at=126,52,34,4 field=VALOR_PRESTACAO_SERV_RECEBER font="DejaVu Sans",7
label at=162,49,34,3 text="Valor Total" font="DejaVu Sans",5.5
text name=ppDBValorTotal at=162,52,34,4 field=VALOR_PREST_SERVICO_TOTAL font="DejaVu Sans",7
label at=0,58,60,4 text="Documentos Originários" font="DejaVu Sans",6,bold
band kind=detail name=ppDetailBand4 height=6
label at=0,0,30,3 text="Observações" font="DejaVu Sans",5.5
text at=32,0,160,5 field=OBSERVACOES_GERAIS font="DejaVu Sans",7
band kind=subdetail name=ppDetailBand6 height=4 source=DOCUMENTOS
text at=0,0,12,4 field=TP_DOC font="DejaVu Sans",7
text name=ppDBDocumentoDescricao at=14,0,40,4 field=DESC_NF font="DejaVu Sans",7
text name=ppDBcpfEmitente at=56,0,40,4 field=RETIRADA_CNPJ font="DejaVu Sans",7
text name=ppDBChave at=14,0,150,4 field=DESC_DOC_NFE font="DejaVu Sans",7
band kind=subdetail name=ppSubServico height=4 source=SERVICOS
text at=0,0,60,4 field=DESCRICAO_TIPO_DESPESA font="DejaVu Sans",7
text at=62,0,30,4 field=VALOR format="#,0.00" align=right font="DejaVu Sans",7
band kind=subdetail name=ppSubTransportador height=4 source=TRANSPORTADOR
text at=0,0,20,4 field=TIPO font="DejaVu Sans",7
text at=22,0,35,4 field=RODADO font="DejaVu Sans",7
text at=59,0,20,4 field=PLACA font="DejaVu Sans",7
text at=81,0,10,4 field=UF font="DejaVu Sans",7
text at=93,0,25,4 field=PROPRIETARIO_RNTRC font="DejaVu Sans",7
band kind=groupfooter name=ppGroupFooterCTe height=2 group=ID_CTE newpage=yes
)";

// The header and document bands are named differently from those of the electronic template, so
// montarCTe passes their names in. The items inside them (ppImageDacte, ppLabelPagina,
// ppDBDocumentoDescricao, ppDBcpfEmitente, ppDBChave) keep the same names in both templates,
// because the same handlers look them up. ppDBChave overlaps the two items beside it, and the
// handler shows one or the other.
const char* const kModeloRCT = R"(report name=ppRCT title="CT - Conferência" paper=210x297 margins=8,8,8,8 source=CTE
band kind=groupheader name=ppHeaderBand7 height=40 group=ID_CTE
image name=ppImageDacte at=0,0,25,14 resource=logo stretch=no
label name=lblTitulo at=28,0,60,6 text="CT" font="DejaVu Sans",12,bold
label at=28,6,120,4 text="Conhecimento de Transporte Rodoviário de Cargas - Conferência" font="DejaVu Sans",8
label name=ppLabelPagina at=175,0,20,5 text="1/1" align=right font="DejaVu Sans",7
label at=0,16,20,3 text="Série" font="DejaVu Sans",5.5
text at=0,19,20,4 field=SERIE font="DejaVu Sans",7
label at=22,16,25,3 text="Número" font="DejaVu Sans",5.5
text name=ppDBNumero at=22,19,25,4 field=NUMERO_DOCUMENTO font="DejaVu Sans",7
label at=49,16,35,3 text="Emissão" font="DejaVu Sans",5.5
text at=49,19,35,4 field=DATA_EMISSAO format="dd/MM/yyyy" font="DejaVu Sans",7
label at=86,16,60,3 text="Origem / Destino" font="DejaVu Sans",5.5
text at=86,19,55,4 field=ORIGEM font="DejaVu Sans",7
text at=143,19,55,4 field=DESTINO font="DejaVu Sans",7
label at=0,25,95,3 text="Remetente" font="DejaVu Sans",5.5
text at=0,28,95,4 field=REMETENTE_RAZAO_SOCIAL font="DejaVu Sans",7
label at=97,25,95,3 text="Destinatário" font="DejaVu Sans",5.5
text at=97,28,95,4 field=DESTINATARIO_RAZAO_SOCIAL font="DejaVu Sans",7
label at=0,33,30,3 text="Valor Total" font="DejaVu Sans",5.5
text name=ppDBValorTotal at=0,36,30,4 field=VALOR_PREST_SERVICO_TOTAL font="DejaVu Sans",7
band kind=detail name=ppDetailBand15 height=4
text at=0,0,160,4 field=OBSERVACOES_GERAIS font="DejaVu Sans",7
band kind=subdetail name=ppDetailBand16 height=4 source=DOCUMENTOS
text at=0,0,12,4 field=TP_DOC font="DejaVu Sans",7
text name=ppDBDocumentoDescricao at=14,0,40,4 field=DESC_NF font="DejaVu Sans",7
text name=ppDBcpfEmitente at=56,0,40,4 field=RETIRADA_CNPJ font="DejaVu Sans",7
text name=ppDBChave at=14,0,150,4 field=DESC_DOC_NFE font="DejaVu Sans",7
band kind=subdetail name=ppSubServicoRCT height=4 source=SERVICOS
text at=0,0,60,4 field=DESCRICAO_TIPO_DESPESA font="DejaVu Sans",7
text at=62,0,30,4 field=VALOR format="#,0.00" align=right font="DejaVu Sans",7
band kind=subdetail name=ppSubTransportadorRCT height=4 source=TRANSPORTADOR
text at=0,0,20,4 field=TIPO font="DejaVu Sans",7
text at=22,0,35,4 field=RODADO font="DejaVu Sans",7
text at=59,0,20,4 field=PLACA font="DejaVu Sans",7
text at=81,0,10,4 field=UF font="DejaVu Sans",7
text at=93,0,25,4 field=PROPRIETARIO_RNTRC font="DejaVu Sans",7
band kind=groupfooter name=ppGroupFooterCT height=2 group=ID_CTE newpage=yes
)";

// Points a dependent query at another CT-e. An invalid id converts to 0 and is bound as such, so
// the caller needs no separate case for a band without data.
void reabrirDoCTe(plat::db::Query& q, const QVariant& id)
{
    q.close();
    q.param(QStringLiteral("ID_CTE")).setAsFloat(id.toDouble());
    q.open();
}

} // namespace

// Holds all that the two conference prints share. The pipelines keep the addresses of the queries
// beside them, and the reports' handlers refer to this object, so it must stay where it was
// created. Members are destroyed in reverse order, so reports go before pipelines and pipelines
// before queries; keep the declarations in this order.
struct TF_eDoc_Nativo::TConferenciaCTe {
    plat::db::Query Q_DacteConferencia, Q_DocDacte, Q_ServicoDacte, Q_DacteTransportador;
    U_Relatorio_Default::TDataSetPipeline ppDacteConferencia{&Q_DacteConferencia}, ppDocDacte{&Q_DocDacte},
        ppServicoDacte{&Q_ServicoDacte}, ppTransportador{&Q_DacteTransportador};
    // One report for electronic CT-e and one for paper CT-e, both fed by the same four queries.
    rep::Report DacteConferencia, ppRCT;
    // 0 means the logo has not been tried yet, 1 that it has, whether or not an image was found.
    int tagDacte = 0, tagRCT = 0;   // the logo image's Tag of each report
};

// Adds the CT-e parts to the screen and prepares the conference prints. It has to run before
// imprimirConferenciaCTe, which uses conferencia_ directly. No query is opened here: that happens
// when a print is asked for and while its bands are printed.
void TF_eDoc_Nativo::montarCTe()
{
    // The undo of the trip's CT-e invoicing, beside the trip tab's own buttons.
    btnDesfazerFaturamentoCTe = new Button(u("Desfazer Faturamento"), TabSheetViagem);
    btnDesfazerFaturamentoCTe->setObjectName(QStringLiteral("btnDesfazerFaturamentoCTe"));
    // The tab may nest several box layouts. The one that holds btnObservacoesViagem gives an index
    // of 0 or more, and the new button takes that place, pushing the old one along; the others
    // give -1 and are passed over.
    if (QLayout* l = TabSheetViagem->layout())
        for (QBoxLayout* barra : l->findChildren<QBoxLayout*>())
            if (const int i = barra->indexOf(btnObservacoesViagem); i >= 0) barra->insertWidget(i, btnDesfazerFaturamentoCTe);
    btnDesfazerManifestacao->setVisible(false);
    events(btnDesfazerFaturamentoCTe).onClick = [this](QWidget*) { btnDesfazerFaturamentoCTeClick(); };
    // After a send or resolve: the authorised CT-e's e-mails and the cargo insurance's registration.
    emailsAposEnvioCTe = [this](plat::db::DataSet& selecao) {
        // The check of the selection comes before the sending, and both work on the same dataset.
        verificaSelecaoReenviarEmailCTe(selecao, true);
        gerenciaReenvioEmailsCte(selecao, true);
    };
    averbacaoAposEnvioCTe = [this](plat::db::DataSet& selecao) {
        // The function is tested when the send ends, not here, so it may be assigned later.
        // Calling it while unset would throw.
        if (averbarSeguroCTe) averbarSeguroCTe(selecao);
    };

    // The struct is created once and filled in place; the references taken below are to this
    // object.
    conferencia_ = std::make_shared<TConferenciaCTe>();
    TConferenciaCTe& d = *conferencia_;
    d.Q_DacteConferencia.setObjectName(QStringLiteral("Q_DacteConferencia"));
    d.Q_DacteConferencia.sql.setText(QString::fromUtf8(kSqlDacteConferencia));
    d.Q_DocDacte.setObjectName(QStringLiteral("Q_DocDacte"));
    d.Q_DocDacte.sql.setText(QString::fromUtf8(kSqlDocDacte));
    d.Q_ServicoDacte.setObjectName(QStringLiteral("Q_ServicoDacte"));
    d.Q_ServicoDacte.sql.setText(QString::fromUtf8(kSqlServicoDacte));
    d.Q_DacteTransportador.setObjectName(QStringLiteral("Q_DacteTransportador"));
    d.Q_DacteTransportador.sql.assign(C_eDoc::sqlDe(C_eDoc::kSqlDacteTransportador));
    // Q_DacteConferenciaAfterOpen: the amounts with thousands and two decimals.
    d.Q_DacteConferencia.afterOpen = [](plat::db::DataSet& ds) {
        // The names are the aliases of the conference query, such as VALOR_PREST_SERVICO_TOTAL,
        // not always the table's column names. A name the result lacks is skipped, so a renamed
        // alias would lose its format without an error.
        for (const char* c : {"ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_ALIQUOTA_REDUCAO", "ICMS_VALOR", "VALOR_TOTAL_CARGA",
                              "CTESUB_VALOR_DOCUMENTO", "VALOR_PRESTACAO_SERV_RECEBER", "VALOR_PREST_SERVICO_TOTAL"})
            if (plat::db::Field* f = ds.findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral("#,0.00");
    };
    // Sets up one report from its template. The handlers hold plain references to the struct that
    // owns the report; a shared pointer to it would form a cycle and the struct would never be
    // freed.
    const auto montar = [this, &d](rep::Report& r, const char* modelo, const char* cabecalho, const char* detalhe, int& tag) {
        r = rep::parseTemplate(QString::fromUtf8(modelo));
        // The names given here must match the source= entries of the template, where CTE drives
        // the pages and the others feed the subdetail bands.
        rep::bindData(r, QStringLiteral("CTE"), &d.ppDacteConferencia);
        rep::bindData(r, QStringLiteral("DOCUMENTOS"), &d.ppDocDacte);
        rep::bindData(r, QStringLiteral("SERVICOS"), &d.ppServicoDacte);
        rep::bindData(r, QStringLiteral("TRANSPORTADOR"), &d.ppTransportador);
        // Kept for the handler, which needs the report itself as well as the band it is given.
        rep::Report* relatorio = &r;
        // ppHeaderBand1BeforePrint: the logo once per report, the CT-e's documents and services,
        // and the page label of the print order.
        r.band(QString::fromLatin1(cabecalho))->beforePrint = [this, &d, relatorio, &tag](rep::Band& b, const rep::PrintContext& c) {
            rep::Printable* logo = b.find(QStringLiteral("ppImageDacte"));
            // The tag is set before the image is loaded, so a missing or failing logo is not tried
            // again for the next CT-e.
            if (logo && logo->visible && tag == 0) {
                tag = 1;
                try {
                    // A failure to load is swallowed, and the print goes on without the logo.
                    if (const auto img = U_KALVO::LogotipoEmpresa()) {
                        // The image goes to the item of the band being printed and also to the
                        // report's own item, since later headers do not load it again.
                        logo->image = *img;
                        if (rep::Printable* original = relatorio->find(QStringLiteral("ppImageDacte"))) original->image = *img;
                    }
                } catch (const std::exception&) {
                }
            }
            // The group header is the point where the CT-e changes, and its documents and services
            // print after it. Reopening both queries here keeps the subdetail bands from showing
            // the rows of the CT-e before.
            const QVariant id = c.data ? c.data->value(QStringLiteral("ID_CTE")) : QVariant();
            reabrirDoCTe(d.Q_DocDacte, id);
            reabrirDoCTe(d.Q_ServicoDacte, id);
            // Counts headers in print order, not CT-e numbers or sheets: the first CT-e gets "1/1"
            // and the third "1/3". The count goes on even if the label is absent.
            ++FPaginaConferencia;
            if (rep::Printable* p = b.find(QStringLiteral("ppLabelPagina"))) p->text = QStringLiteral("1/") + QString::number(FPaginaConferencia);
        };
        // ppDetailBand6BeforePrint: a paper invoice shows its number and issuer, an NF-e its key.
        r.band(QString::fromLatin1(detalhe))->beforePrint = [](rep::Band& b, const rep::PrintContext& c) {
            // Missing data is treated like a missing key, so the number and issuer are shown.
            const bool semChave = !c.data || c.data->value(QStringLiteral("NFE_CHAVE_ACESSO")).toString().isEmpty();
            // These three items are used without a test for null, so both templates must contain
            // them under these names.
            b.find(QStringLiteral("ppDBDocumentoDescricao"))->visible = semChave;
            b.find(QStringLiteral("ppDBcpfEmitente"))->visible = semChave;
            b.find(QStringLiteral("ppDBChave"))->visible = !semChave;
        };
    };
    // The last two names are the group header and the document band of each template, and each
    // report has its own logo tag.
    montar(d.DacteConferencia, kModeloDacte, "ppHeaderBand1", "ppDetailBand6", d.tagDacte);
    montar(d.ppRCT, kModeloRCT, "ppHeaderBand7", "ppDetailBand16", d.tagRCT);
    // ppDetailBand4BeforePrint (both reports' detail bands): the carrier block of the CT-e.
    for (auto [r, detalhe] : {std::pair{&d.DacteConferencia, "ppDetailBand4"}, std::pair{&d.ppRCT, "ppDetailBand15"}})
        r->band(QString::fromLatin1(detalhe))->beforePrint = [&d](rep::Band&, const rep::PrintContext& c) {
            // The carrier rows are read again for the CT-e being printed, ahead of the subdetail
            // band that lists them. Without data the id bound is 0.
            d.Q_DacteTransportador.close();
            d.Q_DacteTransportador.param(QStringLiteral("id_cte")).setAsFloat(c.data ? c.data->value(QStringLiteral("ID_CTE")).toDouble() : 0);
            d.Q_DacteTransportador.open();
        };
}

// Prints the CT-e whose ids are already listed in KALVO.CLAUSULA_IN, so the caller must fill that
// list first. With manual true the parameter is 1 and DECODE picks key 25 and the paper report;
// with false it is 0, giving key 5 and the electronic one.
void TF_eDoc_Nativo::imprimirConferenciaCTe(bool manual)
{
    TConferenciaCTe& d = *conferencia_;
    d.Q_DacteConferencia.close();
    d.Q_DacteConferencia.param(QStringLiteral("manual")).setAsInteger(manual ? 1 : 0);
    d.Q_DacteConferencia.open();
    // With no CT-e found nothing is shown, not even a message.
    if (d.Q_DacteConferencia.isEmpty()) return;
    // The page labels go on from this counter, so it must return to 0 before the preview starts;
    // otherwise a second print would carry on from the first one's numbers.
    FPaginaConferencia = 0;
    U_Preview::Visualiza(manual ? d.ppRCT : d.DacteConferencia);
}

// ---- emission mode ----

void TF_eDoc_Nativo::alterarModoFacade()
{
    // The active tab decides which document's mode is changed. NF-e is the fallback for tabs that
    // are neither CT-e nor MDF-e, and that branch alone also sets the EPEC contingency control.
    if (abaCTeAtiva()) {
        alterarModoCTe(formaEmissaoCTe().descricao);
    } else if (abaMDFeAtiva()) {
        alterarModoMDFe(formaEmissaoMDFe().descricao);
    } else {
        alterarModoNFe(obterFormaEmissaoNFe().descricao);
        HabilitarControleContingenciaEPEC(true);
    }
}

// Turns the text of the chosen emission form into a mode of the CT-e component. The comparison
// ignores case, so "Normal" and "NORMAL" are the same; a text outside the list leaves the
// component's mode as it was.
void TF_eDoc_Nativo::alterarModoCTe(const QString& descricao)
{
    try {
        const QString m = descricao.toUpper();
        plat::edoc::CTeComponent& cte = spdCTe();
        if (m == u"NORMAL") {
            cte.setModoOperacao(ModoOperacao::Normal);
            // A contingency reason makes no sense in normal mode, so the earlier choice is
            // cleared. The other modes leave the combo as it stands.
            ComboBoxMotivoContingencia->setCurrentIndex(-1);
        } else if (m == u"FS-DA") {
            cte.setModoOperacao(ModoOperacao::FSDA);
        } else if (m == u"SVC-SP") {
            cte.setModoOperacao(ModoOperacao::SVCSP);
        } else if (m == u"SVC-RS") {
            cte.setModoOperacao(ModoOperacao::SVCRS);
        } else if (m == u"EPEC") {
            cte.setModoOperacao(ModoOperacao::EPEC);
        } else if (m == u"NFF") {
            cte.setModoOperacao(ModoOperacao::NFF);
        }
        // Whether the mode is normal is read back from the component rather than taken from the
        // text, so the reason box follows the mode in force.
        informarModoAlterado(cte.modoOperacao() == ModoOperacao::Normal, descricao);
    } catch (const plat::SilentAbort&) {
        // Passed on untouched, so that a silent abort is not shown as an error.
        throw;
    } catch (const std::exception& e) {
        // Other errors end here with a message; the caller gets no exception and goes on.
        messageDlg(u("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!") + "\r" + textoDe(e),
                   MsgType::Error);
    }
}

// The box for the contingency reason is shown or hidden before the message, so it is already on
// screen when the user is asked to fill it in.
void TF_eDoc_Nativo::informarModoAlterado(bool normal, const QString& modo)
{
    GroupBoxMotivoContingencia->setVisible(!normal);
    if (!normal)
        messageDlg(u("Modo de Emissão alterado com sucesso para Contingência ") + modo + "\r" + u("Informe o Motivo da Contingência."),
                   MsgType::Information);
    else
        messageDlg(u("Modo de Emissão alterado com sucesso para Normal"), MsgType::Information);
}

// ---- undo of a trip's CT-e invoicing ----

void TF_eDoc_Nativo::btnDesfazerFaturamentoCTeClick()
{
    // A denied permission arrives as a silent abort and becomes a plain return. Other exceptions
    // leave the method.
    try {
        U_KALVO::VerificaPermissaoFaturarCTe();
    } catch (const plat::SilentAbort&) {
        return;
    }
    // The selection is checked before the question is asked, and the buttons are still enabled if
    // the user says no.
    verificaSelecaoFaturamento(*selecionarCTe());
    if (messageDlg(u("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    // Keeps the user from starting another action during the undo. Both ways out below enable the
    // buttons again.
    habilitarBotoes(false, false);
    // The ticked CT-e of the grid shown, each with its trip: on a shipment's screen the document
    // list is the shipment's, whose rows hold no CT-e, and its trip tab may list several trips.
    const bool viagem = PageControl1->activePage() == TabSheetViagem;
    // The cast gives both branches of the conditional a common type.
    plat::db::DataSet& lista = viagem ? static_cast<plat::db::DataSet&>(*Q_Viagem) : *Q_Cte;
    // The pairs of trip and CT-e are gathered before the first undo, so the work does not depend
    // on the grid's position or on its rows staying the same. Outside the trip tab the trip is 0:
    // a ticked CT-e 50 becomes (0, 50) there, and (7, 50) on trip 7.
    std::vector<std::pair<int, int>> marcados;
    if (lista.active())
        for (lista.first(); !lista.eof(); lista.next())
            if (lista.field(QStringLiteral("SEL")).asInteger() == 1)
                marcados.emplace_back(viagem ? lista.field(QStringLiteral("ID_VIAGEM")).asInteger() : 0,
                                      lista.field(QStringLiteral("ID_CTE")).asInteger());
    try {
        // Each undo commits on its own: the first failure stops, those before it stay undone.
        for (const auto& [idViagem, id] : marcados) desfazerFaturamentoCTe(idViagem, id);
    } catch (...) {
        // On failure the buttons come back and the CT-e are marked again before the error goes on,
        // so that the user can see the selection and retry.
        habilitarBotoes(true, false);
        marcarCTeSelecionados(*selecionarCTe());
        throw;
    }
    messageDlg(u("Processamento Concluído!"), MsgType::Information);
    // The selection is restored while the buttons are still disabled.
    restaurarSelecaoNFe(*selecionarNFe());
    habilitarBotoes(true, false);
}

// The qualified name is needed: without it the method would call itself without end.
void TF_eDoc_Nativo::desfazerFaturamentoCTe(int id_viagem, int id_cte) { TF_eDocBase::desfazerFaturamentoCTe(id_viagem, id_cte); }

// ---- checks and look-ups ----

bool TF_eDoc_Nativo::ufValida(const QString& uf)
{
    // An empty state counts as valid, so a caller that requires one has to test for that itself.
    if (uf.isEmpty()) return true;
    // Two-letter codes packed one after another. The search moves in steps of two, so pairs that
    // straddle two codes do not match: "MG" is found at position 2, while "PM", at position 1, is
    // not.
    static const QString lista = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");
    // This local hides the text helper of the same name for the rest of the method.
    const QString u = uf.toUpper();
    // The length is tested first because the slices below have two characters; a longer or shorter
    // text cannot match.
    if (u.size() != 2) return false;
    for (qsizetype p = 0; p + 1 < lista.size(); p += 2)
        if (lista.mid(p, 2) == u) return true;
    return false;
}

// Reads the flag from the CT-e's category. The result is 0 when the flag is null, and also when
// the join finds no row because the CT-e or its category does not exist. Callers test for a value
// other than 0.
double TF_eDoc_Nativo::documentoEmitidoForaSistema(double idCte)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM KALVO_FIS.CTE C, KALVO_FIS.CATEGORIA_CTE CAT"),
                  QStringLiteral(" WHERE C.ID_CTE = :id_cte AND CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE")});
    q.param(QStringLiteral("id_cte")).setAsFloat(idCte);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asFloat();
}

// Asks the manager server for its CT-e mode and updates the screen when that mode is FSDA. It
// returns "CONTINGENCIA" in that case and "NORMAL" for other answers.
QString TF_eDoc_Nativo::retornaModoCTe()
{
    // The client is built on the first call and kept for later ones.
    if (!managerModoCTe_) {
        U_ClienteManager::TTelaManager tela;
        // The callbacks read the tab and the company when the client calls them, so the values are
        // current even though the client is kept. They hold this object's pointer and must not be
        // used after the screen is gone.
        tela.abaAtiva = [this] { return abaAtiva(); };
        tela.codigoEmpresa = [this] { return plat::Variant(codigoEmpresaPrincipal()); };
        tela.log = [this](const QString& t, unsigned cor) { exibirLog(t, cor); };
        // A client error becomes an exception, so it leaves this method instead of being read as a
        // mode.
        tela.erro = [](const QString& t) { throw std::runtime_error(t.toStdString()); };
        tela.aviso = [](const QString& t) { messageDlg(t, MsgType::Warning); };
        managerModoCTe_ = std::make_shared<U_ClienteManager::TClienteManager>(tela);
        managerModoCTe_->setarParametrosEDoc(plat::Variant::null());
    }
    const QString r = managerModoCTe_->get(QStringLiteral("/ManagerAPIWeb/cte/modo?getconfig"));
    // The answer is validated before its text is searched; otherwise an error reply, which lacks
    // the mode text, would pass for "NORMAL".
    managerModoCTe_->validaException(r);
    const QString maiusculo = r.toUpper();
    // The answer is put in upper case first, so the search does not depend on its case. When the
    // mode is another one, the label, combo and reason box keep their state.
    if (!maiusculo.contains(QLatin1String("MODOOPERACAO=FSDA"))) return QStringLiteral("NORMAL");
    // "AMBIENTE=" has 9 characters, so the one after it is the value: with "AMBIENTE=2" found at
    // position 20, the character at 29 is "2" and the label reads Homologação. Another value, or
    // no such entry, gives Produção.
    const qsizetype a = maiusculo.indexOf(QLatin1String("AMBIENTE="));
    const QString ambiente = a >= 0 ? maiusculo.mid(a + 9, 1) : QString();
    lblAmbiente->setText(ambiente == u"2" ? u("Homologação") : u("Produção"));
    // The second entry is chosen just when the combo has one.
    if (comboModo->count() > 1) comboModo->setCurrentIndex(1);
    GroupBoxMotivoContingencia->setVisible(true);
    return QStringLiteral("CONTINGENCIA");
}

} // namespace U_eDoc_Nativo
