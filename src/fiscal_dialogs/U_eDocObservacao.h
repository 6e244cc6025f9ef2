#pragma once
// The observations editor of the documents selected on an e-document manager screen: the memo
// shows the caller's observation row and saving writes the same text into every selected
// document (incoming invoices "ne", outgoing invoices "ns", CT-e "ct", MDF-e "mdf"), in one
// transaction, asking first when there is more than one. Read-only for a cancelled document.
#include "fiscal_documents/api/TelaEDoc.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_DetailGrid5.h"

namespace plat::db { class DataSet; class DataSource; class Database; }
namespace plat::ui { class DbMemo; class Label; }

namespace U_eDocObservacao {

class TF_eDocObservacao : public C_DetailGrid5::TF_DetailGrid5 {
public:
    TF_eDocObservacao(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc* tela,
                      const QString& name = QStringLiteral("F_eDocObservacao"));

    plat::ui::Label* Label1;
    plat::ui::DbMemo* DBMemo1;

    void prc_set_database(plat::db::Database* p_database) { _database = p_database; }
    void prc_set_situacaoDocumento(const QString& p_situacao) { _situacao = p_situacao; }
    void prc_set_tipoObservacao(const QString& p_tipoObservacao) { _tipoObservacao = p_tipoObservacao; }
    void prc_set_telaEdoc(U_ControleTipoDocumento::IImplementsEdoc* p_telaEdoc) { _telaEdoc = p_telaEdoc; }
    void prc_set_dsObservacoes(plat::db::DataSource* p_dataSource);

    void gravaObservacoes();
    void gravarObservacaoEntrada(plat::db::DataSet* Q_Notas);
    void gravarObservacaoSaida(plat::db::DataSet* Q_Notas);
    void gravarObservacaoCTe(plat::db::DataSet* Q_Notas);
    // The MDF-e of the screen's MDF-e selection (INFORMACAO_COMPLEMENTAR).
    void gravarObservacaoMDFe(plat::db::DataSet* Q_Documentos);

    void FormShow();

private:
    struct Destino {
        const char* tabela;
        const char* coluna;
        const char* chave;       // parameter and column of the key
        const char* documento;   // "NFe", "CTe", "MDFe" in the question
        bool contarTodas;        // the NF-e writers read to the last row to count
    };
    void gravar(plat::db::DataSet* Q_Notas, const Destino& destino);

    QString _situacao;
    QString _tipoObservacao;
    plat::db::Database* _database = nullptr;
    U_ControleTipoDocumento::IImplementsEdoc* _telaEdoc = nullptr;
    plat::db::DataSource* _dataSource = nullptr;
    U_ControleTipoDocumento::ITelaEDoc* tela_;
};

// Registers the editor by its global name (TF_eDocObservacao).
void registrar();

} // namespace U_eDocObservacao
