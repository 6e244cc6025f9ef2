// The delivery receipts of the component screen on the branch's demo shipment 4870 (an invoice of
// 27 items with a receivable title, an invoice whose order has a traceable batch): the pieces of
// 13 lines with page x/y and the totals on the last, the traceability page only with rows, the
// check of the selection (refused invoices left out and named after the others printed), the stub
// list with the access key's bar code, the EPEC list button, the access-key copy, the NFS-e
// e-mail list run and the logo of the screen's other papers.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QClipboard>
#include <QSignalBlocker>
#include <QDir>
#include <QTemporaryDir>
#include "fiscal_documents/C_eDoc_Relatorios.h"
#include "frame/U_Preview.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "tests/fiscal_components/NativoFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/Tools.h"

namespace {

using namespace nativotest;
using plat::ui::MsgType;

class ComprovanteNativo : public NativoTest {
protected:
    // The shipment tab of the screen with these invoices ticked, the checks run on it.
    void naTela(const std::vector<int>& notas, const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4870)");
        TF_eDoc_Nativo& t = nova();
        bool mostrada = false;
        modal->then(
            [&](plat::ui::Form& f) {
                mostrada = true;
                t.b_DesmarcarTodos->click();
                for (int id : notas) {
                    ASSERT_TRUE(t.Q_Romaneio->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id))) << id;
                    t.Q_Romaneio->edit();
                    t.Q_Romaneio->field(QStringLiteral("SEL")).setAsInteger(1);
                    t.Q_Romaneio->post();
                }
                checar(t);
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        t.gerenciarRomaneio();
        EXPECT_TRUE(mostrada) << modal->shown().join(u',').toStdString();
    }
    // The receipt-options dialog answered with these boxes and the preview button.
    void opcoes(bool entrega, bool canhotos)
    {
        modal->then(
            [entrega, canhotos](plat::ui::Form& f) {
                f.findChild<plat::ui::CheckBox*>(QStringLiteral("cbxComprovanteEntrega"))->setChecked(entrega);
                f.findChild<plat::ui::CheckBox*>(QStringLiteral("cbxRelacaoCanhotos"))->setChecked(canhotos);
                f.findChild<plat::ui::ToolButton*>(QStringLiteral("B_Visualiza"))->click();
            },
            QStringLiteral("F_eDoc_Impressao_Comprovantes"));
    }
    // The pages' texts of the next preview (and the preview written as a PDF when asked).
    void preview(std::vector<QStringList>& paginas, const QString& pdf = {})
    {
        modal->then(
            [&paginas, pdf](plat::ui::Form& f) {
                auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
                for (int i = 0; i < p.ppViewer1->pageCount(); ++i) paginas.push_back(p.ppViewer1->document().texts(i));
                if (!pdf.isEmpty()) EXPECT_TRUE(plat::report::writePdf(p.ppViewer1->document(), pdf));
                f.close();
            },
            QStringLiteral("F_Preview"));
    }
    // Every company's logo becomes a small image of one colour.
    static void gravarLogo(Qt::GlobalColor cor)
    {
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(cor);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        plat::db::Query q;
        q.sql.add(QStringLiteral("UPDATE KALVO_FIS.EMPRESA SET LOGOTIPO = :logo"));
        q.param(QStringLiteral("logo")).setAsBlob(png);
        q.execSql();
    }
    static bool contem(const QStringList& textos, const QString& t)
    {
        for (const QString& s : textos)
            if (s.contains(t)) return true;
        return false;
    }
};

// 27 items: three pieces of 13, 13 and 1 lines numbered 1/3 to 3/3; the title on each piece, the
// totals and the receipt sentence only on the last; the PDF holds the same text.
TEST_F(ComprovanteNativo, TwentySevenItemsPrintThreePiecesWithTheTotalsOnTheLast)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("comprovante.pdf"));
    std::vector<QStringList> paginas;
    naTela({4870}, [&](TF_eDoc_Nativo& t) {
        opcoes(true, false);
        preview(paginas, pdf);
        t.btnComprovante->click();
    });
    ASSERT_EQ(paginas.size(), 3u);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const QString pagina = kalvotest::pdfText(pdf, p);
        ASSERT_FALSE(pagina.isEmpty()) << "pdftotext (poppler-utils) is needed";
        EXPECT_TRUE(pagina.contains(QStringLiteral("%1/3").arg(p))) << pagina.toStdString();
        EXPECT_TRUE(pagina.contains(QStringLiteral("5870/1"))) << "the receivable title";
        EXPECT_EQ(pagina.contains(QStringLiteral("Itens: 27")), p == 3);
        EXPECT_EQ(pagina.contains(texto("Recebemos de Supermercados Pantanal Ltda")), p == 3) << pagina.toStdString();
        EXPECT_EQ(pagina.contains(QStringLiteral("Total: 3.780,00")), p == 3);
        EXPECT_EQ(pagina.contains(QStringLiteral("..........")), p != 3);
        EXPECT_EQ(pagina.contains(QStringLiteral("1a. Via")), p == 1);
        // the head of every piece: the order with its representative, terms and species
        for (const char* v : {"12.406.318/0001-07", "Pantanal Supermercados", "Jussara", "30/60 DIAS", "BOLETO BRADESCO"})
            EXPECT_TRUE(pagina.contains(texto(v))) << v;
    }
    EXPECT_TRUE(contem(paginas[0], QStringLiteral("Corte bovino 13")));
    EXPECT_FALSE(contem(paginas[0], QStringLiteral("Corte bovino 14")));
    EXPECT_TRUE(contem(paginas[1], QStringLiteral("Corte bovino 26")));
    EXPECT_TRUE(contem(paginas[2], QStringLiteral("Corte bovino 27")));
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 13 AND NUMERO = 5870").asInteger(), 3)
        << "the order of each printed piece under key 13";
}

// The traceability of the order's batch comes on a page of its own, without the receiver's
// lines, only when the company prints it and the order has rows; otherwise the receipt's last
// page shows the receiver's lines when the company prints the payment receipt.
TEST_F(ComprovanteNativo, TraceabilityPageOnlyWithRowsAndTheFooterRule)
{
    struct Caso {
        const char* nome;
        int rastreabilidade, recibo;
        bool lotes;
        size_t paginas;
        bool rodapeUltima;
    };
    const Caso casos[] = {
        {"traceability: a page of its own", 1, 1, true, 2, false},
        {"traceability on but no batch rows: no page, the receipt's lines", 1, 1, false, 1, true},
        {"traceability off, payment receipt: the lines on the last page", 0, 1, true, 1, true},
        {"traceability off, no payment receipt: no lines", 0, 0, true, 1, false},
    };
    const QString recebedor = texto("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET IMP_RASTREAB_COMPROV_ENTREGA = :r, IMPRIME_RECIBO_PGTO_ENTREGA = :p "
                      "WHERE CODIGO_EMPRESA = 2",
                      {c.rastreabilidade, c.recibo});
        host->execute("UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :s WHERE ID_ITEM_PEDIDO_LOTE = 587111",
                      {c.lotes ? 58711 : 99999});
        std::vector<QStringList> paginas;
        naTela({4871}, [&](TF_eDoc_Nativo& t) {
            opcoes(true, false);
            preview(paginas);
            t.btnComprovante->click();
        });
        ASSERT_EQ(paginas.size(), c.paginas);
        EXPECT_TRUE(contem(paginas[0], QStringLiteral("1/1")));
        EXPECT_EQ(paginas.back().contains(recebedor), c.rodapeUltima);
        EXPECT_EQ(paginas.back().contains(texto("Rastreabilidade do Abate")), c.paginas == 2);
        if (c.paginas == 2) {
            for (const char* v : {"BOVINO", "31", "Supermercados Pantanal Ltda"})
                EXPECT_TRUE(contem(paginas.back(), texto(v))) << v;
            EXPECT_TRUE(contem(paginas.back(), QStringLiteral("4.639,95"))) << "weight x unit price, to cents";
            EXPECT_TRUE(paginas[0].contains(recebedor)) << "the piece's page keeps its lines";
        }
    }
}

// The company logo of the traceability page is read on the screen's first print only: a logo
// changed afterwards shows on a new screen.
TEST_F(ComprovanteNativo, TraceabilityLogoIsLoadedOncePerScreen)
{
    const auto corDoLogo = [](const plat::report::Document& d) {
        for (const plat::report::Page& p : d.pages)
            for (const plat::report::PageItem& i : p.items)
                if (i.name == u"ppImage1SbrCompRast" && !i.image.isNull()) return i.image.pixelColor(0, 0);
        return QColor();
    };
    std::vector<QColor> cores;
    const auto imprimir = [&](TF_eDoc_Nativo& t) {
        opcoes(true, false);
        modal->then(
            [&](plat::ui::Form& f) {
                cores.push_back(corDoLogo(dynamic_cast<U_Preview::TF_Preview&>(f).ppViewer1->document()));
                f.close();
            },
            QStringLiteral("F_Preview"));
        t.btnComprovante->click();
    };
    gravarLogo(Qt::red);
    naTela({4871}, [&](TF_eDoc_Nativo& t) {
        imprimir(t);
        gravarLogo(Qt::blue);
        imprimir(t);
    });
    naTela({4871}, imprimir);
    ASSERT_EQ(cores.size(), 3u);
    EXPECT_EQ(cores[0], QColor(Qt::red));
    EXPECT_EQ(cores[1], QColor(Qt::red)) << "the same screen keeps the logo it loaded";
    EXPECT_EQ(cores[2], QColor(Qt::blue)) << "a new screen loads it again";
}

// The papers after invoicing and the NFS-e conference load the company logo on their first print
// in the screen's life: a logo changed afterwards shows only on a new screen.
TEST_F(ComprovanteNativo, PaperAndConferenceLogosAreLoadedOncePerScreen)
{
    using Relatorio = plat::report::Report& (*)(TF_eDoc_Nativo&);
    struct Caso {
        const char* relatorio;
        const char* imagem;
        Relatorio de;
    };
    const Caso casos[] = {
        {"ppRelatorio", "ppImage3", [](TF_eDoc_Nativo& t) -> plat::report::Report& { return t.documentosNota().ppRelatorio; }},
        {"ppVoucher", "ppImage7", [](TF_eDoc_Nativo& t) -> plat::report::Report& { return t.documentosNota().ppVoucher; }},
        {"ValePallet", "ppImage9", [](TF_eDoc_Nativo& t) -> plat::report::Report& { return t.documentosNota().ValePallet; }},
        {"RelatorioNFSe", "ppImage5", [](TF_eDoc_Nativo& t) -> plat::report::Report& { return t.conferencia().RelatorioNFSe; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.relatorio);
        const auto corAoImprimir = [&c](TF_eDoc_Nativo& t) {
            plat::report::Report& r = c.de(t);
            EXPECT_EQ(r.name, QString::fromLatin1(c.relatorio));
            r.render();
            const plat::report::Printable* p = r.find(QString::fromLatin1(c.imagem));
            return p && !p->image.isNull() ? p->image.pixelColor(0, 0) : QColor();
        };
        gravarLogo(Qt::red);
        TF_eDoc_Nativo& primeira = nova();
        EXPECT_EQ(corAoImprimir(primeira), QColor(Qt::red));
        gravarLogo(Qt::blue);
        EXPECT_EQ(corAoImprimir(primeira), QColor(Qt::red)) << "the same screen keeps the logo it loaded";
        EXPECT_EQ(corAoImprimir(nova()), QColor(Qt::blue)) << "a new screen loads it again";
    }
}

// The check of the selection: an invoice typed in normal mode of a category with fiscal validity
// is refused and named after the others printed; contingency, no-fiscal-validity and denied
// invoices print in any situation; with every invoice refused nothing is offered.
TEST_F(ComprovanteNativo, CheckLeavesOutTheRefusedAndPrintsTheOthers)
{
    host->execute("INSERT INTO KALVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, GERA_DOC_SEM_VALIDADE_FISCAL) "
                  "VALUES (48701, 'PEDIDO INTERNO', 1)");
    struct Caso {
        const char* nome;
        const char* situacao;
        int forma;
        int categoria;
        std::vector<int> selecao;
        bool refusada;
        bool dialogo;
    };
    const Caso casos[] = {
        {"typed in normal mode, among an authorised one", "D", 1, 0, {4870, 4871}, true, true},
        {"typed in contingency", "D", 5, 0, {4870, 4871}, false, true},
        {"typed, a category without fiscal validity", "D", 1, 48701, {4870, 4871}, false, true},
        {"denied", "G", 1, 0, {4870, 4871}, false, true},
        {"cancelled", "C", 1, 0, {4870, 4871}, false, true},
        {"the only one selected is refused", "D", 1, 0, {4871}, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = :s, FORMA_EMISSAO = :f WHERE ID_NOTA_FISCAL = 4871",
                      {c.situacao, c.forma});
        if (c.categoria) host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = :c WHERE ID_NOTA_FISCAL = 4871", {c.categoria});
        else host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_CATEGORIA_PEDIDO = NULL WHERE ID_NOTA_FISCAL = 4871");
        std::vector<QStringList> canhotos;
        naTela(c.selecao, [&](TF_eDoc_Nativo& t) {
            const QString recusa = texto("Os Documentos 5871 não serão impressos pois não se encontram Autorizados, "
                                         "Cancelados ou Denegados!");
            if (c.dialogo) {
                opcoes(false, true);
                preview(canhotos);
            }
            if (c.refusada)
                dialogs->expect(MsgType::Warning, c.dialogo ? recusa + texto("\rOS outros Documentos Selecionados foram impressos!")
                                                            : recusa);
            t.btnComprovante->click();
        });
        if (!c.dialogo) {
            EXPECT_TRUE(canhotos.empty());
            continue;
        }
        ASSERT_EQ(canhotos.size(), 1u);
        EXPECT_TRUE(contem(canhotos[0], QStringLiteral("No. 5870")));
        EXPECT_EQ(contem(canhotos[0], QStringLiteral("No. 5871")), !c.refusada);
    }
}

// The stub list: one stub per invoice with its number and series, customer, order, shipping
// list and plate, the receiver's boxes and the access key under its bar code; the PDF holds it.
TEST_F(ComprovanteNativo, StubListCarriesEachInvoiceAndItsAccessKey)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("canhotos.pdf"));
    std::vector<QStringList> paginas;
    plat::report::Document documento;
    naTela({4870, 4871}, [&](TF_eDoc_Nativo& t) {
        opcoes(false, true);
        modal->then(
            [&](plat::ui::Form& f) {
                auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
                documento = p.ppViewer1->document();
                EXPECT_TRUE(plat::report::writePdf(documento, pdf));
                f.close();
            },
            QStringLiteral("F_Preview"));
        t.btnComprovante->click();
    });
    ASSERT_EQ(documento.pageCount(), 1);
    const QString pagina = kalvotest::pdfText(pdf, 1);
    ASSERT_FALSE(pagina.isEmpty()) << "pdftotext (poppler-utils) is needed";
    for (const char* v : {"No. 5870", "No. 5871", "SÉRIE : 1", "Supermercados Pantanal Ltda", "QAB1C23", "5870", "4870",
                          "DATA DE RECEBIMENTO", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR",
                          "51261247318625000240550010000058701000058700", "51261247318625000240550010000058711000058710"})
        EXPECT_TRUE(pagina.contains(texto(v))) << v << "\n" << pagina.toStdString();
    EXPECT_EQ(pagina.count(texto("RECEBEMOS DE")), 2);
    // the bar codes are pictures on the page
    int imagens = 0;
    for (const auto& item : documento.pages[0].items)
        if (item.kind == plat::report::ItemKind::Image && !item.image.isNull()) ++imagens;
    EXPECT_EQ(imagens, 2);
}

// "Imprime" sends the receipt and then the stub list to the printer (here the print-to-file
// setting), without a preview.
TEST_F(ComprovanteNativo, PrintButtonSendsTheReceiptThenTheStubsToThePrinter)
{
    QTemporaryDir pasta;
    kalvotest::EnvVar arquivo("KALVO_PRINT_FILE", pasta.filePath(QStringLiteral("job-%1.pdf")).toStdString());
    naTela({4871}, [&](TF_eDoc_Nativo& t) {
        modal->then(
            [](plat::ui::Form& f) { f.findChild<plat::ui::ToolButton*>(QStringLiteral("B_Imprime"))->click(); },
            QStringLiteral("F_eDoc_Impressao_Comprovantes"));
        t.btnComprovante->click();
    });
    QStringList jobs = QDir(pasta.path()).entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    ASSERT_EQ(jobs.size(), 2) << jobs.join(u',').toStdString();
    // in the order they were printed (the job numbers of the process go on)
    std::sort(jobs.begin(), jobs.end(), [](const QString& a, const QString& b) {
        return a.mid(4).chopped(4).toInt() < b.mid(4).chopped(4).toInt();
    });
    const QString recibo = kalvotest::pdfText(pasta.filePath(jobs[0]), 1) + kalvotest::pdfText(pasta.filePath(jobs[0]), 2);
    EXPECT_TRUE(recibo.contains(texto("Comprovante de Entrega"))) << recibo.toStdString();
    EXPECT_TRUE(recibo.contains(texto("Rastreabilidade do Abate")));
    const QString canhotos = kalvotest::pdfText(pasta.filePath(jobs[1]), 1);
    EXPECT_TRUE(canhotos.contains(QStringLiteral("No. 5871"))) << canhotos.toStdString();
}

TEST_F(ComprovanteNativo, NoInvoiceTickedWarns)
{
    naTela({}, [&](TF_eDoc_Nativo& t) {
        dialogs->expect(MsgType::Warning, texto("Nenhum Documento Selecionado para Impressão do Comprovante!"));
        t.btnComprovante->click();
    });
}

// The EPEC list opens only in the normal emission mode.
TEST_F(ComprovanteNativo, EpecListOnlyInNormalMode)
{
    for (const char* modo : {"FS-DA", "Normal"}) {
        SCOPED_TRACE(modo);
        bool lista = false;
        naTela({}, [&](TF_eDoc_Nativo& t) {
            const QSignalBlocker semTroca(t.comboModo);
            t.comboModo->clear();
            t.comboModo->addItem(texto(modo));
            t.comboModo->setCurrentIndex(0);
            if (QString::fromLatin1(modo) == u"Normal") {
                modal->then([&](plat::ui::Form& f) {
                    lista = true;
                    f.close();
                }, QStringLiteral("F_eDocContingenciaEPEC"));
            } else {
                dialogs->expect(MsgType::Warning, texto("A forma de emissão deve estar no Modo Normal para realizar as transmissões. "
                                                        "Por Favor Verifique"));
            }
            // the alert panel as the EPEC indicator shows it
            t.pnlAlerta->setVisible(true);
            t.pnlAlerta->setEnabled(true);
            t.btnContingencia->click();
        });
        EXPECT_EQ(lista, QString::fromLatin1(modo) == u"Normal");
    }
}

// "Copiar Chave Acesso" puts the access key of the NF-e list's current row on the clipboard.
TEST_F(ComprovanteNativo, CopyAccessKeyOfTheCurrentInvoice)
{
    TF_eDoc_Nativo& t = nova();
    abrirNFe(t, 4871);
    QApplication::clipboard()->clear();
    t.CopiarChaveAcesso1->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("51261247318625000240550010000058711000058710"));
}

} // namespace
