// The CT-e TX2 builder: the main block, the group blocks in their fixed order, the batch header,
// the emission mode, the pre-send checks and the stored text.
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <vector>
#include "fiscal_documents/service/U_TX2.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe_SQL.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_TX2CTe {

using plat::db::Query;
using namespace U_eDoc_TX2CTe_SQL;
using U_ClienteManager::clBlack;
using U_ClienteManager::clRed;

namespace {

// Turns one CT-e into its TX2 text, a list of lines made from query rows. montarTX2CTe opens the
// main query, takes the access key from it, reopens it when a hash has to go in, and lets
// adicionarGrupos append the group blocks before the finished list goes to te.CTe and the
// database. The SQL's column aliases become the field names, and its Null columns decide which
// block form a row takes. setarFormaEmissaoCTe belongs before the build, because the main block
// carries the stored mode and contingency data. validarTagsCTe reads two of the same queries and
// only logs.
[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

// Binds a single parameter by name, so the SQL passed in may hold no other placeholder. The main
// query also needs hashCSRT and is therefore set up by hand where it is used.
void abrir(Query& q, const QStringList& sql, double id_cte, const char* parametro = "id_cte")
{
    q.sql.assign(sql);
    q.param(QString::fromLatin1(parametro)).setAsFloat(id_cte);
    q.open();
}

// Each row of the query between the block's opening and closing lines.
void blocos(QStringList& linhas, Query& q, const char* incluir, const char* salvar)
{
    // An empty query writes nothing, not even the opening line, so a group without rows leaves no
    // trace in the text.
    for (q.first(); !q.eof(); q.next()) {
        linhas << QString::fromLatin1(incluir);
        U_TX2::adicionarTagsTX2(linhas, q);
        linhas << QString::fromLatin1(salvar);
    }
}

// A column that the query does not have counts as empty, just like Null or blanks. Renaming an
// alias in the SQL therefore raises no error here: it silently changes the block form chosen or
// makes a check report a missing value.
bool vazio(const Query& q, const char* campo)
{
    const plat::db::Field* f = q.findField(QString::fromLatin1(campo));
    return !f || f->isNull() || f->asString().trimmed().isEmpty();
}

// Returns the value untrimmed, and an empty string for Null or an absent column.
QString texto(const Query& q, const char* campo)
{
    const plat::db::Field* f = q.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asString() : QString();
}

// The record numbers of the vehicles written: the first four found, trailers' body type first.
std::vector<int> veiculosEscritos(Query& q)
{
    std::vector<std::pair<int, int>> linhas;   // (tpVeic, recNo)
    // The limit counts rows in query order, before the sort: a fifth vehicle is left out whatever
    // its type. A row without tpVeic_339 gets -1 and so sorts behind types 1 and 0.
    for (q.first(); !q.eof() && linhas.size() < 4; q.next())
        linhas.emplace_back(vazio(q, "tpVeic_339") ? -1 : q.field(QStringLiteral("tpVeic_339")).asInteger(), q.recNo());
    // The sort has to be stable to keep query order within a type. Types 0, 1, 0, 1 in records 1
    // to 4 come out as records 2, 4, 1, 3. In layouts 3.00 and 4.00 the type is Null on all rows,
    // so the order does not change.
    std::stable_sort(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> out;
    for (const auto& l : linhas) out.push_back(l.second);
    return out;
}

} // namespace

bool ufValida(const QString& uf)
{
    if (uf.isEmpty()) return true;
    static const QString lista = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");
    const QString u = uf.toUpper();
    // A hit at an odd position straddles two neighbouring codes and does not count, so the search
    // goes on from the next character. "MG" is found at 2 and accepted; "PM" is found only at 1,
    // between SP and MG, and is refused.
    for (qsizetype p = lista.indexOf(u); p >= 0; p = lista.indexOf(u, p + 1))
        if (p % 2 == 0) return true;
    return false;
}

TTX2CTe::TTX2CTe(TContextoTX2CTe contexto) : ctx_(std::move(contexto)) {}

// Without a log callback the messages are dropped and the callers carry on as usual.
void TTX2CTe::log(const QString& t, TColor cor) const
{
    if (ctx_.log) ctx_.log(t, cor);
}

double TTX2CTe::gerarNumeroLoteCTe(QStringList& lote, const QString& versaoCTeModal)
{
    // The number is drawn before the layout is looked at, so a "4.00" batch uses up a number too
    // and returns it without writing any line.
    const double numero = U_KALVO::ProximoSequencial(QStringLiteral("KALVO_fis.sq_cte_numero_lote"));
    // The cast to qint64 keeps the number in plain digits: a double given directly to
    // QString::number is shortened to six significant digits, turning 1234567 into 1.23457e+06.
    if (versaoCTeModal.trimmed() != u"4.00")
        lote << QStringLiteral("incluirenviCTe") << QStringLiteral("idLote=") + QString::number(qint64(numero))
             << QStringLiteral("versao=") + versaoCTeModal << QStringLiteral("salvarenviCTe");
    return numero;
}

void TTX2CTe::setarFormaEmissaoCTe(TCTe& te) const
{
    // Without a callback the CT-e is set to mode 1, Normal.
    const TFormaEmissao forma = ctx_.formaEmissao ? ctx_.formaEmissao() : TFormaEmissao{1, QStringLiteral("Normal"), {}};
    Query q;
    // Neither CASE has an ELSE, so a mode other than 5 sets date and reason to Null. A CT-e moved
    // from 5 back to 1 thus loses its old contingency data. The block commits by itself, so the
    // change stays even if the later build fails.
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.cte set forma_emissao = :forma_emissao,"),
                  QStringLiteral("         contingencia_data = case when :forma_emissao = 5 then sysdate end,"),
                  QStringLiteral("         contingencia_justificativa = case when :forma_emissao = 5 then :justificativa end"),
                  QStringLiteral("   where id_cte = :id_cte;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("forma_emissao")).setAsInteger(forma.codigo);
    // The reason is asked for only in mode 5; in other modes the callback is not called.
    q.param(QStringLiteral("justificativa")).setAsString(forma.codigo == 5 && ctx_.motivoContingencia ? ctx_.motivoContingencia() : QString());
    q.param(QStringLiteral("id_cte")).setAsFloat(te.id_cte);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! ") + QString::fromUtf8(e.what()));
    }
    // Reached only after a successful update, so te does not show a mode name that the database
    // refused.
    te.descricaoFormaEmissao = forma.descricao;
}

void TTX2CTe::gravarTX2CTe(const TCTe& te)
{
    try {
        Query q;
        q.sql.assign({QStringLiteral("UPDATE KALVO_FIS.CTE SET ARQUIVO_TX2 = :tx2 WHERE ID_CTE = :id_cte")});
        // join puts a line break between the lines only; the one added here closes the last line.
        q.param(QStringLiteral("tx2")).setAsMemo(te.CTe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        q.param(QStringLiteral("id_cte")).setAsFloat(te.id_cte);
        q.execSql();
    } catch (const std::exception&) {
        // The text was built and goes out; its stored copy is only for reference.
    }
}

// The responsible technician's hash of the CT-e's key, when the company sends it.
QString TTX2CTe::hashCSRTCTe(double id_cte, const QString& chave) const
{
    // Starts at 0, so a company without a parameter row, or with a Null flag, sends no hash. The
    // callback's values, when it is set, replace the query altogether.
    int envia = 0;
    QString id;
    if (ctx_.parametrosCSRT) {
        std::tie(envia, id) = ctx_.parametrosCSRT();
    } else {
        Query q;
        q.sql.assign({QStringLiteral("SELECT P.ENVIA_HASH_RESP_TECNICO, P.ID_CSRT_RESP_TECNICO"),
                      QStringLiteral("  FROM KALVO_FIS.CTE C, KALVO_NFE.PARAMETROS P"),
                      QStringLiteral(" WHERE P.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND C.ID_CTE = :id_cte")});
        q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
        q.open();
        if (!q.isEmpty() && !q.field(0).isNull()) envia = q.field(0).asInteger();
        if (!q.isEmpty()) id = q.field(1).asString();
    }
    if (envia != 1) return {};
    const QString codigo = U_eDoc_TX2NFe::codigoCSRT(id);
    // A company that sends the hash but has no code on this station stops the build here, before
    // any text is stored.
    if (codigo.isEmpty())
        erro(QStringLiteral("Atenção! O código CSRT do responsável técnico (id ") + id +
             QStringLiteral(") não está configurado nesta estação. Verifique."));
    return U_eDoc_TX2NFe::hashCSRT(codigo, chave);
}

void TTX2CTe::montarTX2CTe(TCTe& te)
{
    // Emptied first, so that a build that throws does not leave the text of an earlier one in te.
    te.CTe = QStringList();
    const double id = te.id_cte;
    Query tags;
    tags.sql.assign(sqlTagsCTe());
    // The key comes from the main row itself; the hash, which needs it, is bound once it is known.
    tags.param(QStringLiteral("hashCSRT")).setAsString(QString());
    tags.param(QStringLiteral("id_cte")).setAsFloat(id);
    // Closes the main query when a later step throws, such as the missing key or the missing CSRT
    // code.
    struct Fecha { Query& q; ~Fecha() { q.close(); } } fecha{tags};
    tags.open();
    // id_3 is "CTe" followed by the key, so skipping 3 characters and taking 44 gives the bare
    // key. With a Null key only "CTe" is left, the result is empty and the build stops.
    te.chave_acesso = tags.isEmpty() ? QString() : texto(tags, "id_3").mid(3, 44);
    if (te.chave_acesso.trimmed().isEmpty()) erro(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    const QString hash = hashCSRTCTe(id, te.chave_acesso);
    // The hash is a column of the SELECT itself, so a new binding shows only after the query is
    // opened again.
    if (!hash.isEmpty()) {
        tags.close();
        tags.param(QStringLiteral("hashCSRT")).setAsString(hash);
        tags.open();
    }
    QStringList linhas;
    linhas << QStringLiteral("incluirCTe");
    U_TX2::adicionarTagsTX2(linhas, tags);
    linhas << QStringLiteral("salvarCTe");
    adicionarGrupos(linhas, id);
    tags.close();
    // Handed over only when all blocks are in, so te.CTe does not hold a half-built text.
    te.CTe = linhas;
    gravarTX2CTe(te);
}

// Appends the blocks in the order of the numbers below. Each step has its own scope, so its query
// object is gone before the next one is created. Most filters on CT-e type, service and layout sit
// in the SQL, which returns no rows where a group does not apply.
void TTX2CTe::adicionarGrupos(QStringList& linhas, double id) const
{
    {   // 1: transported NF-e and paper invoices
        Query q;
        abrir(q, sqlTagsCTeInfNFe(), id);
        for (q.first(); !q.eof(); q.next()) {
            // mod_605 is filled only for models 1 and 4, so an empty one marks a row of model 55,
            // the electronic invoice.
            const bool nfe = vazio(q, "mod_605");
            linhas << QString::fromLatin1(nfe ? "incluirInfNFe" : "incluirInfNF");
            U_TX2::adicionarTagsTX2(linhas, q);
            linhas << QString::fromLatin1(nfe ? "salvarInfNFe" : "salvarInfNF");
        }
    }
    {   // 2: other documents
        Query q;
        abrir(q, sqlTagsCTeInfOutros(), id);
        blocos(linhas, q, "incluirInfOutros", "salvarInfOutros");
    }
    {   // 3: service components
        Query q;
        abrir(q, sqlTagsCTeCompPrest(), id);
        blocos(linhas, q, "incluirComp", "salvarComp");
    }
    {   // 4: cargo
        Query q;
        abrir(q, sqlTagsCTeCarga(), id);
        blocos(linhas, q, "incluirinfQ", "salvarinfQ");
    }
    {   // 5: insurance
        Query q;
        abrir(q, sqlTagsCTeSeguro(), id);
        blocos(linhas, q, "incluirseg", "salvarseg");
    }
    {   // 6: previous documents under their first issuer
        Query emissor;
        abrir(emissor, sqlCTeDocAnteriorEmissor(), id);
        // The key blocks are nested between the issuer's opening and closing lines, so without an
        // issuer row neither the wrapper nor the keys are written.
        if (!emissor.isEmpty()) {
            emissor.first();
            linhas << QStringLiteral("incluiremiDocAnt");
            U_TX2::adicionarTagsTX2(linhas, emissor);
            Query chaves;
            abrir(chaves, sqlCTeDocAnterior(), id);
            blocos(linhas, chaves, "incluiridDocAntEle", "salvaridDocAntEle");
            linhas << QStringLiteral("salvaremiDocAnt");
        }
    }
    {   // 7: multimodal
        Query q;
        abrir(q, sqlTagsCTeDocMultimodal(), id);
        blocos(linhas, q, "incluirinfCTeMultimodal", "salvarinfCTeMultimodal");
    }
    {   // 8: complemented CT-e and their components
        Query q;
        abrir(q, sqlTagsCTeComplemento(), id);
        for (q.first(); !q.eof(); q.next()) {
            linhas << QStringLiteral("incluirinfCTeComp");
            U_TX2::adicionarTagsTX2(linhas, q);
            linhas << QStringLiteral("salvarinfCTeComp");
            const double complemento = q.field(QStringLiteral("ID_CTE_COMPLEMENTO")).asFloat();
            // The row that carries only the CT-e's own complement key has id 0 and no components
            // to look up.
            if (complemento > 0) {
                Query c;
                abrir(c, sqlTagsCTeComplementoCompPrest(), complemento, "id_cte_complemento");
                blocos(linhas, c, "incluircompComp", "salvarcompComp");
            }
        }
    }
    {   // 9: toll vouchers
        Query q;
        abrir(q, sqlTagsCTeValePedagio(), id);
        blocos(linhas, q, "incluirvalePed", "salvarvalePed");
    }
    {   // 10: vehicles (or their plates as remarks)
        Query q;
        abrir(q, sqlTagsCTeVeiculos(), id);
        // The record numbers are collected first and then visited by setRecNo, since the order
        // written differs from the order of the query.
        for (int rec : veiculosEscritos(q)) {
            q.setRecNo(rec);
            // xCampo_89 is filled only in layouts 3.00 and 4.00, where the vehicle becomes a
            // remark with its plate; otherwise the full vehicle block is written.
            const bool obs = !vazio(q, "xCampo_89");
            linhas << QString::fromLatin1(obs ? "incluirObsCont" : "incluirveic");
            U_TX2::adicionarTagsTX2(linhas, q);
            linhas << QString::fromLatin1(obs ? "salvarObsCont" : "salvarveic");
        }
    }
    {   // 11: drivers (or their names as remarks)
        Query q;
        abrir(q, sqlTagsCTeMotoristas(), id);
        for (q.first(); !q.eof(); q.next()) {
            const bool obs = !vazio(q, "xCampo_89");
            linhas << QString::fromLatin1(obs ? "incluirObsCont" : "incluirmoto");
            U_TX2::adicionarTagsTX2(linhas, q);
            linhas << QString::fromLatin1(obs ? "salvarObsCont" : "salvarmoto");
        }
    }
    if (ctx_.linhaEmails) adicionarEmails(linhas, id);   // 12
}

void TTX2CTe::adicionarEmails(QStringList& linhas, double id) const
{
    Query q;
    abrir(q, sqlEnvEmail(), id);
    QStringList emails;
    for (q.first(); !q.eof(); q.next()) {
        const QString email = texto(q, "EMAIL").trimmed();
        // A row without an address gives three log lines and is skipped; the other addresses are
        // still sent.
        if (email.isEmpty()) {
            const QString entidade = texto(q, "ENTIDADE");
            log(QStringLiteral("Email não enviado ao ") + entidade, clRed);
            log(QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""), clRed);
            log(entidade + QStringLiteral(": ") + texto(q, "ID_ENTIDADE") + QStringLiteral(" - ") + texto(q, "NOME"), clRed);
            continue;
        }
        emails << email;
    }
    // Written once for all rows: addresses A and B give "emaildestinatario=A,B".
    linhas << QStringLiteral("emaildestinatario=") + emails.join(u',');
}

bool TTX2CTe::validarTagsCTe(const QString& rotulo, double id_cte) const
{
    bool ok = true;
    // The first failure is preceded by a blank log line that sets the findings apart; later ones
    // follow directly.
    auto falha = [&](const QString& mensagem) {
        if (ok) log(QString(), clRed);
        ok = false;
        log(mensagem, clRed);
    };
    const QString erroTag = QStringLiteral("ERRO TAG CTe ") + rotulo;
    const auto ufOk = [this](const QString& uf) { return ctx_.ufValida ? ctx_.ufValida(uf) : ufValida(uf); };
    {
        Query q;
        abrir(q, sqlTagsCTeVeiculos(), id_cte);
        // Logged directly and not through falha, so a CT-e without vehicles does not by itself
        // make the result false.
        if (q.isEmpty()) log(QStringLiteral("ERRO CTE: ") + rotulo + QStringLiteral(". É necessário informar um veículo."), clBlack);
        for (q.first(); !q.eof(); q.next()) {
            const QString placa = texto(q, "placa_334");
            // Counts characters of the text: 999999 passes and 1000000 fails. In layouts 3.00 and
            // 4.00 these columns are Null and so pass. All vehicles are checked, not just the four
            // that are written.
            if (texto(q, "capKG_336").size() > 6)
                falha(erroTag + QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa + QStringLiteral(" ultrapassou 6 caracteres."));
            if (!ufOk(texto(q, "uf_342")))
                falha(erroTag + QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
            if (!ufOk(texto(q, "UF_349")))
                falha(erroTag + QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa + QStringLiteral(" está incorreto."));
        }
    }
    Query t;
    t.sql.assign(sqlTagsCTe());
    // The check does not look at the hash, but the statement contains the placeholder, so it is
    // bound as well.
    t.param(QStringLiteral("hashCSRT")).setAsString(QString());
    t.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    t.open();
    const QString B = erroTag + QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
    const QString R = erroTag + QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
    const QString V = erroTag + QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
    const QString D = erroTag + QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido.");
    if (!t.isEmpty()) {
        // Each cst alias is filled only for its own CST (609 for 00, 613 for 20, 619 for 60), so
        // at most one of these three blocks applies. An amount of zero arrives as "0.00", which is
        // not empty and passes.
        if (!vazio(t, "cst_609")) {
            if (vazio(t, "vBC_610")) falha(B);
            if (vazio(t, "pICMS_611")) falha(R);
            if (vazio(t, "vICMS_612")) falha(V);
        }
        if (!vazio(t, "cst_613")) {
            // The reduction is the one value where zero counts as missing. The comparison is with
            // formatted text, so a rate of 0.004, rounded to "0.00", fails too.
            if (vazio(t, "pRedBC_614") || texto(t, "pRedBC_614") == u"0.00") falha(D);
            if (vazio(t, "vBC_615")) falha(B);
            if (vazio(t, "pICMS_616")) falha(R);
            if (vazio(t, "vICMS_617")) falha(V);
        }
        if (!vazio(t, "cst_619")) {
            if (vazio(t, "vBCSTRet_620")) falha(B);
            if (vazio(t, "vICMSSTRet_621")) falha(V);
            if (vazio(t, "pICMSSTRet_622")) falha(R);
        }
    }
    return ok;
}

} // namespace U_eDoc_TX2CTe
