/*
 * Shows and edits the observations text of fiscal documents in a modal editor, and on saving
 * writes that text to the database row of each selected document. The caller sets the type,
 * situation, data source, screen and database through the Observacao adapter before showing the
 * form. On saving, the type picks which screen selection to walk and which table, column and key
 * to update, and one shared routine does the writing. The data source only fills the memo: the
 * save runs its own update statements with the memo's current text.
 */
#include "fiscal_dialogs/U_eDocObservacao.h"

#include <QTextCursor>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/C_Global_Form.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"

namespace U_eDocObservacao {

using namespace plat::ui;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
} // namespace

TF_eDocObservacao::TF_eDocObservacao(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc* tela, const QString& name)
    : TF_DetailGrid5(owner, name), tela_(tela)
{
    setCaption(u("Observações"));
    Label1 = new Label(u("Observações"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBMemo1 = new DbMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    QVBoxLayout* tela_layout = C_Global_Form::LayoutTela(*this);
    tela_layout->addWidget(Label1);
    tela_layout->addWidget(DBMemo1, 1);
    FirstTabField = DBMemo1;
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);
    Novo1->setVisible(false);
    // Saving closes the editor whatever the outcome.
    events(B_Grava).onClick = [this](QWidget*) {
        gravaObservacoes();
        close();
    };
    // Keeps the show handler already in place and runs it before this form's own. Assigning onShow
    // without calling the saved one would drop that earlier behaviour.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    resize(520, 320);
}

void TF_eDocObservacao::prc_set_dsObservacoes(plat::db::DataSource* p_dataSource)
{
    _dataSource = p_dataSource;
    DBMemo1->setDataSource(p_dataSource);
    DBMemo1->setDataField(QStringLiteral("OBSERVACOES"));
}

// Runs at each showing and not in the constructor, because the situation and the data source
// arrive through setters after construction. Situation "C" makes the memo read-only; the cursor
// goes to the end so that typing continues the existing text.
void TF_eDocObservacao::FormShow()
{
    DBMemo1->setReadOnly(_situacao == u"C");
    QTextCursor c = DBMemo1->textCursor();
    c.movePosition(QTextCursor::End);
    DBMemo1->setTextCursor(c);
}

// Types "ne" and "ns" both walk the NFe selection and differ only in the table written. "mdf"
// takes its selection from the screen given to the constructor, the others from the one set later.
// A missing screen yields a null dataset, which gravar ignores, and an unknown type writes
// nothing.
void TF_eDocObservacao::gravaObservacoes()
{
    if (_tipoObservacao == u"ne") gravarObservacaoEntrada(_telaEdoc ? _telaEdoc->selecionarNFe() : nullptr);
    else if (_tipoObservacao == u"ct") gravarObservacaoCTe(_telaEdoc ? _telaEdoc->selecionarCTe() : nullptr);
    else if (_tipoObservacao == u"ns") gravarObservacaoSaida(_telaEdoc ? _telaEdoc->selecionarNFe() : nullptr);
    else if (_tipoObservacao == u"mdf") gravarObservacaoMDFe(tela_ ? tela_->selecionarMDFe() : nullptr);
}

void TF_eDocObservacao::gravarObservacaoEntrada(plat::db::DataSet* Q_Notas)
{
    gravar(Q_Notas, {"KALVO_MAT.NOTA_ENTRADA", "OBSERVACOES_ADICIONAIS", "id_nota_fiscal", "NFe", true});
}

void TF_eDocObservacao::gravarObservacaoSaida(plat::db::DataSet* Q_Notas)
{
    gravar(Q_Notas, {"KALVO_MAT.NOTA_SAIDA", "OBSERVACOES_CORPO", "id_nota_fiscal", "NFe", true});
}

void TF_eDocObservacao::gravarObservacaoCTe(plat::db::DataSet* Q_Notas)
{
    gravar(Q_Notas, {"KALVO_FIS.CTE", "OBSERVACOES_GERAIS", "id_cte", "CTe", false});
}

void TF_eDocObservacao::gravarObservacaoMDFe(plat::db::DataSet* Q_Documentos)
{
    gravar(Q_Documentos, {"KALVO_FIS.MDFE", "INFORMACAO_COMPLEMENTAR", "id_mdfe", "MDFe", false});
}

// Applies the same text to all rows of the selection, asking first when there is more than one.
// The walk uses the caller's dataset itself, so its cursor ends past the last row.
void TF_eDocObservacao::gravar(plat::db::DataSet* Q_Notas, const Destino& destino)
{
    if (!Q_Notas || !Q_Notas->active()) return;
    // Going to the last row first makes a dataset that fetches on demand load all its rows, so
    // that the recordCount test below sees the full number.
    if (destino.contarTodas) {
        Q_Notas->last();
        Q_Notas->first();
    } else {
        Q_Notas->first();
    }
    const QString doc = QString::fromLatin1(destino.documento);
    if (Q_Notas->recordCount() > 1
        && messageBox(u("Atenção! Existe mais de uma ") + doc + u(" selecionada. Esta observação será aplicada em todas ") + doc
                          + u("´s selecionadas.") + QStringLiteral("\r") + u("Cofirma a operação?"),
                      u("Atenção"), Btn::YesNo, MsgType::Warning)
               != Result::Yes)
        return;
    plat::db::Database* db = _database ? _database : Q_Notas->database();
    const QString chave = QString::fromLatin1(destino.chave);
    try {
        // A transaction already open is reused, not nested; the commit or rollback below then ends
        // that one.
        if (db && !db->inTransaction()) db->startTransaction();
        for (Q_Notas->first(); !Q_Notas->eof(); Q_Notas->next()) {
            plat::db::Query q;
            if (db) q.setDatabase(db);
            // Table, column and key names come from the fixed destinations above, while the values
            // are bound. For "ns" the block reads: update KALVO_MAT.NOTA_SAIDA set
            // OBSERVACOES_CORPO = :observacoes where ID_NOTA_FISCAL = :id_nota_fiscal.
            q.sql.assign({QStringLiteral("begin"),
                          QStringLiteral("  update ") + QString::fromLatin1(destino.tabela) + QStringLiteral(" set ")
                              + QString::fromLatin1(destino.coluna) + QStringLiteral(" = :observacoes"),
                          QStringLiteral("   where ") + chave.toUpper() + QStringLiteral(" = :") + chave + QStringLiteral(";"),
                          QStringLiteral("end;")});
            q.param(QStringLiteral("observacoes")).setAsString(DBMemo1->toPlainText());
            q.param(chave).setAsFloat(Q_Notas->field(chave).asFloat());
            q.execSql();
        }
        if (db && db->inTransaction()) db->commit();
    } catch (const std::exception& e) {
        // The rows stand or fall together: if the third of three updates throws, the first two are
        // undone as well.
        if (db && db->inTransaction()) db->rollback();
        messageDlg(u("Problemas ao gravar Observações!") + QStringLiteral("\r") + QString::fromUtf8(e.what()), MsgType::Error);
    }
}

namespace {

namespace api = fiscal_dialogs::api;

TF_eDocObservacao* F_eDocObservacao = nullptr;

// Adapts the form to the interface the registry hands out, and owns the form, which is created
// without a parent widget and lives as long as this object.
class Observacao : public api::ITF_eDocObservacao {
public:
    explicit Observacao(U_ControleTipoDocumento::ITelaEDoc& tela) : form_(createForm(F_eDocObservacao, nullptr, &tela)) {}
    int ShowModal() override { return form_->showModal(); }
    void prc_set_situacaoDocumento(const QString& situacao) override { form_->prc_set_situacaoDocumento(situacao); }
    void prc_set_tipoObservacao(const QString& tipo) override { form_->prc_set_tipoObservacao(tipo); }
    void prc_set_database(plat::db::Database* database) override { form_->prc_set_database(database); }
    void prc_set_dsObservacoes(plat::db::DataSource* observacoes) override { form_->prc_set_dsObservacoes(observacoes); }
    void prc_set_telaEdoc(api::IImplementsEdoc* tela) override { form_->prc_set_telaEdoc(tela); }

private:
    std::unique_ptr<TF_eDocObservacao> form_;
};

} // namespace

// Has to run before the dialog is requested by name. The factory builds a new adapter and form on
// each call, so settings don't carry over between uses.
void registrar()
{
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocObservacao::kNome),
                             api::ITF_eDocObservacao::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& tela) {
                                 return std::unique_ptr<api::ITF_eDocObservacao>(std::make_unique<Observacao>(tela));
                             }));
}

} // namespace U_eDocObservacao
