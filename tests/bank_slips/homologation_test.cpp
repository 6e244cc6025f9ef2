// The homologation key of the slip settings: stored while the account is in homologation,
// compared part by part once homologated, the divergence rows, and their report.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "bank_slips/U_Rel_DivergenciaHomologacao.h"
#include "bank_slips/U_ValidacaoHomologacaoBoleto.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "tests/bank_slips/Golden.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
namespace h = U_ValidacaoHomologacaoBoleto;

using kalvotest::u8;

// Each test runs the homologation check against a slip query built from constants and then reads
// back what it left in the database. A first check stores the key, homologado flips the account's
// flag, and a later check compares the stored key with a new one and writes the divergence rows.
class Homologation : public librarytest::LibraryTest {
protected:
    // The parameter queries select constants from DUAL, so the key depends on no parameter table.
    // The cipher variable is a member, so it is set up before this body runs.
    Homologation() : LibraryTest(true), cifra("KALVO_CIFRA_CHAVE", std::string(47, 'k'))
    {
        sync();
        financeiro.sql.setText(QStringLiteral("SELECT 1 IMPRIME_COMPROVANTE_ENTREGA FROM DUAL"));
        vendas.sql.setText(QStringLiteral("SELECT 0 DESCONTO_ABATIMENTO_BOLETO FROM DUAL"));
        financeiro.open();
        vendas.open();
        boleto(2);
    }
    // The slip query's row of title 9201 on account 9008, with the given fine.
    void boleto(double multa, const char* conta = "9008")
    {
        // Tests call this again after the constructor has opened the query, so it is closed before
        // its text changes.
        slip.close();
        slip.sql.setText(QStringLiteral("SELECT 9201 SEQUENCIAL_TITULO_RECEBER, %1 SEQ_CONTA_CORRENTE_DEFAULT, NULL "
                                        "SEQ_CONTA_CORRESPONDENTE, 9001 ID_ESPECIE_COBRANCA, 'N' NUMERO_DOCUMENTO_BOLETO, "
                                        "'0098765' CONTA_CORRENTE_DEFAULT, '3' DIGITO_CONTA_CORRENTE_DEFAULT, %2 MULTA, "
                                        "'N' ACEITE_COBRANCA, 1 NOSSO_NUMERO_INI, 99999999999 NOSSO_NUMERO_FIM FROM DUAL")
                             .arg(QLatin1String(conta))
                             .arg(multa));
        slip.open();
    }
    // Only the observation varies between checks. The agency text carries its own separators:
    // "1234|5||||" splits into six values, the last four empty.
    void verifica(const QString& observacao = QStringLiteral("Pagar em dia."))
    {
        h::ValidaHomologacaoBoleto(slip, financeiro, vendas, observacao, QStringLiteral("01"), QStringLiteral("1234|5||||"));
    }
    // The value goes into the statement as it stands, so it must be an SQL literal. Only the flag
    // changes, which leaves the stored key in place for the next check to compare.
    void homologado(const char* valor) { host->execute(std::string("UPDATE KALVO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = ") + valor + " WHERE ID_HOMOLOGACAO_BOLETO = 9008"); }
    std::string texto(const std::string& sql) { return host->scalar(sql).asText(); }
    int contagem(const std::string& sql) { return int(host->scalar(sql).asInteger()); }
    void emHomologacao(const QString& observacao = QStringLiteral("Pagar em dia."))
    {
        // Registered before the check, because the warning is raised while verifica runs.
        dialogs->expect(MsgType::Warning, u8("ATENÇÃO! Conta Corrente em Homologação!"));
        verifica(observacao);
    }
    // Gives the table as one string, such as "Multa=2>3", with rows joined by semicolons, or an
    // empty string for no rows. Sorting by the setting makes the expected text independent of
    // insertion order.
    std::string divergencias()
    {
        plat::db::Query q;
        q.sql.setText(QStringLiteral("SELECT CAMPO_ALTERADO || '=' || VALOR_ANTIGO || '>' || VALOR_NOVO FROM "
                                     "KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO ORDER BY CAMPO_ALTERADO"));
        q.open();
        QStringList l;
        for (q.first(); !q.eof(); q.next()) l << q.field(0).asString();
        return l.join(u';').toStdString();
    }

    kalvotest::EnvVar cifra;
    // The same open queries feed both the check and the direct calls that rebuild the key, so both
    // see the same row.
    plat::db::Query slip, financeiro, vendas;
};

TEST_F(Homologation, KeyHasFiftyEightPartsInTheirOrder)
{
    const QStringList partes = h::MontaChaveHomologacao(slip, financeiro, vendas, QStringLiteral("Obs"), QStringLiteral("01"),
                                                        QStringLiteral("1234|5||||")).split(u'|');
    // Fatal on a mismatch, so the fixed indexes below stay in range. Positions count from 0.
    ASSERT_EQ(partes.size(), 58);
    EXPECT_EQ(partes[0], QStringLiteral("N"));
    EXPECT_EQ(partes[28], QStringLiteral("2"));          // Multa
    EXPECT_EQ(partes[41], QStringLiteral("1"));          // the finance parameter
    EXPECT_EQ(partes[42], QStringLiteral("Obs"));
    EXPECT_EQ(partes[46], QStringLiteral("1234"));       // agency data, first value
    EXPECT_EQ(partes[53], QStringLiteral("1"));          // range start
    EXPECT_EQ(u8(h::RotulosChaveVersao1[28]), QStringLiteral("Multa"));
    // Two positions share one label, so the label in a divergence row does not always identify a
    // single position.
    EXPECT_EQ(u8(h::RotulosChaveVersao1[44]), u8(h::RotulosChaveVersao1[50]));
}

TEST_F(Homologation, AccountWithoutHomologationRowWritesNothing)
{
    // The fine stays at 2, so the account is the only difference from the fixture's slip. No
    // warning is registered, as this check should show none.
    boleto(2, "9001");
    verifica();
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_HOMOLOGACAO"), 0);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO"), 0);
    EXPECT_EQ(h::HomologacaoBoleto.Id_homologacao_boleto, 0);
}

TEST_F(Homologation, AccountInHomologationWithoutFlagStoresItsKey)
{
    // A null flag and version count as in homologation: the check is expected to fill them with 0
    // and 1.
    host->execute("UPDATE KALVO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = NULL, VERSAO_CHAVE_BOLETO = NULL WHERE ID_HOMOLOGACAO_BOLETO = 9008");
    emHomologacao();
    EXPECT_EQ(texto("SELECT HOMOLOGADO || '/' || VERSAO_CHAVE_BOLETO || '/' || USUARIO_CHAVE_BOLETO || '/' || "
                    "TO_CHAR(DATA_CHAVE_BOLETO, 'DD/MM/YYYY') FROM KALVO_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 9008"),
              "0/1/" + texto("SELECT USER FROM DUAL") + "/" + texto("SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY') FROM DUAL"));
    const QString guardada = QString::fromStdString(texto("SELECT CHAVE_BOLETO FROM KALVO_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 9008"));
    // These arguments must match those verifica passes by default, or the decoded key would differ
    // from this one.
    const QString chave = h::MontaChaveHomologacao(slip, financeiro, vendas, QStringLiteral("Pagar em dia."), QStringLiteral("01"),
                                                   QStringLiteral("1234|5||||"));
    EXPECT_NE(guardada, chave);  // stored scrambled
    EXPECT_EQ(U_KALVO::CifraTexto(QStringLiteral("D"), guardada, {}), chave);
    EXPECT_EQ(texto("SELECT TIPO || '/' || SEQUENCIAL_TITULO_RECEBER || '/' || SEQUENCIAL_CONTA_CORRENTE || '/' || ID_ESPECIE_COBRANCA "
                    "FROM KALVO_FIN.HISTORICO_HOMOLOGACAO"),
              "B/9201/9008/9001");
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_HOMOLOGACAO"), 1);
}

// One comparison case: nome becomes the test's suffix, multa and observacao are the second check's
// values, and divergencias is the expected text in the format of divergencias(). caixa tells
// whether the part-count warning must appear, so it is false where the number of parts stays the
// same.
struct CasoComparacao {
    const char* nome;
    double multa;
    const char* observacao;
    const char* divergencias;
    bool caixa;
};

// Homologation already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class HomologationCompare : public Homologation, public ::testing::WithParamInterface<CasoComparacao> {};

TEST_P(HomologationCompare, HomologatedAccountGetsItsDivergences)
{
    const CasoComparacao& c = GetParam();
    emHomologacao();
    // Must come between the two checks: with the flag still 0, the second would be a storing check
    // and not a comparison.
    homologado("1");
    boleto(c.multa);
    if (c.caixa)
        dialogs->expect(MsgType::Warning, u8("Houve Alteração na quantidade de registro que compõem a chave de homologação!"));
    const std::string antes = texto("SELECT CHAVE_BOLETO FROM KALVO_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 9008");
    verifica(u8(c.observacao));
    EXPECT_EQ(divergencias(), u8(c.divergencias).toStdString());
    // The function must report a divergence exactly when the expected text is not empty; the first
    // character being the terminator means none.
    EXPECT_EQ(h::ExisteDivergenciaHomologacao(), *c.divergencias != 0);
    // A homologated account keeps its key and gets no history row.
    EXPECT_EQ(texto("SELECT CHAVE_BOLETO FROM KALVO_FIN.HOMOLOGACAO_BOLETO WHERE ID_HOMOLOGACAO_BOLETO = 9008"), antes);
    // The one row comes from the storing check at the start.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_HOMOLOGACAO"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, HomologationCompare,
    ::testing::Values(CasoComparacao{"igual", 2, "Pagar em dia.", "", false},
                      CasoComparacao{"multa", 3, "Pagar em dia.", "Multa=2>3", false},
                      CasoComparacao{"observacao", 2, "Pagar até o vencimento.", "Observação=Pagar em dia.>Pagar até o vencimento.", false},
                      CasoComparacao{"duas", 3, "Pagar até o vencimento.",
                                     "Multa=2>3;Observação=Pagar em dia.>Pagar até o vencimento.", false}),
    [](const ::testing::TestParamInfo<CasoComparacao>& i) { return std::string(i.param.nome); });

TEST_F(Homologation, ObservationGainingASeparatorChangesThePartCount)
{
    emHomologacao();
    homologado("1");
    dialogs->expect(MsgType::Warning, u8("Houve Alteração na quantidade de registro que compõem a chave de homologação!"));
    verifica(QStringLiteral("Pagar | em dia."));
    // The extra separator makes 59 parts out of 58. The row shows the last zero-based position of
    // each key, hence 57>58, and no part gets a row of its own.
    EXPECT_EQ(divergencias(), u8("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE=57>58").toStdString());
    // The next check starts from an empty table.
    verifica();
    EXPECT_EQ(divergencias(), "");
}

TEST_F(Homologation, OtherKeyVersionBuildsNoKey)
{
    // The placeholder key shows that the check really empties the column, while version 5 is kept.
    host->execute("UPDATE KALVO_FIN.HOMOLOGACAO_BOLETO SET VERSAO_CHAVE_BOLETO = 5, CHAVE_BOLETO = 'X' WHERE ID_HOMOLOGACAO_BOLETO = 9008");
    emHomologacao();
    // NVL makes an empty key visible, since a null would simply vanish in the concatenation.
    EXPECT_EQ(texto("SELECT NVL(TO_CHAR(CHAVE_BOLETO), '(vazia)') || '/' || VERSAO_CHAVE_BOLETO FROM KALVO_FIN.HOMOLOGACAO_BOLETO "
                    "WHERE ID_HOMOLOGACAO_BOLETO = 9008"),
              "(vazia)/5");
    homologado("1");
    verifica();
    EXPECT_EQ(divergencias(), "");
}

// A damaged stored key with as many parts as the new one but fewer than 58: the positions both
// hold are compared.
TEST_F(Homologation, FewerPartsCompareThePositionsBothHold)
{
    // The comparison is called directly, with no check before it to fill the shared record, so the
    // ids are set by hand.
    h::HomologacaoBoleto.sequencial_conta_corrente = 9008;
    h::HomologacaoBoleto.Id_especie_cobranca = 9001;
    h::HomologacaoBoleto.Sequencial_titulo_receber = 9201;
    // Both lists have three parts, so no part-count row arises. Only position 1 differs, V against
    // F, and gives the single row expected below.
    h::ComparaCamposChave({QStringLiteral("N"), QStringLiteral("V"), QStringLiteral("x")},
                          {QStringLiteral("N"), QStringLiteral("F"), QStringLiteral("x")});
    // The record is shared beyond this fixture, so it is cleared before another test can see these
    // ids.
    h::LimpaHomologacao();
    EXPECT_EQ(divergencias(), u8("Impressão Vencimento=V>F").toStdString());
}

// The report: header lines of the account, one line per divergence ordered by the changed
// setting, and a divergence of a title that no longer exists is left out.
TEST_F(Homologation, ReportIsTheGoldenPage)
{
    // Multa goes in before Aceite, so the report has to sort them itself. The third row refers to
    // title 1, not the slip's title 9201.
    host->execute("INSERT INTO KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO VALUES (9008, 9001, 9201, 'Multa', '2', '3')");
    host->execute("INSERT INTO KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO VALUES (9008, 9001, 9201, 'Aceite', 'N', 'S')");
    host->execute("INSERT INTO KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO VALUES (9008, 9001, 1, 'Carteira', '09', '17')");
    auto* form = dynamic_cast<U_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao*>(
        ScreenRegistry::create(QStringLiteral("F_Rel_DivergenciaHomologacao")));
    ASSERT_NE(form, nullptr);
    plat::report::Document documento;
    // Registered before printing because the preview is modal: the call below returns only once
    // this handler closes it. The document is taken here and outlives the form, which is deleted
    // before the PDF is written.
    modal->then([&](plat::ui::Form& preview) {
        EXPECT_EQ(preview.objectName(), QStringLiteral("F_Preview"));
        documento = form->Documento();
        preview.setModalResult(plat::ui::Result::Cancel);
    });
    form->Pr_ImprimeDivergenciaHomologacao();
    EXPECT_FALSE(form->Q_DivergenciaHomologacaoBoleto->active());
    delete form;
    ASSERT_EQ(documento.pageCount(), 1);

    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("divergencias.pdf"));
    ASSERT_TRUE(plat::report::writePdf(documento, pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    QString texto = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_FALSE(texto.isEmpty()) << "pdftotext (poppler-utils) is needed";
    // The print time and the database user vary.
    texto.replace(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d{1,2}:\\d\\d")), QStringLiteral("dd/mm/aaaa h:mm"));
    texto.replace(U_KALVO::UsuarioAtual(), QStringLiteral("USUARIO"));
    // Their widths move the columns pdftotext lays out: the words of each line are compared.
    texto.replace(QRegularExpression(QStringLiteral("[ \t]+")), QStringLiteral(" "));
    // Runs after the blanks are collapsed, so at most one space is left on either side of a line
    // break.
    texto.replace(QRegularExpression(QStringLiteral(" ?\n ?")), QStringLiteral("\n"));
    goldentest::comparaGolden(QStringLiteral("divergencia_homologacao.txt"), texto);
    // Checked apart from the golden text, so the orphan row must stay out even if that text
    // changes.
    EXPECT_FALSE(texto.contains(QStringLiteral("Carteira")));
}

} // namespace
