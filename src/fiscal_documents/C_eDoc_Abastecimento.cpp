// The fuelling orders of the trips of the selected CT-e: every order still open (not cancelled,
// without its incoming invoice) of a CT-e that is not a manual document, two to a page with a
// dividing line after the first of each pair, to the printer or the preview.
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/C_eDoc_Formulario.h"

#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

namespace C_eDoc {

using plat::u;
namespace rep = plat::report;

namespace {

// ROWNUM is taken outside the ordered subquery, so the pairs follow the order code: orders 101,
// 102 and 103 get PAG_PAR_IMPAR 1, 0 and 1. The driver is the one with the smallest
// ID_CTE_MOTORISTA over all the CT-e of the trip, which keeps a trip with several drivers from
// repeating its orders. The (+) joins keep an order whose company, supplier or driver is not
// found. The closing nullptr ends the loop that reads these lines.
const char* const kSqlAbastecimento[] = {
    "SELECT X.*, MOD(ROWNUM, 2) PAG_PAR_IMPAR FROM (",
    "SELECT A.ID_CTE_VIAGEM_ABASTECIMENTO, A.CODIGO_ORDEM_ABASTECIMENTO, A.ID_CTE_VIAGEM,",
    "       E.RAZAO_SOCIAL EMITENTE_NOME,",
    "       'CNPJ: ' || E.CGC || ' ' || 'Insc. Estadual: ' || E.INSCRICAO_ESTADUAL EMITENTE_DOCUMENTOS,",
    "       E.ENDERECO || ' - ' || E.BAIRRO || ' - ' || E.CIDADE || ' - ' || E.UF EMITENTE_ENDERECO,",
    "       'Fone: ' || E.TELEFONE EMITENTE_FONE,",
    "       F.NOME FORNECEDOR_NOME, A.FORNECEDOR_CIDADE || ' - ' || A.FORNECEDOR_UF FORNECEDOR_CIDADE_UF,",
    "       A.PLACA, A.COMBUSTIVEL,",
    "       CASE WHEN NVL(A.COMPLETAR_TANQUE, 0) = 1 THEN 'COMPLETAR O TANQUE'",
    "            ELSE TO_CHAR(A.QUANTIDADE) || ' LITROS' END QUANTIDADE_TEXTO,",
    "       A.GESTOR,",
    "       'Motorista: ' || M.NOME MOTORISTA_NOME, 'CPF: ' || M.CPF MOTORISTA_CPF,",
    "       TO_CHAR(SYSDATE, 'DD/MM/YYYY') DATA_ATUAL",
    "  FROM KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A, KALVO_FIS.CTE_VIAGEM V, KALVO_FIS.EMPRESA E, KALVO_VEN.ENTIDADE F,",
    "       (SELECT C.ID_CTE_VIAGEM, M1.NOME, M1.CPF",
    "          FROM KALVO_FIS.CTE_MOTORISTA M1, KALVO_FIS.CTE C",
    "         WHERE C.ID_CTE = M1.ID_CTE",
    "           AND M1.ID_CTE_MOTORISTA = (SELECT MIN(M2.ID_CTE_MOTORISTA) FROM KALVO_FIS.CTE_MOTORISTA M2, KALVO_FIS.CTE C2",
    "                                       WHERE C2.ID_CTE = M2.ID_CTE AND C2.ID_CTE_VIAGEM = C.ID_CTE_VIAGEM)) M",
    " WHERE A.ID_CTE_VIAGEM IN (SELECT C.ID_CTE_VIAGEM FROM KALVO_FIS.CTE C, KALVO_FIS.CATEGORIA_CTE CAT",
    "                            WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5)",
    "                              AND CAT.ID_CATEGORIA_CTE (+) = C.ID_CATEGORIA_CTE",
    "                              AND NVL(CAT.DOCUMENTO_MANUAL, 0) = 0)",
    "   AND A.DATA_CANCELAMENTO IS NULL AND A.USUARIO_CANCELAMENTO IS NULL",
    "   AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL",
    "   AND V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM",
    "   AND E.CODIGO_EMPRESA (+) = V.CODIGO_EMPRESA",
    "   AND F.ID_ENTIDADE (+) = A.ID_ENTIDADE_FORNECEDOR",
    "   AND M.ID_CTE_VIAGEM (+) = A.ID_CTE_VIAGEM",
    " ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO) X",
    nullptr};

// The value is looked up by column name when the band prints, so campo must match a column alias
// in kSqlAbastecimento. The height is fixed at 5, which is why neighbouring rows of the layout
// stand at least 5 apart.
rep::Printable campoTexto(const char* campo, double x, double y, double w, double tamanho = 8, bool negrito = false)
{
    rep::Printable p;
    p.kind = rep::ItemKind::DataText;
    p.field = QString::fromLatin1(campo);
    p.rect = QRectF(x, y, w, 5);
    p.font.pointSize = tamanho;
    p.font.bold = negrito;
    return p;
}

// Fixed text takes the place of a column here. It goes through u() because labels carry accented
// letters, while the column names above are plain ASCII and can be read as Latin-1.
rep::Printable rotulo(const char* texto, double x, double y, double w, double tamanho = 8, bool negrito = false)
{
    rep::Printable p;
    p.kind = rep::ItemKind::Label;
    p.text = u(texto);
    p.rect = QRectF(x, y, w, 5);
    p.font.pointSize = tamanho;
    p.font.bold = negrito;
    return p;
}

// Fills r from scratch, so anything set on it earlier is lost. The report keeps the address of
// dados and a reference to tagLogo, so both must live until the last rendering is over.
void montar(rep::Report& r, U_Relatorio_Default::TDataSetPipeline& dados, int& tagLogo)
{
    r = rep::Report();
    r.name = QStringLiteral("ppRViagemAbastecimento");
    r.title = u("Ordem de Abastecimento");
    r.data = &dados;
    // ppRViagemAbastecimentoBeforePrint: the company logo, once per screen.
    r.beforePrint = [&tagLogo](rep::Report& rel) {
        rep::Printable* logo = rel.find(QStringLiteral("ppImage1"));
        if (!logo || !logo->visible || tagLogo != 0) return;
        tagLogo = 1;
        try {
            if (auto img = U_KALVO::LogotipoEmpresa()) logo->image = *img;
        } catch (const std::exception&) {
        }
    };
    // One detail band is one order. The dividing line sits at 128 inside the 132 of the band,
    // below the signature at 96, so a taller layout has to move both the line and the band height.
    rep::Band& det = r.addBand(rep::BandKind::Detail, 132, QStringLiteral("ppDetailBand12"));
    rep::Printable logo;
    logo.name = QStringLiteral("ppImage1");
    logo.kind = rep::ItemKind::Image;
    logo.rect = QRectF(0, 0, 30, 16);
    logo.stretch = false;
    det.add(logo);
    det.add(campoTexto("EMITENTE_NOME", 34, 0, 120, 10, true));
    det.add(campoTexto("EMITENTE_DOCUMENTOS", 34, 6, 150));
    det.add(campoTexto("EMITENTE_ENDERECO", 34, 11, 150));
    det.add(campoTexto("EMITENTE_FONE", 34, 16, 80));
    det.add(rotulo("ORDEM DE ABASTECIMENTO", 0, 26, 110, 12, true));
    det.add(rotulo("Nº", 130, 26, 10, 12, true));
    det.add(campoTexto("CODIGO_ORDEM_ABASTECIMENTO", 140, 26, 50, 12, true));
    det.add(rotulo("Fornecedor:", 0, 38, 30));
    det.add(campoTexto("FORNECEDOR_NOME", 30, 38, 160));
    det.add(campoTexto("FORNECEDOR_CIDADE_UF", 30, 43, 160));
    det.add(rotulo("Placa:", 0, 52, 30));
    det.add(campoTexto("PLACA", 30, 52, 40, 9, true));
    det.add(rotulo("Combustível:", 75, 52, 30));
    det.add(campoTexto("COMBUSTIVEL", 105, 52, 85, 9, true));
    det.add(rotulo("Quantidade:", 0, 59, 30));
    det.add(campoTexto("QUANTIDADE_TEXTO", 30, 59, 100, 9, true));
    det.add(campoTexto("MOTORISTA_NOME", 0, 68, 120));
    det.add(campoTexto("MOTORISTA_CPF", 125, 68, 65));
    det.add(rotulo("Gestor:", 0, 75, 30));
    det.add(campoTexto("GESTOR", 30, 75, 160));
    det.add(campoTexto("DATA_ATUAL", 150, 84, 40));
    rep::Printable assinatura = rotulo("______________________________________  Assinatura do Gestor", 0, 96, 190);
    det.add(assinatura);
    rep::Printable linha;
    linha.name = QStringLiteral("ppLinhaDivisoria");
    linha.kind = rep::ItemKind::Line;
    linha.rect = QRectF(0, 128, 190, 0.3);
    det.add(linha);
    // ppDetailBand12BeforePrint: the dividing line below the first order of each pair.
    det.beforePrint = [](rep::Band& b, const rep::PrintContext& c) {
        // The third order has 3 mod 2 = 1 and shows the line again, the fourth has 0 and hides it.
        // The flag is set for each band because the same line object serves every order. Without
        // data the value is 0 and the line stays hidden.
        const int par = c.data ? c.data->value(QStringLiteral("PAG_PAR_IMPAR")).toInt() : 0;
        if (rep::Printable* p = b.find(QStringLiteral("ppLinhaDivisoria"))) p->visible = par == 1;
    };
}

} // namespace

// Passes the selected CT-e to the query through IN-list key 5, then renders the result to the
// printer or opens the preview. With nothing selected the key stays empty, the query finds no rows
// and the user gets the warning instead of a blank page.
void TF_eDocBase::previewAbastecimentoViagem(bool p_imprimir)
{
    // Ids left under key 5 by an earlier run would otherwise bring their orders into this one.
    U_KALVO::LimpaClausulaIn(5);
    try {
        plat::db::DataSet& sel = *selecionarCTe();
        for (sel.first(); !sel.eof(); sel.next())
            U_KALVO::InsereClausulaIn(5, plat::Variant(sel.field(QStringLiteral("ID_CTE")).asFloat()));
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception&) {
    }
    plat::db::Query Q_CTE_Viagem_Abastecimento;
    Q_CTE_Viagem_Abastecimento.setObjectName(QStringLiteral("Q_CTE_Viagem_Abastecimento"));
    QStringList sql;
    for (const char* const* l = kSqlAbastecimento; *l; ++l) sql << QString::fromUtf8(*l);
    Q_CTE_Viagem_Abastecimento.sql.assign(sql);
    Q_CTE_Viagem_Abastecimento.open();
    if (Q_CTE_Viagem_Abastecimento.isEmpty()) {
        plat::ui::messageDlg(u("Não foi Encontrado Dados para a Impressão!"), plat::ui::MsgType::Warning);
        return;
    }
    // The order of declaration matters: locals are destroyed in reverse, so the report goes before
    // the pipeline it points to, and the pipeline before the query it reads.
    U_Relatorio_Default::TDataSetPipeline dados;
    dados.setDataSet(&Q_CTE_Viagem_Abastecimento);
    rep::Report ppRViagemAbastecimento;
    montar(ppRViagemAbastecimento, dados, logoAbastecimento_);
    if (p_imprimir) {
        // The screen's printer, without a print dialog.
        C_eDoc_Formulario::impressoraNota()(ppRViagemAbastecimento.render(), QString());
        return;
    }
    habilitarBotoes(false, false);
    // The destructor gives the buttons back on a normal return and also when the preview throws.
    // The printer branch has already returned by then and never touches the buttons.
    struct Volta {
        TF_eDocBase* t;
        ~Volta() { t->habilitarBotoes(true, false); }
    } volta{this};
    // Query, pipeline and report are locals of this method, so the preview must have finished with
    // them when this call returns.
    U_Preview::Visualiza(ppRViagemAbastecimento);
}

} // namespace C_eDoc
