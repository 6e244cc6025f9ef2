#pragma once
// The voiding of one range of CT-e numbers of one series for one CT-e issuer (a carrier that
// issues CT-e, normally the company itself) through the e-document manager server, with the
// ranges already voided for that issuer. An accepted range is recorded in
// KALVO_FIS.CTE_INUTILIZACAO.
#include <QString>
#include "frame/C_DetailGrid5.h"
#include "platform/net/HttpClient.h"

namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class ComboBox; class DbEdit; class Label; class NumericEdit; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace U_Inutilizacao_CTe {

// A voiding routine a creator could hand over; nothing sets it.
using TEventoInutilizacao = void (*)(double codigoEmpresa, double idEntidade);

class TF_Inutilizacao_CTe : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_Inutilizacao_CTe(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Inutilizacao_CTe"));

    plat::db::Query* Q_Inutilizacoes;
    plat::db::Query* Q_inutilizacaoCTe;
    plat::db::Query* Q_Empresa;
    plat::db::UpdateSql* upd_inutilizacaoCTe;
    plat::db::DataSource* DS_Inutilizacoes;
    plat::db::DataSource* DS_inutilizacaoCTe;
    plat::ui::ComboBox* DBLookupComboBox1;   // the companies the user may use
    plat::ui::NumericEdit* edtEmitente;
    plat::ui::ToolButton* sbEmitente;
    plat::ui::Label* lblEmitente;
    plat::ui::DbEdit* DBEdit1;   // Série
    plat::ui::DbEdit* DBEdit2;   // Faixa Inicial
    plat::ui::DbEdit* DBEdit3;   // Faixa Final
    plat::ui::DbEdit* DBEdit4;   // Motivo
    plat::ui::grid::DataGrid* cxGrid1DBTableView1;
    plat::net::HttpClient IdHTTP1;
    QString ServerURL;
    double vEmitente = 0;
    TEventoInutilizacao vInutilizarCTe = nullptr;

    void FormShow();
    void B_GravaClick();
    void inutiliza();
    void validaRetornoInutilizacao(const QString& retorno);
    void setarProtocolo(const QString& numero_protocolo) { protocolo_ = numero_protocolo; }
    void setarRetorno(const QString& retorno_edoc) { retorno_ = retorno_edoc; }
    QString protocolo() const { return protocolo_; }
    QString retorno() const { return retorno_; }
    void atualizaGrid();
    void setarEmitenteDefault();
    void edtEmitenteExit();
    void sbEmitenteClick();
    void DBLookupComboBox1CloseUp();
    // The company selected in "Empresa" (0 when none).
    int empresaSelecionada() const;
    double emitenteDefault() const { return emitenteDefault_; }

    // Not called by this system.
    void fncSetEmitente(double pEmitente) { vEmitente = pEmitente; }
    void gerenciaChamadaInutilizacao(double, double) {}
    void dbEmitenteExit();
    void dbEmitenteKeyDown(int& key);

private:
    void novaLinha();
    void listar(const QString& emitente);
    void inutilizar(const QString& inicial, const QString& final_, int empresa, const QString& serie, const QString& motivo);

    double emitenteDefault_ = 0;
    QString protocolo_;
    QString retorno_;
};

extern TF_Inutilizacao_CTe* F_Inutilizacao_CTe;

void registrar();

} // namespace U_Inutilizacao_CTe
