/*
 * Edits one invoice layout: its description in a small form, and its report template as text in a
 * modal designer. The form works on the list's current row through Lista, while the template is
 * read and written by a separate query, ppQ_Reports, that finds the row by its description; the
 * row therefore has to be saved before the designer opens. DesignReport loads the template into
 * CurrentReport, shows the designer over it and cleans up afterwards. On closing, DesignerClose
 * asks, checks and posts the text, and the after-post handler commits it. CurrentReport must
 * outlive the designer, which keeps a reference to it.
 */
#include "fiscal_dialogs/U_LayoutNotaFiscalDetalhe.h"

#include <stdexcept>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QValidator>
#include <QVBoxLayout>
#include "fiscal_dialogs/U_LayoutNotaFiscal.h"
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Template.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"

namespace U_LayoutNotaFiscalDetalhe {

using namespace plat::ui;
using plat::u;
using plat::db::DataSetState;

TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe = nullptr;

namespace {

// Text typed in upper case.
class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // The line edit takes back the changed input, which is how the text becomes upper case; since
    // the answer is Acceptable for whatever is typed, nothing is refused.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// True while the row holds changes that are not yet posted.
bool editando(const plat::db::DataSet& ds) { return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert; }

ToolButton* botao(QWidget* pai, const char* nome, const QString& caption)
{
    auto* b = new ToolButton(caption, pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

// The report statement of a template without a name gets the name.
QString nomeado(const QString& modelo, const QString& nome)
{
    // Finds the first line that starts with the word report, with or without indentation. Group 1
    // ends right after the word, where a name can be inserted; group 2 is the rest of that line.
    static const QRegularExpression relatorio(QStringLiteral("^(\\s*report\\b)([^\\n]*)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = relatorio.match(modelo);
    // Backslashes are doubled before quotes are escaped; in the other order the backslashes added
    // for the quotes would be doubled too. The name A"B becomes "A\"B".
    const QString entre = QStringLiteral("\"") + QString(nome).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    // A template with no report line gets one at the top, so even an empty text ends up with a
    // named report.
    if (!m.hasMatch()) return QStringLiteral("report name=") + entre + u'\n' + modelo;
    // A name already present on the report line is kept, even if it differs from the description.
    if (m.captured(2).contains(QRegularExpression(QStringLiteral("\\bname=")))) return modelo;
    QString out = modelo;
    // With the name NF A, the line "report width=210" becomes "report name="NF A" width=210".
    out.insert(m.capturedEnd(1), QStringLiteral(" name=") + entre);
    return out;
}

} // namespace

// ---- designer ----

TF_DesignerLayout::TF_DesignerLayout(QWidget* owner, TRelatorioLayout& relatorio)
    : Form(owner, QStringLiteral("RB_Designer")), relatorio_(relatorio)
{
    setCaption(QStringLiteral("Gerador de Relatórios"));
    setPosition(FormPosition::ScreenCenter);
    setWindowState(Qt::WindowMaximized);
    auto* coluna = new QVBoxLayout(this);
    auto* barra = new ToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBarDesigner"));
    btnInserirCampo = botao(barra, "btnInserirCampo", QStringLiteral("Inserir &Campo"));
    btnSalvarArquivo = botao(barra, "btnSalvarArquivo", QStringLiteral("Salvar em &Arquivo"));
    B_Sair = botao(barra, "B_Sair", QStringLiteral("&Fechar"));
    if (auto* l = qobject_cast<QBoxLayout*>(barra->layout()))
        for (QWidget* b : {static_cast<QWidget*>(btnInserirCampo), static_cast<QWidget*>(btnSalvarArquivo),
                           static_cast<QWidget*>(B_Sair)})
            l->addWidget(b);
    coluna->addWidget(barra);
    auto* corpo = new QHBoxLayout;
    mmModelo = new Memo(this);
    mmModelo->setObjectName(QStringLiteral("mmModelo"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mmModelo->setFont(mono);
    // Wrapping is off so that each template statement stays on one visual line; inserirCampo
    // relies on this when it moves to the end of the line.
    mmModelo->setLineWrapMode(QPlainTextEdit::NoWrap);
    lstCampos = new QListWidget(this);
    lstCampos->setObjectName(QStringLiteral("lstCampos"));
    corpo->addWidget(mmModelo, 3);
    corpo->addWidget(lstCampos, 1);
    coluna->addLayout(corpo, 1);
    mmModelo->setPlainText(relatorio_.text);
    // The text just loaded is the unmodified baseline. DesignerClose asks about saving only if the
    // flag is set again by later editing.
    setModificado(false);
    events(btnInserirCampo).onClick = [this](QWidget*) { inserirCampo(); };
    events(btnSalvarArquivo).onClick = [this](QWidget*) { salvarArquivo(); };
    // Goes through the form's close, so the onClose handler set by DesignReport still gets to ask
    // about unsaved changes.
    events(B_Sair).onClick = [this](QWidget*) { close(); };
    QObject::connect(lstCampos, &QListWidget::itemDoubleClicked, this, [this] { inserirCampo(); });
    resize(900, 600);
}

// The flag lives in the text document itself, so undoing back to the last baseline also counts as
// unmodified.
bool TF_DesignerLayout::modificado() const { return mmModelo->document()->isModified(); }

void TF_DesignerLayout::setModificado(bool on) { mmModelo->document()->setModified(on); }

void TF_DesignerLayout::adicionarCampos(const QString& pipeline, const QStringList& campos)
{
    // Entries read pipeline.field, for example RBpp_ItemNota.ID_NOTA_FISCAL, which tells apart
    // equal field names from different queries.
    for (const QString& c : campos) lstCampos->addItem(pipeline + u'.' + c);
}

void TF_DesignerLayout::inserirCampo()
{
    const QListWidgetItem* item = lstCampos->currentItem();
    if (!item) return;
    // Takes everything after the first dot: RBpp_ItemNota.ID_NOTA_FISCAL gives ID_NOTA_FISCAL. The
    // pipeline name does not go into the template.
    const QString campo = item->text().section(u'.', 1);
    QTextCursor c = mmModelo->textCursor();
    // Moving to the end of the line keeps the new statement from splitting the current one, and it
    // drops any selection, so selected text is not overwritten.
    c.movePosition(QTextCursor::EndOfLine);
    c.insertText(QStringLiteral("\ntext at=0,0,40,5 field=") + campo);
    // The cursor is left after the inserted statement, so the next field goes below it. The at=
    // values are the same for every inserted field and are meant to be edited by hand.
    mmModelo->setTextCursor(c);
}

void TF_DesignerLayout::salvarArquivo()
{
    FileDialogOptions o;
    o.title = QStringLiteral("Salvar Layout");
    o.filter = QStringLiteral("Modelos de relatório (*.txt);;Todos os arquivos (*)");
    o.defaultExt = QStringLiteral("txt");
    const QString arquivo = saveFileDialog(o, relatorio_.templateName + QStringLiteral(".txt"));
    if (arquivo.isEmpty()) return;
    QFile f(arquivo);
    // Writes what is in the memo now, saved or not, replacing an existing file. Neither the layout
    // row nor the modified flag changes, so closing the designer still asks. A failed open or
    // write is raised as an error.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(mmModelo->toPlainText().toUtf8()) < 0)
        throw std::runtime_error(u("Não foi possível gravar o arquivo %1.").arg(arquivo).toStdString());
}

// ---- editor ----

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(QWidget* owner, const QString& name) : TF_DetailGrid5(owner, name)
{
    setCaption(QStringLiteral("Detalhes Layout Nota Fiscal"));
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    auto* linha = new QHBoxLayout;
    DBText1 = new DbText(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    setFontColor(DBText1, QColor(0, 0, 128));
    setFontStyle(DBText1, true);
    DBEditDescricao = new DbEdit(this);
    DBEditDescricao->setObjectName(QStringLiteral("DBEditDescricao"));
    DBEditDescricao->setMaxLength(40);
    DBEditDescricao->setValidator(new Maiusculas(DBEditDescricao));
    linha->addWidget(new Label(QStringLiteral("Código"), this));
    linha->addWidget(DBText1);
    linha->addWidget(new Label(QStringLiteral("Descrição"), this));
    linha->addWidget(DBEditDescricao, 1);
    tela->addLayout(linha);
    GroupBoxLayout = new GroupBox(QStringLiteral("Layout"), this);
    GroupBoxLayout->setObjectName(QStringLiteral("GroupBoxLayout"));
    auto* grupo = new QHBoxLayout(GroupBoxLayout);
    B_AbrirArquivo = botao(GroupBoxLayout, "B_AbrirArquivo", QStringLiteral("A&brir Arquivo"));
    grupo->addWidget(B_AbrirArquivo);
    grupo->addStretch(1);
    tela->addWidget(GroupBoxLayout);
    tela->addStretch(1);
    FirstTabField = DBEditDescricao;

    // Their SQL comes from the manager screen's own queries before each design.
    Q_NotaFiscal = C_EntryGrid::NovaQuery(this, "Q_NotaFiscal", {QStringLiteral("SELECT NULL ID_NOTA_FISCAL FROM DUAL WHERE 1 = 0")});
    DS_NotaFiscal = C_EntryGrid::NovaFonte(this, "DS_NotaFiscal", Q_NotaFiscal);
    Q_ItemNota = C_EntryGrid::NovaQuery(this, "Q_ItemNota", {QStringLiteral("SELECT NULL ID_NOTA_FISCAL FROM DUAL WHERE 1 = 0")});
    DS_ItemNota = C_EntryGrid::NovaFonte(this, "DS_ItemNota", Q_ItemNota);
    // The (+) joins keep the certificate's row even when its company parameters, supplier or index
    // are missing; their columns are then null. DesignReport opens this query just to list its
    // field names.
    Q_Imprime_Comprovante_Retencao = C_EntryGrid::NovaQuery(
        this, "Q_Imprime_Comprovante_Retencao",
        {QStringLiteral("SELECT /*PRG# 6831*/ C.ID_RELACIONAMENTO_RETENCAO_IVA, C.NUMERO_COMPROVANTE_RETENCAO, C.DATA_PAGAMENTO_FATURA,"),
         QStringLiteral("       F.RAZAO_SOCIAL, F.CGC, TRUNC(C.DATA_CRIACAO) DATA_COMPROVANTE,"),
         QStringLiteral("       KALVO_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE(C.ID_RELACIONAMENTO_RETENCAO_IVA) NUMERO_TITULOS,"),
         QStringLiteral("       C.VALOR_TRANSACAO, C.IVA_INCLUIDO, C.VALOR_TOTAL_TRANSACAO, C.VALOR_RETENCAO5, C.VALOR_RETENCAO10,"),
         QStringLiteral("       C.VALOR_TOTAL_RETENCAO, KALVO.EXTENSO_ESPANHOL(C.VALOR_TOTAL_RETENCAO, I.CODIGO_INDICE) VALOR_TOTAL_EXTENSO,"),
         QStringLiteral("       P.ID_LAYOUT_COMPROVANTE_RETENCAO, P.RETENCAO_ALIQUOTA_5, P.RETENCAO_ALIQUOTA_10, I.CIFRA"),
         QStringLiteral("  FROM KALVO_FIS.COMPROVANTE_RETENCAO_IVA C, KALVO_FIS.PARAMETRO_RETENCAO_IVA P, KALVO_MAT.FORNECEDOR F,"),
         QStringLiteral("       KALVO_FIN.INDICE I"),
         QStringLiteral(" WHERE C.ID_RELACIONAMENTO_RETENCAO_IVA = :ID_RELACIONAMENTO_RETENCAO_IVA"),
         QStringLiteral("   AND P.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA"),
         QStringLiteral("   AND F.CODIGO_FORNECEDOR (+) = C.CODIGO_FORNECEDOR"),
         QStringLiteral("   AND I.CODIGO_INDICE (+) = C.CODIGO_INDICE")});
    DS_Imprime_Comprovante_Retencao = C_EntryGrid::NovaFonte(this, "DS_Imprime_Comprovante_Retencao", Q_Imprime_Comprovante_Retencao);

    // The layout row whose LAYOUT holds the template, found by its description.
    ppQ_Reports = C_EntryGrid::NovaQuery(this, "ppQ_Reports",
                                         {QStringLiteral("SELECT /*PRG# 6832*/ L.* FROM KALVO_FIS.LAYOUT_NOTA_FISCAL L"),
                                          QStringLiteral(" WHERE L.DESCRICAO = :NOME")});
    ppUpd_Reports = new plat::db::UpdateSql(this);
    ppUpd_Reports->setObjectName(QStringLiteral("ppUpd_Reports"));
    // Only the template is written here, by the key as it was fetched. The description belongs to
    // the list's own update statement, so neither save overwrites the other's column.
    ppUpd_Reports->modifySql.assign({QStringLiteral("UPDATE KALVO_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :LAYOUT"),
                                     QStringLiteral(" WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")});
    ppQ_Reports->setUpdateObject(ppUpd_Reports);
    ppQ_Reports->afterPost = [this](plat::db::DataSet&) { ppQ_ReportsAfterPost(); };
    ppDTS_Reports = C_EntryGrid::NovaFonte(this, "ppDTS_Reports", ppQ_Reports);
    pp_Reports = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(ppQ_Reports);

    events(B_AbrirArquivo).onClick = [this](QWidget*) { B_AbrirArquivoClick(); };
    // The editor edits the list's row: its controls follow the list's data source.
    auto mostrar = onShow;
    // The binding waits until the form is shown because the list assigns Lista only after this
    // constructor has finished. The show handler installed earlier was copied and runs last, when
    // the controls already have their data.
    onShow = [this, mostrar](Form& f) {
        if (Lista) {
            DBText1->setDataSource(Lista->DS_MainTable);
            DBText1->setDataField(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"));
            DBEditDescricao->setDataSource(Lista->DS_MainTable);
            DBEditDescricao->setDataField(QStringLiteral("DESCRICAO"));
        }
        if (mostrar) mostrar(f);
    };
    resize(520, 180);
}

TF_LayoutNotaFiscalDetalhe::~TF_LayoutNotaFiscalDetalhe()
{
    ppQ_Reports->afterPost = {};
    // The QPointer is null when DesignReport has already deleted the designer, so this acts only
    // on one that is still alive.
    if (RB_Designer) delete RB_Designer.data();
}

QString TF_LayoutNotaFiscalDetalhe::descricao() const
{
    // An empty result stands for three cases alike: no list, a closed table, or a description that
    // is blank once trimmed.
    if (!Lista || !Lista->MainTable->active()) return {};
    return Lista->MainTable->field(QStringLiteral("DESCRICAO")).asString().trimmed();
}

void TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick()
{
    if (!Lista) return;
    plat::db::Query& tabela = *Lista->MainTable;
    // What is typed reaches the row first; an empty description is refused before the save, which
    // the table would refuse with its own error.
    ExecutaOnExit();
    if (descricao().isEmpty()) {
        messageDlg(u("É necessário preencher o campo Descrição! Por favor, verifique!"), MsgType::Error);
        return;
    }
    // LoadReport looks the row up in the database by description, so a new or renamed row must be
    // stored first. The row then goes back into edit state, so the user can continue in this form
    // after the designer closes.
    if (editando(tabela)) {
        Grava();
        tabela.edit();
    }
    DesignReport();
}

void TF_LayoutNotaFiscalDetalhe::DesignReport()
{
    // Must come before the designer is created, whose constructor copies the text out of
    // CurrentReport and keeps a reference to it.
    LoadReport();
    RB_Designer = new TF_DesignerLayout(this, *CurrentReport);
    RB_Designer->onClose = [this](Form&, CloseAction& action) { DesignerClose(action); };
    plat::db::Database* db = ppQ_Reports->database();
    // Runs on every way out of this method, including an exception, to end the transaction and
    // delete the designer. It swallows commit errors because an exception leaving a destructor
    // would terminate the program.
    struct Fim {
        TF_LayoutNotaFiscalDetalhe& t;
        plat::db::Database* db;
        ~Fim()
        {
            try {
                if (db && db->inTransaction()) db->commit();
            } catch (const std::exception&) {
            }
            if (t.RB_Designer) delete t.RB_Designer.data();
        }
    } fim{*this, db};
    // Started after the guard exists, so an error from here on still ends it. A transaction
    // already open is joined instead, and the guard commits that one as well.
    if (db && !db->inTransaction()) db->startTransaction();
    // The fields the pipelines offer.
    for (auto [nome, q] : {std::pair{"RBpp_NotaFiscal", Q_NotaFiscal}, std::pair{"RBpp_ItemNota", Q_ItemNota},
                           std::pair{"RBpp_Imprime_Comprovante_Retencao", Q_Imprime_Comprovante_Retencao}}) {
        try {
            if (!q->active()) q->open();
            RB_Designer->adicionarCampos(QString::fromLatin1(nome), q->fieldNames());
        } catch (const std::exception&) {
            // A query that cannot open offers no fields; the template can still name them.
        }
    }
    // Blocks until the designer closes; saving happens inside, in DesignerClose, while the
    // transaction and CurrentReport are still in place.
    RB_Designer->showModal();
}

void TF_LayoutNotaFiscalDetalhe::LoadReport()
{
    // Starting from a new, empty layout means that a missing row or a null LAYOUT leaves an empty
    // text, not the template of the layout designed before.
    NewReport();
    // The pipelines are dropped before the queries beneath them are closed and given new SQL;
    // AtualizaQuerysReport builds them again at its end.
    DestroiFonteDados();
    AtualizaQuerysReport();
    const QString nome = descricao();
    // The query has to be closed for the new name to take effect, since the open that follows is
    // what runs it with the parameter.
    ppQ_Reports->close();
    ppQ_Reports->param(QStringLiteral("NOME")).setAsString(nome);
    ppQ_Reports->open();
    CurrentReport->templateName = nome;
    if (!ppQ_Reports->isEmpty() && !ppQ_Reports->field(QStringLiteral("LAYOUT")).isNull())
        CurrentReport->text = ppQ_Reports->field(QStringLiteral("LAYOUT")).asString();
}

void TF_LayoutNotaFiscalDetalhe::NewReport() { CurrentReport = std::make_unique<TRelatorioLayout>(); }

void TF_LayoutNotaFiscalDetalhe::DestroiFonteDados()
{
    RBpp_NotaFiscal.reset();
    RBpp_ItemNota.reset();
    RBpp_Imprime_Comprovante_Retencao.reset();
}

void TF_LayoutNotaFiscalDetalhe::AtualizaQuerysReport()
{
    // The manager screen's invoice queries, borrowed from a temporary screen; the screen open
    // before is the manager's global instance again once it is freed.
    {
        std::unique_ptr<plat::ui::Form> gerenciador(ScreenRegistry::create(QStringLiteral("F_eDoc")));
        for (auto [meu, nome] : {std::pair{Q_NotaFiscal, "Q_NotaFiscal"}, std::pair{Q_ItemNota, "Q_ItemNota"}}) {
            // The manager's query is looked up by object name. A screen that could not be created
            // and a query that is not there end in the same error.
            auto* dele = gerenciador ? gerenciador->findChild<plat::db::Query*>(QString::fromLatin1(nome)) : nullptr;
            if (!dele) throw std::runtime_error(u("A consulta %1 do gerenciador de documentos não foi encontrada.")
                                                    .arg(QString::fromLatin1(nome))
                                                    .toStdString());
            meu->close();
            meu->sql.clear();
            meu->sql.assign(dele->sql.lines());
            // Parameter types are not part of the SQL text, so they are copied separately, by
            // position, and only as far as the shorter of the two lists reaches.
            for (int i = 0; i < dele->params.count() && i < meu->params.count(); ++i)
                meu->params[i].setDataType(dele->params[i].dataType());
        }
    }
    RBpp_NotaFiscal = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(DS_NotaFiscal->dataSet());
    RBpp_ItemNota = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(DS_ItemNota->dataSet());
    RBpp_Imprime_Comprovante_Retencao = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(DS_Imprime_Comprovante_Retencao->dataSet());
}

void TF_LayoutNotaFiscalDetalhe::DesignerClose(CloseAction& action)
{
    // Leaving action untouched lets the close go ahead, so a designer without changes closes
    // without a question.
    if (!RB_Designer || !RB_Designer->modificado()) return;
    QString modelo = RB_Designer->mmModelo->toPlainText();
    if (CurrentReport->templateName.isEmpty()) CurrentReport->templateName = descricao();
    // The name is put into a local copy only; if the user cancels, the memo still shows exactly
    // what was typed.
    modelo = nomeado(modelo, CurrentReport->templateName);
    const int r = messageDlg(u("Deseja salvar as alterações?"), MsgType::Confirmation, Btn::YesNoCancel);
    // Cancel keeps the designer open with its text, while No falls through to the next test and
    // closes it, discarding the changes.
    if (r == Result::Cancel) {
        action = CloseAction::None;
        return;
    }
    if (r != Result::Yes) return;
    // A template the report layer cannot read is not stored: the user corrects it first.
    try {
        (void)plat::report::parseTemplate(modelo);
    } catch (const plat::report::TemplateError& e) {
        action = CloseAction::None;
        messageDlg(u("O layout não foi gravado: ") + QString::fromUtf8(e.what()), MsgType::Error);
        return;
    }
    // The row is the one LoadReport fetched. If none matched the description there is nothing to
    // update, and the save ends in an error instead of inserting a row.
    if (ppQ_Reports->isEmpty())
        throw std::runtime_error(u("O layout \"%1\" não foi encontrado.").arg(CurrentReport->templateName).toStdString());
    ppQ_Reports->edit();
    ppQ_Reports->field(QStringLiteral("LAYOUT")).setAsString(modelo);
    // Posting triggers ppQ_ReportsAfterPost, so the template is committed before the next line
    // runs. The text in memory and the flag are updated only after that, so a failed post leaves
    // the designer marked as modified.
    ppQ_Reports->post();
    CurrentReport->text = modelo;
    RB_Designer->setModificado(false);
}

void TF_LayoutNotaFiscalDetalhe::ppQ_ReportsAfterPost()
{
    plat::db::Database* db = ppQ_Reports->database();
    // Commits right away so that a saved template does not depend on how the rest of the session
    // ends; the guard in DesignReport then finds no open transaction.
    if (db && db->inTransaction()) db->commit();
}

} // namespace U_LayoutNotaFiscalDetalhe
