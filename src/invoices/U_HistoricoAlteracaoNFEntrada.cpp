/*
 * Lists the recorded changes of one incoming invoice in a grid that neither inserts nor deletes.
 * The caller gives the invoice key through SetSequencialNota and then shows the form; FormShow
 * reopens the query, and the beforeOpen handler binds the key at that moment. The key must
 * therefore be set before the form is shown, or the list is read for key 0.
 */
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"

#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_EntryGrid2.h"
#include "frame/C_Global_Form.h"
#include "platform/db/DataSource.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_HistoricoAlteracaoNFEntrada {

TF_HistoricoAlteracaoNFEntrada* F_HistoricoAlteracaoNFEntrada = nullptr;

TF_HistoricoAlteracaoNFEntrada::TF_HistoricoAlteracaoNFEntrada(QWidget* owner, const QString& name)
    : TF_Single_Form(owner, name)
{
    setCaption(QString::fromUtf8("Histórico de alterações Efetuadas..."));
    resize(900, 420);
    // A sub-select, so that the title-click ordering can order it again.
    Q_Historico = C_EntryGrid::NovaQuery(this, "Q_Historico", {
        QStringLiteral("SELECT * FROM ("),
        QStringLiteral("SELECT H.DATA, H.USUARIO, H.NOME_TABELA, H.NOME_CAMPO,"),
        QStringLiteral("       SUBSTR(H.VALOR_ANTERIOR, 1, 255) VALOR_ANTERIOR, SUBSTR(H.VALOR_NOVO, 1, 255) VALOR_NOVO"),
        QStringLiteral("  FROM KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H"),
        QStringLiteral(" WHERE H.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada"),
        QStringLiteral(" ORDER BY H.DATA, H.NOME_TABELA, H.NOME_CAMPO) V")});
    dsHistorico = C_EntryGrid::NovaFonte(this, "dsHistorico", Q_Historico);
    DBGrid1 = new plat::ui::grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(dsHistorico);
    DBGrid1->allowInsert = false;
    DBGrid1->allowDelete = false;
    DBGrid1->setGroupByBoxVisible(false);
    // The campo names must match the columns of Q_Historico; both value columns hold at most the
    // first 255 characters, cut by SUBSTR.
    static const C_EntryGrid::ColunaGrade colunas[] = {
        {.caption = "Data", .campo = "DATA"}, {.caption = "Usuário", .campo = "USUARIO"},
        {.caption = "Tabela", .campo = "NOME_TABELA"}, {.caption = "Campo", .campo = "NOME_CAMPO"},
        {.caption = "Valor Anterior", .campo = "VALOR_ANTERIOR"}, {.caption = "Valor Novo", .campo = "VALOR_NOVO"}};
    C_EntryGrid::DeclaraColunas(*DBGrid1, colunas);
    C_Global_Form::LayoutTela(*this)->addWidget(DBGrid1, 1);
    DBGrid1->onTitleClick = [](plat::ui::grid::DataGrid& g, int coluna) { C_EntryGrid2::OrdenaConsultaPorColuna(g, coluna); };
    // Binding here rather than in FormShow gives the key to every opening of the query, whoever
    // starts it.
    Q_Historico->beforeOpen = [this](plat::db::DataSet&) {
        Q_Historico->params.byName(QStringLiteral("sequencial_nota_entrada")).setAsFloat(FSequencialNota);
    };
    auto mostrar = onShow;
    onShow = [this, mostrar](plat::ui::Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
}

// Only stores the key: a list already open keeps its rows until the query is opened again.
void TF_HistoricoAlteracaoNFEntrada::SetSequencialNota(double value) { FSequencialNota = value; }

void TF_HistoricoAlteracaoNFEntrada::FormShow()
{
    // Closing first makes a second showing read the rows of the current key instead of keeping the
    // previous ones.
    Q_Historico->close();
    Q_Historico->open();
}

} // namespace U_HistoricoAlteracaoNFEntrada
