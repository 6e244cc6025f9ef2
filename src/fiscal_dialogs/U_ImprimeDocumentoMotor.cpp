/*
 * Runs a stored document model, either as a report or as a word-processor document filled from the
 * queries kept with the model. A run drops the model's queries left on the screen, creates them
 * again as named children of it and loads their parameters from the panel. The document path then
 * writes the model to a temporary file and opens one copy per row, replacing the field marks; the
 * report path parses the template and binds a pipeline to it per query. cfg_ decides between the
 * model's own screen and a host that steps through cont. Modelo, Painel and PrintDialog1 are read
 * here but not set.
 */
#include "fiscal_dialogs/U_ImprimeDocumentoMotor.h"

#include <QDateEdit>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPrinterInfo>
#include "frame/C_Consult_Form5.h"
#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/core/Files.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/office/Office.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/Template.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace U_ImprimeDocumentoMotor {

const char* const kAdvertencia = ".:: Advertência ::.";
const char* const kAviso = ".:: Aviso ::.";
const char* const kConcluido = "Processo Concluído!";

namespace {

using plat::Variant;
using plat::db::Query;
using plat::ui::MsgType;

QString u(const char* s) { return QString::fromUtf8(s); }

// The text is stored as UTF-8, so a handler has to read what() back with fromUtf8 or the accents
// break.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

void advertencia(const QString& texto, MsgType icone = MsgType::Warning)
{
    plat::ui::messageBox(texto, u(kAdvertencia), plat::ui::Btn::Ok, icone);
}

void concluido() { plat::ui::messageBox(u(kConcluido), u(kAviso), plat::ui::Btn::Ok, MsgType::Information); }

// The model's data queries (PESQUISA null or 0), top-level first, with their master's name.
struct ConsultaModelo {
    QString nome, sql, master;
};
// Reads the query rows into plain structs, so callers can create, open or delete queries while
// they walk the result. With soTopo, rows that have a master are left out. Names are trimmed
// because they become parts of object names that are later looked up by exact match; master is
// empty for a top-level query.
std::vector<ConsultaModelo> consultasDoModelo(double id, bool soTopo)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT Q.NOME, Q.COMANDO_SQL,"),
                  QStringLiteral("       (SELECT M.NOME FROM KALVO.MODELO_DOCUMENTO_QUERY M WHERE M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER) MASTER"),
                  QStringLiteral("  FROM KALVO.MODELO_DOCUMENTO_QUERY Q"),
                  QStringLiteral(" WHERE Q.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO AND NVL(Q.PESQUISA, 0) = 0"),
                  soTopo ? QStringLiteral("   AND NVL(Q.ID_QUERY_MASTER, 0) = 0") : QString(),
                  QStringLiteral(" ORDER BY NVL(Q.ID_QUERY_MASTER, 0), Q.ID_MODELO_DOCUMENTO_QUERY")});
    q.param(QStringLiteral("ID_MODELO_DOCUMENTO")).setValue(Variant(id));
    q.open();
    std::vector<ConsultaModelo> r;
    for (q.first(); !q.eof(); q.next())
        r.push_back({q.field(QStringLiteral("NOME")).asString().trimmed(), q.field(QStringLiteral("COMANDO_SQL")).asString(),
                     q.field(QStringLiteral("MASTER")).asString().trimmed()});
    return r;
}

QString impressoraAtual() { return QPrinterInfo::defaultPrinterName(); }

} // namespace

// Returns the statement without its final semicolons, or throws unless it is one statement that
// begins with SELECT or WITH. "SELECT ';' FROM DUAL;" loses the last semicolon and passes, since
// the other one is quoted; "SELECT 1 FROM DUAL; DELETE FROM T" throws.
QString ConsultaUnica(const QString& sql, const QString& nome)
{
    QString s = sql.trimmed();
    while (s.endsWith(u';')) s.chop(1);
    s = s.trimmed();
    // A ';' outside quotes starts another statement.
    QChar aspas;
    // aspas holds the quote character that is open, or null outside quotes. A quote doubled inside
    // a text closes and reopens at once, so the state stays right after it. The value 'x' can't be
    // a quote and marks that a second statement was found.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!aspas.isNull()) {
            if (c == aspas) aspas = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspas = c;
        } else if (c == u';') {
            aspas = QChar(u'x');
            break;
        }
    }
    // The test looks at the first six characters, so an empty text, or one that opens with a
    // comment or a parenthesis, is refused as well.
    const QString inicio = s.left(6).toUpper();
    if (aspas == QChar(u'x') || (inicio != u"SELECT" && !inicio.startsWith(u"WITH")))
        falha(u("A consulta %1 do modelo não é um único comando SELECT.").arg(nome));
    return s;
}

// The result is appended to DiretorioTemp, so a name that could lead to another folder throws, as
// does an empty one. Two dots in a row are refused anywhere, which means "a..b.doc" fails while
// "a.b.doc" passes.
QString NomeArquivoSimples(const QString& nome)
{
    const QString n = nome.trimmed();
    if (n.isEmpty() || n == u"." || n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")) ||
        n.contains(QChar(0)))
        falha(u("O nome de arquivo do modelo \"%1\" não é um nome simples de arquivo.").arg(nome));
    return n;
}

// Reloads one IN list per multi-line field of the panel, keyed by the number in its kalvo_tag
// property.
void PreencheListas(QWidget* painel)
{
    for (QPlainTextEdit* m : painel->findChildren<QPlainTextEdit*>()) {
        const int chave = m->property("kalvo_tag").toInt();
        // The list is emptied first, so values of an earlier run don't stay and a blank field
        // leaves an empty list.
        U_KALVO::LimpaClausulaIn(chave);
        // Blank lines are skipped and carriage returns removed, but other spaces are kept: the
        // lines "A", "" and " B" give the two values "A" and " B".
        for (const QString& linha : m->toPlainText().split(u'\n'))
            if (!linha.trimmed().isEmpty()) U_KALVO::InsereClausulaIn(chave, Variant(QString(linha).remove(u'\r')));
    }
}

TMotorModelo::TMotorModelo(plat::ui::Form& tela, TConfiguracao configuracao) : tela_(tela), cfg_(configuracao)
{
    // The folder is kept with a final slash because file names are joined to it directly.
    DiretorioTemp = plat::files::tempFolder();
    if (!DiretorioTemp.endsWith(u'/')) DiretorioTemp += u'/';
}

TMotorModelo::~TMotorModelo() = default;

// The prefix differs by configuration. Creation, lookup and removal all go through it, so a query
// made under one prefix isn't found under the other.
QString TMotorModelo::prefixo() const
{
    return cfg_ == TConfiguracao::TelaModelo ? QStringLiteral("RBqry_") : QStringLiteral("RBspd_");
}

// Searches direct children of the screen only and gives null when there is no such query; callers
// skip that case.
plat::db::Query* TMotorModelo::consulta(const QString& nome) const
{
    return tela_.findChild<Query*>(nome, Qt::FindDirectChildrenOnly);
}

// The returned words are the ones VisualizaModelo and ImprimeModelo compare with; "NENHUM" matches
// neither and leads to their error message.
QString TMotorModelo::VerificaSoftware()
{
    switch (plat::office::configuredSoftware()) {
    case plat::office::Software::Docx: return QStringLiteral("WORD");
    case plat::office::Software::Odt: return QStringLiteral("OPENOFFICE");
    case plat::office::Software::None: break;
    }
    return QStringLiteral("NENHUM");
}

// Ends a running Word or OpenOffice session first, which also empties both copy lists, so no
// pointer to a document of the old session is left.
void TMotorModelo::IniciaWord()
{
    FinalizaOffice();
    MSWord = std::make_unique<plat::office::Application>(plat::office::Format::Docx);
    MSWord->setVisible(false);
}

// Visibility isn't set here; PreparaDocumentoOpenOffice shows the copies once they are filled,
// unless the run is a print.
void TMotorModelo::IniciaOpenOffice()
{
    FinalizaOffice();
    OpenOffice = std::make_unique<plat::office::Application>(plat::office::Format::Odt);
}

// DocWord and DocOpenOffice hold plain pointers to documents opened by the two applications, so
// they are cleared together with them. Calling it with nothing running does no harm.
void TMotorModelo::FinalizaOffice()
{
    if (MSWord) MSWord->quit();
    MSWord.reset();
    DocWord.clear();
    DocOpenOffice.clear();
    if (OpenOffice) OpenOffice->quit();
    OpenOffice.reset();
}

// Creates a query and a data source per data query of the model, both owned by the screen.
// DestroiQuerys has to run first, or a second object with the same name would make lookups
// ambiguous.
void TMotorModelo::CriaQuerys(const QString& tipo, double id)
{
    for (const ConsultaModelo& c : consultasDoModelo(id, false)) {
        auto* q = new Query(&tela_);
        // The name is set before the SQL is checked, so if ConsultaUnica throws, the query left on
        // the screen can still be found and removed by the next DestroiQuerys.
        q->setObjectName(prefixo() + c.nome);
        q->sql.setText(ConsultaUnica(c.sql, c.nome));
        auto* ds = new plat::db::DataSource(&tela_);
        ds->setObjectName(QStringLiteral("RBds_") + c.nome);
        ds->setDataSet(q);
        if (cfg_ == TConfiguracao::TelaModelo) {
            Query par;
            par.sql.assign({QStringLiteral("SELECT NOME, TIPO, VALOR_DEFAULT, NVL(PARAMETRO_INTERNO, 0) PARAMETRO_INTERNO"),
                            QStringLiteral("  FROM KALVO.MODELO_DOCUMENTO_PARAMETRO WHERE ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO")});
            par.param(QStringLiteral("ID_MODELO_DOCUMENTO")).setValue(Variant(id));
            par.open();
            // Each parameter of the statement is matched by name, ignoring case, with the model's
            // parameter rows. The type is set before the default value, and a row that fails to
            // convert is skipped without stopping the others.
            for (int i = 0; i < q->paramCount(); ++i) {
                plat::db::Param& p = q->params[i];
                for (par.first(); !par.eof(); par.next()) {
                    try {
                        if (par.field(QStringLiteral("NOME")).asString().trimmed().compare(p.name(), Qt::CaseInsensitive) != 0)
                            continue;
                        const QString t = par.field(QStringLiteral("TIPO")).asString();
                        // The type only on an exact match of its name.
                        if (t == u"Caracter") p.setDataType(plat::db::FieldType::String);
                        else if (t == u("Numérico")) p.setDataType(plat::db::FieldType::Float);
                        else if (t == u"Data") p.setDataType(plat::db::FieldType::DateTime);
                        // A parameter marked internal gets its type but no default here. For the
                        // others a null default becomes a null value, not an empty text.
                        if (par.field(QStringLiteral("PARAMETRO_INTERNO")).asString() != u"1") {
                            const plat::db::Field& v = par.field(QStringLiteral("VALOR_DEFAULT"));
                            p.setValue(v.isNull() ? Variant::null() : Variant(v.asString()));
                        }
                    } catch (const std::exception&) {
                    }
                }
            }
        } else {
            // A detail query remembers its master's name for abreDetalhe; a query without a master
            // refreshes its details whenever its current row changes.
            if (!c.master.isEmpty()) {
                q->setProperty("kalvo_master", c.master);
            } else {
                q->afterScroll = [this](plat::db::DataSet& d) { AtualizaDetalhes(d); };
            }
        }
        // Pipelines are needed by reports only. The map owns them, while they point at a query
        // owned by the screen, so they must go before that query does.
        if (tipo == u"R") {
            auto pp = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(q);
            pipelines_[QStringLiteral("RBpp_") + c.nome] = std::move(pp);
        }
    }
}

// Names are taken from the rows of the given id, so to remove the queries of a previous model it
// must be called with that model's id.
void TMotorModelo::DestroiQuerys(double id)
{
    std::vector<ConsultaModelo> cs;
    try {
        cs = consultasDoModelo(id, false);
    } catch (const std::exception&) {
        // If the list can't be read, nothing is removed and the caller goes on.
        return;
    }
    for (const ConsultaModelo& c : cs) {
        // Removal goes from user to used: the pipeline, then the data sources, then the query they
        // read from.
        pipelines_.erase(QStringLiteral("RBpp_") + c.nome);
        if (QObject* o = tela_.findChild<QObject*>(QStringLiteral("RBds_") + c.nome, Qt::FindDirectChildrenOnly)) delete o;
        // Several details may share one master; the first deletes this object and the later
        // lookups find null.
        if (!c.master.isEmpty())
            if (QObject* o = tela_.findChild<QObject*>(QStringLiteral("rbMasterDs_") + c.master, Qt::FindDirectChildrenOnly)) delete o;
        if (Query* q = consulta(prefixo() + c.nome)) delete q;
    }
}

// Copies the panel's controls into the query parameters of the same name. It does nothing for a
// host screen or without a panel, where the parameters keep the values they already have.
void TMotorModelo::AtualizaParametros(const QString& tipo, double id)
{
    if (cfg_ != TConfiguracao::TelaModelo || !Painel) return;
    for (const ConsultaModelo& c : consultasDoModelo(id, false)) {
        Query* q = consulta(prefixo() + c.nome);
        if (!q) continue;
        // Closed first, so that the next open runs with the new values.
        q->close();
        for (int i = 0; i < q->paramCount(); ++i) {
            plat::db::Param& p = q->params[i];
            QWidget* controle = Painel->findChild<QWidget*>(p.name());
            if (!controle) {
                // Fallback for names that differ only in case, such as ID_CLIENTE against
                // id_cliente; if several match, the last one found is used.
                for (QWidget* w : Painel->findChildren<QWidget*>())
                    if (w->objectName().compare(p.name(), Qt::CaseInsensitive) == 0) controle = w;
            }
            if (!controle) continue;
            // Date parameters get the chosen day at midnight. If the control isn't a date field,
            // the value set by CriaQuerys stays.
            if (p.dataType() == plat::db::FieldType::DateTime || p.dataType() == plat::db::FieldType::Date) {
                if (auto* d = qobject_cast<QDateEdit*>(controle))
                    p.setValue(Variant(plat::DateTime::fromQt(QDateTime(d->date(), QTime(0, 0)))));
            } else if (auto* e = qobject_cast<QLineEdit*>(controle)) {
                p.setAsString(e->text());
            } else if (auto* m = qobject_cast<QPlainTextEdit*>(controle)) {
                p.setAsString(m->toPlainText());
            } else if (auto* d = qobject_cast<QDateEdit*>(controle)) {
                p.setAsString(d->text());
            }
        }
    }
    // Runs after the parameters and before the callers open the queries, so the IN lists already
    // hold the current lines.
    PreencheListas(Painel);
}

// Opens a query, for a detail with the values of its master's current row. If the master is
// absent, closed or empty, the query opens with the parameters it has.
void TMotorModelo::abreDetalhe(Query& q)
{
    const QString master = q.property("kalvo_master").toString();
    if (!master.isEmpty()) {
        Query* m = consulta(prefixo() + master);
        if (m && m->active() && !m->isEmpty()) {
            // Only parameters named like a master field are overwritten. Closing here makes the
            // open below run again even if the detail was already active.
            q.close();
            for (int i = 0; i < q.paramCount(); ++i)
                if (plat::db::Field* f = m->findField(q.params[i].name())) q.params[i].setValue(f->value());
        }
    }
    if (!q.active()) q.open();
}

// Called when a master query moves to another row; reopens its details for that row. Errors are
// swallowed, so a failing detail doesn't interrupt the scroll.
void TMotorModelo::AtualizaDetalhes(plat::db::DataSet& DataSet)
{
    try {
        // The prefix is cut off to get the stored name: "RBspd_ITENS" gives "ITENS".
        const QString nome = DataSet.objectName().mid(prefixo().size());
        Query q;
        q.sql.assign({QStringLiteral("SELECT DISTINCT Q.NOME FROM KALVO.MODELO_DOCUMENTO_QUERY Q, KALVO.MODELO_DOCUMENTO_QUERY M"),
                      QStringLiteral(" WHERE M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER AND M.NOME = :NOME")});
        q.param(QStringLiteral("NOME")).setValue(Variant(nome));
        q.open();
        // The lookup goes by master name without a model id, so it may return names from other
        // models; those with no query on the screen are skipped.
        for (q.first(); !q.eof(); q.next()) {
            Query* d = consulta(prefixo() + q.field(QStringLiteral("NOME")).asString().trimmed());
            if (!d) continue;
            d->close();
            abreDetalhe(*d);
        }
    } catch (const std::exception&) {
    }
}

// Opens copy n of the file and saves the copy before it. With file "a.doc" and n = 2, copy 1 is
// saved as "a.doc1.doc" before copy 2 opens.
void TMotorModelo::AbreCopiaWord(const QString& arquivo, int n, QObject* botao)
{
    if (cfg_ == TConfiguracao::TelaModelo) {
        if (n > 0) {
            try {
                if (DocWord.at(size_t(n - 1))) DocWord[size_t(n - 1)]->saveAs(arquivo + QString::number(n - 1) + QStringLiteral(".doc"));
            } catch (const std::exception&) {
            }
        }
        if (DocWord.size() <= size_t(n)) DocWord.resize(size_t(n) + 1, nullptr);
    } else if (cont >= 2) {
        try {
            if (DocWord.at(size_t(cont - 1))) DocWord[size_t(cont - 1)]->saveAs(arquivo + QString::number(cont - 1) + QStringLiteral(".doc"));
        } catch (const std::exception&) {
        }
    }
    if (DocWord.size() <= size_t(n)) DocWord.resize(size_t(n) + 1, nullptr);
    DocWord[size_t(n)] = &MSWord->open(arquivo, n);
}

// Unlike the Word version, it doesn't save the previous copy before opening the next.
void TMotorModelo::AbreCopiaOpenOffice(const QString& arquivo, int n, QObject* botao)
{
    if (DocOpenOffice.size() <= size_t(n)) DocOpenOffice.resize(size_t(n) + 1, nullptr);
    DocOpenOffice[size_t(n)] = &OpenOffice->open(arquivo, n);
}

// Opens one copy per row of each top-level query and replaces marks such as <<NOME>> with the
// row's values. Marks are built from the field name in upper case, so they must be written that
// way in the model.
void TMotorModelo::SubstituiCampos(const QString& arquivo, const QString& software, QObject* botao, double id)
{
    const bool word = software == u"WORD";
    std::vector<plat::office::Document*>& copias = word ? DocWord : DocOpenOffice;
    const std::vector<ConsultaModelo> topo = consultasDoModelo(id, true);
    int n = 0;
    bool algumaConsulta = false;
    // Slots are counted from 0 in a run of the model's own screen, so copies of an earlier run
    // must not remain in the list.
    if (cfg_ == TConfiguracao::TelaModelo) copias.clear();
    for (const ConsultaModelo& c : topo) {
        Query* q = consulta(prefixo() + c.nome);
        if (!q) continue;
        algumaConsulta = true;
        if (cfg_ == TConfiguracao::TelaModelo) {
            if (!q->active()) q->open();
        } else {
            // A host screen has the query run again and the list reset to cont empty slots; just
            // the slot cont - 1 is then filled, so cont must be at least 1.
            q->close();
            q->open();
            copias.assign(size_t(std::max(cont, 0)), nullptr);
        }
        for (q->first(); !q->eof(); q->next()) {
            // n goes on across queries: one with 3 rows and one with 2 fill slots 0 to 4. On a
            // host screen the slot stays the same for all rows.
            const int slot = cfg_ == TConfiguracao::TelaModelo ? n++ : cont - 1;
            if (word) AbreCopiaWord(arquivo, slot, botao);
            else AbreCopiaOpenOffice(arquivo, slot, botao);
            plat::office::Document* d = copias[size_t(slot)];
            for (int f = 0; f < q->fieldCount(); ++f) {
                const plat::db::Field& campo = q->field(f);
                d->replaceAll(QStringLiteral("<<") + campo.fieldName().toUpper() + QStringLiteral(">>"), campo.asString());
            }
        }
    }
    // A model without data queries: one copy as stored.
    if (!algumaConsulta && cfg_ == TConfiguracao::TelaModelo) {
        // A query that exists but returns no rows doesn't lead here: it yields no copy at all.
        if (word) AbreCopiaWord(arquivo, 0, botao);
        else AbreCopiaOpenOffice(arquivo, 0, botao);
    }
}

// Writes the MODELO field to disk, which has to happen before a copy is opened from that path.
// Throws when no model row is set.
void TMotorModelo::preparaArquivo(const QString& arquivo)
{
    if (!Modelo) falha(u("Nenhum modelo."));
    plat::files::writeBlobToFile(Modelo->field(QStringLiteral("MODELO")).asBytes(), arquivo);
}

// Builds the filled Word copies. The model's own screen starts a new Word; a host screen must have
// called IniciaWord before, otherwise nothing happens. Errors end in a warning, so callers have to
// check DocWord themselves.
void TMotorModelo::PreparaDocumentoWord(QObject* botao, double id)
{
    if (cfg_ == TConfiguracao::TelaModelo) IniciaWord();
    if (!MSWord) return;
    try {
        // The order matters: old queries go before new ones take their names, parameters are set
        // before SubstituiCampos opens the queries, and the file exists before it is copied.
        DestroiQuerys(id);
        CriaQuerys(QStringLiteral("D"), id);
        AtualizaParametros(QStringLiteral("D"), id);
        const QString arquivo = DiretorioTemp + NomeArquivoSimples(Modelo ? Modelo->field(QStringLiteral("NOME_ARQUIVO")).asString() : QString());
        preparaArquivo(arquivo);
        SubstituiCampos(arquivo, QStringLiteral("WORD"), botao, id);
        // Word was started hidden and is shown for a preview only; for a print it stays hidden.
        if (cfg_ == TConfiguracao::TelaModelo) MSWord->setVisible(botao && botao == B_Visualiza);
    } catch (const plat::SilentAbort&) {
        // Caught ahead of the general handler, so a silent abort passes on to the caller instead
        // of turning into a warning.
        throw;
    } catch (const std::exception& e) {
        if (cfg_ == TConfiguracao::TelaModelo)
            advertencia(u("Não foi possível acessar o modelo do Microsoft Word.\r\nVerifique se existe layout do modelo cadastrado "
                          "ou se o mesmo não está sendo visualizado!"));
        else
            advertencia(QString::fromUtf8(e.what()));
    }
}

// Same steps as the Word version and the same need for a started application on a host screen,
// where the caller runs IniciaOpenOffice first.
void TMotorModelo::PreparaDocumentoOpenOffice(QObject* botao, double id)
{
    if (cfg_ == TConfiguracao::TelaModelo) IniciaOpenOffice();
    if (!OpenOffice) return;
    try {
        DestroiQuerys(id);
        CriaQuerys(QStringLiteral("D"), id);
        AtualizaParametros(QStringLiteral("D"), id);
        const QString arquivo = DiretorioTemp + NomeArquivoSimples(Modelo ? Modelo->field(QStringLiteral("NOME_ARQUIVO")).asString() : QString());
        preparaArquivo(arquivo);
        // OpenOffice is given the path with forward slashes.
        SubstituiCampos(QString(arquivo).replace(u'\\', u'/'), QStringLiteral("OPENOFFICE"), botao, id);
        // Copies not loaded hidden (for a print) are shown as they are filled.
        if (!(botao && botao == B_Imprime)) OpenOffice->show();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        advertencia(u("Não foi possível acessar o modelo do OpenOffice.\r\nVerifique se existe layout do modelo cadastrado "
                      "ou se o mesmo não está sendo visualizado!"));
    }
}

void TMotorModelo::VisualizaModelo(QObject* botao, double id, const QString& software)
{
    if (software == u"WORD") PreparaDocumentoWord(botao, id);
    else if (software == u"OPENOFFICE") PreparaDocumentoOpenOffice(botao, id);
    else
        advertencia(u("Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação do Microsoft Office ou OpenOffice"),
                    MsgType::Error);
    if (cfg_ == TConfiguracao::TelaModelo && (software == u"WORD" || software == u"OPENOFFICE")) concluido();
}

// On the model's own screen the application is closed after printing, which also drops the copies.
// A host screen keeps it open for its next document and ends it through FinalizaOffice.
void TMotorModelo::ImprimeModelo(QObject* botao, double id, const QString& software)
{
    if (software == u"WORD") ImprimeDocumentoWord(botao, id);
    else if (software == u"OPENOFFICE") ImprimeDocumentoOpenOffice(botao, id);
    else
        advertencia(u("Não existe nenhum Software necessário para visualizar o documento!\rVerifique a instalação do Microsoft Office ou OpenOffice"),
                    MsgType::Error);
    if (cfg_ == TConfiguracao::TelaModelo) FinalizaOffice();
}

void TMotorModelo::esperaSpool(const QString& impressora)
{
    plat::office::waitForSpooler(impressora);
}

// Counts the jobs of the default printer; a queue that can't be read counts as 0.
int TMotorModelo::QuantidadeJobsSpool()
{
    try {
        return plat::office::printQueue().jobs(impressoraAtual());
    } catch (const std::exception&) {
        return 0;
    }
}

void TMotorModelo::ImprimeDocumentoWord(QObject* botao, double id)
{
    PreparaDocumentoWord(botao, id);
    // The preparation reports its own errors and returns normally, so an empty list is the sign
    // that there is nothing to print.
    if (!MSWord || DocWord.empty()) return;
    try {
        if (cfg_ == TConfiguracao::TelaModelo) {
            // Cancelling the dialog ends the run without a message.
            if (!PrintDialog1 || !PrintDialog1->execute()) return;
            const QString impressora = PrintDialog1->printerName;
            for (plat::office::Document*& d : DocWord) {
                if (!d) continue;
                // A copy count of 0 or less prints one copy.
                MSWord->print(*d, impressora, std::max(PrintDialog1->copies, 1));
                // The wait comes before the close, so the document stays open while its job is
                // handed to the printer.
                esperaSpool(impressora);
                try {
                    MSWord->close(*d, true);
                } catch (const std::exception&) {
                }
                // d refers to the list entry itself, so this empties the slot and the closed
                // document isn't used again.
                d = nullptr;
            }
            concluido();
        } else {
            // A host screen prints without a dialog: one copy of the document in slot cont - 1, on
            // the default printer.
            const QString impressora = impressoraAtual();
            plat::office::Document*& d = DocWord.at(size_t(cont - 1));
            if (!d) return;
            MSWord->print(*d, impressora, 1);
            esperaSpool(impressora);
            try {
                MSWord->close(*d, true);
            } catch (const std::exception&) {
            }
            d = nullptr;
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        // A failing print ends the run without a message.
    }
}

// Prints the filled OpenOffice copies, with the dialog on the model's own screen and on the
// default printer otherwise. The documents aren't closed one by one here.
void TMotorModelo::ImprimeDocumentoOpenOffice(QObject* botao, double id)
{
    PreparaDocumentoOpenOffice(botao, id);
    if (!OpenOffice || DocOpenOffice.empty()) return;
    QString impressora;
    int copias = 1;
    if (cfg_ == TConfiguracao::TelaModelo) {
        if (!PrintDialog1 || !PrintDialog1->execute()) return;
        impressora = PrintDialog1->printerName;
        copias = PrintDialog1->copies > 0 ? PrintDialog1->copies : 1;
    } else {
        impressora = impressoraAtual();
    }
    // The try is inside the loop, so a copy that fails doesn't stop the next ones; in the Word
    // version the first failure ends the run.
    for (plat::office::Document* d : DocOpenOffice) {
        if (!d) continue;
        try {
            OpenOffice->print(*d, impressora, copias);
            esperaSpool(impressora);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    if (cfg_ == TConfiguracao::TelaModelo) concluido();
}

void TMotorModelo::NovoRelatorio(double id)
{
    CurrentReport = std::make_unique<plat::report::Report>();
}

// Builds CurrentReport ready to render. The old queries and pipelines go first and the report is
// replaced right after, so the new one starts with no binding to them.
void TMotorModelo::montaRelatorio(double id)
{
    DestroiQuerys(id);
    NovoRelatorio(id);
    CriaQuerys(QStringLiteral("R"), id);
    // The template is the model row's MODELO, named by its DESCRICAO.
    if (!Modelo) falha(u("Nenhum modelo."));
    *CurrentReport = plat::report::parseTemplate(QString::fromUtf8(Modelo->field(QStringLiteral("MODELO")).asBytes()));
    // Set after parsing, because the assignment above replaces the whole report, name included.
    CurrentReport->name = Modelo->field(QStringLiteral("DESCRICAO")).asString();
    AtualizaParametros(QStringLiteral("R"), id);
    // Top-level queries come first in this list, so they are open before their details take values
    // from them.
    for (const ConsultaModelo& c : consultasDoModelo(id, false)) {
        Query* q = consulta(prefixo() + c.nome);
        if (!q) continue;
        abreDetalhe(*q);
        auto it = pipelines_.find(QStringLiteral("RBpp_") + c.nome);
        // The report gets a plain pointer while pipelines_ keeps ownership, so the entry must stay
        // in the map until rendering is done.
        if (it != pipelines_.end()) plat::report::bindData(*CurrentReport, c.nome, it->second.get());
    }
}

void TMotorModelo::VisualizaRelatorio(double id)
{
    montaRelatorio(id);
    U_Preview::Visualiza(*CurrentReport);
}

// Builds the report again instead of reusing one from a preview, so it prints the panel's current
// values. Errors go up to the caller as exceptions.
void TMotorModelo::ImprimeRelatorio(double id)
{
    montaRelatorio(id);
    // Printing to files (the installation's setting) writes the job to its file: no printer is asked.
    QString impressora;
    if (!plat::report::printsToFile()) {
        if (!PrintDialog1 || !PrintDialog1->execute()) return;
        impressora = PrintDialog1->printerName;
    }
    QString erro;
    // printDocument reports failure by its result and erro; falha turns that into an exception
    // with the same text.
    if (!plat::report::printDocument(CurrentReport->render(), impressora, &erro)) falha(erro);
}

} // namespace U_ImprimeDocumentoMotor
