/*
 * Lists, read only, the files attached to one incoming invoice and to the titles tied to it, and
 * opens the one clicked. Instala binds the detail's button; its click creates the dialog, binds
 * the key of the invoice current in Q_NotaEntrada, opens the union query and shows the grid, or a
 * warning when nothing came back. The grid carries names and descriptions; the content is read on
 * a click in NOME_ARQUIVO, from the table that TIPO points to, and AbreAnexo writes and opens it.
 * The dialog is reached through the global pointer and deleted when the button's click ends.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"

#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada {

using namespace plat::ui;
using plat::db::Query;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada* F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada = nullptr;

namespace {

using plat::u;

// The attachments of the titles of an invoice come in three ways; each line names its title.
const char* const kTitulo =
    "SELECT 'T' TIPO, 'Título' || ' - ' || T.NUMERO_TITULO ORIGEM, A.DESCRICAO, A.NOME_ARQUIVO, A.ID_TITULO_PAGAR_ANEXOS ID_ANEXO\n";

// The four selects must keep the same column order, since a union matches columns by position and
// ORDER BY 1, 5 means TIPO and ID_ANEXO; "N" sorts before "T", so the invoice's own files come
// first. The second select takes titles linked by the invoice's key only when the invoice has no
// due-date rows and the title pays no settlement, so it cannot repeat a title found by the third
// or fourth.
QStringList sqlAnexos()
{
    const QString titulo = QString::fromUtf8(kTitulo);
    return {
        QStringLiteral("SELECT /*PRG #4044*/ 'N' TIPO, 'Nota Entrada' ORIGEM, A.DESCRICAO, A.NOME_ARQUIVO, A.ID_NOTA_ENTRADA_ANEXOS ID_ANEXO"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA_ANEXOS A WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("UNION ALL"),
        titulo,
        QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR_ANEXOS A ON A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_PEC.ACERTO_FORMA_PAGAMENTO AF WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("UNION ALL"),
        titulo,
        QStringLiteral("  FROM KALVO_MAT.VENCIMENTOS_NOTA V"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR_ANEXOS A ON A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("UNION ALL"),
        titulo,
        QStringLiteral("  FROM KALVO_PEC.ACERTO_NOTA_FISCAL AN"),
        QStringLiteral(" INNER JOIN KALVO_PEC.ACERTO AC ON AC.ID_ACERTO = AN.ID_ACERTO"),
        QStringLiteral(" INNER JOIN KALVO_PEC.ACERTO_FORMA_PAGAMENTO AF ON AF.ID_ACERTO = AC.ID_ACERTO"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = AF.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR_ANEXOS A ON A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" WHERE AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY 1, 5")};
}

} // namespace

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(QWidget* owner, const QString& name)
    : TF_Single_Form5(owner, name)
{
    setCaption(QStringLiteral("Titulo Pagar Detalhe Anexos Nota Entrada"));
    Q_NotaEntradaAnexos = new Query(this);
    Q_NotaEntradaAnexos->setObjectName(QStringLiteral("Q_NotaEntradaAnexos"));
    Q_NotaEntradaAnexos->sql.assign(sqlAnexos());
    DS_NotaEntradaAnexos = new plat::db::DataSource(this);
    DS_NotaEntradaAnexos->setObjectName(QStringLiteral("DS_NotaEntradaAnexos"));
    DS_NotaEntradaAnexos->setDataSet(Q_NotaEntradaAnexos);
    cxGridAnexos = new grid::DataGrid(this);
    cxGridAnexos->setObjectName(QStringLiteral("cxGridAnexos"));
    cxGridAnexos->setDataSource(DS_NotaEntradaAnexos);
    cxGridAnexos->addColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"));
    cxGridAnexos->addColumn(QStringLiteral("DESCRICAO"), u("Descrição"));
    cxGridAnexos->addColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"));
    cxGridAnexos->setReadOnly(true);
    cxGridAnexos->allowInsert = false;
    cxGridAnexos->allowDelete = false;
    // Only a click in the file name column opens the attachment; clicks in the other columns do
    // nothing here.
    cxGridAnexos->onCellClick = [this](grid::DataGrid& g, int coluna) {
        if (coluna == g.columnOf(QStringLiteral("NOME_ARQUIVO"))) cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick();
    };
    C_Global_Form::LayoutTela(*this)->addWidget(cxGridAnexos, 1);
    resize(640, 320);
}

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada()
{
    // The global is cleared only when it points to this object, so the delete in
    // B_AnexosNotaEntradaClick leaves no dangling pointer and the next click creates a new dialog.
    if (F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada == this) F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada = nullptr;
}

void TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick()
{
    Query& a = *Q_NotaEntradaAnexos;
    if (!a.active() || a.isEmpty()) return;
    Query q;
    // ID_ANEXO comes from two tables, each with its own key, so the number alone does not identify
    // the file; TIPO tells which table to read.
    if (a.field(QStringLiteral("TIPO")).asString() == u"N")
        q.sql.assign({QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM KALVO_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = :ID_ANEXO")});
    else
        q.sql.assign({QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM KALVO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID_ANEXO")});
    q.param(QStringLiteral("ID_ANEXO")).setValue(a.field(QStringLiteral("ID_ANEXO")).value());
    q.open();
    // Covers both a row that is gone since the list was opened and a row stored without content.
    if (q.isEmpty() || q.field(QStringLiteral("ARQUIVO")).isNull())
        throw plat::files::FileError(u("O anexo não tem arquivo gravado.").toStdString());
    // The name part only, then made safe as the title's attachments are.
    QString nome = q.field(QStringLiteral("NOME_ARQUIVO")).asString();
    // Keeps what follows the last separator of either kind: "C:\notas\nf12.pdf" gives "nf12.pdf".
    // Without a separator both searches return -1, so mid starts at 0 and the whole name stays.
    nome = nome.mid(std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\')) + 1);
    U_Titulo_Pagar_Detalhe_Anexos::AbreAnexo(nome, q.field(QStringLiteral("ARQUIVO")).asBytes());
}

void B_AnexosNotaEntradaClick(TF_Titulo_Pagar_Detalhe& d)
{
    Query& notas = *d.Q_NotaEntrada;
    if (!notas.active() || notas.isEmpty()) return;
    createForm(F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada);
    // Declared right after the creation, so the dialog is deleted on every way out: the warning,
    // the end of showModal or an exception from the query.
    struct Libera {
        ~Libera() { delete F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada; }
    } libera;
    Query& q = *F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada->Q_NotaEntradaAnexos;
    q.close();
    q.param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(notas.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).value());
    q.open();
    if (q.isEmpty()) messageDlg(u("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."), MsgType::Warning);
    else F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada->showModal();
}

void Instala(TF_Titulo_Pagar_Detalhe& d)
{
    events(d.B_AnexosNotaEntrada).onClick = [&d](QWidget*) { B_AnexosNotaEntradaClick(d); };
    // The handler already set is kept and called first, because assigning afterScroll replaces it.
    // The button then follows the list: enabled while the query is open and has an invoice.
    auto rolou = d.Q_NotaEntrada->afterScroll;
    d.Q_NotaEntrada->afterScroll = [&d, rolou](plat::db::DataSet& q) {
        if (rolou) rolou(q);
        d.B_AnexosNotaEntrada->setEnabled(q.active() && !q.isEmpty());
    };
}

} // namespace U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada
