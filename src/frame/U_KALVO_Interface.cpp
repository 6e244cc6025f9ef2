/*
 * Switches a screen's widgets between editing and viewing, and handles desktop chores such as
 * folders, files, PDF merging and grid export. HabilitaControles and HabilitaEdicao walk the
 * widget tree through filhos and do not descend into the widgets ehControleFolha accepts.
 * Read-only state is written by defineSomenteLeitura and read back by SomenteLeitura, so both must
 * know the same widget types. Merging goes through one process-wide function that setMesclador
 * swaps, called by MesclaPDFs once its input has passed the checks.
 */
#include "frame/U_KALVO_Interface.h"

#include <stdexcept>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>
#include "frame/U_KALVO.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/PdfMerge.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Components.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/GridExport.h"

namespace U_KALVO {

namespace {

using namespace plat::ui;

QColor corEditavel() { return QColor(Qt::white); }
QColor corSomenteLeitura() { return colorFromName(QStringLiteral("clMenu")); }

// Controls that are treated as a whole, never entered, even when Qt builds them from inner
// widgets (the line edit of a combo, the viewport of a memo, the view of a grid).
bool ehControleFolha(const QWidget* w)
{
    // QScrollArea is itself a QAbstractScrollArea, so this test has to come first; otherwise the
    // next line would take a scroll box for a leaf and both walks would miss the controls on it.
    if (isKindOf<QScrollArea>(w)) return false;   // a scroll box holds controls
    return isKindOf<QLineEdit>(w) || isKindOf<QAbstractScrollArea>(w) || isKindOf<QComboBox>(w) ||
           isKindOf<QTabBar>(w) ||
           isKindOf<QAbstractSpinBox>(w) || isKindOf<QAbstractButton>(w) || isKindOf<RadioGroup>(w) ||
           isKindOf<grid::DataGrid>(w);
}

bool ehEdicao(const QWidget* w)
{
    return isKindOf<QLineEdit>(w) || isKindOf<QPlainTextEdit>(w) || isKindOf<QTextEdit>(w);
}

bool ehBotao(const QWidget* w) { return isKindOf<QAbstractButton>(w) || isKindOf<RadioGroup>(w); }

// The date edits (date and date-time) and the calc edits (decimal numbers) of the screens.
bool ehEdicaoData(const QWidget* w) { return isKindOf<QDateTimeEdit>(w); }
bool ehEdicaoCalculo(const QWidget* w) { return isKindOf<QDoubleSpinBox>(w); }

// The controls a container holds; those of a scroll box sit on its scrolled content.
QList<QWidget*> filhos(QWidget* container)
{
    // The direct children of a scroll area are its viewport and scroll bars, so the content widget
    // is asked instead. Without content the list is empty.
    if (auto* sa = qobject_cast<QScrollArea*>(container))
        return sa->widget() ? sa->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>{};
    return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// Combos have no read-only mode of their own: read-only is kept as a property and shown by
// disabling the list, so that the value cannot be changed.
const char* const kSomenteLeitura = "kalvoSomenteLeitura";

// Widgets of other types are left untouched. Clearing the state of a combo only resets the
// property; enabling it again is up to the caller, as HabilitaEdicaoControle does just before
// calling this.
void defineSomenteLeitura(QWidget* w, bool on)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(on);
    else if (auto* sb = qobject_cast<QAbstractSpinBox*>(w)) sb->setReadOnly(on);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(on);
    else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setReadOnly(on);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setProperty(kSomenteLeitura, on);
        if (on) c->setEnabled(false);
    }
}

} // namespace

bool SomenteLeitura(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
    if (auto* sb = qobject_cast<const QAbstractSpinBox*>(w)) return sb->isReadOnly();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->isReadOnly();
    // A combo without the property gives an invalid QVariant, which converts to false. Being
    // disabled is not enough: a combo that HabilitaControles merely disabled does not count as
    // read-only.
    if (qobject_cast<const QComboBox*>(w)) return w->property(kSomenteLeitura).toBool();
    return false;
}

void HabilitaControles(QWidget* container, bool habilitar)
{
    if (!container) return;
    for (QWidget* filho : filhos(container)) {
        if (!ehControleFolha(filho) && !filhos(filho).isEmpty()) HabilitaControles(filho, habilitar);
        // Read-only rather than disabled, so the text can still be selected and copied. Another
        // subclass of QLineEdit fails this test and is disabled through ehEdicao in the next
        // branch.
        if (isKindOf<Edit>(filho) || isKindOf<DbEdit>(filho) || isExactly<QLineEdit>(filho)) {
            defineSomenteLeitura(filho, !habilitar);
        } else if (ehEdicao(filho) || ehBotao(filho) || ehEdicaoData(filho) || isKindOf<QSpinBox>(filho) ||
                   isKindOf<DbLookupCombo>(filho) || isKindOf<grid::DataGrid>(filho)) {
            filho->setEnabled(habilitar);   // calc edits (QDoubleSpinBox) are left as they are
        }
    }
}

void HabilitaEdicao(QWidget* container, int modo)
{
    if (!container) return;
    for (QWidget* filho : filhos(container)) {
        // The count is of direct children: a panel with a label and an edit has 2 and is entered,
        // while a panel with just the edit has 1, so that edit keeps its state. HabilitaControles
        // enters both. The container passed in by the caller is walked whatever its count.
        if (!ehControleFolha(filho) && filhos(filho).size() > 1) {
            HabilitaEdicao(filho, modo);
        } else if (ehEdicao(filho) || ehEdicaoData(filho) || ehEdicaoCalculo(filho) ||
                   isKindOf<DbLookupCombo>(filho) || isKindOf<DbComboBox>(filho)) {
            // modo is handed on as the flag, where any non-zero value means editable, whereas
            // buttons need exactly 1. With modo 2 the edits become writable and the buttons are
            // disabled.
            HabilitaEdicaoControle(filho, modo);
        } else if (ehBotao(filho)) {
            filho->setEnabled(modo == 1);
        }
    }
}

void HabilitaEdicaoControle(QWidget* c, int flag)
{
    // The tests are for exact classes, narrower than the ones in HabilitaEdicao: a QTimeEdit
    // passes ehEdicaoData there, being a QDateTimeEdit, but is ignored here.
    const bool reconhecido = isExactly<Edit>(c) || isExactly<QLineEdit>(c) || isExactly<DbEdit>(c) ||
                             isExactly<Memo>(c) || isExactly<DbMemo>(c) || isExactly<DbLookupCombo>(c) ||
                             isExactly<DbComboBox>(c) || isExactly<QDateEdit>(c) || isExactly<QDateTimeEdit>(c) ||
                             isExactly<QDoubleSpinBox>(c);
    if (!reconhecido) return;
    const bool memo = isExactly<Memo>(c) || isExactly<DbMemo>(c);
    if (flag != 0) {
        c->setEnabled(true);
        defineSomenteLeitura(c, false);
        setTabStop(c, true);
        setColor(c, corEditavel());
    } else {
        defineSomenteLeitura(c, true);
        setTabStop(c, memo);
        setColor(c, corSomenteLeitura());
    }
}

void HabilitaEdicaoCampo(QWidget* controle, bool habilitar) { HabilitaEdicaoControle(controle, habilitar ? 1 : 0); }

void HabilitaComCor(QWidget* controle, bool habilitar)
{
    if (!controle) return;
    controle->setEnabled(habilitar);
    setColor(controle, habilitar ? corEditavel() : corSomenteLeitura());
}

void HabilitaDiferimento(const QString& codigoSituacao, DbEdit* edit, int flag)
{
    if (!edit) return;
    // The look-up needs both -1 and a code. With an empty code the flag stays -1 and ends in the
    // disabling branch, just like 0; a stored 1 enables the edit.
    if (flag == -1 && !codigoSituacao.isEmpty()) {
        const plat::Variant v = BuscaCampo(QStringLiteral("Kalvo_fis.Situacao_Tributaria"),
                                           QStringLiteral("diferimento"),
                                           QStringLiteral("codigo_situacao_tributaria"), QString(),
                                           plat::Variant(codigoSituacao));
        // An unknown situation or an empty flag does not defer.
        flag = v.isNull() ? 0 : v.toInt();
    }
    if (flag == 1) {
        edit->setEnabled(true);
        setColor(edit, corEditavel());
    } else {
        edit->setEnabled(false);
        if (plat::db::Field* f = edit->field()) f->setValue(plat::Variant(0));
        setColor(edit, corSomenteLeitura());
    }
}

void FocaControle(QWidget* controle)
{
    if (!controle) return;
    QList<QWidget*> cadeia;
    // Prepending puts the outermost widget first, so outer tab sheets are activated before inner
    // ones: for a control on sheet B nested in sheet A the order is A, B, control. The topmost
    // widget has no parent and is left out.
    for (QWidget* w = controle; w && w->parentWidget(); w = w->parentWidget()) cadeia.prepend(w);
    auto* form = dynamic_cast<Form*>(controle->window());
    for (QWidget* w : cadeia) {
        if (auto* folha = dynamic_cast<TabSheet*>(w)) {
            for (QWidget* p = folha->parentWidget(); p; p = p->parentWidget())
                if (auto* pc = dynamic_cast<PageControl*>(p)) {
                    // The search stops at the nearest page control above the sheet, and the page
                    // is switched only if the sheet is one of its own. The break ends this search,
                    // not the walk down the chain.
                    if (pc->sheets().contains(folha)) pc->setActivePage(folha);
                    break;
                }
        }
        const bool ultimo = w == controle;
        // Ancestors that accept focus may receive it on the way down; the target is last in the
        // chain, so its attempt comes after theirs. It is tried whatever its focus policy.
        if (!ultimo && w->focusPolicy() == Qt::NoFocus) continue;   // panels and sheets take no focus
        if (form) {
            if (form->canFocus(w)) form->setActiveControl(w);
        } else if (w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
        }
    }
}

void FechaQueriesForm(QWidget* form)
{
    if (!form) return;
    for (plat::db::Query* q : componentsOf<plat::db::Query>(form))
        if (q->active()) q->close();
}

// ---- Workstation, folders and files ----

QString NomeComputador()
{
    const QString cliente = qEnvironmentVariable("ClientName");
    const QString aparado = cliente.trimmed();
    // The tests after the first look at the untrimmed text, which is also what is returned: "PC1"
    // has 3 characters and gives way to the workstation name, while "pc-07" comes back as "PC-07".
    const bool usaComputador = aparado.isEmpty() || cliente == QStringLiteral("Console") ||
                               cliente == QStringLiteral("MS Sans Serif") || cliente.size() < 4 ||
                               cliente.contains(u'?') || cliente.contains(QChar(0x00FF));
    return (usaComputador ? plat::files::workstationName() : cliente).toUpper();
}

bool AbreArquivo(const QString& arquivo)
{
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) return false;
    plat::files::openWithDesktop(arquivo);
    return true;
}

bool ImprimeArquivo(const QString& arquivo)
{
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) return false;
    plat::files::printWithDesktop(arquivo);
    return true;
}

QString PastaSistema() { return plat::files::specialFolder(plat::files::SpecialFolder::System); }

QString PastaEspecial(int pasta)
{
    using plat::files::SpecialFolder;
    SpecialFolder f;
    // The cases are in hexadecimal, the numbers in the header in decimal: 0x1A is 26 and 0x23 is
    // 35. f starts without a value, so a new case must assign it or return.
    switch (pasta) {
    case 0x00:                                 // desktop
    case 0x10: f = SpecialFolder::Desktop; break;        // desktop folder
    case 0x05: f = SpecialFolder::Documents; break;      // personal documents
    case 0x14: f = SpecialFolder::Fonts; break;
    case 0x1A: f = SpecialFolder::UserAppData; break;
    case 0x1C: f = SpecialFolder::UserLocalData; break;
    case 0x20: f = SpecialFolder::UserCache; break;      // internet cache
    case 0x23: f = SpecialFolder::CommonAppData; break;
    case 0x25:                                 // system
    case 0x29: f = SpecialFolder::System; break;         // system (x86)
    case 0x26:                                 // program files
    case 0x2A: f = SpecialFolder::ProgramFiles; break;   // program files (x86)
    case 0x28: f = SpecialFolder::Home; break;           // profile
    default: return {};
    }
    return plat::files::specialFolder(f);
}

QString PastaDadosComuns() { return PastaEspecial(0x23); }

bool DLLCarregavel(const QString& biblioteca)
{
    QLibrary lib(biblioteca);
    // Loading runs the library's initialisation code, so this probe can have side effects. A
    // library that another QLibrary is using stays loaded after unload.
    if (!lib.load()) return false;
    lib.unload();
    return true;
}

void InstalaMescladorPDF(bool) {}

namespace {

void mesclaComRelatorio(const QString& arquivos, const QString& destino)
{
    QString erro;
    // The split undoes the join in MesclaPDFs: "a.pdf|b.pdf" gives back two paths in order. A
    // false result becomes an exception, the only way a merge function can report failure, as it
    // returns nothing.
    if (!plat::report::mergePdfs(arquivos.split(u'|'), destino, &erro)) throw std::runtime_error(erro.toStdString());
}

Mesclador& mescladorAtual()
{
    // Built on the first call, so it is ready even during static initialisation elsewhere. No lock
    // guards later assignments: a swap must not overlap a merge on another thread.
    static Mesclador m = mesclaComRelatorio;
    return m;
}

} // namespace

Mesclador setMesclador(Mesclador mesclador)
{
    Mesclador anterior = mescladorAtual();
    mescladorAtual() = mesclador ? std::move(mesclador) : Mesclador(mesclaComRelatorio);
    return anterior;
}

void MesclaPDFs(const QStringList& arquivos, const QString& nomeDestino, QString& arquivoResultado)
{
    if (nomeDestino.trimmed().isEmpty()) throw std::runtime_error("Nome do arquivo mesclado não informado!");
    if (arquivos.isEmpty()) throw std::runtime_error("Nenhum arquivo PDF para mesclar!");
    // "|" separates the paths in the merge call: a path holding it cannot be told apart.
    for (const QString& a : arquivos)
        if (a.contains(u'|') || a.isEmpty())
            throw std::runtime_error(("Nome de arquivo inválido para mesclar: " + a).toStdString());
    // Normalising first keeps the target directly in the temporary folder: "maio/notas.pdf"
    // becomes "maio-notas.pdf". No separator is inserted here, so tempFolder() has to end with
    // one.
    const QString destino = plat::files::tempFolder() + NormalizaNomeArquivo(nomeDestino);
    mescladorAtual()(arquivos.join(u'|'), destino);
    arquivoResultado = QFileInfo(destino).absoluteFilePath();
}

QString NormalizaNomeArquivo(const QString& nome)
{
    static const QString proibidos = QStringLiteral("\"*/:<>?\\|");
    QString r = nome;
    // Characters are replaced one for one, so the length stays: "a/b:c" gives "a-b-c". Leading
    // dots survive in longer names, as in "../x", which becomes "..-x". An empty name stays empty.
    for (QChar& c : r)
        if (proibidos.contains(c)) c = u'-';
    // "." and ".." name the folder itself or its parent.
    if (r == QStringLiteral(".") || r == QStringLiteral("..")) r.fill(u'-');
    return r;
}

// ---- Export and permissions ----

QString EscolheArquivoExportacao()
{
    FileDialogOptions o;
    o.title = QStringLiteral("Exportar dados do grid");
    o.filter = QStringLiteral("Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
    // A name typed without extension gets the current format (not an extension no export knows).
    o.defaultExt = QStringLiteral("xlsx");
    // The dialog's own prompt would go by the name as typed. With "lista.xls" typed and
    // "lista.xlsx" on disk, it is the check below that notices the file.
    o.overwritePrompt = false;   // asked below, in the system's words
    const QString arquivo = saveFileDialog(o);
    if (arquivo.isEmpty()) return {};
    // The file the export will replace: a ".xls" name is written as ".xlsx".
    if (QFileInfo::exists(grid::xlsxPath(arquivo)) &&
        messageDlg(QStringLiteral("Arquivo já existe. Deseja substituí-lo?"), MsgType::Confirmation, Btn::YesNo) !=
            Result::Yes)
        return {};
    return arquivo;
}

void ExportaGridExcel(grid::DataGrid& grid)
{
    const QString arquivo = EscolheArquivoExportacao();
    if (arquivo.isEmpty()) return;
    // A note is shown in addition to the completion message, not in place of it. An exception from
    // exportGrid skips both.
    const grid::ExportResult r = grid::exportGrid(grid, arquivo);
    if (!r.note.isEmpty()) messageDlg(r.note, MsgType::Information, Btn::Ok);
    messageDlg(QStringLiteral("Exportação do grid concluída."), MsgType::Information, Btn::Ok);
}

bool VerificaPermissao(const QString&, const QString&) { return true; }

} // namespace U_KALVO
