// The factory of the e-document manager: which back-end a company's parameter selects, the
// values it loads, the global instances and the lifetimes of the two screens.
#include <gtest/gtest.h>
#include <optional>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/U_Datamodule_Library.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"

namespace {

namespace ctd = U_ControleTipoDocumento;
using U_eDoc::F_eDoc;
using U_eDoc::TF_eDoc;
using U_eDoc_Nativo::F_eDoc_Nativo;
using U_eDoc_Nativo::TF_eDoc_Nativo;

// One row of the parameter table. An empty string and a missing row are separate cases here, so
// the text is optional instead of using "" for both.
struct CasoMensageiro {
    const char* nome;
    std::optional<const char*> mensageiro;  // nullopt: the company has no parameter row
    bool manager;
};

// googletest finds this overload through the struct's namespace and prints the case's name in a
// failure; without it the message would show the raw bytes of the struct.
void PrintTo(const CasoMensageiro& c, std::ostream* os) { *os << c.nome; }

using FabricaEDoc = edoctest::EDocTest;

// TEST_P needs a fixture that also carries the parameter interface, so this class adds it to the
// common one. The alias above serves the tests without a parameter.
class Fabrica : public edoctest::EDocTest, public ::testing::WithParamInterface<CasoMensageiro> {};

TEST_P(Fabrica, OnlyAnExactMSelectsTheManagerScreen)
{
    const CasoMensageiro& c = GetParam();
    // The row is changed before cria(1), because the factory reads the parameter at the moment it
    // is called.
    if (c.mensageiro)
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = :m WHERE CODIGO_EMPRESA = 1",
                      {std::string(*c.mensageiro)});
    else
        host->execute("DELETE FROM KALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    // Both globals start at null, so the later check that the other back-end's global is null
    // cannot be disturbed by a screen from an earlier test.
    F_eDoc = nullptr;
    F_eDoc_Nativo = nullptr;

    ctd::IImplementsEdoc* edoc = cria(1);
    ASSERT_NE(edoc, nullptr);
    // The dynamic_cast tells which concrete class stands behind the interface. The global is then
    // converted to the same interface type, so that both sides of the comparison point at the same
    // part of the object.
    if (c.manager) {
        EXPECT_NE(dynamic_cast<TF_eDoc*>(edoc), nullptr);
        EXPECT_EQ(static_cast<ctd::IImplementsEdoc*>(F_eDoc), edoc);
        EXPECT_EQ(F_eDoc_Nativo, nullptr);
        EXPECT_EQ(ctd::telaManagerBoletos(), &F_eDoc->telaBoletos()) << "the slip run finds the new screen";
    } else {
        EXPECT_NE(dynamic_cast<TF_eDoc_Nativo*>(edoc), nullptr);
        EXPECT_EQ(static_cast<ctd::IImplementsEdoc*>(F_eDoc_Nativo), edoc);
        EXPECT_EQ(F_eDoc, nullptr);
        EXPECT_EQ(ctd::telaComponentesBoletos(), &F_eDoc_Nativo->telaBoletos()) << "the slip run finds the new screen";
    }
    EXPECT_FALSE(dynamic_cast<QWidget*>(edoc)->isVisible()) << "the factory shows no screen";
    // Only blankness is judged on the trimmed text; the value itself must come back untrimmed. So
    // " M" is expected as " M", while "" and the missing row both give an empty string.
    EXPECT_EQ(ctd::obterMensageiro(1), c.mensageiro ? QString::fromUtf8(*c.mensageiro).trimmed().isEmpty()
                                                           ? QString()
                                                           : QString::fromUtf8(*c.mensageiro)
                                                     : QString());
}

// "m" and " M" show that neither case nor a leading blank is forgiven, and the last three rows
// show that everything else, even no row, falls to the component screen. The lambda turns nome
// into the test's suffix, which must therefore be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Mensageiro, Fabrica,
                         ::testing::Values(CasoMensageiro{"M", "M", true}, CasoMensageiro{"LowerCase", "m", false},
                                           CasoMensageiro{"LeadingBlank", " M", false},
                                           CasoMensageiro{"Empty", "", false},
                                           CasoMensageiro{"Component", "C", false},
                                           CasoMensageiro{"NoRow", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(FabricaEDoc, FactoryLoadsTheCompanysSixValuesEachCall)
{
    // Company 2 gets a certificate, a password and a logo; its other three values are those
    // already in the fixture's data.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = 'cert/filial.pfx', "
                  "SENHA_CERTIFICADO = 'c3rt', ARQUIVO_LOGO = 'logo.bmp' WHERE CODIGO_EMPRESA = 2");
    cria(2);
    const ctd::TParametrosEDoc& v = ctd::parametrosEDoc();
    EXPECT_EQ(v.MENSAGEIRO, u"C");
    EXPECT_EQ(v.CNPJ, u"47318625000240");
    EXPECT_EQ(v.UF, u"MT");
    EXPECT_EQ(v.CaminhoCertificado, u"cert/filial.pfx");
    EXPECT_EQ(v.SenhaCertificado, u"c3rt");
    EXPECT_EQ(v.arquivo_logo, u"logo.bmp");

    // The second load must replace the first one whole: the logo goes from logo.bmp to empty, so
    // nothing of company 2 is carried over.
    cria(1);
    EXPECT_EQ(ctd::parametrosEDoc().MENSAGEIRO, u"M");
    EXPECT_EQ(ctd::parametrosEDoc().UF, u"MS");
    EXPECT_EQ(ctd::parametrosEDoc().arquivo_logo, QString());

    ctd::carregarParametrosEDoc(99);   // no such company: every value empty
    // Company 1 was loaded just before with MENSAGEIRO "M", so an empty value here proves that the
    // load cleared the record and did not merely skip it.
    EXPECT_EQ(ctd::parametrosEDoc().CNPJ, QString());
    EXPECT_EQ(ctd::parametrosEDoc().MENSAGEIRO, QString());
}

TEST_F(FabricaEDoc, TwoCallsLeaveTwoManagerScreensAndTheGlobalOnTheSecond)
{
    auto* primeira = dynamic_cast<TF_eDoc*>(cria(1));
    auto* segunda = dynamic_cast<TF_eDoc*>(cria(1));
    ASSERT_TRUE(primeira && segunda);
    EXPECT_NE(primeira, segunda);
    EXPECT_EQ(F_eDoc, segunda);
    // A QPointer turns null when its object is destroyed, so it can be tested after the delete
    // where a plain pointer could not.
    QPointer<TF_eDoc> viva(primeira);
    delete segunda;
    EXPECT_TRUE(viva) << "freeing the second leaves the first";
    // The global becomes null; it does not fall back to the first screen, although that one is
    // still alive.
    EXPECT_EQ(F_eDoc, nullptr) << "the global forgets the freed screen";
}

TEST_F(FabricaEDoc, InvoiceListCallKeepsTheManagerScreenHiddenAfterItCloses)
{
    ctd::IImplementsEdoc* edoc = nullptr;
    // This form hands the screen back through its second argument and does not pass through cria,
    // so the test adds the screen to telas itself.
    ctd::criarGerenciadorEDoc(false, edoc, 1.0);
    telas << dynamic_cast<QWidget*>(edoc);
    edoc->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    // The script is queued before gerenciarNFe, because that call opens the screen and returns
    // only once it has been closed. The checks on tabs and on the current invoice therefore run
    // while the screen is open.
    modal->then([](plat::ui::Form& f) {
        auto& tela = dynamic_cast<TF_eDoc&>(f);
        EXPECT_TRUE(tela.PageControl1->tabVisible(tela.TabSheetNFe));
        EXPECT_FALSE(tela.PageControl1->tabVisible(tela.TabSheetCTe));
        EXPECT_EQ(tela.Q_NFe->field(QStringLiteral("NUMERO_DOCUMENTO")).asInteger(), 1201);
        f.close();
    }, QStringLiteral("F_eDoc"));
    const ctd::TNFe nfe = edoc->gerenciarNFe(1);
    EXPECT_EQ(nfe.id_nota, 1);
    QPointer<TF_eDoc> tela(dynamic_cast<TF_eDoc*>(edoc));
    // An object given to deleteLater dies only when deferred deletes are processed. Without this
    // step the pointer would still be set even for a screen that frees itself.
    processDeferredDeletes();
    ASSERT_TRUE(tela) << "the Manager screen is hidden, not freed";
    EXPECT_FALSE(tela->isVisible());
    // The identifier set before the screen opened is still there after it closed, so the caller
    // can go on using the same instance.
    EXPECT_EQ(tela->vIdentificador, u"Ex_F_Nota_Entrada_Novo");
    EXPECT_EQ(tela->manager().ServerURL, QString::fromStdString(sim.baseUrl()));
}

TEST_F(FabricaEDoc, ComponentScreenFreesItselfWhenClosed)
{
    ctd::IImplementsEdoc* edoc = cria(2);
    QPointer<TF_eDoc_Nativo> tela(dynamic_cast<TF_eDoc_Nativo*>(edoc));
    ASSERT_TRUE(tela);
    // Same steps as for the Manager screen, with the opposite result: once deferred deletes have
    // run, both the screen and its global are gone.
    modal->then([](plat::ui::Form& f) { f.close(); }, QStringLiteral("F_eDoc_Nativo"));
    edoc->gerenciarNFe(1);
    processDeferredDeletes();
    EXPECT_FALSE(tela);
    EXPECT_EQ(F_eDoc_Nativo, nullptr);
}

// The component screen's components: INI files in a folder that plays the host's.
class ComponentesDaFabrica : public edoctest::EDocTest {
protected:
    // The folder member already exists when the constructor's body runs, and the destructor's body
    // resets the path before the folder is removed, so no later test is left pointing at a deleted
    // folder.
    ComponentesDaFabrica() { U_Datamodule_Library::DefinePastaExecutavel(pasta.path()); }
    ~ComponentesDaFabrica() override { U_Datamodule_Library::DefinePastaExecutavel({}); }
    // Truncate lets a test write the same file again. A failed ASSERT leaves only this helper, not
    // the test that called it.
    void ini(const char* nome, const QByteArray& texto)
    {
        QFile f(pasta.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    QTemporaryDir pasta;
};

TEST_F(ComponentesDaFabrica, ScreenOpensWithoutTheCteFileAndOnlyThatComponentKeepsItsDefaults)
{
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET ARQUIVO_LOGO = NULL, CAMINHO_CERTIFICADO = 'filial.pfx' "
                  "WHERE CODIGO_EMPRESA = 2");
    // The files carry a CNPJ of 1 and a UF of SP, which differ from the company's values, so the
    // checks can tell which source won. No cteConfig.ini is written.
    ini("nfeConfig.ini", "[NFe]\nCNPJ=1\nDiretorioTemplates=/t/nfe\n[DANFE]\nLogotipoEmitente=/ini.png\n");
    ini("mdfeConfig.ini", "[MDFe]\nUF=SP\nDiretorioTemplates=/t/mdfe\n");
    auto* tela = dynamic_cast<TF_eDoc_Nativo*>(cria(2));
    ASSERT_NE(tela, nullptr);
    // The two components have different types, so they are converted to their common base to go
    // through one loop. Here updateServerFiles() is false once a file was loaded and true on the
    // component that had none.
    for (plat::edoc::Component* c : {static_cast<plat::edoc::Component*>(&tela->spdNFe()),
                                     static_cast<plat::edoc::Component*>(&tela->spdMDFe())}) {
        SCOPED_TRACE(c->configSection().toStdString());
        EXPECT_FALSE(c->updateServerFiles());
        EXPECT_EQ(c->cnpj(), u"47318625000240") << "the company's values override the file's";
        EXPECT_EQ(c->uf(), u"MT");
        EXPECT_EQ(c->certificatePath(), u"filial.pfx");
    }
    EXPECT_EQ(tela->spdNFe().templateFolder(), u"/t/nfe");
    EXPECT_EQ(tela->spdNFe().danfeSettings().issuerLogo, u"/ini.png") << "an empty logo name leaves the file's";
    EXPECT_TRUE(tela->spdCTe().updateServerFiles());
    // Without its file the CT-e component does not receive the company's values either.
    EXPECT_TRUE(tela->spdCTe().cnpj().isEmpty());
}

TEST_F(ComponentesDaFabrica, ComponentRefusingItsFileLeavesNoScreen)
{
    ini("nfeConfig.ini", "[NFe]\nCNPJ=1\n");
    // The first file loads, so the screen is already being built when the second component refuses
    // its own. The global must then still be null, not left on a half-built screen.
    ini("cteConfig.ini", "[CTe]\nAmbiente=9\n");
    F_eDoc_Nativo = nullptr;
    EXPECT_THROW(ctd::criarGerenciadorEDoc(false, 2), plat::edoc::ConfigError);
    EXPECT_EQ(F_eDoc_Nativo, nullptr);
}

TEST_F(ComponentesDaFabrica, NewNfeComponentForTheInvoiceScreens)
{
    ini("nfeConfig.ini", "[NFe]\nCNPJ=1\n");
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET ARQUIVO_LOGO = 'logo.bmp' WHERE CODIGO_EMPRESA = 2");
    const auto nfe = ctd::criarComponenteNFe(2);
    EXPECT_EQ(nfe->cnpj(), u"47318625000240");
    EXPECT_EQ(nfe->danfeSettings().issuerLogo, u"logo.bmp");
    EXPECT_EQ(ctd::parametrosEDoc().MENSAGEIRO, u"C") << "the company's parameters were loaded";
    // The same folder holds only the NF-e file, so this component gets neither file values nor the
    // CNPJ of company 1.
    const auto nfce = ctd::criarComponenteNFCe(1);
    EXPECT_TRUE(nfce->cnpj().isEmpty()) << "no nfceConfig.ini: the component is left as it was";
}

TEST_F(FabricaEDoc, EventsConsultInTheInvoiceScreensForm)
{
    ctd::TRetEventos r;
    // The record starts with one entry, so that "left alone" can be told from "emptied".
    r.Xml << QStringLiteral("anterior");
    ctd::lerRetornoEventoConsulta(QString(), r);
    EXPECT_EQ(r.Xml, QStringList{QStringLiteral("anterior")}) << "a blank reply leaves the record";
    EXPECT_THROW(ctd::lerRetornoEventoConsulta(QStringLiteral("<retConsSitNFe><cStat>656</cStat>"
                                                              "<procEventoNFe/></retConsSitNFe>"), r),
                 std::exception);
    QString pasta;
    ctd::obterPastaTemporaria(pasta);
    EXPECT_FALSE(pasta.isEmpty());
    // The starting "x" shows that the output argument is really overwritten.
    QString mensageiro = QStringLiteral("x");
    ctd::obterMensageiro(2, mensageiro);
    EXPECT_EQ(mensageiro, u"C");
}

} // namespace
