// Sanitary certificates and transit guides on the text printer: the dialog's defaults and the
// inspection-number rule, the note's product groups, the printer's geometry by the configured
// form, the configured routine looked up among the library's own, and the pages of each layout
// block against their golden files (tests/fiscal_dialogs/data/certificados, KALVO_UPDATE_GOLDEN=1
// writes them).
#include <QFile>
#include <QSpinBox>
#include <QTimeEdit>
#include "fiscal_dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/U_Preview.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao;

using kalvotest::u;

// These two hold accented letters, so the tests pass them through u() and keep QStringLiteral for
// plain ASCII texts.
const char* const kGuiaFalhou = "Não foi possível executar a impressão da(s) guia(s) de transito!";
const char* const kCertificadoFalhou = "Não foi possível executar a impressão do(s) certificado(s) sanitário!";

// The opening screen as the dialog sees it: its selected NF-e.
class TelaFalsa : public U_ControleTipoDocumento::ITelaEDoc {
public:
    // Binds the id and opens the query at once, so the dataset handed to the factory already
    // stands on the note's row.
    explicit TelaFalsa(int idNotaFiscal)
    {
        sel.sql.assign({QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NF.CODIGO_EMPRESA, E.RAZAO_SOCIAL NOME_EMPRESA, E.CIDADE"),
                        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA E"),
                        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id AND E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA")});
        sel.param(QStringLiteral("id")).setAsInteger(idNotaFiscal);
        sel.open();
    }
    // Points into this object, so the screen has to outlive whatever dialog was built from it.
    plat::db::DataSet* NFeSelecionada() override { return &sel; }
    plat::db::DataSet* ParametrosVendas() override { return nullptr; }
    bool abaRomaneioVisivel() const override { return false; }
    void dadosCancelamento(const QString&, const QString&, int, int, int, bool) override {}
    void exibirLog(const QString&, unsigned) override {}
    void resolverNFeFacade(plat::db::DataSet&) override {}
    plat::db::Query sel;
};

class CertificadoInspecao : public librarytest::LibraryTest {
protected:
    CertificadoInspecao() : LibraryTest(true)
    {
        sync();
        // hoje() hands back a reference to a replaceable function shared by every dialog of the
        // process. Pinning it to 18 December 2026 keeps dates out of the golden files' way and
        // lets the last test look for "Dezembro".
        TF_Rel_Nota_Avulsa_Certificado_Inspecao::hoje() = [] { return plat::DateTime::encode(2026, 12, 18); };
    }
    ~CertificadoInspecao() override
    {
        // The replaced clock is static and would outlive this fixture, so the real one is put back
        // before other tests run.
        TF_Rel_Nota_Avulsa_Certificado_Inspecao::hoje() = [] { return plat::DateTime::today(); };
        // Runs before the base class is torn down, so deletions still waiting are carried out
        // while the fixture's base exists.
        processDeferredDeletes();
    }
    // The dialog for the demo's authorised NF-e of edible products of the branch, shown.
    std::unique_ptr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> dialogo()
    {
        // The caller owns the form through the unique_ptr. Settings a test wants the dialog to
        // pick up at opening go into the database before this is called.
        std::unique_ptr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> d(
            plat::ui::createForm(U_Rel_Nota_Avulsa_Certificado_Inspecao::F_Rel_Nota_Avulsa_Certificado_Inspecao));
        // Two different numbers for one note: 4865 is the key the queries are bound to, 5865 the
        // number that shows up in the report's NOTAS column.
        d->SEQUENCIAL_NOTA_SAIDA = 4865;
        d->NOTA_SAIDA = 5865;
        d->CODIGO_EMPRESA = 2;
        d->NOME_EMPRESA = u("Frigorífico Rio Clarete Ltda - Filial Rondonópolis");
        d->CIDADE = u("Rondonópolis");
        d->show();
        return d;
    }
    // The guide's routine comes first, the certificate's second. There is no WHERE, so every row
    // of the table changes, and a call that leaves out calculo sets METODO_A again instead of
    // keeping the earlier method.
    void configura(const char* guia, const char* certificado, const char* calculo = "METODO_A")
    {
        host->execute("UPDATE KALVO.CONFIG_KALVO SET IMPRIME_GUIA_TRANSITO = :1, IMPRIME_CERTIFICADO_INSPECAO = :2, "
                      "CALCULO_FATURAMENTO = :3",
                      {std::string(guia), std::string(certificado), std::string(calculo)});
    }
    // Pages count from 1. join() puts breaks only between lines, so the last one is added by hand:
    // "a" and "b" give "a\nb\n", and the golden file ends with a line break.
    static QString texto(const plat::report::TextPrinter& p, int pagina = 1) { return p.pageLines(pagina).join(u'\n') + u'\n'; }
    // Must return void because the ASSERT macros leave with a plain return. A failure in here ends
    // this helper only, and the calling test goes on with its next step.
    static void golden(const QString& nome, const QString& atual)
    {
        const QString arquivo = QStringLiteral(KALVO_TEST_DATA_DIR "/certificados/") + nome + QStringLiteral(".txt");
        // Any non-empty value switches writing on, "0" included.
        if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
            // The inner file lives only in this block: its destructor flushes and closes it before
            // the same path is opened for reading below.
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
            f.write(atual.toUtf8());
        }
        // Read back in update mode too, so a freshly written file still goes through the
        // comparison, which then checks little more than the UTF-8 round trip.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        EXPECT_EQ(atual, QString::fromUtf8(f.readAll())) << "golden " << nome.toStdString();
    }
};

TEST_F(CertificadoInspecao, TheFactoryTakesTheNoteAndCompanyOfTheSelectedNFe)
{
    TelaFalsa tela(4865);
    const auto* f = fiscal_dialogs::api::DialogRegistry::callable<fiscal_dialogs::api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao::Fabrica>(
        QString::fromLatin1(fiscal_dialogs::api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao::kNome));
    // Stops the test here when nothing is registered under the name, since the pointer is
    // dereferenced further down.
    ASSERT_TRUE(f);
    // Queued before ShowModal, which does not return until the form is closed; the checks
    // therefore run inside the handler and d.close() is what lets the test go on.
    modal->then([](plat::ui::Form& form) {
        // A cast to a reference throws when another form turns up, so a wrong dialog cannot pass
        // unnoticed.
        auto& d = dynamic_cast<TF_Rel_Nota_Avulsa_Certificado_Inspecao&>(form);
        EXPECT_EQ(d.SEQUENCIAL_NOTA_SAIDA, 4865);
        EXPECT_EQ(d.NOTA_SAIDA, 5865);
        EXPECT_EQ(d.CODIGO_EMPRESA, 2);
        EXPECT_EQ(d.CIDADE, u("Rondonópolis"));
        EXPECT_EQ(d.caption(), u("Parâmetros de Impressão do Certificado / Guia"));
        d.close();
    }, QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao"));
    (*f)(tela)->ShowModal();
}

TEST_F(CertificadoInspecao, TheCompanysDefaultsAndTheInspectionNumberRule)
{
    struct Caso {
        const char* nome;
        // A piece of SQL pasted into the UPDATE's SET list; columns it does not name keep what the
        // previous case left there.
        const char* parametros;
        // nullptr stores NULL in the company's SIF.
        const char* sif;
        bool visivel;
        const char* esperadoSif;
        const char* serie;
        const char* graus;
        int vias;
    };
    // The order matters: cases two and three change only INFORMAR_NUMERO_SIF and expect "A", "-18"
    // and 4 from the first one. The last clears all four columns and gets the fallbacks "1", "0"
    // and 3.
    const Caso casos[] = {
        {"asked, the company's number", "SERIE_CERTIFICADO = 'A', GRAUS_CERTIFICADO = '-18', VIAS_CERTIFICADO = 4, INFORMAR_NUMERO_SIF = 1",
         "4615", true, "4615", "A", "-18", 4},
        {"asked, the company has none", "INFORMAR_NUMERO_SIF = 1", nullptr, true, "", "A", "-18", 4},
        {"not asked", "INFORMAR_NUMERO_SIF = 0", "4615", false, "", "A", "-18", 4},
        {"nothing configured", "SERIE_CERTIFICADO = NULL, GRAUS_CERTIFICADO = NULL, VIAS_CERTIFICADO = NULL, INFORMAR_NUMERO_SIF = NULL",
         "4615", false, "", "1", "0", 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute(std::string("UPDATE KALVO_VEN.PARAMETROS SET ") + c.parametros + " WHERE CODIGO_EMPRESA = 2");
        // A null pointer cannot be turned into a std::string, hence the separate statement for
        // NULL.
        if (c.sif) host->execute("UPDATE KALVO_FIS.EMPRESA SET SIF = :1 WHERE CODIGO_EMPRESA = 2", {std::string(c.sif)});
        else host->execute("UPDATE KALVO_FIS.EMPRESA SET SIF = NULL WHERE CODIGO_EMPRESA = 2");
        // A new dialog for each case, made after the updates, because the checks below look at
        // what it loads on opening.
        auto d = dialogo();
        // Qt reports a child widget as visible only while its window is shown, so this relies on
        // dialogo() having called show().
        EXPECT_EQ(d->EdtSif->isVisible(), c.visivel);
        EXPECT_EQ(d->LblSIF->isVisible(), c.visivel);
        // When the number is not asked for, the field stays empty even though the company has 4615
        // on record.
        EXPECT_EQ(d->EdtSif->text(), u(c.esperadoSif));
        EXPECT_EQ(d->edSerie->text(), u(c.serie));
        EXPECT_EQ(d->edGrau1->text(), u(c.graus));
        EXPECT_EQ(d->edGrau2->text(), QStringLiteral("GRAUS"));
        EXPECT_EQ(d->edVias->value(), c.vias);
        // -1 means no document type is chosen yet; the user has to pick one before anything
        // prints.
        EXPECT_EQ(d->rgTipoDocumento->itemIndex(), -1);
    }
}

TEST_F(CertificadoInspecao, TheNotesProductGroupsWithTheirTotalsAndNamesWhenTheyAgree)
{
    auto d = dialogo();
    plat::db::Query& q = *d->Q_Relatorio;
    // The parameter is called NOTA_SAIDA but takes the note's sequential key, 4865, not its number
    // 5865.
    q.param(QStringLiteral("NOTA_SAIDA")).setAsInteger(4865);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    q.first();
    EXPECT_EQ(q.field(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("CARNE BOVINA RESFRIADA"));
    EXPECT_EQ(q.field(QStringLiteral("NATUREZA_VOLUME")).asString(), QStringLiteral("CAIXAS"));
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("PESO")).asFloat(), 1200.5);
    // Already the whole note's weight on the first row: 1200.5 of this group plus 100.25 of the
    // other make 1300.75.
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("PESO_TOTAL")).asFloat(), 1300.75);
    EXPECT_EQ(q.field(QStringLiteral("NOTAS")).asString(), QStringLiteral("5865"));
    EXPECT_EQ(q.field(QStringLiteral("CONSIGNATARIO")).asString(), QStringLiteral("Supermercados Pantanal Ltda"));
    EXPECT_EQ(q.field(QStringLiteral("DESTINO")).asString(), QStringLiteral("Campo Grande - MS"));
    EXPECT_EQ(q.field(QStringLiteral("PONTO_EMBARQUE")).asString(), u("Rondonópolis - MT"));
    // Not the figure kept in Total_Quantidade, which the generic routine brings to 80 for this
    // same note.
    EXPECT_EQ(q.field(QStringLiteral("QUANTIDADE_TOTAL")).asInteger(), 2);
    // The customer guide's variant carries the product's inspection code and no issue date.
    plat::db::Query& m = *d->Q_RelatorioMestil;
    m.param(QStringLiteral("NOTA_SAIDA")).setAsInteger(4865);
    m.open();
    EXPECT_EQ(m.field(QStringLiteral("CODIGO_PRODUTO_SIF")).asString(), QStringLiteral("BOV-CFL/4615"));
    // findField is used because the column is expected to be absent, and a null pointer is the
    // answer wanted.
    EXPECT_EQ(m.findField(QStringLiteral("DATA_EMISSAO")), nullptr);
}

TEST_F(CertificadoInspecao, NothingPrintsWithoutADocumentTypeOrProducts)
{
    // Both documents get a routine that does exist, so the two messages below come from the
    // missing type and the missing products, not from a failed lookup.
    configura(U_Rel_Nota_Avulsa_Certificado_Inspecao::kRotinaGenerica, U_Rel_Nota_Avulsa_Certificado_Inspecao::kRotinaGenerica);
    auto d = dialogo();
    dialogs->expect(MsgType::Information, QStringLiteral("Informe o tipo de Documento para imprimir!"));
    d->B_Visualiza->click();
    // Done with the dialog already open: the products are queried at the click, so the note's new
    // situation takes effect without reopening.
    host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'A' WHERE SEQUENCIAL_NOTA_SAIDA = 4865");
    // Index 1 is the certificate, index 0 the guide.
    d->rgTipoDocumento->setItemIndex(1);
    dialogs->expect(MsgType::Error, u("Não há produtos para imprimir!"));
    d->B_Visualiza->click();
    EXPECT_EQ(dialogs->pending(), 0u);
    // Both refusals have to leave the printer without an open job.
    EXPECT_FALSE(d->RDprint1.jobOpen());
}

TEST_F(CertificadoInspecao, TheGuidesGeometryFollowsTheConfiguredForm)
{
    struct Caso {
        const char* nome;
        // Only the brelkan_beef form is tried with both values: "1" gives 63 lines by 140 columns
        // at 8 lines per inch, "0" gives the same 44, 136, 6 and 17 as an unknown form.
        const char* comestivel;   // COMESTIVEL of the note's first product
        int linhas, colunas, lpi, cpi;
    };
    // Run one after the other on the same dialog: "kept" values are the previous print's.
    const Caso casos[] = {
        {"ex_forma_desconhecida", "1", 44, 136, 6, 17},
        {"ex_impressao_guia_transito_drumesa", "1", 57, 155, 8, 20},
        {"ex_impressao_guia_transito_vesmol_para", "1", 51, 136, 8, 20},          // kept from drumesa
        {"ex_impressao_guia_transito_mestil_pradovesque", "1", 48, 136, 8, 20},   // kept
        {"ex_impressao_guia_transito_brelkan_beef", "1", 63, 140, 8, 17},
        {"ex_impressao_guia_transito_brelkan_beef", "0", 44, 136, 6, 17},
        {"ex_impressao_guia_transito_rucal", "1", 44, 136, 6, 20},
        {"ex_ImpressaoGuiaTransitoKelsudo", "1", 48, 133, 6, 17},
        {"ex_impressao_guia_transito_tim_varoca", "1", 64, 133, 8, 17},
        {"ex_impressao_guia_transito_lastraven", "1", 51, 136, 6, 17},
        {"ex_impressao_guia_transito_brisquel", "1", 64, 160, 8, 17},
        {"ex_impressao_guia_transito_qerdo_alimentos", "1", 44, 136, 6, 17},
    };
    // Shared by all cases on purpose. The vesmol and mestil forms set no pitch of their own and
    // expect drumesa's 8 and 20, so neither a new dialog per case nor a reordered table would do.
    auto d = dialogo();
    d->rgTipoDocumento->setItemIndex(0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + " " + c.comestivel);
        // The certificate's name is left empty, so the guide's alone decides the geometry.
        configura(c.nome, "");
        host->execute(std::string("UPDATE KALVO_VEN.PRODUTO SET COMESTIVEL = ") + c.comestivel + " WHERE SEQUENCIAL_PRODUTO = 1");
        // No routine of those names is part of this library.
        dialogs->expect(MsgType::Error, u(kGuiaFalhou));
        // The lookup fails only after the geometry has been set and the job opened, which is why
        // the numbers can be checked without any real routine.
        d->B_Imprime->click();
        EXPECT_EQ(dialogs->pending(), 0u);
        EXPECT_EQ(d->RDprint1.lines(), c.linhas);
        EXPECT_EQ(d->RDprint1.nextColumns(), c.colunas);
        EXPECT_EQ(d->RDprint1.linesPerInch(), c.lpi);
        EXPECT_EQ(d->RDprint1.charsPerInch(), c.cpi);
        EXPECT_FALSE(d->RDprint1.jobOpen()) << "the job is closed all the same";
        EXPECT_EQ(d->RDprint1.rowsPerPage(), c.linhas) << "the job was opened with the form's geometry";
    }
    // The table ends on an edible case after a "0" in the middle, so a 1 here means the value is
    // read again for each print.
    EXPECT_EQ(d->layout_comestivel, 1) << "the last edibility read";
}

TEST_F(CertificadoInspecao, TheCertificatesGeometryAndTheGuidesReportSqlForAnyDocument)
{
    struct Caso {
        const char* nome;
        int linhas, colunas, lpi, cpi;
    };
    // Also order-dependent: vesmol_para sets only its 51 lines and takes 155, 8 and 20 from ferbol
    // just above it.
    const Caso casos[] = {
        {"ex_nao_listado", 44, 142, 6, 17},                                      // columns as designed
        {"ex_impressao_certificado_sanitario_pendrova", 51, 142, 6, 17},
        {"ex_impressao_certificado_sanitario_ferbol", 57, 155, 8, 20},
        {"ex_impressao_certificado_sanitario_vesmol_para", 51, 155, 8, 20},       // kept
        {"ex_impressao_certificado_sanitario_brelkan_beef", 44, 136, 6, 17},
        {"ex_impressao_certificado_sanitario_qerdo_alimentos", 48, 136, 6, 17},
        {"ex_ImpressaoCertificadoSanitarioKelsudo", 48, 133, 6, 17},
        {"ex_impressao_certificado_sanitario_brisquel", 64, 160, 8, 17},
        {"ex_impressao_certificado_sanitario_tim_varoca", 64, 133, 8, 17},
    };
    auto d = dialogo();
    d->rgTipoDocumento->setItemIndex(1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A guide name that matches no form, so that it cannot influence the certificate; the end
        // of this test shows that a guide's name can.
        configura("ex_outra", c.nome);
        dialogs->expect(MsgType::Error, u(kCertificadoFalhou));
        d->B_Visualiza->click();
        EXPECT_EQ(dialogs->pending(), 0u);
        EXPECT_EQ(d->RDprint1.lines(), c.linhas);
        EXPECT_EQ(d->RDprint1.nextColumns(), c.colunas);
        EXPECT_EQ(d->RDprint1.linesPerInch(), c.lpi);
        EXPECT_EQ(d->RDprint1.charsPerInch(), c.cpi);
    }
    // Has to be checked before the rucal step, which changes this very query's text on the same
    // dialog.
    EXPECT_FALSE(d->Q_Relatorio->sql.text().contains(QStringLiteral("CODIGO_PRODUTO_SIF")));
    // The rucal guide's form swaps the report's SQL even for a certificate.
    configura("ex_impressao_guia_transito_rucal", "");
    dialogs->expect(MsgType::Error, u(kCertificadoFalhou));
    d->B_Visualiza->click();
    EXPECT_TRUE(d->Q_Relatorio->sql.text().contains(QStringLiteral("CODIGO_PRODUTO_SIF")));
}

TEST_F(CertificadoInspecao, TheConsigneeTestIsMadeOncePerPrintAndRemoveCharBlanksLineBreaks)
{
    auto d = dialogo();
    // VerificaDiversos compares the starting consignee and destination with those of the open
    // report, so the query needs its rows first.
    d->Q_Relatorio->param(QStringLiteral("NOTA_SAIDA")).setAsInteger(4865);
    d->Q_Relatorio->open();
    struct Caso {
        const char* consignatario;
        const char* destino;
        bool diversos;
    };
    // A different consignee alone is not enough: "Outro" with the same destination still gives
    // false, and true comes only when the destination differs as well.
    const Caso casos[] = {{"Supermercados Pantanal Ltda", "Campo Grande - MS", false},
                          {"Outro", "Campo Grande - MS", false},
                          {"Outro", "Outra - MT", true}};
    for (const Caso& c : casos) {
        // Clears the mark that the test was made; left set, the second and third cases would just
        // return the first one's answer.
        d->ChecouDiversos = false;
        d->Consignatario_Ini = u(c.consignatario);
        d->Destino_Ini = u(c.destino);
        d->VerificaDiversos();
        EXPECT_EQ(d->ImprimeDiversos, c.diversos) << c.consignatario << " " << c.destino;
        EXPECT_EQ(d->Consignatario_Fim, QStringLiteral("Supermercados Pantanal Ltda"));
        // Called again, the answer stays.
        d->Consignatario_Ini = d->Consignatario_Fim;
        // Start and end are now equal, which would give false if compared afresh. The third case
        // staying true shows that the second call does not compare again.
        d->Destino_Ini = d->Destino_Fim;
        d->VerificaDiversos();
        EXPECT_EQ(d->ImprimeDiversos, c.diversos);
    }
    // Each break character becomes one blank, so "\r\n" leaves two and the text keeps its 13
    // characters.
    EXPECT_EQ(TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(QStringLiteral("CARNE\r\nBOVINA")), QStringLiteral("CARNE  BOVINA"));
    // The trimmed length is 5 and the break is the sixth character, so the replacement never
    // reaches it.
    EXPECT_EQ(TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(QStringLiteral("CARNE\n")), QStringLiteral("CARNE\n"))
        << "past the trimmed length the text is kept";
}

TEST_F(CertificadoInspecao, EachLayoutBlockPrintsItsFormsPositions)
{
    using Bloco = void (TF_Rel_Nota_Avulsa_Certificado_Inspecao::*)();
    struct Caso {
        // Serves three ends: the trace, the golden file's name, and a switch, since a name
        // containing "estabelecimento" also fills in the establishment of origin. Renaming a case
        // means renaming its file.
        const char* nome;
        Bloco bloco;
        const char* calculo;
        int dados;        // IMPRIME_DADOS_CERTIFICADO
        bool diversos;
    };
    const Caso casos[] = {
        {"certificado_c", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario, "METODO_C", 0, false},
        {"certificado_outro", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario, "METODO_A", 0, false},
        {"certificado_c_dados_diversos", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario, "METODO_C", 1, true},
        {"certificado_outro_dados_diversos", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario, "METODO_A", 1, true},
        {"mestil_c", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoMestil, "METODO_C", 0, false},
        {"mestil_outro_dados", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoMestil, "METODO_A", 1, false},
        {"pradovesque_c_dados", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoMestilPradovesque, "METODO_C", 1, false},
        {"pradovesque_outro_diversos", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoMestilPradovesque, "METODO_A", 0, true},
        {"lastraven", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoLastraven, "METODO_A", 0, false},
        {"lastraven_dados_estabelecimento", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoLastraven, "METODO_C", 1, false},
        {"brisquel_certificado", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioBrisQuel, "METODO_A", 0, false},
        {"brisquel_guia_dados_diversos", &TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoBrisQuel, "METODO_A", 1, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The blocks are called directly, so no routine name is needed; only the calculation
        // method matters here.
        configura("", "", c.calculo);
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET IMPRIME_DADOS_CERTIFICADO = :1 WHERE CODIGO_EMPRESA = 2", {c.dados});
        auto d = dialogo();
        d->Q_Relatorio->param(QStringLiteral("NOTA_SAIDA")).setAsInteger(4865);
        d->Q_Relatorio->open();
        d->edNumeroLacre->setText(QStringLiteral("L-77120"));
        d->edMeioTransporte->setText(QStringLiteral("CAMINHAO BAU"));
        d->AdrockDateTimeEdit3->setTime(QTime(14, 30));
        if (QString::fromLatin1(c.nome).contains(QStringLiteral("estabelecimento"))) d->edtEstabelecimentoOrigem->setText(QStringLiteral("ENTREPOSTO SUL"));
        // The blocks print totals that a routine would have summed up beforehand. They are filled
        // in by hand with the same 1300.75 and 80 that the generic routine reaches for this note.
        d->Total_Peso = 1300.75;
        d->Total_Quantidade = 80;
        d->Consignatario_Ini = QStringLiteral("Supermercados Pantanal Ltda");
        d->ImprimeDiversos = c.diversos;
        // One page size for all blocks, as large as the largest configured form in both dimensions
        // (64 by 160), and set before the job opens so that it applies to it.
        d->RDprint1.setLines(64);
        d->RDprint1.setColumns(160);
        d->RDprint1.openJob();
        (d.get()->*c.bloco)();
        // The page is taken while the job is still open, ahead of abortJob.
        golden(QString::fromLatin1(c.nome), texto(d->RDprint1));
        d->RDprint1.abortJob();
    }
}

TEST_F(CertificadoInspecao, TheGenericRoutinePrintsTheGroupsAndTheCertificateBlockInPreviewOrToTheFile)
{
    configura(U_Rel_Nota_Avulsa_Certificado_Inspecao::kRotinaGenerica, U_Rel_Nota_Avulsa_Certificado_Inspecao::kRotinaGenerica);
    auto d = dialogo();
    d->rgTipoDocumento->setItemIndex(1);
    d->AdrockDateTimeEdit3->setTime(QTime(6, 5));
    // Filled from inside the preview's handler, which captures it by reference, and read after the
    // click returns.
    QStringList vistos;
    modal->then([&](plat::ui::Form& f) {
        auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
        // The preview's document counts pages from 0, unlike texto(), which starts at 1.
        vistos = p.ppViewer1->document().texts(0);
        // Leaving the preview is what lets the click on B_Visualiza return.
        p.B_Sair->click();
    }, QStringLiteral("F_Preview"));
    d->B_Visualiza->click();
    EXPECT_TRUE(vistos.contains(QStringLiteral("CARNE BOVINA RESFRIADA"))) << vistos.join(u'|').toStdString();
    // An exact comparison works because 1200.5, 100.25 and their sum are all representable in
    // binary without rounding.
    EXPECT_EQ(d->Total_Peso, 1300.75);
    EXPECT_EQ(d->Total_Quantidade, 80);
    golden(QStringLiteral("rotina_generica"), texto(d->RDprint1));

    // The directory is removed when this object goes out of scope, so it has to live until the
    // file has been read.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("certificado.txt"));
    // Set before the click so that this print goes to the file; the preview above ran without it.
    kalvotest::EnvVar saida("KALVO_TEXT_PRINTER_FILE", arquivo.toStdString());
    d->B_Imprime->click();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The printer's file is read as Latin-1, while the golden files are UTF-8. The two texts
    // searched for are plain ASCII.
    const QString impresso = QString::fromLatin1(f.readAll());
    EXPECT_TRUE(impresso.contains(QStringLiteral("CARNE BOVINA RESFRIADA")));
    EXPECT_TRUE(impresso.contains(QStringLiteral("Dezembro")));
}

} // namespace
