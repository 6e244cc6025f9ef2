/*
 * Builds the frame shared by the list screens, with its tool bar, popup menu and default handlers,
 * and supplies helpers for their queries, permissions and listing. The constructor makes the bar
 * first, then the buttons on it, then the menu items that click them. Printing goes through one
 * function held for the whole program: imprimeListagem picks a grid and hands it to whatever
 * DefineImpressorListagem installed last.
 */
#include "frame/C_EntryGrid.h"

#include "frame/U_KALVO.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Events.h"

namespace C_EntryGrid {

plat::db::Query* NovaQuery(QObject* dono, const char* nome, const QStringList& sql)
{
    auto* q = new plat::db::Query(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->sql.assign(sql);
    return q;
}

plat::db::DataSource* NovaFonte(QObject* dono, const char* nome, plat::db::DataSet* dados)
{
    auto* s = new plat::db::DataSource(dono);
    s->setObjectName(QString::fromLatin1(nome));
    s->setDataSet(dados);
    return s;
}

using namespace plat::ui;

namespace {

ImpressorListagem& impressor()
{
    // Built on the first call, so a printer can be installed from another file's static
    // initialiser whatever the order in which those run.
    static ImpressorListagem i;
    return i;
}

} // namespace

Permissoes LePermissoes()
{
    plat::db::Query q;
    q.sql.setText(QStringLiteral(
        "SELECT NVL(kalvo.pkg_kalvo.get_NO_INSERT,0) NO_INSERT, NVL(kalvo.pkg_kalvo.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(kalvo.pkg_kalvo.get_NO_DELETE,0) NO_DELETE from DUAL"));
    q.open();
    Permissoes p;
    // NVL has already turned a null answer into 0, and 1 alone forbids: 0 or 2 would both leave
    // the flag false.
    p.NO_Insert = q.field(QStringLiteral("NO_INSERT")).asInteger() == 1;
    p.NO_Update = q.field(QStringLiteral("NO_UPDATE")).asInteger() == 1;
    p.NO_Delete = q.field(QStringLiteral("NO_DELETE")).asInteger() == 1;
    q.close();
    return p;
}

ImpressorListagem DefineImpressorListagem(ImpressorListagem i)
{
    // The former printer is moved out and returned, so a caller can put it back later. An empty
    // function may be installed too and turns printing off.
    ImpressorListagem anterior = std::move(impressor());
    impressor() = std::move(i);
    return anterior;
}

const ImpressorListagem& ImpressorAtual() { return impressor(); }

TF_EntryGrid::TF_EntryGrid(QWidget* owner, const QString& name, C_Global_Form::EstiloBarra estilo,
                           const QString& hintSair)
    : Form(owner, name), estilo_(estilo)
{
    // ToolBar1 has to be set before the first botao call, which dereferences it.
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, estilo);
    barra_ = b.Panel_ToolBar;
    ToolBar1 = b.ToolBar1;
    B_Novo = botao("B_Novo", QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = botao("B_Altera", QStringLiteral("&Altera"), QStringLiteral("Altera o registro corrente"));
    B_Exclui = botao("B_Exclui", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro corrente"));
    ToolBar1->addSeparator();
    B_Filtro = botao("B_Filtro", QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"));
    B_Print = botao("B_Print", QStringLiteral("&Imprime"), QString::fromUtf8("Imprime relatório de conferência"));
    ToolBar1->addSeparator();
    B_Sair = botao("B_Sair", QStringLiteral("&Sair"), hintSair);

    // The items click their buttons, so that the descendant's handlers run.
    PopupMenu1 = new PopupMenu(QStringLiteral("PopupMenu1"), this);
    Novo1 = PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"));
    Altera1 = PopupMenu1->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QStringLiteral("Alt+Enter"));
    Exclui1 = PopupMenu1->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));
    PopupMenu1->addSeparator();
    Filtro1 = PopupMenu1->addItem(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QStringLiteral("Ctrl+F"));
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Alt+F4"));
    PopupMenu1->attachTo(this);
    Novo1->onClick = [this](MenuItem&) { B_Novo->click(); };
    Altera1->onClick = [this](MenuItem&) { B_Altera->click(); };
    Exclui1->onClick = [this](MenuItem&) { B_Exclui->click(); };
    Filtro1->onClick = [this](MenuItem&) { B_Filtro->click(); };
    Imprime1->onClick = [this](MenuItem&) { B_Print->click(); };
    Sair1->onClick = [this](MenuItem&) { B_Sair->click(); };

    setPosition(FormPosition::ScreenCenter);

    // B_Filtro and B_Print get no handler here and wait for a descendant to bind them. The
    // handlers are not virtual: a descendant changes one by assigning the event again.
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Altera).onClick = [this](QWidget*) { B_AlteraClick(); };
    events(B_Exclui).onClick = [this](QWidget*) { B_ExcluiClick(); };
    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
    onCreate = [this](Form&) { FormCreate(); };
}

ToolButton* TF_EntryGrid::botao(const char* nome, const QString& caption, const QString& hint)
{
    return C_Global_Form::AdicionaBotao(*ToolBar1, estilo_, QString::fromLatin1(nome), caption, hint);
}

void TF_EntryGrid::FormCreate() { U_KALVO::ExisteTelaLista = true; }

void TF_EntryGrid::B_SairClick() { close(); }

// Copies the three answers into the screen's flags; until this runs they keep their initial false,
// which forbids nothing.
void TF_EntryGrid::lePermissoes()
{
    const Permissoes p = LePermissoes();
    NO_Insert = p.NO_Insert;
    NO_Update = p.NO_Update;
    NO_Delete = p.NO_Delete;
}

void TF_EntryGrid::imprimeListagem(const QString& titulo, bool sempreSuite)
{
    // Grid comes first, then cxGridTV, then cxGridBandTV, and sempreSuite matters for Grid alone.
    // With just cxGridBandTV set, origem ends as BandedView whatever sempreSuite says.
    grid::DataGrid* g = Grid;
    OrigemListagem origem = sempreSuite ? OrigemListagem::TableView : OrigemListagem::Grid;
    if (!g && cxGridTV) { g = cxGridTV; origem = OrigemListagem::TableView; }
    if (!g && cxGridBandTV) { g = cxGridBandTV; origem = OrigemListagem::BandedView; }
    // Without a grid or an installed printer the request ends silently.
    if (!g || !impressor()) return;
    impressor()(*g, origem, titulo);
}

} // namespace C_EntryGrid
