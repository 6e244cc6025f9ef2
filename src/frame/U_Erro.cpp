/*
 * Shows errors to the user and installs the handler that routes unhandled exceptions here.
 * Translate stores the technical text, asks the database for a readable message and shows it
 * modally in Memo1. When the text contains CTB_ONLINE it records the accounting inconsistencies
 * instead, lists them in their own form and clears them again. The OK button, the popup menu entry
 * and the Enter keys all close the dialog through SpeedButton1Click. The handler reaches the
 * dialog through the global F_Erro, which the destructor resets.
 */
#include "frame/U_Erro.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_Erro {

TF_Erro* F_Erro = nullptr;

namespace {

// Background of the dialog: white with a soft band at the top and a thin frame (no border of
// its own, so the picture draws the edge).
QPixmap fundo(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // The gradient ends in white at y = 64, the height of the band, so it runs into the white fill
    // below without a visible edge.
    QLinearGradient g(0, 0, 0, 64);
    g.setColorAt(0, QColor(0xE8, 0xEE, 0xF6));
    g.setColorAt(1, Qt::white);
    p.fillRect(0, 0, w, 64, g);
    p.setPen(QColor(0x7A, 0x8C, 0xA8));
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, hence the
    // minus one: for a width of 479 the last column is 478.
    p.drawRect(0, 0, w - 1, h - 1);
    return pm;
}

// The sign above the message: a red disc with an exclamation mark.
QPixmap sinal(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc leaves a margin of at least 3 pixels. For 53 by 57, d is 47 and the disc starts at
    // (3, 5); the bar and the dot below are placed as fractions of d.
    const int d = qMin(w, h) - 6;
    const QRectF disc((w - d) / 2.0, (h - d) / 2.0, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawEllipse(disc);
    p.setBrush(Qt::white);
    const double cx = disc.center().x();
    p.drawRoundedRect(QRectF(cx - 3.5, disc.top() + d * 0.2, 7, d * 0.42), 3, 3);
    p.drawEllipse(QPointF(cx, disc.top() + d * 0.78), 4, 4);
    return pm;
}

// Runs one statement through its own query on "Data_Base".
void executaBloco(const QString& sql)
{
    plat::db::Query q;
    q.sql.add(sql);
    q.execSql();
}

} // namespace

TF_Erro::TF_Erro(QWidget* owner) : plat::ui::Form(owner, QStringLiteral("F_Erro"))
{
    setBorderStyle(plat::ui::BorderStyle::None);
    setCaption(QStringLiteral("Mensagem"));
    setPosition(plat::ui::FormPosition::ScreenCenter);
    plat::ui::setColor(this, Qt::white);
    setFixedSize(479, 208);
    keyPreview = true;

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(fundo(479, 208));
    // Puts the background behind the other children, which would otherwise be covered since it
    // fills the whole form.
    Image1->lower();

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(sinal(53, 57));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    connect(Copiarinformaestcnicas1, &QAction::triggered, this,
            plat::ui::guarded(this, [this](bool) { Copiarinformaestcnicas1Click(); }));
    connect(Fechar1, &QAction::triggered, this, plat::ui::guarded(this, [this](bool) { SpeedButton1Click(); }));

    Memo1 = new plat::ui::Memo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Replaces the editor's built-in context menu with PopupMenu1, which offers the technical
    // copy.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    plat::ui::setColor(Memo1->viewport(), Qt::white);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(Memo1->mapToGlobal(at)); });

    SpeedButton1 = new plat::ui::ToolButton(QStringLiteral("&OK"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    plat::ui::events(SpeedButton1).onClick = [this](QWidget*) { SpeedButton1Click(); };

    // Enter is the shortcut of "Fechar", wherever the focus is.
    onKeyDown = [this](plat::ui::Form&, int& key, Qt::KeyboardModifiers) {
        // Qt reports the main Return key and the keypad Enter as different keys, so both are
        // tested. Triggering the action takes the same path as choosing the menu entry.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            Fechar1->trigger();
        }
    };
}

TF_Erro::~TF_Erro()
{
    if (F_Erro == this) F_Erro = nullptr;
}

void TF_Erro::SpeedButton1Click() { setModalResult(plat::ui::Result::Ok); }

QString TF_Erro::informacoesTecnicas() const
{
    QStringList linhas;
    linhas << QStringLiteral("****** Mensagem Exibida ******");
    linhas << Memo1->lines();
    linhas << QString();
    linhas << QStringLiteral("****** Mensagem Técnica ******");
    linhas << sMensagemTecnica;
    QString texto;
    // Each line gets a CR LF, the last one included. The empty entry above separates the message
    // shown from the technical one.
    for (const QString& l : linhas) texto += l + QStringLiteral("\r\n");
    return texto;
}

void TF_Erro::Copiarinformaestcnicas1Click() { plat::ui::setClipboardText(informacoesTecnicas()); }

// Takes one of two paths by the text of the error. The CTB_ONLINE test is case-sensitive and looks
// at the technical text before any translation. Except on the fallback inside the try block, an
// exception from a database call here leaves this method.
void TF_Erro::Translate(QObject*, const std::exception& e)
{
    const QString mensagem = plat::ui::errorText(e);
    if (!mensagem.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive)) {
        // Another error while this dialog is still open (raised by what ran meanwhile) is shown
        // on its own, and the first one keeps its texts.
        const bool aberto = isModal();
        // Stored before the translation query runs. While the dialog is open it keeps the text of
        // the error on display, which informacoesTecnicas() pairs with the lines of Memo1.
        if (!aberto) sMensagemTecnica = mensagem;
        QString traducao;
        try {
            auto* q = new plat::db::Query(this);
            // Owns the query for the length of the try block, so it is freed before a dialog opens
            // and also when open() throws.
            std::unique_ptr<plat::db::Query> dono(q);
            q->sql.add(QStringLiteral("select kalvo.pkg_erro.mensagem_erro(:1) mensagem from dual"));
            q->param(QStringLiteral("1")).setAsString(mensagem);
            q->open();
            traducao = q->isEmpty() ? QString() : q->field(QStringLiteral("mensagem")).asString();
        } catch (const std::exception&) {
            // No translation (the connection may be gone): the error is still shown, as it came.
            plat::ui::messageDlg(mensagem, plat::ui::MsgType::Error, plat::ui::Btn::Ok);
            return;
        }
        // The form is already running modally and cannot be shown a second time, so the later
        // error gets a message box of its own.
        if (aberto) {
            plat::ui::messageDlg(traducao, plat::ui::MsgType::Error, plat::ui::Btn::Ok);
            return;
        }
        Memo1->setPlainText(traducao);
        showModal();
        return;
    }

    // The online accounting failed: record its inconsistencies, list them, clear them again.
    using U_ProcessarContabilizacaoInconsistencia::F_ProcessarContabilizacaoInconsistencia;
    using U_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia;
    // Must come before the list is opened, which reads what this call records. It stands outside
    // the try block: if it fails, nothing is listed or cleared.
    executaBloco(QStringLiteral("BEGIN  KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    const auto zera = [] {
        executaBloco(QStringLiteral("BEGIN  KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                    "  DELETE KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    };
    // A QPointer becomes null when the form is destroyed, so the checks before release() hold even
    // if the form goes away while it is shown.
    QPointer<TF_ProcessarContabilizacaoInconsistencia> lista;
    try {
        lista = plat::ui::createForm<TF_ProcessarContabilizacaoInconsistencia>(
            F_ProcessarContabilizacaoInconsistencia);
        // Closing first makes open() start from a closed query, whatever state the form's creation
        // left it in.
        lista->Q_Inconsistencia->close();
        lista->Q_Inconsistencia->open();
        if (!lista->Q_Inconsistencia->isEmpty()) lista->showModal();
    } catch (...) {
        // Releases the form and clears the inconsistencies before the exception goes on, as the
        // normal path below does, so a failed listing leaves no rows for the next one.
        if (lista) lista->release();
        zera();
        throw;
    }
    if (lista) lista->release();
    zera();
}

void InstalaTratadorExcecoes()
{
    plat::ui::setExceptionHandler([](const std::exception& e, QObject* sender) {
        // F_Erro is read at each exception, not at installation, so the handler may be installed
        // before the dialog exists and may outlive it. Without a dialog the error goes to the log
        // only.
        if (F_Erro) {
            F_Erro->Translate(sender, e);
            return;
        }
        qWarning("Unhandled error: %s", e.what());
    });
}

} // namespace U_Erro
