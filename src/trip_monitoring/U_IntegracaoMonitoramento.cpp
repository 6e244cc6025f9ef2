/*
 * Builds a trip from the manifest's tables, sends or cancels it through the SOAP client and
 * records the outcome on the manifest. A send reads the settings, fills the Viagem, makes its XML
 * copy, calls the service, copies the reply and, on request, updates the row. The copies are made
 * apart from the call, by walking the type descriptions of the same objects. Failures after the
 * settings are read come back as text in the message argument, and a code above zero means
 * acceptance. registrar() publishes the send, the cancel and the log line under global names.
 */
#include "trip_monitoring/U_IntegracaoMonitoramento.h"

#include <cmath>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamWriter>
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/core/Utf8.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"

namespace U_IntegracaoMonitoramento {

namespace doc = plat::net::soap::doc;
using namespace WSIntegracaoRavex;

namespace {

using plat::u;

// Used both to create the envelope's elements and, in escrever, to recognise them again. The two
// uses must agree, or Envelope and Body would be written without their prefix.
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

QString texto(plat::db::Query& q, const char* nome) { return q.field(QString::fromLatin1(nome)).asString(); }
bool nulo(plat::db::Query& q, const char* nome) { return q.field(QString::fromLatin1(nome)).isNull(); }

// A column as an exact decimal with a point (null: no value).
Decimal decimal(plat::db::Query& q, const char* nome)
{
    // Null gives a Decimal with empty text, not "0". The struct member assigned from it still
    // holds a value, which is why *n.Peso can be dereferenced later; centavos then counts the
    // empty text as 0. A column text "1234,50" becomes "1234.50".
    if (nulo(q, nome)) return Decimal{};
    QString t = texto(q, nome).trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Decimal{t};
}

// A date of the database handed to the service as a UTC value, unconverted.
DateTime utc(const QDateTime& d) { return DateTime(d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z")); }
// Both callers test the column for null first. A stored 08:30 goes out as 08:30 with a Z behind
// it: the clock time is kept and no zone offset is applied.
DateTime utc(plat::db::Query& q, const char* nome) { return utc(q.field(QString::fromLatin1(nome)).asDateTime().toQt()); }
// The zero date and time.
const QDateTime kZero(QDate(1899, 12, 30), QTime(0, 0));

// A sum with one decimal ("0.0"), rounded half up on the cents.
Decimal umaCasa(qint64 centavos)
{
    // Integer division drops the remainder, so half a unit is added first, away from zero for
    // negatives: 12345 gives 12350 / 10 = 1235 and the text "123.5"; -15 gives -2 and "-0.2".
    const qint64 decimos = centavos >= 0 ? (centavos + 5) / 10 : (centavos - 5) / 10;
    // The sign is written apart because -2 / 10 is 0 in integers and would lose it. A value that
    // rounds to zero, such as -4, comes out as "0.0" without a minus.
    const qint64 abs = decimos < 0 ? -decimos : decimos;
    return Decimal{(decimos < 0 ? QStringLiteral("-") : QString()) + QString::number(abs / 10) + QStringLiteral(".") + QString::number(abs % 10)};
}

// Hundredths as an integer, so that sums do not gather binary rounding errors. llround matters:
// 1.15 * 100 can land just below 115, and a plain cast would then give 114. Further decimals are
// rounded per value, so 1.234 counts as 123.
qint64 centavos(const Decimal& d) { return d.text.isEmpty() ? 0 : qint64(std::llround(d.text.toDouble() * 100)); }

// Keys are bound as floating-point numbers, the same type in which the manifest and company
// numbers arrive as arguments.
void bind(plat::db::Query& q, const char* nome, double v) { q.param(QString::fromLatin1(nome)).setAsFloat(v); }

// The manifest rule of the trip's orders and invoices: the manifest itself when it has no
// transshipment, and the transshipments of which it is the master.
const char* const kDoRomaneio =
    "((R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND NVL(R.POSSUI_ROMANEIO_TRANSBORDO, 0) = 0)"
    " OR (R.SEQUENCIAL_ROMANEIO_MESTRE = :sequencial_romaneio AND R.TRANSBORDO_CARGA = 1))";

// Three outcomes in one struct: ativo false means the integration is off, ativo with a message
// means a setting is missing, and ativo without a message means ready. Callers have to test both
// members.
struct Parametros {
    bool ativo = false;
    QString url, usuario, senha, cancelamento, mensagem;
};

// The company's parameters; the message of the first missing setting.
Parametros parametros(double empresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, WEB_SERVICE_URL, WEB_SERVICE_USUARIO, WEB_SERVICE_SENHA,"),
                  QStringLiteral("       CODIGO_CANCELAMENTO, WEB_SERVICE_HOST, CAMINHO_EXPORTACAO_XML, TIPO_MONITORAMENTO"),
                  QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")});
    bind(q, "codigo_empresa", empresa);
    q.open();
    Parametros p;
    // No row, a switch other than 1 or a layout other than "R" returns the inactive default with
    // an empty message. Send and cancel then return silently with code -1, so a caller sees no
    // error text in that case.
    if (q.isEmpty() || q.field(QStringLiteral("UTILIZA_MONITORAMENTO_VIAGEM")).asInteger() != 1
        || texto(q, "LAYOUT_INTEGRACAO").trimmed() != u("R"))
        return p;
    p.ativo = true;
    // The address alone is trimmed. User and password are used exactly as stored, since blanks may
    // be part of them, so one made of blanks counts as set.
    p.url = texto(q, "WEB_SERVICE_URL").trimmed();
    p.usuario = texto(q, "WEB_SERVICE_USUARIO");
    p.senha = texto(q, "WEB_SERVICE_SENHA");
    p.cancelamento = texto(q, "CODIGO_CANCELAMENTO");
    // The order decides which message appears when several settings are missing: address, then
    // user, then password.
    if (p.url.isEmpty()) p.mensagem = u("URL do webservice não está parametrizado!");
    else if (p.usuario.isEmpty()) p.mensagem = u("O Usuário do webservice não está parametrizado!");
    else if (p.senha.isEmpty()) p.mensagem = u("A Senha do webservice não está parametrizado!");
    return p;
}

// The password goes in the clear over plain http: the library log says so (without it).
void avisoSemTls(const QString& url)
{
    // Compares without regard to case, because a URL scheme may be written in capitals. Other
    // schemes pass without a log line.
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) return;
    // User info, path and query are cut from the address before it is logged, so that credentials
    // written into it do not reach the log.
    qWarning().noquote() << u("Monitoramento de viagens: a senha do serviço de viagens vai sem TLS para")
                         << QUrl(url).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemovePath).toString();
}

// What the send and the cancel start with: the outputs cleared, the code -1, the parameters read
// (the message of a missing setting), the plain-http warning.
Parametros inicio(QString& mensagem, QString& xmlRetorno, int& codigo, double empresa)
{
    // The outputs are reset before the database is touched, so they hold defined values on each
    // early return. Code -1 means that no reply was read, as opposed to 0, which stands for a
    // reply without an id. The query runs outside the callers' try blocks, so a database error
    // here reaches their caller.
    mensagem.clear();
    xmlRetorno.clear();
    codigo = -1;
    Parametros p = parametros(empresa);
    mensagem = p.mensagem;
    if (p.ativo && p.mensagem.isEmpty()) avisoSemTls(p.url);
    return p;
}

// False asks for the binding without the service's description, at the address from the company's
// parameters.
std::shared_ptr<SiviraFullWebServiceSoap> servico(const QString& url) { return GetSiviraFullWebServiceSoap(false, url); }

// Turns what() from UTF-8, which keeps accented text intact. Cancelling uses the same prefix as
// sending.
QString falha(const std::exception& e) { return u("Falha no envio do XML. Erro: ") + QString::fromUtf8(e.what()); }

// ---- The copies' values ----

// A decimal in the general format with a point, at most 15 significant digits.
QString decimalCopia(const QString& t)
{
    // An empty or unreadable text gives an empty result, and the copy then shows an empty element.
    // "12.50" becomes "12.5"; the general format turns to an exponent for large numbers, so
    // 1000000000000000 becomes "1e+15".
    if (t.isEmpty()) return {};
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? QString::number(v, 'g', 15) : QString();
}

// A date and time turned to the workstation's local time.
QString dataCopia(const QString& t)
{
    // The millisecond format is tried first, the plain ISO format second. The text's Z marks it as
    // UTC, so on a workstation at UTC-3 "2024-03-05T08:30:00.000Z" is written as "2024-03-05
    // 05:30:00". This changes the copy and not the value sent.
    if (t.isEmpty()) return {};
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(t, Qt::ISODate);
    return d.isValid() ? d.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// The lists the copies write whole.
bool listaEscrita(const QString& tipo, const QString& membro)
{
    // Pairs of type and member that open the nesting trip, delivery, invoice, item. A list outside
    // these pairs still gets its element, but empty, so a new list in a type must be added here to
    // have its contents copied.
    return (tipo == u("Viagem") && membro == u("Entregas")) || (tipo == u("Entrega") && membro == u("NotasFiscais"))
           || (tipo == u("NotaFiscal") && membro == u("Itens"));
}

// Works on untyped pointers: objeto must really point to the type that tipo describes, as the
// compiler cannot check it. It and serializarObjetoXML call each other, one level down for every
// list that is written.
void membrosCopia(QDomDocument& d, QDomElement& e, const doc::TypeInfo& tipo, const void* objeto, TServico servico)
{
    // Base members come first, so inherited elements precede a type's own. asBase converts the
    // pointer before the recursion, because the base's accessors expect a pointer to the base, and
    // a void pointer is not adjusted by itself.
    if (tipo.base) {
        const doc::TypeInfo& base = *tipo.base();
        membrosCopia(d, e, base, tipo.asBase(objeto), servico);
    }
    for (const doc::MemberInfo& m : tipo.members) {
        // A failure on one member affects only its element.
        try {
            // Nested single objects are left out altogether, without even an empty element, unlike
            // the lists.
            if (m.kind == doc::Kind::Object) continue;
            QDomElement f = d.createElement(m.name);
            if (m.kind == doc::Kind::List) {
                // Passing false for resposta names each child after its type, so an Entregas
                // element holds Entrega elements.
                if (listaEscrita(tipo.name, m.name) && m.assigned(objeto))
                    for (const void* item : m.items(objeto)) serializarObjetoXML(f, *m.type(), item, servico, false);
                e.appendChild(f);
                continue;
            }
            QString v;
            const bool atribuido = m.assigned(objeto);
            // Each kind has its own text form in the copy. A boolean is True only when its text is
            // exactly "true" and False otherwise; numbers outside Decimal fall to the default and
            // keep their text unchanged.
            switch (m.kind) {
            case doc::Kind::Boolean: v = m.text(objeto) == u("true") ? u("True") : u("False"); break;
            case doc::Kind::Decimal: v = atribuido ? decimalCopia(m.text(objeto)) : QString(); break;
            case doc::Kind::DateTime: v = atribuido ? dataCopia(m.text(objeto)) : QString(); break;
            case doc::Kind::String: v = atribuido ? m.text(objeto) : QString(); break;
            default: v = m.text(objeto);
            }
            if (!v.isEmpty()) f.appendChild(d.createTextNode(v));
            // The element is attached last, so a member whose reading throws leaves nothing behind
            // in the parent, not a half-filled element.
            e.appendChild(f);
        } catch (const std::exception&) {
        }
    }
}

// The document's text in a fixed form: the envelope's prefixes declared on its root, the
// operation's namespace as its default, the unprefixed children inheriting it.
void escrever(QXmlStreamWriter& w, const QDomNode& n)
{
    // Handles text and elements; other node kinds are dropped. The writer escapes characters such
    // as & and < itself, so the node's value is passed in raw.
    if (n.isText()) {
        w.writeCharacters(n.nodeValue());
        return;
    }
    if (!n.isElement()) return;
    const QDomElement e = n.toElement();
    if (e.namespaceURI() == kEnvNs) {
        // Given the namespace and local name, the writer uses the prefix that texto declared for
        // it, here soap.
        w.writeStartElement(kEnvNs, e.localName());
    } else {
        w.writeStartElement(e.tagName());
        // Only elements made with createElementNS have a namespace here, which is the operation's
        // element. Those made with createElement have none and inherit its default. The call must
        // follow writeStartElement, or the declaration would not land on this element.
        if (!e.namespaceURI().isEmpty()) w.writeDefaultNamespace(e.namespaceURI());
    }
    for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) escrever(w, c);
    w.writeEndElement();
}

// The XML declaration is appended to the string by hand, since the walk starts at the root element
// and skips the document's processing instruction.
QString texto(const QDomDocument& d)
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(false);
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    // Declared before the first start element, so Qt writes these three namespaces on the root.
    // Moved below escrever they would miss the envelope.
    w.writeNamespace(kEnvNs, QStringLiteral("soap"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    escrever(w, d.documentElement());
    return xml;
}

} // namespace

// Any value other than ImportarViagem gives the cancel's name, so a new TServico value needs its
// own branch here.
QString nomeServico(TServico servico) { return servico == TServico::ImportarViagem ? u("ImportarViagem") : u("CancelarViagem"); }

// ---- Writers ----

void serializarObjetoXML(QDomElement& pai, const doc::TypeInfo& tipo, const void* objeto, TServico servico, bool resposta)
{
    // QDomDocument is a shared handle, not a copy, so the new element belongs to the same tree as
    // pai.
    QDomDocument d = pai.ownerDocument();
    QDomElement e = d.createElement(resposta ? nomeServico(servico) + u("Response") : tipo.name);
    membrosCopia(d, e, tipo, objeto, servico);
    pai.appendChild(e);
}

// Returns the text in every case; the file is an extra for a non-empty caminho. The password
// parameter has no name because it is not used: the copy holds an empty Senha element.
QString gerarEnvelopeSOAP(const doc::TypeInfo& tipo, const void* objeto, const QString& login, const QString& /*senha*/, const QString& caminho,
                          TServico servico, bool resposta, const QString& ns)
{
    QDomDocument d;
    d.appendChild(d.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement envelope = d.createElementNS(kEnvNs, QStringLiteral("soap:Envelope"));
    d.appendChild(envelope);
    QDomElement corpo = d.createElementNS(kEnvNs, QStringLiteral("soap:Body"));
    envelope.appendChild(corpo);
    QDomElement operacao = d.createElementNS(ns, resposta ? nomeServico(servico) + u("Response") : nomeServico(servico));
    corpo.appendChild(operacao);
    // Login and Senha belong to a request. A reply's copy has neither.
    if (!resposta) {
        QDomElement l = d.createElement(QStringLiteral("Login"));
        l.appendChild(d.createTextNode(login));
        operacao.appendChild(l);
        // A copy never holds the password.
        operacao.appendChild(d.createElement(QStringLiteral("Senha")));
    }
    serializarObjetoXML(operacao, tipo, objeto, servico, resposta);
    const QString xml = texto(d);
    if (!caminho.isEmpty()) {
        const QFileInfo alvo(caminho);
        // The folder must already exist; it is not created. If it is missing or the file cannot be
        // opened, nothing is reported and the text is still returned.
        if (alvo.absoluteDir().exists()) {
            // A path without a file name, such as "copias/", takes the fixed name inside that
            // folder. A folder given without the final slash is taken as a file name.
            const QString arquivo = alvo.fileName().isEmpty() || caminho.endsWith(QLatin1Char('/'))
                                        ? QDir(caminho).filePath(QStringLiteral("XMLEnvioViagem.xml"))
                                        : caminho;
            QFile f(arquivo);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(xml.toUtf8());
        }
    }
    return xml;
}

// ---- The trip ----

void montarViagemMonitoramento(Viagem& viagem, double romaneio)
{
    // The driver, his contact entry and the weighing are outer joins (+) and may be missing. The
    // company, postal code, city, sales region and parameters are inner joins, so a manifest
    // without one of them yields no row.
    plat::db::Query trip;
    trip.sql.assign({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO, EM.CGC, R.SEQUENCIAL_TRANSPORTADORA, CI.CODIGO_MUNICIPIO_IBGE,"),
        QStringLiteral("       RV.SEQUENCIAL_REGIAO_VENDA, RV.NOME NOME_REGIAO, PV.TEMPERATURA_MINIMA, PV.TEMPERATURA_MAXIMA,"),
        QStringLiteral("       F.NOME NOME_MOTORISTA, EN.FONE, R.PLACA_VEICULO, PV.TIPO_MONITORAMENTO, PE.PESO_BRUTO"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_FIS.EMPRESA EM, KALVO_FIN.CEP CE, KALVO_FIN.CIDADE CI, KALVO_FIN.REGIAO_VENDA RV,"),
        QStringLiteral("       KALVO_VEN.PARAMETROS PV, KALVO_RH.FUNCIONARIO F, KALVO_VEN.ENTIDADE EN, KALVO_PEC.PESAGEM PE"),
        QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND CE.CEP = EM.CEP"),
        QStringLiteral("   AND CI.CODIGO_CIDADE = CE.CODIGO_CIDADE"),
        QStringLiteral("   AND RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND F.CODIGO_FUNCIONARIO(+) = R.CODIGO_MOTORISTA"),
        QStringLiteral("   AND EN.ID_ENTIDADE(+) = F.ID_ENTIDADE"),
        QStringLiteral("   AND PE.ID_PESAGEM(+) = R.ID_PESAGEM")});
    bind(trip, "sequencial_romaneio", romaneio);
    trip.open();
    // Leaves viagem as it was passed in, with neither header nor deliveries.
    if (trip.isEmpty()) return;
    viagem.Identificador = texto(trip, "SEQUENCIAL_ROMANEIO");
    viagem.IdCliente = 0;
    viagem.IdEmbarcador = 0;
    viagem.IdUnidade = 0;
    viagem.IdCooperativa = 0;
    viagem.CNPJUnidade = texto(trip, "CGC");
    viagem.IdTransportadora = trip.field(QStringLiteral("SEQUENCIAL_TRANSPORTADORA")).asInteger();
    viagem.CodigoOrigem = texto(trip, "CODIGO_MUNICIPIO_IBGE");
    // One blank is sent where the database has no source for the text, which keeps the member set
    // and not empty.
    viagem.Origem = QStringLiteral(" ");
    viagem.CodigoDestino = texto(trip, "SEQUENCIAL_REGIAO_VENDA");
    viagem.Destino = texto(trip, "NOME_REGIAO");
    viagem.TemperaturaMinima = trip.field(QStringLiteral("TEMPERATURA_MINIMA")).asInteger();
    viagem.TemperaturaMaxima = trip.field(QStringLiteral("TEMPERATURA_MAXIMA")).asInteger();
    viagem.Produto = QStringLiteral(" ");
    viagem.Observacoes = QStringLiteral(" ");
    viagem.Motorista = texto(trip, "NOME_MOTORISTA");
    viagem.Placa = texto(trip, "PLACA_VEICULO");
    viagem.FoneMotorista = texto(trip, "FONE");
    viagem.Tipo = texto(trip, "TIPO_MONITORAMENTO");
    viagem.Peso = decimal(trip, "PESO_BRUTO");
    viagem.Cubagem = Decimal{QStringLiteral("0")};
    viagem.ViagemPrioritaria = 0;

    // One row per delivery. The group key is the delivery place, or 'C' plus the customer code
    // when the order has none; the letter keeps customer 15 ('C15') apart from place 15 ('15').
    // The other columns go through MAX because a group can hold several orders. ORDER BY 1 sorts
    // by the highest loading order in the group.
    plat::db::Query entregas;
    entregas.sql.assign({
        QStringLiteral("SELECT MAX(P.ORDEM_CARREGAMENTO) SEQUENCIA,"),
        QStringLiteral("       MAX(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.CGC, L.CODIGO_LOCAL)) CODIGO, MAX(C.RAZAO_SOCIAL) REFERENCIA,"),
        QStringLiteral("       MAX(NVL(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.LATITUDE, L.LATITUDE), '0')) LATITUDE,"),
        QStringLiteral("       MAX(NVL(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.LONGITUDE, L.LONGITUDE), '0')) LONGITUDE,"),
        QStringLiteral("       MAX(NVL(P.DATA_ENTREGA, NS.DATA_SAIDA)) DATA_ENTREGA,"),
        QStringLiteral("       MAX(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.ENDERECO || ' ' || C.NUMERO, L.ENDERECO || ' ' || L.NUMERO)) ENDERECO,"),
        QStringLiteral("       MAX(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.BAIRRO, L.BAIRRO)) BAIRRO,"),
        QStringLiteral("       MAX(DECODE(L.ID_LOCAL_ENTREGA, NULL, C.CIDADE, CL.NOME)) CIDADE,"),
        QStringLiteral("       MAX(NVL(L.ID_LOCAL_ENTREGA, 0)) SEQUENCIAL_LOCAL_ENTREGA, MAX(C.CODIGO_CLIENTE) CODIGO_CLIENTE"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R, KALVO_FIN.CLIENTE C,"),
        QStringLiteral("       KALVO_FIN.LOCAL_ENTREGA L, KALVO_FIN.CIDADE CL"),
        QStringLiteral(" WHERE NS.SITUACAO = 'I'"),
        QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND ") + QLatin1String(kDoRomaneio),
        QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
        QStringLiteral("   AND L.ID_LOCAL_ENTREGA(+) = P.ID_LOCAL_ENTREGA"),
        QStringLiteral("   AND CL.CODIGO_CIDADE(+) = L.CODIGO_CIDADE"),
        QStringLiteral(" GROUP BY DECODE(L.ID_LOCAL_ENTREGA, NULL, 'C' || C.CODIGO_CLIENTE, TO_CHAR(L.ID_LOCAL_ENTREGA))"),
        QStringLiteral(" ORDER BY 1")});
    bind(entregas, "sequencial_romaneio", romaneio);
    entregas.open();
    // Every delivery is estimated at the latest delivery date of the trip.
    QDateTime ultima;
    // A first pass over the rows, since the latest date must be known before the first delivery is
    // built. entregas.first() then goes back to the start for the second pass.
    for (entregas.first(); !entregas.eof(); entregas.next())
        if (!nulo(entregas, "DATA_ENTREGA")) {
            const QDateTime d = entregas.field(QStringLiteral("DATA_ENTREGA")).asDateTime().toQt();
            if (!ultima.isValid() || d > ultima) ultima = d;
        }
    std::vector<Entrega> lista;
    // Sums the hundredths of all deliveries before any rounding. Two deliveries of 10.04 show
    // "10.0" each, while the trip shows "20.1", from 2008 and not from the rounded texts.
    qint64 totalViagem = 0;
    for (entregas.first(); !entregas.eof(); entregas.next()) {
        Entrega e;
        e.Sequencia = short(entregas.field(QStringLiteral("SEQUENCIA")).asInteger());
        e.Codigo = texto(entregas, "CODIGO");
        e.Referencia = texto(entregas, "REFERENCIA");
        e.Latitude = decimal(entregas, "LATITUDE");
        e.Longitude = decimal(entregas, "LONGITUDE");
        // Without any date in the trip the zero date is sent, as "1899-12-30T00:00:00.000Z", so
        // the member is still set.
        e.EstimativaInicio = utc(ultima.isValid() ? ultima : kZero);
        e.EstimativaFim = e.EstimativaInicio;
        e.Cubagem = Decimal{QStringLiteral("0")};
        e.Endereco = texto(entregas, "ENDERECO");
        e.Bairro = texto(entregas, "BAIRRO");
        e.Cidade = texto(entregas, "CIDADE");

        // 0 stands for a delivery at the customer's own address: the query turned a missing place
        // into 0 with NVL. The invoice filter below depends on that meaning.
        const double local = entregas.field(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).asFloat();
        plat::db::Query notas;
        notas.sql.assign({
            QStringLiteral("SELECT P.ORDEM_CARREGAMENTO SEQUENCIA, NS.NOTA_SAIDA, NS.SERIE, C.RAZAO_SOCIAL,"),
            QStringLiteral("       NVL(P.DATA_ENTREGA, NS.DATA_SAIDA) DATA_ENTREGA, NS.PESO_BRUTO, NS.PESO_LIQUIDO, NS.VALOR_TOTAL,"),
            QStringLiteral("       NS.OBSERVACOES_CORPO || ' ' || NS.OBSERVACOES_ADICIONAIS OBSERVACOES, P.CODIGO_REPRESENTANTE,"),
            QStringLiteral("       RE.RAZAO_SOCIAL NOME_REPRESENTANTE, RE.FONE, RE.E_MAIL, NS.SEQUENCIAL_NOTA_SAIDA, P.ID_LOCAL_ENTREGA"),
            QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C, KALVO_FIN.REPRESENTANTE RE,"),
            QStringLiteral("       KALVO_VEN.ROMANEIO R"),
            QStringLiteral(" WHERE NS.SITUACAO = 'I'"),
            QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
            QStringLiteral("   AND ") + QLatin1String(kDoRomaneio),
            QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
            QStringLiteral("   AND (P.ID_LOCAL_ENTREGA = :sequencial_local_entrega"),
            QStringLiteral("        OR (P.CODIGO_CLIENTE = :codigo_cliente AND P.ID_LOCAL_ENTREGA IS NULL))"),
            QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
            QStringLiteral("   AND RE.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE"),
            QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA")});
        // Three values select the invoices: manifest, place and customer. The condition also lets
        // in the customer's orders without a place, which daEntrega then drops when this delivery
        // has a place.
        bind(notas, "sequencial_romaneio", romaneio);
        bind(notas, "sequencial_local_entrega", local);
        bind(notas, "codigo_cliente", entregas.field(QStringLiteral("CODIGO_CLIENTE")).asFloat());
        notas.open();
        // A delivery place's delivery holds only the invoices of that place: the customer's
        // invoices without a place belong to its own-address delivery.
        const auto daEntrega = [&] { return local == 0 || !nulo(notas, "ID_LOCAL_ENTREGA"); };
        QDateTime ultimaNota;
        // Takes the latest date among this delivery's invoices, so invoice estimates may be
        // earlier than the delivery's, which uses the latest of the whole trip. The filter has to
        // match the one in the loop below.
        for (notas.first(); !notas.eof(); notas.next())
            if (daEntrega() && !nulo(notas, "DATA_ENTREGA")) {
                const QDateTime d = notas.field(QStringLiteral("DATA_ENTREGA")).asDateTime().toQt();
                if (!ultimaNota.isValid() || d > ultimaNota) ultimaNota = d;
            }
        std::vector<NotaFiscal> nfs;
        // Both in hundredths: weight 12.34 counts as 1234. They cover exactly the invoices placed
        // in this delivery.
        qint64 peso = 0, valor = 0;
        for (notas.first(); !notas.eof(); notas.next()) {
            if (!daEntrega()) continue;
            NotaFiscal n;
            n.Sequencia = short(notas.field(QStringLiteral("SEQUENCIA")).asInteger());
            n.Numero = texto(notas, "NOTA_SAIDA");
            n.Serie = notas.field(QStringLiteral("SERIE")).asInteger();
            n.TipoOperacao = u("E");
            n.Referencia = texto(notas, "RAZAO_SOCIAL");
            n.EstimativaInicio = utc(ultimaNota.isValid() ? ultimaNota : kZero);
            n.EstimativaFim = n.EstimativaInicio;
            n.Peso = decimal(notas, "PESO_BRUTO");
            n.PesoLiquido = decimal(notas, "PESO_LIQUIDO");
            n.Valor = decimal(notas, "VALOR_TOTAL");
            n.Cubagem = Decimal{QStringLiteral("0")};
            n.Observacoes = texto(notas, "OBSERVACOES");
            n.CodigoVendedor = texto(notas, "CODIGO_REPRESENTANTE");
            n.NomeVendedor = texto(notas, "NOME_REPRESENTANTE");
            n.FoneVendedor = texto(notas, "FONE");
            n.EmailVendedor = texto(notas, "E_MAIL");
            const QString branco = QStringLiteral(" ");
            // The loop walks pointers to the twelve optional members and gives each the same
            // blank. A member added to the struct later stays unset until it is listed here.
            for (std::optional<QString>* c : {&n.CodigoPromotor, &n.CodigoSupervisor, &n.CodigoGerente, &n.NomePromotor, &n.FonePromotor,
                                              &n.EmailPromotor, &n.NomeSupervisor, &n.FoneSupervisor, &n.EmailSupervisor, &n.NomeGerente,
                                              &n.FoneGerente, &n.EmailGerente})
                *c = branco;
            n.DivisaoEmpresarial = 1;
            peso += centavos(*n.Peso);
            valor += centavos(*n.Valor);

            // LT (batches) and EX (shipped weight) are summed per order and product before the
            // join, so they add no rows to the invoice's items. Both are outer joins: a product
            // without batches keeps its row, with PESO_LOTE 0. In EX, mode 'B' takes the gross
            // quantity; otherwise packing is added to the net weight, as in 100 + (0.01 * 10 +
            // 0.4) * 20 = 110. Class 'CCO' adds no packing.
            plat::db::Query itens;
            itens.sql.assign({
                QStringLiteral("SELECT PR.CODIGO_PRODUTO, PR.DESCRICAO, UM.DESCRICAO UNIDADE, I.QUANTIDADE, I.VALOR_UNITARIO, I.PESO,"),
                QStringLiteral("       LT.DATA_PRODUCAO, LT.DATA_VALIDADE, NVL(LT.PESO_LOTE, 0) PESO_LOTE, LT.TARA_LOTE, LT.TARA_CALCULADA,"),
                QStringLiteral("       EX.PESO_BRUTO_EXPEDIDO"),
                QStringLiteral("  FROM KALVO_VEN.ITEM_SAIDA_PRODUTO I, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PRODUTO PR, KALVO_MAT.UNIDADE_MEDIDA UM,"),
                QStringLiteral("       (SELECT IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO, MIN(LE.DATA_PRODUCAO) DATA_PRODUCAO,"),
                QStringLiteral("               MIN(LE.DATA_VALIDADE) DATA_VALIDADE, SUM(IPL.PESO) PESO_LOTE, SUM(LE.TARA_TOTAL) TARA_LOTE,"),
                QStringLiteral("               SUM(NVL(IPL.QUANTIDADE, NVL(P2.QUANTIDADE_EMBALAGEM, 1)) * NVL(P2.PESO_EMBALAGEM_UNITARIA, 0)"),
                QStringLiteral("                   + NVL(EB.PESO, 0) + NVL(P2.PESO_EMBALAGEM_COLETIVA, 0)) TARA_CALCULADA"),
                QStringLiteral("          FROM KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.ITEM_PEDIDO_LOTE IPL, KALVO_PCP.LOTE_ENTRADA LE,"),
                QStringLiteral("               KALVO_VEN.PRODUTO P2, KALVO_VEN.EMBALAGEM EB"),
                QStringLiteral("         WHERE IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
                QStringLiteral("           AND LE.ID_LOTE_ENTRADA = IPL.ID_LOTE_ENTRADA"),
                QStringLiteral("           AND P2.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                QStringLiteral("           AND EB.ID_EMBALAGEM(+) = P2.ID_EMBALAGEM"),
                QStringLiteral("         GROUP BY IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO) LT,"),
                QStringLiteral("       (SELECT IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO,"),
                QStringLiteral("               SUM(DECODE(IP.MODO_EMBARQUE, 'B', IP.QUANTIDADE_BRUTA, NVL(IP.QUANTIDADE_PESO, 0)"),
                QStringLiteral("                   + DECODE(P3.TIPO_CLASSIFICACAO, 'CCO', 0, (NVL(P3.PESO_EMBALAGEM_UNITARIA, 0) * NVL(P3.QUANTIDADE_EMBALAGEM, 1)"),
                QStringLiteral("                   + NVL(EB.PESO, 0) + NVL(P3.TARA_PRODUCAO, 0)) * NVL(IP.QUANTIDADE_FATURADA, 0)))) PESO_BRUTO_EXPEDIDO"),
                QStringLiteral("          FROM KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.PRODUTO P3, KALVO_VEN.EMBALAGEM EB"),
                QStringLiteral("         WHERE P3.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                QStringLiteral("           AND EB.ID_EMBALAGEM(+) = P3.ID_EMBALAGEM"),
                QStringLiteral("         GROUP BY IP.SEQUENCIAL_PEDIDO, IP.SEQUENCIAL_PRODUTO) EX"),
                QStringLiteral(" WHERE I.SEQUENCIAL_NOTA_SAIDA = :sequencial_nota_saida"),
                QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = I.SEQUENCIAL_NOTA_SAIDA"),
                QStringLiteral("   AND NS.SITUACAO = 'I'"),
                QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
                QStringLiteral("   AND UM.CODIGO_UNIDADE_MEDIDA = NVL(I.CODIGO_UNIDADE_MEDIDA, PR.CODIGO_UNIDADE_MEDIDA)"),
                QStringLiteral("   AND LT.SEQUENCIAL_PEDIDO(+) = NS.SEQUENCIAL_PEDIDO"),
                QStringLiteral("   AND LT.SEQUENCIAL_PRODUTO(+) = I.SEQUENCIAL_PRODUTO"),
                QStringLiteral("   AND EX.SEQUENCIAL_PEDIDO(+) = NS.SEQUENCIAL_PEDIDO"),
                QStringLiteral("   AND EX.SEQUENCIAL_PRODUTO(+) = I.SEQUENCIAL_PRODUTO"),
                QStringLiteral(" ORDER BY I.ID_ITEM_SAIDA_PRODUTO")});
            bind(itens, "sequencial_nota_saida", notas.field(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).asFloat());
            itens.open();
            std::vector<Item> its;
            int numero = 0;
            for (itens.first(); !itens.eof(); itens.next()) {
                Item i;
                // Counts from 1 within each invoice, in the order of the item key. The member is
                // one byte and the cast keeps the low eight bits, so 255 is the highest number it
                // can show.
                i.Sequencia = static_cast<unsigned char>(++numero);
                i.Codigo = texto(itens, "CODIGO_PRODUTO");
                i.Descricao = texto(itens, "DESCRICAO");
                i.Unidade = texto(itens, "UNIDADE");
                i.Quantidade = decimal(itens, "QUANTIDADE");
                i.ValorUnitario = decimal(itens, "VALOR_UNITARIO");
                i.PesoUnitario = decimal(itens, "PESO");
                i.PesoTotalLiquido = decimal(itens, "PESO");
                // Shipped gross weight without batches; else the batches' tare (or the computed
                // one) plus their weight.
                const double pesoLote = itens.field(QStringLiteral("PESO_LOTE")).asFloat();
                // Zero is the mark for "no batches", set by NVL in the query.
                if (pesoLote == 0) {
                    i.PesoTotalBruto = decimal(itens, "PESO_BRUTO_EXPEDIDO");
                } else {
                    // TARA_LOTE is null when no batch has a recorded tare; the tare computed from
                    // the packing takes its place. A batch weight of 120.5 with a tare of 3.25
                    // gives "123.75".
                    const double tara = nulo(itens, "TARA_LOTE") ? itens.field(QStringLiteral("TARA_CALCULADA")).asFloat()
                                                                 : itens.field(QStringLiteral("TARA_LOTE")).asFloat();
                    i.PesoTotalBruto = Decimal{QString::number(tara + pesoLote, 'g', 15)};
                }
                i.CubagemUnitaria = Decimal{QStringLiteral("0")};
                i.PesoLiquidoUnitario = Decimal{QStringLiteral("0")};
                i.Lote = QStringLiteral(" ");
                // FabricadoEm stays unset without a production date; no zero date is sent here,
                // unlike the estimates.
                if (!nulo(itens, "DATA_PRODUCAO")) i.FabricadoEm = utc(itens, "DATA_PRODUCAO");
                if (!nulo(itens, "DATA_VALIDADE")) {
                    i.ValidoAte = utc(itens, "DATA_VALIDADE");
                    // Whole days left, rounded down: expiry at midnight ten days from today, asked
                    // at noon, is 9.5 and gives 9. An expired batch gives a negative number, as
                    // floor takes -0.5 to -1.
                    i.DiasValidade = int(std::floor(itens.field(QStringLiteral("DATA_VALIDADE")).asFloat() - plat::DateTime::now().days()));
                } else {
                    i.DiasValidade = 0;
                }
                its.push_back(i);
            }
            n.Itens = its;
            nfs.push_back(n);
        }
        e.NotasFiscais = nfs;
        // Rounded from the sums, after the last invoice. The unrounded value goes into the trip's
        // total.
        e.Peso = umaCasa(peso);
        e.Valor = umaCasa(valor);
        totalViagem += valor;
        lista.push_back(e);
    }
    viagem.Entregas = lista;
    viagem.Valor = umaCasa(totalViagem);
    if (lista.empty()) {
        viagem.EstimativaInicio = utc(kZero);
        viagem.EstimativaFim = utc(kZero);
    } else {
        // Compares texts, not dates. That works because utc writes a fixed width with the largest
        // unit first, so text order equals time order. The deliveries built above all share one
        // estimate, so start and end come out equal.
        QString menor = lista.front().EstimativaInicio->text(), maior = lista.front().EstimativaFim->text();
        for (const Entrega& e : lista) {
            menor = qMin(menor, e.EstimativaInicio->text());
            maior = qMax(maior, e.EstimativaFim->text());
        }
        viagem.EstimativaInicio = DateTime(menor);
        viagem.EstimativaFim = DateTime(maior);
    }
}

// ---- Updates ----

void atualizarRomaneioEnvio(const QString& envio, const QString& retorno, int id, double romaneio)
{
    // An id above zero means accepted and gives status "A"; anything else gives "P". The same test
    // decides the date, user and protocol.
    const bool aceito = id > 0;
    plat::db::Query q;
    // The CASE has no ELSE, so a refused send writes null into the date. SYSDATE takes the time
    // from the database server and not from the workstation. Both XML texts are stored whatever
    // the outcome.
    q.sql.assign({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :envio, XML_RETORNO_MONITORAMENTO = :retorno,"),
                  QStringLiteral("       STATUS_MONITORAMENTO = :status, DATA_ENVIO_MONITORAMENTO = CASE WHEN :aceito = 1 THEN SYSDATE END,"),
                  QStringLiteral("       USUARIO_ENVIO_MONITORAMENTO = :usuario, PROTOCOLO_ENVIO_MONI = :protocolo"),
                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :romaneio")});
    q.param(QStringLiteral("envio")).setAsString(envio);
    q.param(QStringLiteral("retorno")).setAsString(retorno);
    q.param(QStringLiteral("status")).setAsString(aceito ? u("A") : u("P"));
    q.param(QStringLiteral("aceito")).setAsInteger(aceito ? 1 : 0);
    if (aceito) {
        q.param(QStringLiteral("usuario")).setAsString(U_KALVO::UsuarioAtual());
        q.param(QStringLiteral("protocolo")).setAsInteger(id);
    } else {
        // A refusal clears user and protocol, so values from an earlier send do not stay next to
        // the new status.
        q.param(QStringLiteral("usuario")).clear();
        q.param(QStringLiteral("protocolo")).clear();
    }
    bind(q, "romaneio", romaneio);
    q.execSql();
}

void atualizarRomaneioCancelamento(int id, double romaneio)
{
    // Accepted writes status "C" with date and user. Otherwise status, date and user are all set
    // to null, and the demo screen's query reads a null status as not sent.
    const bool aceito = id > 0;
    plat::db::Query q;
    q.sql.assign({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :status,"),
                  QStringLiteral("       DATA_CANCELAMENTO_MONI = CASE WHEN :aceito = 1 THEN SYSDATE END, USUARIO_CANCELAMENTO_MONI = :usuario"),
                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :romaneio")});
    q.param(QStringLiteral("aceito")).setAsInteger(aceito ? 1 : 0);
    if (aceito) {
        q.param(QStringLiteral("status")).setAsString(u("C"));
        q.param(QStringLiteral("usuario")).setAsString(U_KALVO::UsuarioAtual());
    } else {
        q.param(QStringLiteral("status")).clear();
        q.param(QStringLiteral("usuario")).clear();
    }
    bind(q, "romaneio", romaneio);
    q.execSql();
}

// ---- Send and cancel ----

void enviarViagemMonitoramento(QString& xmlEnviado, QString& xmlRetorno, int& codigo, QString& mensagem, bool gravar, double romaneio,
                               double empresa)
{
    // Cleared here because inicio knows just the outputs that send and cancel have in common.
    xmlEnviado.clear();
    const Parametros p = inicio(mensagem, xmlRetorno, codigo, empresa);
    if (!p.ativo || !p.mensagem.isEmpty()) return;
    try {
        const auto s = servico(p.url);
        Viagem viagem;
        montarViagemMonitoramento(viagem, romaneio);
        // Made before the call, so the caller has the copy of what was being sent even when the
        // service cannot be reached.
        xmlEnviado = gerarEnvelopeSOAP(viagem, p.usuario, p.senha, QString(), TServico::ImportarViagem, false, p.url);
        const std::optional<Retorno2> r = s->ImportarViagem(p.usuario, p.senha, viagem);
        // A reply without a result element is handled like a failure: the catch below writes the
        // message, the code stays -1 and the manifest is not updated.
        if (!r) throw std::runtime_error("resposta sem resultado");
        xmlRetorno = gerarEnvelopeSOAP(*r, QString(), QString(), QString(), TServico::ImportarViagem, true, p.url);
        // A reply without an id counts as 0, hence as refused. The message joins both parts, for
        // example "0 - " followed by the service's text.
        codigo = r->Id.value_or(0);
        mensagem = QString::number(codigo) + u(" - ") + r->Mensagem.value_or(QString());
        // Runs last, after the outputs are filled. If the update throws, the message turns into
        // the failure text while codigo keeps the service's answer, so a caller must read both.
        if (gravar) atualizarRomaneioEnvio(xmlEnviado, xmlRetorno, codigo, romaneio);
    } catch (const std::exception& e) {
        mensagem = falha(e);
    }
}

void cancelarViagemMonitoramento(int protocolo, const QString& identificador, const QString& cnpj, QString& mensagem, bool gravar,
                                 int& codigo, QString& xmlRetorno, double empresa)
{
    // There is no copy of the request for a cancel; the reply's copy is the one XML output.
    const Parametros p = inicio(mensagem, xmlRetorno, codigo, empresa);
    if (!p.ativo || !p.mensagem.isEmpty()) return;
    try {
        const auto s = servico(p.url);
        // Protocol, identifier and company number go out as the caller gave them. The cancel code
        // comes from the company's parameters and is not checked when they are read.
        const std::optional<Retorno2> r = s->CancelarViagem(p.usuario, p.senha, protocolo, identificador, cnpj, p.cancelamento);
        if (!r) throw std::runtime_error("resposta sem resultado");
        xmlRetorno = gerarEnvelopeSOAP(*r, QString(), QString(), QString(), TServico::CancelarViagem, true, p.url);
        codigo = r->Id.value_or(0);
        mensagem = QString::number(codigo) + u(" - ") + r->Mensagem.value_or(QString());
        if (gravar) {
            bool ok = false;
            // The identifier is the manifest's key as text and must be a number when the result is
            // to be saved. The test comes after the service has answered, so its error message can
            // appear together with a codigo that shows an accepted cancel.
            const double numero = identificador.trimmed().toDouble(&ok);
            if (!ok) throw std::runtime_error(("'" + identificador + "' não é um número válido").toStdString());
            atualizarRomaneioCancelamento(codigo, numero);
        }
    } catch (const std::exception& e) {
        mensagem = falha(e);
    }
}

// Accepts any QObject: null or an object that is not a RichLog is ignored, so callers need no test
// of their own.
void adicionarLinhaLog(QObject* log, const QString& texto, unsigned cor)
{
    auto* r = dynamic_cast<plat::ui::RichLog*>(log);
    if (!r) return;
    r->addLine(texto, plat::ui::colorFromBgr(cor));
    // Focus is set only on a visible, enabled log, where it can take effect.
    if (r->isVisible() && r->isEnabled()) r->setFocus();
    // repaint() draws at once, where update() would wait for the event loop. The line is thus
    // visible while a long send keeps the thread busy.
    r->repaint();
}

void registrar()
{
    namespace api = trip_monitoring::api;
    // The function is converted to the type declared in the api header, so a changed parameter
    // list fails to compile here instead of at the place that looks it up. registerScreens() makes
    // this call.
    GlobalRegistry::add(QString::fromLatin1(api::kEnviarViagemMonitoramento), api::TEnviarViagemMonitoramento(&enviarViagemMonitoramento));
    GlobalRegistry::add(QString::fromLatin1(api::kCancelarViagemMonitoramento),
                        api::TCancelarViagemMonitoramento(&cancelarViagemMonitoramento));
    GlobalRegistry::add(QString::fromLatin1(api::kAdicionarLinhaLog), api::TAdicionarLinhaLog(&adicionarLinhaLog));
}

} // namespace U_IntegracaoMonitoramento
