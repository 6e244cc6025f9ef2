// The NF-e TX2 text of the demo invoices: whole documents against their golden files, the checks
// that stop a build, and the rules that decide which lines a document gets.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <functional>
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "tests/support/Support.h"

namespace erpdb {
long long carrierRuleCalls();
double lastCarrierRuleInvoice();
void failCarrierRule(bool fail);
}

namespace {

using namespace U_eDoc_TX2NFe;

struct Registro {
    QStringList log;
    QList<double> digitacao;
};

class NFeTX2 : public kalvotest::CompanyTest {
protected:
    NFeTX2() { qputenv("KALVO_CSRT_DIR", QByteArray(QDir::tempPath().toUtf8() + "/kalvo-csrt-none")); }

    TContextoTX2NFe contexto(TOpcoesTX2NFe opcoes = {})
    {
        TContextoTX2NFe c;
        c.ambiente = QStringLiteral("Produção");
        c.log = [this](const QString& t, TColor cor) { reg.log << QStringLiteral("%1|%2").arg(cor).arg(t); };
        c.setarNFeDigitacao = [this](double id) { reg.digitacao << id; };
        c.opcoes = opcoes;
        return c;
    }
    TNFe montar(int id, TOpcoesTX2NFe opcoes = {})
    {
        TNFe nfe;
        nfe.id_nota = id;
        TTX2NFe(contexto(opcoes)).montarTX2NFe(nfe);
        return nfe;
    }
    QString erroDe(int id)
    {
        try {
            montar(id);
        } catch (const plat::SilentAbort&) {
            return QStringLiteral("<silent>");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    void sql(const QString& texto)
    {
        plat::db::Query q;
        q.sql.setText(texto);
        q.execSql();
    }
    QString tx2Gravado(int id)
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id")});
        q.param(QStringLiteral("id")).setAsFloat(id);
        q.open();
        return q.field(0).asString();
    }
    Registro reg;
};

// ---------------------------------------------------------------- golden documents

struct Documento {
    const char* nome;   // tests/golden/nfe_tx2/<nome>.tx2
    int id;
};
void PrintTo(const Documento& d, std::ostream* os) { *os << d.nome; }

class DocumentoTX2 : public NFeTX2, public ::testing::WithParamInterface<Documento> {};

TEST_P(DocumentoTX2, TextIsTheGoldenFileLineByLine)
{
    const TNFe nfe = montar(GetParam().id);
    const QString arquivo = QStringLiteral(KALVO_NFE_TX2_GOLDEN_DIR "/") + QLatin1String(GetParam().nome) + QStringLiteral(".tx2");
    const QString texto = nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    const QStringList obtido = texto.split(QStringLiteral("\r\n"));
    for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
        ASSERT_EQ(obtido[i], esperado[i]) << GetParam().nome << " line " << i + 1;
    EXPECT_EQ(obtido.size(), esperado.size());
    EXPECT_EQ(nfe.chave_acesso, nfe.NFe[2].mid(QStringLiteral("ID_A03=NFe").size()));
    EXPECT_EQ(tx2Gravado(GetParam().id), texto) << "the stored text is the one built";
}

INSTANTIATE_TEST_SUITE_P(Demo, DocumentoTX2,
                         ::testing::Values(Documento{"saida_v4_cartao", 4601}, Documento{"empresa_v3", 4602},
                                           Documento{"devolucao_referencias", 4603}, Documento{"exportacao_indireta", 4604},
                                           Documento{"entrada_di", 4605}),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
