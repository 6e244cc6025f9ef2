// The NF-e TX2 builder: header, references, billing, export, observation, authorized readers,
// payments and e-mail lines of the document. The item blocks are in U_eDoc_TX2NFe_Itens.cpp.
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"

#include <algorithm>
#include <iterator>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <stdexcept>
#include "fiscal_documents/service/U_eDoc_TX2NFe_SQL.h"
#include "fiscal_documents/service/U_TX2.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_TX2NFe {

using plat::db::Query;
using namespace U_eDoc_TX2NFe_SQL;

namespace {

// Line break inside messages to the user; the stored document is joined with CR LF instead.
const QString kCR = QStringLiteral("\r");

// Ends the build with a message in UTF-8, the encoding that handlers here expect when they read
// what(). Since it does not return, callers need no return after it.
[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

// Writes each row of the query between the group's markers.
void gruposTX2(QStringList& linhas, Query& q, const QString& grupo)
{
    // Expects an opened query and goes back to its first row, so a caller may look at a row
    // beforehand without losing it. No rows means no markers.
    for (q.first(); !q.eof(); q.next()) {
        linhas << QStringLiteral("INCLUIRPARTE=") + grupo;
        U_TX2::adicionarTagsTX2(linhas, q);
        linhas << QStringLiteral("SALVARPARTE=") + grupo;
    }
}

// The one-value look-up of the invoice.
plat::Variant valorNota(const QStringList& sql, double id_nota)
{
    // A missing invoice and a null column both come back as a null value, so each caller supplies
    // its own default. The SQL must name its parameter :id_nota.
    Query q;
    q.sql.assign(sql);
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    q.open();
    return q.isEmpty() ? plat::Variant() : q.field(0).value();
}

// The card brand of the payment groups.
const char* const kBandeiras[] = {"VISA",     "MASTERCARD", "AMERICAN EXPRESS", "SOROCRED",  "DINERS CLUB", "ELO",
                                  "HIPERCARD", "AURA",      "CABAL",            "ALELO",     "BANES CARD",  "CALCARD",
                                  "CREDZ",    "DISCOVER",   "GOODCARD",         "GREENCARD", "HIPER",       "JCB",
                                  "MAIS",     "MAXVAN",     "POLICARD",         "REDECOMPRAS", "SODEXO",    "VALECARD",
                                  "VEROCHEQUE", "VR",       "TICKET"};

// Any letter other than H reads as production, in line with the default letter P used when the
// environment is unknown.
QString nomeAmbiente(const QString& letra)
{
    return letra == u"H" ? QStringLiteral("Homologação") : QStringLiteral("Produção");
}

} // namespace

QString codigoCSRT(const QString& idCSRT)
{
    // Looks for the code first in an environment variable and then in a file, both named after the
    // id. Each failure gives an empty text, which hashCSRTNota turns into an error for the user.
    const QString id = idCSRT.trimmed();
    if (id.isEmpty()) return {};
    // The id becomes part of a variable name and of a file name, so one with a slash, a point or
    // any other sign is refused: "01" passes, "../01" does not.
    for (QChar c : id)
        if (!c.isLetterOrNumber()) return {};
    // For the id "01" the variable is KALVO_CSRT_01. A blank value counts as absent and the search
    // goes on to the file.
    const QByteArray env = qgetenv(("KALVO_CSRT_" + id).toLatin1().constData());
    if (!env.trimmed().isEmpty()) return QString::fromUtf8(env.trimmed());
    // The folder can be set for the station; otherwise it is under the user's home, which makes
    // the code specific to the account that runs the program.
    QString pasta = qEnvironmentVariable("KALVO_CSRT_DIR");
    if (pasta.isEmpty()) pasta = QDir::homePath() + QStringLiteral("/.config/kalvo/csrt");
    const QFileInfo info(QDir(pasta).filePath(id));
    if (!info.isFile()) return {};
    // A code others may read is not a secret any more: it is not used.
    const auto outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One bit for the group or for others is enough to refuse the file: mode 0600 is read, 0640 is
    // not.
    if (info.permissions() & outros) return {};
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Trimming matters because a line break left at the end of the file would enter the hash and
    // change it completely.
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString hashCSRT(const QString& codigo, const QString& chaveAcesso)
{
    // The order is code first, access key second, with nothing between them. The 20 raw bytes of
    // the digest are encoded, not their hexadecimal form, which gives 28 characters.
    const QByteArray dados = (codigo + chaveAcesso).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toBase64());
}

TTX2NFe::TTX2NFe(TContextoTX2NFe contexto) : ctx_(std::move(contexto)) {}

void TTX2NFe::log(const QString& texto, TColor cor) const
{
    // The log callback is optional; without it the message is dropped and the build goes on.
    if (ctx_.log) ctx_.log(texto, cor);
}

QString TTX2NFe::letraAmbiente() const
{
    // Only the first letter counts: "Homologação" gives "H", "Produção" gives "P" and an empty
    // label gives "P". The service status is not asked here, unlike in adicionarPagamentos.
    const QString l = ctx_.ambiente.trimmed();
    return l.isEmpty() ? QStringLiteral("P") : l.left(1).toUpper();
}

// ---- look-ups ----------------------------------------------------------------------------------

QString TTX2NFe::modeloDocumentoNFe(double id_nota)
{
    // The outer join keeps an invoice that has no document model, and the default then applies: no
    // invoice, no model and a blank code all give "55".
    const plat::Variant v = valorNota(
        {QStringLiteral("SELECT M.CODIGO FROM KALVO_NFE.NOTA_FISCAL N, KALVO_FIS.MODELO_DOCUMENTO_EFD M"),
         QStringLiteral(" WHERE N.ID_MODELO_DOCUMENTO_EFD = M.ID_MODELO_DOCUMENTO_EFD (+)"),
         QStringLiteral("   AND N.ID_NOTA_FISCAL = :id_nota")},
        id_nota);
    const QString m = v.isNull() ? QString() : v.toString().trimmed();
    return m.isEmpty() ? QStringLiteral("55") : m;
}

double TTX2NFe::empresaNFe(double id_nota)
{
    const plat::Variant v = valorNota({QStringLiteral("SELECT CODIGO_EMPRESA FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id_nota")}, id_nota);
    // Zero stands for an unknown company.
    return v.isNull() ? 0.0 : v.toDouble();
}

int TTX2NFe::tipoDocumentoNFe(double id_nota)
{
    const plat::Variant v = valorNota({QStringLiteral("SELECT TIPO_DOCUMENTO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id_nota")}, id_nota);
    // A missing type gives 0, so adicionarPagamentos, which looks for type 1, does not treat such
    // an invoice as outgoing and leaves out its intermediary group.
    return v.isNull() ? 0 : int(v.toDouble());
}

QString TTX2NFe::cnpjIntermediadorNFe(double id_nota)
{
    // The intermediary belongs to the order category of the invoice. Without a category, or with
    // one that names no intermediary, the result is empty.
    const plat::Variant v = valorNota(
        {QStringLiteral("SELECT C.CNPJ_INTERMEDIADOR FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CATEGORIA_PEDIDO C"),
         QStringLiteral(" WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND N.ID_NOTA_FISCAL = :id_nota")},
        id_nota);
    return v.isNull() ? QString() : v.toString();
}

QString TTX2NFe::perfilIntermediadorNFe(double id_nota)
{
    const plat::Variant v = valorNota(
        {QStringLiteral("SELECT C.IDENTIFICACAO_PERFIL FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.CATEGORIA_PEDIDO C"),
         QStringLiteral(" WHERE C.SEQUENCIAL_CATEGORIA_PEDIDO = N.CATEGORIA AND N.ID_NOTA_FISCAL = :id_nota")},
        id_nota);
    return v.isNull() ? QString() : v.toString();
}

// ---- batch, carrier rule, storage ----------------------------------------------------------------

double TTX2NFe::gerarNumeroLoteNFe(QStringList& linhas)
{
    // Each call takes a new number from the sequence, even if the batch is not sent afterwards.
    // The cast to an integer keeps all digits in the text: 1234567 as a double would be written
    // "1.23457e+06".
    const double lote = U_KALVO::ProximoSequencial(QStringLiteral("kalvo_nfe.sq_numero_lote"));
    linhas << QStringLiteral("NumLote=") + QString::number(qint64(lote));
    return lote;
}

void TTX2NFe::validarRegraTransportadora(double id_nota)
{
    Query q;
    // The rule itself lives in a database procedure, called in an anonymous block. It reports a
    // violation by raising an error, which is passed on below under a common heading.
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  kalvo_nfe.pkg_nota_fiscal.validaregratransportadora(:id_nota); "),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(QStringLiteral("Problemas na Validação") + kCR + QString::fromUtf8(e.what()));
    }
}

void TTX2NFe::gravarTX2NFe(const TNFe& nfe)
{
    try {
        Query q;
        q.sql.assign({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :tx2"),
                      QStringLiteral(" WHERE ID_NOTA_FISCAL = :id_nota_fiscal")});
        // Each line ends in CR LF, the last one included. The text is bound as a memo because a
        // whole document can outgrow an ordinary string parameter.
        q.param(QStringLiteral("tx2")).setAsMemo(nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(nfe.id_nota);
        q.execSql();
    } catch (const std::exception&) {
        // The text was built and handed over; a failure to keep its copy does not stop the send.
    }
}

// ---- header parameters -------------------------------------------------------------------------

QString TTX2NFe::impressoraEDoc() const
{
    // Chooses the printer from the preferences of the employee whose user name is the one of the
    // database session, compared without regard to case. An empty result means that no printer is
    // named.
    Query q;
    // The preferences are kept per entity, the user's being that of its employee row.
    q.sql.assign({QStringLiteral("SELECT P.UTILIZA_IMPRESSAO_EDOC, P.IMPRESSORA"),
                  QStringLiteral("  FROM KALVO.USUARIO_PREFERENCIAS P, KALVO_RH.FUNCIONARIO F"),
                  QStringLiteral(" WHERE P.ID_ENTIDADE = F.ID_ENTIDADE"),
                  QStringLiteral("   AND UPPER(F.USERNAME) = UPPER(TRIM(USER))")});
    q.open();
    if (q.isEmpty() || q.field(0).isNull()) return {};
    // Use 0 names no printer, and a value above 1 names the stored one. Use 1 depends on the
    // context: with impressoraSemLista it gives none; otherwise it gives the stored printer unless
    // a default one was already chosen.
    const int uso = q.field(0).asInteger();
    if (uso == 0) return {};
    if (ctx_.opcoes.impressoraSemLista) return uso == 1 ? QString() : q.field(1).asString();
    if (uso == 1 && ctx_.impressoraPadraoEscolhida) return {};
    return q.field(1).asString();
}

QString TTX2NFe::hashCSRTNota(double id_nota) const
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT P.ENVIA_HASH_RESP_TECNICO, P.ID_CSRT_RESP_TECNICO, N.CHAVE_ACESSO"),
                  QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_NFE.PARAMETROS P"),
                  QStringLiteral(" WHERE P.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND N.ID_NOTA_FISCAL = :id_nota")});
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    q.open();
    // The hash is sent only when the company's parameter is exactly 1; a missing row, a null or
    // another value gives an empty hash and no error.
    if (q.isEmpty() || q.field(0).isNull() || q.field(0).asInteger() != 1) return {};
    const QString id = q.field(1).asString();
    const QString codigo = codigoCSRT(id);
    // Once the company asks for the hash, a missing code stops the build instead of letting the
    // document go out without it. The message carries the id, so the user knows which code to
    // install.
    if (codigo.isEmpty())
        erro(QStringLiteral("Atenção! O código CSRT do responsável técnico (id ") + id +
             QStringLiteral(") não está configurado nesta estação. Verifique."));
    // The access key is read from the stored invoice, so it has to be generated before the
    // document is built.
    return hashCSRT(codigo, q.field(2).asString());
}

// ---- checks --------------------------------------------------------------------------------------

void TTX2NFe::validarCategoriaEntrada(double id_nota) const
{
    log(QStringLiteral("Validando Categoria da Nota de Entrada"), U_ClienteManager::clBlack);
    Query q;
    q.sql.assign(sqlCategoriaEntrada());
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    q.open();
    // The query looks for the offending category, so a row is the failure and an empty result is
    // the pass. Its first two columns identify the category in the message.
    if (!q.isEmpty())
        erro(QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de "
                            "Estorno(Saída) na Categoria da Nota!") +
             kCR + QStringLiteral("Categoria de Entrada: ") + q.field(0).asString() + u'-' + q.field(1).asString());
    log(QStringLiteral("Categoria da Nota de Entrada Validada!!"), U_ClienteManager::clBlack);
}

// ---- the document --------------------------------------------------------------------------------

void TTX2NFe::montarTX2NFe(TNFe& nfe)
{
    // The parts are written in the order the lines must have: header, references, billing and
    // groups, then items, payments and e-mail. Errors are thrown before anything is stored, so a
    // failed build leaves the earlier text on the invoice.
    const double id = nfe.id_nota;
    QStringList linhas{QStringLiteral("INCLUIR")};

    Query tags;
    tags.sql.assign(sqlTagsNFe());
    // MAX without GROUP BY returns one row even when nothing matches, so the field is read without
    // an isEmpty test; null means that no item has one of the codes. The result is 1 or 0, as the
    // header query takes it.
    auto existe = [&](const char* lista) {
        Query q;
        q.sql.assign({QStringLiteral("SELECT MAX(ID_ITEM_NOTA) FROM KALVO_NFE.ITEM_NOTA"),
                      QStringLiteral(" WHERE ID_NOTA_FISCAL = :id_nota AND CST_ICMS IN (") + QLatin1String(lista) + u')'});
        q.param(QStringLiteral("id_nota")).setAsFloat(id);
        q.open();
        return q.field(0).isNull() ? 0 : 1;
    };
    tags.param(QStringLiteral("existeCST900")).setAsInteger(existe("'900'"));
    // The deferral flag is a parameter of the header; no header field of this layout reads it.
    if (plat::db::Param* p = tags.params.find(QStringLiteral("existeCST51"))) p->setAsInteger(existe("'051', '151', '251'"));
    tags.param(QStringLiteral("existeCSTMonofasica")).setAsInteger(existe("'002', '015', '053'"));
    tags.param(QStringLiteral("impressora_edoc")).setAsString(impressoraEDoc());
    {
        // The same one-row aggregate: a company without sales parameters or without a person type
        // gives 0.
        Query q;
        q.sql.assign({QStringLiteral("SELECT NVL(MAX(VP.NAO_ENVIAR_TRANSP_OP_INTERMUN), 0)"),
                      QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL N, KALVO_FIS.EMPRESA E, KALVO_VEN.PARAMETROS VP"),
                      QStringLiteral(" WHERE E.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND VP.CODIGO_EMPRESA = E.CODIGO_EMPRESA"),
                      QStringLiteral("   AND E.TIPO_PESSOA IS NOT NULL AND N.ID_NOTA_FISCAL = :id_nota")});
        q.param(QStringLiteral("id_nota")).setAsFloat(id);
        q.open();
        tags.param(QStringLiteral("NAO_ENVIA_TRANSP")).setAsInteger(q.field(0).asInteger());
    }
    // All parameters are filled before the query opens. The hash may throw at this point, which
    // stops the build before any line of the header is written.
    tags.param(QStringLiteral("AMBIENTE")).setAsString(letraAmbiente());
    tags.param(QStringLiteral("hashCSRT")).setAsString(hashCSRTNota(id));
    tags.param(QStringLiteral("id_nota")).setAsFloat(id);
    tags.open();

    const QString idA03 = tags.isEmpty() ? QString() : tags.field(QStringLiteral("ID_A03")).asString();
    // The id field carries a three-character prefix before the key: "NFe3521..." gives "3521...".
    // An absent or short value leaves an empty key, and the document is refused.
    nfe.chave_acesso = idA03.mid(3);
    if (nfe.chave_acesso.trimmed().isEmpty())
        erro(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));

    const plat::Variant tipoPessoa = valorNota(
        {QStringLiteral("SELECT E.TIPO_PESSOA FROM KALVO_NFE.NOTA_FISCAL N, KALVO_FIS.EMPRESA E"),
         QStringLiteral(" WHERE E.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND N.ID_NOTA_FISCAL = :id_nota")},
        id);
    // A company with no person type is treated as a legal entity, so the series rule below does
    // not apply to it.
    const bool pessoaFisica = !tipoPessoa.isNull() && tipoPessoa.toString() == u"F";
    for (tags.first(); !tags.eof(); tags.next()) {
        // An entry invoice (type 0) is checked before its header is written, and a bad category
        // throws.
        if (tags.field(QStringLiteral("tpNF_B11")).asString() == u"0") validarCategoriaEntrada(id);
        const QString serie = tags.field(QStringLiteral("serie_B07")).asString().trimmed();
        bool ok = false;
        const int numeroSerie = serie.toInt(&ok);
        // The limits are included: 920 and 969 pass, 919 and 970 do not, and a series that is not
        // a number fails too. Other issuers may use any series.
        if (pessoaFisica && (!ok || numeroSerie < 920 || numeroSerie > 969))
            erro(QStringLiteral("Atenção! Série ") + serie +
                 QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"));
        U_TX2::adicionarTagsTX2(linhas, tags);
        adicionarReferencias(linhas, id);
        adicionarCobranca(linhas, id);
        adicionarGruposDocumento(linhas, id);
    }
    tags.close();

    // Payments must come after the header, because adicionarPagamentos searches the lines already
    // written for the intermediary indicator and may remove that line.
    adicionarItensNFe(linhas, id);
    adicionarPagamentos(linhas, id);
    adicionarEmails(linhas, id);
    linhas << QStringLiteral("SALVAR");
    // The document closes after the e-mail lines and is given to the caller before it is stored,
    // so the caller has the text even if the copy cannot be saved.
    nfe.NFe = linhas;
    gravarTX2NFe(nfe);
}

void TTX2NFe::adicionarReferencias(QStringList& linhas, double id_nota) const
{
    // With the option on, number 33 is cleared at both ends, so no key is carried from one invoice
    // to the next. An exception in between skips the last call, and the first one of the next run
    // makes up for it.
    const bool semRepetir = ctx_.opcoes.referenciasSemRepetir;
    if (semRepetir) U_KALVO::LimpaClausulaIn(33);
    QSet<QString> escritas;
    for (const QStringList& sql : sqlReferencias()) {
        Query q;
        q.sql.assign(semRepetir ? semChavesEscritas(sql) : sql);
        q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
        q.open();
        // Not every reference query needs to have this column; without it the pointer is null and
        // the rows count as having no key.
        plat::db::Field* chave = q.findField(QStringLiteral("refNFe_BA02"));
        for (q.first(); !q.eof(); q.next()) {
            const QString ref = chave && !chave->isNull() ? chave->asString() : QString();
            // A key is written once, whichever query finds it first: if two queries return the
            // same key, the second row is skipped. The local set also catches repeats among rows
            // already fetched. References without a key are not compared and are all written.
            if (semRepetir && !ref.isEmpty()) {
                if (escritas.contains(ref)) continue;
                escritas.insert(ref);
                U_KALVO::InsereClausulaIn(33, plat::Variant(ref));
            }
            linhas << QStringLiteral("INCLUIRPARTE=Nref");
            U_TX2::adicionarTagsTX2(linhas, q);
            linhas << QStringLiteral("SALVARPARTE=Nref");
        }
    }
    if (semRepetir) U_KALVO::LimpaClausulaIn(33);
}

void TTX2NFe::adicionarCobranca(QStringList& linhas, double id_nota) const
{
    Query fatura;
    fatura.sql.assign(sqlFatura());
    fatura.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    fatura.open();
    // Without an invoice-level billing row the instalments are not read either, so the document
    // has no billing at all.
    if (fatura.isEmpty()) return;
    linhas << QStringLiteral("INCLUIRCOBRANCA");
    U_TX2::adicionarTagsTX2(linhas, fatura);
    linhas << QStringLiteral("SALVARCOBRANCA");
    Query dup;
    dup.sql.assign(sqlDuplicatas());
    dup.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    dup.open();
    // Each instalment gets its own block with the same markers as the billing header above it.
    for (dup.first(); !dup.eof(); dup.next()) {
        linhas << QStringLiteral("INCLUIRCOBRANCA");
        U_TX2::adicionarTagsTX2(linhas, dup);
        linhas << QStringLiteral("SALVARCOBRANCA");
    }
}

void TTX2NFe::adicionarGruposDocumento(QStringList& linhas, double id_nota) const
{
    // These two groups are written without markers of their own, right after the header fields,
    // and only from the row the query stands on.
    for (const QStringList& sql : {sqlExportacao(), sqlObsCont()}) {
        Query q;
        q.sql.assign(sql);
        q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
        q.open();
        if (!q.isEmpty()) U_TX2::adicionarTagsTX2(linhas, q);
    }
    Query aut;
    aut.sql.assign(sqlAutorizaXML());
    aut.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    aut.open();
    // The authorized readers repeat, so each row is a group of its own; no rows, no groups.
    gruposTX2(linhas, aut, QStringLiteral("AUTXML"));
}

// ---- payments ------------------------------------------------------------------------------------

void TTX2NFe::adicionarPagamentos(QStringList& linhas, double id_nota) const
{
    // 1. The intermediary indicator as the header wrote it.
    QString enviou = QStringLiteral("0");
    // Finds the line by its field name without regard to case and keeps its position, because step
    // 4 may have to remove it; -1 means the header did not write it. "indIntermed_B25c=1" sets the
    // flag, and any other value leaves it at "0".
    int linhaIndicador = -1;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].startsWith(QStringLiteral("indIntermed_B25c="), Qt::CaseInsensitive)) {
            linhaIndicador = i;
            if (linhas[i].section(u'=', 1) == u"1") enviou = QStringLiteral("1");
        }

    // 2. Environment, company, model and the date of the intermediary note.
    QString ambiente = ctx_.ambiente.trimmed();
    // The status service is asked only when the screen has no label, and production is assumed
    // when that gives nothing either.
    if (ambiente.isEmpty() && ctx_.ambienteStatusServico) ambiente = ctx_.ambienteStatusServico().trimmed();
    const QString letra = ambiente.isEmpty() ? QStringLiteral("P") : ambiente.left(1).toUpper();
    const double empresa = empresaNFe(id_nota);
    const QString modelo = modeloDocumentoNFe(id_nota);
    const bool saida = tipoDocumentoNFe(id_nota) == 1;
    plat::DateTime dataNota{0.0};
    bool temDataNota = false;
    {
        Query q;
        // Selecting from DUAL gives exactly one row, so the field is read directly. A null date
        // means the database knows no start date for this company, model and environment, and the
        // date rules below then behave as if the note were not in force.
        q.sql.assign({QStringLiteral("SELECT KALVO_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, :VERSAO, :AMBIENTE) DATA_VIGENCIA FROM DUAL")});
        q.param(QStringLiteral("CODTECNICO")).setAsString(QStringLiteral("2020.006"));
        q.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
        q.param(QStringLiteral("MODELO_DOCUMENTO")).setAsString(modelo);
        q.param(QStringLiteral("VERSAO")).setAsFloat(1);
        q.param(QStringLiteral("AMBIENTE")).setAsString(letra);
        q.open();
        temDataNota = !q.field(0).isNull();
        if (temDataNota) dataNota = q.field(0).asDateTime();
    }
    const QString cnpjIntermed = cnpjIntermediadorNFe(id_nota);
    const plat::DateTime hoje = plat::DateTime::now();

    // Captures by reference, so it sends the flag as it stands at the moment of the call; the
    // change made to it in step 4 reaches the second query.
    auto parametros = [&](Query& q) {
        q.param(QStringLiteral("ENVIOU_B25C")).setAsString(enviou);
        q.param(QStringLiteral("CNPJ_INTERMED")).setAsString(cnpjIntermed);
        q.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
        q.param(QStringLiteral("MODELO")).setAsString(modelo);
        q.param(QStringLiteral("AMBIENTE")).setAsString(letra);
        q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    };
    // Codes 16 to 19 before their date: the invoice goes back to typing and the build stops.
    auto validarCodigo = [&](Query& q) {
        // Looks only at the row the query stands on, which is why it is called after first().
        if (q.isEmpty()) return;
        const int codigo = q.field(QStringLiteral("TPAG_YA02")).asString().toInt();
        // With a start date of tomorrow, code 17 stops the build, while 15 and 20 pass. A code
        // that is not a number reads as 0 and passes, as does any code when there is no date.
        if (codigo < 16 || codigo > 19 || !temDataNota || !(hoje < dataNota)) return;
        log(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia ") +
                dataNota.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")) + QStringLiteral(" para o ambiente de ") +
                nomeAmbiente(letra) + u'.',
            U_ClienteManager::clRed);
        // The reason was already logged in red, so the build ends without a second message.
        // Returning the invoice to typing is optional, the stop is not.
        if (ctx_.setarNFeDigitacao) ctx_.setarNFeDigitacao(id_nota);
        plat::abortSilently();
    };
    // Writes the intermediary group with the flag of that moment; the callers decide whether the
    // document may have it.
    auto grupoYB = [&]() {
        Query yb;
        yb.sql.assign(sqlParteYB());
        yb.param(QStringLiteral("ENVIOU_B25C")).setAsString(enviou);
        yb.param(QStringLiteral("CNPJ_INTERMED")).setAsString(cnpjIntermed);
        yb.param(QStringLiteral("PERFIL")).setAsString(perfilIntermediadorNFe(id_nota));
        yb.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
        yb.open();
        gruposTX2(linhas, yb, QStringLiteral("YB"));
    };

    // 3. A card sale.
    Query cartao;
    // The brands are copied so that the option below changes this call alone and not the shared
    // table. The array and its size go to the query together.
    const char* bandeiras[std::size(kBandeiras)];
    std::copy(std::begin(kBandeiras), std::end(kBandeiras), bandeiras);
    // Position 2 is AMERICAN EXPRESS in the table, so a brand inserted before it would be the one
    // replaced. The option exists to reproduce another spelling exactly and must be kept as it
    // stands.
    if (ctx_.opcoes.bandeiraAmexComoNoComponente) bandeiras[2] = "AMEREICAN EXPRESS";
    cartao.sql.assign(sqlPagamentoCartao(bandeiras, int(std::size(bandeiras))));
    parametros(cartao);
    cartao.open();
    // A card row settles the payments: the groups are written and the method returns, so the other
    // payments are not read and the indicator line stays as the header wrote it.
    if (!cartao.isEmpty()) {
        cartao.first();
        validarCodigo(cartao);
        gruposTX2(linhas, cartao, QStringLiteral("YA"));
        // The intermediary group needs all of these: the flag at 1, an outgoing invoice, and a
        // start date that is known and already reached.
        if (enviou == u"1" && saida && temDataNota && !(hoje < dataNota)) grupoYB();
        return;
    }

    // 4. Other payments.
    const plat::DateTime corte = plat::DateTime::encode(2021, 1, 1);
    // The indicator is withdrawn when the note has no date, a date up to 1 January 2021 at
    // midnight, or one the server's clock has not reached. A date of 5 April 2021 that has passed
    // keeps it; 1 December 2020 removes it. The flag is reset as well, so the query and the group
    // below agree with the text.
    if (!temDataNota || !(dataNota > corte) || U_KALVO::DataHoraServidor() < dataNota) {
        if (linhaIndicador >= 0) linhas.removeAt(linhaIndicador);
        enviou = QStringLiteral("0");
    }
    Query parte;
    parte.sql.assign(sqlParteNFe());
    parametros(parte);
    parte.open();
    // The row must be current before its code is checked; the group writer rewinds again
    // afterwards.
    parte.first();
    validarCodigo(parte);
    gruposTX2(linhas, parte, QStringLiteral("YA"));
    // No date test is needed here, since the flag is still 1 only if the note passed the test
    // above.
    if (enviou == u"1" && saida) grupoYB();
}

// ---- e-mail ------------------------------------------------------------------------------------

QStringList TTX2NFe::linhasEmailNota(double id_nota, QChar separador, const QString& assunto, const QString& texto)
{
    // Joins the addresses of one query with the caller's separator and skips blank ones, so a
    // party whose addresses are all blank counts as having none.
    auto lista = [&](const QStringList& sql) {
        Query q;
        q.sql.assign(sql);
        q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
        q.open();
        QStringList emails;
        for (q.first(); !q.eof(); q.next())
            if (!q.field(0).asString().trimmed().isEmpty()) emails << q.field(0).asString().trimmed();
        return emails.join(separador);
    };
    const QString destinatarios = lista(
        {QStringLiteral("SELECT EE.EMAIL FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.ENTIDADE_EMAIL EE"),
         QStringLiteral(" WHERE EE.ID_ENTIDADE = N.ID_ENTIDADE_DEST AND EE.TIPO_MAIL = 'FA' AND N.ID_NOTA_FISCAL = :id_nota"),
         QStringLiteral(" ORDER BY EE.ID_ENTIDADE_EMAIL")});
    const QString transportadora = lista(
        {QStringLiteral("SELECT EE.EMAIL FROM KALVO_NFE.NOTA_FISCAL N, KALVO_VEN.TRANSPORTADORA T, KALVO_VEN.ENTIDADE_EMAIL EE"),
         QStringLiteral(" WHERE T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA AND EE.ID_ENTIDADE = T.ID_ENTIDADE"),
         QStringLiteral("   AND EE.TIPO_MAIL = 'FA' AND N.ID_NOTA_FISCAL = :id_nota"),
         QStringLiteral(" ORDER BY EE.ID_ENTIDADE_EMAIL")});
    QStringList linhas;
    // The empty list tells the callers that there is nobody to write to, so no subject or body is
    // produced.
    if (destinatarios.isEmpty() && transportadora.isEmpty()) return linhas;
    // With both parties the recipient is addressed and the carrier is put in the copy line. With
    // only one of them, that one becomes the addressee, so the carrier alone still receives the
    // document: "EmailDestinatario=" is present in both cases.
    if (!destinatarios.isEmpty() && !transportadora.isEmpty()) {
        linhas << QStringLiteral("EmailDestinatario=") + destinatarios << QStringLiteral("EmailCCo=") + transportadora;
    } else {
        linhas << QStringLiteral("EmailDestinatario=") + (destinatarios.isEmpty() ? transportadora : destinatarios);
    }
    const plat::Variant numero =
        valorNota({QStringLiteral("SELECT NOTA_FISCAL FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id_nota")}, id_nota);
    // The number follows the caller's subject directly, so the subject has to bring its own
    // separator, as in "NOTA FISCAL ELETRÔNICA : 123". A missing number leaves the subject without
    // one.
    linhas << QStringLiteral("Assunto=") + assunto + (numero.isNull() ? QString() : numero.toString())
           << QStringLiteral("Texto=") + texto;
    return linhas;
}

void TTX2NFe::adicionarEmails(QStringList& linhas, double id_nota) const
{
    // Addresses are separated by a comma here and by a semicolon in the service invoice, which
    // uses the same routine.
    const QStringList email = linhasEmailNota(id_nota, u',', QStringLiteral("NOTA FISCAL ELETRÔNICA : "),
                                              QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "));
    if (email.isEmpty()) return;
    // The request to attach the PDF goes out only together with addresses; the service invoice
    // does not add this line.
    linhas << email << QStringLiteral("AnexaPDF=1");
}

} // namespace U_eDoc_TX2NFe
