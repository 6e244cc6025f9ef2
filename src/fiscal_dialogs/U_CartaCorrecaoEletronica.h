#pragma once
// The correction letters (NF-e event 110110) of one authorised NF-e, through the e-document
// manager server: the NF-e's header, its letters, a new letter sent, registered and recorded,
// the letter's XML e-mailed to the recipient's invoicing addresses, its PDF previewed and the
// print dialog. The component back-end's screen (U_CartaCorrecaoEletronicaComponente) is the
// same screen talking to the tax authority through the NF-e component.
#include <memory>
#include <QColor>
#include <QString>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_EntryGrid5.h"
#include "platform/net/HttpClient.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class DbEdit; class Label; class MenuItem; class Panel; }
namespace plat::ui::grid { class DataGrid; }
namespace U_CartaCorrecaoEletronicaDetalhe { class TF_CartaCorrecaoEletronicaDetalhe; }

namespace U_CartaCorrecaoEletronica {

// Colours of the send's log.
inline const QColor clBlack = QColor(Qt::black);
inline const QColor clRed = QColor(255, 0, 0);
inline const QColor clGreen = QColor(0, 128, 0);

// The correction text as the letter carries it: the first "ç" and the first "Ç" lose their
// cedilla, letters, digits, blanks and the permitted signs stay, a carriage return becomes two
// blanks, everything else is dropped (the caller trims).
QString removeCaracteresEnter(const QString& texto);

// The server time as the event carries it: "yyyy-mm-ddThh:nn:ss".
QString dataHoraEvento(double dataHora);

class TF_CartaCorrecaoEletronica : public C_EntryGrid5::TF_EntryGrid5, public U_ControleTipoDocumento::IImplementsCCe {
public:
    explicit TF_CartaCorrecaoEletronica(QWidget* owner = nullptr,
                                        const QString& name = QStringLiteral("F_CartaCorrecaoEletronica"));
    ~TF_CartaCorrecaoEletronica() override;

    plat::ui::Panel* PanelNFe;
    plat::ui::Label* lblDataEntradaSaida;
    plat::ui::Label* lblCodigoClienteFornecedor;
    plat::ui::grid::DataGrid* cxGrid1DBTableView1;
    plat::ui::MenuItem* ReenviarEmail1;
    plat::ui::MenuItem* Preview1;

    plat::db::Query* Q_NFe;
    plat::db::DataSource* DsNFe;
    plat::db::Query* Q_buscaEvento;
    plat::db::Query* Q_DadosEmail;
    plat::db::Query* Q_Parametros;
    plat::db::Query* Q_ParametrosManager;   // the manager connection of the NF-e's company
    plat::db::Query* Q_UsuarioPreferencias;

    plat::net::HttpClient IdHTTP1;

    short idEvento = 0;
    QString ServerURL;
    QString Delimitador;

    // IImplementsCCe
    void gerenciarCCE(int id_nota_fiscal, short& qtdeCCe) override;
    void enviarCCE(QObject* Sender) override;
    void enviarCCE(double idCTeCCe, QString& vMensagem, bool& vErro) override;
    void EnviarXMLCCeDestinatario(bool reenviandoEmail) override;
    void SetParametroMensageiro(const QString& vparam) override;

    void getcStat(QString& result) const { result = cStat_; }
    bool getcStatusEmail() const { return emailEnviado_; }

    void setarParametrosCookie();
    virtual void consultarNFeManagerEdoc();
    void validaException(const QString& retorno) const;
    void validaRetorno(const QString& retorno, const QString& tipo);
    void exibirLog(const QString& texto, const QColor& cor);
    void Atualiza_Tela();
    void setaLabelsNotaEntradaSaida(int tipoDocumento);

    void FormShow();
    void B_NovoClick();
    void B_Pesquisa_PrincipalClick();
    virtual void B_FiltroClick();
    virtual void B_PrintClick();

    // The address of the letter's PDF at the server, and the PDF fetched from that address into
    // the temporary folder as key + ".pdf": only over http(s) from the manager's own host, and
    // only a file that is a PDF (raises otherwise, leaving no file).
    QString enderecoPdf();
    QString baixarPdfDoManager(const QString& endereco, const QString& chave);

    // The letter's access key, company and the text-entry dialog (for the print dialog and tests).
    QString chaveAcesso() const;
    int empresa() const;
    U_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe* detalhe() const { return detalhe_; }

protected:
    // The steps the component screen does its own way.
    virtual QStringList sqlNFe() const;
    virtual QStringList sqlDadosEmail() const;
    virtual void transmitir(const QString& textoCorrecao);
    virtual bool situacaoConsultaAutorizada() const;
    virtual void logAposGravar(const QString& retorno);
    // Before the addresses (the component makes the letter's files); one address.
    virtual void prepararEmail() {}
    virtual void enviarEmailEndereco(const QString& email);
    virtual void mostrado() {}

    void reabreQuery(plat::db::Query& q);
    int quantidadeCCe() const;
    void gravar(const QString& textoDigitado);
    QString textoMemo() const;

    QString situacao_;
    QString mensagem_;
    QString protocolo_;
    QString cStat_;
    QString retornoServidor_;
    QString xmlCCe_;   // the registered event's XML (component back-end)
    bool emailEnviado_ = false;
    int idNotaFiscal_ = 0;
    U_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe* detalhe_ = nullptr;
};

extern TF_CartaCorrecaoEletronica* F_CartaCorrecaoEletronica;

// Registers both correction-letter screens by their global names.
void registrar();

} // namespace U_CartaCorrecaoEletronica
