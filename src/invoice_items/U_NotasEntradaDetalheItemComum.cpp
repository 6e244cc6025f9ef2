/*
 * Reads the open invoice and the item row by field name, and gives the item editors their lookups,
 * tax-type query, search dialogs, event wiring and control builder. Reads go through findField and
 * turn a null or missing value into 0, empty text or null, so callers need no checks of their own
 * but cannot tell "absent" from "zero". Writes skip a missing column and leave it to the caller to
 * put the row in edit. Refusals leave by a silent abort, thrown as an exception, so code after
 * such a call does not run. The functions keep no state between calls; the invoice is looked up
 * again whenever it is needed.
 */
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"

#include <cmath>
#include <QGridLayout>
#include <QPointer>
#include <QTimer>
#include "frame/C_DetailGrid.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"

namespace U_NotasEntradaDetalheItemComum {

using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::Query;
using namespace plat::ui;

namespace {

// Looked up by name at each call instead of being kept, so no pointer outlives the list; the
// result can be null and CampoNota tests it.
DataSet* notaEntrada() { return plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_Nota_Entrada")); }

// Text that does not parse as a number gives 0, the same as null; a caller that must tell them
// apart needs Nulo.
double numeroDe(const Variant& v)
{
    if (v.isEmptyOrNull()) return 0;
    if (v.isNumeric()) return v.toDouble();
    double d = 0;
    return plat::tryStrToFloat(v.toString().trimmed(), d) ? d : 0;
}

// Drops the time of day, so 45000.75 and 45000.10 both become 45000. A null date becomes day 0.
double dia(const Variant& v)
{
    if (v.isEmptyOrNull()) return 0;
    return std::floor(v.toDateTime().days());
}

} // namespace

Variant CampoNota(const char* campo)
{
    // A dataset that exists but is closed reads as null too, because its fields hold no current
    // invoice.
    DataSet* n = notaEntrada();
    Field* f = n && n->active() ? n->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

double NumeroNota(const char* campo) { return numeroDe(CampoNota(campo)); }

QString TextoNota(const char* campo)
{
    const Variant v = CampoNota(campo);
    return v.isEmptyOrNull() ? QString() : v.toString().trimmed();
}

QString UfEmpresaNota()
{
    const QString uf = TextoNota("UF_EMPRESA");
    if (!uf.isEmpty()) return uf;
    // This lookup runs again at each call that finds UF_EMPRESA blank, which is why the CFOP
    // functions keep the result in a local.
    const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("UF"),
                                          QStringLiteral("CODIGO_EMPRESA"), QString(), CampoNota("CODIGO_EMPRESA"));
    return v.isEmptyOrNull() ? QString() : v.toString().trimmed();
}

bool SuframaValida(const Variant& dataReferencia)
{
    if (TextoNota("SUFRAMA").isEmpty()) return false;
    // The last day counts as valid: an invoice issued on day 45000 at 15:00 passes against a
    // validity of day 45000. A blank validity is day 0 and fails for present-day dates.
    return dia(dataReferencia) <= dia(CampoNota("DATA_VALIDADE_SUFRAMA"));
}

double Num(const DataSet& ds, const char* campo)
{
    Field* f = ds.findField(QString::fromLatin1(campo));
    return f ? numeroDe(f->value()) : 0.0;
}

// The text comes back untrimmed; code that compares situation codes or units trims it first.
QString Txt(const DataSet& ds, const char* campo)
{
    Field* f = ds.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asString() : QString();
}

// A missing column and a text of blanks both count as null here, so a true result does not prove
// that the column exists.
bool Nulo(const DataSet& ds, const char* campo)
{
    Field* f = ds.findField(QString::fromLatin1(campo));
    return !f || f->isNull() || f->asString().trimmed().isEmpty();
}

// Does not change the dataset's state: the caller must have the row in Edit or Insert before
// writing.
void Define(DataSet& ds, const char* campo, const Variant& valor)
{
    if (Field* f = ds.findField(QString::fromLatin1(campo))) f->setValue(valor);
}

void DefineNum(DataSet& ds, const char* campo, double valor) { Define(ds, campo, Variant(valor)); }

bool Editando(const DataSet* ds)
{
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

double Armazenado(const DataSet& ds, const char* campo)
{
    Field* f = ds.findField(QString::fromLatin1(campo));
    return f ? numeroDe(f->oldValue()) : 0.0;
}

// The -2 is the power of ten to round to, so 12.346 becomes 12.35.
double Centavos(double valor) { return plat::roundTo(valor, -2); }

// Scalar subqueries over DUAL bring one row even when a code is unknown, and the NVL around each
// turns a missing match into 0. The ICMS code is used by four subqueries but bound once, by name.
TiposTributacao LeTiposTributacao(const QString& icms, const QString& ipi, const QString& pisCofins)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 8732*/"),
                  QStringLiteral("       NVL((SELECT S.CODIGO_TIPO_TRIBUTACAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA S WHERE S.CODIGO_SITUACAO_TRIBUTARIA = :ICMS), 0) TIPO_ICMS,"),
                  QStringLiteral("       NVL((SELECT S.SUBSTITUICAO_TRIBUTARIA FROM KALVO_FIS.SITUACAO_TRIBUTARIA S WHERE S.CODIGO_SITUACAO_TRIBUTARIA = :ICMS), 0) ST,"),
                  QStringLiteral("       NVL((SELECT S.CODIGO_TIPO_REDUCAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA S WHERE S.CODIGO_SITUACAO_TRIBUTARIA = :ICMS), 0) REDUCAO,"),
                  QStringLiteral("       NVL((SELECT NVL(S.DIFERIMENTO, 0) FROM KALVO_FIS.SITUACAO_TRIBUTARIA S WHERE S.CODIGO_SITUACAO_TRIBUTARIA = :ICMS), 0) DIFERIMENTO,"),
                  QStringLiteral("       NVL((SELECT P.CODIGO_TIPO_TRIBUTACAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA_IPI P WHERE P.CODIGO_SITUACAO_IPI = :IPI), 0) TIPO_IPI,"),
                  QStringLiteral("       NVL((SELECT C.CODIGO_TIPO_TRIBUTACAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS C WHERE C.CODIGO_SITUACAO_PIS_COFINS = :PIS), 0) TIPO_PIS"),
                  QStringLiteral("  FROM DUAL")});
    q.param(QStringLiteral("ICMS")).setValue(Variant(icms.trimmed()));
    q.param(QStringLiteral("IPI")).setValue(Variant(ipi.trimmed()));
    q.param(QStringLiteral("PIS")).setValue(Variant(pisCofins.trimmed()));
    q.open();
    TiposTributacao t;
    if (q.isEmpty()) return t;
    t.icms = static_cast<int>(Num(q, "TIPO_ICMS"));
    t.st = static_cast<int>(Num(q, "ST"));
    t.reducao = static_cast<int>(Num(q, "REDUCAO"));
    t.diferimento = static_cast<int>(Num(q, "DIFERIMENTO"));
    t.ipi = static_cast<int>(Num(q, "TIPO_IPI"));
    t.pisCofins = static_cast<int>(Num(q, "TIPO_PIS"));
    return t;
}

void Habilita(QWidget* controle, bool habilitar)
{
    // A null control is accepted, so callers may pass members that an editor has not built.
    if (!controle) return;
    controle->setEnabled(habilitar);
    setColor(controle, colorFromName(habilitar ? QStringLiteral("clWindow") : QStringLiteral("clInactiveBorder")));
}

// Matches the database session's user to an employee's USERNAME. A user without an employee row,
// or with a null flag, is not authorized.
bool UsuarioAutorizadoAlterarNotas()
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6774*/ NVL(ALTERAR_VALOR_NOTA, 0) ALTERAR_VALOR_NOTA FROM KALVO_RH.FUNCIONARIO"),
                  QStringLiteral(" WHERE USERNAME = TRIM(USER)")});
    q.open();
    return !q.isEmpty() && Num(q, "ALTERAR_VALOR_NOTA") == 1;
}

void AplicaAutorizacao(bool autorizado, std::initializer_list<DbEdit*> edits)
{
    for (DbEdit* e : edits) {
        if (!e) continue;
        // Read-only is used here instead of disabling, so the enabled state that Habilita controls
        // is left as it was.
        e->setReadOnly(!autorizado);
        setColor(e, colorFromName(autorizado ? QStringLiteral("clWindow") : QStringLiteral("clMenu")));
    }
}

Variant Pesquisa(QWidget* edit, const QString& sql, int resultado, int padrao)
{
    if (edit) {
        // The focus moves before the dialog opens, and canFocus is asked first because the edit
        // may be disabled or on a hidden page.
        if (auto* f = dynamic_cast<Form*>(edit->window()); f && f->canFocus(edit)) f->setActiveControl(edit);
    }
    auto* dlg = C_PesquisaGlobal5::F_PesquisaGlobal5;
    // Without the dialog the result is the same null as a cancelled search, so callers handle both
    // in one way.
    if (!dlg) return Variant::null();
    return dlg->Open(sql, resultado, padrao, 1, C_PesquisaGlobal5::pgWordSearch, QString());
}

DataSet& LinhaEditada(const C_DetailGrid::TF_DetailGrid& editor)
{
    DataSet* ds = editor.linha();
    // The abort throws, so the dereference below is not reached with a null pointer.
    if (!ds) plat::abortSilently();
    return *ds;
}

void Escolhe(QWidget* edit, DataSet& ds, const QString& sql, int resultado, int padrao, const char* campo, bool comoTexto,
             const std::function<void()>& saida)
{
    const Variant v = Pesquisa(edit, sql, resultado, padrao);
    if (v.isEmptyOrNull()) return;
    // The order matters: the row must be in edit before the write, and saida comes last because
    // the exits read the chosen code back from the row.
    if (!Editando(&ds)) ds.edit();
    Define(ds, campo, comoTexto ? Variant(v.toString()) : v);
    if (saida) saida();
}

// The code is the first column, so callers ask for resultado 1; columns are counted from 1.
QString SqlBasesCredito()
{
    return QStringLiteral("SELECT /*PRG #1757*/ codigo_credito \"Código\", descricao \"Descrição\""
                          " FROM KALVO_FIS.base_credito_pis_cofins ORDER BY codigo_credito");
}

QString SqlTiposCredito()
{
    return QStringLiteral("SELECT /*PRG #1757*/ codigo_credito \"Código\", descricao \"Descrição\""
                          " FROM KALVO_FIS.tipo_credito_pis_cofins ORDER BY codigo_credito");
}

// The OPERACAO = 'E' condition matches the one the return editor's exit uses when it looks up the
// description.
QString SqlSituacoesPisCofins()
{
    return QStringLiteral("SELECT /*PRG #1757*/ codigo_situacao_pis_cofins \"Código\", descricao \"Descrição\""
                          " FROM KALVO_FIS.situacao_tributaria_pis_cofins WHERE operacao = 'E' ORDER BY codigo_situacao_pis_cofins");
}

QString SqlUnidades()
{
    return QStringLiteral("SELECT /*PRG# 6975*/ codigo_unidade_medida \"Código\", Descricao \"Unidade de Medida\""
                          " FROM KALVO_MAT.UNIDADE_MEDIDA");
}

QString SqlCfops(bool todos)
{
    QString filtro;
    if (!todos) {
        // Equal states are tested first. SP against SP lists type DE, SP against EX lists EI, and
        // SP against RJ lists FE.
        const QString ufEmpresa = UfEmpresaNota(), ufParte = TextoNota("UF_CLIENTE_FORNECEDOR");
        const char* tipo = ufEmpresa == ufParte ? "DE" : (ufParte == u"EX" ? "EI" : "FE");
        filtro = QStringLiteral(" WHERE TIPO_NATUREZA = '%1'").arg(QString::fromLatin1(tipo));
    }
    return QStringLiteral("SELECT /*PRG# 6775*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\""
                          " FROM KALVO_MAT.NATUREZA_OPERACAO%1 ORDER BY NOME").arg(filtro);
}

// Must agree with the choice in SqlCfops, or the search would offer codes that this check refuses.
// For SP against RJ, type FE passes and DE returns fora. The third test leaves EX out because the
// second has already judged it. An empty type fails one of the tests whatever the states are.
const char* ConfereEstadosCfop(const QString& tipoNatureza, const char* dentro, const char* exportacao, const char* fora)
{
    const QString ufEmpresa = UfEmpresaNota(), ufParte = TextoNota("UF_CLIENTE_FORNECEDOR");
    if (ufEmpresa == ufParte && tipoNatureza != u"DE") return dentro;
    if (ufParte == u"EX" && tipoNatureza != u"EI") return exportacao;
    if (ufEmpresa != ufParte && tipoNatureza != u"FE" && ufParte != u"EX") return fora;
    return nullptr;
}

void AoEntrar(QWidget* controle, std::function<void()> f)
{
    // Assigns the control's handler slot, so a later call for the same control and event replaces
    // the earlier handler.
    events(controle).onEnter = [f = std::move(f)](QWidget*) { f(); };
}

void AoSair(QWidget* controle, std::function<void()> f)
{
    events(controle).onExit = [f = std::move(f)](QWidget*) { f(); };
}

void AoClicar(QWidget* controle, std::function<void()> f)
{
    events(controle).onClick = [f = std::move(f)](QWidget*) { f(); };
}

void LigaCodigo(DbEdit* edit, QWidget* botao, std::function<void()> saida, std::function<void()> pesquisa)
{
    AoSair(edit, std::move(saida));
    // The button takes a copy and F3 then takes the original by move; in the reverse order the
    // button would get an emptied function.
    AoClicar(botao, pesquisa);
    LigaF3(edit, std::move(pesquisa));
}

DbEdit* Construtor::edit(QWidget* pai, const char* nome, const char* campo) const
{
    // The Qt parent owns the control, so the editor's members are plain pointers that are not
    // deleted by hand.
    auto* e = new DbEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setDataSource(fonte_);
    e->setDataField(QString::fromLatin1(campo));
    return e;
}

DbText* Construtor::texto(QWidget* pai, const char* nome, const char* campo) const
{
    auto* t = new DbText(pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setDataSource(fonte_);
    t->setDataField(QString::fromLatin1(campo));
    return t;
}

ToolButton* Construtor::botao(QWidget* pai, const char* nome)
{
    auto* b = new ToolButton(QStringLiteral("..."), pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Without a focus policy, a click on the button leaves the focus in the edit, so the edit's
    // exit checks do not run before the search opens.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void Construtor::abaPisCofins(QGridLayout* g, const AbaPisCofins& a) const
{
    // The struct is const but its members are references to the editor's pointers, so these
    // assignments fill the editor directly.
    a.base = linha(g, 0, 0, "Base de Crédito", "DBEdit49", "CODIGO_BASE_CREDITO", &a.botaoBase, "b_base_credito", &a.descricaoBase,
                   "DBText14", "DESCRICAO_BASE_CREDITO");
    a.tipo = linha(g, 1, 0, "Tipo de Crédito", "DBEdit50", "CODIGO_TIPO_CREDITO", &a.botaoTipo, "b_tipo_credito", &a.descricaoTipo,
                   "DBText15", "DESCRICAO_TIPO_CREDITO");
    a.situacao = linha(g, 2, 0, "Situação Tributária", "DBEdit51", "SITUACAO_TRIBUTARIA_PIS", &a.botaoSituacao, "b_sit_pis_cofins",
                       &a.descricaoSituacao, "DBText16", "DESCRICAO_SITUACAO_PIS_COFINS");
    a.baseCalculo = linha(g, 3, 0, "Base Cálculo", "DBEdit52", "BASE_CALCULO_PIS");
    a.aliquotaPis = linha(g, 4, 0, "Alíquota PIS %", "DBEdit53", "ALIQUOTA_PIS");
    a.valorPis = linha(g, 4, 2, "Valor PIS", "DBEdit56", "VALOR_PIS");
    a.aliquotaCofins = linha(g, 5, 0, "Alíquota COFINS %", "DBEdit54", "ALIQUOTA_COFINS");
    a.valorCofins = linha(g, 5, 2, "Valor COFINS", "DBEdit57", "VALOR_COFINS");
}

DbEdit* Construtor::linha(QGridLayout* g, int linha, int coluna, const char* rotulo, const char* nome, const char* campo,
                          ToolButton** botao, const char* nomeBotao, DbText** texto, const char* nomeTexto,
                          const char* campoTexto) const
{
    // The grid must already be installed on a widget, since the controls take that widget as their
    // parent. From coluna on, the caption, edit, button and description take consecutive columns;
    // a second edit on the same row therefore starts at column 2 and fits only without a button.
    QWidget* pai = g->parentWidget();
    g->addWidget(new Label(QString::fromUtf8(rotulo), pai), linha, coluna);
    DbEdit* e = edit(pai, nome, campo);
    g->addWidget(e, linha, coluna + 1);
    // The class name is needed in the call because the parameter botao hides the method; this->
    // does the same for texto below.
    if (botao) {
        *botao = Construtor::botao(pai, nomeBotao);
        g->addWidget(*botao, linha, coluna + 2);
    }
    if (texto) {
        *texto = this->texto(pai, nomeTexto, campoTexto);
        g->addWidget(*texto, linha, coluna + 3);
    }
    return e;
}

void LigaF3(DbEdit* edit, std::function<void()> pesquisa)
{
    events(edit).onKeyDown = [pesquisa = std::move(pesquisa)](QWidget*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) pesquisa();
    };
}

void FocaEAborta(QWidget* controle)
{
    // The control may be destroyed before the timer fires; QPointer then reads as null. The zero
    // delay lets the focus change in progress finish first, otherwise it would override this one.
    // A control on a hidden page is skipped, so callers switch to its page beforehand.
    QPointer<QWidget> alvo = controle;
    QTimer::singleShot(0, [alvo] {
        if (!alvo || !alvo->isVisible()) return;
        if (auto* f = dynamic_cast<Form*>(alvo->window()); f && f->canFocus(alvo)) f->setActiveControl(alvo);
    });
    plat::abortSilently();
}

} // namespace U_NotasEntradaDetalheItemComum
