/*
 * Sends electronic sales receipts to a SAT service over HTTP, looks them up, cancels and prints
 * them, and records the outcome on the receipt's database row. Each TSAT loads its settings from
 * the database when constructed, and the instances share one TF_SAT that holds the HTTP client and
 * the queries and lives until the last of them is destroyed. Sending builds a tagged text from the
 * tag queries, posts it, stores the text, then looks the receipt up and prints it. Replies are
 * delimited text; the lerRetorno methods copy them into member fields that later steps read, so a
 * lookup must come before the row's situation is updated.
 */
#include "fiscal_dialogs/U_SAT.h"

#include <stdexcept>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include "fiscal_dialogs/Configuracao.h"
#include "fiscal_dialogs/U_SAT_Consultas.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "frame/Rotinas.h"
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

namespace U_SAT {

using plat::u;

// Created by the first TSAT constructed and set back to null by liberarHolder, so it is valid only
// while some TSAT exists. Since its queries and HTTP client are shared, a value needed later must
// be copied into the TSAT before another instance reopens the query.
TF_SAT* F_SAT = nullptr;

namespace {

// Clients sharing the holder; the last one to go frees it.
int clientesVivos = 0;

// The noreturn mark lets enviarCFESat end in a catch block without returning a value. The message
// is stored as UTF-8, which textoDe reads back, so accents survive a catch and rethrow.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString campo(plat::db::DataSet& q, const char* nome) { return q.field(QLatin1String(nome)).asString(); }

// Fifteen significant digits print a whole id of up to 15 digits without an exponent: 1234567
// gives "1234567".
QString idComoTexto(double id) { return QString::number(id, 'g', 15); }

// Must run exactly once for each increment of clientesVivos: from the destructor, or from a
// constructor's catch block. With two clients, the first call only lowers the count to 1; the
// second closes the queries and deletes the holder. The test for a positive count keeps it from
// going below zero.
void liberarHolder()
{
    if (clientesVivos > 0 && --clientesVivos == 0 && F_SAT) {
        F_SAT->fecharConsultas();
        delete F_SAT;
        F_SAT = nullptr;
    }
}

} // namespace

// ---- TF_SAT ----

TF_SAT::TF_SAT()
{
    setObjectName(QStringLiteral("F_SAT"));
    IdHTTP1.setTimeout(fiscal_dialogs::configuracao::milissegundos("KALVO_SAT_TIMEOUT_MS", 60000));
    // The bodies TSAT posts have already gone through Rotinas::CodificaURL, so the client is told
    // not to encode them as form fields itself.
    IdHTTP1.setEncodeFormFields(false);
    Q_PDV_CUPOM.setObjectName(QStringLiteral("Q_PDV_CUPOM"));
    Q_PDV_CUPOM_DBE.setObjectName(QStringLiteral("Q_PDV_CUPOM_DBE"));
    Q_PARAMETRO_PDV.setObjectName(QStringLiteral("Q_PARAMETRO_PDV"));
    Q_TagsSAT.setObjectName(QStringLiteral("Q_TagsSAT"));
    Q_TagsSatItem.setObjectName(QStringLiteral("Q_TagsSatItem"));
    Q_TagsRecebCupom.setObjectName(QStringLiteral("Q_TagsRecebCupom"));
    // Both receipt queries get the same SQL; the first TSAT constructor chooses between them by
    // connection type.
    Q_PDV_CUPOM.sql.assign(consultas::cupom());
    Q_PDV_CUPOM_DBE.sql.assign(consultas::cupom());
    Q_PARAMETRO_PDV.sql.assign(consultas::parametroPdv());
    Q_TagsSAT.sql.assign(consultas::tagsSat());
    Q_TagsSatItem.sql.assign(consultas::tagsSatItem());
    Q_TagsRecebCupom.sql.assign(consultas::tagsRecebCupom());
}

// Appends one NAME=value line per field of the current row, in the order of the select list, so
// the SQL's column order is the order of the tags. A column named FIM ends the list, and columns
// after it can serve other purposes. Null fields give no line, while an empty value that is not
// null still gives "NAME=".
void TF_SAT::GerarTags(QStringList& arquivo, plat::db::DataSet& Q_Tags)
{
    for (int i = 0; i < Q_Tags.fieldCount(); ++i) {
        plat::db::Field& f = Q_Tags.field(i);
        if (f.fieldName().compare(QLatin1String("FIM"), Qt::CaseInsensitive) == 0) break;
        if (f.isNull()) continue;
        arquivo.append(f.fieldName() + QLatin1Char('=') + Rotinas::JuntaLinhas(ReplaceCaracteres(f.asString())).trimmed());
    }
}

QString TF_SAT::ReplaceCaracteres(const QString& value)
{
    // The two strings pair up by position and must stay the same length: a character added to one
    // needs its partner at the same index in the other. Characters not listed pass unchanged. "Nº
    // 5 São" becomes "N. 5 Sao".
    static const QString de = u("áàâãéèêëíìîóòôõúùûüçÁÀÂÃÉÈÊËÍÌÎÓÒÔÕÚÙÛÜÇºª");
    static const QString para = QStringLiteral("aaaaeeeeiiioooouuuucAAAAEEEEIIIOOOOUUUUC..");
    QString r = value;
    for (QChar& c : r) {
        const qsizetype i = de.indexOf(c);
        if (i >= 0) c = para.at(i);
    }
    return r;
}

void TF_SAT::fecharConsultas()
{
    Q_PDV_CUPOM.close();
    Q_PDV_CUPOM_DBE.close();
    Q_PARAMETRO_PDV.close();
    Q_TagsSAT.close();
    Q_TagsSatItem.close();
    Q_TagsRecebCupom.close();
}

// ---- TSAT ----

TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao, plat::db::Database* conexaoPDV)
    : idCupom_(id_cupom), pdv_(tipoConexao == TTipoConexao::tcDBE ? conexaoPDV : nullptr)
{
    // Checked before the holder is touched, so a throw here has no count to undo.
    if (tipoConexao == TTipoConexao::tcDBE && !conexaoPDV)
        falha(u("A conexão do PDV não foi informada."));
    if (!F_SAT) F_SAT = new TF_SAT();
    ++clientesVivos;
    // The client is already counted here, and C++ does not run the destructor of an object whose
    // constructor throws. The catch block therefore has to release the holder itself.
    try {
        plat::db::Query& q = tipoConexao == TTipoConexao::tcDBE ? F_SAT->Q_PDV_CUPOM : F_SAT->Q_PDV_CUPOM_DBE;
        q.close();
        q.setDatabase(conexao());
        q.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
        q.open();
        FPortaSat = campo(q, "SAT_PORTA");
        FIpSat = campo(q, "SAT_IP");
        // A null PDV number is stored as 0.
        FSequencialPDV = q.field(QStringLiteral("SEQUENCIAL_PDV")).isNull() ? 0 : q.field(QStringLiteral("SEQUENCIAL_PDV")).asFloat();
        FNumeroCupom = campo(q, "NUMERO_CUPOM");
        FDelimitador = campo(q, "SAT_DELIMITADOR");
        FNomeImpressora = campo(q, "NFCE_IMPRESSORA");
        FSerie = campo(q, "SAT_SERIE");
        FFormaImpressao = campo(q, "FORMA_IMPRESSAO");
        const QString cnpjSoftwareHouse = campo(q, "CNPJ_SOFTWARE_HOUSE");
        const QString versao = campo(q, "SAT_VERSAO");
        const QString modelo = campo(q, "SAT_ID_MODELO_DOCUMENTO");
        const QString assinatura = campo(q, "SAT_SIGN_AC");
        const bool informado = campo(q, "INFORMADO_CLIENTE") == QLatin1String("1");
        const QString uf = campo(q, "CLI_UF"), municipio = campo(q, "CLI_MUNI"), bairro = campo(q, "CLI_BAIRRO"),
                      endereco = campo(q, "CLI_END");
        FIdCupom = idComoTexto(id_cupom);

        // Missing settings stop the construction, so the error appears before anything is sent.
        // The software house CNPJ, version, document model and signature are only tested for
        // presence here and not kept in the object.
        if (FPortaSat.isEmpty() || FIpSat.isEmpty())
            falha(u("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."));
        if (FDelimitador.isEmpty())
            falha(u("O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na "
                    "kalvo_pdv.parametros campo sat_delimitador."));
        if (cnpjSoftwareHouse.isEmpty()) falha(u("O CNPJ da Software House não está parametrizado."));
        if (versao.isEmpty()) falha(u("A versão do SAT utilizado não está parametrizada."));
        if (modelo.isEmpty()) falha(u("O modelo de documento utilizado para o SAT não está parametrizado."));
        if (assinatura.isEmpty()) falha(u("A assinatura do SAT não está parametrizada."));
        // The address is required only when the receipt names its client (INFORMADO_CLIENTE is
        // "1"); an anonymous sale passes without it.
        if (informado) {
            if (uf.isEmpty())
                falha(u("A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."));
            if (municipio.isEmpty())
                falha(u("O município do cliente não foi informado. Por favor verifique se o município está informado no "
                        "cadastro do cliente."));
            if (bairro.isEmpty())
                falha(u("O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro "
                        "do cliente."));
            if (endereco.isEmpty())
                falha(u("O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no "
                        "cadastro do cliente."));
        }
    } catch (...) {
        // A client that could not be made leaves no holder behind it.
        liberarHolder();
        throw;
    }
}

// Builds a client from a PDV's parameters without a receipt. It loads what printing needs but
// neither FIdCupom nor FDelimitador, and campos refuses an empty delimiter, so replies that must
// be split cannot be read through it. A null connection is accepted and leads conexao to the main
// database.
TSAT::TSAT(double sequencialPDV, plat::db::Database* conexaoPDV) : pdv_(conexaoPDV)
{
    if (!F_SAT) F_SAT = new TF_SAT();
    ++clientesVivos;
    try {
        plat::db::Query& q = F_SAT->Q_PARAMETRO_PDV;
        q.close();
        q.setDatabase(conexao());
        q.param(QStringLiteral("SEQUENCIAL_PDV")).setAsFloat(sequencialPDV);
        q.open();
        FPortaSat = campo(q, "SAT_PORTA");
        FIpSat = campo(q, "SAT_IP");
        FSequencialPDV = sequencialPDV;
        FNomeImpressora = campo(q, "NFCE_IMPRESSORA");
        FSerie = campo(q, "SAT_SERIE");
        FFormaImpressao = campo(q, "FORMA_IMPRESSAO");
        if (FPortaSat.isEmpty() || FIpSat.isEmpty())
            falha(u("Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."));
    } catch (...) {
        liberarHolder();
        throw;
    }
}

TSAT::~TSAT() { liberarHolder(); }

// Returns the PDV connection when one was kept, otherwise the one registered as Data_Base, and
// throws rather than return null. The receipt constructor keeps its connection argument only for
// tcDBE, so for other types a connection passed in is ignored.
plat::db::Database* TSAT::conexao() const
{
    if (pdv_) return pdv_;
    plat::db::Database* db = plat::db::Database::find(QStringLiteral("Data_Base"));
    if (!db) falha(u("A conexão com o banco de dados não está disponível."));
    return db;
}

// Also the reference against which ImprimirCFE compares the host and port of the PDF address. Both
// constructors reject an empty host or port.
QString TSAT::baseUrl() const { return QStringLiteral("http://") + FIpSat + QLatin1Char(':') + FPortaSat; }

// Sets the login cookie on the shared HTTP client. Each method that talks to the service calls it
// before its first request, and a new one must do the same. A missing password throws before
// anything goes out.
void TSAT::preparaHttp()
{
    using fiscal_dialogs::configuracao::protegido;
    using fiscal_dialogs::configuracao::valor;
    const QString senha = protegido("KALVO_SAT_SENHA", "sat-password");
    if (senha.isEmpty())
        falha(u("A senha do serviço SAT não está configurada (KALVO_SAT_SENHA, KALVO_SAT_SENHA_FILE ou "
                "~/.config/kalvo/sat-password)."));
    F_SAT->IdHTTP1.setCustomHeaders(QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + valor("KALVO_SAT_CNPJ")
                                    + QStringLiteral("&grupo=") + valor("KALVO_SAT_GRUPO") + QStringLiteral("&usuario=")
                                    + valor("KALVO_SAT_USUARIO") + QStringLiteral("&senha=") + senha + QLatin1Char(';'));
}

QStringList TSAT::campos(const QString& retorno) const
{
    // An empty delimiter needs its own test: contains would find it in any text, and split would
    // cut between characters. A reply without the delimiter is refused as well, so a reply of a
    // single field counts as an error.
    if (FDelimitador.isEmpty() || !retorno.contains(FDelimitador))
        falha(u("O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do "
                "Delimitador configurado no NeverStop, por favor verifique."));
    return retorno.split(FDelimitador);
}

namespace {
// Field numbers start at 1, and a field past the end reads as empty instead of failing. For "a;b"
// split at ";", field 2 is "b" and field 3 is empty.
QString em(const QStringList& c, int n) { return n - 1 < c.size() ? c.at(n - 1) : QString(); }
// The text after the delimiter that ends field n - 1.
QString resto(const QStringList& c, int n, const QString& d) { return c.mid(n - 1).join(d); }
} // namespace

// Fields are protocol, key, status and description. The description takes everything from field 4
// on, rejoined, so delimiters inside it survive: with ";", "1;CFe9;06000;ok;done" gives the
// description "ok;done".
void TSAT::lerRetornoEnvio(const QString& retorno)
{
    const QStringList c = campos(retorno);
    FProtocolo = em(c, 1);
    FChave = em(c, 2);
    FStat = em(c, 3);
    FDescricao = resto(c, 4, FDelimitador);
}

// This reply has no key field, so the status is the second field and not the third as after a
// send. FChave keeps its earlier value.
void TSAT::lerRetornoCancelamento(const QString& retorno)
{
    const QStringList c = campos(retorno);
    FProtocolo = em(c, 1);
    FStat = em(c, 2);
    FDescricao = resto(c, 3, FDelimitador);
}

void TSAT::lerRetornoConsultaSAT(const QString& retorno)
{
    const QStringList c = campos(retorno);
    FChave = em(c, 1);
    FStat = em(c, 3);
    // Dashes are dropped so that dates with and without them read alike: "2024-03-15" becomes
    // "20240315" and then "15/03/2024". A missing date gives "//", which atualizarSituacaoCupom
    // rejects when it has to store the authorisation date.
    const QString data = QString(em(c, 5)).remove(QLatin1Char('-'));
    FDataEmissao = data.mid(6, 2) + QLatin1Char('/') + data.mid(4, 2) + QLatin1Char('/') + data.mid(0, 4);
    FHoraEmissao = em(c, 6);
    FNumeroCupomConsulta = em(c, 7);
    // Replaces the number loaded from the database with the one the service reports.
    FNumeroCupom = FNumeroCupomConsulta;
    FDescricao = em(c, 10);
}

// Turns a reply containing "EXCEPTION", in any case, into a thrown error. The message starts at
// the third field: with ";", "EXCEPTION;X;no paper" throws " no paper". An empty reply passes, so
// callers that need content test for it separately.
void TSAT::verificarExcecaoSAT(const QString& retorno) const
{
    if (!retorno.toUpper().contains(QLatin1String("EXCEPTION"))) return;
    const QStringList c = FDelimitador.isEmpty() ? QStringList{retorno} : retorno.split(FDelimitador);
    falha(QLatin1Char(' ') + c.mid(2).join(FDelimitador));
}

void TSAT::gravarTX2Cupom(const QString& tx2)
{
    try {
        plat::db::Query q(conexao());
        // The block commits by itself, so the stored text survives any later failure of the send.
        // The commit also ends whatever transaction is open on that connection.
        q.sql.assign({QStringLiteral("BEGIN"),
                      QStringLiteral("  UPDATE KALVO_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM;"),
                      QStringLiteral("  COMMIT;"), QStringLiteral("END;")});
        q.param(QStringLiteral("TXT2")).setAsString(tx2);
        q.param(QStringLiteral("ID_CUPOM")).setAsFloat(idCupom_);
        q.execSql();
    } catch (const std::exception& e) {
        falha(u("Erro ao atualizar o TX2!") + QLatin1Char('\n') + textoDe(e));
    }
}

// Writes the situation, key, number and series of the last lookup, so lerRetornoConsultaSAT must
// have filled the fields first. The row changes only when its situation differs, with null read as
// a blank: repeating a lookup that again gives "A" updates nothing.
void TSAT::atualizarSituacaoCupom(const QString& situacao)
{
    // An empty situation matches no row (the row's situation never differs from nothing).
    if (situacao.isEmpty()) return;
    try {
        plat::db::Query q(conexao());
        QStringList s{QStringLiteral("BEGIN"),
                      QStringLiteral("  UPDATE KALVO_PDV.CUPOM"),
                      QStringLiteral("     SET SITUACAO = :SITUACAO,"),
                      QStringLiteral("         CHAVE_ACESSO = :CHAVE_ACESSO,"),
                      QStringLiteral("         NUMERO_DOCUMENTO = :NUMERO_DOCUMENTO,")};
        const bool autorizado = situacao == QLatin1String("A");
        if (autorizado) {
            // NVL keeps an authorisation date already on the row. The parameter exists in the SQL
            // only in this case, so the binding further down has to stay under the same condition.
            s << QStringLiteral("         DATA_AUTORIZACAO = NVL(DATA_AUTORIZACAO, :DATA_AUTORIZACAO),");
        }
        s << QStringLiteral("         SERIE_NFE = :SERIE_NFE")
          << QStringLiteral("   WHERE ID_CUPOM = :ID_CUPOM")
          << QStringLiteral("     AND NVL(SITUACAO, ' ') <> :SITUACAO_NOVA;")
          << QStringLiteral("  COMMIT;") << QStringLiteral("END;");
        q.sql.assign(s);
        q.param(QStringLiteral("SITUACAO")).setAsString(situacao);
        q.param(QStringLiteral("CHAVE_ACESSO")).setAsString(FChave);
        q.param(QStringLiteral("NUMERO_DOCUMENTO")).setAsString(FNumeroCupomConsulta);
        if (autorizado) {
            const QDateTime quando = QDateTime::fromString(FDataEmissao + QLatin1Char(' ') + FHoraEmissao,
                                                           QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            // Date and time come from the service's text, so they are checked before being bound;
            // "15/03/2024 10:20:30" is the accepted form.
            if (!quando.isValid())
                falha(QStringLiteral("'%1 %2' não é uma data e hora válida.").arg(FDataEmissao, FHoraEmissao));
            q.param(QStringLiteral("DATA_AUTORIZACAO")).setAsDateTime(plat::DateTime::fromQt(quando));
        }
        q.param(QStringLiteral("SERIE_NFE")).setAsString(FSerie);
        q.param(QStringLiteral("ID_CUPOM")).setAsFloat(idCupom_);
        q.param(QStringLiteral("SITUACAO_NOVA")).setAsString(situacao);
        q.execSql();
    } catch (const std::exception& e) {
        falha(u("Falha ao atualizar o cupom! ") + textoDe(e));
    }
}

// Fills rCFe.NFCe in place with the lines to send: header tags, one INCLUIRITEM to SALVARITEM
// group per item, one PAGAMENTO part per payment, then SALVAR. The integration id comes from this
// object while the queries filter by rCFe.id_NFCe, so both must name the same receipt. After a
// failure the list may hold only part of the lines.
void TSAT::GerarTX2Sat(int, TNFCe& rCFe, plat::db::DataSet* q_Parametros, QObject*)
{
    QStringList& tx2 = rCFe.NFCe;
    try {
        tx2 = QStringList{QStringLiteral("Formato=tx2"), QStringLiteral("IdIntegracao=") + FIdCupom, QStringLiteral("INCLUIR")};
        // Closing first lets a shared query be pointed at this client's connection and receipt,
        // even if an earlier failure left it open.
        auto abre = [&](plat::db::Query& q) {
            q.close();
            q.setDatabase(conexao());
            q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(rCFe.id_NFCe);
            q.open();
        };
        abre(F_SAT->Q_TagsSAT);
        if (!F_SAT->Q_TagsSAT.isEmpty()) F_SAT->GerarTags(tx2, F_SAT->Q_TagsSAT);
        plat::db::Query& itens = F_SAT->Q_TagsSatItem;
        abre(itens);
        for (itens.first(); !itens.eof(); itens.next()) {
            tx2.append(QStringLiteral("INCLUIRITEM"));
            F_SAT->GerarTags(tx2, itens);
            tx2.append(QStringLiteral("SALVARITEM"));
        }
        itens.close();
        plat::db::Query& receb = F_SAT->Q_TagsRecebCupom;
        abre(receb);
        for (receb.first(); !receb.eof(); receb.next()) {
            tx2.append(QStringLiteral("INCLUIRPARTE=PAGAMENTO"));
            F_SAT->GerarTags(tx2, receb);
            tx2.append(QStringLiteral("SALVARPARTE=PAGAMENTO"));
        }
        receb.close();
        // The printer line is added only for form "E" with a printer named; without a parameter
        // set it is left out.
        if (q_Parametros && campo(*q_Parametros, "FORMA_IMPRESSAO") == QLatin1String("E")
            && !campo(*q_Parametros, "NFCE_IMPRESSORA").isEmpty())
            tx2.append(QStringLiteral("Impressora=") + campo(*q_Parametros, "NFCE_IMPRESSORA"));
        tx2.append(QStringLiteral("SALVAR"));
    } catch (const std::exception& e) {
        F_SAT->Q_TagsSAT.close();
        falha(textoDe(e));
    }
    F_SAT->Q_TagsSAT.close();
}

// The steps depend on their order: the text is built and posted, then stored, and only then is the
// reply judged. After status 06000 the lookup updates the database row and refreshes FChave, which
// the printing uses. Errors from the lookup and from printing get the same wrapper message as a
// failed send, so an exception from here does not prove that the service refused the receipt.
TRetornoManager TSAT::enviarCFESat(int vExisteCST900, TNFCe& rCFe, plat::db::DataSet* q_Parametros, QObject* mmFita)
{
    try {
        GerarTX2Sat(vExisteCST900, rCFe, q_Parametros, mmFita);
        // Lines are joined with CR LF, the last one included, and the same text is both posted and
        // stored.
        const QString texto = rCFe.NFCe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        preparaHttp();
        QString retorno;
        try {
            retorno = F_SAT->IdHTTP1.postRaw(baseUrl() + QStringLiteral("/ManagerAPIWeb/nfce/envia"),
                                             Rotinas::CodificaURL(texto), "text/html");
        } catch (const std::exception&) {
            gravarTX2Cupom(texto);   // the text sent is kept whatever came back
            throw;
        }
        gravarTX2Cupom(texto);
        // Comes before the field parsing so that an error reply is reported with its own message
        // and not as a wrong status.
        verificarExcecaoSAT(retorno);
        if (retorno.isEmpty()) falha(u("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT"));
        lerRetornoEnvio(retorno);
        if (FStat != QLatin1String("06000")) falha(u("Problema ao Enviar CFe ao SAT: ") + retorno);
        TRetornoManager r = ConsultarCFeSAT();
        ImprimirCFE(FChave);
        return r;
    } catch (const std::exception& e) {
        falha(u("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.") + QLatin1Char('\n') + textoDe(e));
    }
}

// Finds the receipt by the integration id GerarTX2Sat wrote into the sent text, then brings the
// database row into line with the answer.
TRetornoManager TSAT::ConsultarCFeSAT()
{
    preparaHttp();
    const QString retorno = F_SAT->IdHTTP1.get(
        baseUrl() + QStringLiteral("/ManagerAPIWeb/nfce/consultaoffline?consulta=sat&filtro=idintegracao=") + FIdCupom);
    if (retorno.isEmpty()) falha(u("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"));
    // Tested before the reply is split, and thrown as its own type so that a caller can tell an
    // absent receipt from other failures.
    if (retorno.toUpper().contains(QLatin1String("NENHUM REGISTRO FOI ENCONTRADO")))
        throw TRegistroNaoEncontrado(u("O Cupom Consultado não foi encontrado no SAT.").toStdString());
    verificarExcecaoSAT(retorno);
    lerRetornoConsultaSAT(retorno);
    TRetornoManager r;
    r.numero_documento = FNumeroCupomConsulta;
    r.chaveAcesso = FChave;
    // Status 06000 maps to "A" and 07000 to "C". For another status the situation stays empty,
    // atualizarSituacaoCupom then returns without writing, and the caller receives only the number
    // and key.
    if (FStat == QLatin1String("06000")) {
        r.situacao = QStringLiteral("A");
        r.codigoRetorno = QStringLiteral("100");
        r.descricaoRetorno = u("Autorizado o uso da CFe pelo SAT.");
    } else if (FStat == QLatin1String("07000")) {
        r.situacao = QStringLiteral("C");
        r.codigoRetorno = QStringLiteral("101");
        r.descricaoRetorno = u("Cancelamento Homologado pelo SAT.");
    }
    atualizarSituacaoCupom(r.situacao);
    return r;
}

// Asks the service to cancel and reports the result without touching the database; ConsultarCFeSAT
// is what writes a cancellation to the row. A refusal does not throw: the caller must check for
// situacao "C", since a refusal returns it empty with the status and reason in the description.
TRetornoManager TSAT::CancelarCFESAT(const QString& Chave_Acesso, const QString&)
{
    preparaHttp();
    const QString retorno = F_SAT->IdHTTP1.postRaw(baseUrl() + QStringLiteral("/ManagerAPIWeb/nfce/cancela"),
                                                   Rotinas::CodificaURL(QStringLiteral("chavenota=") + Chave_Acesso),
                                                   "text/html");
    verificarExcecaoSAT(retorno);
    lerRetornoCancelamento(retorno);
    TRetornoManager r;
    if (FStat == QLatin1String("07000")) {
        r.situacao = QStringLiteral("C");
        r.descricaoRetorno = FDescricao;
    } else {
        r.situacao.clear();
        r.descricaoRetorno = QStringLiteral("\n Problema ao Cancelar CFe pelo SAT. \n") + FStat + QStringLiteral(": ") + FDescricao;
    }
    return r;
}

// With form "E" the service prints by itself and its reply is returned. With another form the
// service returns the address of a PDF, which is downloaded, checked and printed from this
// machine, and that address reply is returned.
QString TSAT::ImprimirCFE(const QString& chaveAcesso)
{
    preparaHttp();
    if (FFormaImpressao != QLatin1String("E")) {
        // The PDF's file is named by the key, which must be a CF-e key (digits after "CFe").
        static const QRegularExpression chaveValida(QStringLiteral("^(CFe)?[0-9]{1,60}$"));
        // The key becomes both a file name and part of the request, so path separators and other
        // punctuation must not get in. "CFe" followed by 1 to 60 digits passes, and so do the
        // digits alone.
        if (!chaveValida.match(chaveAcesso).hasMatch())
            falha(QStringLiteral("A chave de acesso \"%1\" não é válida para o nome do arquivo do CF-e.").arg(chaveAcesso));
        const QString retorno = F_SAT->IdHTTP1.get(baseUrl() + QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=")
                                                   + chaveAcesso + QStringLiteral("&Url=1&ModoImpressao=PDF"));
        // Only a PDF the SAT service itself serves is fetched.
        const QUrl endereco(retorno.trimmed(), QUrl::StrictMode);
        const QUrl sat(baseUrl());
        const bool http = endereco.scheme() == QLatin1String("http") || endereco.scheme() == QLatin1String("https");
        // An address without a port counts as 80 for http and 443 for https before the comparison,
        // so "http" with no port passes only when the configured port is 80.
        if (!endereco.isValid() || !http || endereco.host().compare(sat.host(), Qt::CaseInsensitive) != 0
            || endereco.port(endereco.scheme() == QLatin1String("https") ? 443 : 80) != sat.port())
            falha(u("O SAT não devolveu o endereço do PDF do CF-e no próprio serviço."));
        const QString arquivo = plat::files::pathInFolder(plat::files::tempFolder(), chaveAcesso + QStringLiteral(".pdf"));
        // Fetched beside its place and put there only when it is a PDF.
        const QString baixado = arquivo + QStringLiteral(".download");
        F_SAT->IdHTTP1.downloadToFile(endereco.toString(), baixado);
        QFile f(baixado);
        // A PDF begins with the bytes %PDF, so an error page saved under the download name is
        // caught here. The file is closed before it is removed or renamed, which some systems
        // require.
        const bool pdf = f.open(QIODevice::ReadOnly) && f.read(4) == "%PDF";
        f.close();
        if (!pdf) {
            QFile::remove(baixado);
            falha(u("O arquivo devolvido pelo SAT não é um PDF."));
        }
        // QFile::rename does not overwrite, so the copy from an earlier print of the same key has
        // to go first.
        QFile::remove(arquivo);
        if (!QFile::rename(baixado, arquivo)) {
            QFile::remove(baixado);
            falha(QStringLiteral("O PDF do CF-e não pôde ser gravado em %1.").arg(arquivo));
        }
        // The PDF stays in the temporary folder after printing, and the next print of the same key
        // replaces it.
        if (!plat::files::printWithDesktop(arquivo)) falha(QStringLiteral("O PDF do CF-e não pôde ser impresso (%1).").arg(arquivo));
        return retorno;
    }
    QString caminho = QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chaveAcesso
                      + QStringLiteral("&Url=0&ModoImpressao=impressora");
    // The printer name is encoded because it may hold spaces or other characters with a meaning in
    // a URL. Without a name the parameter is omitted.
    if (!FNomeImpressora.isEmpty()) caminho += QStringLiteral("&Impressora=") + Rotinas::CodificaURL(FNomeImpressora);
    caminho += QStringLiteral("&quantidade=1");
    return F_SAT->IdHTTP1.get(baseUrl() + caminho);
}

// Lets other dialogs create a TSAT through its interface and use the character replacement without
// depending on these classes. The factory hands over ownership, and the shared holder is released
// only when the caller lets its pointer go.
void registrar()
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    reg::add(QStringLiteral("TSAT"), fiscal_dialogs::api::TSATFactory(
                                         [](double id, TTipoConexao tipo, plat::db::Database* pdv)
                                             -> std::unique_ptr<fiscal_dialogs::api::TSAT> {
                                             return std::make_unique<TSAT>(id, tipo, pdv);
                                         }));
    reg::add(QStringLiteral("TF_SAT.ReplaceCaracteres"),
             fiscal_dialogs::api::TReplaceCaracteres([](const QString& v) { return TF_SAT::ReplaceCaracteres(v); }));
}

} // namespace U_SAT
