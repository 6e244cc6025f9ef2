#pragma once
// The voiding of one range of NF-e or NFS-e numbers of one series at the tax authority, with
// the list of the ranges already voided. The range goes through the e-document manager server
// when the company's back-end is the manager ("M") and always for NFS-e; otherwise through the
// NF-e component of the open screen. An accepted range is recorded with its protocol in
// KALVO_MAT.INUTILIZACAO_NFE.
#include <functional>
#include <initializer_list>
#include <QString>
#include "frame/C_DetailGrid5.h"
#include "platform/net/HttpClient.h"

namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class ComboBox; class DbEdit; class Label; }
namespace plat::ui::grid { class DataGrid; }
namespace U_ControleTipoDocumento { class ITelaEDoc; }

class QGridLayout;

namespace U_Inutilizacao_eDoc {

// What the NF-e and CT-e voiding dialogs share.
// A field of the entry as text: empty for a closed or empty entry or a null field.
QString campo(const plat::db::DataSet& ds, const char* nome);
// The entry's four edits (series, first and last number, reason of at most 60 characters) in
// that row of the layout, with their captions above.
void criaCamposFaixa(QWidget* pai, QGridLayout& g, int linha, plat::db::DataSource* fonte, plat::ui::DbEdit* (&edits)[4]);
// What is typed in the edits goes into the row first.
void gravaDigitado(std::initializer_list<plat::ui::DbEdit*> edits);
// The checks of the typed range, in order, each stopping silently after its message; semEmitente
// (the CT-e's) runs after the series check.
void validaFaixa(plat::db::DataSet& entrada, const QString& motivo, const std::function<bool()>& semEmitente = {});
// The voiding's steps: an error inside is shown as "Problemas ao inutilizar faixa de
// numeração!" with its text and ends them.
void executaInutilizacao(const std::function<void()>& passos);
// The manager session cookie line (the password never goes anywhere else).
QString cookieManager(const QString& cnpj, const QString& grupo, const QString& usuario, const QString& senha);

// The manager's reply to a voiding (NF-e, NFS-e, CT-e and the coupons share the rule): an
// error when it contains "EXCEPTION", or "REJEICAO" / "Rejeição" in any letter case, or, upper-
// cased, no "|102|". The error (std::runtime_error) carries the reply with everything up to its
// first comma cut twice.
void validaException(const QString& retorno);

// The protocol and the text of an accepted reply: blanks for "|" and ";", the protocol before
// the first blank; of the rest, the NF-e cut drops everything up to the first comma, the CT-e
// cut the next word.
struct TRetornoInutilizacao {
    QString protocolo;
    QString retorno;
};
TRetornoInutilizacao lerRetornoNFe(const QString& retorno);
TRetornoInutilizacao lerRetornoCTe(const QString& retorno);

// The type of the next dialog shown: 0 NF-e, any other value NFS-e.
void setarTipoInutilizacao(double pnota_servico_eletronica);

class TF_Inutilizacao_eDoc : public C_DetailGrid5::TF_DetailGrid5 {
public:
    TF_Inutilizacao_eDoc(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc* tela,
                         const QString& name = QStringLiteral("F_Inutilizacao_eDoc"));

    plat::db::Query* Q_Inutilizacoes;
    plat::db::Query* Q_inutilizacaoEdoc;
    plat::db::UpdateSql* upd_inutilizacaoEdoc;
    plat::db::DataSource* DS_Inutilizacoes;
    plat::db::DataSource* DS_inutilizacaoEdoc;
    plat::ui::DbEdit* DBEdit1;   // Série
    plat::ui::DbEdit* DBEdit2;   // Faixa Inicial
    plat::ui::DbEdit* DBEdit3;   // Faixa Final
    plat::ui::DbEdit* DBEdit4;   // Motivo
    plat::ui::ComboBox* cmbOperacao;
    plat::ui::grid::DataGrid* cxGrid1DBTableView1;
    plat::net::HttpClient IdHTTP1;
    QString ServerURL;

    void FormShow();
    void B_GravaClick();
    void inutiliza();
    void validaRetornoInutilizacao(const QString& retorno);
    void setarProtocolo(const QString& numero_protocolo) { protocolo_ = numero_protocolo; }
    void setarRetorno(const QString& retorno_edoc) { retorno_ = retorno_edoc; }
    QString protocolo() const { return protocolo_; }
    QString retorno() const { return retorno_; }

private:
    void abrirListas();
    void inutilizar(const QString& inicial, const QString& final_, int empresa, const QString& serie, const QString& motivo);
    void inutilizarComponente(const QString& ano, const QString& cnpj, const QString& serie, const QString& inicial,
                              const QString& final_, const QString& motivo);
    void gravarInutilizacao(const QString& protocolo);

    U_ControleTipoDocumento::ITelaEDoc* tela_;
    double tipo_ = 0;
    QString protocolo_;
    QString retorno_;
};

extern TF_Inutilizacao_eDoc* F_Inutilizacao_eDoc;

// Registers the dialog by its global name.
void registrar();

} // namespace U_Inutilizacao_eDoc
