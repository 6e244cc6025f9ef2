// The attached files of a payable title: the tab, the dialog, safe names and the opening.
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Anexos {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::Query;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;

// Keeps the attached files of a payable title: lists them in a tab, edits them through one shared
// dialog and opens their stored content with the desktop. Instala wires the attachment query,
// buttons, menu and grid of the detail screen, and the clicks reach the dialog through dialogo,
// which creates it on first use. A chosen file travels as a path in arquivoAnexado until the
// dialog's save, when gravaConteudo writes its bytes to the row already applied. The global
// pointer below is the state they share: gravaConteudo finds the dialog through it, and the
// dialog's destructor clears it.
TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos = nullptr;

namespace {

using plat::u;

// A text of blanks counts as empty, so "   " fails the mandatory checks in beforePost just as null
// does.
bool vazio(const Variant& v) { return v.isEmptyOrNull() || v.toString().trimmed().isEmpty(); }

// Gives null when the dataset is closed or has no such field, so callers need no check of their
// own before reading.
Variant valor(plat::db::DataSet& ds, const char* campo)
{
    Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

// Finds the button by the object name given in Instala. A name that differs from the one set there
// gives null, which callers skip silently, so both places must change together.
ToolButton* botao(TF_Titulo_Pagar_Detalhe& d, const char* nome) { return d.findChild<ToolButton*>(QString::fromLatin1(nome)); }
MenuItem* item(TF_Titulo_Pagar_Detalhe& d, const char* nome) { return d.findChild<MenuItem*>(QString::fromLatin1(nome)); }

// LigaDetalhe runs once per dialog instance, right after creation. Later calls return the same
// dialog with its links in place, and after its destruction the cleared pointer makes the next
// call build and link a new one.
TF_Titulo_Pagar_Detalhe_Anexos& dialogo(TF_Titulo_Pagar_Detalhe& d)
{
    if (!F_Titulo_Pagar_Detalhe_Anexos) {
        createForm(F_Titulo_Pagar_Detalhe_Anexos);
        F_Titulo_Pagar_Detalhe_Anexos->LigaDetalhe(d);
    }
    return *F_Titulo_Pagar_Detalhe_Anexos;
}

bool emInsercao(TF_Titulo_Pagar_Detalhe& d) { return d.MainTable && d.MainTable->state() == DataSetState::Insert; }
bool editando(TF_Titulo_Pagar_Detalhe& d)
{
    return d.MainTable && (d.MainTable->state() == DataSetState::Edit || d.MainTable->state() == DataSetState::Insert);
}
// Moves the title to edit from browse and does nothing in any other state, so a title being
// inserted stays in insert.
void emEdicao(TF_Titulo_Pagar_Detalhe& d)
{
    if (d.MainTable && d.MainTable->active() && d.MainTable->state() == DataSetState::Browse) d.MainTable->edit();
}

// Runs the query again with the parameters it already has. For the attachments query the open also
// fires afterOpen, which refreshes the Modify and Delete buttons.
void reabre(Query& q)
{
    q.close();
    q.open();
}

// Modify and Delete, with their menu commands, exactly when the title has attachments.
void habilitaAlteracoes(TF_Titulo_Pagar_Detalhe& d)
{
    const bool tem = d.Q_TituloPagarAnexos->active() && !d.Q_TituloPagarAnexos->isEmpty();
    for (const char* b : {"B_ModificaAnexos", "B_ExcluiAnexos"})
        if (ToolButton* w = botao(d, b)) w->setEnabled(tem);
    for (const char* m : {"Modifica3", "Exclui3"})
        if (MenuItem* i = item(d, m)) i->setEnabled(tem);
}

// Extensions whose files run something when the desktop opens them.
bool extensaoExecutavel(const QString& nome)
{
    static const QStringList tipos{
        QStringLiteral("desktop"), QStringLiteral("kdelnk"), QStringLiteral("directory"), QStringLiteral("sh"),
        QStringLiteral("bash"), QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("zsh"),
        QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"), QStringLiteral("flatpakref"),
        QStringLiteral("jar"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("php"),
        QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("so"), QStringLiteral("exe"), QStringLiteral("com"),
        QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("scr"), QStringLiteral("pif"),
        QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"),
        QStringLiteral("wsh"), QStringLiteral("ps1"), QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("hta"),
        QStringLiteral("cpl"), QStringLiteral("reg")};
    // Looks at the text after the last dot, in lower case: "relatorio.pdf.EXE" gives "exe" and
    // matches, while "relatorio" has no dot and gives false, leaving the decision to the content
    // check in ArquivoExecutavel.
    const qsizetype p = nome.lastIndexOf(u'.');
    return p >= 0 && tipos.contains(nome.mid(p + 1).toLower());
}

// The dialog's save step after the row was applied, in its transaction: the chosen file's
// content is stored beside the row (a modification without a new file keeps the stored one). A
// file that cannot be read rolls the row back with it.
void gravaConteudo(bool excluindo)
{
    TF_Titulo_Pagar_Detalhe_Anexos* f = F_Titulo_Pagar_Detalhe_Anexos;
    // An empty arquivoAnexado means no new file was chosen, so the stored content stays untouched.
    // On a deletion there is no row left to receive content.
    if (excluindo || !f || !f->MainTable || f->arquivoAnexado.isEmpty()) return;
    Query c;
    c.sql.assign({QStringLiteral("UPDATE KALVO_FIN.TITULO_PAGAR_ANEXOS"), QStringLiteral("SET ARQUIVO = :ARQUIVO"),
                  QStringLiteral("WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS")});
    plat::db::Param& arquivo = c.param(QStringLiteral("ARQUIVO"));
    arquivo.setDataType(plat::db::FieldType::Blob);
    arquivo.setAsBlob(plat::files::readFileToBlob(f->arquivoAnexado));
    // The key is already known here because afterInsert draws it from the sequence when the row is
    // created, so new and modified rows are addressed in the same way.
    c.param(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).setValue(valor(*f->MainTable, "ID_TITULO_PAGAR_ANEXOS"));
    c.execSql();
    // Forgets the path once its content is written; otherwise the next save in the same dialog
    // would write this file again, possibly into another row.
    f->arquivoAnexado.clear();
}

} // namespace

// ---- names and opening ----

QString NomeArquivoSeguro(const QString& texto)
{
    // The dot is in this list, so a whole file name passed here loses its extension mark;
    // NomeArquivoAnexo splits the extension off first for that reason. Each character is swapped
    // one for one, so "nota 1/2" becomes "nota_1_2" with its length kept.
    static const QString trocados = QStringLiteral(" \"%*,./:<>?\\|");
    QString out = texto;
    for (QChar& c : out)
        if (trocados.contains(c)) c = u'_';
    return out;
}

QString NomeArquivoAnexo(const QString& nomeArmazenado)
{
    const qsizetype p = nomeArmazenado.lastIndexOf(u'.');
    QString nome;
    if (p < 0) {
        nome = NomeArquivoSeguro(nomeArmazenado);
    } else {
        // The extension keeps its dot here so that it can be removed from the name as a unit, and
        // mid(1) drops the dot before cleaning. For "nota 1.2.pdf" the parts are "nota 1.2" and
        // ".pdf", which give "nota_1_2.pdf" before the last normalisation.
        const QString extensao = nomeArmazenado.mid(p);
        nome = NomeArquivoSeguro(U_KALVO::SubstituiTexto(nomeArmazenado, extensao, QString())) + u'.' +
               NomeArquivoSeguro(extensao.mid(1));
    }
    // Control characters, leading dots and overlong names too.
    return plat::files::normaliseFileName(nome);
}

QString PastaAnexos() { return plat::files::privateTempFolder(QStringLiteral("CORVANTA")); }

// The name is tried first and then the content, so a script renamed to "foto.jpg" is still
// recognised by its leading "#!".
bool ArquivoExecutavel(const QString& nome, const QByteArray& conteudo)
{
    if (extensaoExecutavel(nome)) return true;
    // The second mark is written as two adjacent literals because the E of ELF is a hexadecimal
    // digit and would otherwise be read as part of the \x7f escape.
    static const QByteArray marcas[] = {QByteArrayLiteral("#!"), QByteArrayLiteral("\x7f" "ELF"), QByteArrayLiteral("MZ")};
    for (const QByteArray& m : marcas)
        if (conteudo.startsWith(m)) return true;
    // A desktop entry may have comments or blank lines before its group header, so the header is
    // searched for within the first 1024 bytes instead of only at the start.
    return conteudo.left(1024).contains("[Desktop Entry]");
}

QString AbreAnexo(const QString& nomeArmazenado, const QByteArray& conteudo)
{
    // The name is cleaned before the check, so the question is decided on, and shows, the name the
    // file will really have on disk.
    const QString nome = NomeArquivoAnexo(nomeArmazenado);
    if (ArquivoExecutavel(nome, conteudo) &&
        messageDlg(u("ATENÇÃO! O arquivo \"") + nome +
                       u("\" é um programa ou um atalho e pode executar comandos neste computador. Deseja abri-lo mesmo assim?"),
                   MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return QString();
    // Writes the content to the private temporary folder and hands that copy to the desktop, so
    // changes made there do not go back to the database. Returns the path, or an empty text when
    // the user declines the question above; a failed opening raises FileError.
    const QString caminho = plat::files::pathInFolder(PastaAnexos(), nome);
    plat::files::writeBlobToFile(conteudo, caminho);
    // Read and written by the user only, never run as a program.
    QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!plat::files::openWithDesktop(caminho))
        throw plat::files::FileError(("Não foi possível abrir o arquivo " + caminho).toStdString());
    return caminho;
}

// ---- the dialog ----

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(QWidget* owner, const QString& name) : TF_DetailGrid5(owner, name)
{
    setCaption(u("Título Pagar Detalhe Anexos"));
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    edtArquivo = new DbEdit(corpo);
    edtArquivo->setObjectName(QStringLiteral("edtArquivo"));
    edtArquivo->setDataField(QStringLiteral("NOME_ARQUIVO"));
    // Read-only because the name has to match the chosen file: it is filled by B_AnexoClick, which
    // also keeps the path whose content will be stored.
    edtArquivo->setReadOnly(true);
    setColor(edtArquivo, colorFromName(QStringLiteral("clMenu")));
    B_Anexo = new ToolButton(QStringLiteral("..."), corpo);
    B_Anexo->setObjectName(QStringLiteral("B_Anexo"));
    // Without focus of its own, the button leaves the active control alone when clicked;
    // B_AnexoClick moves the focus itself.
    B_Anexo->setFocusPolicy(Qt::NoFocus);
    edtDescricao = new DbMemo(corpo);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setDataField(QStringLiteral("DESCRICAO"));
    g->addWidget(new Label(QStringLiteral("Arquivo"), corpo), 0, 0);
    g->addWidget(edtArquivo, 0, 1);
    g->addWidget(B_Anexo, 0, 2);
    g->addWidget(new Label(u("Descrição"), corpo), 1, 0, Qt::AlignTop);
    g->addWidget(edtDescricao, 1, 1, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(520, 240);

    onShow = [this](Form&) { FormShow(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Anexo).onClick = [this](QWidget*) { B_AnexoClick(); };
    events(edtArquivo).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { edtArquivoKeyDown(key); };
    // At most 250 characters of description are typed.
    QObject::connect(edtDescricao, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the text fires textChanged again, but the second pass finds exactly 250
        // characters and stops. A pasted text of 300 is cut to its first 250.
        const QString t = edtDescricao->toPlainText();
        if (t.size() > 250) edtDescricao->setPlainText(t.left(250));
    });
}

TF_Titulo_Pagar_Detalhe_Anexos::~TF_Titulo_Pagar_Detalhe_Anexos()
{
    if (F_Titulo_Pagar_Detalhe_Anexos == this) F_Titulo_Pagar_Detalhe_Anexos = nullptr;
}

void TF_Titulo_Pagar_Detalhe_Anexos::LigaDetalhe(TF_Titulo_Pagar_Detalhe& detalhe)
{
    DataSource = detalhe.DS_TituloPagarAnexos;
    // The save step is a plain function without a dialog argument, which is why gravaConteudo goes
    // through the global pointer.
    OnCommit = &gravaConteudo;
    edtArquivo->setDataSource(DataSource);
    edtDescricao->setDataSource(DataSource);
}

// Cancelling the file dialog leaves the earlier choice and the row as they were. Otherwise the
// full path stays in arquivoAnexado for the save step, while the row receives just the file name:
// "/tmp/nota.pdf" is stored as "nota.pdf".
void TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick()
{
    FileDialogOptions o;
    o.filter = QStringLiteral("*.*");
    const QString escolhido = openFileDialog(o);
    if (escolhido.isEmpty()) return;
    arquivoAnexado = escolhido;
    if (canFocus(edtDescricao)) setActiveControl(edtDescricao);
    // Falls back to the dataset behind the data source while MainTable is not set.
    plat::db::DataSet* q = MainTable ? MainTable.data() : (DataSource ? DataSource->dataSet() : nullptr);
    if (!q || !q->active()) return;
    // A field can be written only in edit or insert, so a row in browse is put in edit first.
    if (q->state() != DataSetState::Insert && q->state() != DataSetState::Edit) q->edit();
    q->field(QStringLiteral("NOME_ARQUIVO")).setAsString(QFileInfo(escolhido).fileName());
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow()
{
    // Drops a path left from an earlier showing that was not saved; without this, its content
    // would be stored in the row opened now.
    arquivoAnexado.clear();
    FirstTabField = edtArquivo;
    if (canFocus(edtArquivo)) setActiveControl(edtArquivo);
    TF_DetailGrid5::FormShow();
}

void TF_Titulo_Pagar_Detalhe_Anexos::edtArquivoKeyDown(int& key)
{
    if (key == Qt::Key_F3) B_Anexo->click();
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_NovoClick()
{
    if (canFocus(edtArquivo)) setActiveControl(edtArquivo);
    TF_DetailGrid5::B_NovoClick();
}

// ---- the tab ----

void B_AdicionaAnexosClick(TF_Titulo_Pagar_Detalhe& d)
{
    ToolButton* b = botao(d, "B_AdicionaAnexos");
    if (b && b->isEnabled() && editando(d)) {
        if (emInsercao(d)) {
            // New attachments take the title's key from MainTable, so a title still being inserted
            // is saved before its first attachment. The save can leave it in browse, hence the
            // return to edit so that the user can go on.
            d.GravaTitulo();
            emEdicao(d);
        }
        dialogo(d).NovoRegistro(*d.Q_TituloPagarAnexos);
    }
    emEdicao(d);
    reabre(*d.Q_TituloPagarAnexos);
}

void B_ModificaAnexosClick(TF_Titulo_Pagar_Detalhe& d)
{
    // The menu command, its shortcut and the double clicks on three grids also lead here, so the
    // button's enabled state and the presence of a row are tested again instead of relying on the
    // button being clickable.
    ToolButton* b = botao(d, "B_ModificaAnexos");
    if (!b || !b->isEnabled() || d.Q_TituloPagarAnexos->isEmpty()) return;
    if (emInsercao(d)) {
        d.GravaTitulo();
        emEdicao(d);
    }
    dialogo(d).AlteraRegistro(*d.Q_TituloPagarAnexos);
}

void B_ExcluiAnexosClick(TF_Titulo_Pagar_Detalhe& d)
{
    ToolButton* b = botao(d, "B_ExcluiAnexos");
    if (!b || !b->isEnabled() || d.Q_TituloPagarAnexos->isEmpty()) return;
    dialogo(d).ExcluiRegistro(*d.Q_TituloPagarAnexos, true, Result::Yes);
    // Reads the list again after the deletion, which also disables Modify and Delete when the last
    // attachment is gone.
    reabre(*d.Q_TituloPagarAnexos);
}

// The list query does not carry the content, so it is fetched here for the clicked row alone. A
// row that is not in the table, or has no content, raises an error instead of opening an empty
// file.
void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(TF_Titulo_Pagar_Detalhe& d)
{
    Query& a = *d.Q_TituloPagarAnexos;
    if (!a.active() || a.isEmpty()) return;
    Query q;
    q.sql.assign({QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM KALVO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS")});
    q.param(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).setValue(valor(a, "ID_TITULO_PAGAR_ANEXOS"));
    q.open();
    if (q.isEmpty() || q.field(QStringLiteral("ARQUIVO")).isNull())
        throw plat::files::FileError(u("O anexo não tem arquivo gravado.").toStdString());
    AbreAnexo(q.field(QStringLiteral("NOME_ARQUIVO")).asString(), q.field(QStringLiteral("ARQUIVO")).asBytes());
}

void tabAnexosShow(TF_Titulo_Pagar_Detalhe& d)
{
    // Add does not depend on existing rows, so it is enabled at every showing of the tab; Modify
    // and Delete follow the list.
    if (ToolButton* b = botao(d, "B_AdicionaAnexos")) b->setEnabled(true);
    if (MenuItem* i = item(d, "Adiciona3")) i->setEnabled(true);
    habilitaAlteracoes(d);
}

// Has to run after the screen has created its queries, grids, tab and page control, since all of
// them are used here without checks. The handlers keep a reference to the detail, which must
// outlive them.
void Instala(TF_Titulo_Pagar_Detalhe& d)
{
    Query& a = *d.Q_TituloPagarAnexos;
    // ARQUIVO is left out so that listing the attachments does not load the content of every file.
    a.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO"),
                  QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR_ANEXOS WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
                  QStringLiteral(" ORDER BY ID_TITULO_PAGAR_ANEXOS")});
    // Posted rows wait in the cache until the save applies them through the statements below, and
    // gravaConteudo adds the content after that.
    a.cachedUpdates = true;
    auto* upd = new plat::db::UpdateSql(&d);
    upd->setObjectName(QStringLiteral("UPD_TituloPagarAnexos"));
    // ARQUIVO is absent from this insert and from the update below; the content is written by
    // gravaConteudo. A column added to the list query has to be added to both statements to be
    // saved.
    upd->insertSql.assign({QStringLiteral("INSERT /*PRG #4044*/ INTO KALVO_FIN.TITULO_PAGAR_ANEXOS"),
                           QStringLiteral("  (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO)"),
                           QStringLiteral("VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)")});
    upd->modifySql.assign({QStringLiteral("UPDATE /*PRG #4044*/ KALVO_FIN.TITULO_PAGAR_ANEXOS SET"),
                           QStringLiteral("  ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR,"),
                           QStringLiteral("  DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO"),
                           QStringLiteral(" WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS")});
    upd->deleteSql.assign({QStringLiteral("DELETE /*PRG #4044*/ FROM KALVO_FIN.TITULO_PAGAR_ANEXOS"),
                           QStringLiteral(" WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS")});
    a.setUpdateObject(upd);
    a.afterOpen = [&d](plat::db::DataSet&) { habilitaAlteracoes(d); };
    // Fills both keys as soon as the row is created, before anything is typed. The sequence number
    // is taken at this point, so an abandoned insertion leaves a gap in the numbering.
    a.afterInsert = [&d](plat::db::DataSet& q) {
        q.field(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).setValue(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_TITULO_PAGAR_ANEXOS")));
        q.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(valor(*d.MainTable, "SEQUENCIAL_TITULO_PAGAR"));
    };
    // Refuses the row when the file name or the description is missing. The message has already
    // been shown, so the silent abort stops the post without a second one.
    a.beforePost = [](plat::db::DataSet& q) {
        if (vazio(valor(q, "NOME_ARQUIVO"))) {
            messageDlg(u("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."), MsgType::Error);
            plat::abortSilently();
        }
        if (vazio(valor(q, "DESCRICAO"))) {
            messageDlg(u("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique."), MsgType::Error);
            plat::abortSilently();
        }
    };
    // The tab's buttons over the grid.
    auto* barra = new QHBoxLayout;
    struct Botao { const char* nome; const char* caption; const char* dica; void (*click)(TF_Titulo_Pagar_Detalhe&); };
    static const Botao botoes[] = {{"B_AdicionaAnexos", "&Adiciona", "Adiciona Anexo", &B_AdicionaAnexosClick},
                                   {"B_ModificaAnexos", "&Modifica", "Modifica Anexo", &B_ModificaAnexosClick},
                                   {"B_ExcluiAnexos", "E&xclui   ", "Exclui Anexo", &B_ExcluiAnexosClick}};
    auto* menu = new PopupMenu(QStringLiteral("PopupMenu7"), d.gridAnexos);
    std::vector<MenuItem*> comandos;
    // Runs parallel to botoes: entry i of both arrays is the same command, and the loop gives
    // button and menu item one click function. Keep the order equal when adding a command, and
    // raise the loop's limit of 3.
    static const struct { const char* nome; const char* caption; const char* atalho; } itens[] = {
        {"Adiciona3", "&Adiciona", "Ins"}, {"Modifica3", "&Modifica", "Alt+Enter"}, {"Exclui3", "&Exclui", "Ctrl+Del"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new ToolButton(u(botoes[i].caption), d.tabAnexos);
        b->setObjectName(QString::fromLatin1(botoes[i].nome));
        b->setHint(u(botoes[i].dica));
        auto click = botoes[i].click;
        events(b).onClick = [&d, click](QWidget*) { click(d); };
        barra->addWidget(b);
        MenuItem* m = menu->addItem(QString::fromLatin1(itens[i].nome), u(itens[i].caption), QString::fromLatin1(itens[i].atalho));
        m->onClick = [&d, click](MenuItem&) { click(d); };
        comandos.push_back(m);
    }
    barra->addStretch(1);
    if (auto* v = qobject_cast<QVBoxLayout*>(d.tabAnexos->layout())) v->insertLayout(0, barra);
    menu->attachTo(d.gridAnexos);
    // Inside the grid its keys come before the screen's (Ins adds an attachment, not a title).
    new plat::ui::GridMenuKeys(d.gridAnexos, comandos);

    grid::DataGrid* g = d.gridAnexos;
    g->addColumn(QStringLiteral("DESCRICAO"), u("Descrição"));
    g->addColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"));
    g->setReadOnly(true);
    g->onCellClick = [&d](grid::DataGrid& grade, int coluna) {
        // A click on the file name column opens the attachment; clicks on the description do
        // nothing here.
        if (coluna == grade.columnOf(QStringLiteral("NOME_ARQUIVO"))) cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(d);
    };
    g->onDoubleClick = [&d](grid::DataGrid&) { B_ModificaAnexosClick(d); };
    // The invoice's and the advance's grids run Modify on the current attachment too.
    for (grid::DataGrid* outra : {d.gridNotaEntrada, d.gridTipoBaixa}) outra->onDoubleClick = [&d](grid::DataGrid&) { B_ModificaAnexosClick(d); };

    // Keeps the page control's earlier handler and calls it first, so the screen's own reaction to
    // a page change still happens. Assigning onChange again after this without the same chaining
    // would stop tabAnexosShow from running.
    auto mudou = d.PageControl1->onChange;
    d.PageControl1->onChange = [&d, mudou](PageControl& p) {
        if (mudou) mudou(p);
        if (p.activePage() == d.tabAnexos) runHandler(&d, [&d] { tabAnexosShow(d); });
    };
}

} // namespace U_Titulo_Pagar_Detalhe_Anexos
