/*
 * Lists EPEC invoices with a mark on each row and runs them through an e-document manager screen.
 * Opening the query fills the counters; the mark buttons edit only the cached SEL column; a run
 * writes the marked ids to the IN-list, optionally after regenerating each invoice in the
 * database, and then passes the query itself to the screen. While the run flag is set, every
 * scroll of that query advances the sent counter, so the counter follows whoever moves the cursor.
 * Key 2 has to be cleared before the first open, because the list query reads it.
 */
#include "fiscal_dialogs/U_eDocContingenciaEPEC.h"

#include <memory>
#include <stdexcept>
#include <vector>
#include <QHBoxLayout>
#include <QTextCursor>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/C_Global_Form.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace U_eDocContingenciaEPEC {

using namespace plat::ui;

TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Joins nothing: each array entry becomes one line of the SQL text. The loop stops at the null
// pointer, so an array passed here must end with nullptr or the read runs past its end.
QStringList linhas(const char* const* sql)
{
    QStringList l;
    for (; *sql; ++sql) l << QString::fromUtf8(*sql);
    return l;
}

// The EPEC NF-e still processing or rejected, and those of the earlier runs of this dialog
// (key 2), with the counters over the whole list.
const char* const kSqlNota[] = {
    "SELECT DECODE(NF.SITUACAO, 'P', 1, 'D', 1, 'R', 1, 0) SEL, NVL(M.CODIGO, '55') MODELO, NF.ESPECIE, NF.SERIE,",
    "       NF.NOTA_FISCAL NUMERO_DOCUMENTO,",
    "       SUBSTR(KALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA,",
    "       SUBSTR(KALVO_NFE.DESCRICAO_FORMA_EMISSAO(NF.FORMA_EMISSAO), 1, 100) MODO,",
    "       NF.CATEGORIA, NF.ID_ENTIDADE_DEST, NF.CODIGO_ENTIDADE_DEST, NF.NOME_DEST, NF.DATA_EMISSAO,",
    "       NF.DATA_SAIDA_ENTRADA, NF.VALOR_TOTAL,",
    "       NF.USUARIO_CRIACAO || ' ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,",
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO, NF.FORMA_EMISSAO,",
    "       NF.PESO_BRUTO, E.NOME RAZAO, NF.ARQUIVO_NFE, NF.NUMERO_RECIBO,",
    "       SUM(CASE WHEN NF.SITUACAO IN ('R', 'P') THEN 1 ELSE 0 END) OVER () QTD_ERROS,",
    "       SUM(CASE WHEN NF.SITUACAO = 'A' THEN 1 ELSE 0 END) OVER () QTD_AUTORIZADOS,",
    "       COUNT(*) OVER () QTD_TOTAL",
    "  FROM KALVO_NFE.NOTA_FISCAL NF",
    "  LEFT JOIN KALVO_FIS.MODELO_DOCUMENTO_EFD M ON M.ID_MODELO_DOCUMENTO_EFD = NF.ID_MODELO_DOCUMENTO_EFD",
    "  JOIN KALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = NF.ID_ENTIDADE_DEST",
    " WHERE NF.FORMA_EMISSAO = 4",
    "   AND (NF.SITUACAO IN ('P', 'R')",
    "        OR NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM KALVO.CLAUSULA_IN C WHERE C.CHAVE = 2))",
    " ORDER BY NF.NOTA_FISCAL",
    nullptr};

// The invoice and its items generated again from the source document of its origin.
const char* const kSqlRegerarNFe[] = {
    "declare",
    "  v_sequencial_nota KALVO_NFE.NOTA_FISCAL.SEQUENCIAL_NOTA%TYPE;",
    "  v_origem KALVO_NFE.NOTA_FISCAL.ORIGEM%TYPE;",
    "begin",
    "  kalvo.pkg_rpl.enable_replication_mode;",
    "  begin",
    "    select nf.sequencial_nota, nf.origem into v_sequencial_nota, v_origem",
    "      from KALVO_NFE.NOTA_FISCAL nf",
    "     where nf.id_nota_fiscal = :p_id_nota_fiscal;",
    "    kalvo_nfe.pkg_nota_fiscal.gerar_nfe(v_sequencial_nota, v_origem, 1);",
    "    if v_origem = 'F' then",
    "      for r in (select i.id_item_saida_produto item from KALVO_VEN.ITEM_SAIDA_PRODUTO i",
    "                 where i.sequencial_nota_saida = v_sequencial_nota order by i.id_item_saida_produto) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    if v_origem = 'A' then",
    "      for r in (select i.sequencial_item_nota_servico item from KALVO_MAT.ITEM_NOTA_SERVICO i",
    "                 where i.sequencial_nota_saida = v_sequencial_nota order by i.sequencial_item_nota_servico) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    if v_origem = 'ES' then",
    "      for r in (select i.sequencial_item_entrada item from KALVO_MAT.ITEM_ENTRADA i",
    "                 where i.sequencial_nota_entrada = v_sequencial_nota order by i.sequencial_item_entrada) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    if v_origem in ('FEA', 'FE') then",
    "      for r in (select i.id_item_especie_nota item from KALVO_PEC.ITEM_ESPECIE_NOTA i",
    "                 where i.sequencial_nota_entrada = v_sequencial_nota order by i.id_item_especie_nota) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    if v_origem in ('FEM', 'FE') then",
    "      for r in (select i.id_item_descricao_nota item from KALVO_PEC.ITEM_DESCRICAO_NOTA i",
    "                 where i.sequencial_nota_entrada = v_sequencial_nota order by i.id_item_descricao_nota) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    if v_origem = 'DS' then",
    "      for r in (select i.id_devolucao_cliente_item item",
    "                  from KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM i, KALVO_VEN.DEVOLUCAO_CLIENTE_NOTA n, KALVO_VEN.DEVOLUCAO_CLIENTE d",
    "                 where n.id_devolucao_cliente_nota = i.id_devolucao_cliente_nota",
    "                   and d.id_devolucao_cliente = n.id_devolucao_cliente",
    "                   and d.sequencial_nota_entrada = v_sequencial_nota",
    "                 order by i.id_devolucao_cliente_item) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    if v_origem = 'DE' then",
    "      for r in (select i.id_item_nota_devolucao item",
    "                  from KALVO_PEC.ITEM_NOTA_DEVOLUCAO i, KALVO_MAT.ENTRADA_NOTA_DEVOLUCAO e, KALVO_MAT.NOTA_DEVOLUCAO n",
    "                 where e.id_entrada_nota_devolucao = i.id_entrada_nota_devolucao",
    "                   and n.id_nota_devolucao = e.id_nota_devolucao",
    "                   and n.sequencial_nota_saida = v_sequencial_nota",
    "                 order by i.id_item_nota_devolucao) loop",
    "        kalvo_nfe.pkg_item_nota.gerar_item_nfe(r.item, v_origem, 1);",
    "      end loop;",
    "    end if;",
    "    commit;",
    "    kalvo.pkg_rpl.disable_replication_mode;",
    "  exception when others then",
    "    kalvo.pkg_rpl.disable_replication_mode;",
    "    raise;",
    "  end;",
    "end;",
    nullptr};

// Reads a column of the current row as a number and gives 0 when the data set is closed or empty,
// the column does not exist or the value is null. The counters and the mark test can therefore be
// asked at any moment without a check of their own.
int inteiro(const plat::db::DataSet& ds, const char* nome)
{
    if (!ds.active() || ds.isEmpty()) return 0;
    const plat::db::Field* f = ds.findField(QString::fromLatin1(nome));
    return f && !f->isNull() ? f->asInteger() : 0;
}

} // namespace

// The block looks up the invoice's origin and regenerates first the header, then the items of the
// matching source table. Origin FE matches two of the tests, so it takes the items of both
// ITEM_ESPECIE_NOTA and ITEM_DESCRICAO_NOTA, while FEA and FEM take one each. An id that does not
// exist makes the select raise, which goes through the same handler that leaves replication mode.
// The block commits by itself, so each call is a transaction of its own.
void regerarNFe(int p_id_nota_fiscal)
{
    plat::db::Query q;
    q.sql.assign(linhas(kSqlRegerarNFe));
    q.param(QStringLiteral("p_id_nota_fiscal")).setAsInteger(p_id_nota_fiscal);
    try {
        q.execSql();
    } catch (const plat::SilentAbort&) {
        // Caught ahead of the general handler so that it keeps its type; turned into a
        // runtime_error it would no longer be recognised as a silent abort.
        throw;
    } catch (const std::exception& e) {
        // Only the message survives; a caller cannot tell the original exception type any more.
        throw std::runtime_error(e.what());
    }
}

TF_eDocContingenciaEPEC::TF_eDocContingenciaEPEC(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc* tela,
                                                 const QString& name)
    : TF_DetailGrid5(owner, name), tela_(tela)
{
    montarTela();
    // The handler already installed is copied and called first, so the inherited start-up work is
    // done before this form's own. Assigning onCreate without the copy would drop it. The onShow
    // handler below follows the same pattern.
    auto criar = onCreate;
    onCreate = [this, criar](Form& f) {
        if (criar) criar(f);
        FormCreate();
    };
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
}

void TF_eDocContingenciaEPEC::montarTela()
{
    setCaption(u("Documentos em Contingência EPEC não Autorizados"));
    B_Grava->setText(QStringLiteral("&Transmitir"));
    B_Grava->setHint(QStringLiteral("Transmitir NFe"));
    b_Resolver = ToolBar1->addButton(QStringLiteral("b_Resolver"), QStringLiteral("&Resolver"), QStringLiteral("Resolver NFe"));
    b_localiza = ToolBar1->addButton(QStringLiteral("b_localiza"), QStringLiteral("&Localiza"), QStringLiteral("Localizar NFe"));
    SpeedButton2 = ToolBar1->addButton(QStringLiteral("SpeedButton2"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    // Only transmitting, resolving, finding and leaving: no new record, and the list's own exit.
    for (ToolButton* b : {B_Novo, B_Sair}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    Novo1->setEnabled(false);
    Novo1->setVisible(false);
    // The menu entry presses the toolbar button, so both ways of leaving run the same close().
    Sair1->onClick = [this](MenuItem&) { SpeedButton2->click(); };
    // Transmitting and resolving are the same run; the flag only decides whether the marked
    // invoices are generated again first.
    events(B_Grava).onClick = [this](QWidget*) { processarDocumentos(false); };
    events(b_Resolver).onClick = [this](QWidget*) { processarDocumentos(true); };
    events(b_localiza).onClick = [this](QWidget*) { b_localizaClick(); };
    events(SpeedButton2).onClick = [this](QWidget*) { close(); };

    Q_Nota = new plat::db::Query(this);
    Q_Nota->setObjectName(QStringLiteral("Q_Nota"));
    Q_Nota->sql.assign(linhas(kSqlNota));
    // SEL is computed by the query and has no table column behind it, so edits are held in the
    // cache. Reopening the query drops them and computes the marks anew: situations P, D and R
    // start marked, anything else starts unmarked. An invoice that a run got authorised (A) thus
    // comes back listed through key 2 but without its mark.
    Q_Nota->cachedUpdates = true;
    upd_Nota = new plat::db::UpdateSql(this);
    Q_Nota->setUpdateObject(upd_Nota);
    Q_Nota->afterOpen = [this](plat::db::DataSet&) { Q_NotaAfterOpen(); };
    Q_Nota->afterScroll = [this](plat::db::DataSet&) { Q_NotaAfterScroll(); };
    DS_Nota = new plat::db::DataSource(this);
    DS_Nota->setObjectName(QStringLiteral("DS_Nota"));
    DS_Nota->setDataSet(Q_Nota);

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);

    cxGridNFeTB = new grid::DataGrid(this);
    cxGridNFeTB->setObjectName(QStringLiteral("cxGridNFeTB"));
    // Rows can be edited but not added or removed; with the other columns read-only, the mark is
    // the one cell the user can change.
    cxGridNFeTB->allowInsert = false;
    cxGridNFeTB->allowDelete = false;
    grid::Column sel;
    sel.fieldName = QStringLiteral("SEL");
    sel.caption = QStringLiteral(" ");
    sel.width = 24;
    sel.checkBox = true;
    // These two values must agree with the 1 and 0 that the query, marcarDocumentos and the run
    // use for a mark.
    sel.checkedValue = 1;
    sel.uncheckedValue = 0;
    cxGridNFeTB->addColumn(sel);
    const std::pair<const char*, const char*> colunas[] = {
        {"MODELO", "Mod."},
        {"ESPECIE", "Esp."},
        {"SERIE", "Serie "},
        {"NUMERO_DOCUMENTO", "Documento"},
        {"ID_NOTA_FISCAL", "Chave"},
        {"MODO", "Modo "},
        {"SITUACAO_NOTA", "Situação"},
        {"CODIGO_ENTIDADE_DEST", "Destinatário"},
        {"NOME_DEST", "Razão Social"},
        {"DATA_EMISSAO", "Emissão"},
        {"DATA_SAIDA_ENTRADA", "Saída/Entrada"},
        {"VALOR_TOTAL", "Valor Total"},
        {"CATEGORIA", "Categoria "},
        {"CRIACAO", "Usuário Criação"},
        {"CHAVE_ACESSO", "Chave de Acesso"}};
    for (const auto& [campo, titulo] : colunas) {
        grid::Column c;
        c.fieldName = QString::fromLatin1(campo);
        c.caption = u(titulo);
        c.readOnly = true;
        cxGridNFeTB->addColumn(c);
    }
    cxGridNFeTB->setDataSource(DS_Nota);
    tela->addWidget(cxGridNFeTB, 3);

    auto* contadores = new Panel(this);
    contadores->setObjectName(QStringLiteral("pnlContadores"));
    auto* hc = new QHBoxLayout(contadores);
    // Adds a caption and an empty value label to the counter row and returns the value label,
    // whose text the query events set later.
    auto rotulo = [&](const char* texto, const char* nome) {
        hc->addWidget(new Label(u(texto), contadores));
        auto* l = new Label(QString(), contadores);
        l->setObjectName(QString::fromLatin1(nome));
        hc->addWidget(l);
        hc->addSpacing(24);
        return l;
    };
    lblTransmQTD = rotulo("Documentos Enviados:", "lblTransmQTD");
    lblAutorizadosQTD = rotulo("Autorizados:", "lblAutorizadosQTD");
    lblErrosQTD = rotulo("Com Erro:", "lblErrosQTD");
    lblErrosQTD->setStyleSheet(QStringLiteral("color: red;"));
    hc->addStretch(1);
    tela->addWidget(contadores);

    auto* progresso = new GroupBox(QStringLiteral("Progresso"), this);
    progresso->setObjectName(QStringLiteral("GroupBoxProgresso"));
    auto* vp = new QVBoxLayout(progresso);
    RichProgresso = new RichLog(progresso);
    RichProgresso->setObjectName(QStringLiteral("RichProgresso"));
    vp->addWidget(RichProgresso);
    tela->addWidget(progresso, 2);

    auto* marcas = new Panel(this);
    marcas->setObjectName(QStringLiteral("pnlSelecao"));
    auto* hm = new QHBoxLayout(marcas);
    auto botao = [&](const char* texto, const char* nome) {
        auto* b = new Button(u(texto), marcas);
        b->setObjectName(QString::fromLatin1(nome));
        hm->addWidget(b);
        return b;
    };
    b_SelecionarTodos = botao("Selecionar Todos", "b_SelecionarTodos");
    b_DesmarcarTodos = botao("Desmarcar Todos", "b_DesmarcarTodos");
    b_InverterSelecao = botao("Inverter Seleção", "b_InverterSelecao");
    btnExportaRomaneioExcel = botao("Excel", "btnExportaRomaneioExcel");
    btnExportaRomaneioExcel->setToolTip(QStringLiteral("Exportar para Excel"));
    btnExportaRomaneioExcel->setVisible(false);
    hm->addStretch(1);
    tela->addWidget(marcas);
    events(b_SelecionarTodos).onClick = [this](QWidget*) { marcarDocumentos(mmMarcar); };
    events(b_DesmarcarTodos).onClick = [this](QWidget*) { marcarDocumentos(mmDesmarcar); };
    events(b_InverterSelecao).onClick = [this](QWidget*) { marcarDocumentos(mmInverter); };
    events(btnExportaRomaneioExcel).onClick = [this](QWidget*) { btnExportaRomaneioExcelClick(); };

    FirstTabField = cxGridNFeTB;
    resize(980, 600);
}

// Clearing key 2 here, before FormShow opens the list, keeps invoices of an earlier use of the
// dialog out of it: the query lists any EPEC invoice whose id is under that key, whatever its
// situation.
void TF_eDocContingenciaEPEC::FormCreate()
{
    vEnviandoSefaz = false;
    qtdEnvio = 0;
    U_KALVO::LimpaClausulaIn(2);
}

void TF_eDocContingenciaEPEC::FormShow()
{
    Q_Nota->close();
    Q_Nota->open();
}

// The totals are window sums, repeated on each row, so reading the current row is enough. With ten
// rows, three in R, one in P and six in A, each row carries 4 errors, 6 authorised and 10 in
// total.
void TF_eDocContingenciaEPEC::Q_NotaAfterOpen()
{
    atualizarEnviados();
    lblAutorizadosQTD->setText(QString::number(inteiro(*Q_Nota, "QTD_AUTORIZADOS")));
    lblErrosQTD->setText(QString::number(inteiro(*Q_Nota, "QTD_ERROS")));
}

// Counts cursor moves as sent documents, but only during a run, so browsing the list leaves the
// number alone. The cap absorbs extra moves: with 5 rows and the counter at 5, one more scroll
// gives 6 and is set back to 5. An empty list brings it to 0.
void TF_eDocContingenciaEPEC::Q_NotaAfterScroll()
{
    if (vEnviandoSefaz) ++qtdEnvio;
    const int total = inteiro(*Q_Nota, "QTD_TOTAL");
    if (total < qtdEnvio) qtdEnvio = total;
    atualizarEnviados();
}

void TF_eDocContingenciaEPEC::atualizarEnviados()
{
    // Shows for example 3 / 12; the second number comes from the query, so it is 0 while the list
    // is closed or empty.
    lblTransmQTD->setText(QString::number(qtdEnvio) + QStringLiteral(" / ") + QString::number(inteiro(*Q_Nota, "QTD_TOTAL")));
}

void TF_eDocContingenciaEPEC::marcarDocumentos(int modo)
{
    if (!Q_Nota->active()) Q_Nota->open();
    Q_Nota->first();
    // The ids of the rows in the grid's order first: a mark may move a row of a sorted view.
    grid::DataSetModel& modelo = cxGridNFeTB->model();
    // Has to come before the loop below, which walks the grid by rowCount and would otherwise
    // depend on how many rows had been read so far.
    modelo.readAll();
    const int chave = cxGridNFeTB->columnOf(QStringLiteral("ID_NOTA_FISCAL"));
    std::vector<plat::Variant> ids;
    // Group header rows stand for no invoice, so they give no id.
    for (int linha = 0; linha < cxGridNFeTB->rowCount(); ++linha)
        if (!cxGridNFeTB->isGroupRow(linha)) ids.push_back(cxGridNFeTB->value(linha, chave));
    for (const plat::Variant& id : ids) {
        // An id that is null or no longer found is passed over. locate moves the cursor, but the
        // sent counter does not react because no run is active.
        if (id.isNull() || !Q_Nota->locate(QStringLiteral("ID_NOTA_FISCAL"), id)) continue;
        plat::db::Field& sel = Q_Nota->field(QStringLiteral("SEL"));
        // For marking and unmarking, the mode itself is the value written, so mmDesmarcar and
        // mmMarcar must stay 0 and 1. Inverting turns 1 into 0, and 0 or null into 1.
        const int marca = modo == mmInverter ? (!sel.isNull() && sel.asInteger() == 1 ? 0 : 1) : modo;
        Q_Nota->edit();
        sel.setAsInteger(marca);
        Q_Nota->post();
    }
}

// Switches the two buttons that start a run, so that neither can start a second one while the
// first is still working.
void TF_eDocContingenciaEPEC::habilitarControles(bool habilitar)
{
    B_Grava->setEnabled(habilitar);
    b_Resolver->setEnabled(habilitar);
}

void TF_eDocContingenciaEPEC::focarProgresso()
{
    if (RichProgresso->isVisible() && RichProgresso->isEnabled()) RichProgresso->setFocus();
}

// Prefers the screen given to the constructor, then an open Manager screen, then an open component
// screen, and gives null when there is none. It is looked up on each call and not stored, so a
// form created without a screen uses whichever is open at that moment.
U_ControleTipoDocumento::ITelaEDoc* TF_eDocContingenciaEPEC::gerenciador() const
{
    if (tela_) return tela_;
    if (U_ControleTipoDocumento::ITelaEDoc* t = U_ControleTipoDocumento::telaManagerAberta()) return t;
    return U_ControleTipoDocumento::telaComponentesAberta();
}

void TF_eDocContingenciaEPEC::processarDocumentos(bool regerar)
{
    U_ControleTipoDocumento::ITelaEDoc* tela = gerenciador();
    // Checked before anything is changed: returning here leaves the buttons, the run flag and the
    // IN-list as they were.
    if (!tela) {
        messageDlg(u("Nenhum Gerenciador e-Doc aberto para transmitir os documentos!"), MsgType::Warning);
        return;
    }
    habilitarControles(false);
    vEnviandoSefaz = true;
    // Whatever happens, the run ends with the buttons back; the documents already generated and
    // the IN-list rows already written stay.
    struct Fim {
        TF_eDocContingenciaEPEC* f;
        ~Fim()
        {
            f->habilitarControles(true);
            f->vEnviandoSefaz = false;
            f->focarProgresso();
        }
    } fim{this};

    if (!Q_Nota->active()) Q_Nota->open();
    // Keys 1 and 10 start empty on each run. Key 2 is left alone on purpose of the list query,
    // which needs the ids of earlier runs as well.
    U_KALVO::LimpaClausulaIn(1);
    U_KALVO::LimpaClausulaIn(10);
    for (Q_Nota->first(); !Q_Nota->eof(); Q_Nota->next()) {
        if (inteiro(*Q_Nota, "SEL") != 1) continue;
        const int id = inteiro(*Q_Nota, "ID_NOTA_FISCAL");
        // Regenerating comes before the id is recorded, so an invoice that fails is not put under
        // either key. If the third of five marked invoices raises, the first two are committed and
        // recorded, and the loop ends there.
        if (regerar) regerarNFe(id);
        U_KALVO::InsereClausulaIn(1, plat::Variant(id));
        U_KALVO::InsereClausulaIn(2, plat::Variant(id));
    }

    // The loop above scrolled the query with the run flag on and so moved the counter; it is set
    // back before the real work begins.
    qtdEnvio = 0;
    RichProgresso->clear();
    exibirProgresso(QStringLiteral("Aguarde o processamento em vermelho"), Qt::red);
    focarProgresso();

    // Closing and opening runs the selection's query again, now that key 1 holds the new ids; done
    // before the loop, it could not see them. A screen may have no selection, hence the test.
    if (plat::db::DataSet* selecionadas = tela->NFeSelecionada()) {
        selecionadas->close();
        selecionadas->open();
    }

    // The whole list, marked or not.
    Q_Nota->first();
    // The screen receives this form's own query, so each row it steps to fires Q_NotaAfterScroll
    // and moves the sent counter while the flag is still set.
    tela->resolverNFeFacade(*Q_Nota);

    // Copying clears the progress box first, which also removes the red waiting line, so the
    // closing message has to be written afterwards.
    copiarLogGerenciador();
    exibirProgresso(u("Processo Concluído"), Qt::black);
}

void TF_eDocContingenciaEPEC::exibirProgresso(const QString& texto, const QColor& cor)
{
    RichProgresso->addLine(texto, cor);
}

void TF_eDocContingenciaEPEC::copiarLogGerenciador()
{
    RichProgresso->clear();
    // The interface need not be a QObject, so the cast may give null. In that case, or when the
    // screen has no log named RichProgresso, the box is just left empty. The search depends on
    // that object name staying the same in the screen.
    QObject* tela = dynamic_cast<QObject*>(gerenciador());
    const QTextEdit* origem = tela ? tela->findChild<RichLog*>(QStringLiteral("RichProgresso")) : nullptr;
    if (origem) {
        // One format, taken at the source's text cursor, is applied to the whole text. Lines that
        // had different colours in the screen's log therefore arrive here in a single one.
        const QTextCharFormat atual = origem->textCursor().charFormat();
        QTextCharFormat formato;
        formato.setForeground(atual.foreground());
        formato.setFontWeight(atual.fontWeight());
        formato.setFontItalic(atual.fontItalic());
        formato.setFontUnderline(atual.fontUnderline());
        QTextCursor c(RichProgresso->document());
        c.movePosition(QTextCursor::End);
        c.insertText(origem->toPlainText(), formato);
        // The insertion used a separate cursor on the document; giving it to the widget puts the
        // visible cursor at the end of the copied text.
        RichProgresso->setTextCursor(c);
    }
    focarProgresso();
}

// Runs the query again to pick up new situations; marks the user changed by hand are lost, since
// they exist only in the cache.
void TF_eDocContingenciaEPEC::b_localizaClick()
{
    Q_Nota->close();
    Q_Nota->open();
}

void TF_eDocContingenciaEPEC::btnExportaRomaneioExcelClick()
{
    // A closed or empty list is ignored without a message.
    if (Q_Nota->active() && !Q_Nota->isEmpty()) U_KALVO::ExportaGridExcel(*cxGridNFeTB);
}

namespace {

namespace api = fiscal_dialogs::api;

// Owns the form for the registry's caller and ties it to the screen that asked for it, so that
// gerenciador() returns that screen without searching.
class ContingenciaEPEC : public api::ITF_eDocContingenciaEPEC {
public:
    explicit ContingenciaEPEC(U_ControleTipoDocumento::ITelaEDoc& tela) : form_(createForm(F_eDocContingenciaEPEC, nullptr, &tela)) {}
    int ShowModal() override { return form_->showModal(); }

private:
    std::unique_ptr<TF_eDocContingenciaEPEC> form_;
};

} // namespace

void registrar()
{
    // Opened as a screen, the form gets no manager; each run then looks for an open one and warns
    // if there is none.
    ScreenRegistry::add(QStringLiteral("F_eDocContingenciaEPEC"), [] {
        return createForm(F_eDocContingenciaEPEC, nullptr, static_cast<U_ControleTipoDocumento::ITelaEDoc*>(nullptr));
    });
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocContingenciaEPEC::kNome),
                             api::ITF_eDocContingenciaEPEC::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& tela) {
                                 return std::unique_ptr<api::ITF_eDocContingenciaEPEC>(std::make_unique<ContingenciaEPEC>(tela));
                             }));
}

} // namespace U_eDocContingenciaEPEC
