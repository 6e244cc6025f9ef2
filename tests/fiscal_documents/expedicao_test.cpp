// The expedition file of the Manager screen's shipment tab on the demo database, invoice 4601 as
// the demo butcher chain's (its two invoicing addresses): its layout (invoice number, product, unit price, a
// fixed text, the boxes) written on the three items of invoice 4601 in every file format, the
// notifications it is queued in, and the lines of a switched-off layout, an unknown format, a
// missing address, a field that is not of the expedition data and a missing template.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <string>
#include <vector>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

using U_eDoc::TF_eDoc;

using kalvotest::texto;

// One row of the join read by anexos(), which fills it by position, so these members must keep the
// order of its SELECT. A notification without an attachment still gives an Anexo, with nome and
// arquivo read from null columns.
struct Anexo {
    QString destinatario, assunto, mensagem, remetente, chave, nome;
    QByteArray arquivo;
};

// Each test changes demo data, calls enviar() and looks at two traces: the lines in RichProgresso
// and the rows anexos() finds above the mark antes_. Since enviar() renews both, one test can run
// it several times and judge each run alone.
class Expedicao : public edoctest::EDocTest {
protected:
    Expedicao()
    {
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 1002 WHERE ID_NOTA_FISCAL = 4601");
        // The list under key 1 is the selection of invoices; emptying it first leaves 4601 as its
        // single entry.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 4601)");
        tela_ = dynamic_cast<TF_eDoc*>(cria(1));
        tela_->Q_NFeSelecionada->close();
        tela_->Q_NFeSelecionada->open();
    }
    void enviar()
    {
        tela_->RichProgresso->clear();
        // The highest notification id just before the run. NVL turns the null MAX of an empty
        // table into 0, so any id above 0 then counts as new.
        antes_ = host->scalar("SELECT NVL(MAX(ID_NOTIFICACAO), 0) FROM KALVO.NOTIFICACAO").asInteger();
        tela_->enviarLayoutExpedicaoEmail(*tela_->Q_NFeSelecionada);
    }
    // The customer switched to the demo layout of that format (the same fields as layout 1).
    void formato(const char* letra)
    {
        const int layout = host->scalar("SELECT MIN(ID_LAYOUT_ARQUIVO_EXP_REC) FROM KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC "
                                        "WHERE FORMATO = :f AND ATIVO = 1 AND EXPEDICAO = 1",
                                        {std::string(letra)})
                               .asInteger();
        // The layout is set on customer 9002, whereas the screen's messages name this customer by
        // its entity, 1002.
        host->execute("UPDATE KALVO_FIN.CLIENTE SET ID_LAYOUT_ARQUIVO_EXP_REC = :l WHERE CODIGO_CLIENTE = 9002", {layout});
    }
    std::vector<Anexo> anexos() const
    {
        plat::db::Query q;
        // The outer join (+) keeps a notification whose attachment row is missing. An inner join
        // would hide it, and the tests that expect an empty result would pass although something
        // had been queued. The checks on a[0] and a[1] depend on the sorting by id.
        q.sql.assign({QStringLiteral("SELECT N.DESTINATARIO, N.ASSUNTO, N.MENSAGEM, N.REMETENTE, N.CHAVE, A.NOME_ARQUIVO, A.ANEXO"),
                      QStringLiteral("  FROM KALVO.NOTIFICACAO N, KALVO.NOTIFICACAO_ANEXO A"),
                      QStringLiteral(" WHERE N.ID_NOTIFICACAO > :antes AND A.ID_NOTIFICACAO (+) = N.ID_NOTIFICACAO"),
                      QStringLiteral(" ORDER BY N.ID_NOTIFICACAO")});
        q.param(QStringLiteral("antes")).setAsInteger(int(antes_));
        q.open();
        std::vector<Anexo> r;
        for (q.first(); !q.eof(); q.next())
            r.push_back({q.field(0).asString(), q.field(1).asString(), q.field(2).asString(), q.field(3).asString(),
                         q.field(4).asString(), q.field(5).asString(), q.field(6).asBytes()});
        return r;
    }
    QStringList log() const { return tela_->RichProgresso->lines(); }
    std::string logTexto() const { return log().join(QStringLiteral("\n")).toStdString(); }

    TF_eDoc* tela_ = nullptr;
    long long antes_ = 0;
};

// ---- the formats ----

TEST_F(Expedicao, EveryFormatWritesTheFieldsByTheirRules)
{
    struct Caso {
        const char* formato;
        const char* arquivo;
        std::vector<const char*> linhas;   // in the single-byte code page, each ended by CR LF
    };
    // The CSV case starts with a heading line, uses the ten-character mask to cut but not to pad,
    // so ACÉM stays four letters, and shows null boxes as a blank. JSON leaves the masks aside:
    // the full product name, a decimal point, and 0 for null boxes.
    const Caso casos[] = {
        // Fixed width: the product padded or cut to its ten-character mask, 12.5 under 9999,99
        // as 12,5, the fixed text as typed, a null number under 999 as one blank.
        {"F", "EXPEDICAO_NF4601.txt",
         {"4601PICANHA BO12,5AB;CD12", "4601ACÉM      32,5AB;CD ", "4601ÓLEO DIESE6,05AB;CD "}},
        // Semicolons: the whole product, the fixed text's semicolons blanked, an empty field.
        {"P", "EXPEDICAO_NF4601.txt",
         {"4601;PICANHA BOVINA RESFRIADA;12,5;AB CD;12", "4601;ACÉM;32,5;AB CD;",
          "4601;ÓLEO DIESEL S10;6,05;AB CD;"}},
        {"I", "EXPEDICAO_NF4601.txt",
         {"4601|PICANHA BOVINA RESFRIADA|12,5|AB;CD|12", "4601|ACÉM|32,5|AB;CD|",
          "4601|ÓLEO DIESEL S10|6,05|AB;CD|"}},
        // Commas: the decimal comma of a later column becomes a point.
        {"T", "EXPEDICAO_NF4601.txt",
         {"4601,PICANHA BOVINA RESFRIADA,12.5,AB;CD,12", "4601,ACÉM,32.5,AB;CD,",
          "4601,ÓLEO DIESEL S10,6.05,AB;CD,"}},
        {"E", "EXPEDICAO_NF4601.csv",
         {"Número da Nota;Descrição do Produto;Valor Unitário;Texto Fixo 1;Caixas", "4601;PICANHA BO;12,5;AB;CD;12",
          "4601;ACÉM;32,5;AB;CD; ", "4601;ÓLEO DIESE;6,05;AB;CD; "}},
        {"J", "EXPEDICAO_NF4601.json",
         {"[{\"Número da Nota\":4601,\"Descrição do Produto\":\"PICANHA BOVINA RESFRIADA\",\"Valor Unitário\":12.5,"
          "\"Texto Fixo 1\":\"AB;CD\",\"Caixas\":12},{\"Número da Nota\":4601,\"Descrição do Produto\":\"ACÉM\","
          "\"Valor Unitário\":32.5,\"Texto Fixo 1\":\"AB;CD\",\"Caixas\":0},{\"Número da Nota\":4601,"
          "\"Descrição do Produto\":\"ÓLEO DIESEL S10\",\"Valor Unitário\":6.05,\"Texto Fixo 1\":\"AB;CD\",\"Caixas\":0}]"}},
    };
    // a product shorter than its mask, and a price of 12.5
    host->execute("UPDATE KALVO_NFE.ITEM_NOTA SET DESCRICAO = 'ACÉM' WHERE ID_ITEM_NOTA = 460102");
    host->execute("UPDATE KALVO_NFE.ITEM_NOTA SET VALOR_UNITARIO_COMERCIAL = 12.5 WHERE ID_ITEM_NOTA = 460101");
    // All six formats run on one database and one screen. Each pass switches the customer's layout
    // and then moves the mark, so the two attachments asserted below belong to this pass and are
    // not a running total.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.formato);
        formato(c.formato);
        enviar();
        const std::vector<Anexo> a = anexos();
        ASSERT_EQ(a.size(), 2u) << logTexto();
        QByteArray esperado;
        // Latin-1 holds an accented letter in one byte, so ACÉM takes 4 bytes here where UTF-8
        // would need 5. The last line gets its CR LF too, and so does the single line of the JSON
        // file.
        for (const char* l : c.linhas) esperado += texto(l).toLatin1() + "\r\n";
        for (const Anexo& x : a) {
            EXPECT_EQ(x.nome, texto(c.arquivo));
            // Both sides are decoded so that a failure prints readable text. Latin-1 maps each
            // byte to one character, so no difference is lost on the way.
            EXPECT_EQ(QString::fromLatin1(x.arquivo).toStdString(), QString::fromLatin1(esperado).toStdString());
        }
        EXPECT_EQ(log().last(), texto("Envio de email com o Layout da Expedição finalizado.")) << logTexto();
    }
}

// ---- the notifications ----

TEST_F(Expedicao, EachInvoicingAddressGetsItsNotificationWithItsOwnCopyAndTheFileIsGone)
{
    // The query is closed while list 14 is replaced and opened afterwards, so its current row
    // comes from shipment 4009. The expected subject and message carry the order number of that
    // row, 77010, and not the invoice number.
    tela_->Q_Romaneio->close();
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4009)");
    tela_->Q_Romaneio->open();   // the shipment list's current row is order 77010
    enviar();
    const std::vector<Anexo> a = anexos();
    ASSERT_EQ(a.size(), 2u) << logTexto();
    EXPECT_EQ(a[0].destinatario, texto("edi@redepaulista.com.br"));
    EXPECT_EQ(a[1].destinatario, texto("recebimento@redepaulista.com.br"));
    for (const Anexo& x : a) {
        EXPECT_EQ(x.assunto, texto("Arquivo da expedição do pedido 77010"));
        EXPECT_EQ(x.mensagem, texto("Segue em anexo o arquivo da expedição do pedido 77010."));
        EXPECT_EQ(x.remetente, texto("expedicao@frigorificoexemplo.com.br"));
        EXPECT_EQ(x.chave, texto("4601"));
        EXPECT_EQ(x.arquivo, a[0].arquivo);
        // The first element is compared with itself above, and two empty files would also be
        // equal, so the content must be checked for being there at all.
        EXPECT_FALSE(x.arquivo.isEmpty());
    }
    // This counts the whole table without the mark, so it holds only while the demo data starts
    // with no attachments. Two rows show that the notifications do not share one.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO").asInteger(), 2);
    // The attachment is in the database by now, so the file written to the temporary folder must
    // have been removed. The name ends in .txt because the customer is still on layout 1.
    EXPECT_FALSE(QFile::exists(QDir(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp()).filePath(QStringLiteral("EXPEDICAO_NF4601.txt"))));
    EXPECT_EQ(log().mid(0, 2), (QStringList{texto("Configurando Layout Da Expedição para envio de email..."),
                                            texto("Carregando parâmetros...")}));
}

TEST_F(Expedicao, WhatStopsTheFileIsWrittenInRedAndQueuesNothing)
{
    struct Caso {
        const char* nome;
        std::vector<std::string> preparar, desfazer;
        const char* linha;   // the red line
    };
    // The cases share one database and run in this order. The first three restore what they
    // changed; the last two do not, so the format X and the missing address of the fourth still
    // hold in the fifth, where the missing items are reported all the same. A case added at the
    // end would inherit all of this.
    const Caso casos[] = {
        {"a switched-off layout",
         {"UPDATE KALVO_FIN.CLIENTE SET ID_LAYOUT_ARQUIVO_EXP_REC = 2 WHERE CODIGO_CLIENTE = 9002"},
         {"UPDATE KALVO_FIN.CLIENTE SET ID_LAYOUT_ARQUIVO_EXP_REC = 1 WHERE CODIGO_CLIENTE = 9002"},
         "Arquivo Expedição não enviado porque o Layout 2 parametrizado nas Preferências do Cliente 1002 não está Ativo."},
        {"a reception layout",
         {"UPDATE KALVO_FIN.CLIENTE SET ID_LAYOUT_ARQUIVO_EXP_REC = 3 WHERE CODIGO_CLIENTE = 9002"},
         {"UPDATE KALVO_FIN.CLIENTE SET ID_LAYOUT_ARQUIVO_EXP_REC = 1 WHERE CODIGO_CLIENTE = 9002"},
         "Arquivo Expedição não enviado porque o Layout 3 parametrizado nas Preferências do Cliente 1002 não é do tipo Expedição."},
        {"no template",
         {"UPDATE KALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 3 WHERE CODIGO_EMPRESA = 1"},
         {"UPDATE KALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 71 WHERE CODIGO_EMPRESA = 1"},
         "Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! Por favor, "
         "verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!"},
        {"an unknown format and no invoicing address",
         {"UPDATE KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC SET FORMATO = 'X' WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 1",
          "UPDATE KALVO_VEN.ENTIDADE_EMAIL SET TIPO_MAIL = 'CO' WHERE ID_ENTIDADE = 1002 AND TIPO_MAIL = 'FA'"},
         {},
         "Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do documento 4601!"},
        {"an invoice with no shipped item", {"DELETE FROM KALVO_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 4601"}, {},
         "Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora para envio do Arquivo por E-mail!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        for (const std::string& s : c.preparar) host->execute(s);
        enviar();
        EXPECT_TRUE(anexos().empty()) << logTexto();
        EXPECT_TRUE(log().contains(texto(c.linha))) << logTexto();
        EXPECT_FALSE(log().contains(texto("Envio de email com o Layout da Expedição finalizado."))) << logTexto();
        // The checks above are EXPECTs, which let the loop go on after a failure, so this restore
        // is still reached and the next case starts from the intended data.
        for (const std::string& s : c.desfazer) host->execute(s);
    }
}

TEST_F(Expedicao, AFieldThatIsNotAColumnOfTheExpeditionDataOrACaptionWithAQuoteIsNeverWrittenIntoTheQuery)
{
    struct Caso {
        const char* campo;
        const char* legenda;
        const char* inicio;   // the field in the red line
    };
    // The first field carries a subquery after a valid column name. The second is a valid column,
    // but the quote in its caption would close a quoted alias and let the rest be read as SQL. The
    // expected texts are cut short because only the start of the line is compared.
    const Caso casos[] = {
        {"NUMERO_NOTA, (SELECT SENHA FROM KALVO_NFE.PARAMETROS) X", "Número", "1 - NUMERO_NOTA, (SELECT"},
        {"NUMERO_NOTA", "N\", (SELECT SENHA FROM KALVO_NFE.PARAMETROS) \"X", "1 - NUMERO_NOTA com problema"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        plat::db::Query campos;
        campos.sql.assign({QStringLiteral("SELECT :CAMPO CAMPO, :DESCRICAO DESCRICAO, '999' FORMATO FROM DUAL")});
        campos.param(QStringLiteral("CAMPO")).setAsString(texto(c.campo));
        campos.param(QStringLiteral("DESCRICAO")).setAsString(texto(c.legenda));
        campos.open();
        tela_->RichProgresso->clear();
        // enviar() is bypassed here, so its two preparations are repeated by hand. Without the new
        // mark antes_ would stay 0 and anexos() would also return older notifications.
        antes_ = host->scalar("SELECT NVL(MAX(ID_NOTIFICACAO), 0) FROM KALVO.NOTIFICACAO").asInteger();
        tela_->enviarArquivoExpedicaoEmail(campos, QStringLiteral("4601"), 1, QString(), 1, 4601, 1002);
        EXPECT_TRUE(anexos().empty());
        ASSERT_FALSE(log().isEmpty());
        EXPECT_TRUE(log().last().startsWith(texto("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o "
                                                  "Layout configurado possui o campo ") + texto(c.inicio)))
            << logTexto();
        EXPECT_EQ(tela_->FcontrolaExibicaoMSGExpedicao, 0);
    }
}

TEST_F(Expedicao, AFailingAttachmentLeavesNoNotification)
{
    // With the table gone, storing the attachment fails for both addresses, and the test sees what
    // is left of a notification whose file could not be added.
    host->execute("DROP TABLE KALVO.NOTIFICACAO_ANEXO");
    enviar();
    // NOTIFICACAO is queried directly because anexos() joins the dropped table and would fail
    // itself.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE ID_NOTIFICACAO > :a", {int(antes_)}).asInteger(), 0);
    // Two error lines, one for each address, show that the failure for the first does not keep the
    // second from being tried.
    EXPECT_EQ(log().filter(texto("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ")).size(), 2)
        << logTexto();
}

} // namespace
