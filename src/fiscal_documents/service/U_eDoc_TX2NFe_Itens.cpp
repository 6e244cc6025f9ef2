// The item blocks of the NF-e TX2 text: the item row, then its import declaration with additions,
// presumed credit, export fields, export-detail groups and fuel-origin groups.
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"

#include "fiscal_documents/service/U_TX2.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe_SQL.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_TX2NFe {

using plat::db::Query;
using namespace U_eDoc_TX2NFe_SQL;

namespace {

// A query of the item groups, opened again for each item.
struct ConsultaItem {
    // The statement is assigned once and reopened for each item. Only the item id is bound again
    // in abrir, so other binds, such as those of credito, are set once on q. The returned
    // reference is the same Query each time: use its rows before the next call.
    explicit ConsultaItem(const QStringList& sql) { q.sql.assign(sql); }
    Query& abrir(double idItem)
    {
        q.close();
        q.param(QStringLiteral("id_item_nota")).setAsFloat(idItem);
        q.open();
        return q;
    }
    Query q;
};

// Writes one group per row, so an empty result adds no lines at all.
void grupo(QStringList& linhas, Query& q, const QString& nome)
{
    for (q.first(); !q.eof(); q.next()) {
        linhas << QStringLiteral("INCLUIRPARTE=") + nome;
        U_TX2::adicionarTagsTX2(linhas, q);
        linhas << QStringLiteral("SALVARPARTE=") + nome;
    }
}

} // namespace

void TTX2NFe::adicionarItensNFe(QStringList& linhas, double id_nota)
{
    const QString modelo = modeloDocumentoNFe(id_nota);
    const double empresa = empresaNFe(id_nota);
    const QString ambiente = letraAmbiente();

    // Without the option the group depends only on what its query finds. With it, the NVL and MAX
    // give one row even for a company that has no parameters, and that counts as 0, hence no
    // group.
    bool credPresumido = true;
    if (ctx_.opcoes.credPresumidoPorParametro) {
        Query q;
        q.sql.assign({QStringLiteral("SELECT NVL(MAX(ENVIA_GRUPO_CRED_PRESUMIDO_XML), 0) FROM KALVO_FIS.PARAMETRO_LIVROS"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = :EMPRESA")});
        q.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
        q.open();
        credPresumido = q.field(0).asInteger() == 1;
    }

    Query itens;
    itens.sql.assign(sqlItens());
    itens.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    itens.param(QStringLiteral("MODELO_DOC")).setAsString(modelo);
    itens.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    itens.param(QStringLiteral("AMBIENTE")).setAsString(ambiente);
    itens.open();

    ConsultaItem di(sqlItemDI()), adicoes(sqlItemDIAdicoes()), exportacao(sqlItemExportacao()),
        detalhe(sqlDetExportIndireta()), drawback(sqlBuscaDrawBack()), combustivel(sqlItemOrigemCombustivel());
    ConsultaItem credito(sqlItemCredPresumido());
    credito.q.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    credito.q.param(QStringLiteral("MODELO_DOC")).setAsString(modelo);
    credito.q.param(QStringLiteral("AMBIENTE")).setAsString(ambiente);

    // The item id is taken by position: sqlItens must keep id_item_nota as its last column, or the
    // groups below are looked up with a wrong key.
    const int chave = itens.fieldCount() - 1;
    for (itens.first(); !itens.eof(); itens.next()) {
        const double idItem = itens.field(chave).asFloat();
        linhas << QStringLiteral("INCLUIRITEM");
        U_TX2::adicionarTagsTX2(linhas, itens);

        Query& d = di.abrir(idItem);
        // The DI group is written once, from the first row, and the additions nest inside it, so
        // they must come before SALVARPARTE=DI.
        if (!d.isEmpty()) {
            d.first();
            linhas << QStringLiteral("INCLUIRPARTE=DI");
            U_TX2::adicionarTagsTX2(linhas, d);
            grupo(linhas, adicoes.abrir(idItem), QStringLiteral("ADI"));
            linhas << QStringLiteral("SALVARPARTE=DI");
        }

        if (credPresumido) grupo(linhas, credito.abrir(idItem), QStringLiteral("I05G"));

        Query& ex = exportacao.abrir(idItem);
        // These fields go straight into the item with no group lines around them, so only the
        // first row is used.
        if (!ex.isEmpty()) {
            ex.first();
            U_TX2::adicionarTagsTX2(linhas, ex);
        }

        Query& dw = drawback.abrir(idItem);
        // The drawback query is an aggregate and gives a row even when nothing matches; the null
        // test is what detects "none".
        const QString numeroDrawback = dw.isEmpty() || dw.field(0).isNull() ? QString() : dw.field(0).asString();
        Query& det = detalhe.abrir(idItem);
        // A drawback number without export rows still gets its own detExport group. When there are
        // rows, the loop repeats the number in each one, ahead of the nested ExportInd.
        if (det.isEmpty() && !numeroDrawback.isEmpty()) {
            linhas << QStringLiteral("INCLUIRPARTE=detExport") << QStringLiteral("nDraw_I51=") + numeroDrawback
                   << QStringLiteral("SALVARPARTE=detExport");
        }
        for (det.first(); !det.eof(); det.next()) {
            linhas << QStringLiteral("INCLUIRPARTE=detExport");
            if (!numeroDrawback.isEmpty()) linhas << QStringLiteral("nDraw_I51=") + numeroDrawback;
            linhas << QStringLiteral("INCLUIRPARTE=ExportInd");
            U_TX2::adicionarTagsTX2(linhas, det);
            linhas << QStringLiteral("SALVARPARTE=ExportInd") << QStringLiteral("SALVARPARTE=detExport");
        }

        grupo(linhas, combustivel.abrir(idItem), QStringLiteral("LA18"));
        linhas << QStringLiteral("SALVARITEM");
    }
}

} // namespace U_eDoc_TX2NFe
