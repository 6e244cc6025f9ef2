// The MDF-e TX2 text of the component back-end: the demo manifests against their golden files
// (nested unloading municipalities, no empty groups, the technical notes on and off, weight 0),
// the screen's own build with its notes, and the table of what differs from the Manager's text.
#include <gtest/gtest.h>
#include <QFile>
#include <QSet>
#include <QStringList>
#include "fiscal_documents/service/U_eDoc_TX2MDFe.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "tests/fiscal_components/NativoFixture.h"

namespace {

using namespace U_eDoc_TX2MDFe;

class NativoMDFeTX2 : public nativotest::NativoTest {
protected:
    TMDFe montar(TContextoTX2MDFe c, int id, bool notas)
    {
        c.notaTecnicaVigente = [notas](const QString&, double, int) { return notas; };
        TMDFe m;
        m.id_mdfe = id;
        TTX2MDFe(std::move(c)).montarTX2MDFe(m, 1);
        return m;
    }
    TMDFe componente(int id, bool notas = true) { return montar(nova().contextoTX2MDFe(), id, notas); }
    TMDFe manager(int id, bool notas = true)
    {
        TContextoTX2MDFe c = nova().contextoTX2MDFe();
        c.opcoes = TOpcoesTX2MDFe{};
        return montar(std::move(c), id, notas);
    }
    static QString valor(const QString& select)
    {
        plat::db::Query q;
        q.sql.setText(select);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
    }
    static QString fusoSessao() { return valor(QStringLiteral("SELECT SESSIONTIMEZONE FROM DUAL")); }
    // The golden files hold the session's time zone as "<fuso>": it is the test machine's.
    static void comparar(const char* nome, QStringList linhas)
    {
        const QString fuso = fusoSessao();
        for (QString& l : linhas)
            if (l.startsWith(QLatin1String("dhEmi_14=")) && l.endsWith(fuso)) l = l.chopped(fuso.size()) + QStringLiteral("<fuso>");
        const QString texto = linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        const QString caminho = QStringLiteral(KALVO_MDFE_TX2_GOLDEN_DIR "/") + QLatin1String(nome) + QStringLiteral(".tx2");
        if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto.toUtf8());
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        const QStringList obtido = texto.split(QStringLiteral("\r\n"));
        for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
            ASSERT_EQ(obtido[i], esperado[i]) << nome << " line " << i + 1;
        EXPECT_EQ(obtido.size(), esperado.size()) << nome;
    }
};

struct Manifesto {
    const char* nome;   // tests/golden/mdfe_tx2_nativo/<nome>.tx2
    int id;
    bool notas;         // the three technical notes in force
};
void PrintTo(const Manifesto& m, std::ostream* os) { *os << m.nome; }

class ManifestoNativo : public NativoMDFeTX2, public ::testing::WithParamInterface<Manifesto> {};

TEST_P(ManifestoNativo, TextIsTheGoldenFileAndIsStored)
{
    const TMDFe m = componente(GetParam().id, GetParam().notas);
    comparar(GetParam().nome, m.MDFe);
    EXPECT_EQ(m.chave_acesso.size(), 44);
    EXPECT_EQ(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_FIS.MDFE WHERE ID_MDFE = %1").arg(GetParam().id)),
              m.MDFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// 611: nothing optional, weight 0; 612: two unloading municipalities with CT-e, CT, NF-e and NF;
// 613: a CIOT row without responsible CNPJ and a contracting party; 614: toll voucher, CIOT and
// PIX payment before and after the notes.
INSTANTIATE_TEST_SUITE_P(Demo, ManifestoNativo,
                         ::testing::Values(Manifesto{"sem_opcionais_peso_zero", 611, true},
                                           Manifesto{"dois_municipios_descarga", 612, true},
                                           Manifesto{"ciot_sem_cnpj_sem_contratante", 613, true},
                                           Manifesto{"vale_pedagio_antes_das_notas", 614, false},
                                           Manifesto{"vale_pedagio_depois_das_notas", 614, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NativoMDFeTX2, LayoutRulesHoldOnTheComponentText)
{
    const QStringList vazio = componente(611).MDFe;
    EXPECT_TRUE(vazio.contains(QStringLiteral("qCarga_75=0.0001")));
    for (const char* ausente : {"incluirlacres", "INCLUIRINFCIOT", "incluirveicReboque", "incluirseg", "incluirinfPag",
                                "incluirComp", "incluirinfPrazo"})
        EXPECT_FALSE(vazio.contains(QLatin1String(ausente))) << ausente;
    EXPECT_TRUE(vazio.filter(QStringLiteral("dhEmi_14=")).value(0).endsWith(fusoSessao()));

    const QString dois = componente(612).MDFe.join(u'\n');
    EXPECT_EQ(dois.count(QStringLiteral("incluirinfMunDescarga\n")), 2);
    EXPECT_LT(dois.indexOf(QStringLiteral("incluirinfCTe\n")), dois.indexOf(QStringLiteral("incluirinfCT\n")));
    EXPECT_LT(dois.indexOf(QStringLiteral("incluirinfNFe\n")), dois.indexOf(QStringLiteral("incluirinfNF\n")));

    // Note 2021.001 off: bank, branch and IPEF written although a PIX key is stored, no PIX key.
    const QStringList antes = componente(614, false).MDFe;
    EXPECT_TRUE(antes.filter(QStringLiteral("PIX_215=")).isEmpty());
    EXPECT_FALSE(antes.filter(QStringLiteral("codBanco_191=")).isEmpty());
    const QStringList depois = componente(614, true).MDFe;
    EXPECT_FALSE(depois.filter(QStringLiteral("PIX_215=")).isEmpty());
    EXPECT_TRUE(depois.filter(QStringLiteral("codBanco_191=")).isEmpty());
}

// The screen's own build: its notes, its batch number and the stored text.
TEST_F(NativoMDFeTX2, ScreenBuildsWithItsBatchNumberAndStoresTheText)
{
    TMDFe m;
    m.id_mdfe = 612;
    nova().montarTX2MDFe(m, 8801);
    EXPECT_EQ(m.MDFe.mid(0, 3), (QStringList{QStringLiteral("incluirenviMDFe"), QStringLiteral("idLote=8801"), QStringLiteral("versao=3.00")}));
    EXPECT_EQ(QStringLiteral("id_3=MDFe") + m.chave_acesso, m.MDFe.value(4));
    EXPECT_FALSE(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_FIS.MDFE WHERE ID_MDFE = 612")).isEmpty());
}

// What the component back-end writes differently from the Manager's text of the same manifest:
// the emission time's zone (the session's, not the emitter state's) and the contracting party,
// left out by any CIOT row (the Manager only by a complete one). Nothing else differs.
TEST_F(NativoMDFeTX2, DifferencesFromTheManagerTextAreExactlyTheTable)
{
    struct Diferenca {
        int id;
        QStringList soManager;      // lines only the Manager writes (dhEmi_14 compared apart)
        QStringList soComponente;
    };
    const QStringList contratante613 = [&] {
        QStringList l;
        bool dentro = false;
        for (const QString& linha : manager(613).MDFe) {
            if (linha == u"INCLUIRINFCONTRATANTE") dentro = true;
            if (dentro) l << linha;
            if (linha == u"SALVARINFCONTRATANTE") dentro = false;
        }
        return l;
    }();
    ASSERT_GE(contratante613.size(), 3);
    const Diferenca tabela[] = {
        {611, {}, {}}, {612, {}, {}}, {613, contratante613, {}}, {614, {}, {}}, {615, {}, {}}, {616, {}, {}}};
    const QString estado = valor(QStringLiteral("SELECT FUSO_HORARIO FROM KALVO_FIS.V_MDFE WHERE ID_MDFE = 611"));
    for (const Diferenca& d : tabela) {
        SCOPED_TRACE(d.id);
        QStringList m = manager(d.id).MDFe, c = componente(d.id).MDFe;
        const QString dhM = m.filter(QStringLiteral("dhEmi_14=")).value(0), dhC = c.filter(QStringLiteral("dhEmi_14=")).value(0);
        EXPECT_TRUE(dhM.endsWith(estado)) << dhM.toStdString();
        EXPECT_TRUE(dhC.endsWith(fusoSessao())) << dhC.toStdString();
        EXPECT_EQ(dhM.chopped(estado.size()), dhC.chopped(fusoSessao().size()));
        m.removeAll(dhM);
        c.removeAll(dhC);
        QStringList soM, soC;
        for (const QString& l : m) if (!c.contains(l)) soM << l;
        for (const QString& l : c) if (!m.contains(l)) soC << l;
        // Block markers repeat; compare by count too.
        EXPECT_EQ(m.size() - c.size(), d.soManager.size() - d.soComponente.size());
        for (const QString& l : d.soManager)
            EXPECT_TRUE(soM.contains(l) || m.count(l) > c.count(l)) << l.toStdString();
        QStringList inesperadas;
        for (const QString& l : soM) if (!d.soManager.contains(l)) inesperadas << l;
        for (const QString& l : soC) if (!d.soComponente.contains(l)) inesperadas << l;
        EXPECT_TRUE(inesperadas.isEmpty()) << inesperadas.join(u'|').toStdString();
    }
}

} // namespace
