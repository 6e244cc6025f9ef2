/*
 * Lets the user build a condition and an ordering for a list query and returns the SQL that
 * applies them. Filtro loads the query's fields and parameters and shows the dialog, whose buttons
 * append pieces of text to MemoWhere. On OK, separa cuts that text into tokens and Parser rebuilds
 * it from known columns, listed functions and bind parameters, so typed literals do not enter the
 * SQL as text. B_OKClick wraps SQL_MAINTABLE with the condition, tries it with a query that
 * returns no row, and then stores ResultCommand and ParametersValues, which belong together.
 */
#include "frame/C_FiltroGlobal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QTextCursor>
#include <QVBoxLayout>
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_FiltroGlobal {

using plat::Variant;
using plat::db::FieldType;
namespace ui = plat::ui;

namespace {

const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
const QString MensagemErroFiltro =
    QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");

// ---- the criterion parser -------------------------------------------------------------------

enum class Tk { Fim, Palavra, Nome, Texto, Numero, Simbolo };

// maiusc is filled for words alone, so a quoted name never passes for a keyword or a function. The
// default Fim makes an empty token the end mark that separa appends.
struct Token {
    Tk tipo = Tk::Fim;
    QString texto;     // word as typed, quoted name without quotes, literal value, symbol
    QString maiusc;    // words upper-cased
};

// Throws instead of returning, so callers need no return value after it. Inside a parenthesis
// tried by negacao the exception just means that the other reading is attempted; elsewhere it ends
// the parse and reaches B_OKClick.
[[noreturn]] void recusa(const QString& motivo) { throw CriterioInvalido(motivo.toStdString()); }

// Scalar functions a criterion may call; their arguments are expressions like any other.
const QStringList& funcoesPermitidas()
{
    // Compared with the upper-cased word, so a new entry must be written in capitals. A word
    // followed by "(" that is missing here is refused, even when a column has that name.
    static const QStringList f = {
        QStringLiteral("UPPER"), QStringLiteral("LOWER"), QStringLiteral("TRIM"), QStringLiteral("LTRIM"),
        QStringLiteral("RTRIM"), QStringLiteral("NVL"), QStringLiteral("COALESCE"), QStringLiteral("TO_DATE"),
        QStringLiteral("TO_CHAR"), QStringLiteral("TO_NUMBER"), QStringLiteral("TRUNC"), QStringLiteral("ROUND"),
        QStringLiteral("SUBSTR"), QStringLiteral("LENGTH"), QStringLiteral("ABS")};
    return f;
}

// Words that would reach beyond the list's own rows.
const QStringList& palavrasProibidas()
{
    // Matched against whole unquoted words: FROM is refused, FROM_X is not, and a column really
    // called FROM can still be given in double quotes.
    static const QStringList p = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("UNION"), QStringLiteral("INTERSECT"),
        QStringLiteral("MINUS"), QStringLiteral("EXISTS"), QStringLiteral("WITH"), QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("DROP"), QStringLiteral("CREATE"),
        QStringLiteral("ALTER"), QStringLiteral("BEGIN"), QStringLiteral("EXECUTE"), QStringLiteral("GRANT"),
        QStringLiteral("TRUNCATE"), QStringLiteral("MERGE"), QStringLiteral("CALL"), QStringLiteral("DECLARE")};
    return p;
}

// Cuts the text from left to right and ends the list with a Fim token. For example A >= 10.5 gives
// the word A, the symbol >=, the number 10.5 and Fim. Unclosed quotes and characters outside the
// grammar are refused here, before the parser starts.
std::vector<Token> separa(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto letra = [](QChar c) { return c.isLetter() || c == u'_'; };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        Token t;
        if (c == u'\'') {
            QString v;
            ++i;
            bool fechou = false;
            while (i < n) {
                // A doubled apostrophe stands for one inside the text: 'a''b' is stored as a'b.
                // The value is kept unescaped because it goes into a bind parameter, not into the
                // SQL.
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') { v += u'\''; i += 2; continue; }
                    ++i;
                    fechou = true;
                    break;
                }
                v += s[i++];
            }
            if (!fechou) recusa(QStringLiteral("Texto sem o apóstrofo de fechamento."));
            t.tipo = Tk::Texto;
            t.texto = v;
        } else if (c == u'"') {
            const qsizetype f = s.indexOf(u'"', i + 1);
            if (f < 0) recusa(QStringLiteral("Nome de campo sem as aspas de fechamento."));
            t.tipo = Tk::Nome;
            t.texto = s.mid(i + 1, f - i - 1);
            i = f + 1;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Takes digits with at most one point, and no exponent. In 1.2.3 the token is 1.2 and
            // .3 becomes a second number, which the parser then refuses.
            qsizetype f = i;
            bool ponto = false;
            while (f < n && (s[f].isDigit() || (s[f] == u'.' && !ponto))) {
                if (s[f] == u'.') ponto = true;
                ++f;
            }
            if (f < n && letra(s[f])) recusa(QStringLiteral("Número inválido: %1").arg(s.mid(i, f - i + 1)));
            t.tipo = Tk::Numero;
            t.texto = s.mid(i, f - i);
            i = f;
        } else if (letra(c)) {
            qsizetype f = i + 1;
            while (f < n && (letra(s[f]) || s[f].isDigit() || s[f] == u'$' || s[f] == u'#')) ++f;
            t.tipo = Tk::Palavra;
            t.texto = s.mid(i, f - i);
            t.maiusc = t.texto.toUpper();
            if (palavrasProibidas().contains(t.maiusc))
                recusa(QStringLiteral("Sub-consultas e comandos não são permitidos no critério (%1).").arg(t.texto));
            i = f;
        } else {
            // The two-character look comes first, so that <= is not split into < and =. It also
            // means that 5--3 is refused as a comment while 5 - -3 is accepted.
            const QString dois = s.mid(i, 2);
            if (dois == u"--" || dois == u"/*") recusa(QStringLiteral("Comentários não são permitidos no critério."));
            if (c == u';') recusa(QStringLiteral("O caractere ';' não é permitido no critério."));
            // The colon is kept for the names that parametro generates; a typed one would ask for
            // a value nobody supplies or clash with a parameter of the list query.
            if (c == u':') recusa(QStringLiteral("Parâmetros (':') não são permitidos no critério."));
            static const QStringList duplos = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                               QStringLiteral("!="), QStringLiteral("||")};
            t.tipo = Tk::Simbolo;
            if (duplos.contains(dois)) {
                t.texto = dois;
                i += 2;
            } else if (QStringLiteral("=<>+-*/(),").contains(c)) {
                t.texto = c;
                ++i;
            } else {
                recusa(QStringLiteral("O caractere '%1' não é permitido no critério.").arg(c));
            }
        }
        out.push_back(t);
    }
    // The end mark lets atual be read without a bounds test, since the parser steps only over
    // tokens it has matched and Fim is never stepped over.
    out.push_back(Token{});
    return out;
}

// Recursive descent, one method per level, from loosest to tightest: condicao (OR), conjuncao
// (AND), negacao, predicado, expressao, termo, primario. Each returns rebuilt SQL, and par_ fills
// in the order the literals are met. With columns VALOR and NOME and prefix FILTRO_, the text
// valor > 10 and nome like 'A%' becomes "VALOR" > :FILTRO_1 AND "NOME" LIKE :FILTRO_2, with 10 and
// A% as values.
class Parser {
public:
    Parser(std::vector<Token> toks, const QStringList& colunas, const QString& prefixo)
        : t_(std::move(toks)), colunas_(colunas), prefixo_(prefixo)
    {
    }

    // Meant for one call per Parser: it starts at the first token and moves par_ out at the end.
    // Excesso is turned into CriterioInvalido here, so callers meet one kind of refusal.
    CriterioSeguro tudo()
    {
        CriterioSeguro r;
        try {
            r.sql = condicao();
        } catch (const Excesso&) {
            recusa(QStringLiteral("O critério é complexo demais (parênteses demais)."));
        }
        // condicao stops at the first token it cannot use. Without this test the rest of A = 1 B
        // would be dropped in silence.
        if (atual().tipo != Tk::Fim) recusa(QStringLiteral("Texto inesperado no critério: %1").arg(mostra(atual())));
        r.parametros = std::move(par_);
        return r;
    }

private:
    const Token& atual() const { return t_[size_t(p_)]; }
    bool eSimbolo(const char* s) const { return atual().tipo == Tk::Simbolo && atual().texto == QLatin1String(s); }
    bool ePalavra(const char* w) const { return atual().tipo == Tk::Palavra && atual().maiusc == QLatin1String(w); }
    static QString mostra(const Token& k)
    {
        switch (k.tipo) {
        case Tk::Fim: return QStringLiteral("(fim do texto)");
        case Tk::Texto: return u'\'' + k.texto + u'\'';
        case Tk::Nome: return u'"' + k.texto + u'"';
        default: return k.texto;
        }
    }
    void espera(const char* s)
    {
        if (!eSimbolo(s)) recusa(QStringLiteral("Esperado '%1' em vez de %2.").arg(QLatin1String(s), mostra(atual())));
        ++p_;
    }

    QString condicao()
    {
        QString r = conjuncao();
        while (ePalavra("OR")) { ++p_; r += QStringLiteral(" OR ") + conjuncao(); }
        return r;
    }
    QString conjuncao()
    {
        QString r = negacao();
        while (ePalavra("AND")) { ++p_; r += QStringLiteral(" AND ") + negacao(); }
        return r;
    }
    QString negacao()
    {
        if (ePalavra("NOT")) { ++p_; return QStringLiteral("NOT ") + negacao(); }
        if (eSimbolo("(")) {
            // A parenthesised condition, or an expression in parentheses that starts a comparison.
            // Trying both ways is bounded, so that deep nesting cannot make the parse explode.
            if (++tentativas_ > MaxTentativas) throw Excesso{};
            const Profundidade nivel(*this);
            // Position and parameter count are both put back after a failed try. In (A + 1) * 2 >
            // 5 the first reading stops at ")" without a comparison, having already stored 1;
            // dropping it lets the second reading, through predicado, number the literals from
            // :FILTRO_1 again.
            const qsizetype p = p_;
            const size_t np = par_.size();
            try {
                ++p_;
                QString r = condicao();
                espera(")");
                return u'(' + r + u')';
            } catch (const CriterioInvalido&) {
                p_ = p;
                par_.resize(np);
            }
        }
        return predicado();
    }
    QString predicado()
    {
        const QString e = expressao();
        const Token& k = atual();
        static const QStringList comparacoes = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                                QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                                                QStringLiteral(">=")};
        if (k.tipo == Tk::Simbolo && comparacoes.contains(k.texto)) {
            const QString op = k.texto == u"!=" ? QStringLiteral("<>") : k.texto;
            ++p_;
            return e + u' ' + op + u' ' + expressao();
        }
        if (ePalavra("IS")) {
            ++p_;
            QString r = e + QStringLiteral(" IS ");
            if (ePalavra("NOT")) { ++p_; r += QStringLiteral("NOT "); }
            if (!ePalavra("NULL")) recusa(QStringLiteral("Esperado NULL depois de IS."));
            ++p_;
            return r + QStringLiteral("NULL");
        }
        // After an optional NOT one of LIKE, BETWEEN or IN must follow; A NOT = 1 therefore ends
        // in the refusal at the bottom.
        QString nao;
        if (ePalavra("NOT")) { ++p_; nao = QStringLiteral(" NOT"); }
        if (ePalavra("LIKE")) {
            ++p_;
            QString r = e + nao + QStringLiteral(" LIKE ") + expressao();
            if (ePalavra("ESCAPE")) { ++p_; r += QStringLiteral(" ESCAPE ") + expressao(); }
            return r;
        }
        if (ePalavra("BETWEEN")) {
            ++p_;
            QString r = e + nao + QStringLiteral(" BETWEEN ") + expressao();
            // This AND belongs to BETWEEN and is taken here, before conjuncao can see it. In A
            // BETWEEN 1 AND 5 AND B = 2 the first AND joins the limits and the second joins the
            // conditions.
            if (!ePalavra("AND")) recusa(QStringLiteral("Esperado AND em BETWEEN."));
            ++p_;
            return r + QStringLiteral(" AND ") + expressao();
        }
        if (ePalavra("IN")) {
            ++p_;
            espera("(");
            // The list needs at least one entry, and each literal gets its own parameter: IN (1,
            // 2) becomes IN (:FILTRO_1, :FILTRO_2).
            QString r = e + nao + QStringLiteral(" IN (") + expressao();
            while (eSimbolo(",")) { ++p_; r += QStringLiteral(", ") + expressao(); }
            espera(")");
            return r + u')';
        }
        recusa(QStringLiteral("Esperado um operador de comparação em vez de %1.").arg(mostra(atual())));
    }
    QString expressao()
    {
        QString r = termo();
        // The operators are copied in the order typed, without ranking * above +. The text keeps
        // its meaning because the database applies its own precedence when it reads the same
        // sequence.
        static const QStringList ops = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
                                        QStringLiteral("/"), QStringLiteral("||")};
        while (atual().tipo == Tk::Simbolo && ops.contains(atual().texto)) {
            r += u' ' + atual().texto + u' ';
            ++p_;
            r += termo();
        }
        return r;
    }
    QString termo()
    {
        if (eSimbolo("-") || eSimbolo("+")) {
            // One sign at most. It stays in the SQL and the parameter holds the bare number: -5
            // becomes -:FILTRO_1 with the value 5.
            const QString s = atual().texto;
            ++p_;
            return s + primario();
        }
        return primario();
    }
    QString primario()
    {
        const Token k = atual();
        switch (k.tipo) {
        case Tk::Fim:
            recusa(QStringLiteral("O critério termina antes do fim da condição."));
        case Tk::Texto:
            ++p_;
            return parametro(Variant(k.texto), FieldType::String);
        case Tk::Numero: {
            ++p_;
            bool ok = false;
            // Whole numbers are bound as 64-bit integers. One too large for that makes toLongLong
            // fail and falls through to the branch below, where it is bound as a double.
            if (!k.texto.contains(u'.')) {
                const qlonglong v = k.texto.toLongLong(&ok);
                if (ok) return parametro(Variant(std::int64_t(v)), FieldType::LargeInt);
            }
            const double d = k.texto.toDouble(&ok);
            if (!ok) recusa(QStringLiteral("Número inválido: %1").arg(k.texto));
            return parametro(Variant(d), FieldType::Float);
        }
        case Tk::Nome:
            ++p_;
            return coluna(k.texto, true);
        case Tk::Simbolo:
            if (k.texto == u"(") {
                const Profundidade nivel(*this);
                ++p_;
                QString r = expressao();
                espera(")");
                return u'(' + r + u')';
            }
            recusa(QStringLiteral("Texto inesperado no critério: %1").arg(mostra(k)));
        case Tk::Palavra:
            break;
        }
        ++p_;
        // A following "(" decides between function and column. The argument list may be empty, and
        // how many arguments a function takes is left to the database.
        if (eSimbolo("(")) {
            if (!funcoesPermitidas().contains(k.maiusc))
                recusa(QStringLiteral("A função %1 não é permitida no critério.").arg(k.texto));
            ++p_;
            QString r = k.maiusc + u'(';
            if (!eSimbolo(")")) {
                r += expressao();
                while (eSimbolo(",")) { ++p_; r += QStringLiteral(", ") + expressao(); }
            }
            espera(")");
            return r + u')';
        }
        // These two words are taken before the columns are searched, so a column with such a name
        // must be typed in double quotes.
        if (k.maiusc == u"NULL") return QStringLiteral("NULL");
        if (k.maiusc == u"SYSDATE") return QStringLiteral("SYSDATE");
        return coluna(k.texto, false);
    }
    QString coluna(const QString& nome, bool entreAspas)
    {
        // What goes into the SQL is the spelling from colunas_, not the typed one: nome comes out
        // as "NOME" when the list has NOME. Case is ignored for quoted names too, and of two
        // columns that differ by case alone the first one wins.
        for (const QString& c : colunas_) {
            const bool igual = entreAspas ? c.compare(nome, Qt::CaseInsensitive) == 0 && !c.contains(u'"')
                                          : c.compare(nome, Qt::CaseInsensitive) == 0;
            if (igual) return u'"' + c + u'"';
        }
        recusa(QStringLiteral("%1 não é um campo disponível.").arg(entreAspas ? u'"' + nome + u'"' : nome));
    }
    QString parametro(const Variant& v, FieldType tipo)
    {
        ParametroFiltro p;
        // Numbering follows the size of par_, which is why a failed try must shrink it again. With
        // two stored, the next name is FILTRO_3; the colon is added for the SQL alone.
        p.nome = prefixo_ + QString::number(par_.size() + 1);
        p.valor = v;
        p.tipo = tipo;
        par_.push_back(p);
        return u':' + p.nome;
    }

    // Not a CriterioInvalido, so the catch in negacao does not swallow it: passing a limit ends
    // the whole parse instead of starting another try.
    struct Excesso {};
    static constexpr int MaxTentativas = 20000;
    static constexpr int MaxProfundidade = 64;
    // Counts open parentheses for the lifetime of the object, so the count also drops when an
    // exception unwinds a level. The 65th nested level throws.
    struct Profundidade {
        explicit Profundidade(Parser& p) : p_(p) { if (++p_.profundidade_ > MaxProfundidade) throw Excesso{}; }
        ~Profundidade() { --p_.profundidade_; }
        Parser& p_;
    };
    int tentativas_ = 0;
    int profundidade_ = 0;

    std::vector<Token> t_;
    QStringList colunas_;
    QString prefixo_;
    qsizetype p_ = 0;
    std::vector<ParametroFiltro> par_;
};

bool emBranco(const QString& s) { return s.trimmed().isEmpty(); }

// Writes a literal the way separa reads it back: a'b becomes 'a''b', which the tokenizer turns
// into a'b again.
QString textoSql(const QString& v)
{
    QString s = v;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

bool terminaComDesc(const QString& item)
{
    return item.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive);
}

} // namespace

// Blank text is no error: it gives empty SQL and no parameters, which B_OKClick takes as no
// condition. The prefix must not begin the name of a parameter the list query already has.
CriterioSeguro ParseCriterio(const QString& criterio, const QStringList& colunas, const QString& prefixo)
{
    if (emBranco(criterio)) return {};
    Parser p(separa(criterio), colunas, prefixo);
    return p.tudo();
}

// Quotes an item that is empty or holds a comma, a quote or a character up to code 32, and doubles
// inner quotes. NOME and DATA desc give NOME,"DATA desc".
QString CommaText(const QStringList& items)
{
    QStringList out;
    for (const QString& it : items) {
        bool aspas = it.isEmpty();
        for (QChar c : it)
            if (c.unicode() <= 32 || c == u',' || c == u'"') aspas = true;
        if (!aspas) {
            out << it;
            continue;
        }
        QString q = it;
        q.replace(u'"', QStringLiteral("\"\""));
        out << u'"' + q + u'"';
    }
    return out.join(u',');
}

// Reverses CommaText. A,,B gives three items with an empty one in the middle, while a comma at the
// very end adds none, because the loop stops once the text is used up.
QStringList FromCommaText(const QString& text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text[i].unicode() <= 32) ++i;
        if (i >= n) break;
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') { item += u'"'; i += 2; continue; }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            while (i < n && text[i] != u',') ++i;
        } else {
            // Unquoted: up to the comma, so that "NOME desc" typed bare keeps its direction.
            while (i < n && text[i] != u',') item += text[i++];
            item = item.trimmed();
        }
        out << item;
        if (i < n && text[i] == u',') ++i;
    }
    return out;
}

// Turns comma text into an ORDER BY list: NOME,"DATA desc" becomes NOME,"DATA" desc.
QString FormataOrdenacao(const QString& commaText)
{
    QString s = commaText.trimmed();
    // "NAME desc" travels quoted because of its space: the quote closes the name instead.
    s.replace(QStringLiteral(" desc\""), QStringLiteral("\" desc"), Qt::CaseInsensitive);
    return s;
}

// ---- the dialog -----------------------------------------------------------------------------

TF_FiltroGlobal::TF_FiltroGlobal(QWidget* owner, const QString& name) : ui::Form(owner, name)
{
    setObjectName(name);
    setCaption(QStringLiteral("Filtro"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::FormPosition::ScreenCenter);
    resize(560, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_OK = ToolBar1->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = ToolBar1->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    layout->addWidget(ToolBar1);

    PageControl1 = new ui::PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);

    // Criterion page.
    TabSheet1 = PageControl1->addSheet(QStringLiteral("TabSheet1"), QStringLiteral("Critério de Seleção"));
    auto* g1 = new QGridLayout(TabSheet1);
    g1->addWidget(new ui::Label(QStringLiteral("Campos disponíveis"), TabSheet1), 0, 0);
    ListFieldWhere = new QListWidget(TabSheet1);
    ListFieldWhere->setObjectName(QStringLiteral("ListFieldWhere"));
    g1->addWidget(ListFieldWhere, 1, 0, 2, 1);
    GroupBox1 = new ui::GroupBox(QStringLiteral("Operadores"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* ops = new QGridLayout(GroupBox1);
    auto botao = [&](const QString& nome, const QString& caption, const QString& hint, int row, int col) {
        auto* b = new ui::ToolButton(caption, GroupBox1);
        b->setObjectName(nome);
        b->setHint(hint.isEmpty() ? QString(caption).remove(u'&') : hint);
        ops->addWidget(b, row, col);
        return b;
    };
    SpeedButton3 = botao(QStringLiteral("SpeedButton3"), QStringLiteral("="), QStringLiteral("Igual"), 0, 0);
    SpeedButton6 = botao(QStringLiteral("SpeedButton6"), QStringLiteral("<>"), QStringLiteral("Diferente"), 0, 1);
    SpeedButton14 = botao(QStringLiteral("SpeedButton14"), QStringLiteral("<"), QStringLiteral("Menor"), 0, 2);
    SpeedButton16 = botao(QStringLiteral("SpeedButton16"), QStringLiteral(">"), QStringLiteral("Maior"), 0, 3);
    SpeedButton13 = botao(QStringLiteral("SpeedButton13"), QStringLiteral("<="), QStringLiteral("Menor ou Igual"), 1, 0);
    SpeedButton15 = botao(QStringLiteral("SpeedButton15"), QStringLiteral(">="), QStringLiteral("Maior ou Igual"), 1, 1);
    SpeedButton9 = botao(QStringLiteral("SpeedButton9"), QStringLiteral("E"), {}, 1, 2);
    SpeedButton8 = botao(QStringLiteral("SpeedButton8"), QStringLiteral("OU"), {}, 1, 3);
    SpeedButton7 = botao(QStringLiteral("SpeedButton7"), QStringLiteral("Iniciado por"), {}, 2, 0);
    SpeedButton11 = botao(QStringLiteral("SpeedButton11"), QStringLiteral("Contendo"), {}, 2, 1);
    SpeedButton10 = botao(QStringLiteral("SpeedButton10"), QStringLiteral("Finalizado por"), {}, 2, 2);
    SpeedButton12 = botao(QStringLiteral("SpeedButton12"), QStringLiteral("Período"), {}, 2, 3);
    SpeedButton4 = botao(QStringLiteral("SpeedButton4"), QStringLiteral("("), QStringLiteral("Abre Parênteses"), 3, 0);
    SpeedButton5 = botao(QStringLiteral("SpeedButton5"), QStringLiteral(")"), QStringLiteral("Fecha Parênteses"), 3, 1);
    SpeedButton1 = botao(QStringLiteral("SpeedButton1"), QStringLiteral("&Limpar"), {}, 3, 2);
    SpeedButton2 = botao(QStringLiteral("SpeedButton2"), QStringLiteral("&Restaurar"), {}, 3, 3);
    g1->addWidget(GroupBox1, 1, 1);
    g1->addWidget(new ui::Label(QStringLiteral("Critério"), TabSheet1), 3, 0, 1, 2);
    MemoWhere = new ui::Memo(TabSheet1);
    MemoWhere->setObjectName(QStringLiteral("MemoWhere"));
    g1->addWidget(MemoWhere, 4, 0, 1, 2);

    // Ordering page.
    TabSheet2 = PageControl1->addSheet(QStringLiteral("TabSheet2"), QStringLiteral("Classificação"));
    auto* g2 = new QGridLayout(TabSheet2);
    g2->addWidget(new ui::Label(QStringLiteral("Campos disponíveis"), TabSheet2), 0, 0);
    g2->addWidget(new ui::Label(QStringLiteral("Classificar por"), TabSheet2), 0, 2);
    ListFieldOrder = new QListWidget(TabSheet2);
    ListFieldOrder->setObjectName(QStringLiteral("ListFieldOrder"));
    g2->addWidget(ListFieldOrder, 1, 0, 4, 1);
    B_adiciona = new ui::Button(QStringLiteral("&Adiciona >>"), TabSheet2);
    B_adiciona->setObjectName(QStringLiteral("B_adiciona"));
    B_Remove = new ui::Button(QStringLiteral("<< &Remove"), TabSheet2);
    B_Remove->setObjectName(QStringLiteral("B_Remove"));
    ckDesc = new ui::CheckBox(QStringLiteral("Decrescente"), TabSheet2);
    ckDesc->setObjectName(QStringLiteral("ckDesc"));
    g2->addWidget(B_adiciona, 1, 1);
    g2->addWidget(B_Remove, 2, 1);
    g2->addWidget(ckDesc, 3, 1);
    ListFieldOrderSelect = new QListWidget(TabSheet2);
    ListFieldOrderSelect->setObjectName(QStringLiteral("ListFieldOrderSelect"));
    g2->addWidget(ListFieldOrderSelect, 1, 2, 4, 1);

    Query1 = new plat::db::Query(this);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->databaseName = QStringLiteral("Data_Base");

    // fn runs at the click, not here, so it sees the field selected at that moment. It returns an
    // empty text when the user gives no value, and then nothing is appended.
    auto acrescentaAo = [this](ui::ToolButton* b, std::function<QString()> fn) {
        ui::events(b).onClick = [this, fn](QWidget*) { acrescenta(fn()); };
    };
    acrescentaAo(SpeedButton3, [this] { return Expressao(QStringLiteral("Valor igual a"), QStringLiteral("=")); });
    acrescentaAo(SpeedButton6, [this] { return Expressao(QStringLiteral("Diferente de"), QStringLiteral("<>")); });
    acrescentaAo(SpeedButton14, [this] { return Expressao(QStringLiteral("Menor que"), QStringLiteral("<")); });
    acrescentaAo(SpeedButton16, [this] { return Expressao(QStringLiteral("Maior que"), QStringLiteral(">")); });
    acrescentaAo(SpeedButton13, [this] { return Expressao(QStringLiteral("Menor ou igual a"), QStringLiteral("<=")); });
    acrescentaAo(SpeedButton15, [this] { return Expressao(QStringLiteral("Maior ou igual a"), QStringLiteral(">=")); });
    acrescentaAo(SpeedButton7, [this] { return ExpressaoLike(1); });
    acrescentaAo(SpeedButton11, [this] { return ExpressaoLike(2); });
    acrescentaAo(SpeedButton10, [this] { return ExpressaoLike(3); });
    acrescentaAo(SpeedButton9, [] { return QStringLiteral(" AND "); });
    acrescentaAo(SpeedButton8, [] { return QStringLiteral(" OR "); });
    acrescentaAo(SpeedButton4, [] { return QStringLiteral(" ( "); });
    acrescentaAo(SpeedButton5, [] { return QStringLiteral(" ) "); });
    ui::events(SpeedButton12).onClick = [this](QWidget*) { Periodo(); };
    ui::events(SpeedButton1).onClick = [this](QWidget*) { MemoWhere->clear(); };
    ui::events(SpeedButton2).onClick = [this](QWidget*) { MemoWhere->setPlainText(StrWhere); };
    ui::events(B_adiciona).onClick = [this](QWidget*) { B_adicionaClick(); };
    ui::events(B_Remove).onClick = [this](QWidget*) { B_RemoveClick(); };
    connect(ListFieldOrder, &QListWidget::itemDoubleClicked, this,
            ui::guarded(this, [this](QListWidgetItem*) { B_adicionaClick(); }));
    connect(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this,
            ui::guarded(this, [this](QListWidgetItem*) { B_RemoveClick(); }));
    ui::events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    ui::events(B_Cancela).onClick = [this](QWidget*) { B_CancelaClick(); };
}

TF_FiltroGlobal::~TF_FiltroGlobal() = default;

QString TF_FiltroGlobal::Criterio() const { return MemoWhere->toPlainText(); }
void TF_FiltroGlobal::SetCriterio(const QString& texto) { MemoWhere->setPlainText(texto); }

QString TF_FiltroGlobal::Ordenacao() const
{
    QStringList items;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) items << ListFieldOrderSelect->item(i)->text();
    return CommaText(items);
}

// Call it before Filtro, which leaves the fields chosen here out of the available list; this
// method does not update ListFieldOrder itself.
void TF_FiltroGlobal::SetOrdenacao(const QString& commaText)
{
    ListFieldOrderSelect->clear();
    ListFieldOrderSelect->addItems(FromCommaText(commaText));
}

void TF_FiltroGlobal::acrescenta(const QString& texto)
{
    if (texto.isEmpty()) return;
    QTextCursor c = MemoWhere->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(texto);
    MemoWhere->setTextCursor(c);
}

QString TF_FiltroGlobal::campoSelecionado() const
{
    QListWidgetItem* it = ListFieldWhere->currentItem();
    return it && it->isSelected() ? it->text() : QString();
}

// Writes a typed value as the criterion text needs it, by the type of the selected field: text is
// quoted, a date becomes a TO_DATE call, which the parser allows, and the rest goes as typed apart
// from a decimal comma. Without a field the type is Unknown and the value passes unchanged.
QString TF_FiltroGlobal::formataValor(const QString& valor) const
{
    plat::db::Field* f = MTable ? MTable->findField(campoSelecionado()) : nullptr;
    const FieldType t = f ? f->dataType() : FieldType::Unknown;
    if (t == FieldType::String || t == FieldType::Memo) return textoSql(valor);
    if (t == FieldType::DateTime || t == FieldType::Date) {
        plat::DateTime d;
        if (!plat::DateTime::tryParse(valor.trimmed(), QStringLiteral("dd/mm/yyyy"), d)) {
            ui::messageDlg(QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"), ui::MsgType::Error, ui::Btn::Ok);
            plat::abortSilently();
        }
        return QStringLiteral("TO_DATE('") + d.format(QStringLiteral("dd/mm/yyyy")) + QStringLiteral("', 'DD-MM-YYYY')");
    }
    // Numbers go as typed; a decimal comma becomes the point the SQL reads.
    static const QRegularExpression decimalComVirgula(QStringLiteral("^\\s*[+-]?\\d+,\\d+\\s*$"));
    // 1,5 becomes 1.5, because the tokenizer reads a comma as a separator. Only a plain number
    // with one comma matches, so 1.234,5 stays as typed.
    if (plat::db::isNumericType(t) && decimalComVirgula.match(valor).hasMatch()) return QString(valor).replace(u',', u'.').trimmed();
    return valor;
}

QString TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador)
{
    const QString valor = ui::inputBox(titulo, QString(), QString());
    const QString campo = campoSelecionado();
    if (campo.isEmpty()) {
        ui::messageDlg(QStringLiteral("Selecione um campo disponível!"), ui::MsgType::Error, ui::Btn::Ok);
        return {};
    }
    if (valor.isEmpty()) return {};
    // The field VALOR with <= and 10 gives "VALOR" <= 10, and the leading space keeps it apart
    // from the text already in the memo.
    return QStringLiteral(" \"") + campo + QStringLiteral("\" ") + operador.trimmed() + u' ' + formataValor(valor);
}

QString TF_FiltroGlobal::ExpressaoLike(int opcao)
{
    const QString campo = campoSelecionado();
    if (campo.isEmpty()) throw std::runtime_error("Nenhum campo foi selecionado !");
    const QString titulo = opcao == 1 ? QStringLiteral("Iniciado por")
                         : opcao == 2 ? QStringLiteral("Contendo")
                                      : QStringLiteral("Finalizado por");
    const QString valor = ui::inputBox(titulo, QString(), QString()).trimmed();
    if (valor.isEmpty()) return {};
    // opcao places the wildcard: ab becomes ab% for 1, %ab% for 2 and %ab for 3. The pattern is
    // written as text whatever the type of the field is.
    const QString padrao = opcao == 1 ? valor + u'%' : opcao == 2 ? u'%' + valor + u'%' : u'%' + valor;
    return u'"' + campo + QStringLiteral("\" like ") + textoSql(padrao);
}

void TF_FiltroGlobal::Periodo()
{
    const QString campo = campoSelecionado();
    if (campo.isEmpty()) {
        ui::messageDlg(QStringLiteral("Selecione um campo disponível!"), ui::MsgType::Error, ui::Btn::Ok);
        return;
    }
    const QString inicial = ui::inputBox(QStringLiteral("Valor Inicial"), QString(), QString());
    const QString final_ = ui::inputBox(QStringLiteral("Valor Final"), QString(), QString());
    // Both values are formatted before anything is appended, so a refused second date leaves the
    // memo untouched. The values 1 and 5 for VALOR give "VALOR" BETWEEN 1 AND 5.
    const QString a = formataValor(inicial);
    const QString b = formataValor(final_);
    acrescenta(QStringLiteral(" \"") + campo + QStringLiteral("\" BETWEEN ") + a + QStringLiteral(" AND ") + b);
}

void TF_FiltroGlobal::B_adicionaClick()
{
    QListWidgetItem* it = ListFieldOrder->currentItem();
    if (!it || !it->isSelected()) return;
    // The name is copied first because the item is deleted next: takeItem hands its ownership to
    // the caller. Leaving the available list keeps a field from being chosen twice.
    const QString campo = it->text();
    delete ListFieldOrder->takeItem(ListFieldOrder->row(it));
    ListFieldOrderSelect->addItem(ckDesc->isChecked() ? campo + QStringLiteral(" desc") : campo);
}

void TF_FiltroGlobal::B_RemoveClick()
{
    QListWidgetItem* it = ListFieldOrderSelect->currentItem();
    if (!it || !it->isSelected()) return;
    QString campo = it->text();
    delete ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(it));
    if (terminaComDesc(campo)) campo.chop(5);
    ListFieldOrder->addItem(campo);
    ListFieldOrder->sortItems();
}

// Prepares the dialog for one query and returns the SQL to use: ResultCommand after OK, the
// query's current text after Cancel. With Oculto the OK step runs without showing the dialog. The
// SQL of the query is not changed here; applying the result and ParametersValues is left to the
// caller. MTable keeps pointing to the query, which must therefore outlive the use of the dialog.
QString TF_FiltroGlobal::Filtro(plat::db::Query& MainTable, bool Oculto)
{
    MTable = &MainTable;
    ParametersValues.clear();
    // Only the parameters of the SQL being filtered: those of an earlier criterion go with it.
    const QStringList usados = plat::db::parseParamNames(SQL_MAINTABLE);
    for (int i = 0; i < MainTable.paramCount(); ++i) {
        const plat::db::Param& p = MainTable.params[i];
        if (!SQL_MAINTABLE.isEmpty() && !usados.contains(p.name(), Qt::CaseInsensitive)) continue;
        ParametersValues.push_back({p.value(), p.name(), p.dataType()});
    }
    // Marks where the list query's own parameters end; B_OKClick takes that many from the front
    // and adds the criterion's after them.
    ParametersCount = int(ParametersValues.size());

    QStringList campos = MainTable.fieldNames();
    campos.sort(Qt::CaseInsensitive);
    ListFieldWhere->clear();
    ListFieldWhere->addItems(campos);
    QStringList escolhidos;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i) escolhidos << ListFieldOrderSelect->item(i)->text();
    ListFieldOrder->clear();
    for (const QString& c : campos)
        if (!escolhidos.contains(c) && !escolhidos.contains(c + QStringLiteral(" desc"))) ListFieldOrder->addItem(c);

    StrWhere = MemoWhere->toPlainText();
    if (Oculto) {
        B_OKClick();
        return ResultCommand;
    }
    if (showModal() == ui::Result::Ok) return ResultCommand;
    return MainTable.sql.text();
}

// Checks, builds, tries and only then publishes. The order matters: a failure at an earlier step
// leaves ResultCommand, ParametersValues and ParametersCount as they were, so the user can correct
// the text and press OK again.
void TF_FiltroGlobal::B_OKClick()
{
    const QStringList campos = MTable ? MTable->fieldNames() : QStringList();
    // The list query's own parameters stay; the criterion's literals get names none of them has.
    std::vector<ParametroFiltro> proprios(ParametersValues.begin(), ParametersValues.begin() + ParametersCount);
    // If the list query already has FILTRO_1, the prefix becomes FILTRO_X_ and the names are
    // checked again. The loop ends because the prefix grows until it is longer than any name it
    // could match.
    QString prefixo = QStringLiteral("FILTRO_");
    for (bool livre = false; !livre;) {
        livre = true;
        for (const ParametroFiltro& p : proprios)
            if (p.nome.startsWith(prefixo, Qt::CaseInsensitive)) livre = false;
        if (!livre) prefixo += QStringLiteral("X_");
    }

    const auto falha = [](const QString& motivo) {
        ui::messageDlg(MensagemErroFiltro + motivo, ui::MsgType::Error, ui::Btn::Ok);
        plat::abortSilently();
    };

    CriterioSeguro criterio;
    QString ordem;
    try {
        criterio = ParseCriterio(MemoWhere->toPlainText(), campos, prefixo);
        QStringList itens;
        for (int i = 0; i < ListFieldOrderSelect->count(); ++i) {
            const QString item = ListFieldOrderSelect->item(i)->text();
            // Column names cannot be bound as parameters and the ordering is written into the SQL,
            // so each name must match a field of the query. The match ignores case.
            const QString nome = terminaComDesc(item) ? item.chopped(5) : item;
            bool conhecido = false;
            for (const QString& c : campos)
                if (c.compare(nome, Qt::CaseInsensitive) == 0 && !c.contains(u'"')) conhecido = true;
            if (!conhecido) throw CriterioInvalido(QStringLiteral("%1 não é um campo disponível para a classificação.").arg(nome).toStdString());
            itens << item;
        }
        if (!itens.isEmpty()) ordem = FormataOrdenacao(CommaText(itens));
    } catch (const CriterioInvalido& e) {
        falha(QString::fromStdString(e.what()));
    }

    const QString m = criterio.sql;
    const QString e = CONDICAO_EXTRA;
    QString c;
    // The brackets keep an OR inside its own part: A OR B with the extra condition E gives (A OR
    // B) AND (E). Without them AND would bind first, and rows matching A alone would appear
    // whether or not E holds.
    if (!emBranco(m) && !emBranco(e)) c = u'(' + m + QStringLiteral(") AND (") + e + u')';
    else if (!emBranco(m)) c = u'(' + m + u')';
    else if (!emBranco(e)) c = u'(' + e + u')';
    c = c.trimmed();

    // Wrapping the list's SQL as a subquery lets the condition name its result columns, calculated
    // ones included, and leaves any WHERE or GROUP BY inside it untouched.
    const QString base = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral(") X");
    const QString ordemSql = ordem.isEmpty() ? QString() : MarcadorOrderBy + QStringLiteral(" order by ") + ordem;
    const QString resultado = base + (c.isEmpty() ? QString() : QStringLiteral(" where ") + c) + ordemSql;
    // 1 = 0 makes the trial return no row, while the database still has to accept the syntax, the
    // names and the parameters. It is the same SQL otherwise, ordering included.
    const QString teste = base + (c.isEmpty() ? QStringLiteral(" where 1 = 0") : QStringLiteral(" where ") + c + QStringLiteral(" and 1 = 0")) + ordemSql;

    std::vector<ParametroFiltro> todos = proprios;
    todos.insert(todos.end(), criterio.parametros.begin(), criterio.parametros.end());
    try {
        Query1->close();
        Query1->sql.setText(teste);
        for (const ParametroFiltro& p : todos)
            if (plat::db::Param* q = Query1->params.find(p.nome)) {
                q->setValue(p.valor);
                q->setDataType(p.tipo);
            }
        Query1->open();
        Query1->close();
    } catch (const plat::SilentAbort&) {
        // Caught ahead of the general handler, so that a silent abort passes on and is not shown
        // as a database error.
        throw;
    } catch (const std::exception& ex) {
        Query1->close();
        falha(ui::errorText(ex));
    }

    // Reached only when the trial has opened. ParametersCount now covers the criterion's values
    // too; the next Filtro call sets it again from the query.
    ResultCommand = resultado;
    ParametersValues = std::move(todos);
    ParametersCount = int(ParametersValues.size());
    if (isModal()) setModalResult(ui::Result::Ok);
}

void TF_FiltroGlobal::B_CancelaClick() { setModalResult(ui::Result::Cancel); }

} // namespace C_FiltroGlobal
