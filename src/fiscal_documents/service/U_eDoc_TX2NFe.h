#pragma once
// The NF-e TX2 text of an invoice: the document header with its checks, references, billing,
// export, observation and authorized-reader groups, the item blocks with their tax tags and
// groups, the payment groups and the e-mail lines. Every value comes from SQL whose column
// aliases are the layout's field ids; the emitter writes each row. Both e-document manager screens
// build with it: what the screen gives (environment, printer choice, log, the step that puts an
// invoice back in typing) travels in the context, and the component back-end's differences are
// options, off by default.
#include <functional>
#include <QString>
#include <QStringList>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ClienteManager.h"

namespace U_eDoc_TX2NFe {

using U_ClienteManager::TColor;
using U_ControleTipoDocumento::TNFe;

// How the component back-end builds the same text.
struct TOpcoesTX2NFe {
    // The printer is the user's preferred one only when utiliza_impressao_edoc is neither 0 nor 1
    // (that screen has no printer list).
    bool impressoraSemLista = false;
    // The reference groups never repeat an access key (IN-list key 33 holds the written ones).
    bool referenciasSemRepetir = false;
    // The presumed-credit group of an item only when the company's books ask for it.
    bool credPresumidoPorParametro = false;
    // The card-brand table names American Express "AMEREICAN EXPRESS", as that back-end always
    // did: a card of that brand gets the code 99 ("other"). Kept as it stands, since the peers
    // that read the payment groups may rely on it.
    bool bandeiraAmexComoNoComponente = false;
};

// What the screen gives the builder.
struct TContextoTX2NFe {
    // Text of the screen's environment label ("Produção", "Homologação"; empty: production).
    QString ambiente;
    // The screen's printer list has its first entry ("Impressora Padrão eDoc") chosen.
    bool impressoraPadraoEscolhida = false;
    // A progress line of the screen's log.
    std::function<void(const QString& texto, TColor cor)> log;
    // Puts the invoice back in typing (the screen's writer of the situation "D").
    std::function<void(double id_nota)> setarNFeDigitacao;
    // The environment of the e-document manager's service status, read when the label is empty.
    std::function<QString()> ambienteStatusServico;
    TOpcoesTX2NFe opcoes;
};

// The CSRT code of the responsible technician with the given id: the environment variable
// KALVO_CSRT_<id>, else the file <id> in the folder KALVO_CSRT_DIR (default
// ~/.config/kalvo/csrt) when only its owner may read it. Empty when there is none.
QString codigoCSRT(const QString& idCSRT);
// The responsible technician's hash: SHA-1 of the CSRT code followed by the 44-digit access key,
// in Base64 (28 characters).
QString hashCSRT(const QString& codigo, const QString& chaveAcesso);

class TTX2NFe {
public:
    explicit TTX2NFe(TContextoTX2NFe contexto);

    // Builds the invoice's whole text into nfe.NFe, sets nfe.chave_acesso and stores the text on
    // the invoice. A failed check raises its message and stores nothing.
    void montarTX2NFe(TNFe& nfe);
    // Appends the item blocks of the invoice.
    void adicionarItensNFe(QStringList& linhas, double id_nota);
    // Next batch number: appends "NumLote=" with it to the lines and returns it.
    static double gerarNumeroLoteNFe(QStringList& linhas);
    // Runs the database's carrier rule of the invoice ("Problemas na Validação" on a failure).
    static void validarRegraTransportadora(double id_nota);
    // Stores the text on the invoice (arquivo_tx2); a failure is ignored.
    static void gravarTX2NFe(const TNFe& nfe);
    // The invoice's e-mail lines: its recipient's and its carrier's "FA" addresses (each list
    // joined by the separator), then the subject (the text and the invoice number) and the text;
    // none when neither has an address.
    static QStringList linhasEmailNota(double id_nota, QChar separador, const QString& assunto, const QString& texto);
    // The user's printer for the document header, by the screen's printer choice (empty: none).
    QString impressoraDocumento() const { return impressoraEDoc(); }

    // Look-ups on the invoice.
    static QString modeloDocumentoNFe(double id_nota);
    static double empresaNFe(double id_nota);
    static int tipoDocumentoNFe(double id_nota);
    static QString cnpjIntermediadorNFe(double id_nota);
    static QString perfilIntermediadorNFe(double id_nota);

private:
    QString letraAmbiente() const;
    void log(const QString& texto, TColor cor) const;
    QString impressoraEDoc() const;
    QString hashCSRTNota(double id_nota) const;
    void validarCategoriaEntrada(double id_nota) const;
    void adicionarReferencias(QStringList& linhas, double id_nota) const;
    void adicionarCobranca(QStringList& linhas, double id_nota) const;
    void adicionarGruposDocumento(QStringList& linhas, double id_nota) const;
    void adicionarPagamentos(QStringList& linhas, double id_nota) const;
    void adicionarEmails(QStringList& linhas, double id_nota) const;

    TContextoTX2NFe ctx_;
};

} // namespace U_eDoc_TX2NFe
