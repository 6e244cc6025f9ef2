// The MDF-e TX2 builder: the batch header, the header row, the groups in their fixed order, the
// batch number, the emission mode, the processing situation and the stored text.
#include "fiscal_documents/service/U_eDoc_TX2MDFe.h"

#include <stdexcept>
#include "fiscal_documents/service/U_TX2.h"
#include "fiscal_documents/service/U_eDoc_TX2MDFe_SQL.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_TX2MDFe {

using plat::db::Query;
using namespace U_eDoc_TX2MDFe_SQL;

namespace {

// Shared failure exit of this unit: the text is converted to UTF-8 and thrown as a
// std::runtime_error, so callers can catch it as std::exception. Being noreturn, it lets the
// checks below go on without an else branch.
[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

// Opens the group query for the manifest with the notes it asks for.
void abrir(Query& q, const QStringList& sql, int id_mdfe, const TNotasMDFe& nt)
{
    // The SQL must declare ID_MDFE. The note parameters are optional: each is looked up by name
    // and bound only if the statement has it, so a group that doesn't depend on a technical note
    // can leave it out.
    q.sql.assign(sql);
    q.param(QStringLiteral("ID_MDFE")).setAsInteger(id_mdfe);
    const std::pair<const char*, int> notas[] = {
        {"NT_2021_001", nt.NT_2021_001}, {"NT_2021_002", nt.NT_2021_002}, {"NT_2022_001", nt.NT_2022_001}};
    for (const auto& [nome, valor] : notas)
        if (plat::db::Param* p = q.params.find(QString::fromLatin1(nome))) p->setAsInteger(valor);
    q.open();
}

// Each row of the query between the block's opening and closing lines.
void blocos(QStringList& linhas, Query& q, const char* incluir, const char* salvar)
{
    // The query must already be open. An empty result adds nothing, not even the opening line, so
    // a group without rows is absent from the text. Two rows give two complete blocks, one after
    // the other.
    for (q.first(); !q.eof(); q.next()) {
        linhas << QString::fromLatin1(incluir);
        U_TX2::adicionarTagsTX2(linhas, q);
        linhas << QString::fromLatin1(salvar);
    }
}

// A missing column and a null value both come back as an empty string, so the caller needs just
// one check for "no value".
QString texto(const Query& q, const char* campo)
{
    const plat::db::Field* f = q.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asString() : QString();
}

} // namespace

TTX2MDFe::TTX2MDFe(TContextoTX2MDFe contexto) : ctx_(std::move(contexto)) {}

double TTX2MDFe::gerarNumeroLoteMDFe()
{
    return U_KALVO::ProximoSequencial(QStringLiteral("kalvo_fis.sq_mdfe_numero_lote"));
}

// Without a formaEmissao callback the manifest is marked as code 1, NORMAL. The description is
// copied into mdfe only after the update succeeds, so a failed update leaves the structure as it
// was. The block commits by itself, which also commits other pending work of the same database
// session.
void TTX2MDFe::setarFormaEmissaoMDFe(TMDFe& mdfe) const
{
    const TFormaEmissao forma = ctx_.formaEmissao ? ctx_.formaEmissao() : TFormaEmissao{1, QStringLiteral("NORMAL"), {}};
    const bool contingencia = forma.codigo == 2;
    Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.mdfe set forma_emissao = :forma_emissao,"),
                  QStringLiteral("         contingencia_data = :contingencia_data,"),
                  QStringLiteral("         contingencia_justificativa = :justificativa"),
                  QStringLiteral("   where id_mdfe = :id_mdfe;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("forma_emissao")).setAsInteger(forma.codigo);
    // Outside contingency (code 2) the date and the justification are written as null, which
    // erases those of an earlier contingency on the same manifest. In contingency the date comes
    // from the server, not from the station's clock.
    if (contingencia)
        q.param(QStringLiteral("contingencia_data")).setAsDateTime(U_KALVO::DataHoraServidor());
    else
        q.param(QStringLiteral("contingencia_data")).clear();
    // A contingency without a motivoContingencia callback is still recorded, with a null
    // justification.
    if (contingencia && ctx_.motivoContingencia)
        q.param(QStringLiteral("justificativa")).setAsString(ctx_.motivoContingencia());
    else
        q.param(QStringLiteral("justificativa")).clear();
    q.param(QStringLiteral("id_mdfe")).setAsInteger(mdfe.id_mdfe);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! ") + QString::fromUtf8(e.what()));
    }
    mdfe.descricaoFormaEmissao = forma.descricao;
}

// Sets situacao to 'P' and records the database session's user as the transmitter. The update
// commits at once, and a failure is raised again with the database message appended.
void TTX2MDFe::setarMDFeProcessamento(double id_mdfe)
{
    Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.mdfe set situacao = 'P', usuario_transmissao = trim(user)"),
                  QStringLiteral("   where id_mdfe = :id_mdfe;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(QStringLiteral("Problemas ao setar a MDFe em processamento\r") + QString::fromUtf8(e.what()));
    }
}

void TTX2MDFe::gravarTX2MDFe(const TMDFe& mdfe)
{
    try {
        Query q;
        q.sql.assign({QStringLiteral("begin"),
                      QStringLiteral("  update KALVO_fis.mdfe set arquivo_tx2 = :tx2 where id_mdfe = :id_mdfe;"),
                      QStringLiteral("  commit;"),
                      QStringLiteral("end;")});
        // Lines are joined with CRLF and the last one is terminated too: "a" and "b" are stored as
        // "a\r\nb\r\n". mdfe.MDFe must therefore be filled before this call.
        q.param(QStringLiteral("tx2")).setAsMemo(mdfe.MDFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        q.param(QStringLiteral("id_mdfe")).setAsInteger(mdfe.id_mdfe);
        q.execSql();
    } catch (const std::exception&) {
        // The text was built and goes out; its stored copy is only for reference.
    }
}

// Asks the callback, for this manifest, whether each technical note at the given version is in
// force. The answers become 1 or 0 because abrir binds them as integer SQL parameters.
TNotasMDFe TTX2MDFe::notas(int id_mdfe) const
{
    TNotasMDFe nt;
    if (!ctx_.notaTecnicaVigente) return nt;
    nt.NT_2021_001 = ctx_.notaTecnicaVigente(QStringLiteral("2021.001"), 1.01, id_mdfe) ? 1 : 0;
    nt.NT_2021_002 = ctx_.notaTecnicaVigente(QStringLiteral("2021.002"), 1.02, id_mdfe) ? 1 : 0;
    nt.NT_2022_001 = ctx_.notaTecnicaVigente(QStringLiteral("2022.001"), 1.0, id_mdfe) ? 1 : 0;
    return nt;
}

// The responsible technician's hash of the manifest's key, when the company sends it.
QString TTX2MDFe::hashCSRTMDFe(int id_mdfe, const QString& chave) const
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(P.ENVIA_HASH_RESP_TECNICO, 0), P.ID_CSRT_RESP_TECNICO"),
                  QStringLiteral("  FROM KALVO_FIS.MDFE M, KALVO_NFE.PARAMETROS P"),
                  QStringLiteral(" WHERE P.CODIGO_EMPRESA = M.CODIGO_EMPRESA AND M.ID_MDFE = :id_mdfe")});
    q.param(QStringLiteral("id_mdfe")).setAsInteger(id_mdfe);
    q.open();
    // Columns are read by position: 0 is the send flag, 1 the CSRT id. A null flag counts as 0
    // through NVL. No row, or a flag other than 1, returns an empty hash, which montarTX2MDFe
    // takes as "nothing to bind". A missing code is an error only once the flag is on.
    if (q.isEmpty() || q.field(0).asInteger() != 1) return {};
    const QString id = q.field(1).asString();
    const QString codigo = U_eDoc_TX2NFe::codigoCSRT(id);
    if (codigo.isEmpty())
        erro(QStringLiteral("Atenção! O código CSRT do responsável técnico (id ") + id +
             QStringLiteral(") não está configurado nesta estação. Verifique."));
    return U_eDoc_TX2NFe::hashCSRT(codigo, chave);
}

// Builds the whole text into a local list and assigns it to mdfe.MDFe only when every group is
// done. Since the list is emptied at the start, an exception midway leaves it empty rather than
// partial or holding an earlier text.
void TTX2MDFe::montarTX2MDFe(TMDFe& mdfe, double idLote)
{
    mdfe.MDFe = QStringList();
    const int id = mdfe.id_mdfe;
    Query tags;
    tags.sql.assign(sqlTagsMDFe(ctx_.opcoes.fusoHorarioDaSessao));
    tags.param(QStringLiteral("hashCSRT")).setAsString(QString());
    tags.param(QStringLiteral("ID_MDFE")).setAsInteger(id);
    // Closes the header query on every exit, including the exceptions thrown below. It is declared
    // after tags, so it is destroyed first, while the query it refers to still exists.
    struct Fecha { Query& q; ~Fecha() { q.close(); } } fecha{tags};
    tags.open();
    // The key is id_3 without its prefix "MDFe"; the hash, which needs it, is bound once it is known.
    mdfe.chave_acesso = tags.isEmpty() ? QString() : texto(tags, "id_3").mid(4, 44);
    if (mdfe.chave_acesso.trimmed().isEmpty()) erro(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    const QString hash = hashCSRTMDFe(id, mdfe.chave_acesso);
    // The open result was produced with the earlier hashCSRT value, so the query has to run again
    // for the header tags to carry the hash. With no hash, the first result is used as it stands.
    if (!hash.isEmpty()) {
        tags.close();
        tags.param(QStringLiteral("hashCSRT")).setAsString(hash);
        tags.open();
    }
    QStringList linhas;
    // The batch number arrives as a double and is cast to qint64 before formatting. Formatted
    // directly, 1234567 would become "1.23457e+06".
    linhas << QStringLiteral("incluirenviMDFe") << QStringLiteral("idLote=") + QString::number(qint64(idLote))
           << QStringLiteral("versao=3.00");
    // Writes only the current row, without a loop: there is one header per manifest, and the
    // groups follow after its closing line.
    U_TX2::adicionarTagsTX2(linhas, tags);
    linhas << QStringLiteral("salvarenviMDFe");
    adicionarGrupos(linhas, id, notas(id));
    tags.close();
    mdfe.MDFe = linhas;
    gravarTX2MDFe(mdfe);
}

void TTX2MDFe::adicionarGrupos(QStringList& linhas, int id, const TNotasMDFe& nt) const
{
    // Each call uses its own Query, opened with the same id and notes, and appends to the shared
    // list. The order of the calls is thus the order of the blocks in the text.
    auto grupo = [&](const QStringList& sql, const char* incluir, const char* salvar) {
        Query q;
        abrir(q, sql, id, nt);
        blocos(linhas, q, incluir, salvar);
    };
    grupo(sqlTagsMDFeMunicipioCarregamento(), "incluirinfMunCarrega", "salvarinfMunCarrega");
    grupo(sqlTagsMDFePercurso(), "incluirinfPercurso", "salvarinfPercurso");
    {   // each unloading municipality with its documents, CT-e, CT, NF-e and NF
        Query municipios;
        abrir(municipios, sqlTagsMunicipioDescarga(), id, nt);
        for (municipios.first(); !municipios.eof(); municipios.next()) {
            linhas << QStringLiteral("incluirinfMunDescarga");
            U_TX2::adicionarTagsTX2(linhas, municipios);
            // The municipality of the current row filters the four document queries, so the
            // unloading SQL must keep returning this column. A municipality with two NF-e and
            // nothing else yields its own tags, two infNFe blocks, then its closing line.
            const int municipio = municipios.field(QStringLiteral("MUNICIPIO")).asInteger();
            const std::tuple<QStringList, const char*, const char*> documentos[] = {
                {sqlTagsMDFeCTe(), "incluirinfCTe", "salvarinfCTe"},
                {sqlTagsMDFeCT(), "incluirinfCT", "salvarinfCT"},
                {sqlTagsMDFeNFe(), "incluirinfNFe", "salvarinfNFe"},
                {sqlTagsMDFeNF(), "incluirinfNF", "salvarinfNF"}};
            // These queries are bound here rather than through abrir because they take the
            // municipality as well as the manifest. They run before salvarinfMunDescarga is
            // written, which keeps the documents nested inside their municipality.
            for (const auto& [sql, incluir, salvar] : documentos) {
                Query q;
                q.sql.assign(sql);
                q.param(QStringLiteral("ID_MDFE")).setAsInteger(id);
                q.param(QStringLiteral("MUNICIPIO")).setAsInteger(municipio);
                q.open();
                blocos(linhas, q, incluir, salvar);
            }
            linhas << QStringLiteral("salvarinfMunDescarga");
        }
    }
    grupo(sqlTagsMDFeLacre(), "incluirlacres", "salvarlacres");
    // The road blocks from here on are siblings: salvarRodo is written before the CIOT, driver and
    // trailer blocks begin.
    grupo(sqlTagsMDFeModalRodoviario(), "incluirRodo", "salvarRodo");
    grupo(sqlTagsMDFeCiotRodoviario(), "INCLUIRINFCIOT", "SALVARINFCIOT");
    grupo(sqlTagsMDFeCondutor(), "incluircondutor", "salvarcondutor");
    grupo(sqlTagsMDFeReboque(), "incluirveicReboque", "salvarveicReboque");
    grupo(sqlTagsMDFeValePedagio(), "incluirdisp", "salvardisp");
    grupo(sqlTagsMDFeContratante(ctx_.opcoes.contratanteSemQualquerCIOT), "INCLUIRINFCONTRATANTE", "SALVARINFCONTRATANTE");
    {   // insurance with its endorsements
        Query seguros;
        abrir(seguros, sqlTagsMDFeSeguro(), id, nt);
        for (seguros.first(); !seguros.eof(); seguros.next()) {
            linhas << QStringLiteral("incluirseg");
            U_TX2::adicionarTagsTX2(linhas, seguros);
            Query averbacoes;
            averbacoes.sql.assign(sqlTagsMDFeAverbacao());
            // Endorsements are selected by the insurance row's id alone, so that column must stay
            // in the insurance SQL. They are written before salvarseg, inside their own insurance
            // block.
            averbacoes.param(QStringLiteral("ID_MDFE_SEGURO")).setAsInteger(seguros.field(QStringLiteral("ID_MDFE_SEGURO")).asInteger());
            averbacoes.open();
            blocos(linhas, averbacoes, "INCLUIRNAVER", "SALVARNAVER");
            linhas << QStringLiteral("salvarseg");
        }
    }
    grupo(sqlTagsMDFeInfPag(), "incluirinfPag", "salvarinfPag");
    grupo(sqlTagsMDFeComp(), "incluirComp", "salvarComp");
    grupo(sqlTagsMDFeInfPrazo(), "incluirinfPrazo", "salvarinfPrazo");
}

} // namespace U_eDoc_TX2MDFe
