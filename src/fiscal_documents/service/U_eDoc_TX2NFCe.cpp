/*
 * Builds the TX2 text of a coupon sent as NFC-e or NF-e, and reads the component's status replies
 * into a mode, an environment and two situation texts. montarTX2NFCe drives the build: it binds
 * the header queries and appends the header, totals, items, payments, printer and e-mail lines to
 * one list, which is handed to the document at the end. The payment step may remove a line that
 * the header wrote, so it has to run after it. Parameters, connection, environment and log come
 * from the context given to the constructor. When the context gives no environment, the status
 * reply is parsed to find it.
 */
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"

#include <stdexcept>
#include <QDate>
#include <QRegularExpression>
#include "fiscal_documents/service/U_TX2.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe_SQL.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_eDoc_TX2NFCe {

using plat::u;
namespace sql = U_eDoc_TX2NFCe_SQL;

namespace {

bool isNFCe(const TNFCe& n) { return n.TipoEnvio == U_ControleTipoDocumento::TTipoEnvioNFCe::teNFCE; }

// Drops s up to and including the marker (plus `salto` characters) and gives the text before the
// end marker, "|" and ";" blanked and trimmed. A missing marker gives an empty value; a missing
// start marker leaves s as it was.
QString trecho(QString& s, const QString& marcador, int salto, const QString& fim)
{
    const qsizetype p = s.indexOf(marcador);
    if (p < 0) return {};
    // s is cut even when the end marker turns out to be missing, and later calls see only the
    // remainder, so fields must be read in the order they have in the reply. The end marker itself
    // is kept: from "AMBIENTE=X;MODOATUAL=Normal" the first call returns "X" and leaves
    // "X;MODOATUAL=Normal" for the next.
    s = s.mid(p + marcador.size() + salto);
    const qsizetype f = s.indexOf(fim);
    if (f < 0) return {};
    QString v = s.left(f);
    v.replace(u'|', u' ').replace(u';', u' ');
    return v.trimmed();
}

// The two status replies differ in the marker the mode ends at, in how far the situation texts
// start past their "=" and in the NF-e's further mode names.
TStatusNFCe lerStatus(const QString& retorno, int modoAtual, const QString& fimModo, int salto, bool nfe)
{
    // Line breaks become spaces so that a value spread over two lines comes out as one text.
    QString s = retorno;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s = s.trimmed();
    TStatusNFCe r;
    // The caller's mode is the starting value, so a missing or unknown mode name leaves it as it
    // was.
    r.Modo = modoAtual;
    r.Ambiente = trecho(s, QStringLiteral("AMBIENTE="), 0, QStringLiteral("MODOATUAL"));
    const QString modo = trecho(s, QStringLiteral("MODOATUAL="), 0, fimModo);
    // Names are compared exactly, upper and lower case included. EPEC gives 4 in the NF-e reply,
    // while in the NFC-e reply it is not recognised and the current mode stays.
    if (modo == u"Normal") r.Modo = 0;
    else if (modo == u"FSDA" || modo == u"FS") r.Modo = 1;
    else if (modo == u"DPEC") r.Modo = 2;
    else if (modo == u"SCAN") r.Modo = 3;
    else if (nfe && (modo == u"SVCAN" || modo == u"EPEC")) r.Modo = 4;
    else if (nfe && modo == u"SVCRS") r.Modo = 5;
    // A reply without "SCAN=" gives an empty text here and leaves s alone, so the "NORMAL=" field
    // after it can still be read. The skipped characters are dropped without being looked at.
    r.SitScan = trecho(s, QStringLiteral("SCAN="), salto, QStringLiteral("NORMAL="));
    r.SitSefaz = trecho(s, QStringLiteral("NORMAL="), salto, u("[Estatística]"));
    return r;
}

// No row and a null column both give 0, so callers cannot tell them from a stored 0.
double numero(const plat::db::Query& q)
{
    return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asFloat();
}

QString texto(const plat::db::Query& q) { return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString(); }

} // namespace

// In this reply the mode text runs up to "NORMAL=" and the situation texts begin 4 characters
// after their marker.
TStatusNFCe ValidarStatusNFCe(const QString& retorno, int modoAtual)
{
    return lerStatus(retorno, modoAtual, QStringLiteral("NORMAL="), 4, false);
}

// Here the mode text ends at "SCAN=" and 13 characters are skipped before each situation text;
// SVCAN, EPEC and SVCRS are accepted as modes as well.
TStatusNFCe ValidarStatusNFeParametros(const QString& retorno, int modoAtual)
{
    return lerStatus(retorno, modoAtual, QStringLiteral("SCAN="), 13, true);
}

TTX2NFCe::TTX2NFCe(TContextoTX2NFCe contexto) : ctx_(std::move(contexto)) {}

// Reads the current row of the context's parameter query without opening or moving it. No query,
// no row and a null column all give an empty text, which then simply fails the version comparisons
// in montarTX2NFCe.
QString TTX2NFCe::parametro(const char* coluna) const
{
    if (!ctx_.parametros || ctx_.parametros->isEmpty()) return {};
    const plat::db::Field& f = ctx_.parametros->field(QLatin1String(coluna));
    return f.isNull() ? QString() : f.asString();
}

// The sources are tried in order: the context's environment, the one in the NFC-e status reply,
// then "P". Both callbacks are optional and are tested first, because calling an empty
// std::function throws.
QString TTX2NFCe::ambienteTexto() const
{
    QString a = ctx_.ambiente ? ctx_.ambiente() : QString();
    if (a.isEmpty() && ctx_.statusNFCe) a = ValidarStatusNFCe(ctx_.statusNFCe()).Ambiente;
    return a.isEmpty() ? QStringLiteral("P") : a;
}

double TTX2NFCe::buscarEmpresaCupom(double cupom) const { return empresaCupom(cupom, ctx_.conexaoPDV); }

// Uses nothing of the instance, so the company of a coupon can be found with just a connection.
double TTX2NFCe::empresaCupom(double cupom, plat::db::Database* conexao)
{
    plat::db::Query q(conexao);
    q.sql.setText(QStringLiteral("SELECT CODIGO_EMPRESA FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :CUPOM"));
    q.param(QStringLiteral("CUPOM")).setAsFloat(cupom);
    q.open();
    return numero(q);
}

// An empty result means the coupon or its model was not found. montarTX2NFCe then binds a null
// model in the header queries, while the payment step falls back to 65.
QString TTX2NFCe::buscarModeloDocumentoCupom(double cupom) const
{
    plat::db::Query q(ctx_.conexaoPDV);
    q.sql.assign({QStringLiteral(" SELECT M.CODIGO FROM KALVO_PDV.MODELO_DOCUMENTO_EFD M,       "),
                  QStringLiteral(" KALVO_PDV.CUPOM C                                            "),
                  QStringLiteral(" WHERE C.ID_MODELO_DOCUMENTO_EFD = M.ID_MODELO_DOCUMENTO_EFD  "),
                  QStringLiteral(" AND   C.ID_CUPOM = :CUPOM  ")});
    q.param(QStringLiteral("CUPOM")).setAsFloat(cupom);
    q.open();
    return texto(q);
}

// Returns 0 for a coupon without a category; the intermediary lookups then search for category 0
// and give empty texts unless such a row exists.
double TTX2NFCe::buscarCategoriaPedidoCupom(double cupom)
{
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :CUPOM"));
    q.param(QStringLiteral("CUPOM")).setAsFloat(cupom);
    q.open();
    return numero(q);
}

QString TTX2NFCe::buscarCNPJIntermediador(double categoria)
{
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT CNPJ_INTERMEDIADOR FROM KALVO_PDV.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA"));
    q.param(QStringLiteral("CATEGORIA")).setAsFloat(categoria);
    q.open();
    return texto(q);
}

QString TTX2NFCe::buscarPerfilIntermediador(double categoria)
{
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT IDENTIFICACAO_PERFIL FROM KALVO_PDV.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :CATEGORIA"));
    q.param(QStringLiteral("CATEGORIA")).setAsFloat(categoria);
    q.open();
    return texto(q);
}

// nfce.NFCe is assigned only at the very end. If the payment step throws, the document keeps the
// text it had before.
void TTX2NFCe::montarTX2NFCe(TNFCe& nfce)
{
    const double cupom = nfce.id_NFCe;
    const QString T = isNFCe(nfce) ? QStringLiteral("NFCE") : QStringLiteral("NFE");
    const QString V = parametro("VERSAO_XML");
    const QString VC = parametro("VERSAO_XML_NFCE");
    // The queries take only the first letter of the environment, so a text starting with H is
    // bound as "H"; the full text is kept for messages.
    const QString E = ambienteTexto().left(1);

    QStringList linhas;
    linhas << QStringLiteral("INCLUIR");
    const double empresa = buscarEmpresaCupom(cupom);
    const QString modelo = buscarModeloDocumentoCupom(cupom);
    plat::db::Query cst900(ctx_.conexaoPDV);
    cst900.sql.setText(sql::sqlExisteCST900());
    cst900.param(QStringLiteral("CUPOM")).setAsFloat(cupom);
    cst900.open();
    const int existeCST900 = cst900.isEmpty() || cst900.field(0).isNull() ? 0 : 1;

    // Binds by parameter name whatever the statement declares, so the three queries may each use a
    // different subset. A new parameter name in the SQL needs a branch here, or it is opened
    // without a value.
    auto preparar = [&](plat::db::Query& q) {
        for (int i = 0; i < q.paramCount(); ++i) {
            plat::db::Param& p = q.params[i];
            const QString n = p.name().toUpper();
            if (n == u"T") p.setAsString(T);
            else if (n == u"V") p.setAsString(V);
            else if (n == u"VC") p.setAsString(VC);
            else if (n == u"E") p.setAsString(E);
            else if (n == u"EMPRESA") p.setAsFloat(empresa);
            else if (n == u"MODELO") {
                if (modelo.isEmpty()) p.clear();
                else p.setAsString(modelo);
            } else if (n == u"CUPOM") p.setAsFloat(cupom);
            else if (n == u"CST900") p.setAsInteger(existeCST900);
        }
        q.open();
    };
    plat::db::Query cabecalho(ctx_.conexaoPDV), totais(ctx_.conexaoPDV), extra(ctx_.conexaoPDV);
    cabecalho.setObjectName(QStringLiteral("Q_TagsNFCe"));
    totais.setObjectName(QStringLiteral("Q_TagsNFCe_Soma_Totais"));
    extra.setObjectName(QStringLiteral("Q_TagsNFCeExtra"));
    cabecalho.sql.setText(sql::sqlTagsNFCe());
    totais.sql.setText(sql::sqlTagsNFCeSomaTotais());
    extra.sql.setText(sql::sqlTagsNFCeExtra());
    preparar(cabecalho);
    preparar(totais);
    // The extra query is opened for version 3.10 only. The later use tests the version first, so
    // the result of an unopened query is not consulted.
    if (V == u"3.10") preparar(extra);

    if (!cabecalho.isEmpty()) U_TX2::adicionarTagsTX2FD(linhas, cabecalho);
    if (!totais.isEmpty()) U_TX2::adicionarTagsTX2FD(linhas, totais);
    adicionarItensNFCe(linhas, cupom, empresa, modelo);
    // An NFC-e gets payment lines in any version, an NF-e only in 4.00.
    if (isNFCe(nfce) || V == u"4.00") adicionarPagamentosNFCe(linhas, nfce, empresa, modelo);
    if (isNFCe(nfce) && parametro("FORMA_IMPRESSAO") == u"E" && !parametro("NFCE_IMPRESSORA").isEmpty())
        linhas << QStringLiteral("Impressora=") + parametro("NFCE_IMPRESSORA");
    adicionarEmailTX2NFCe(linhas, nfce);
    linhas << QStringLiteral("SALVAR");
    // These lines go after SALVAR, outside the INCLUIR block, so the append cannot be moved up
    // with the other header queries.
    if (V == u"3.10" && !extra.isEmpty()) U_TX2::adicionarTagsTX2FD(linhas, extra);
    nfce.NFCe = linhas;
}

void TTX2NFCe::adicionarItensNFCe(QStringList& linhas, double cupom, double empresa, const QString& modelo) const
{
    plat::db::Query q(ctx_.conexaoPDV);
    q.setObjectName(QStringLiteral("Q_TagsNFCeItem"));
    q.sql.setText(sql::sqlTagsNFCeItem());
    q.param(QStringLiteral("CUPOM")).setAsFloat(cupom);
    q.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    (void)modelo;
    q.open();
    // Every item row is enclosed in its own INCLUIRITEM and SALVARITEM pair, which marks where one
    // item's fields end and the next one's begin.
    for (q.first(); !q.eof(); q.next()) {
        linhas << QStringLiteral("INCLUIRITEM");
        U_TX2::adicionarTagsTX2FD(linhas, q);
        linhas << QStringLiteral("SALVARITEM");
    }
}

// Settles first whether the intermediary indicator applies, then writes one YA block per payment
// and at most one YB block. The indicator is taken from the lines already in the list, so the
// header must have been added before this runs.
void TTX2NFCe::adicionarPagamentosNFCe(QStringList& linhas, const TNFCe& nfce, double empresa,
                                       const QString& modelo) const
{
    const double cupom = nfce.id_NFCe;
    static const QString kIntermed = QStringLiteral("INDINTERMED_B25C");
    auto linhaIntermed = [&]() -> qsizetype {
        // Only the part before "=" is compared, ignoring case, so the line is found whatever its
        // value.
        for (qsizetype i = 0; i < linhas.size(); ++i)
            if (linhas[i].section(u'=', 0, 0).compare(kIntermed, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    const qsizetype li = linhaIntermed();
    // The flag is 1 only when the line exists and its value is exactly 1; a missing line counts as
    // 0.
    QString flag = li >= 0 && linhas[li].section(u'=', 1) == u"1" ? QStringLiteral("1") : QStringLiteral("0");

    const double categoria = buscarCategoriaPedidoCupom(cupom);
    const QString ambiente = ambienteTexto();
    const QString E = ambiente.left(1);
    const QString modeloDoc = modelo.isEmpty() ? QStringLiteral("65") : modelo;

    plat::db::Query vig;
    vig.sql.setText(QStringLiteral("SELECT KALVO_PDV.DATAVIGENCIANOTATECNICA(:NOTA, :EMPRESA, :MODELO, :VERSAO, :AMBIENTE) FROM DUAL"));
    vig.param(QStringLiteral("NOTA")).setAsString(QStringLiteral("2020.006"));
    vig.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    vig.param(QStringLiteral("MODELO")).setAsString(modeloDoc);
    vig.param(QStringLiteral("VERSAO")).setAsFloat(1);
    vig.param(QStringLiteral("AMBIENTE")).setAsString(E);
    vig.open();
    const bool temData = !vig.isEmpty() && !vig.field(0).isNull();
    const plat::DateTime inicio = temData ? vig.field(0).asDateTime() : plat::DateTime();
    // The note is in force when a date was found, it lies after 1 January 2021 and the server's
    // date has reached it. A date of 1 January 2021 at midnight or earlier therefore counts as not
    // in force.
    const bool vigente = temData && inicio.days() > plat::DateTime::encode(2021, 1, 1).days()
                      && U_KALVO::DataHoraServidor().days() >= inicio.days();
    // Outside the note's validity the indicator line is taken out of the text and the flag drops
    // to 0, which also rules out the YB block below. The index is still right because the list has
    // not changed since it was looked up.
    if (!vigente) {
        if (li >= 0) linhas.removeAt(li);
        flag = QStringLiteral("0");
    }
    const QString cnpjIntermediador = buscarCNPJIntermediador(categoria);

    plat::db::Query partes(ctx_.conexaoPDV);
    partes.setObjectName(QStringLiteral("Q_ParteNFCe"));
    partes.sql.setText(sql::sqlParteNFCe(ctx_.eloAntesDeAlelo));
    partes.param(QStringLiteral("CUPOM")).setAsFloat(cupom);
    partes.param(QStringLiteral("VC")).setAsString(parametro("VERSAO_XML_NFCE"));
    partes.param(QStringLiteral("FLAG")).setAsString(flag);
    partes.param(QStringLiteral("CNPJ_INTERMEDIADOR")).setAsString(cnpjIntermediador);
    partes.param(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    partes.param(QStringLiteral("MODELO")).setAsString(modeloDoc);
    partes.param(QStringLiteral("E")).setAsString(E);
    partes.open();

    if (!partes.isEmpty()) {
        partes.first();
        const QString tPag = partes.field(QStringLiteral("TPAG_YA02")).asString();
        // Codes 16 to 19 are refused when no start date is known or today is before it; on the
        // start day itself they pass.
        if ((tPag == u"16" || tPag == u"17" || tPag == u"18" || tPag == u"19")
            && (!temData || QDate::currentDate() < inicio.toQt().date())) {
            const QString msg = u("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia ")
                              + inicio.toString() + u(" para o ambiente de ") + ambiente + QStringLiteral(".");
            // The log is optional, the exception is not: it ends the whole build before any
            // payment line is added.
            if (ctx_.log) ctx_.log(msg, U_ClienteManager::clRed);
            throw std::runtime_error(msg.toStdString());
        }
    }

    plat::db::Query yb;
    yb.setObjectName(QStringLiteral("Q_Parte_YB"));
    yb.sql.setText(sql::sqlParteYB());
    yb.param(QStringLiteral("FLAG")).setAsString(flag);
    yb.param(QStringLiteral("CNPJ_INTERMEDIADOR")).setAsString(cnpjIntermediador);
    yb.param(QStringLiteral("PERFIL")).setAsString(buscarPerfilIntermediador(categoria));
    yb.open();

    // The check above has already read the first row, so the loop goes back to the start to
    // include it.
    for (partes.first(); !partes.eof(); partes.next()) {
        linhas << QStringLiteral("INCLUIRPARTE=YA");
        U_TX2::adicionarTagsTX2FD(linhas, partes);
        linhas << QStringLiteral("SALVARPARTE=YA");
    }
    // The intermediary block needs both the flag at 1 and a row from its query.
    if (flag == u"1" && !yb.isEmpty()) {
        linhas << QStringLiteral("INCLUIRPARTE=YB");
        U_TX2::adicionarTagsTX2(linhas, yb);
        linhas << QStringLiteral("SALVARPARTE=YB");
    }
}

void TTX2NFCe::adicionarEmailTX2NFCe(QStringList& linhas, const TNFCe& nfce) const
{
    // The coupon id is bound, not written into the statement.
    plat::db::Query q(ctx_.conexaoPDV);
    q.sql.setText(QStringLiteral("SELECT EMAIL  FROM KALVO_PDV.CUPOM  WHERE ID_CUPOM = :ID_CUPOM"));
    q.param(QStringLiteral("ID_CUPOM")).setAsFloat(nfce.id_NFCe);
    q.open();
    const QString email = texto(q);
    // A blank address ends the step here, so the subject, text and PDF lines are left out together
    // with the recipient.
    if (email.trimmed().isEmpty()) return;
    linhas << QStringLiteral("EmailDestinatario=") + email;
    if (isNFCe(nfce)) {
        linhas << u("Assunto= Você recebeu uma NFC-e!") << QStringLiteral("Texto=Segue em anexo o XML e o PDF da NFC-e");
    } else {
        linhas << u("Assunto= Você recebeu uma NF-e!") << QStringLiteral("Texto=Segue em anexo o XML e o PDF da NF-e");
    }
    linhas << QStringLiteral("AnexaPDF=1");
}

} // namespace U_eDoc_TX2NFCe
