/*
 * Shows a row of ten tool buttons that move through and change the dataset behind a data link,
 * each enabled only while its action makes sense. Notifications from the link lead to
 * updateButtons, which works out the enabled states afresh from the dataset. A click goes the
 * other way: click checks the button, then calls beforeAction, act and onClick inside the handler
 * wrapper. The bit position of a NavButton flag is also the index in the button table and the
 * button array, so the three must keep the same order.
 */
#include "platform/ui/grid/Navigator.h"
#include <bit>
#include <QHBoxLayout>
#include <QToolButton>
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace plat::ui::grid {

using db::DataSetState;

namespace {
// Expects exactly one flag: Insert is 1 << 4, so it gives 4. A zero value would give 32, past the
// end of the array.
int indexOf(NavButton b) { return std::countr_zero(unsigned(b)); }

struct ButtonText { const char* name; const char* text; const char* hint; };
// Entry i describes the flag 1 << i, so a new button goes in at the same position here and in the
// enum.
constexpr ButtonText kButtons[10] = {
    {"First", "|<", "Primeiro registro"}, {"Prior", "<", "Registro anterior"},
    {"Next", ">", "Próximo registro"},     {"Last", ">|", "Último registro"},
    {"Insert", "+", "Inserir registro"},   {"Delete", "-", "Excluir registro"},
    {"Edit", "^", "Editar registro"},      {"Post", "\u2713", "Gravar alterações"},
    {"Cancel", "x", "Cancelar alterações"}, {"Refresh", "\u21bb", "Atualizar dados"},
};
} // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].text));
        b->setToolTip(QString::fromUtf8(kButtons[i].hint));
        const NavButton nb = NavButton(1u << i);
        connect(b, &QToolButton::clicked, this, [this, nb] { click(nb); });
        lay->addWidget(b);
        buttons_[i] = b;
    }
    link_.activeChanged = [this] { updateButtons(); };
    link_.dataSetChanged = [this] { updateButtons(); };
    link_.editingChanged = [this] { updateButtons(); };
    // A null field stands for more than a single field's change; edits of one field leave the
    // buttons as they are.
    link_.recordChanged = [this](db::Field* f) { if (!f) updateButtons(); };
    updateButtons();
}

Navigator::~Navigator()
{
    // Cleared before the link is detached, so that detaching does not update the buttons through
    // this callback during destruction.
    link_.activeChanged = nullptr;
    link_.setDataSource(nullptr);
}

void Navigator::setDataSource(db::DataSource* source)
{
    link_.setDataSource(source);
    updateButtons();
}

void Navigator::setVisibleButtons(unsigned buttons)
{
    // Bits beyond the ten known flags are dropped, so visibleButtons() never reports them. First |
    // Last is 9 and shows buttons 0 and 3.
    visible_ = buttons & kAllNavButtons;
    for (int i = 0; i < 10; ++i) buttons_[i]->setVisible(visible_ & (1u << i));
}

QToolButton* Navigator::button(NavButton b) const { return buttons_[indexOf(b)]; }
bool Navigator::buttonEnabled(NavButton b) const { return buttons_[indexOf(b)]->isEnabled(); }

void Navigator::updateButtons()
{
    db::DataSet* ds = link_.dataSet();
    // Every later test starts from active, which keeps a null or closed dataset from being asked
    // anything more.
    const bool active = ds && ds->active();
    const bool editing = active && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
    const bool canModify = active && ds->canModify();
    const bool empty = !active || ds->isEmpty();
    const bool atBof = !active || ds->bof() || ds->recNo() <= 1;
    // On the last fetched record Next and Last stay enabled while a fetch is pending: at record 50
    // of 50 fetched there may be more to come.
    const bool atEof = !active || ds->eof() || (ds->recNo() >= ds->fetchedCount() && !ds->fetchPending());
    auto set = [&](NavButton b, bool on) { buttons_[indexOf(b)]->setEnabled(on); };
    set(NavButton::First, active && !atBof);
    set(NavButton::Prior, active && !atBof);
    set(NavButton::Next, active && !atEof);
    set(NavButton::Last, active && !atEof);
    set(NavButton::Insert, canModify);
    set(NavButton::Delete, canModify && !empty);
    set(NavButton::Edit, canModify && !editing && !empty);
    set(NavButton::Post, editing);
    set(NavButton::Cancel, editing);
    set(NavButton::Refresh, active);
}

// An exception from beforeAction skips both the action and onClick; that is how the hook stops an
// action.
bool Navigator::click(NavButton b)
{
    if (!buttonEnabled(b)) return false;
    return runHandler(this, [&] {
        if (beforeAction) beforeAction(*this, b);
        act(b);
        if (onClick) onClick(*this, b);
    });
}

void Navigator::act(NavButton b)
{
    db::DataSet* ds = link_.dataSet();
    if (!ds) return;
    switch (b) {
    case NavButton::First: ds->first(); break;
    case NavButton::Prior: ds->prior(); break;
    case NavButton::Next: ds->next(); break;
    case NavButton::Last: ds->last(); break;
    case NavButton::Insert: ds->insert(); break;
    case NavButton::Delete:
        if (confirmDelete && messageDlg(QStringLiteral("Excluir o registro?"), MsgType::Confirmation, Btn::YesNo)
                                 != Result::Yes)
            return;
        ds->remove();
        break;
    case NavButton::Edit: ds->edit(); break;
    case NavButton::Post: ds->post(); break;
    case NavButton::Cancel: ds->cancel(); break;
    case NavButton::Refresh:
        ds->checkBrowseMode();
        if (auto* q = dynamic_cast<db::Query*>(ds)) q->refresh();
        else ds->refreshRecord();
        break;
    }
    // Brings the buttons up to date after the action without relying on the dataset to have
    // notified the link.
    updateButtons();
}

} // namespace plat::ui::grid
