// The bank list: its SQL and update statements, the new-bank defaults and the save rule.
#include "payment_instructions/U_Banco.h"

#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "payment_instructions/U_Banco_Detalhe.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Banco {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;

// Points to the current bank list. The destructor clears it only while it still points to the list
// being destroyed, so removing one list leaves a pointer to another intact.
TF_Banco* F_Banco = nullptr;

// The register's SELECT, INSERT and UPDATE are all built from this list, so a column added here
// enters the three statements together. Its name matters too: Q_BancoAfterInsert picks columns by
// prefix, so a new LINHA_ or COLUNA_ column starts at 0 unless its name ends in _VENCIMENTO.
const QStringList& ColunasGravadas()
{
    static const QStringList c = {
        "CODIGO_BANCO", "NOME", "HOME_PAGE", "BANCO_CORRESPONDENTE", "REMESSA_PAGAMENTO_ELETRONICO",
        "RETORNO_PAGAMENTO_ELETRONICO", "LEIAUTE_PAGFOR", "CODIGO_ISPB", "VERSAO_LEIAUTE_ARQUIVO_PAGFOR",
        "DENSIDADE_GRAVACAO_PAGFOR", "NUMERO_INICIAL_REMESSA_PAGFOR", "QUANTIDADE_LINHAS", "LARGURA",
        "DIGITO_IMPRESSORA_CHEQUE", "QUANTIDADE_CHEQUES", "IMPRESSAO_OITAVOS", "LINHA_VALOR", "COLUNA_VALOR",
        "LINHA_EXTENSO1", "COLUNA_EXTENSO1", "LINHA_EXTENSO2", "COLUNA_EXTENSO2", "LINHA_NOMINAL", "COLUNA_NOMINAL",
        "LINHA_DATA", "COLUNA_DATA", "LINHA_ANO", "COLUNA_ANO", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO",
        "COLUNA_VALOR_CHEQUE2", "COLUNA_EXTENSO1_CHEQUE2", "COLUNA_EXTENSO2_CHEQUE2", "COLUNA_NOMINAL_CHEQUE2",
        "COLUNA_DATA_CHEQUE2", "COLUNA_ANO_CHEQUE2", "COLUNA_VALOR_CHEQUE3", "COLUNA_EXTENSO1_CHEQUE3",
        "COLUNA_EXTENSO2_CHEQUE3", "COLUNA_NOMINAL_CHEQUE3", "COLUNA_DATA_CHEQUE3", "COLUNA_ANO_CHEQUE3",
        "ANO_QUANTIDADE_CASAS", "DESCRICAO_VENCIMENTO", "TIPO_NUMERACAO_BOLETO", "NUMERO_DOCUMENTO_BOLETO", "TAXA",
        "ENDERECO", "CIDADE", "CEP", "SEQUENCIAL_CONTA_GARANTIDA", "INCIDE_FLUXO", "SEQUENCIAL_CONTA_COBRANCA"};
    return c;
}

// These come with the SELECT but are in neither the INSERT nor the UPDATE, so a value set in one
// of these fields is not written by this register.
const QStringList& ColunasSoLeitura()
{
    static const QStringList c = {
        "SEQUENCIAL_CONTA_CORRENTE", "PROCEDURE_IMPRIME_BOLETO", "CODIGO_EMPRESA_BANCO", "DIGITO_EMPRESA_BANCO",
        "POS_ID_TITULO_CODIGO_BARRA", "TAM_ID_TITULO_CODIGO_BARRA", "OBSERVACAO_BOLETO", "NUMERO_BOLETO",
        "REMESSA_COBRANCA_ELETRONICA", "RETORNO_COBRANCA_ELETRONICA", "PREFIXO_REMESSA", "EXTENSAO_REMESSA",
        "PREFIXO_RETORNO", "EXTENSAO_RETORNO", "LOCAL_PAGAMENTO", "PREFIXO_BOLETO", "VERSAO_LEIAUTE_ARQUIVO",
        "VERSAO_LEIAUTE_LOTE", "DENSIDADE_GRAVACAO"};
    return c;
}

namespace {

// The remittance number is never stored empty nor below the first.
QString valorGravado(const QString& coluna)
{
    // NVL replaces only a null. A 0 or a negative number would pass through it, and
    // Q_BancoBeforePost raises those to 1 before the row gets this far.
    if (coluna == u"NUMERO_INICIAL_REMESSA_PAGFOR") return QStringLiteral("NVL(:NUMERO_INICIAL_REMESSA_PAGFOR, 1)");
    // The parameter takes the column's own name, so NOME gives :NOME, the same name the field has
    // in SqlBanco.
    return QLatin1Char(':') + coluna;
}

// The columns as lines of "prefix" + item + "," (the last without the comma).
QStringList emLinhas(const QStringList& itens, const QString& prefixo)
{
    QStringList linhas;
    // The comma depends on whether another item follows: two items A and B give "A," and "B", and
    // an empty list gives no lines.
    for (int i = 0; i < itens.size(); ++i) linhas << prefixo + itens[i] + (i + 1 < itens.size() ? QStringLiteral(",") : QString());
    return linhas;
}

} // namespace

QStringList SqlBanco()
{
    QStringList colunas;
    for (const QString& c : ColunasGravadas() + ColunasSoLeitura()) colunas << QStringLiteral("B.") + c;
    // The account's name needs the alias because B.NOME is already selected, and the grid and the
    // editor bind to NOME as the bank's name.
    colunas << QStringLiteral("C.NUMERO_CONTA") << QStringLiteral("C.NOME NOME_CONTA_CORRENTE");
    QStringList sql = {QStringLiteral("SELECT /*PRG# 3466*/")};
    sql << emLinhas(colunas, QStringLiteral("       "));
    // The outer join keeps banks that have no current account; their two account columns come back
    // null.
    sql << QStringLiteral("  FROM KALVO_FIN.BANCO B")
        << QStringLiteral("  LEFT JOIN KALVO_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE")
        << QStringLiteral(" ORDER BY B.CODIGO_BANCO");
    return sql;
}

QStringList SqlInsereBanco()
{
    QStringList valores;
    // The values follow the same list and order as the column names below, so the nth value always
    // belongs to the nth column.
    for (const QString& c : ColunasGravadas()) valores << valorGravado(c);
    QStringList sql = {QStringLiteral("INSERT /*PRG# 3466*/ INTO KALVO_FIN.BANCO (")};
    sql << emLinhas(ColunasGravadas(), QStringLiteral("  ")) << QStringLiteral(") VALUES (");
    sql << emLinhas(valores, QStringLiteral("  ")) << QStringLiteral(")");
    return sql;
}

QStringList SqlModificaBanco()
{
    QStringList atribuicoes;
    // The key is among the assigned columns, so a bank's code can be changed. The WHERE therefore
    // uses the old value: changing 10 to 11 sets CODIGO_BANCO = 11 on the row still stored as 10.
    for (const QString& c : ColunasGravadas()) atribuicoes << c + QStringLiteral(" = ") + valorGravado(c);
    QStringList sql = {QStringLiteral("UPDATE /*PRG# 3466*/ KALVO_FIN.BANCO SET")};
    sql << emLinhas(atribuicoes, QStringLiteral("  ")) << QStringLiteral(" WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO");
    return sql;
}

QStringList SqlExcluiBanco() { return {QStringLiteral("DELETE /*PRG# 3466*/ FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO")}; }

TF_Banco::TF_Banco(QWidget* owner, const QString& name) : TF_EntryGrid2(owner, name)
{
    setCaption(QStringLiteral("Banco"));
    resize(640, 480);
    Q_Banco = C_EntryGrid::NovaQuery(this, "Q_Banco", SqlBanco());
    // Posted rows are held in the dataset and written with the statements of UpdateSQL1, which
    // name KALVO_FIN.BANCO alone although the SELECT joins two tables.
    Q_Banco->cachedUpdates = true;
    UpdateSQL1 = new plat::db::UpdateSql(this);
    UpdateSQL1->setObjectName(QStringLiteral("UpdateSQL1"));
    UpdateSQL1->insertSql.assign(SqlInsereBanco());
    UpdateSQL1->modifySql.assign(SqlModificaBanco());
    UpdateSQL1->deleteSql.assign(SqlExcluiBanco());
    Q_Banco->setUpdateObject(UpdateSQL1);
    DS_Banco = C_EntryGrid::NovaFonte(this, "DS_Banco", Q_Banco);

    DBGrid1 = new plat::ui::grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS_Banco);
    static const C_EntryGrid::ColunaGrade colunas[] = {{.caption = "Código", .campo = "CODIGO_BANCO", .largura = 60},
                                                       {.caption = "Nome", .campo = "NOME", .largura = 300},
                                                       {.caption = "Home Page", .campo = "HOME_PAGE", .largura = 200}};
    C_EntryGrid::DeclaraColunas(*DBGrid1, colunas);
    // The grid neither inserts nor deletes by itself; both go through the buttons and so through
    // the editor.
    DBGrid1->allowInsert = false;
    DBGrid1->allowDelete = false;
    DBGrid1->onTitleClick = [this](plat::ui::grid::DataGrid& g, int coluna) { OnCliqueTitulo(g, coluna); };
    Grid = DBGrid1;
    C_Global_Form::LayoutTela(*this)->addWidget(DBGrid1, 1);

    Q_Banco->afterInsert = [this](DataSet&) { Q_BancoAfterInsert(); };
    Q_Banco->beforePost = [this](DataSet&) { Q_BancoBeforePost(); };

    onCreate = [this](Form&) { FormCreate(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Altera).onClick = [this](QWidget*) { B_AlteraClick(); };
    events(B_Exclui).onClick = [this](QWidget*) { B_ExcluiClick(); };
    // Clicks the button instead of calling B_AlteraClick, so the grid and the button share one
    // path.
    events(DBGrid1).onDblClick = [this](QWidget*) { B_Altera->click(); };
    MainTable = Q_Banco;
}

TF_Banco::~TF_Banco()
{
    // Runs here, while the list and its dataset still exist, because the editor works on Q_Banco.
    FormDestroy();
    if (F_Banco == this) F_Banco = nullptr;
}

void TF_Banco::FormCreate()
{
    TF_EntryGrid2::FormCreate();
    // Set again after the base step, so that the list's own query is the main table whatever that
    // step does.
    MainTable = Q_Banco;
    B_Print->setEnabled(true);
    Imprime1->setEnabled(true);
    // The editor looks up its data source by the name "F_Banco.DS_Banco", so it can only be
    // created once the list's constructor has built DS_Banco.
    F_Banco_Detalhe = plat::ui::createForm(U_Banco_Detalhe::F_Banco_Detalhe, this);
    // List and editor share one dataset: a row changed in the editor is the row the grid shows.
    F_Banco_Detalhe->MainTable = Q_Banco;
}

void TF_Banco::FormDestroy()
{
    TF_EntryGrid2::FormDestroy();
    // The guarded pointer turns null when the editor is deleted, so a second call finds nothing to
    // delete.
    if (F_Banco_Detalhe) delete F_Banco_Detalhe.data();
}

void TF_Banco::B_NovoClick()
{
    if (F_Banco_Detalhe) F_Banco_Detalhe->NovoRegistro(*Q_Banco);
}

void TF_Banco::B_AlteraClick()
{
    // A closed or empty list has no current row to edit, so the click does nothing.
    if (!Q_Banco->active() || Q_Banco->isEmpty()) return;
    if (F_Banco_Detalhe) F_Banco_Detalhe->AlteraRegistro(*Q_Banco);
}

void TF_Banco::B_ExcluiClick()
{
    if (!Q_Banco->active() || Q_Banco->isEmpty()) return;
    if (F_Banco_Detalhe) F_Banco_Detalhe->ExcluiRegistro(*Q_Banco);
}

void TF_Banco::Q_BancoAfterInsert()
{
    DataSet& b = *Q_Banco;
    b.field(QStringLiteral("BANCO_CORRESPONDENTE")).setValue(Variant(0));
    b.field(QStringLiteral("TIPO_NUMERACAO_BOLETO")).setValue(QStringLiteral("B"));
    b.field(QStringLiteral("NUMERO_DOCUMENTO_BOLETO")).setValue(QStringLiteral("T"));
    // The cheque form starts blank; the due date's position is left to the user.
    for (const QString& c : ColunasGravadas()) {
        // LINHA_VALOR and COLUNA_VALOR_CHEQUE2 match by prefix and LARGURA by its full name.
        // DESCRICAO_VENCIMENTO matches none of these and gets its text below.
        const bool geometria = c == u"QUANTIDADE_LINHAS" || c == u"LARGURA" || c == u"IMPRESSAO_OITAVOS" ||
                               c == u"QUANTIDADE_CHEQUES" || c.startsWith(u"LINHA_") || c.startsWith(u"COLUNA_");
        // LINHA_VENCIMENTO and COLUNA_VENCIMENTO pass the first test but are dropped by their
        // ending, so they stay null.
        if (geometria && !c.endsWith(u"_VENCIMENTO")) b.field(c).setValue(Variant(0));
    }
    b.field(QStringLiteral("ANO_QUANTIDADE_CASAS")).setValue(Variant(4));
    b.field(QStringLiteral("DESCRICAO_VENCIMENTO")).setValue(QStringLiteral("BOM PARA "));
    b.field(QStringLiteral("LEIAUTE_PAGFOR")).setValue(QStringLiteral("CNAB 240"));
    b.field(QStringLiteral("NUMERO_INICIAL_REMESSA_PAGFOR")).setValue(Variant(1));
}

void TF_Banco::Q_BancoBeforePost()
{
    plat::db::Field& remessa = Q_Banco->field(QStringLiteral("NUMERO_INICIAL_REMESSA_PAGFOR"));
    // Applies to new and changed banks alike: null, 0 and -3 become 1, while 7 stays 7.
    if (remessa.isNull() || remessa.asFloat() < 1) remessa.setValue(Variant(1));
}

} // namespace U_Banco
