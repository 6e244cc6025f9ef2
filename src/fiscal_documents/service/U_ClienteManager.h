#pragma once
// The Manager back-end's client of the e-document manager server: the company's session (base
// address, cookie, reply delimiter) from its e-document parameters, the reading of the server's
// reply lines into TRetornoManager with the mapping of its situation texts, and the routines every
// document kind shares (progress log, audit row of a reply, temporary folder, automatic
// numbering, recipient XML). The manager screen holds one and tells it, through TTelaManager,
// which document kind its active tab shows, where the log goes and how a box is shown; the client
// itself shows nothing.
#include <functional>
#include <QString>
#include <QStringList>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

namespace U_ClienteManager {

using U_ControleTipoDocumento::TAbaDocumento;
using U_ControleTipoDocumento::TRetornoManager;

// Colours of the progress log as BGR numbers (the platform's named colours).
using TColor = unsigned;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;

// What the client needs of the screen that holds it.
struct TTelaManager {
    std::function<TAbaDocumento()> abaAtiva;
    // codigo_empresa of the screen's main dataset (may raise when it has none).
    std::function<plat::Variant()> codigoEmpresa;
    // Appends a line to the progress log in the colour (bold unless black) and gives the log
    // the focus when it can take it.
    std::function<void(const QString& texto, TColor cor)> log;
    // An error box titled with the screen's caption.
    std::function<void(const QString& texto)> erro;
    // A warning box.
    std::function<void(const QString& texto)> aviso;
};

// A consult reader of one document kind (the consult text into the result, for the document id).
using TLeitorConsulta = std::function<void(const QString& consulta, TRetornoManager& retorno, double id)>;

// The password of a session cookie in a text replaced by "***" ("senha=x;" -> "senha=***;").
QString mascararSenha(const QString& texto);

class TClienteManager {
public:
    explicit TClienteManager(TTelaManager tela);
    TClienteManager(const TClienteManager&) = delete;
    TClienteManager& operator=(const TClienteManager&) = delete;

    // The session: base address "http://host:port", the reply delimiter, the one-line cookie
    // (carried by IdHTTP1), and whether the server went unanswered while the mode was loaded.
    QString ServerURL;
    QString delimitador;
    bool FSemControle = false;
    plat::net::HttpClient IdHTTP1;
    // The company's e-document parameters (parameter codigo_empresa); other operations read the
    // columns they need from it.
    plat::db::Query Q_Parametros;

    // Consult readers by kind; the NF-e one reads a consult line as converterSituacaoManager
    // does until another is set.
    TLeitorConsulta lerConsultaNFe;
    TLeitorConsulta lerConsultaCTe;
    TLeitorConsulta lerConsultaMDFe;

    // Loads the parameters of the screen's company, checks them and sets the session. A Null
    // cnpj takes the company's own; any other value goes as given. A failure is shown in one
    // error box and the routine returns normally, with the values set so far.
    void setarParametrosEDoc(const plat::Variant& cnpj);

    // Raises the server's error class and text when the reply holds "EXCEPTION" in any case.
    void validaException(const QString& retorno) const;
    static bool validaExceptionSemRetornarExcecao(const QString& retorno);

    // One reply line into the result, field by field (see the field table in the source).
    void converterSituacaoManager(const QString& linha, TRetornoManager& retorno, double idDocumento);
    // A reply line, or with lerConsulta the consult text, into the result, with the acceptance
    // of a contingency send by the mode name.
    TRetornoManager lerRetornoManager(double idDocumento, const QString& consulta, const QString& linha,
                                      const QString& modo, bool lerConsulta);
    // The consult text to the reader of the active tab's kind.
    void lerConsultaPorTipo(const QString& consulta, TRetornoManager& retorno, double idDocumento);
    // The database's name of a situation letter (at most 100 characters).
    static QString descricaoSituacaoEDoc(const QString& situacao);

    // A line of the progress log; with the company's country code 5860 a non-empty line is also
    // shown in a warning box.
    void exibirLog(const QString& texto, TColor cor);
    // One audit row of a server reply, in a block with its own commit; errors are ignored.
    static void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
    static QString GetNomeDiretorioTemp();
    // The server's automatic-numbering setting of "NFE", "NFCE", "CTE" or "MDFE" (empty for any
    // other kind or when the server names none).
    QString numeracaoAutomatica(const QString& tipo);
    // The recipient XML cut out of the rest of a reply line.
    QString fecharTagsXml(const QString& texto) const;

    // Requests under ServerURL (the path begins with "/ManagerAPIWeb/").
    QString get(const QString& caminho);
    QString postForm(const QString& caminho, const QStringList& linhas);

private:
    TAbaDocumento aba() const;
    TTelaManager tela_;
};

} // namespace U_ClienteManager
