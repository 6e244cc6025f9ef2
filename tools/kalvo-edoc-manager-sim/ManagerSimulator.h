#pragma once
// A loopback stand-in for the e-document manager server, for the tests and the demo: it binds
// 127.0.0.1 only, keeps the documents it is sent in memory by access key, answers in the reply
// shapes the library reads, and can be scripted to give a chosen outcome or to fail.
//
// Every /ManagerAPIWeb/ request needs the session cookie
//   Cookie: ManagerAPIWeb=cnpj=<digits>&grupo=<group>&usuario=<user>&senha=<password>;
// (values not encoded); a wrong group, user or password gets an EXCEPTION reply. Query names are
// matched without regard to case ("ChaveNota", "chavenota"). D is the reply delimiter (a
// setting, "|" by default; it may be longer than one character). Lines are joined by CR LF, with
// none after the last. An error reply is "EXCEPTION" D class D text.
//
//  method path (under /ManagerAPIWeb/)  request                     reply
//  GET  {nfe,cte,mdfe}/status                                    "AMBIENTE=<Homologação|Produção>|MODOATUAL=<mode>|
//                                                                 SCAN=Status SCAN: ...|NORMAL=Status Sefaz: ...|"
//                                                                 CR LF "[Estatística]" CR LF counters ("|" always);
//                                                                 an expired certificate: EXCEPTION ... "Certificado
//                                                                 vencido em DD/MM/YYYY HH:MM:SS"
//  GET  {nfe,cte,mdfe}/modo     Modo=<mode> (modo= too)          "OK" D "Modo de emissão alterado para <mode>"; the
//                                                                 mode is kept per kind (nfe: Normal FSDA FS SVCAN
//                                                                 SVCRS EPEC DPEC SCAN; cte: Normal FSDA SVCRS SVCSP;
//                                                                 mdfe: NORMAL CONTINGENCIA); another: EXCEPTION
//                               getconfig | GetConfig=1          name=value lines: ModoOperacao, NumeroAutomatico,
//                                                                 Ambiente (1 production, 2 homologation)
//                               GETVENCIMENTOCERTIFICADO&Grupo=&CNPJ=   "DD/MM/YYYY HH:MM:SS", or nothing
//  POST nfe/envia               arquivo=<form-encoded TX2 batch>: "NumLote=N", "Formato=tx2", then per document
//                               "INCLUIR" ... "SALVAR" (read: ID_A03 "NFe"+key, nNF_B08, serie_B07, tpEmis_B22), and
//                               "ignorarmodo=true" (the mode is then taken as normal)
//                                                                 "OK" D "Lote N recebido" D count; each document
//                                                                 gets its scripted outcome, else one by the mode:
//                                                                 AUTORIZADA 100 (Normal, SVC, SCAN), REGISTRADA 999
//                                                                 (FSDA), RECEBIDA 124 "EPEC recebido" (EPEC, DPEC)
//  GET  nfe/consulta            Campos=<names>&Visao=TspdNFe&Filtro=lote=N   one line per document of the batch,
//                                                                 the named fields joined by D
//                               [limite=1&]Campos=<names>&Filtro=chave=<key>   one line, fields joined by D; nothing
//                                                                 when the key is not held
//                               Campos=handle,datahoraevento,tipo,protocolo,situacao,motivo,xmldestinatario
//                               &Visao=TspdVWEventos&Filtro=chavenota=<key>   per event its line (fields joined by
//                                                                 the first character of D) and an empty line;
//                                                                 "Nenhum registro encontrado" when none
//                               Document fields: nprotenvio chave cstat xmotivo|motivo situacao envemail email
//                               dtCancelamento dtAutorizacao nnf|numero serie nprotcanc lote handle tpemis
//                               xmldestinatario ("<![CDATA[" nfeProc "]]>" once authorized) xmlcancdestinatario
//                               ("<![CDATA[" procCancNFe "]]>" once cancelled); an unknown field: EXCEPTION
//  POST nfe/resolve             chaveNota=<key>                  the key's line (consult-by-key fields, D); a
//                                                                 document in processing is authorized unless
//                                                                 scripted; an unknown key: EXCEPTION
//                                                                 EspdManNFeHandleNotFoundException
//  POST nfe/descarta            chaveNota=<key>                  "OK" D "Documento descartado"; forgotten
//  GET  nfe/xml                 ChaveNota=<key>                  the authorized nfeProc XML; else EXCEPTION
//  POST nfe/cancela             "ChaveNota=<key>&Justificativa=<text>", "CNPJ=..", "Grupo=.." joined by "&", each
//                               value form-encoded (a raw "&" inside the justification is kept as well)
//                                                                 "135" D "CANCELADA" D "Evento registrado e
//                                                                 vinculado a NF-e"; the document becomes CANCELADA
//                                                                 with its protocol, date, XML and event; a scripted
//                                                                 "cancel" outcome other than CANCELADA answers
//                                                                 cstat D situation D motivo and changes nothing
//  POST nfse/cancela            NomeCidade, SerieRPS, NumRPS, IDIntegracao, CNPJ, Grupo (form-encoded values)
//                                                                 "OK" D "CANCELADA" D "Cancelamento do RPS <n>
//                                                                 registrado"; no NumRPS: EXCEPTION
//  POST nfe/envia              DOCUMENTO=CCE&chavenota=..&dhEvento=..&orgao=..&SeqEvento=n&correcao=..&lote=0&fuso=..
//                               &arquivo=<the same lines URL-encoded> (read from arquivo)
//                                                                 "AUTORIZADA" D protocol D "135" D motivo, the letter
//                                                                 kept as an event "Carta de Correção"; a sequence
//                                                                 already registered, or a scripted "cce" outcome:
//                                                                 "REJEITADA" D D "573" D motivo; a document not
//                                                                 authorized: the same with "218"
//  POST nfe/email               the form-encoded text of "EmailDestinatario=..." and "ChaveNota=..." lines
//                                                                 "E-mail enviado para " addresses
//  GET  nfe/imprime             ChaveNota=<key>&Url=1[&ModoImpressao=PDF]   the address of the document's PDF on
//                                                                 this server (/_sim/pdf/<key>.pdf, a PDF whose text
//                                                                 names the key); Url=0 or 2: "Documento enviado
//                                                                 para a impressora"
//  nfce/status, nfce/modo, nfce/envia, nfce/consulta, nfce/resolve, nfce/descarta, nfce/imprime
//                               the same for the retail coupons' NFC-e (kept apart from the NF-e by
//                               kind); the TX2 may name its fields in capitals and its key "NFCE"+key
//  POST nfce/cancela, nfce/email as nfe/cancela and nfe/email; the cancel answers nprotcanc D "135" D motivo
//  GET  nfce/modo               modo=1|FSDA|10 (Normal, FSDA, Offline; another: EXCEPTION); no parameter:
//                               "ModoOperacao=<mode>"; GetConfig=1 as the other kinds
//  POST nfce/inutiliza          Ano, Serie, NFIni, NFFin, CNPJ, Justificativa (form-encoded values)
//                                                                 protocol D "102" D "Inutilizacao de numero
//                                                                 homologado"; a justification under 15
//                                                                 characters: D "241" D "Rejeicao: ..."; no
//                                                                 range: EXCEPTION
//  consult Filtro=chave=<key>+and+situacao=<situation>: the key's line only in that situation
//  POST printmanager            chave=<key>&Visao=..&sincronizadopm=0&cnpj=..&grupo=..
//                                                                 "OK" D "Documento enviado ao gerenciador de
//                                                                 impressão"; an unknown key: EXCEPTION
//  POST nfse/envia              arquivo=<form-encoded batch>: "formato=tx2", "padrao=", "nomecidade=", then per
//                               RPS "INCLUIRRPS" ... "SALVARRPS" (read: NumeroRps|Numerort, SerieRps|codigoseriert,
//                               idIntegracao)       per RPS a line: handle D "RPS <n> recebido"; an RPS already
//                                                   held: EXCEPTION D EspdManNFSeJaExisteException D "... rps(<n>)
//                                                   e série(<s>) ..."; a scripted send "situacao": "EXCEPTION":
//                                                   an EXCEPTION line with its motivo. RPS are held as kind "nfse"
//                                                   under the key "RPS<n>-<s>", authorized unless scripted
//  GET  nfse/consulta           Campos=<names>&Filtro=handle=H | idintegracao=I | cnpj=C+and+nrps=N+and+serie=S |
//                               cnpj=C+and+idintegracao=I [&limite=1]   the lines, fields joined by D, or
//                                                   "Nenhum registro encontrado". Fields: nprotocolo idintegracao
//                                                   motivo situacao envemail email dtCancelamento dtAutorizacao
//                                                   nrps serie nprotcanc handle
//  POST nfse/resolve            NomeCidade, Handle  "OK" D ...; a scripted resolve outcome applies
//  POST nfse/descarta           NomeCidade, handle  "OK" D "RPS descartado"; forgotten
//  POST nfse/email              the form-encoded text of "EmailTomador=", "Handle=", ... lines
//                                                   "E-mail enviado para " address
//  POST nfse/exportaxml         the form-encoded text of DtInicial ... CNPJ lines   the address of the XML of the
//                                                   RPS numbered NInicial (/_sim/xml/<key>.xml, UTF-8)
//  GET  nfse/imprime            NumRPS, SerieRPS, Url=1   the address of the RPS's PDF
//  POST cte/envia               arquivo=<form-encoded TX2>: an optional header "incluirenviCTe", "idLote=N",
//                               "versao=..", "salvarenviCTe" (none: batch 0), "Formato=tx2", then per CT-e
//                               "incluirCTe" ... "salvarCTe" (read: id_3 "CTe"+key, nCT_12, serie_11, tpEmis_15) and
//                               its group blocks              "OK" D "Lote N recebido" D count; outcomes as nfe/envia
//  GET  cte/consulta, POST cte/resolve, POST cte/descarta, GET cte/xml, POST cte/email   as the nfe ones, for CT-e
//                               (cteProc XML; unknown key: EspdManCTeHandleNotFoundException); consult fields also
//                               emailtomador nct xmlcteautorizado ("<![CDATA[" cteProc "]]>") xmlctecancelamento
//                               ("<![CDATA[" procEventoCTe "]]>" once cancelled)
//  POST cte/cancela             "ChaveNota=<key>&Justificativa=<text>&fuso=<zone>", "CNPJ=..", "Grupo=.." joined by
//                               "&", each value form-encoded   protocol D "135" D "Evento registrado e vinculado a
//                                                                 CT-e"; a scripted "cancel" outcome other than
//                                                                 CANCELADA answers protocolo D cstat D motivo
//  POST mdfe/envia              arquivo=<form-encoded TX2>: "Formato=tx2", then per manifest "incluirenviMDFe",
//                               "idLote=N", "versao=..", its header fields (read: id_3 "MDFe"+key, nMDF_10, serie_9,
//                               tpEmis_15), "salvarenviMDFe" and its group blocks
//                                                                 per manifest a line: "OK" D key D "MDF-e recebido";
//                                                                 in CONTINGENCIA: key D "999" D "CONTINGÊNCIA ..."
//                                                                 outcomes as nfe/envia
//  GET  mdfe/consulta, POST mdfe/resolve, POST mdfe/descarta, GET mdfe/imprime   as the cte ones, for MDF-e
//                               (unknown key: EspdManMDFeHandleNotFoundException); consult fields also nmdf
//                               dtencerramento nprotenc nlote xml (the mdfeProc XML) xmlcancdestinatario
//                               ("<![CDATA[" procCancMDFe "]]>" once cancelled)
//  POST mdfe/cancela            the line "ChaveNota=..&Justificativa=..&DHEvento=..", values form-decoded
//                                                                 protocol D "135" D motivo; a scripted "cancel"
//                                                                 outcome other than CANCELADA: protocolo D cstat D
//                                                                 motivo, nothing changes
//  POST mdfe/encerra            "ChaveNota=..&DHEvento=..&NumProtocolo=..&SequenciaEvento=1&DataEncerramento=..
//                               &CodUfEncerramento=..&CodMunicipioEncerramento=.."   protocol D "135" D motivo; the
//                                                                 manifest becomes ENCERRADA
//  POST mdfe/inccond            "ChaveNota=..&DHEvento=..&NumProtocolo=..&SequenciaEvento=1&Documento=ICO
//                               &NomeCondutor=..&CPFCondutor=.."   protocol D "135" D motivo, kept as an event
//  GET  mdfe/xml, POST mdfe/email   as the nfe ones, for MDF-e (the mdfeProc XML of an authorized or
//                               cancelled manifest)
//  POST {nfe,nfse}/inutiliza     Grupo, CNPJ, Ano, Serie, NFIni, NFFin, Justificativa (form-encoded values)
//  POST cte/inutiliza           Ano, cnpj, Serie, CTIni, CTFin, Justificativa, arquivo (form-encoded values)
//                                                                 protocol D "102" D "Inutilizacao de numero
//                                                                 homologado, Faixa I a F da serie S"; a range
//                                                                 overlapping a voided one (per kind, CNPJ and
//                                                                 series), a last number below the first or a
//                                                                 justification under 15 characters: D cstat D
//                                                                 "Rejeição: ..."; missing fields: EXCEPTION
//  A paused tax service is a scripted resolve outcome with cstat 108 or 109 and a motivo naming it
//  ("Serviço Paralisado Momentaneamente"); the resolve answers the key's line with it.
//  /_sim/ (no cookie): GET pdf/<key>.pdf, GET xml/<key>.xml, POST script (the JSON script below; "OK" or HTTP 400 with the reason),
//  GET log (the request log as JSON, passwords masked), GET health ("OK").
//
// A script (applyScript, the program's --script FILE, POST /_sim/script) is one JSON object; every
// member is optional:
//   {"reset": true,                                   forget documents, events, outcomes, failures, log
//    "delimiter": "|", "environment": 2,
//    "modes": {"nfe": "EPEC"}, "config": {"nfe": {"NumeroAutomatico": "1"}},
//    "certificate": {"nfe": "31/12/2027 23:59:59"},   "" answers nothing
//    "next": [{"op": "send"|"resolve"|"cancel"|"cce", "key": "<44 digits>" | "number": "123", "serie": "1",
//              "situacao": "REJEITADA", "cstat": "539", "motivo": "Rejeição: Duplicidade de NF-e",
//              "protocolo": "..."}],                   consumed by the next send or resolve it matches
//    "documents": [{"kind": "nfe", "key": ..., "numero": ..., "serie": ..., "situacao": ..., "cstat": ...,
//                   "motivo": ..., "protocolo": ..., "lote": 7}],
//    "events": [{"key": ..., "handle": 1, "datahora": "2026-09-01 10:00:00", "tipo": ..., "protocolo": ...,
//                "situacao": ..., "motivo": ..., "xml": ...}],
//    "failures": [{"path": "/ManagerAPIWeb/nfe/envia", "failure": "refuse"|"hang"|"garbage"|"exception"|
//                  "http500"|"reply"|"cut", "class": ..., "text": ..., "charset": "iso-8859-1", "times": 1,
//                  "ms": 500, "query": "Campos=xml&"}]}
// Failures: refuse closes the connection without a reply; hang answers normally only when released,
// after "ms", or not at all when the simulator stops; garbage answers bytes of no reply shape;
// exception answers "EXCEPTION" D class D text; http500 answers HTTP 500; reply answers the text in
// the charset ("" declares none); cut announces the whole reply and closes after half of it.
// "query" keeps a failure to the requests of its path whose query holds that text (one field
// list of the consult, say); "times" limits a failure to that many requests as they arrive
// (default: every one); an HTTP client may repeat a request whose connection closed unanswered,
// so a refusal meant to be seen is best left on until cleared.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace edocsim {

// The one account the session cookie may name.
struct Account {
    std::string group;
    std::string user;
    std::string password;
};

struct Options {
    int port = 0;  // 0 takes a free port
    std::string delimiter = "|";
    Account account;
    // One line per request on standard output (the password masked).
    bool console = false;
};

// A document the server holds, with the Manager's own situation text.
struct Document {
    std::string kind = "nfe";
    std::string key;
    std::string numero;
    std::string serie;
    std::string tpEmis = "1";
    long lote = 0;
    long handle = 0;
    std::string situacao;  // RECEBIDA, REGISTRADA, ENVIADA, AUTORIZADA, REJEITADA, DENEGADA, CANCELADA, ...
    std::string cstat;
    std::string motivo;
    std::string protocolo;
    std::string dtAutorizacao;   // DD/MM/YYYY HH:MM:SS
    std::string dtCancelamento;  // DD/MM/YYYY HH:MM:SS
    std::string nprotcanc;
    std::string dtEncerramento;  // an MDF-e: DD/MM/YYYY HH:MM:SS once closed
    std::string nprotenc;
    std::string envemail = "0";
    std::string email;
    std::string justificativa;
    std::string tx2;  // the document's lines as sent
    std::string idIntegracao;  // an NFS-e: the integration id its RPS carried
};

// What the next send or resolve of a document gives: matched by key, or by number (and series
// when given). Empty fields take the defaults of the situation.
struct Outcome {
    std::string op = "send";  // "send" or "resolve"
    std::string key;
    std::string number;
    std::string serie;
    std::string situacao = "AUTORIZADA";
    std::string cstat;
    std::string motivo;
    std::string protocolo;
};

enum class Failure { Refuse, Hang, Garbage, Exception, Http500, Reply, Cut };

struct PathFailure {
    Failure failure = Failure::Exception;
    std::string exceptionClass = "EspdManException";
    std::string text = "Erro simulado";
    std::string charset = "utf-8";
    int times = -1;   // requests it applies to; -1 every one
    int hangMs = -1;  // hang: -1 until released
    std::string query;  // only requests whose query (as it came) holds this text; "" every one
};

struct Event {
    std::string key;
    long handle = 0;  // 0 numbers it
    std::string dataHora;  // YYYY-MM-DD HH:MM:SS
    std::string tipo;
    std::string protocolo;
    std::string situacao;
    std::string motivo;
    std::string xml;
    std::string sequencia;  // a correction letter's sequence number
};

struct LoggedRequest {
    std::string method;
    std::string path;
    std::string query;  // as it came, not decoded
    std::string body;
    std::string cookie;  // the Cookie line's value, as it came (empty when none)
    int cookieLines = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The password inside a cookie or log text replaced by "***".
std::string maskPassword(const std::string& text);

class ManagerSimulator {
public:
    explicit ManagerSimulator(Options options);
    ~ManagerSimulator();
    ManagerSimulator(const ManagerSimulator&) = delete;
    ManagerSimulator& operator=(const ManagerSimulator&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own; throws std::runtime_error when the
    // port cannot be bound or no password is set.
    void start();
    // Ends hanging requests and stops serving; also done by the destructor.
    void stop();
    int port() const;
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

    // The script of the header comment; throws std::invalid_argument naming what is wrong.
    void applyScript(const std::string& json);
    void reset();
    void setDelimiter(const std::string& delimiter);
    void setEnvironment(int environment);
    void setMode(const std::string& kind, const std::string& mode);
    std::string mode(const std::string& kind) const;
    void setConfig(const std::string& kind, const std::string& name, const std::string& value);
    void setCertificateExpiry(const std::string& kind, const std::string& text);
    void scriptOutcome(const Outcome& outcome);
    void failPath(const std::string& path, const PathFailure& failure);
    void clearFailures();
    void putDocument(const Document& document);
    void addEvent(const Event& event);
    // Lets hanging requests answer.
    void releaseHangs();

    std::optional<Document> document(const std::string& key, const std::string& kind = "nfe") const;
    std::vector<LoggedRequest> log() const;
    // The events the server holds for a key, in the order they came (a driver's inclusion carries
    // the decoded name and CPF in its xml as "<condutor><xNome>..</xNome><CPF>..</CPF></condutor>").
    std::vector<Event> events(const std::string& key) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace edocsim
