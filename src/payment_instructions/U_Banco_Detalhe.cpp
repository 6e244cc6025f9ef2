// The bank editor: header, electronic payment, cheque form, bar-code types, statement histories
// and financial products.
#include "payment_instructions/U_Banco_Detalhe.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_EntryGrid2.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "payment_instructions/U_Banco_Detalhe_Extrato_Bancario.h"
#include "payment_instructions/U_Copia_Config_Boleto.h"
#include "payment_instructions/U_Detalhe_Banco_Cheque.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Banco_Detalhe {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Query;

// Points to the current editor, which the screen registry returns instead of creating a second
// one. The destructor clears it only if it still refers to the editor being destroyed.
TF_Banco_Detalhe* F_Banco_Detalhe = nullptr;

namespace {

using plat::u;

const QString kAdvertencia = u(".:: Advertência ::.");
const QString kConfirmacao = u(".:: Confirmação ::.");
const QString kInformacao = u(".:: Informação ::.");

// An inserted row counts as being edited, so callers that test this before calling edit() leave a
// new row in its insert state.
bool editando(const DataSet& ds) { return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert; }

// The open test comes first, so a closed dataset is never asked whether it is empty.
bool semLinha(const DataSet& ds) { return !ds.active() || ds.isEmpty(); }

// Text typed in lower case.
class Minusculas : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts it whatever it holds, so this validator converts and
    // never refuses: "Remessa.EXE" becomes "remessa.exe".
    State validate(QString& input, int&) const override
    {
        input = input.toLower();
        return Acceptable;
    }
};

// Creates an edit bound to one column of the given source. The object name is set as well, because
// controls here can be found by it.
DbEdit* campo(QWidget* pai, const char* nome, plat::db::DataSource* ds, const char* coluna, int tamanho = 0)
{
    auto* e = new DbEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    // A length of 0, the default, means that no limit is set here; a validator may still restrict
    // the text.
    if (tamanho) e->setMaxLength(tamanho);
    e->setDataSource(ds);
    e->setDataField(QString::fromLatin1(coluna));
    return e;
}

ToolButton* botao(QWidget* pai, const char* nome, const QString& caption)
{
    auto* b = new ToolButton(caption, pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// A command of a grid's popup menu: it clicks its button when the button is enabled.
MenuItem* comando(PopupMenu& menu, const char* nome, const char* caption, const char* atalho, ToolButton* alvo)
{
    MenuItem* item = menu.addItem(QString::fromLatin1(nome), u(caption), QString::fromLatin1(atalho));
    item->onClick = [alvo](MenuItem&) {
        // Going through click() makes the menu item run the same handler as the button, including
        // its checks.
        if (alvo->isEnabled()) alvo->click();
    };
    return item;
}

// Reloads a detail grid for one bank. The query is closed first so that the new parameter value
// takes effect on opening. A null code matches no row in SQL, so a bank without a code shows an
// empty grid.
void reabre(Query& q, const Variant& banco)
{
    q.close();
    q.param(QStringLiteral("CODIGO_BANCO")).setValue(banco);
    q.open();
}

} // namespace

// ---- routines ----

bool BancoComBoletoHomologado(const Variant& codigoBanco)
{
    Query q;
    // Counts the bank's accounts, reached through their branches, that have an approval row of
    // their own or that another account with such a row names as its correspondent. If one of
    // three accounts qualifies the count is 1 and the answer is true.
    q.sql.assign({QStringLiteral("SELECT /*PRG# 3467*/ COUNT(*) FROM KALVO_FIN.CONTA_CORRENTE C"),
                  QStringLiteral("  JOIN KALVO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA"),
                  QStringLiteral(" WHERE A.CODIGO_BANCO = :CODIGO_BANCO"),
                  QStringLiteral("   AND (EXISTS (SELECT 1 FROM KALVO_FIN.HOMOLOGACAO_BOLETO H"),
                  QStringLiteral("                 WHERE H.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE)"),
                  QStringLiteral("        OR EXISTS (SELECT 1 FROM KALVO_FIN.CONTA_CORRENTE X"),
                  QStringLiteral("                     JOIN KALVO_FIN.HOMOLOGACAO_BOLETO H ON H.SEQUENCIAL_CONTA_CORRENTE = X.SEQUENCIAL_CONTA_CORRENTE"),
                  QStringLiteral("                    WHERE X.SEQ_CONTA_CORRESPONDENTE = C.SEQUENCIAL_CONTA_CORRENTE))")});
    q.param(QStringLiteral("CODIGO_BANCO")).setValue(codigoBanco);
    q.open();
    // COUNT(*) without grouping returns one row even when nothing matches, so the first field can
    // be read without testing for an empty result.
    return q.field(0).asInteger() > 0;
}

// The type being saved is excluded by its id, so the current default can be saved again. If type 5
// is the default, asking for 5 finds no other, while asking for 6 finds one.
bool ExisteOutroTipoPadrao(const Variant& codigoBanco, const Variant& idTipoCodBar)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 3467*/ COUNT(*) FROM KALVO_FIN.TIPO_CODBAR"),
                  QStringLiteral(" WHERE CODIGO_BANCO = :CODIGO_BANCO AND ID_TIPO_CODBAR <> :ID_TIPO_CODBAR AND CODIGO_BARRA_PADRAO = 1")});
    q.param(QStringLiteral("CODIGO_BANCO")).setValue(codigoBanco);
    q.param(QStringLiteral("ID_TIPO_CODBAR")).setValue(idTipoCodBar);
    q.open();
    return q.field(0).asInteger() > 0;
}

// Tells how many layout rows hang on a bar-code type; the delete command uses it to decide whether
// to ask about them first.
int CamposDoTipoCodBar(const Variant& idTipoCodBar)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 3467*/ NVL(COUNT(*), 0) FROM KALVO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR")});
    q.param(QStringLiteral("ID_TIPO_CODBAR")).setValue(idTipoCodBar);
    q.open();
    return q.isEmpty() ? 0 : int(q.field(0).asInteger());
}

// ---- the editor ----

TF_Banco_Detalhe::TF_Banco_Detalhe(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Detalhes do Banco"));
    resize(760, 520);
    // Resolved before any control is created, because the header, payment and cheque edits all
    // receive this pointer. The bank list builds DS_Banco before it creates this editor.
    DataSource = plat::db::findDataSource(QStringLiteral("F_Banco.DS_Banco"));

    // Header.
    auto* cabecalho = new QWidget(this);
    cabecalho->setObjectName(QStringLiteral("PanelCabecalho"));
    auto* h = new QGridLayout(cabecalho);
    h->addWidget(new Label(QStringLiteral("Banco"), cabecalho), 0, 0);
    DBEdit1 = campo(cabecalho, "DBEdit1", DataSource, "CODIGO_BANCO");
    // Allows an empty text or up to four digits: "0012" is accepted, "12345" is not.
    DBEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), DBEdit1));
    DBEdit1->setMaximumWidth(80);
    h->addWidget(DBEdit1, 0, 1);
    h->addWidget(new Label(QStringLiteral("Nome"), cabecalho), 0, 2);
    DBEdit2 = campo(cabecalho, "DBEdit2", DataSource, "NOME", 60);
    h->addWidget(DBEdit2, 0, 3);
    h->addWidget(new Label(u("Página Web"), cabecalho), 1, 0);
    DBEdit3 = campo(cabecalho, "DBEdit3", DataSource, "HOME_PAGE", 100);
    h->addWidget(DBEdit3, 1, 1, 1, 3);
    DBCheckBox1 = new DbCheckBox(QStringLiteral("Banco Correspondente"), cabecalho);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    // The checkbox compares texts, so these match the column's 1 and 0; a new bank starts with 0,
    // which shows as unticked.
    DBCheckBox1->valueChecked = QStringLiteral("1");
    DBCheckBox1->valueUnchecked = QStringLiteral("0");
    DBCheckBox1->setDataSource(DataSource);
    DBCheckBox1->setDataField(QStringLiteral("BANCO_CORRESPONDENTE"));
    // Hidden but still bound to its column, and PermiteEditarBanco still switches it with the code
    // and the name.
    DBCheckBox1->setVisible(false);
    h->addWidget(DBCheckBox1, 2, 1);
    h->setColumnStretch(3, 1);

    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The sheets are created before their contents, since the controls below take them as parents.
    TabSheet1 = PageControl1->addSheet(QStringLiteral("TabSheet1"), u("Pagamento Eletrônico"));
    TabSheet2 = PageControl1->addSheet(QStringLiteral("TabSheet2"), QStringLiteral("Cheque"));
    TabSheet3 = PageControl1->addSheet(QStringLiteral("TabSheet3"), u("Tipos de Códigos de Barra"));
    TabSheet4 = PageControl1->addSheet(QStringLiteral("TabSheet4"), u("Extrato Bancário"));
    TabSheet5 = PageControl1->addSheet(QStringLiteral("TabSheet5"), QStringLiteral("Produtos Financeiros"));

    // Electronic payment.
    {
        auto* g = new QGridLayout(TabSheet1);
        // Puts one label and its control on grid row i, so the calls further down set the order on
        // screen independently of the order of creation.
        auto linha = [&](int i, const QString& rotulo, QWidget* w) {
            g->addWidget(new Label(rotulo, TabSheet1), i, 0);
            g->addWidget(w, i, 1);
        };
        DBEdit4 = campo(TabSheet1, "DBEdit4", DataSource, "REMESSA_PAGAMENTO_ELETRONICO", 100);
        DBEdit4->setValidator(new Minusculas(DBEdit4));
        DBEdit5 = campo(TabSheet1, "DBEdit5", DataSource, "RETORNO_PAGAMENTO_ELETRONICO", 200);
        DBEdit5->setValidator(new Minusculas(DBEdit5));
        DBComboBox1 = new DbComboBox(TabSheet1);
        DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
        // The column stores the text of the item. The list gives new banks "CNAB 240", so that
        // text has to stay among these items for the default to be shown.
        DBComboBox1->addItems({QStringLiteral("CNAB 240"), QStringLiteral("CNAB 320"), QStringLiteral("CNAB 400"),
                               QStringLiteral("CNAB 500"), QStringLiteral("CNAB 600")});
        DBComboBox1->setDataSource(DataSource);
        DBComboBox1->setDataField(QStringLiteral("LEIAUTE_PAGFOR"));
        edtCodigoISPB = campo(TabSheet1, "edtCodigoISPB", DataSource, "CODIGO_ISPB");
        // The pattern limits the characters and not the length; edtCodigoISPBChange sets the
        // length.
        edtCodigoISPB->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edtCodigoISPB));
        DBEdit6 = campo(TabSheet1, "DBEdit6", DataSource, "VERSAO_LEIAUTE_ARQUIVO_PAGFOR", 3);
        DBEdit7 = campo(TabSheet1, "DBEdit7", DataSource, "DENSIDADE_GRAVACAO_PAGFOR", 5);
        DBEdit8 = campo(TabSheet1, "DBEdit8", DataSource, "NUMERO_INICIAL_REMESSA_PAGFOR", 5);
        // The pattern lets 0 and an empty text through; the list's Q_BancoBeforePost turns both
        // into 1 when the row is posted.
        DBEdit8->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), DBEdit8));
        linha(0, QStringLiteral("Gera Remessa"), DBEdit4);
        linha(1, QStringLiteral("Processa Retorno"), DBEdit5);
        linha(2, QStringLiteral("Leiaute"), DBComboBox1);
        linha(3, QStringLiteral("Codigo ISPB"), edtCodigoISPB);
        linha(4, QStringLiteral("Versão Layout Arquivo"), DBEdit6);
        linha(5, u("Densidade Gravação Remessa"), DBEdit7);
        linha(6, u("Número Inícial Remessa"), DBEdit8);
        g->setRowStretch(7, 1);
        g->setColumnStretch(1, 1);
    }

    // Cheque: a mock-up of the form whose buttons open the position dialogs.
    {
        auto* v = new QVBoxLayout(TabSheet2);
        GroupBoxCheque = new GroupBox(QString(), TabSheet2);
        GroupBoxCheque->setObjectName(QStringLiteral("GroupBoxCheque"));
        auto* g = new QGridLayout(GroupBoxCheque);
        // Makes a flat button for the mock-up, so that it looks like text printed on the cheque
        // and can still be clicked.
        auto bt = [&](const char* nome, const QString& caption) {
            auto* b = new Button(caption, GroupBoxCheque);
            b->setObjectName(QString::fromLatin1(nome));
            b->setFlat(true);
            return b;
        };
        // The captions are fixed sample text and show no data of the bank; each "&" marks the
        // button's shortcut letter.
        b_valor = bt("b_valor", QStringLiteral("&R$ 1.234,78"));
        b_extenso1 = bt("b_extenso1", QStringLiteral("(&Hum mil, Duzentos e trinta e quatro reais e Setenta e "));
        // Forty asterisks fill the rest of the second line of the amount in words.
        b_extenso2 = bt("b_extenso2", QStringLiteral("&Oito Centavos)") + QString(40, u'*'));
        b_nominal = bt("b_nominal", QStringLiteral("No&me da Empresa"));
        b_cidade = bt("b_cidade", u("C&idade, Dia de Mês "));
        b_ano = bt("b_ano", QStringLiteral("&Ano"));
        btVencimento = bt("btVencimento", QStringLiteral("&Vencimento"));
        g->addWidget(b_valor, 0, 3, Qt::AlignRight);
        g->addWidget(new Label(QStringLiteral("Pague por este cheque"), GroupBoxCheque), 1, 0);
        g->addWidget(b_extenso1, 1, 1, 1, 3, Qt::AlignLeft);
        g->addWidget(b_extenso2, 2, 0, 1, 4, Qt::AlignLeft);
        g->addWidget(new Label(QStringLiteral("Nominal a"), GroupBoxCheque), 3, 0);
        g->addWidget(b_nominal, 3, 1, 1, 3, Qt::AlignLeft);
        g->addWidget(b_cidade, 4, 2, Qt::AlignRight);
        g->addWidget(b_ano, 4, 3, Qt::AlignLeft);
        g->addWidget(btVencimento, 5, 0, Qt::AlignLeft);
        // Only drawn as the signature line; unlike the buttons around it, it opens nothing.
        auto* linhaAssinatura = new Bevel(Bevel::Shape::BottomLine, GroupBoxCheque);
        linhaAssinatura->setObjectName(QStringLiteral("Bevel1"));
        linhaAssinatura->setMinimumWidth(220);
        g->addWidget(linhaAssinatura, 6, 2, 1, 2);
        g->addWidget(new Label(QStringLiteral("Assinatura"), GroupBoxCheque), 7, 2, 1, 2, Qt::AlignHCenter);
        v->addWidget(GroupBoxCheque);
        auto* formulario = new QWidget(TabSheet2);
        auto* f = new QGridLayout(formulario);
        // Edits for the form's measures: empty or up to four digits, so at most 9999 and never
        // negative.
        auto numero = [&](const char* nome, const char* coluna) {
            DbEdit* e = campo(formulario, nome, DataSource, coluna);
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), e));
            return e;
        };
        DBEdit9 = numero("DBEdit9", "QUANTIDADE_LINHAS");
        DBEdit10 = numero("DBEdit10", "LARGURA");
        DBEdit11 = numero("DBEdit11", "DIGITO_IMPRESSORA_CHEQUE");
        DBEdit12 = numero("DBEdit12", "QUANTIDADE_CHEQUES");
        f->addWidget(new Label(QStringLiteral("Quantidade Linhas"), formulario), 0, 0);
        f->addWidget(DBEdit9, 0, 1);
        f->addWidget(new Label(QStringLiteral("Largura"), formulario), 0, 2);
        f->addWidget(DBEdit10, 0, 3);
        f->addWidget(new Label(QStringLiteral("Digito Impressora"), formulario), 1, 0);
        f->addWidget(DBEdit11, 1, 1);
        f->addWidget(new Label(QStringLiteral("Quantidade Cheques"), formulario), 1, 2);
        f->addWidget(DBEdit12, 1, 3);
        v->addWidget(formulario);
        v->addStretch(1);
    }

    // Bar-code types.
    Q_TipoCodBar = C_EntryGrid::NovaQuery(this, "Q_TipoCodBar", {
        QStringLiteral("SELECT ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO --PRG# 3467"),
        QStringLiteral("  FROM KALVO_FIN.TIPO_CODBAR"),
        QStringLiteral(" WHERE CODIGO_BANCO = :CODIGO_BANCO"),
        QStringLiteral(" ORDER BY ID_TIPO_CODBAR")});
    // Posted types are held in the dataset and written with the statements below when they are
    // applied.
    Q_TipoCodBar->cachedUpdates = true;
    Upd_TipoCodBar = new plat::db::UpdateSql(this);
    Upd_TipoCodBar->setObjectName(QStringLiteral("Upd_TipoCodBar"));
    Upd_TipoCodBar->insertSql.assign({
        QStringLiteral("INSERT INTO KALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) --PRG# 3467"),
        QStringLiteral("VALUES (:ID_TIPO_CODBAR, :CODIGO_BANCO, :DESCRICAO, :CODIGO_BARRA_PADRAO)")});
    // The id is assigned as well as searched, so the WHERE needs its old value to find the stored
    // row.
    Upd_TipoCodBar->modifySql.assign({
        QStringLiteral("UPDATE KALVO_FIN.TIPO_CODBAR SET --PRG# 3467"),
        QStringLiteral("  ID_TIPO_CODBAR = :ID_TIPO_CODBAR, CODIGO_BANCO = :CODIGO_BANCO, DESCRICAO = :DESCRICAO,"),
        QStringLiteral("  CODIGO_BARRA_PADRAO = :CODIGO_BARRA_PADRAO"),
        QStringLiteral(" WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR")});
    Upd_TipoCodBar->deleteSql.assign({QStringLiteral("DELETE FROM KALVO_FIN.TIPO_CODBAR --PRG# 3467"),
                                      QStringLiteral(" WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR")});
    Q_TipoCodBar->setUpdateObject(Upd_TipoCodBar);
    DS_TipoCodBar = C_EntryGrid::NovaFonte(this, "DS_TipoCodBar", Q_TipoCodBar);
    {
        auto* v = new QVBoxLayout(TabSheet3);
        auto* barra = new QHBoxLayout;
        bt_AdicionaTpCodBar = botao(TabSheet3, "bt_AdicionaTpCodBar", QStringLiteral("Adiciona"));
        bt_ModificaTpCodBar = botao(TabSheet3, "bt_ModificaTpCodBar", QStringLiteral("Modifica"));
        bt_ExcluirTpCodBar = botao(TabSheet3, "bt_ExcluirTpCodBar", QStringLiteral("Exclui"));
        b_copiaTpCodBar = botao(TabSheet3, "b_copiaTpCodBar", QStringLiteral("&Copia"));
        for (QWidget* b : {bt_AdicionaTpCodBar, bt_ModificaTpCodBar, bt_ExcluirTpCodBar, b_copiaTpCodBar}) barra->addWidget(b);
        barra->addStretch(1);
        // The legend of the grid: its blue is the colour the cell style below gives to the default
        // type.
        LabelPadrao = new Label(u("Código de Barra Padrão"), TabSheet3);
        LabelPadrao->setObjectName(QStringLiteral("LabelPadrao"));
        LabelPadrao->setStyleSheet(QStringLiteral("color: blue"));
        barra->addWidget(LabelPadrao);
        v->addLayout(barra);
        DBGrid1 = new grid::DataGrid(TabSheet3);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        DBGrid1->setDataSource(DS_TipoCodBar);
        static const C_EntryGrid::ColunaGrade colunas[] = {{.caption = "Código", .campo = "ID_TIPO_CODBAR", .largura = 70},
                                                           {.caption = "Descrição", .campo = "DESCRICAO", .largura = 400}};
        C_EntryGrid::DeclaraColunas(*DBGrid1, colunas);
        // The grid cannot add or delete rows itself, so these actions always pass through the
        // commands, with their questions and checks.
        DBGrid1->allowInsert = false;
        DBGrid1->allowDelete = false;
        DBGrid1->onTitleClick = [](grid::DataGrid& g, int coluna) { C_EntryGrid2::OrdenaConsultaPorColuna(g, coluna); };
        // The bank's default type in blue.
        DBGrid1->model().onCellStyle = [](const grid::CellInfo& c, grid::CellStyle& s) {
            const Variant padrao = c.value(QStringLiteral("CODIGO_BARRA_PADRAO"));
            // A null flag is tested before the conversion and counts as not default. With flags 1,
            // 0 and null, only the first row is drawn in blue.
            s.text = !padrao.isEmptyOrNull() && padrao.toDouble() == 1 ? QColor(Qt::blue) : QColor(Qt::black);
            // Set for every row, so the selected one shows white text even when it is the default
            // type.
            s.selectedText = QColor(Qt::white);
        };
        v->addWidget(DBGrid1, 1);
        PopupMenu3 = new PopupMenu(QStringLiteral("PopupMenu3"), DBGrid1);
        // The list is also handed to GridMenuKeys below. The copy item has an empty shortcut, so
        // it is reached by mouse or through the menu.
        std::vector<MenuItem*> itens = {comando(*PopupMenu3, "Adiciona3", "Adiciona", "Ins", bt_AdicionaTpCodBar),
                                        comando(*PopupMenu3, "Modifica3", "Modifica", "Alt+Return", bt_ModificaTpCodBar),
                                        comando(*PopupMenu3, "Exclui3", "Exclui", "Ctrl+Del", bt_ExcluirTpCodBar),
                                        comando(*PopupMenu3, "Copia3", "Cópia", "", b_copiaTpCodBar)};
        PopupMenu3->attachTo(DBGrid1);
        new plat::ui::GridMenuKeys(DBGrid1, itens);
    }

    // Statement histories.
    Q_HistConcBanco = C_EntryGrid::NovaQuery(this, "Q_HistConcBanco", {
        QStringLiteral("SELECT /*PRG# 3467*/ H.ID_HISTOR_CONCILIACAO_EXTRATO, H.CODIGO_BANCO, H.HISTORICO_CORRESPONDENTE,"),
        QStringLiteral("       H.CODIGO_HISTORICO_BANCARIO, C.DESCRICAO DESC_HIST_CRE, H.CODIGO_HISTORICO_BANCARIO_DEB,"),
        QStringLiteral("       D.DESCRICAO DESC_HIST_DEB, H.ATUALIZA_EXTRATO, H.FORMA_BUSCA_HIST_BANCARIO"),
        QStringLiteral("  FROM KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO H"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.HISTORICO_BANCARIO C ON C.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.HISTORICO_BANCARIO D ON D.CODIGO_HISTORICO_BANCARIO = H.CODIGO_HISTORICO_BANCARIO_DEB"),
        QStringLiteral(" WHERE H.CODIGO_BANCO = :CODIGO_BANCO"),
        QStringLiteral(" ORDER BY H.HISTORICO_CORRESPONDENTE")});
    // The query joins HISTORICO_BANCARIO twice, once for the credit and once for the debit code.
    // Both are outer joins, so a row with just one of the codes is still listed.
    Q_HistConcBanco->cachedUpdates = true;
    Upd_HistConcBanco = new plat::db::UpdateSql(this);
    Upd_HistConcBanco->setObjectName(QStringLiteral("Upd_HistConcBanco"));
    // DESC_HIST_CRE and DESC_HIST_DEB are missing on purpose from the written columns: they are
    // read from the joined table and exist only for the grid.
    Upd_HistConcBanco->insertSql.assign({
        QStringLiteral("INSERT /*PRG# 3467*/ INTO KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO"),
        QStringLiteral("  (ID_HISTOR_CONCILIACAO_EXTRATO, CODIGO_BANCO, HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO,"),
        QStringLiteral("   CODIGO_HISTORICO_BANCARIO_DEB, ATUALIZA_EXTRATO, FORMA_BUSCA_HIST_BANCARIO)"),
        QStringLiteral("VALUES (:ID_HISTOR_CONCILIACAO_EXTRATO, :CODIGO_BANCO, :HISTORICO_CORRESPONDENTE, :CODIGO_HISTORICO_BANCARIO,"),
        QStringLiteral("   :CODIGO_HISTORICO_BANCARIO_DEB, :ATUALIZA_EXTRATO, :FORMA_BUSCA_HIST_BANCARIO)")});
    Upd_HistConcBanco->modifySql.assign({
        QStringLiteral("UPDATE /*PRG# 3467*/ KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO SET"),
        QStringLiteral("  CODIGO_BANCO = :CODIGO_BANCO, HISTORICO_CORRESPONDENTE = :HISTORICO_CORRESPONDENTE,"),
        QStringLiteral("  CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO, CODIGO_HISTORICO_BANCARIO_DEB = :CODIGO_HISTORICO_BANCARIO_DEB,"),
        QStringLiteral("  ATUALIZA_EXTRATO = :ATUALIZA_EXTRATO, FORMA_BUSCA_HIST_BANCARIO = :FORMA_BUSCA_HIST_BANCARIO"),
        QStringLiteral(" WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO")});
    Upd_HistConcBanco->deleteSql.assign({
        QStringLiteral("DELETE /*PRG# 3467*/ FROM KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO"),
        QStringLiteral(" WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO")});
    Q_HistConcBanco->setUpdateObject(Upd_HistConcBanco);
    DS_HistConcBanco = C_EntryGrid::NovaFonte(this, "DS_HistConcBanco", Q_HistConcBanco);
    {
        auto* v = new QVBoxLayout(TabSheet4);
        auto* barra = new QHBoxLayout;
        b_adiciona = botao(TabSheet4, "b_adiciona", QStringLiteral("&Adiciona"));
        b_modifica = botao(TabSheet4, "b_modifica", QStringLiteral("&Modifica"));
        b_exclui = botao(TabSheet4, "b_exclui", QStringLiteral("&Exclui"));
        for (QWidget* b : {b_adiciona, b_modifica, b_exclui}) barra->addWidget(b);
        barra->addStretch(1);
        v->addLayout(barra);
        DBGrid3 = new grid::DataGrid(TabSheet4);
        DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
        DBGrid3->setDataSource(DS_HistConcBanco);
        static const C_EntryGrid::ColunaGrade colunas[] = {
            {.caption = "Descrição Extrato", .campo = "HISTORICO_CORRESPONDENTE", .largura = 200},
            {.caption = "Histórico Crédito", .campo = "CODIGO_HISTORICO_BANCARIO"},
            {.caption = "Descrição", .campo = "DESC_HIST_CRE", .largura = 150},
            {.caption = "Histórico Débito", .campo = "CODIGO_HISTORICO_BANCARIO_DEB"},
            {.caption = "Descrição", .campo = "DESC_HIST_DEB", .largura = 150},
            {.caption = "Forma Busca", .campo = "FORMA_BUSCA_HIST_BANCARIO"},
            {.caption = "Atualiza Extrato", .campo = "ATUALIZA_EXTRATO"}};
        C_EntryGrid::DeclaraColunas(*DBGrid3, colunas);
        // As with the bar-code types, rows are added and deleted by the buttons, which save the
        // bank first.
        DBGrid3->allowInsert = false;
        DBGrid3->allowDelete = false;
        DBGrid3->onTitleClick = [](grid::DataGrid& g, int coluna) { C_EntryGrid2::OrdenaConsultaPorColuna(g, coluna); };
        v->addWidget(DBGrid3, 1);
        PopupMenu4 = new PopupMenu(QStringLiteral("PopupMenu4"), DBGrid3);
        std::vector<MenuItem*> itens = {comando(*PopupMenu4, "MenuItem1", "Adiciona", "Ins", b_adiciona),
                                        comando(*PopupMenu4, "MenuItem2", "Modifica", "Alt+Return", b_modifica),
                                        comando(*PopupMenu4, "MenuItem3", "Exclui", "Ctrl+Del", b_exclui)};
        PopupMenu4->attachTo(DBGrid3);
        new plat::ui::GridMenuKeys(DBGrid3, itens);
    }

    // Financial products.
    Q_ProdutoFinanceiro = C_EntryGrid::NovaQuery(this, "Q_ProdutoFinanceiro", {
        QStringLiteral("SELECT /*PRG# 3467*/ BP.ID_BANCO_PRODUTO_FINANCEIRO, BP.ID_PRODUTO_FINANCEIRO, BP.CODIGO_BANCO, P.DESCRICAO"),
        QStringLiteral("  FROM KALVO_FIN.BANCO_PRODUTO_FINANCEIRO BP"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.PRODUTO_FINANCEIRO P ON P.ID_PRODUTO_FINANCEIRO = BP.ID_PRODUTO_FINANCEIRO"),
        QStringLiteral(" WHERE BP.CODIGO_BANCO = :CODIGO_BANCO"),
        QStringLiteral(" ORDER BY BP.ID_PRODUTO_FINANCEIRO")});
    // Although updates are cached here too, the afterPost and afterDelete handlers apply them
    // straight away, so links are not left waiting.
    Q_ProdutoFinanceiro->cachedUpdates = true;
    Upd_BancoProdutoFinanceiro = new plat::db::UpdateSql(this);
    Upd_BancoProdutoFinanceiro->setObjectName(QStringLiteral("Upd_BancoProdutoFinanceiro"));
    // Just the link is written. DESCRICAO comes from the joined product table, and
    // SpeedButton2Click fills it for a new row for display.
    Upd_BancoProdutoFinanceiro->insertSql.assign({
        QStringLiteral("INSERT /*PRG# 3467*/ INTO KALVO_FIN.BANCO_PRODUTO_FINANCEIRO (ID_BANCO_PRODUTO_FINANCEIRO, ID_PRODUTO_FINANCEIRO, CODIGO_BANCO)"),
        QStringLiteral("VALUES (:ID_BANCO_PRODUTO_FINANCEIRO, :ID_PRODUTO_FINANCEIRO, :CODIGO_BANCO)")});
    Upd_BancoProdutoFinanceiro->modifySql.assign({
        QStringLiteral("UPDATE /*PRG# 3467*/ KALVO_FIN.BANCO_PRODUTO_FINANCEIRO SET ID_PRODUTO_FINANCEIRO = :ID_PRODUTO_FINANCEIRO,"),
        QStringLiteral("  CODIGO_BANCO = :CODIGO_BANCO WHERE ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO")});
    Upd_BancoProdutoFinanceiro->deleteSql.assign({
        QStringLiteral("DELETE /*PRG# 3467*/ FROM KALVO_FIN.BANCO_PRODUTO_FINANCEIRO WHERE ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO")});
    Q_ProdutoFinanceiro->setUpdateObject(Upd_BancoProdutoFinanceiro);
    DS_ProdutoFinanceiro = C_EntryGrid::NovaFonte(this, "DS_ProdutoFinanceiro", Q_ProdutoFinanceiro);
    {
        auto* v = new QVBoxLayout(TabSheet5);
        auto* barra = new QHBoxLayout;
        SpeedButton2 = botao(TabSheet5, "SpeedButton2", QStringLiteral("Adiciona"));
        SpeedButton4 = botao(TabSheet5, "SpeedButton4", QStringLiteral("Exclui"));
        barra->addWidget(SpeedButton2);
        barra->addWidget(SpeedButton4);
        barra->addStretch(1);
        v->addLayout(barra);
        DBGrid2 = new grid::DataGrid(TabSheet5);
        DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
        DBGrid2->setDataSource(DS_ProdutoFinanceiro);
        static const C_EntryGrid::ColunaGrade colunas[] = {{.caption = "Código", .campo = "ID_PRODUTO_FINANCEIRO", .largura = 70},
                                                           {.caption = "Descrição", .campo = "DESCRICAO", .largura = 400}};
        C_EntryGrid::DeclaraColunas(*DBGrid2, colunas);
        // Products are added by choosing from a search and never typed into the grid.
        DBGrid2->allowInsert = false;
        DBGrid2->allowDelete = false;
        v->addWidget(DBGrid2, 1);
    }

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(cabecalho);
    // The stretch factor gives the pages all the spare height; the header keeps its own.
    tela->addWidget(PageControl1, 1);

    // The handlers fill keys, check rows and write changes. They are attached after the queries
    // exist and before the grades are first opened in FormShow.
    Q_TipoCodBar->afterInsert = [this](DataSet&) { Q_TipoCodBarAfterInsert(); };
    Q_TipoCodBar->beforePost = [this](DataSet&) { Q_TipoCodBarBeforePost(); };
    Q_HistConcBanco->afterInsert = [this](DataSet&) { Q_HistConcBancoAfterInsert(); };
    Q_HistConcBanco->beforePost = [this](DataSet&) { Q_HistConcBancoBeforePost(); };
    Q_ProdutoFinanceiro->afterInsert = [this](DataSet&) { Q_ProdutoFinanceiroAfterInsert(); };
    // This dataset has no dialog that saves its rows, unlike the other two, so posting and
    // deleting trigger the write themselves.
    Q_ProdutoFinanceiro->afterPost = [this](DataSet&) { Q_ProdutoFinanceiroAfterPost(); };
    Q_ProdutoFinanceiro->afterDelete = [this](DataSet&) { Q_ProdutoFinanceiroAfterDelete(); };

    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(edtCodigoISPB).onKeyPress = [this](QWidget*, QChar& key) { edtCodigoISPBKeyPress(key); };
    events(edtCodigoISPB).onChange = [this](QWidget*) { edtCodigoISPBChange(); };
    events(b_valor).onClick = [this](QWidget*) { b_valorClick(); };
    events(b_extenso1).onClick = [this](QWidget*) { b_extenso1Click(); };
    events(b_extenso2).onClick = [this](QWidget*) { b_extenso2Click(); };
    events(b_nominal).onClick = [this](QWidget*) { b_nominalClick(); };
    events(b_cidade).onClick = [this](QWidget*) { b_cidadeClick(); };
    events(b_ano).onClick = [this](QWidget*) { b_anoClick(); };
    events(btVencimento).onClick = [this](QWidget*) { btVencimentoClick(); };
    events(bt_AdicionaTpCodBar).onClick = [this](QWidget*) { bt_AdicionaTpCodBarClick(); };
    events(bt_ModificaTpCodBar).onClick = [this](QWidget*) { bt_ModificaTpCodBarClick(); };
    events(bt_ExcluirTpCodBar).onClick = [this](QWidget*) { bt_ExcluirTpCodBarClick(); };
    events(b_copiaTpCodBar).onClick = [this](QWidget*) { b_copiaTpCodBarClick(); };
    // Calls the handler directly and not the button, which is why the handler tests the button's
    // state itself.
    events(DBGrid1).onDblClick = [this](QWidget*) { bt_ModificaTpCodBarClick(); };
    events(b_adiciona).onClick = [this](QWidget*) { b_adicionaClick(); };
    events(b_modifica).onClick = [this](QWidget*) { b_modificaClick(); };
    events(b_exclui).onClick = [this](QWidget*) { b_excluiClick(); };
    events(DBGrid3).onDblClick = [this](QWidget*) { b_modificaClick(); };
    events(SpeedButton2).onClick = [this](QWidget*) { SpeedButton2Click(); };
    events(SpeedButton4).onClick = [this](QWidget*) { SpeedButton4Click(); };
}

TF_Banco_Detalhe::~TF_Banco_Detalhe()
{
    // The two dialogs are deleted while the editor's queries still exist, since they work on those
    // datasets.
    FormDestroy();
    if (F_Banco_Detalhe == this) F_Banco_Detalhe = nullptr;
}

void TF_Banco_Detalhe::FormCreate()
{
    // Set before the base step so that the first field is already known when that step runs.
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormCreate();
    // The type dialog is obtained through the registry by its name. If that name is not registered
    // the pointer stays null and the editor still opens: deleting a type then has its own path,
    // while adding or changing one raises an error.
    if (ScreenRegistry::contains(QStringLiteral("F_TipoCodBar"))) F_TipoCodBar = ScreenRegistry::create(QStringLiteral("F_TipoCodBar"));
    // The dialog becomes a child of this editor. The flags are passed along because
    // QWidget::setParent without them resets them, and the dialog would turn into an embedded
    // widget instead of a window.
    if (F_TipoCodBar) F_TipoCodBar->setParent(this, F_TipoCodBar->windowFlags());
    // Created once and reused by the three statement-history commands, so those need FormCreate to
    // have run.
    F_Banco_Detalhe_Extrato_Bancario = plat::ui::createForm(U_Banco_Detalhe_Extrato_Bancario::F_Banco_Detalhe_Extrato_Bancario, this);
}

void TF_Banco_Detalhe::FormDestroy()
{
    // The guarded pointers are null if the dialogs are already gone, and become null after the
    // delete, so calling this twice does no harm.
    if (F_TipoCodBar) delete F_TipoCodBar.data();
    if (F_Banco_Detalhe_Extrato_Bancario) delete F_Banco_Detalhe_Extrato_Bancario.data();
}

// Returns the code of the current row, saved or not. A new bank without a typed code gives null,
// as does a closed table, so callers must expect it.
Variant TF_Banco_Detalhe::codigoBanco() const
{
    if (!MainTable || !MainTable->active()) return Variant::null();
    return MainTable->field(QStringLiteral("CODIGO_BANCO")).value();
}

// Loads the three detail grids for the same code, read once, so that they cannot show different
// banks.
void TF_Banco_Detalhe::reabreGrades()
{
    const Variant banco = codigoBanco();
    reabre(*Q_TipoCodBar, banco);
    reabre(*Q_ProdutoFinanceiro, banco);
    reabre(*Q_HistConcBanco, banco);
}

void TF_Banco_Detalhe::FormShow()
{
    TF_DetailGrid2::FormShow();
    // The editor is reused for one bank after another, so the grids are reloaded at each showing.
    reabreGrades();
    const bool novo = MainTable && MainTable->state() == DataSetState::Insert;
    // For a new bank the first operand is already true and the query is skipped. For an existing
    // one the code and the name are locked once an account of the bank has an approved slip.
    PermiteEditarBanco(novo || !BancoComBoletoHomologado(codigoBanco()));
}

void TF_Banco_Detalhe::PermiteEditarBanco(bool permite)
{
    // Both edits are set in either direction, since the same editor may show a locked bank first
    // and an open one next.
    for (DbEdit* e : {DBEdit1, DBEdit2}) {
        e->setReadOnly(!permite);
        QPalette p = e->palette();
        // A locked field takes the menu colour as its background, so that it is visibly not
        // editable; the window colour restores it.
        p.setColor(QPalette::Base, permite ? colors::window() : colorFromName(QStringLiteral("clMenu")));
        e->setPalette(p);
    }
    DBCheckBox1->setEnabled(permite);
}

void TF_Banco_Detalhe::DBEdit1Exit()
{
    // A locked code cannot have changed, so leaving the field must not put the bank in edit state.
    if (!MainTable || !MainTable->active() || DBEdit1->isReadOnly()) return;
    const Variant codigo = MainTable->field(QStringLiteral("CODIGO_BANCO")).value();
    // Reads one column of the stored bank with this code. An empty code skips the query, and an
    // empty result is returned as null, so the fields receive either a value or null.
    auto busca = [&](const char* coluna) {
        if (codigo.isEmptyOrNull()) return Variant::null();
        const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.BANCO"), QString::fromLatin1(coluna),
                                              QStringLiteral("CODIGO_BANCO"), QString(), codigo);
        return v.isEmptyOrNull() ? Variant::null() : v;
    };
    const Variant nome = busca("NOME");
    const Variant pagina = busca("HOME_PAGE");
    // Only a row being browsed is switched to edit; a new row stays an insert.
    if (!editando(*MainTable)) MainTable->edit();
    MainTable->field(QStringLiteral("NOME")).setValue(nome);
    MainTable->field(QStringLiteral("HOME_PAGE")).setValue(pagina);
}

void TF_Banco_Detalhe::edtCodigoISPBKeyPress(QChar& key)
{
    // QChar(8) is backspace, which has to keep working. Any other character that is not a digit is
    // replaced by a null one.
    if (!key.isDigit() && key != QChar(8)) key = QChar();
}

void TF_Banco_Detalhe::edtCodigoISPBChange()
{
    // The limit of eight characters is set as soon as the field holds text; an empty field leaves
    // the limit as it was.
    if (!edtCodigoISPB->text().isEmpty()) edtCodigoISPB->setMaxLength(8);
}

// Saves the bank before its detail rows are touched, since those rows carry its code and a new
// bank may not be stored yet. The commands for types, histories and products start with it.
void TF_Banco_Detalhe::GravaBancoEmEdicao()
{
    // A bank that is just being browsed has nothing pending, so it is neither saved nor put into
    // edit state.
    if (!MainTable || !editando(*MainTable)) return;
    Grava();
    // A completed save leaves the row in browse state, so it is reopened for the user to go on
    // editing. If the row is still being edited after Grava, it is left alone.
    if (MainTable->state() == DataSetState::Browse) MainTable->edit();
}

// ---- cheque positions ----

template <class T>
void TF_Banco_Detalhe::posicao()
{
    // Each click creates a fresh dialog of the requested type, used once and then destroyed.
    T* dialogo = plat::ui::createForm<T>(this);
    struct Libera {
        T* d;
        // The destructor also runs when showModal throws, so the dialog is freed on every way out.
        ~Libera() { delete d; }
    } libera{dialogo};
    dialogo->showModal();
}

// The seven buttons differ only in the dialog type they pass; the work is done in posicao.
void TF_Banco_Detalhe::b_valorClick() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Valores>(); }
void TF_Banco_Detalhe::b_extenso1Click() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Extenso>(); }
void TF_Banco_Detalhe::b_extenso2Click() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Extenso2>(); }
void TF_Banco_Detalhe::b_nominalClick() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Nominal>(); }
// The place and date button opens the date dialog; the year has a button and a dialog of its own.
void TF_Banco_Detalhe::b_cidadeClick() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Data>(); }
void TF_Banco_Detalhe::b_anoClick() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Ano>(); }
void TF_Banco_Detalhe::btVencimentoClick() { posicao<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Vencimento>(); }

// ---- bar-code types ----

C_DetailGrid2::TF_DetailGrid2* TF_Banco_Detalhe::dialogoTipoCodBar()
{
    // The dialog is held as a general form because it came from the registry. The cast gives null
    // both for a missing form and for one of another kind, and the next line reports either case.
    auto* d = dynamic_cast<C_DetailGrid2::TF_DetailGrid2*>(F_TipoCodBar.data());
    // Throwing here means that callers can use the result without testing it.
    if (!d) throw std::runtime_error(ScreenRegistry::unavailableText(QStringLiteral("F_TipoCodBar")).toStdString());
    return d;
}

void TF_Banco_Detalhe::bt_AdicionaTpCodBarClick()
{
    GravaBancoEmEdicao();
    // Tested after the save, so a button disabled or hidden during it stops the command. isHidden
    // is true only for a button hidden explicitly, so one on a page that is not showing still
    // passes.
    if (!bt_AdicionaTpCodBar->isEnabled() || bt_AdicionaTpCodBar->isHidden()) return;
    dialogoTipoCodBar()->NovoRegistro(*Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ModificaTpCodBarClick()
{
    GravaBancoEmEdicao();
    if (!bt_ModificaTpCodBar->isEnabled() || bt_ModificaTpCodBar->isHidden()) return;
    // Checked after the save too: with no type listed there is nothing to open.
    if (semLinha(*Q_TipoCodBar)) return;
    dialogoTipoCodBar()->AlteraRegistro(*Q_TipoCodBar);
}

void TF_Banco_Detalhe::Q_TipoCodBarAfterInsert()
{
    // The key is taken when the row is inserted, before the user fills it in, so a cancelled
    // insert leaves a gap in the sequence.
    Q_TipoCodBar->field(QStringLiteral("ID_TIPO_CODBAR")).setValue(Variant(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_TIPO_CODBAR"))));
    // Ties the new type to the bank shown; Q_TipoCodBarBeforePost later uses this code to look for
    // another default.
    Q_TipoCodBar->field(QStringLiteral("CODIGO_BANCO")).setValue(codigoBanco());
    Q_TipoCodBar->field(QStringLiteral("CODIGO_BARRA_PADRAO")).setValue(Variant(0));
}

void TF_Banco_Detalhe::Q_TipoCodBarBeforePost()
{
    // The tick is read from the type dialog's checkbox, found by its object name, so renaming that
    // control would break this link. Without the dialog or the checkbox the type counts as not
    // default.
    auto* chk = F_TipoCodBar ? F_TipoCodBar->findChild<QCheckBox*>(QStringLiteral("Chk_Padrao")) : nullptr;
    const bool padrao = chk && chk->isChecked();
    // Keeps a bank to one default type. The type's own id is passed along so that it does not
    // count against itself.
    if (padrao && ExisteOutroTipoPadrao(Q_TipoCodBar->field(QStringLiteral("CODIGO_BANCO")).value(),
                                        Q_TipoCodBar->field(QStringLiteral("ID_TIPO_CODBAR")).value())) {
        messageBox(u("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco."), kInformacao, Btn::Ok,
                   MsgType::Information);
        // Stops the post; the user has already seen the reason, so no second message is needed.
        plat::abortSilently();
    }
    // Only a ticked box writes the flag; an unticked one leaves the field with the value it has.
    if (padrao) Q_TipoCodBar->field(QStringLiteral("CODIGO_BARRA_PADRAO")).setValue(Variant(1));
}

void TF_Banco_Detalhe::bt_ExcluirTpCodBarClick()
{
    // The same test as in the other type commands, for calls that do not come from a click on the
    // button.
    if (!bt_ExcluirTpCodBar->isEnabled() || bt_ExcluirTpCodBar->isHidden()) return;
    if (semLinha(*Q_TipoCodBar)) {
        messageBox(u("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"), kAdvertencia, Btn::Ok, MsgType::Warning);
        return;
    }
    // Kept in a variable because the question, the layout delete and its parameter all refer to
    // this same type.
    const Variant tipo = Q_TipoCodBar->field(QStringLiteral("ID_TIPO_CODBAR")).value();
    // The type's layout rows have to go before the type itself, and only with the user's consent.
    // With no such rows this whole step is skipped.
    if (CamposDoTipoCodBar(tipo) > 0) {
        if (messageBox(u("Existem registros de campos para esse tipo de CodBar.\rDeseja excluir eles para poder continuar?"), kConfirmacao,
                       Btn::YesNo, MsgType::Confirmation) != Result::Yes)
            plat::abortSilently();
        // The layout rows go at once, whatever the type's own delete does next.
        Query exclui;
        exclui.sql.assign({QStringLiteral("DELETE KALVO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR")});
        exclui.param(QStringLiteral("ID_TIPO_CODBAR")).setValue(tipo);
        plat::db::Database* db = exclui.database();
        // A transaction is opened only when none is running. Inside an outer one the delete joins
        // it, and committing or undoing is left to whoever started it.
        const bool propria = db && !db->inTransaction();
        if (propria) db->startTransaction();
        try {
            exclui.execSql();
            if (propria) db->commit();
        } catch (...) {
            // Undoes only a transaction started here, and only if it is still open, because a
            // failed commit may already have ended it.
            if (propria && db->inTransaction()) db->rollback();
            // Passed on so that a failed layout delete also prevents the delete of the type below.
            throw;
        }
    }
    // With the dialog present, its own ExcluiRegistro handles the delete; otherwise the question
    // is asked here and the row is removed without it.
    if (auto* d = dynamic_cast<C_DetailGrid2::TF_DetailGrid2*>(F_TipoCodBar.data())) {
        d->ExcluiRegistro(*Q_TipoCodBar);
    } else if (messageDlg(QStringLiteral("Deseja excluir registro?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes) {
        // Without the type dialog the same confirmation and transaction of the record-editor base.
        C_DetailGrid::ExcluiNaTransacao(*Q_TipoCodBar, nullptr);
    }
    // Puts a browsed bank back into edit state; an insert or edit in progress is not disturbed.
    if (MainTable && MainTable->active() && MainTable->state() == DataSetState::Browse) MainTable->edit();
}

void TF_Banco_Detalhe::b_copiaTpCodBarClick()
{
    if (semLinha(*Q_TipoCodBar)) {
        messageBox(u("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"), kAdvertencia, Btn::Ok, MsgType::Warning);
        return;
    }
    // Type and bank are read before the dialog opens, because they are needed again after the grid
    // has been reloaded and its position lost.
    const Variant tipo = Q_TipoCodBar->field(QStringLiteral("ID_TIPO_CODBAR")).value();
    const Variant banco = codigoBanco();
    using U_Copia_Config_Boleto::TF_Copia_Config_Boleto;
    {
        auto* copia = plat::ui::createForm<TF_Copia_Config_Boleto>(this);
        struct Libera {
            // The guarded pointer becomes null if the form is deleted while it is open, and
            // deleting null does nothing.
            QPointer<TF_Copia_Config_Boleto> f;
            ~Libera() { delete f.data(); }
        } libera{copia};
        // The source is handed over before the form is shown: the ids tell it what to copy, and
        // the two labels below show the same source as "code - name".
        copia->codigoBancoOrigem = banco.toDouble();
        copia->idTipoCodBarOrigem = tipo.toDouble();
        copia->L_BancoOrigem->setText(banco.toString() + QStringLiteral(" - ") + MainTable->field(QStringLiteral("NOME")).asString());
        copia->L_TipoCodBarOrigem->setText(tipo.toString() + QStringLiteral(" - ") + Q_TipoCodBar->field(QStringLiteral("DESCRICAO")).asString());
        copia->showModal();
    }
    // The copy may have added types to this bank, so the grid is read again once the dialog has
    // been destroyed at the end of the block above.
    reabre(*Q_TipoCodBar, banco);
    // Returns to the type that was copied; reopening alone would leave the grid at its beginning.
    Q_TipoCodBar->locate(QStringLiteral("ID_TIPO_CODBAR"), {tipo});
}

// ---- statement histories ----

void TF_Banco_Detalhe::b_adicionaClick()
{
    GravaBancoEmEdicao();
    // The dialog inserts into the query given here, and that insert fires
    // Q_HistConcBancoAfterInsert, which fills the key and the defaults.
    F_Banco_Detalhe_Extrato_Bancario->NovoRegistro(*Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_modificaClick()
{
    GravaBancoEmEdicao();
    // Saving the bank comes first even when there is no history to change; the command then simply
    // ends.
    if (semLinha(*Q_HistConcBanco)) return;
    F_Banco_Detalhe_Extrato_Bancario->AlteraRegistro(*Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_excluiClick()
{
    GravaBancoEmEdicao();
    if (semLinha(*Q_HistConcBanco)) return;
    // The question and the delete itself are left to the dialog's base, as with the bar-code
    // types.
    F_Banco_Detalhe_Extrato_Bancario->ExcluiRegistro(*Q_HistConcBanco);
}

void TF_Banco_Detalhe::Q_HistConcBancoAfterInsert()
{
    DataSet& h = *Q_HistConcBanco;
    // Taken from its sequence when the row is created, so it already has its key when it is
    // posted.
    h.field(QStringLiteral("ID_HISTOR_CONCILIACAO_EXTRATO"))
        .setValue(Variant(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO"))));
    // The code comes from the bank's current row. b_adicionaClick has saved a pending bank just
    // before, so the history refers to that code.
    h.field(QStringLiteral("CODIGO_BANCO")).setValue(codigoBanco());
    // A new history starts with updating the statement switched on and with search form 0; the
    // user can change both before saving.
    h.field(QStringLiteral("ATUALIZA_EXTRATO")).setValue(Variant(1));
    h.field(QStringLiteral("FORMA_BUSCA_HIST_BANCARIO")).setValue(Variant(0));
}

void TF_Banco_Detalhe::Q_HistConcBancoBeforePost()
{
    // The text is trimmed for the test alone: "   " is refused like an empty one, while "  TED"
    // passes and keeps its spaces.
    if (Q_HistConcBanco->field(QStringLiteral("HISTORICO_CORRESPONDENTE")).asString().trimmed().isEmpty()) {
        messageDlg(u("Campo descrição precisa ser preenchido."), MsgType::Information);
        // Cancels the post without another message, so the row stays open for the user to
        // complete.
        plat::abortSilently();
    }
}

// ---- financial products ----

void TF_Banco_Detalhe::SpeedButton2Click()
{
    GravaBancoEmEdicao();
    // Read after the save, so it is the code the bank was stored with.
    const Variant banco = codigoBanco();
    // A link without a bank would be meaningless, so no search is offered while the code is empty.
    if (banco.isEmptyOrNull()) return;
    // The search form is shared through its global pointer and is created here only if nobody has
    // done so yet.
    if (!C_PesquisaGlobal5::F_PesquisaGlobal5) createForm(C_PesquisaGlobal5::F_PesquisaGlobal5);
    C_PesquisaGlobal5::TF_PesquisaGlobal5& p = *C_PesquisaGlobal5::F_PesquisaGlobal5;
    // Closed before its parameter is touched, because an earlier search may have left the shared
    // query open.
    p.Query->close();
    // The parameter may remain from an earlier search or not exist yet, so it is reused or added.
    // It must be set before Open, whose SQL refers to it.
    if (plat::db::Param* k = p.Query->params.find(QStringLiteral("CODIGO_BANCO"))) k->setValue(banco);
    else p.Query->params.add(QStringLiteral("CODIGO_BANCO")).setValue(banco);
    // Lists only products not yet linked to this bank: if 1, 2 and 3 exist and 2 is linked, 1 and
    // 3 are offered. This is what keeps a product from being added twice here.
    const Variant escolha = p.Open(u("SELECT /*PRG# 3467*/ P.ID_PRODUTO_FINANCEIRO \"Código\", P.DESCRICAO \"Descrição\""
                                     " FROM KALVO_FIN.PRODUTO_FINANCEIRO P WHERE NOT EXISTS (SELECT 1 FROM KALVO_FIN.BANCO_PRODUTO_FINANCEIRO BP"
                                     " WHERE BP.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO AND BP.CODIGO_BANCO = :CODIGO_BANCO)"),
                                   1, 2, 1, C_PesquisaGlobal5::pgWordSearch, QString());
    // An empty answer means that nothing was chosen, so no row is started.
    if (escolha.isEmptyOrNull()) return;
    DataSet& q = *Q_ProdutoFinanceiro;
    // Fires Q_ProdutoFinanceiroAfterInsert, which sets the link's key and bank, so only the
    // product remains to be filled in below.
    q.append();
    q.field(QStringLiteral("ID_PRODUTO_FINANCEIRO")).setValue(escolha);
    // Filled so that the grid shows the description at once; it is not part of the INSERT.
    q.field(QStringLiteral("DESCRICAO")).setValue(U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.PRODUTO_FINANCEIRO"), QStringLiteral("DESCRICAO"),
                                                                       QStringLiteral("ID_PRODUTO_FINANCEIRO"), QString(), escolha));
    // Posting fires Q_ProdutoFinanceiroAfterPost, so the link is in the database when this returns
    // without an error.
    q.post();
}

void TF_Banco_Detalhe::SpeedButton4Click()
{
    if (semLinha(*Q_ProdutoFinanceiro)) return;
    if (MainTable && MainTable->active() && !editando(*MainTable)) MainTable->edit();
    if (messageDlg(QStringLiteral("Deseja excluir o registro ?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
    // Fires Q_ProdutoFinanceiroAfterDelete, which writes the removal immediately.
    Q_ProdutoFinanceiro->remove();
}

void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterInsert()
{
    // Sets the key of the link itself; the product's id is a separate field that SpeedButton2Click
    // fills afterwards.
    Q_ProdutoFinanceiro->field(QStringLiteral("ID_BANCO_PRODUTO_FINANCEIRO"))
        .setValue(Variant(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_BANCO_PRODUTO_FINANCEIRO"))));
    Q_ProdutoFinanceiro->field(QStringLiteral("CODIGO_BANCO")).setValue(codigoBanco());
}

// Applies the cached row in a transaction right after the post, independently of when the bank
// itself is next saved.
void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterPost() { C_DetailGrid::GravaNaTransacao(*Q_ProdutoFinanceiro, nullptr, {}); }

// A delete needs the same step as a post: until the cached change is applied, the row is gone from
// the grid but not from the table.
void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterDelete() { C_DetailGrid::GravaNaTransacao(*Q_ProdutoFinanceiro, nullptr, {}); }

} // namespace U_Banco_Detalhe
