// Bank slips after invoicing, shared by both manager screens: the route by the remittance type
// of the first slip's account, the notes and titles prepared for the bank-slip screen (IN-list
// keys 7, 9, 10, 12, 13), the account, return-note and settled-title checks, the registration
// of the slips at the slip registration service with their new bank numbers, and the printing
// of the registered slips. The screen as the slip run sees it (TTelaEDocBoletos) is here too.
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/internal/Campos.h"
#include "fiscal_documents/service/U_ClienteManager.h"

#include <QApplication>
#include <QThread>
#include "frame/GlobalRegistry.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using plat::u;
using plat::Variant;
using bank_slips::TOperacaoBoleto;

namespace {

using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

using fiscal_documents::campos::temLinhas;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;

// Builds a query with its name and SQL text and leaves it closed. Where a query needs IN-list keys
// or parameters, the beforeOpen handler given to it in montarBoletos supplies them at each
// opening. The query is handed dono as its owner, so the callers just store the pointer.
plat::db::Query* consultaNomeada(QObject* dono, const char* nome, const QStringList& sql)
{
    auto* q = new plat::db::Query(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->sql.assign(sql);
    return q;
}

} // namespace

// ---- the screen as the slip run sees it ----

bool TTelaEDocBoletos::exibindo() const { return tela_.isVisible(); }
// The tab in front at the moment of the call decides, the same test the slip-data selection makes,
// so the answer changes if another tab is activated during a run.
bool TTelaEDocBoletos::paginaNFeVisivel() const { return tela_.PageControl1->activePage() == tela_.TabSheetNFe; }
bool TTelaEDocBoletos::paginaNFSeVisivel() const { return tela_.PageControl1->activePage() == tela_.TabSheetNFSe; }
void TTelaEDocBoletos::exibirLog(const QString& texto, unsigned cor) { tela_.exibirLog(texto, cor); }
// Hands out the screen's own dataset, not a copy: a row moved to, or a closing, by the slip run is
// seen by the screen as well. The same holds for the two datasets below.
plat::db::DataSet* TTelaEDocBoletos::Q_ParametrosPlugBoleto() { return tela_.qParametrosPlugBoleto; }
plat::db::DataSet* TTelaEDocBoletos::Q_Obs_Bancos() { return tela_.qObsBancos; }
plat::db::DataSet* TTelaEDocBoletos::Q_SolicitaPlugBoleto() { return tela_.qSolicitaPlugBoleto; }
QObject* TTelaEDocBoletos::RichProgresso() { return tela_.RichProgresso; }

// ---- queries ----

void TF_eDocBase::montarBoletos()
{
    // The outgoing notes of the NF-e under key 7, newest first, with their shipment's
    // distribution and its orders represented by their own customer (MARCHANT); duplicata "S"
    // when the collection species of the order (else of the note) is a duplicata species (CA).
    Q_Documentos_Financeiros = consultaNomeada(this, "Q_Documentos_Financeiros", {
        QStringLiteral("SELECT NS.CODIGO_EMPRESA, NS.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_NOTA_SAIDA, NF.ORIGEM,"),
        QStringLiteral("       (SELECT RO.DISTRIBUIR FROM KALVO_VEN.ROMANEIO RO WHERE RO.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO)"),
        QStringLiteral("         DISTRIBUIR,"),
        QStringLiteral("       (SELECT COUNT(*) FROM KALVO_VEN.PEDIDO PM, KALVO_FIN.REPRESENTANTE RP, KALVO_FIN.TIPO_COMISSAO TC"),
        QStringLiteral("         WHERE PM.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("           AND RP.CODIGO_REPRESENTANTE = PM.CODIGO_REPRESENTANTE AND RP.CODIGO_CLIENTE = PM.CODIGO_CLIENTE"),
        QStringLiteral("           AND TC.TIPO_COMISSAO = RP.TIPO_COMISSAO AND TC.COMPOSICAO = 'R') MARCHANT,"),
        QStringLiteral("       CASE WHEN (SELECT EC.TIPO FROM KALVO_FIN.ESPECIE_COBRANCA EC"),
        QStringLiteral("                   WHERE EC.ID_ESPECIE_COBRANCA = NVL((SELECT P.ID_ESPECIE_COBRANCA FROM KALVO_VEN.PEDIDO P"),
        QStringLiteral("                                                        WHERE P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO),"),
        QStringLiteral("                                                      NS.ID_ESPECIE_COBRANCA)) = 'CA'"),
        QStringLiteral("            THEN 'S' ELSE 'N' END DUPLICATA"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 7)"),
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA DESC")});
    // Every outgoing note of the shipments under key 13 (directly or through their master).
    Q_NotasPlugBoleto = consultaNomeada(this, "Q_NotasPlugBoleto", {
        QStringLiteral("SELECT NS.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ROMANEIO R"),
        QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND (R.SEQUENCIAL_ROMANEIO IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 13)"),
        QStringLiteral("        OR R.SEQUENCIAL_ROMANEIO_MESTRE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 13))")});
    // The receivable titles of the outgoing note of one NF-e.
    Q_NotaSaidaPlugBoleto = consultaNomeada(this, "Q_NotaSaidaPlugBoleto", {
        QStringLiteral("SELECT RT.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("  FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        QStringLiteral("   AND RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA")});
    // The slip data: the open titles of a collection species of type CO, of the titles under
    // key 10 (CRITERIO-00) or of the outgoing notes under key 9 (CRITERIO-01). The account is
    // the title's own, else its bank's default one.
    qParametrosPlugBoleto = consultaNomeada(this, "Q_ParametrosPlugBoleto", {
        QStringLiteral("SELECT T.*, ROUND(T.VALOR * T.DESCONTO / 100, 2) VALOR_DESCONTO,"),
        QStringLiteral("       TO_CHAR(T.DATA_VENCIMENTO, 'DDD') || SUBSTR(TO_CHAR(T.DATA_VENCIMENTO, 'YYYY'), 4, 1) VENCIMENTO_JULIANO,"),
        QStringLiteral("       KALVO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(T.CODIGO_BANCO, T.CODIGO_CEDENTE || T.DIGITO_CEDENTE)"),
        QStringLiteral("         CODIGO_CEDENTE_FORMATADO"),
        QStringLiteral("  FROM (SELECT DISTINCT TR.SEQUENCIAL_TITULO_RECEBER, TR.DATA_EMISSAO, TR.NUMERO_TITULO_BANCO,"),
        QStringLiteral("               DECODE(B.NUMERO_DOCUMENTO_BOLETO, 'P', TO_CHAR(P.NUMERO_PEDIDO), 'N', TO_CHAR(NS.NOTA_SAIDA),"),
        QStringLiteral("                      TR.NUMERO_TITULO) NUMERO_TITULO,"),
        QStringLiteral("               DECODE(B.NUMERO_DOCUMENTO_BOLETO, 'P', TO_CHAR(P.NUMERO_PEDIDO), 'N', TO_CHAR(NS.NOTA_SAIDA),"),
        QStringLiteral("                      TR.NUMERO_TITULO) NUMERO_DOCUMENTO,"),
        QStringLiteral("               CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TR.DATA_VENCIMENTO_ORIGINAL"),
        QStringLiteral("                    ELSE TR.DATA_VENCIMENTO END DATA_VENCIMENTO,"),
        QStringLiteral("               TO_CHAR(CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TR.DATA_VENCIMENTO_ORIGINAL"),
        QStringLiteral("                            ELSE TR.DATA_VENCIMENTO END, 'DDMMYY') DATA_VENCIMENTO_HSBC,"),
        QStringLiteral("               CASE WHEN :OPCAO_VALOR = 0 THEN TR.VALOR"),
        QStringLiteral("                    ELSE KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE)"),
        QStringLiteral("               END VALOR,"),
        QStringLiteral("               NVL(TR.DESCONTO, 0) DESCONTO, TR.DATA_DESCONTO, TR.MORA_DIARIA, TR.MULTA,"),
        QStringLiteral("               ROUND(TR.VALOR * TR.MULTA / 100, 2) VALOR_MULTA, TR.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL,"),
        QStringLiteral("               C.RAZAO_SOCIAL, C.RAZAO_SOCIAL NOME_CLIENTE, C.CODIGO_CLIENTE, C.TIPO_PESSOA TIPO_INSCRICAO,"),
        QStringLiteral("               REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', '') CNPJ_CLIENTE, C.UF, C.CIDADE,"),
        QStringLiteral("               C.ENDERECO, C.BAIRRO, C.CEP, 'Brasil' \"SacadoEnderecoPais\", P.CODIGO_REPRESENTANTE,"),
        QStringLiteral("               EM.CODIGO_EMPRESA, REPLACE(REPLACE(REPLACE(EM.CGC, '.', ''), '/', ''), '-', '') CNPJ,"),
        QStringLiteral("               EM.RAZAO_SOCIAL NOME_EMPRESA, EM.EMAIL_FINANCEIRO,"),
        QStringLiteral("               E.ID_ESPECIE_COBRANCA, E.VALOR_MINIMO VALOR_MINIMO_BOLETO, E.TAXA_ADICIONAL,"),
        QStringLiteral("               NVL(E.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO,"),
        QStringLiteral("               NVL(E.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO,"),
        QStringLiteral("               NVL(E.COBRANCA_REGISTRADA, 1) COBRANCA_REGISTRADA, E.CODIGO_CARTEIRA CARTEIRA,"),
        QStringLiteral("               CASE WHEN C.UTILIZA_MORA_DIARIA = 1 THEN C.PERCENTUAL_MORA_DIARIA"),
        QStringLiteral("                    ELSE E.PERCENTUAL_MORA_DIARIA END / 100 MORA,"),
        QStringLiteral("               B.CODIGO_BANCO, B.LOCAL_PAGAMENTO,"),
        QStringLiteral("               CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.CODIGO_EMPRESA_BANCO ELSE CC.CODIGO_CEDENTE END CODIGO_CEDENTE,"),
        QStringLiteral("               CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.DIGITO_EMPRESA_BANCO ELSE CC.DIGITO_CEDENTE END DIGITO_CEDENTE,"),
        QStringLiteral("               CC.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,"),
        QStringLiteral("               CC.DIGITO DIGITO_CONTA_CORRENTE_DEFAULT, CC.ID_TIPO_CONTA TIPO_CONTA, CC.NOME NOME_CEDENTE,"),
        QStringLiteral("               NVL(CC.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO, NVL(CC.CIP, '000') CIP,"),
        QStringLiteral("               CC.CODIGO_CONVENIO_PAGAMENTO, TR.ID_INTEGRACAO_PLUGBOLETO,"),
        QStringLiteral("               NS.NOTA_SAIDA, NS.SEQUENCIAL_NOTA_SAIDA, TR.SEQ_CONTA_CORRESPONDENTE, TR.BANCO_CORRESPONDENTE,"),
        QStringLiteral("               DECODE(TR.CODIGO_BANCO, 756, '001', KALVO_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER)) PARCELA,"),
        QStringLiteral("               C.ENDERECO || ' ' || C.NUMERO || ' - ' || C.BAIRRO ENDERECO_BAIRRO_CLIENTE,"),
        QStringLiteral("               'CEP: ' || C.CEP_COBRANCA || ' - ' || CIB.NOME CEP_CIDADE_CLIENTE,"),
        QStringLiteral("               CASE WHEN EMC.CEP IS NOT NULL THEN EMC.CEP || ' ' || CIC.NOME || ' ' || CIC.UF"),
        QStringLiteral("                    ELSE EM.CEP || ' ' || EM.CIDADE || ' ' || EM.UF END COMPLEMENTO_CEDENTE,"),
        QStringLiteral("               C.CODIGO_CLIENTE || '/' || P.CODIGO_REPRESENTANTE CODIGO_CLIENTE_REPRESENTANTE,"),
        QStringLiteral("               ' ' INSTRUCAO, ' ' OBSERVACAO_ESPECIE,"),
        QStringLiteral("               CA.CARTEIRA_IMPRESSAO, CA.ESPECIE_BOLETO, CA.DIAS_PROTESTO, NVL(CA.TIPO_COBRANCA, 0) TIPO_COBRANCA_CARTEIRA,"),
        // The protest instruction of the portfolio: protest after its days, else do not protest.
        QStringLiteral("               CASE WHEN NVL(CA.DIAS_PROTESTO, 0) > 0 THEN '1' ELSE '3' END \"codigo_protesto\","),
        QStringLiteral("               CC.IMPRIME_ENDERECO_CEDENTE, CC.USO_BANCO_COBRANCA, CC.IMPRIME_DIGITO_VERIFICADOR,"),
        QStringLiteral("               CC.NOSSO_NUMERO_REGRA_PADRAO, CC.ACEITE_COBRANCA, CC.CODIGO_EMPRESA_BANCO, CC.IDENTIFICACAO_EMPRESA_COBRANCA,"),
        QStringLiteral("               CC.UTILIZA_COBREBEMX, CC.LINHA_DIGITAVEL_RECIB_PAGADOR,"),
        QStringLiteral("               CASE WHEN CC.IMPRIME_ENDERECO_CEDENTE = 1"),
        QStringLiteral("                    THEN CC.ENDERECO || ',' || CC.NUMERO || ' - ' || CC.BAIRRO || ' - ' || CC.CIDADE || ' - ' || CC.UF || ' - CEP: ' || CC.CEP"),
        QStringLiteral("                    WHEN EMC.ENDERECO IS NOT NULL THEN EMC.ENDERECO || ', ' || EMC.NUMERO || ' ' || EMC.BAIRRO"),
        QStringLiteral("                    ELSE EM.ENDERECO || ', ' || EM.NUMERO || ' ' || EM.BAIRRO END ENDERECO_CEDENTE,"),
        QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.IMPRIME_SACADOR_AVALISTA"),
        QStringLiteral("                    ELSE CC.IMPRIME_SACADOR_AVALISTA END IMPRIME_SACADOR_AVALISTA,"),
        QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.SACADOR_AVALISTA ELSE CC.SACADOR_AVALISTA END SACADOR_AVALISTA,"),
        QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.BOLETO_RESPONSABILIDADE"),
        QStringLiteral("                    ELSE NVL(CC.BOLETO_RESPONSABILIDADE, 'B') END BOLETO_RESPONSABILIDADE,"),
        QStringLiteral("               IC.COMPLEMENTO,"),
        // Abatements of the title's charge instructions (a complement read as a number, "." as
        // the decimal comma), leaving out those the bank is not sent.
        QStringLiteral("               NVL((SELECT SUM(DECODE(ICB.TIPO_MODIFICACAO, 'S', -1, 1) *"),
        QStringLiteral("                               TO_NUMBER(NVL(DECODE(REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), '.', ','), ',', '0',"),
        QStringLiteral("                                                    REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), '.', ',')), '0'),"),
        QStringLiteral("                                         '99999999999990D999999', 'NLS_NUMERIC_CHARACTERS='',.'''))"),
        QStringLiteral("                      FROM KALVO_FIN.INSTRUCAO_TITULO IT, KALVO_FIN.INSTRUCAO_COBRANCA ICB"),
        QStringLiteral("                     WHERE ICB.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA"),
        QStringLiteral("                       AND IT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("                       AND ICB.CAMPO_MODIFICACAO = 'A' AND ICB.TIPO_COMPLEMENTO = 'N'"),
        QStringLiteral("                       AND NOT EXISTS (SELECT 1 FROM KALVO_FIN.INSTRUCAO_BANCO IB"),
        QStringLiteral("                                        WHERE IB.CODIGO_BANCO = TR.CODIGO_BANCO"),
        QStringLiteral("                                          AND IB.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA"),
        QStringLiteral("                                          AND IB.NAO_ENVIAR = 1)), 0) DESCONTO_ABATIMENTO,"),
        QStringLiteral("               'true' \"hibrido\","),
        QStringLiteral("               (SELECT MAX(H.HOMOLOGADO) FROM KALVO_FIN.HOMOLOGACAO_BOLETO H"),
        QStringLiteral("                 WHERE H.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA"),
        QStringLiteral("                   AND H.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQ_CONTA_CORRESPONDENTE, CC.SEQUENCIAL_CONTA_CORRENTE))"),
        QStringLiteral("                 \"conta_homologada\""),
        QStringLiteral("          FROM KALVO_FIN.TITULO_RECEBER TR"),
        QStringLiteral("          JOIN KALVO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA AND E.TIPO = 'CO'"),
        QStringLiteral("          JOIN KALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = TR.CODIGO_CLIENTE"),
        QStringLiteral("          JOIN KALVO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = TR.CODIGO_EMPRESA"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC"),
        QStringLiteral("            ON CC.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("          LEFT JOIN KALVO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("          LEFT JOIN KALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.INSTRUCAO_CLIENTE IC ON IC.CODIGO_CLIENTE = C.CODIGO_CLIENTE"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CEP CPB ON CPB.CEP = C.CEP_COBRANCA"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CIDADE CIB ON CIB.CODIGO_CIDADE = CPB.CODIGO_CIDADE"),
        QStringLiteral("          LEFT JOIN KALVO_FIS.EMPRESA EMC ON EMC.CODIGO_EMPRESA = CC.CODIGO_EMPRESA"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CEP CPC ON CPC.CEP = EMC.CEP"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CIDADE CIC ON CIC.CODIGO_CIDADE = CPC.CODIGO_CIDADE"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CONTA_CORRENTE CCR ON CCR.SEQUENCIAL_CONTA_CORRENTE = TR.SEQ_CONTA_CORRESPONDENTE"),
        QStringLiteral("          LEFT JOIN KALVO_FIN.CARTEIRA CA ON CA.CODIGO_CARTEIRA = E.CODIGO_CARTEIRA"),
        QStringLiteral("         WHERE TR.DATA_BAIXA IS NULL"),
        QStringLiteral("           /*CRITERIO-00(I)*/ AND TR.SEQUENCIAL_TITULO_RECEBER IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 10) /*CRITERIO-00(F)*/"),
        QStringLiteral("           /*CRITERIO-01(I)*/ AND R.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 9) /*CRITERIO-01(F)*/"),
        QStringLiteral("       ) T")});
    // The slip note of the account (its own when it uses one), else of the bank.
    qObsBancos = consultaNomeada(this, "Q_Obs_Bancos", {
        QStringLiteral("SELECT CASE WHEN CC.UTILIZA_OBSERVACAO_BOLETO = 1 THEN CC.OBSERVACAO_BOLETO ELSE B.OBSERVACAO_BOLETO END"),
        QStringLiteral("         OBSERVACAO_BOLETO"),
        QStringLiteral("  FROM KALVO_FIN.BANCO B"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"),
        QStringLiteral(" WHERE B.CODIGO_BANCO = :BANCO")});
    // The titles under key 12 as the registration service prints them.
    qSolicitaPlugBoleto = consultaNomeada(this, "Q_SolicitaPlugBoleto", {
        QStringLiteral("SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.VALOR, TR.ID_INTEGRACAO_PLUGBOLETO,"),
        QStringLiteral("       REPLACE(REPLACE(REPLACE(EM.CGC, '.', ''), '/', ''), '-', '') CNPJ"),
        QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER TR"),
        QStringLiteral("  JOIN KALVO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = TR.CODIGO_EMPRESA"),
        QStringLiteral(" WHERE TR.SEQUENCIAL_TITULO_RECEBER IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 12)"),
        QStringLiteral(" ORDER BY TR.SEQUENCIAL_TITULO_RECEBER")});
    // The untouched text is kept because the beforeOpen handler below edits the SQL itself: it
    // switches the criteria and appends an ORDER BY. restaurarSQLPlugBoleto puts this text back
    // before each opening. Opening the query twice without that would leave two ORDER BY clauses
    // in the statement. It has to be saved here, before the first opening.
    FSQLPlugBoleto = qParametrosPlugBoleto->sql.text();

    // Key 13 is rebuilt at each opening from the shipments listed at that moment. It is cleared
    // before the row check, so an empty list leaves an empty key and the query finds no notes,
    // instead of those of the previous list. The rows are read by index, without stepping through
    // Q_Romaneio with first and next.
    Q_NotasPlugBoleto->beforeOpen = [this](plat::db::DataSet&) {
        U_KALVO::LimpaClausulaIn(13);
        if (!temLinhas(Q_Romaneio)) return;
        const int coluna = Q_Romaneio->field(QStringLiteral("SEQUENCIAL_ROMANEIO")).index();
        for (int r = 0, n = Q_Romaneio->recordCount(); r < n; ++r)
            U_KALVO::InsereClausulaIn(13, Variant(Q_Romaneio->valueAt(r, coluna).toDouble()));
    };
    Q_NotaSaidaPlugBoleto->beforeOpen = [this](plat::db::DataSet&) {
        // Only the current NF-e counts here, not the whole list, unlike the shipment query above.
        // With no NF-e listed the parameter still gets a value, 0, so no id of an earlier opening
        // is left in it.
        Q_NotaSaidaPlugBoleto->param(QStringLiteral("ID_NOTA_FISCAL"))
            .setAsFloat(temLinhas(Q_NFe) ? numero(*Q_NFe, "ID_NOTA_FISCAL") : 0);
    };
    // Visi: the selection of the slip data by the active tab, its order and its parameters.
    qParametrosPlugBoleto->beforeOpen = [this](plat::db::DataSet&) {
        plat::db::Query& q = *qParametrosPlugBoleto;
        const QStringList ambos{QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")};
        // Copies one column of every row of origem into the IN-list chave. The key is cleared
        // before the row check, so an empty origin selects nothing and does not leave the ids of
        // an earlier run. The origin must already be open with current rows, which is why
        // reabrirNotasPlugBoleto runs before the slip data is opened.
        auto preencher = [](int chave, plat::db::Query& origem, const char* coluna) {
            U_KALVO::LimpaClausulaIn(chave);
            if (!temLinhas(&origem)) return;
            const int c = origem.field(QString::fromLatin1(coluna)).index();
            for (int r = 0, n = origem.recordCount(); r < n; ++r)
                U_KALVO::InsereClausulaIn(chave, Variant(origem.valueAt(r, c).toDouble()));
        };
        if (PageControl1->activePage() == TabSheetRomaneio) {
            // On the shipment tab the titles are found through their outgoing notes. This
            // overwrites key 9 with all the notes of Q_NotasPlugBoleto, so a caller that keeps its
            // own choice under key 9 has to write it again after each opening of the slip data.
            preencher(9, *Q_NotasPlugBoleto, "SEQUENCIAL_NOTA_SAIDA");
            // Both criteria are switched off before one is switched on, so that the result does
            // not depend on how the text stood. With both active a title would have to be under
            // key 10 and have its note under key 9 at the same time.
            U_KALVO::AtivaTrechosSQL(q, ambos, false);
            U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-01")}, true);
        } else if (PageControl1->activePage() == TabSheetNFe) {
            // On the NF-e tab the titles are already known one by one, so they go in directly
            // under key 10, and key 9 is left as it was.
            preencher(10, *Q_NotaSaidaPlugBoleto, "SEQUENCIAL_TITULO_RECEBER");
            U_KALVO::AtivaTrechosSQL(q, ambos, false);
            U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00")}, true);
        }
        // The order is more than looks: obterTipoRemessa takes the route from the account of the
        // first row, and incluirBoletosPlugBoleto looks at the bank number of the first row. For
        // titles 7 and 5 of note 20 and title 9 of note 10 the rows come as 9, 5, 7, so title 9
        // decides.
        q.sql.add(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
        // With 0 the slip carries the value stored in the title and not the updated one. A title
        // of 200.00 with DESCONTO 5 then gets VALOR_DESCONTO = ROUND(200 * 5 / 100, 2) = 10.00.
        // DATA_BASE is used just by the other branch of the CASE, but the statement names it and
        // so it needs a value.
        q.param(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
        q.param(QStringLiteral("DATA_BASE")).setAsDateTime(plat::DateTime::today());
    };
    qObsBancos->beforeOpen = [this](plat::db::DataSet&) {
        // Reads bank and account from the current row of the slip data, so that query has to be
        // open and standing on the wanted title when the note is opened. After moving to a title
        // of another bank the note must be opened again.
        plat::db::Query& d = *qParametrosPlugBoleto;
        qObsBancos->param(QStringLiteral("BANCO")).setValue(d.field(QStringLiteral("CODIGO_BANCO")).value());
        qObsBancos->param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setValue(d.field(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).value());
    };
    qSolicitaPlugBoleto->beforeOpen = [this](plat::db::DataSet&) {
        // Key 12 gets every title of the slip data, so the printing covers the same titles that
        // were handed to the registration. The slip data must therefore still be open when this
        // query opens, and fecharConsultasPlugBoleto may run only after the printing.
        U_KALVO::LimpaClausulaIn(12);
        plat::db::Query& d = *qParametrosPlugBoleto;
        if (!temLinhas(&d)) return;
        const int c = d.field(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).index();
        for (int r = 0, n = d.recordCount(); r < n; ++r) U_KALVO::InsereClausulaIn(12, Variant(d.valueAt(r, c).toDouble()));
    };
}

// ---- route ----

void TF_eDocBase::processarBoletosFaturamento(plat::db::DataSet& notas)
{
    // The rows are read again so that the situation and digitable line tested below are the ones
    // now stored, not those from before the invoicing.
    notas.close();
    notas.open();
    // This call does more than read: it reopens the slip data and fills key 9 or key 10 according
    // to the active tab.
    const QString tipo = obterTipoRemessa();
    if (tipo == u"SM") {
        notas.first();
        // The first note decides for the whole run. A digitable line that is filled means its slip
        // exists already and is sent again; an empty one, or one with spaces alone, asks for a new
        // sending.
        const bool linhaDigitavel = !notas.isEmpty() && !campo(notas, "LINHA_DIGITAVEL").trimmed().isEmpty();
        gerarEnviarBoletos(notas, linhaDigitavel ? TOperacaoBoleto::opReenviar : TOperacaoBoleto::opEnviar);
    } else if (tipo == u"PM" || tipo == u"PA" || tipo == u"PG") {
        // These three types go to the registration service, which works from the listed shipments
        // or the current NF-e and not from the rows of notas. A type other than these and SM makes
        // no slips here.
        incluirBoletosPlugBoleto();
    }
}

// Refreshes the query that feeds the slip data for the active tab. It has to run before
// restaurarSQLPlugBoleto, because the beforeOpen handler of the slip data copies the rows it finds
// here into key 9 or key 10. On other tabs nothing is reopened.
void TF_eDocBase::reabrirNotasPlugBoleto()
{
    if (PageControl1->activePage() == TabSheetRomaneio) reabrir(*Q_NotasPlugBoleto);
    else if (PageControl1->activePage() == TabSheetNFe) reabrir(*Q_NotaSaidaPlugBoleto);
}

// The way to reopen the slip data: the query is closed, gets back the text saved in montarBoletos,
// and its beforeOpen handler then applies the criteria and the order to a fresh text. Calling open
// alone on a text already edited would append the order a second time.
void TF_eDocBase::restaurarSQLPlugBoleto()
{
    qParametrosPlugBoleto->close();
    qParametrosPlugBoleto->sql.setText(FSQLPlugBoleto);
    qParametrosPlugBoleto->open();
}

// Runs at the end of a registration, when nothing reads the rows any more. The SQL of the slip
// data is left as edited, which does no harm because restaurarSQLPlugBoleto sets it again before
// the next opening.
void TF_eDocBase::fecharConsultasPlugBoleto()
{
    for (plat::db::Query* q : {qSolicitaPlugBoleto, qParametrosPlugBoleto, Q_NotasPlugBoleto, Q_NotaSaidaPlugBoleto, qObsBancos})
        q->close();
}

// Takes the remittance type from the account of the first slip, after refreshing the notes and the
// slip data. It leaves the slip data open and key 9 or key 10 refilled, so callers must not count
// on their own contents of those keys afterwards. The result is never empty: no slip, no account
// row and a blank type all give SM.
QString TF_eDocBase::obterTipoRemessa()
{
    reabrirNotasPlugBoleto();
    restaurarSQLPlugBoleto();
    if (!temLinhas(qParametrosPlugBoleto)) return QStringLiteral("SM");
    qParametrosPlugBoleto->first();
    plat::db::Query q;
    // An account with ID_CONTA_PLUGBOLETO filled counts as PG whatever its own type says: with
    // TIPO_REMESSA 'SM' and that id present the answer is still PG. Without the id the stored type
    // is passed on.
    q.sql.assign({QStringLiteral("SELECT CASE WHEN ID_CONTA_PLUGBOLETO IS NOT NULL THEN 'PG' ELSE TIPO_REMESSA END TIPO"),
                  QStringLiteral("  FROM KALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :conta")});
    // The account in this column is the title's own or, when it has none, the default one of its
    // bank. If neither exists the value is null, the comparison matches no row and the type falls
    // back to SM.
    q.param(QStringLiteral("conta")).setValue(qParametrosPlugBoleto->field(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).value());
    q.open();
    const QString tipo = q.isEmpty() ? QString() : q.field(0).asString().trimmed();
    return tipo.isEmpty() ? QStringLiteral("SM") : tipo;
}

// ---- generation and e-mail through the bank-slip screen ----

void TF_eDocBase::gerarEnviarBoletos(plat::db::DataSet& notas, TOperacaoBoleto operacao)
{
    try {
        notas.first();
        // The first note gives the company whose parameter is read for return notes. With no notes
        // the company is 0, the loop below adds nothing and the run ends before a slip screen is
        // created.
        const int empresa = notas.isEmpty() ? 0 : notas.field(QStringLiteral("CODIGO_EMPRESA")).asInteger();
        const bool seguemDevolucao = boletosSeguemDevolucao();
        // The company parameter is queried only when boletosSeguemDevolucao says that returns need
        // the check. When it says no, devolucao stays false and the test in the loop lets every
        // origin through.
        const bool devolucao = seguemDevolucao && devolucaoEntradaGeraBoleto(empresa);
        // Both keys start empty, because the loops below only add to them and notes of an earlier
        // run would otherwise get slips again.
        U_KALVO::LimpaClausulaIn(7);
        U_KALVO::LimpaClausulaIn(9);
        for (notas.first(); !notas.eof(); notas.next()) {
            // Notes whose situation does not begin with A get no slip, and an empty situation is
            // left out too.
            if (!campo(notas, "SITUACAO").startsWith(u'A')) continue;
            // A note of origin DE is left out in one case only: the check applies and the company
            // does not make slips for returns. With seguemDevolucao true and devolucao false, a DE
            // note is skipped while a note of another origin goes in.
            if (!seguemDevolucao || campo(notas, "ORIGEM") != u"DE" || devolucao)
                U_KALVO::InsereClausulaIn(7, Variant(numero(notas, "ID_NOTA_FISCAL")));
        }
        // The SQL of this query reads key 7, so it can be reopened only now that the key is
        // complete.
        reabrir(*Q_Documentos_Financeiros);
        int notasBoleto = 0;
        for (Q_Documentos_Financeiros->first(); !Q_Documentos_Financeiros->eof(); Q_Documentos_Financeiros->next())
            if (campo(*Q_Documentos_Financeiros, "DUPLICATA") != u"S") {
                // Duplicata notes get no bank slip and stay out of key 9. The count tells later
                // whether any note is left, since the key itself is about to be overwritten.
                U_KALVO::InsereClausulaIn(9, Variant(numero(*Q_Documentos_Financeiros, "SEQUENCIAL_NOTA_SAIDA")));
                ++notasBoleto;
            }
        // Reading the type refreshes the slip data, which on the shipment tab fills key 9 with
        // every outgoing note of the listed shipments: the selection's notes are put back after
        // it, so the bank-slip screen receives the notes chosen above.
        const QString tipo = obterTipoRemessa();
        // Other remittance types do not use the bank-slip screen, and with duplicatas alone there
        // is nothing to make. Past this point Q_Documentos_Financeiros has at least one row, which
        // the reading of its last row below relies on.
        if (tipo != u"SM" || notasBoleto == 0) return;
        U_KALVO::LimpaClausulaIn(9);
        for (Q_Documentos_Financeiros->first(); !Q_Documentos_Financeiros->eof(); Q_Documentos_Financeiros->next())
            if (campo(*Q_Documentos_Financeiros, "DUPLICATA") != u"S")
                U_KALVO::InsereClausulaIn(9, Variant(numero(*Q_Documentos_Financeiros, "SEQUENCIAL_NOTA_SAIDA")));

        // Set up before the screen is created, so that keys 7 and 9 are emptied and the screen is
        // deleted on every way out from here, exceptions included. The keys have to stay filled
        // until the generation has ended. If the creation fails, tela is still null and deleting
        // it does nothing.
        struct Liberar {
            plat::ui::Form* tela = nullptr;
            ~Liberar()
            {
                U_KALVO::LimpaClausulaIn(7);
                U_KALVO::LimpaClausulaIn(9);
                delete tela;
            }
        } liberar;
        liberar.tela = ScreenRegistry::create(QString::fromLatin1(bank_slips::kTelaBoletos));
        // The screen is reached through its interface alone. A null screen, or one that does not
        // implement the interface, gives null here, and the exception thrown next ends as a red
        // line in the log.
        auto* boletos = dynamic_cast<bank_slips::IGeracaoBoletos*>(liberar.tela);
        if (!boletos) throw std::runtime_error(ScreenRegistry::unavailableText(QString::fromLatin1(bank_slips::kTelaBoletos)).toStdString());
        // The query is sorted by note sequence from high to low, so the last row is the oldest
        // note: with notes 30, 20 and 10 the company is that of note 10.
        Q_Documentos_Financeiros->last();
        boletos->Empresa = numero(*Q_Documentos_Financeiros, "CODIGO_EMPRESA");
        boletos->setEnviaBoletoApenasSeNaoExistir(1);
        // Here the last row of notas is the one that counts, while the company for the return
        // parameter came from the first.
        notas.last();
        if (campo(notas, "ORIGEM") == u"DE" && devolucao) {
            boletos->NotaDevolucao = 1;
            // For a return note the operation asked for by the caller, sending or sending again,
            // is replaced by viewing.
            operacao = TOperacaoBoleto::opVisualizar;
        }
        exibirLog(QString(), clBlack);
        // The check reads the notes from key 7, so it has to run before the guard empties the
        // keys. When it refuses, the generation is not started.
        if (verificarContasBoleto()) {
            exibirLog(u("Iniciando geração e envio dos Boletos..."), clBlack);
            if (boletos->GerenciarGeracaoBoleto(operacao, true, false))
                exibirLog(u("Geração dos Boletos Concluída..."), clGreen);
            else
                exibirLog(u("Falha no Envio dos Boletos!"), clRed);
        }
    } catch (const plat::SilentAbort&) {
        // The slip run already told the user.
    } catch (const std::exception& e) {
        // The failure goes to the log and is not passed on, so the caller carries on after a slip
        // run that failed.
        exibirLog(plat::ui::errorText(e), clRed);
    }
}

// Checks the account of each title of the notes under key 7, which the caller must have filled.
// The account is the correspondent one, else the title's own, else the default of the bank.
// Grouping leaves one row for each combination of species, account and authorization code, so
// twenty titles of the same kind cost one check.
bool TF_eDocBase::verificarContasBoleto()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT TR.ID_ESPECIE_COBRANCA, CC.SEQUENCIAL_CONTA_CORRENTE, TR.SUPPLIER_CODIGO_AUTORIZACAO,"),
                  QStringLiteral("       CC.NUMERO_CONTA || '-' || CC.DIGITO CONTA"),
                  QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER TR"),
                  QStringLiteral("  JOIN KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER"),
                  QStringLiteral("  JOIN KALVO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA"),
                  QStringLiteral("  JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO"),
                  QStringLiteral("  JOIN KALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE ="),
                  QStringLiteral("       NVL(TR.SEQ_CONTA_CORRESPONDENTE, NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE))"),
                  QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 7)"),
                  QStringLiteral(" GROUP BY TR.ID_ESPECIE_COBRANCA, CC.SEQUENCIAL_CONTA_CORRENTE, TR.SUPPLIER_CODIGO_AUTORIZACAO,"),
                  QStringLiteral("          CC.NUMERO_CONTA || '-' || CC.DIGITO"),
                  QStringLiteral(" ORDER BY TR.ID_ESPECIE_COBRANCA, CC.SEQUENCIAL_CONTA_CORRENTE")});
    q.open();
    // Invoices without receivable titles have no slip to make: no run.
    bool resultado = false;
    for (q.first(); !q.eof(); q.next()) {
        // A filled authorization code is enough by itself, and the || then skips the call to
        // BoletoHomologado. Without a code the account has to pass that check for the collection
        // species of the row.
        resultado = !campo(q, "SUPPLIER_CODIGO_AUTORIZACAO").isEmpty()
                    || U_KALVO::BoletoHomologado(campo(q, "CONTA"), true, numero(q, "SEQUENCIAL_CONTA_CORRENTE"),
                                                 numero(q, "ID_ESPECIE_COBRANCA"));
        // One refusal refuses the whole run: with the results true, false, true the loop stops at
        // the second row and returns false, so that a later row cannot overwrite the refusal.
        if (!resultado) break;
    }
    return resultado;
}

// True only for a parameter row holding 1. A company without a row, company 0 included unless it
// has one, and a null parameter both count as no.
bool TF_eDocBase::devolucaoEntradaGeraBoleto(int codigoEmpresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(DEVOLUCAO_ENTRADA_BOLETO, 0) FROM KALVO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :empresa")});
    q.param(QStringLiteral("empresa")).setAsInteger(codigoEmpresa);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() == 1;
}

// Counts the titles of the notes under key 9 that have no settlement date, and answers true when
// none is left. Notes without titles, or an empty key 9, therefore also give true. The key must be
// filled beforehand. COUNT returns a row in every case, so the field can be read without an
// isEmpty test.
bool TF_eDocBase::titulosReceberBaixados()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_FIN.TITULO_RECEBER TR, KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R"),
                  QStringLiteral(" WHERE R.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER"),
                  QStringLiteral("   AND R.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 9)"),
                  QStringLiteral("   AND TR.DATA_BAIXA IS NULL")});
    q.open();
    return q.field(0).asInteger() == 0;
}

// ---- registration ----

void TF_eDocBase::incluirBoletosPlugBoleto()
{
    // The notes and the slip data are read anew here, so this method does not depend on
    // obterTipoRemessa having run before it.
    reabrirNotasPlugBoleto();
    restaurarSQLPlugBoleto();
    plat::db::Query& d = *qParametrosPlugBoleto;
    d.first();
    const QString nossoNumero = temLinhas(&d) ? campo(d, "NUMERO_TITULO_BANCO").trimmed() : QString();
    // The first title stands for the whole set: if its bank number is blank or a single point,
    // every title of the slip data goes through gerarNossoNumero. If it has a number, the step is
    // skipped.
    if (temLinhas(&d) && (nossoNumero.isEmpty() || nossoNumero == u".")) {
        // The ids are collected first, because each generation below ends a transaction on the
        // database of this same query. The loop that calls the procedure then does not depend on
        // the position of the slip data.
        QList<double> titulos;
        for (d.first(); !d.eof(); d.next()) titulos << numero(d, "SEQUENCIAL_TITULO_RECEBER");
        for (double t : titulos) gerarNossoNumero(t);
        // The rows in memory still hold the old bank numbers. They are read again so that the
        // registration receives the new ones.
        restaurarSQLPlugBoleto();
    }
    RichProgresso->append(u("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The inner block ends the wait cursor before the printing starts, and the destructor
        // restores it even if something in the block throws. Each setOverrideCursor needs its own
        // restore, since Qt keeps the override cursors on a stack.
        struct Cursor { ~Cursor() { QApplication::restoreOverrideCursor(); } } cursor;
        // The registration is looked up by name at run time, so the program can run without it. In
        // that case the log says that it is unavailable and the run continues.
        const QString nome = QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto);
        // The note is authorized already: a registration that fails is told in the log, and the
        // run goes on to the printing of what was registered.
        if (const auto* registrar = GlobalRegistry::callable<bank_slips::TRegistrarBoletosPlugBoleto>(nome)) {
            try {
                (*registrar)(this, d, *qObsBancos, RichProgresso);
            } catch (const std::exception& e) {
                exibirLog(plat::ui::errorText(e), clRed);
            }
        } else {
            exibirLog(GlobalRegistry::unavailableText(nome), clRed);
        }
        // The pause comes after the registration call and before the printing query reads the
        // titles again. It is made whether the call succeeded, failed or was unavailable.
        aguardarRegistroBoletos(150);
    }
    // Has to come before the cleaning up below: its query is opened with the titles of the slip
    // data, copied into key 12, and would find nothing once that data is closed.
    imprimirBoletosRegistrados();
    // These are the keys that the queries of this route fill when they open. Emptying them keeps
    // the ids from reaching the next query that reads the same keys.
    for (int chave : {9, 10, 12, 13}) U_KALVO::LimpaClausulaIn(chave);
    fecharConsultasPlugBoleto();
}

// Blocks the calling thread, so the screen does not repaint or react meanwhile; keep the time
// short. ms must not be negative, because the conversion to unsigned would turn it into a very
// long wait.
void TF_eDocBase::aguardarRegistroBoletos(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

// Gives one title its bank number in a transaction of its own, so a title that fails does not undo
// those already done and the caller's loop goes on. A transaction found open is not nested but
// used, and committed or rolled back here, so callers must not arrive with unfinished work in it.
// The log prints the id with format 'f' and no decimals: 1234567 appears as written and not as
// 1.23457e+06.
void TF_eDocBase::gerarNossoNumero(double sequencialTitulo)
{
    // The connection is that of the slip data, so the transaction covers the database from which
    // the new numbers are read again. With a null db the transaction steps are skipped.
    plat::db::Database* db = qParametrosPlugBoleto->database();
    try {
        if (db && !db->inTransaction()) db->startTransaction();
        plat::db::Query q(db);
        q.sql.assign({QStringLiteral("BEGIN KALVO_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO(:p_sequencial_titulo_receber); END;")});
        q.param(QStringLiteral("p_sequencial_titulo_receber")).setAsFloat(sequencialTitulo);
        q.execSql();
        if (db && db->inTransaction()) db->commit();
    } catch (const std::exception& e) {
        if (db && db->inTransaction()) db->rollback();
        // A title left without its bank number would be registered without one: say so.
        exibirLog(u("Falha ao gerar o Nosso Número do título ") + QString::number(sequencialTitulo, 'f', 0) + u(": ")
                      + plat::ui::errorText(e),
                  clRed);
    }
}

// Prints the titles of the slip data through the registered print function and then asks the
// bank-slip screen for the stored slip of the first one. The two steps are independent: a failure
// or absence of the first is logged and the second is still tried.
void TF_eDocBase::imprimirBoletosRegistrados()
{
    // Opening fills key 12 from the slip data, which must be open at this point. Without titles
    // the method ends here, and no screen is created.
    reabrir(*qSolicitaPlugBoleto);
    if (!temLinhas(qSolicitaPlugBoleto)) return;
    const QString nome = QString::fromLatin1(bank_slips::kImprimirBoletosPlugBoleto);
    // The function is found by name like the registration, and a null result means that it is not
    // registered.
    if (const auto* imprimir = GlobalRegistry::callable<bank_slips::TImprimirBoletosPlugBoleto>(nome)) {
        try {
            (*imprimir)(this, *qSolicitaPlugBoleto, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString());
        } catch (const std::exception& e) {
            exibirLog(plat::ui::errorText(e), clRed);
        }
    } else {
        exibirLog(GlobalRegistry::unavailableText(nome), clRed);
    }
    // The stored slip of the first title, opened; none stored is no failure here.
    qSolicitaPlugBoleto->first();
    const double titulo = numero(*qSolicitaPlugBoleto, "SEQUENCIAL_TITULO_RECEBER");
    try {
        // The screen exists only for this call and is deleted at the end of the block, also when
        // the call throws. If it cannot be created or lacks the interface, the cast gives null and
        // the step is left out.
        std::unique_ptr<plat::ui::Form> tela(ScreenRegistry::create(QString::fromLatin1(bank_slips::kTelaBoletos)));
        if (auto* boletos = dynamic_cast<bank_slips::IGeracaoBoletos*>(tela.get())) boletos->ImprimeBoletoGerado(titulo, true);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(plat::ui::errorText(e), clRed);
    }
}

} // namespace C_eDoc
