#pragma once
// The e-document components: one object per document kind holding what the documents of that
// kind are issued with (issuer, certificate, environment, folders) and the settings of its
// printed document.
//
// A component reads its configuration from an INI file (loadConfig). The format, UTF-8:
//
//   ; comment (also '#')
//   [NFe]                       main section: NFe, CTe, MDFe or NFCe, as the component's kind
//   CNPJ=12345678000195         the issuer's CNPJ (digits)
//   UF=SP                       the issuer's state
//   CaminhoCertificado=...      the certificate's file or its identification
//   Ambiente=2                  1 production, 2 homologation
//   ArquivoServidoresHom=...    server-address files of each environment (ExchangeServers.h)
//   ArquivoServidoresProd=...
//   ArquivoCertificadosCA=...   PEM file of the authorities an https server must chain to;
//                               empty: the system's
//   TempoEsperaServico=60       seconds without an answer before a request to a service fails
//   DiretorioEsquemas=...       folders: schemas, templates, log, recipients' XML
//   DiretorioTemplates=...
//   DiretorioLog=...
//   DiretorioXmlDestinatario=...
//   DiretorioXmlTomadorServico=...  CT-e: where the authorised CT-e are kept (the recipients'
//                               folder when not set)
//   ValidarEsquemaAntesEnvio=1  0: the XML is not checked against its schema before a send
//   [DANFE]                     printed document: DANFE, DACTE, DAMDFE or DANFCE
//   LogotipoEmitente=logo.png   the issuer's logo
//
// Sections and keys are matched without regard to case; a later key overrides an earlier one;
// unknown sections and keys are left for others who share the file. Relative file and folder
// names are taken from the INI file's folder. A key that is not in the file leaves its setting
// as it was. The certificate's password is never read from the file: it is given by whoever
// configures the component.

#include <functional>
#include <memory>
#include <stdexcept>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/edoc/Mail.h"

namespace plat::edoc {

// A configuration file that cannot be read or holds a value the component refuses. The text
// names the file and the line, never a value.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

enum class Environment { Production = 1, Homologation = 2 };

enum class DocumentKind { NFe, CTe, MDFe, NFCe };

// The emission mode of a component. NF-e: Normal, SVCAN, SVCRS, EPEC; NFC-e: Normal;
// CT-e: Normal, FSDA, SVCRS, SVCSP, EPEC, NFF; MDF-e: Normal, Contingencia. The contingency
// services (SVC-AN, SVC-RS, SVC-SP) are reached at their own addresses.
enum class ModoOperacao { Normal, SVCAN, SVCRS, SVCSP, EPEC, FSDA, NFF, Contingencia };

// The tax authority's web services of a kind (their addresses come from the server files).
enum class WebService { Autorizacao, RetAutorizacao, ConsultaProtocolo, RecepcaoEvento, Inutilizacao, StatusServico };

struct ExchangeState;

// The settings of a printed document (DANFE, DACTE, DAMDFE, DANFCE).
struct PrintSettings {
    QString issuerLogo;   // image file of the issuer's logo; empty: no logo
};

// One key=value line of an INI file of our format (see above): its line number, its section
// and key as written, and its value without blanks and quotes around it.
struct IniEntry {
    int line;
    QString section, key, value;
};
// The key=value lines of an INI file (UTF-8, comments skipped); throws ConfigError naming the
// file ("Não foi possível ler o arquivo <what> ...") and the line of a malformed one.
QList<IniEntry> readIni(const QString& path, const QString& what);

// The root elements of XML that holds one or more documents one after the other (a leading
// XML declaration skipped).
QList<QByteArray> rootElements(const QByteArray& xml);

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    DocumentKind kind() const { return kind_; }
    // The INI sections of this kind ("NFe" and "DANFE", ...).
    QString configSection() const;
    QString printSection() const;

    // Whether the component refreshes its server-address files by itself (on by default).
    bool updateServerFiles() const { return updateServerFiles_; }
    void setUpdateServerFiles(bool on) { updateServerFiles_ = on; }

    // Reads the INI file over the current settings; throws ConfigError.
    void loadConfig(const QString& iniPath);

    const QString& cnpj() const { return cnpj_; }
    void setCnpj(const QString& cnpj) { cnpj_ = cnpj; }
    const QString& uf() const { return uf_; }
    void setUf(const QString& uf) { uf_ = uf; }
    const QString& certificatePath() const { return certificatePath_; }
    void setCertificatePath(const QString& path) { certificatePath_ = path; }
    const QString& certificatePassword() const { return certificatePassword_; }
    void setCertificatePassword(const QString& password) { certificatePassword_ = password; }

    Environment environment() const { return environment_; }
    void setEnvironment(Environment environment) { environment_ = environment; }
    // The environment as the screens number it (Ambiente): 0 production, 1 homologation.
    int ambiente() const { return environment_ == Environment::Production ? 0 : 1; }
    void setAmbiente(int ambiente);
    ModoOperacao modoOperacao() const { return modo_; }
    // Throws ConfigError for a mode the kind does not have.
    void setModoOperacao(ModoOperacao modo);
    const QString& caCertificatesFile() const { return caCertificatesFile_; }
    void setCaCertificatesFile(const QString& file) { caCertificatesFile_ = file; }
    int serviceTimeoutMs() const { return serviceTimeoutMs_; }
    void setServiceTimeoutMs(int ms) { serviceTimeoutMs_ = ms; }
    const QString& serverFileHomologation() const { return serverFileHomologation_; }
    const QString& serverFileProduction() const { return serverFileProduction_; }
    const QString& schemaFolder() const { return schemaFolder_; }
    const QString& templateFolder() const { return templateFolder_; }
    void setTemplateFolder(const QString& folder) { templateFolder_ = folder; }
    const QString& logFolder() const { return logFolder_; }
    const QString& recipientXmlFolder() const { return recipientXmlFolder_; }
    void setRecipientXmlFolder(const QString& folder) { recipientXmlFolder_ = folder; }
    // The taker's XML folder (CT-e); the recipients' folder when none is set.
    QString takerXmlFolder() const { return takerXmlFolder_.isEmpty() ? recipientXmlFolder_ : takerXmlFolder_; }
    void setTakerXmlFolder(const QString& folder) { takerXmlFolder_ = folder; }

    PrintSettings& printSettings() { return print_; }
    const PrintSettings& printSettings() const { return print_; }

    // Whether every XML is checked against its schema before it is sent (on by default).
    bool validateSchemaBeforeSend() const { return validateSchemaBeforeSend_; }
    void setValidateSchemaBeforeSend(bool on) { validateSchemaBeforeSend_ = on; }
    void setSchemaFolder(const QString& folder) { schemaFolder_ = folder; }

    // Where the component writes its progress lines; none by default.
    void setProgressLog(std::function<void(const QString&)> log) { progressLog_ = std::move(log); }
    void progress(const QString& line) const { if (progressLog_) progressLog_(line); }

    // The e-mail server, sender, recipient and text of the next message the component sends
    // (EmailSettings, Mail.h); set before each send.
    EmailSettings& emailSettings() { return email_; }
    const EmailSettings& emailSettings() const { return email_; }

    // The TX2 batch as the documents' XML in the public layout of the kind (ConverterLoteParaXml):
    // the documents' root elements one after the other. Throws Tx2Error.
    QString converterLoteParaXml(const QString& tx2) const;
    // The documents of the XML signed with the component's certificate (AssinarNota); throws
    // SigningError.
    QString assinarNota(const QString& xml) const;
    // The expiry of the component's certificate (VencimentoCertificado); throws SigningError.
    QDateTime vencimentoCertificado() const;
    // The check before a send: each document of the XML (and the XML itself when it is a
    // batch, event or voiding request) against its schema in the schema folder. Nothing when the
    // switch is off; with no folder configured, a progress line and nothing else. Throws
    // SchemaError.
    void validateBeforeSend(const QString& xml) const;

    // The file of a document's XML in the recipients' XML folder: the folder, the access key
    // and the suffix ("-nfe.xml", "-caneve.xml"). Throws ConfigError for a key that is not 44
    // digits or a name that leaves the folder.
    QString xmlFilePath(const QString& key, const QString& suffix) const;
    // Writes a document's XML to its file (UTF-8); throws ConfigError.
    void writeXmlFile(const QString& key, const QString& suffix, const QByteArray& xml) const;
    // The same in another folder of the component (the taker's XML folder of a CT-e).
    QString xmlFilePathIn(const QString& folder, const QString& key, const QString& suffix) const;
    void writeXmlFileIn(const QString& folder, const QString& key, const QString& suffix, const QByteArray& xml) const;

    // Exchange with the tax authority (Exchange.cpp). Posts a message (the public layout's
    // request element) to a service of the kind at the authorizer of the current state and mode,
    // in a SOAP 1.2 envelope; returns the reply message (the element inside the result wrapper).
    // An https address presents the certificate as the TLS client certificate and checks the
    // server against the configured authorities. Throws ExchangeError, ConfigError, SigningError.
    QString sendMessage(WebService service, const QByteArray& message);
    // The same for a message sent as gzip compressed, Base64 text (the CT-e's synchronous
    // reception): the XML is checked against its schema before it is compressed.
    QString sendCompressedMessage(WebService service, const QByteArray& message);
    // The authorizer whose addresses the current mode uses: the state, or "SVCAN", "SVCRS",
    // "SVCSP" for the contingency services.
    QString authorizer() const;
    // Status of the service (StatusDoServico): the retConsStatServ reply of the kind.
    QString statusDoServico();

protected:
    explicit Component(DocumentKind kind) : kind_(kind) {}
    // Posts the message content (XML or compressed text) and checks the reply's root against
    // the request's root element name.
    QString postMessage(WebService service, const QByteArray& content, const QString& requestRoot);

private:
    DocumentKind kind_;
    bool updateServerFiles_ = true;
    QString cnpj_;
    QString uf_;
    QString certificatePath_;
    QString certificatePassword_;
    Environment environment_ = Environment::Homologation;
    QString serverFileHomologation_;
    QString serverFileProduction_;
    QString schemaFolder_;
    QString templateFolder_;
    QString logFolder_;
    QString recipientXmlFolder_;
    QString takerXmlFolder_;
    PrintSettings print_;
    EmailSettings email_;
    bool validateSchemaBeforeSend_ = true;
    std::function<void(const QString&)> progressLog_;
    ModoOperacao modo_ = ModoOperacao::Normal;
    QString caCertificatesFile_;
    int serviceTimeoutMs_ = 60000;

protected:
    std::shared_ptr<ExchangeState> exchange_;   // the HTTP client and the documents sent
};

// NF-e (model 55); its printed document is the DANFE.
class NFeComponent : public Component {
public:
    NFeComponent() : Component(DocumentKind::NFe) {}
    PrintSettings& danfeSettings() { return printSettings(); }

    // Sends the signed documents as one batch (EnviarNF): the retEnviNFe reply with the receipt.
    // The documents are kept until their result comes, for their files. Compressed sending is
    // not supported (std::invalid_argument).
    QString enviarNF(const QString& numLote, const QString& xmlAssinado, bool compactado = false);
    // The result of a batch by its receipt (ConsultarRecibo): retConsReciNFe with one protNFe
    // per document. An authorized or denied document sent by this component is written with its
    // protocol to the recipients' folder as key + "-nfe.xml".
    QString consultarRecibo(const QString& recibo);
    // The situation of a document by its key (ConsultarNF): retConsSitNFe.
    QString consultarNF(const QString& chave);
    // The cancellation event (CancelarNFeEvento): retEnvEvento. A registered cancellation is
    // written as key + "-caneve.xml" (the event with its reply).
    QString cancelarNFeEvento(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                              const QString& dataHoraEvento, int sequenciaEvento, const QString& fusoHorario,
                              const QString& idLote);
    // The voiding of a number range (InutilizarNF): retInutNFe. The note id is not sent.
    QString inutilizarNF(const QString& notaId, const QString& ano, const QString& cnpjCpf, const QString& modelo,
                         const QString& serie, const QString& nfIni, const QString& nfFin,
                         const QString& justificativa);
    // The DANFE of the NF-e of the XML (RenderExport.cpp). `formato` 1 is a PDF file; a template
    // of another report format is ignored (a progress line says so) for the built-in layout.
    // Throws RenderError.
    void exportarDanfe(const QString& numLote, const QString& loteNotas, const QString& arquivoModelo, int formato,
                       const QString& exportarParaArquivo, bool cnpjDeTerceiro = false) const;
    // The DANFE on the printer of that name (the system's default when empty).
    void imprimirDanfe(const QString& numLote, const QString& loteNotas, const QString& arquivoModelo,
                       const QString& impressora) const;
    // Mails the DANFE's PDF and the XML to the address of the e-mail settings (Mail.cpp); throws
    // MailError.
    void enviarNotaDestinatarioAnexos(const QString& arquivoPdf, const QString& arquivoXml,
                                      const QStringList& outros = {}) const;
    // The correction letter (EnviarCCe), event 110110 with the state's authority code `orgao`:
    // the result message as the service answers it (nfeResultMsg holding retEnvEvento). A
    // registered letter (135, 136) is written as key + "-cce.xml" (the event with its reply).
    // The text must fit the layout (15 to 1000 characters) or the schema check refuses it.
    QString enviarCCe(const QString& chave, const QString& textoCorrecao, const QString& dataHoraEvento,
                      const QString& orgao, const QString& idLote, int sequenciaEvento, const QString& fusoHorario);
    // The letter's PDF (ExportarCCe) from its XML (the "-cce.xml" text or the event alone): the
    // title, the access key with its Code 128 bar code, the sequence, the protocol and the
    // correction text. Throws RenderError for an XML without a letter or a file that fails.
    void exportarCCe(const QString& xmlCCe, const QString& salvarComo) const;
    // The letter printed (ImprimirCCe) through the print system on that printer (the default
    // when empty); throws RenderError.
    void imprimirCCe(const QString& xmlCCe, const QString& impressora) const;
};

// CT-e; its printed document is the DACTE.
//
// The six modes of a CT-e send: Normal and NFF go to the state's authorizer, SVCRS and SVCSP to
// the contingency services; FSDA transmits nothing (the CT-e is printed on security paper and
// sent later); EPEC registers the prior-issue event at the state's contingency service instead
// of the CT-e.
class CTeComponent : public Component {
public:
    CTeComponent() : Component(DocumentKind::CTe) {}
    PrintSettings& dacteSettings() { return printSettings(); }

    // The CT-e of the TX2 text (GerarXMLporTX2, Tx2.h's CT-e layout, a "Formato=tx2" header
    // line allowed) as the public layout's XML; throws Tx2Error.
    QString gerarXMLporTX2(const QString& tx2) const { return converterLoteParaXml(tx2); }
    // The CT-e signed with the component's certificate (AssinarCT); throws SigningError.
    QString assinarCT(const QString& xml) const { return assinarNota(xml); }
    // Sends one signed CT-e to the synchronous reception (EnviarCTSincrono) by the mode: the
    // retCTe reply, with protCTe for an authorised or denied CT-e. An authorised CT-e is written
    // with its protocol (cteProc) as key + "-cte.xml" to the taker's XML folder. In FSDA nothing
    // is sent: the reply is the component's own, cStat 999 "REGISTRADA". In EPEC the event goes
    // to the state's contingency service and the reply is the component's retCTe: cStat 124
    // ("EPEC RECEBIDO", with the event's protocol) when registered, else the event's cStat and
    // xMotivo. Throws ExchangeError, ConfigError, SigningError, SchemaError.
    QString enviarCTSincrono(const QString& xmlAssinado);
    // The situation of a CT-e by its key (ConsultarCT): retConsSitCTe with protCTe and the
    // CT-e's events (procEventoCTe, a cancellation among them).
    QString consultarCT(const QString& chave);
    // DiretorioXmlTomadorServico: the taker's XML folder.
    QString diretorioXmlTomadorServico() const { return takerXmlFolder(); }

    // The cancellation event (CancelarCTEvento): the retEventoCTe reply. A registered
    // cancellation is written as key + "-caneve.xml".
    QString cancelarCTEvento(const QString& chave, const QString& protocolo, const QString& sequenciaEvento,
                             const QString& dataHoraEvento, const QString& justificativa);
    // The DACTE of the CT-e of the XML as a PDF file (`formato` 1), or on a printer.
    void exportarDacteParaPdf(const QString& xml, const QString& arquivoModelo, int formato, const QString& arquivoPdf) const;
    void imprimirDacte(const QString& xml, const QString& arquivoModelo, const QString& impressora) const;
    // Mails the XML and the DACTE's PDF; true when the server took the message (failures raise).
    bool enviarConhecimentoTomadorAnexos(const QString& arquivoXml, const QString& arquivoPdf,
                                         const QStringList& outros = {}) const;
};

// MDF-e; its printed document is the DAMDFE.
//
// Its two modes: Normal sends to the authorizer; Contingencia (the MDF-e issued offline, tpEmis
// 2) transmits nothing when it is issued: it is printed and sent later in the normal mode.
class MDFeComponent : public Component {
public:
    MDFeComponent() : Component(DocumentKind::MDFe) {}
    PrintSettings& damdfeSettings() { return printSettings(); }
    QString statusDoServicoMDFe() { return statusDoServico(); }

    // The MDF-e of the TX2 text (ConverterTx2ParaXml; the MDF-e layout 3.00 of its builder, a
    // "Formato=tx2" header line allowed) as the public layout's XML; throws Tx2Error.
    QString converterTx2ParaXml(const QString& tx2) const { return converterLoteParaXml(tx2); }
    // The MDF-e signed with the component's certificate (AssinarMDFe); throws SigningError.
    QString assinarMDFe(const QString& xml) const { return assinarNota(xml); }
    // Sends one signed MDF-e to the synchronous reception (EnviarMDFeSincrono, gzip compressed):
    // the retMDFe reply, with protMDFe for an authorised or denied MDF-e. An authorised MDF-e is
    // written with its protocol (mdfeProc) as key + "-mdfe.xml" to the recipients' XML folder.
    // In Contingencia nothing is sent: the reply is the component's own retMDFe, cStat 999
    // "REGISTRADA". Throws ExchangeError, ConfigError, SigningError, SchemaError.
    QString enviarMDFeSincrono(const QString& xmlAssinado);
    // The situation of an MDF-e by its key (ConsultarMDFe): retConsSitMDFe with protMDFe and the
    // MDF-e's events (procEventoMDFe: its cancellation, its closing).
    QString consultarMDFe(const QString& chave);
    // DiretorioXmlDestinatario: where the authorised MDF-e are kept.
    QString diretorioXmlDestinatario() const { return recipientXmlFolder(); }

    // The events of an authorised MDF-e (MDFeEventos.cpp), signed with the component's
    // certificate and sent to the state's event service: the retEventoMDFe reply as the service
    // answers it. The event time gets the time zone given when it has none. A registered event
    // (135) is kept with its reply as key + "-caneve.xml" or key + "-enceve.xml" in the
    // recipients' XML folder when one is set. Throws ExchangeError, ConfigError, SigningError,
    // SchemaError (a key that is not 44 digits: ConfigError, nothing sent).
    // Cancellation (CancelarMDFe), event 110111.
    QString cancelarMDFe(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                         const QString& dataHoraEvento, const QString& sequenciaEvento, const QString& fusoHorario);
    // Closing (EncerrarMDFe), event 110112, in the state and municipality of the closing (IBGE
    // codes) on the date "YYYY-MM-DD"; encPorTerceiro "1" when another party closes it, else empty.
    QString encerrarMDFe(const QString& chave, const QString& numProtocolo, const QString& dataHoraEvento,
                         const QString& sequenciaEvento, const QString& dataEncerramento, const QString& codUfEncerramento,
                         const QString& codMunicipioEncerramento, const QString& fusoHorario,
                         const QString& encPorTerceiro);
    // Mails the MDF-e's XML file and the other files (";" between several, the DAMDFE's PDF) to
    // the address given, with the rest of the e-mail settings (EnviaEmailXMLMDFe); throws
    // MailError.
    void enviaEmailXMLMDFe(const QString& arquivoXml, const QString& outros, const QString& emailDestinatario);

    // The DAMDFE of the MDF-e of the XML as a PDF file (`formato` 1), or on a printer.
    void exportarMdfe(const QString& xml, const QString& arquivoModelo, const QString& arquivo, int formato) const;
    void imprimirMdfe(const QString& xml, const QString& arquivoModelo, const QString& impressora) const;
};

// NFC-e (model 65); its printed document is the DANFCE.
class NFCeComponent : public Component {
public:
    NFCeComponent() : Component(DocumentKind::NFCe) {}
    PrintSettings& danfceSettings() { return printSettings(); }

    // As the NF-e component's ConsultarNF and CancelarNFeEvento, for NFC-e (CancelarNF).
    QString consultarNF(const QString& chave);
    QString cancelarNF(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                       const QString& dataHoraEvento, int sequenciaEvento, const QString& fusoHorario,
                       const QString& idLote);
    // The DANFCE (with its QR code) of the NFC-e of the XML as a PDF file (`formato` 1), or on a
    // printer.
    void exportarDanfce(const QString& numLote, const QString& loteNotas, const QString& arquivoModelo, int formato,
                        const QString& exportarParaArquivo) const;
    void imprimirDanfce(const QString& numLote, const QString& loteNotas, const QString& arquivoModelo,
                        const QString& impressora) const;
};

} // namespace plat::edoc
