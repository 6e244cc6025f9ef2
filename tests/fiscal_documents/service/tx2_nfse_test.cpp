// The RPS text of the demo service invoices: the generic layout with and without receivable
// titles and the Birigui layout with one and with two titles, against their golden files, and the
// order of the Birigui blocks.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include "fiscal_documents/service/U_eDoc_TX2NFSe.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "tests/support/Support.h"

namespace {

using namespace U_eDoc_TX2NFSe;

// Golden-file cases and the rules test share this fixture. The constructor sets the city first,
// montar then builds one invoice's RPS lines, and tx2Gravado reads back what the same build left
// in NOTA_FISCAL, so a test can compare the text in memory with the stored one.
class NFSeTX2 : public kalvotest::CompanyTest {
protected:
    // The branch is set in Birigui: its invoices take the city's own layout.
    NFSeTX2()
    {
        conn().execute("UPDATE KALVO_FIS.EMPRESA SET CIDADE = 'Birigui', CEP = '16200-000' WHERE CODIGO_EMPRESA = 2");
    }
    TNFe montar(int id)
    {
        // Only the environment and the invoice id are set here. gerarNFSe works on the TNFe it is
        // given and leaves the text in nfe.NFe, one list item per line.
        U_eDoc_TX2NFe::TContextoTX2NFe c;
        c.ambiente = QStringLiteral("Produção");
        TNFe nfe;
        nfe.id_nota = id;
        TTX2NFSe(c).gerarNFSe(nfe);
        return nfe;
    }
    QString tx2Gravado(int id)
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id")});
        q.param(QStringLiteral("id")).setAsFloat(id);
        q.open();
        return q.field(0).asString();
    }
};

struct Rps {
    const char* nome;   // tests/golden/nfse_tx2/<nome>.tx2
    int id;
};
// GoogleTest finds PrintTo by the argument's namespace, so it must stay beside Rps. Without it a
// failure would print the struct's raw bytes.
void PrintTo(const Rps& r, std::ostream* os) { *os << r.nome; }

class RpsTX2 : public NFSeTX2, public ::testing::WithParamInterface<Rps> {};

TEST_P(RpsTX2, TextIsTheGoldenFileLineByLine)
{
    const TNFe nfe = montar(GetParam().id);
    const QString arquivo = QStringLiteral(KALVO_NFSE_TX2_GOLDEN_DIR "/") + QLatin1String(GetParam().nome) + QStringLiteral(".tx2");
    // A line break also follows the last line: the lines A and B become A, CRLF, B, CRLF, and
    // splitting that gives three items, the last one empty. A missing final break therefore shows
    // up in the size check.
    const QString texto = nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // With KALVO_UPDATE_GOLDEN set to a non-empty value the golden file is rewritten first and
    // then compared with itself, so in such a run only the stored-text check can still tell a
    // difference. The inner QFile closes at the end of the block, before the file is opened again
    // for reading.
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    // Opened without QIODevice::Text, because that flag would turn CRLF into LF and the split
    // below would find no line ends.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    const QStringList obtido = texto.split(QStringLiteral("\r\n"));
    // The common lines are compared before the sizes, so the failure names the first line that
    // differs, counted from 1, and not just a different length.
    for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
        ASSERT_EQ(obtido[i], esperado[i]) << GetParam().nome << " line " << i + 1;
    EXPECT_EQ(obtido.size(), esperado.size());
    EXPECT_EQ(tx2Gravado(GetParam().id), texto) << "the stored text is the one built";
}

// The name serves twice, as golden file name and as test name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Demo, RpsTX2,
                         ::testing::Values(Rps{"generico_duas_parcelas", 161}, Rps{"generico_sem_titulos", 162},
                                           Rps{"birigui_um_titulo", 163}, Rps{"birigui_duas_parcelas", 164}),
                         [](const auto& info) { return std::string(info.param.nome); });

// What the golden files show, said as rules.
TEST_F(NFSeTX2, LayoutRulesOfTheTwoCities)
{
    struct Caso {
        int id;
        bool birigui;
        int faturas;           // INCLUIRFATURA blocks
        int servicos;          // INCLUIRSERVICO blocks
        const char* dados;     // the start of the print data line ("" none)
        const char* email;     // the recipient line ("" none)
    };
    // One title gives no INCLUIRFATURA block (163) while two titles give two (164). The generic
    // layout has neither block, even with two instalments (161), where the due date reads
    // Parcelado.
    const Caso casos[] = {
        {161, false, 0, 0, "dadosimpressao=NumeroFatura=51-2|ValorTotalLiquido=3000.00|DataVencimentoFatura=Parcelado|",
         "EmailDestinatario=fiscal@serraazul.com.br;contas@serraazul.com.br;gerencia@serraazul.com.br"},
        {162, false, 0, 0, "dadosimpressao=|Observacao=Laudo de potabilidade da agua", "EmailDestinatario=adm@bemestar.med.br"},
        {163, true, 0, 1, "DADOSIMPRESSAO=NumeroFatura=61-1|ValorTotalLiquido=1200.00|DataVencimentoFatura=11/01/2027|",
         "EmailDestinatario=fiscal@serraazul.com.br;contas@serraazul.com.br;gerencia@serraazul.com.br"},
        {164, true, 2, 2, "DADOSIMPRESSAO=NumeroFatura=62-2|", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        const QStringList l = montar(c.id).NFe;
        EXPECT_EQ(l.first(), "INCLUIRRPS");
        EXPECT_EQ(l.count(QStringLiteral("INCLUIRFATURA")), c.faturas);
        EXPECT_EQ(l.count(QStringLiteral("INCLUIRSERVICO")), c.servicos);
        EXPECT_FALSE(l.filter(QStringLiteral("AnexaPDF")).size()) << "an RPS asks for no PDF attachment";
        // The key is in small letters in the generic layout and in capitals in the Birigui one.
        // The anchor keeps out lines that merely contain the word, and the ASSERT guards dados[0]
        // below.
        const QStringList dados = l.filter(QRegularExpression(QStringLiteral("^(dadosimpressao|DADOSIMPRESSAO)=")));
        ASSERT_EQ(dados.size(), 1);
        EXPECT_TRUE(dados[0].startsWith(QString::fromUtf8(c.dados))) << dados[0].toStdString();
        const QStringList email = l.filter(QRegularExpression(QStringLiteral("^EmailDestinatario=")));
        EXPECT_EQ(email.value(0), QString::fromUtf8(c.email));
        const int salvar = l.indexOf(QStringLiteral("SALVARRPS"));
        if (c.birigui) {
            // The RPS is closed before its instalments, services and e-mail lines.
            for (const char* bloco : {"INCLUIRFATURA", "INCLUIRSERVICO", "Assunto="})
                for (int i = 0; i < l.size(); ++i)
                    if (l[i].startsWith(QLatin1String(bloco))) EXPECT_GT(i, salvar) << bloco;
            EXPECT_TRUE(l.contains(QStringLiteral("TributadoNoMunicipio=True")));
        } else {
            // indexOf gives the first SALVARRPS, so this also fails if the block were closed
            // earlier and again at the end.
            EXPECT_EQ(salvar, l.size() - 1) << "the generic RPS closes last";
            EXPECT_TRUE(l.contains(QStringLiteral("TipoTributacao=6")));
        }
    }
}

} // namespace
