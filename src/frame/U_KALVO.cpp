/*
 * Gives the screens one-row database look-ups, helpers that check and edit SQL text, audit
 * logging, access key validation and a reversible text scrambler. The database look-ups go through
 * consultaLinha, which binds the values, opens a query of its own and returns either what a reader
 * function takes from the first row or a given default. Table, column and sequence names and SQL
 * pieces passed in as arguments cannot be bound, so they are checked before they are joined into a
 * look-up. The two log routines share auditaAcao, which decides whether a row is written at all.
 */
#include "frame/U_KALVO.h"

#include <cstdlib>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include "frame/Rotinas.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace U_KALVO {

// While this is false, auditaAcao() answers no and neither log routine writes a row.
bool ExisteTelaLista = false;

namespace {

using plat::ConversionError;
using plat::DateTime;
using plat::Variant;
using plat::VarType;
using plat::db::FieldType;
using plat::db::Query;

const QString CRLF = QStringLiteral("\r\n");

// ---- Names written into SQL ----

bool inicioIdentificador(QChar c)
{
    // Compares with ASCII ranges on purpose: QChar::isLetter() would also accept accented letters.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool parteIdentificador(QChar c)
{
    // Digits, $ and # are allowed here but not as the first character, so "A1" passes and "1A"
    // does not.
    return inicioIdentificador(c) || (c >= u'0' && c <= u'9') || c == u'$' || c == u'#';
}

// NAME or SCHEMA.NAME (or SCHEMA.PACKAGE.NAME when partes is 3).
bool ehIdentificador(const QString& nome, int partes)
{
    // split() keeps empty parts, so "", ".A" and "A..B" each yield an empty part and are refused
    // below.
    const QStringList lista = nome.split(u'.');
    // partes is an upper limit: with 2, both NAME and SCHEMA.NAME pass, and A.B.C is refused.
    if (lista.size() > partes) return false;
    for (const QString& p : lista) {
        if (p.isEmpty() || !inicioIdentificador(p[0])) return false;
        for (QChar c : p)
            if (!parteIdentificador(c)) return false;
    }
    return true;
}

void exigeIdentificador(const QString& nome, const char* papel, int partes = 2)
{
    // The check ignores blanks around the name but does not remove them from the caller's text. A
    // caller that needs the bare name has to trim it again, as LeConfiguracao does for its field.
    if (!ehIdentificador(nome.trimmed(), partes))
        throw NomeInvalido(QStringLiteral("Nome de %1 inválido: '%2'").arg(QLatin1String(papel), nome)
                               .toStdString());
}

// A table list as the calling code writes it: "SCHEMA.TABLE", each one optionally followed by
// an alias, separated by commas ("kalvo_fis.pais, kalvo_fis.empresa e").
void exigeListaTabelas(const QString& tabelas)
{
    bool valida = true;
    for (const QString& item : tabelas.split(u',')) {
        // simplified() reduces runs of blanks to one, so the item " kalvo_fis.empresa  e" gives a
        // table and an alias. Three words, as in "t as e", are refused, and so is the empty item
        // in "a,,b". The alias may not contain a dot.
        const QStringList partes = item.simplified().split(u' ', Qt::SkipEmptyParts);
        valida = valida && !partes.isEmpty() && partes.size() <= 2 && ehIdentificador(partes[0], 2) &&
                 (partes.size() == 1 || ehIdentificador(partes[1], 1));
    }
    if (!valida)
        throw NomeInvalido(QStringLiteral("Nome de tabela inválido: '%1'").arg(tabelas).toStdString());
}

// A piece of SQL written by the calling code (fields, expressions, conditions): literals and
// quoted names closed, parentheses balanced, and nothing that would end the statement or open
// a comment outside a literal.
void exigeTrechoSql(const QString& trecho, const char* erro)
{
    // Scans character by character with two pieces of state, the parenthesis depth and the open
    // quote. Inside quotes only the matching quote counts, so "f(')')" is balanced and ';' within
    // a literal is accepted.
    int nivel = 0;
    QChar aspa;   // the quote of the text literal or quoted name being read
    bool valida = !trecho.trimmed().isEmpty();
    for (qsizetype i = 0; i < trecho.size() && valida; ++i) {
        const QChar c = trecho[i];
        // The last character is paired with a null QChar, so a single '-' at the end is not taken
        // for a comment.
        const QChar prox = i + 1 < trecho.size() ? trecho[i + 1] : QChar();
        if (!aspa.isNull()) {
            if (c == aspa) aspa = QChar();   // a doubled quote reopens at once
            continue;
        }
        // The depth is tested at each closing parenthesis and not just at the end: "a) or (b" ends
        // at depth 0 but is refused when it drops to -1.
        if (c == u'\'' || c == u'"') aspa = c;
        else if (c == u'(') ++nivel;
        else if (c == u')') valida = --nivel >= 0;
        else if (c == u';') valida = false;
        else if ((c == u'-' && prox == u'-') || (c == u'/' && prox == u'*') || (c == u'*' && prox == u'/'))
            valida = false;
    }
    // A quote still open or a depth other than 0 would let the piece swallow or unbalance the SQL
    // that follows it.
    if (!valida || !aspa.isNull() || nivel != 0)
        throw NomeInvalido(QStringLiteral("%1: '%2'").arg(QString::fromUtf8(erro), trecho).toStdString());
}

// The block names of AtivaTrechosSQL end up inside comment markers.
void exigeNomeTrecho(const QString& nome)
{
    // A '*' or '/' in the name could form or break the comment markers built around it, and a line
    // break would split a marker over two lines.
    bool valido = !nome.isEmpty();
    for (QChar c : nome)
        if (c == u'*' || c == u'/' || c == u'\n' || c == u'\r') valido = false;
    if (!valido)
        throw NomeInvalido(QStringLiteral("Nome de trecho inválido: '%1'").arg(nome).toStdString());
}

// Only the blank and the control characters count as blanks, as the old Trim did.
QString apara(const QString& s)
{
    // Cuts codes 0 to 32 from both ends. Unlike QString::trimmed(), it keeps a non-breaking space
    // (code 160). A text made of blanks alone gives an empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}

// ---- The one-row look-up ----

// A value bound to a parameter of a look-up, with the type it travels as (Unknown: the value's
// own type).
struct Vinculo {
    QString nome;
    Variant valor;
    FieldType tipo = FieldType::Unknown;
};

Vinculo comoTexto(const QString& nome, const QString& valor) { return {nome, Variant(valor), FieldType::String}; }
Vinculo comoNumero(const QString& nome, double valor) { return {nome, Variant(valor), FieldType::Float}; }
// Drops the time of day, so the value is bound as a plain date; comoDataHora keeps the time.
Vinculo comoData(const QString& nome, DateTime valor) { return {nome, Variant(valor.datePart()), FieldType::Date}; }
Vinculo comoDataHora(const QString& nome, DateTime valor) { return {nome, Variant(valor), FieldType::DateTime}; }

// Every look-up of this unit: its own query on "Data_Base" with the SQL lines and the bound
// values, opened; `le` reads the first row, `semLinha` is the result when no row comes back.
// The query is freed before returning, also when anything fails.
template <class T, class Le>
T consultaLinha(const QStringList& sql, const std::vector<Vinculo>& vinculos, T semLinha, Le&& le)
{
    // The query is local to the call, so the reader must return a value that does not refer to it.
    // Binding follows the complete SQL text, because the parameters are looked up by the names in
    // it.
    Query q;
    q.sql.beginUpdate();
    for (const QString& linha : sql) q.sql.add(linha);
    q.sql.endUpdate();
    for (const Vinculo& v : vinculos) {
        plat::db::Param& p = q.param(v.nome);
        // The type is set before the value; a binding left Unknown skips this and lets the
        // parameter follow the value itself.
        if (v.tipo != FieldType::Unknown) p.setDataType(v.tipo);
        p.setValue(v.valor);
    }
    q.open();
    // An empty result is not an error: the caller's default comes back and the reader is not
    // called. Readers therefore may rely on a current row.
    if (q.isEmpty()) return semLinha;
    return le(q);
}

Variant primeiroValor(Query& q) { return q.field(0).value(); }
QString primeiroTexto(Query& q) { return q.field(0).asString(); }
int primeiroInteiro(Query& q) { return q.field(0).asInteger(); }
// Used with a default of false for existence tests: a returned row means true, whatever its
// columns hold.
bool existe(Query&) { return true; }

// The SELECT of the look-ups by key. Names, fields and conditions are the calling code's; the
// key is bound as ":1" and every other parameter the text names must come with a value.
QStringList montaBusca(const QString& tabela, const QString& campos, const QString& campoChave,
                       const QString& condicaoExtra, const std::vector<ValorCondicao>& valores)
{
    // The pieces are checked before the statement is put together, since after joining them a bad
    // piece could no longer be told from the rest.
    exigeListaTabelas(tabela);
    exigeTrechoSql(campos, "Campo inválido");
    exigeIdentificador(campoChave, "campo chave");
    if (!condicaoExtra.isEmpty()) exigeTrechoSql(condicaoExtra, "Condição inválida");
    // For example, table kalvo_fin.cliente, field uf and key codigo_cliente give "SELECT uf FROM
    // kalvo_fin.cliente WHERE codigo_cliente = :1".
    QStringList sql{"SELECT " + campos + " FROM " + tabela + " WHERE " + campoChave + " = :1"};
    // The parentheses keep an OR inside the condition from escaping the key test: "a = 1 OR b = 2"
    // still applies only to rows with the requested key.
    if (!condicaoExtra.isEmpty()) sql << "AND (" + condicaoExtra + ")";
    // Names are read from the finished text, so parameters used in the field list count as well as
    // those in the condition.
    const QStringList nomes = plat::db::parseParamNames(sql.join(u'\n'));
    auto valorDe = [&](const QString& nome) {
        for (const ValorCondicao& v : valores)
            if (v.nome.compare(nome, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Names and values must match in both directions, ignoring case. This loop refuses a parameter
    // without a value; the next one refuses a value whose name the text does not use, which
    // catches a misspelt name. The name "1" is reserved for the key.
    for (const QString& nome : nomes)
        if (nome != u"1" && !valorDe(nome))
            throw NomeInvalido(QStringLiteral("Parâmetro sem valor na busca: '%1'").arg(nome).toStdString());
    for (const ValorCondicao& v : valores)
        if (v.nome == u"1" || !nomes.contains(v.nome, Qt::CaseInsensitive))
            throw NomeInvalido(QStringLiteral("Parâmetro que a busca não usa: '%1'").arg(v.nome).toStdString());
    return sql;
}

std::vector<Vinculo> vinculosBusca(Vinculo chave, const std::vector<ValorCondicao>& valores)
{
    // The key goes first. The condition values are added without a type, so they travel as the
    // type of their own Variant.
    std::vector<Vinculo> r{std::move(chave)};
    for (const ValorCondicao& v : valores) r.push_back({v.nome, v.valor});
    return r;
}

// ---- The scrambler's key ----

QString primeiraLinha(const QString& caminho, bool obrigatorio)
{
    QFile f(caminho);
    // Only a missing optional file gives an empty result. A file that exists but cannot be opened
    // raises the error even when it is optional.
    if (!f.exists() && !obrigatorio) return {};
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Não foi possível ler o arquivo da chave de cifra: " + caminho.toStdString());
    QString linha = QString::fromUtf8(f.readLine());
    while (linha.endsWith(u'\n') || linha.endsWith(u'\r')) linha.chop(1);
    return linha;
}

// The installation's fixed key: 47 characters of codes 1 to 255.
QString chaveInstalacao()
{
    QString chave;
    // The first source that is set and not empty decides, and the later ones are not consulted,
    // even if its content then proves invalid. A file named by the variable must exist, while the
    // one in the home folder may be absent and then leads to the "not configured" error.
    if (const char* v = std::getenv("KALVO_CIFRA_CHAVE"); v && *v) {
        chave = QString::fromUtf8(v);
    } else if (const char* f = std::getenv("KALVO_CIFRA_CHAVE_FILE"); f && *f) {
        chave = primeiraLinha(QString::fromUtf8(f), true);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        chave = primeiraLinha(QString::fromUtf8(home) + QStringLiteral("/.config/kalvo/cifra-chave"), false);
    }
    if (chave.isEmpty())
        throw std::runtime_error("A chave de cifra da instalação não está configurada "
                                 "(KALVO_CIFRA_CHAVE, KALVO_CIFRA_CHAVE_FILE ou ~/.config/kalvo/cifra-chave).");
    // size() counts characters after UTF-8 decoding, not bytes, so an accented letter counts as
    // one. The range of 1 to 255 lets each character act as a one-byte code in CifraTexto.
    bool valida = chave.size() == 47;
    for (QChar c : chave)
        if (c.unicode() < 1 || c.unicode() > 255) valida = false;
    if (!valida)   // the key itself is never put into the message
        throw std::runtime_error("A chave de cifra da instalação deve ter 47 caracteres de códigos 1 a 255.");
    return chave;
}

int valorHex(QChar c)
{
    if (c >= u'0' && c <= u'9') return c.unicode() - '0';
    if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
    if (c >= u'a' && c <= u'f') return c.unicode() - 'a' + 10;
    // Zero is a valid digit, so -1 marks a character that is not hexadecimal.
    return -1;
}

int parHex(const QString& texto, qsizetype i)
{
    // Reads positions i and i + 1, so the caller must ensure that both exist; CifraTexto does so
    // by refusing odd lengths. "3F" gives 3 * 16 + 15 = 63.
    const int a = valorHex(texto[i]), b = valorHex(texto[i + 1]);
    if (a < 0 || b < 0)
        throw ConversionError("CifraTexto: o texto cifrado contém caracteres que não são hexadecimais");
    return a * 16 + b;
}

} // namespace

// ---- Who and where ----

QString UsuarioAtual()
{
    return consultaLinha({QStringLiteral("SELECT USER FROM DUAL")}, {}, QString(), primeiroTexto);
}

int CodigoUsuario()
{
    return consultaLinha({QStringLiteral("SELECT UID CODIGO_USER FROM DUAL")}, {}, 0, primeiroInteiro);
}

Variant EmpresaAtual()
{
    return consultaLinha({QStringLiteral("select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual")}, {},
                         Variant::null(), [](Query& q) {
                             // A null company stays null and does not pass through asInteger(), so
                             // callers can tell "no company" from a number.
                             return q.field(0).isNull() ? Variant::null() : Variant(q.field(0).asInteger());
                         });
}

Variant EmpresaNotaEntrada()
{
    // Reads the company from the data set of the open entry invoice screen and not from the
    // database. A data set that is missing or closed, or that lacks the field, gives null.
    plat::db::DataSet* n = plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_Nota_Entrada"));
    plat::db::Field* f = n && n->active() ? n->findField(QStringLiteral("CODIGO_EMPRESA")) : nullptr;
    return f ? f->value() : Variant::null();
}

QString ObjetosDoUsuario()
{
    // Returns only SQL text with a single column, which fits inside an IN (...) condition. USER is
    // evaluated when the caller's statement runs.
    return QStringLiteral("SELECT OCF.CODIGO_OBJETO_CUSTO FROM KALVO_GER.OBJETO_CUSTO_FUNCIONARIO OCF"
                          " INNER JOIN KALVO_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO"
                          " WHERE FU.USERNAME = USER");
}

QString ContaDaEmpresa(const QString& alias, const QString& empresa)
{
    // Both arguments are pasted in as SQL, so empresa may be a parameter such as ":emp". It
    // appears twice: the row belongs to the company itself, or to a company that has a branch with
    // that code. The two-argument arg() fills the markers in one pass, so a '%' in alias is not
    // expanded again.
    return QStringLiteral("(%1.CODIGO_EMPRESA = %2 OR %1.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM KALVO_FIS.FILIAL FI"
                          " WHERE FI.CODIGO_FILIAL = %2))")
        .arg(alias, empresa);
}

QString NomeEmpresa(double empresa)
{
    // Zero and negative codes stand for all companies and do not reach the database. An unknown
    // positive code gives an empty name.
    if (empresa <= 0) return QStringLiteral("<Todas>");
    return consultaLinha({QStringLiteral("select RAZAO_SOCIAL NOME from KALVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")},
                         {comoNumero(QStringLiteral("empresa"), empresa)}, QString(), primeiroTexto)
        .toUpper();
}

std::unique_ptr<QImage> LogotipoEmpresa()
{
    try {
        return consultaLinha({QStringLiteral("SELECT LOGOTIPO FROM KALVO_FIS.EMPRESA"),
                              QStringLiteral(" WHERE CODIGO_EMPRESA = KALVO.PKG_KALVO.GET_EMPRESA")},
                             {}, std::unique_ptr<QImage>(), [](Query& q) -> std::unique_ptr<QImage> {
                                 // A null column and bytes that QImage cannot decode both end as a
                                 // null pointer, like a missing row, so callers have one case to
                                 // test. Otherwise the caller owns the image.
                                 if (q.field(0).isNull()) return nullptr;
                                 auto imagem = std::make_unique<QImage>();
                                 if (!imagem->loadFromData(q.field(0).asBytes())) return nullptr;
                                 return imagem;
                             });
    } catch (...) {
        // A missing logo never stops a report: every failure means "no logo".
        return nullptr;
    }
}

QString NomeInstalacao()
{
    // min() without a GROUP BY returns one row even for an empty table, so that case arrives as a
    // null name and not as a missing row.
    return consultaLinha({QStringLiteral("select UPPER(min(name)) NAME from KALVO.parameters")}, {}, QString(),
                         primeiroTexto);
}

DateTime DataHoraServidor()
{
    return consultaLinha({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")}, {}, DateTime(),
                         [](Query& q) { return q.field(0).asDateTime(); });
}

// ---- Look-ups and configuration ----

Variant BuscaCampo(const QString& tabela, const QString& campo, const QString& campoChave,
                   const QString& condicaoExtra, const Variant& valorChave,
                   const std::vector<ValorCondicao>& valoresCondicao)
{
    // Throws NomeInvalido before any query is created if a name, a piece of SQL or the set of
    // parameters does not fit.
    const QStringList sql = montaBusca(tabela, campo, campoChave, condicaoExtra, valoresCondicao);
    // The key travels as its text (null and empty as the empty text, which matches nothing),
    // converted to the key column's type. Fractions and dates are written with the library's
    // settings ("1,5", "dd/mm/yyyy"), which only these settings read back: the text is handed
    // over as the number or date it stands for.
    Vinculo chave{QStringLiteral("1"), Variant(valorChave.isEmptyOrNull() ? QString() : valorChave.toString()),
                  FieldType::String};
    // A date key is declared DateTime and a fractional number Float. Ordinal numbers and texts
    // remain String, so the key 7 is bound as the text "7".
    if (valorChave.type() == VarType::DateTime) chave.tipo = FieldType::DateTime;
    else if (valorChave.isNumeric() && !valorChave.isOrdinal()) chave.tipo = FieldType::Float;
    // The result is null both when no row matches and when the column itself is null, so the
    // caller cannot tell the two apart.
    return consultaLinha(sql, vinculosBusca(chave, valoresCondicao), Variant::null(), primeiroValor);
}

std::unique_ptr<plat::db::Params> BuscaRegistro(const QString& tabela, const QString& campos,
                                                const QString& campoChave,
                                                const QString& condicaoExtra,
                                                const Variant& valorChave,
                                                const std::vector<ValorCondicao>& valoresCondicao)
{
    const QStringList sql = montaBusca(tabela, campos, campoChave, condicaoExtra, valoresCondicao);
    // Unlike BuscaCampo, the key is bound with the type of its own Variant. The result is null
    // when no row matches.
    return consultaLinha(sql, vinculosBusca({QStringLiteral("1"), valorChave}, valoresCondicao),
                         std::unique_ptr<plat::db::Params>(), [](Query& q) {
                             // The row is copied into Params that the caller owns, because the
                             // query is freed when the look-up returns.
                             auto registro = std::make_unique<plat::db::Params>();
                             for (int i = 0; i < q.fieldCount(); ++i) {
                                 const plat::db::Field& f = q.field(i);
                                 plat::db::Param& p = registro->add(f.fieldName(), f.dataType(),
                                                                    plat::db::ParamType::InputOutput);
                                 // The parameter keeps the column's data type but receives the
                                 // value in its text form.
                                 p.setValue(Variant(f.asString()));
                             }
                             return registro;
                         });
}

Variant LeConfiguracao(const QString& coluna)
{
    // With a limit of one part, a dotted name is refused and only a plain column of the
    // configuration table can be read.
    exigeIdentificador(coluna, "coluna", 1);
    // The field is looked up by the trimmed name, since the check above also accepts blanks around
    // it.
    return consultaLinha({"SELECT " + coluna + " FROM KALVO.CONFIG_KALVO"}, {}, Variant::null(),
                         [&](Query& q) { return q.field(coluna.trimmed()).value(); });
}

double ProximoSequencial(const QString& sequencia)
{
    const QString nome = sequencia.trimmed();
    // Built in advance so that a malformed name and a failed query raise the same message, which
    // callers can treat alike.
    const std::runtime_error naoExiste(("Sequence " + nome + " não existe!").toStdString());
    // A name that is not a sequence's never reaches the SQL; it fails like a missing one.
    if (!ehIdentificador(nome, 2)) throw naoExiste;
    try {
        // Each successful call uses up a number of the sequence, and a rollback does not return
        // it, so gaps are normal.
        return consultaLinha({"SELECT " + nome + ".NEXTVAL SEQUENCIAL FROM DUAL"}, {}, 0.0,
                             [](Query& q) { return q.field(QStringLiteral("SEQUENCIAL")).asFloat(); });
    } catch (const std::exception&) {
        // Any std::exception from the query becomes this message, whatever its cause was.
        throw naoExiste;
    }
}

// ---- SQL routines ----

Query& AbreQuery(std::unique_ptr<Query>& query, const QString& sql)
{
    // The old query is freed before the new one is opened, and the pointer is set only after
    // open() succeeds. If opening fails, the caller is left with a null pointer and not with a
    // closed query. The returned reference lives as long as the caller's pointer keeps this
    // object.
    query.reset();
    auto q = std::make_unique<Query>();
    q->databaseName = QStringLiteral("data_base");
    q->sql.setText(sql);
    q->open();
    query = std::move(q);
    return *query;
}

void SubstituiNoSQL(Query& query, const QString& antigo, const QString& novo)
{
    // Replaces within each line separately, so a search text that spans a line break finds
    // nothing. The match is case-sensitive, and the query receives the edited lines in a single
    // assignment.
    QStringList linhas = query.sql.lines();
    for (QString& l : linhas) l = SubstituiTexto(l, antigo, novo);
    query.sql.assign(linhas);
}

void AtivaTrechosSQL(Query& query, const QStringList& nomes, bool ativar)
{
    // Works on a copy and writes it back after the last name. An invalid name further down the
    // list therefore throws before the query has been changed.
    QString texto = query.sql.text();
    for (const QString& nome : nomes) {
        exigeNomeTrecho(nome);
        const QString inicioAtivo = "/*" + nome + "(I)*/", fimAtivo = "/*" + nome + "(F)*/";
        const QString inicioInativo = "/*" + nome + "(R)", fimInativo = nome + "(R)*/";
        const QString& abre = ativar ? inicioInativo : inicioAtivo;
        const QString& fecha = ativar ? fimInativo : fimAtivo;
        const QString& novaAbertura = ativar ? inicioAtivo : inicioInativo;
        const QString& novoFecho = ativar ? fimAtivo : fimInativo;
        // Blocks in order; a closing marker counts only after its opening marker, and the
        // search goes on behind the block just switched, so every block is switched once.
        qsizetype desde = 0;
        for (;;) {
            const qsizetype a = texto.indexOf(abre, desde);
            if (a < 0) break;
            // Searching starts behind the opening marker, so its own text cannot be taken for the
            // closing one. An opening marker without a closing one ends the work on this name and
            // stays as it is.
            const qsizetype f = texto.indexOf(fecha, a + abre.size());
            if (f < 0) break;
            const qsizetype fim = f + fecha.size();
            QString bloco = texto.mid(a, fim - a);
            bloco.replace(abre, novaAbertura);
            bloco.replace(fecha, novoFecho);
            if (ativar) bloco.replace(QStringLiteral("::"), QStringLiteral(":"));
            else bloco.replace(QStringLiteral(":"), QStringLiteral("::"));
            texto = texto.left(a) + bloco + texto.mid(fim);
            // Uses the length of the new block, because the markers and colons may have made it
            // longer or shorter than the old one.
            desde = a + bloco.size();
        }
    }
    query.sql.setText(texto);
}

void LimpaClausulaIn(int chave)
{
    // Removes all rows stored under this key, whichever of the value columns they fill.
    Query q;
    q.sql.add(QStringLiteral("DELETE KALVO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.param(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int chave, const Variant& valor)
{
    QString coluna;
    // The type of the value selects the column that receives it. A type not listed, null among
    // them, raises the error before a query is created, so nothing is inserted.
    switch (valor.type()) {
    case VarType::SmallInt: case VarType::Integer: case VarType::Single: case VarType::Double:
    case VarType::Currency: case VarType::Byte:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case VarType::DateTime:
        coluna = QStringLiteral("DATA )");
        break;
    case VarType::String:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw std::runtime_error("Tipo de dado inválido!");
    }
    Query q;
    q.sql.beginUpdate();
    q.sql.add(QStringLiteral("INSERT INTO KALVO.CLAUSULA_IN ( CHAVE , "));
    q.sql.add(coluna);
    q.sql.add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.sql.endUpdate();
    q.param(QStringLiteral("CHAVE")).setAsInteger(chave);
    // The value's text form, converted back by its column's type.
    plat::db::Param& dados = q.param(QStringLiteral("DADOS"));
    // The numeric types accepted above all travel as Float, including the integer ones.
    dados.setDataType(valor.type() == VarType::DateTime ? FieldType::DateTime
                      : valor.type() == VarType::String ? FieldType::String : FieldType::Float);
    dados.setValue(Variant(valor.toString()));
    q.execSql();
}

bool RegistroAlterado(const plat::db::DataSet* query)
{
    // A data set that is missing, closed or empty has nothing that could be lost, so it counts as
    // unchanged.
    if (!query || !query->active() || query->isEmpty()) return false;
    const auto estado = query->state();
    for (int i = 0; i < query->fieldCount(); ++i) {
        const plat::db::Field& f = query->field(i);
        if (f.isCalculated()) continue;   // no stored value to compare with
        if (f.dataType() == FieldType::Blob || f.dataType() == FieldType::Memo) {
            // Long fields rely on their modified flag, which avoids comparing their contents. They
            // are tested in every state, while the other fields are looked at only during Edit or
            // Insert.
            if (f.modified()) return true;
        } else if (estado == plat::db::DataSetState::Edit) {
            // Compares the text forms, so a field that was changed and then typed back to its old
            // value does not count as altered.
            if (f.newValue().toString() != f.oldValue().toString()) return true;
        } else if (estado == plat::db::DataSetState::Insert) {
            // A new record has no old values to compare with, so one field with a value is enough.
            // This includes values the program filled in and the user did not type.
            if (!f.isNull()) return true;
        }
    }
    return false;
}

// ---- Audit and errors ----

namespace {

// Whether an action is audited: the log is on (ativa_log_auditoria 0), the user is not the
// schema owner and a list screen exists.
bool auditaAcao()
{
    const Variant ativa = LeConfiguracao(QStringLiteral("ativa_log_auditoria"));
    double valor = 1;
    // An empty setting, and likewise one that is not a number, turns the audit off. Only a value
    // equal to 0 lets the check go on.
    if (ativa.isEmptyOrNull()) return false;
    try {
        valor = ativa.toDouble();
    } catch (const ConversionError&) {
        return false;
    }
    if (valor != 0) return false;
    // The user is queried last, when the setting has already passed, which saves a query while the
    // audit is off.
    return UsuarioAtual() != u"KALVO" && ExisteTelaLista;
}

void insereLogAcao(const QString& observacao, const QString& acao, const QString& nomeForm, bool propria)
{
    Query q;
    q.sql.beginUpdate();
    // The propria form is a PL/SQL block that commits and ignores database errors inside it. The
    // commit also ends the transaction the session has open at that moment. The plain insert
    // leaves both the commit and the errors to the caller. Both use the same three parameter
    // names, so the binding below serves either one.
    if (propria) {
        for (const char* linha : {"begin",
                                  " begin",
                                  "  insert into KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)",
                                  "    values (USER, sysdate, :form, :action, :log ); ",
                                  "  commit;",
                                  " EXCEPTION WHEN others THEN",
                                  "   null;",
                                  " end;",
                                  "end;"})
            q.sql.add(QString::fromUtf8(linha));
    } else {
        q.sql.add(QStringLiteral("insert into KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"));
        q.sql.add(QStringLiteral("  values (USER, sysdate, :form, :action, :log)"));
    }
    q.sql.endUpdate();
    q.param(QStringLiteral("form")).setAsString(nomeForm);
    q.param(QStringLiteral("action")).setAsString(acao);
    q.param(QStringLiteral("log")).setAsString(observacao);
    q.execSql();
}

} // namespace

void GravaLogAcao(const QString& observacao, const QString& acao, const QString& nomeForm)
{
    // For use where the entry should be stored at once.
    if (auditaAcao()) insereLogAcao(observacao, acao, nomeForm, true);
}

void GravaLogAcaoNaTransacao(const QString& observacao, const QString& acao, const QString& nomeForm)
{
    // The entry is saved or undone together with the caller's own changes, and a failed insert
    // reaches the caller.
    if (auditaAcao()) insereLogAcao(observacao, acao, nomeForm, false);
}

QString TraduzMensagemErro(const QString& texto)
{
    const QString traducao =
        consultaLinha({QStringLiteral("select kalvo.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual")},
                      {comoTexto(QStringLiteral("mensagem"), texto)}, QString(), primeiroTexto);
    // A translation that is empty or made of blanks falls back to the original text, so the user
    // does not face an empty message.
    return apara(traducao).isEmpty() ? texto : traducao;
}

// ---- Text and value routines ----

QString SubstituiTexto(const QString& texto, const QString& antigo, const QString& novo)
{
    // QString::replace() with an empty search text would insert novo between all characters, so
    // this case returns the text as it is.
    if (antigo.isEmpty()) return texto;
    QString r = texto;
    return r.replace(antigo, novo, Qt::CaseSensitive);
}

QString JuntaLinhas(const QString& texto) { return Rotinas::JuntaLinhas(texto); }

QStringList SeparaTexto(const QString& texto, const QString& delimitadores)
{
    QString t = texto;
    // Line breaks are removed first and do not separate parts, even when they are listed in
    // delimitadores: "a\nb" is read as "ab".
    t.remove(u'\r');
    t.remove(u'\n');
    QStringList partes;
    if (t.isEmpty()) return partes;
    QString atual;
    for (QChar c : t) {
        // Each character of delimitadores is a separator by itself. With ";", the text "a;;b"
        // gives "a", "" and "b".
        if (delimitadores.contains(c)) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    // The rest after the last separator is added even when empty, so "a;" gives two parts. Only a
    // text that is empty after the line breaks are removed gives none.
    partes << atual;
    return partes;
}

Variant VarIIf(const Variant& condicao, const Variant& valorSeVerdadeiro, const Variant& valorSeFalso)
{
    // Both values are ordinary arguments and have been evaluated before the choice is made, so
    // neither may depend on the condition for being valid.
    return condicao.toBool() ? valorSeVerdadeiro : valorSeFalso;
}

QString NomeMes(int mes)
{
    static const char* const nomes[] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho",
                                        "Julho", "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"};
    // Months count from 1, while the table counts from 0; anything outside 1 to 12 gives an empty
    // name.
    if (mes < 1 || mes > 12) return {};
    return QString::fromUtf8(nomes[mes - 1]);
}

// ---- Fiscal and business look-ups ----

void ValidaChaveAcesso(const QString& chave, int codigoUF, const QString& cnpjCpf, DateTime dataEmissao,
                       int modelo, int serie, int numero, const QString& cnpjCpfAlternativo,
                       QString& divergencias)
{
    // The result comes back through this argument, and empty means that no difference was found.
    // Length and check digit each end the check when wrong, since the positions read below make
    // sense only in an intact key.
    divergencias.clear();
    if (chave.size() != 44) {
        divergencias = QStringLiteral("Chave de Acesso deve possuir 44 dígitos") + CRLF;
        return;
    }
    // The last digit must equal the modulo 11 digit computed over the first 43.
    if (Rotinas::DigitoModulo11(chave.left(43), 9, false) != chave.mid(43, 1)) {
        divergencias = QStringLiteral("Chave de Acesso Inválida!") + CRLF;
        return;
    }
    // Without a document number only the length and the check digit are verified.
    if (cnpjCpf.isEmpty()) return;

    // Positions count from 1: parte(7, 14) reads from index 6. As read below, 1-2 hold the state,
    // 3-4 the year, 5-6 the month, 7-20 the issuer, 21-22 the model, 23-25 the series and 26-34
    // the number.
    auto parte = [&](int posicao, int tamanho) { return chave.mid(posicao - 1, tamanho); };
    auto inteiro = [&](int posicao, int tamanho) { return plat::strToInt(parte(posicao, tamanho)); };
    QString r;
    auto diverge = [&](bool difere, const char* mensagem) {
        // Differences are collected and do not stop the check, so the user sees them together.
        if (difere) r += QString::fromUtf8(mensagem) + CRLF;
    };

    diverge(inteiro(1, 2) != codigoUF, "   Estado inválido");
    // For an invoice issued in March 2024 the key must hold "24" at position 3 and "03" at
    // position 5.
    diverge(parte(5, 2) != dataEmissao.format(QStringLiteral("mm")), "   Mês Inválido");
    diverge(parte(3, 2) != dataEmissao.format(QStringLiteral("yy")), "   Ano Inválido");

    // The issuer is checked only against a typed alternative: without one the key may carry
    // another issuer, as in the entry invoice a company issues itself for cattle bought from
    // rural producers. The series 890 to 899 (issued by the tax authority's own application)
    // carry another issuer as well and are exempt.
    const QString emitente = parte(7, 14);
    bool serieIsenta = false;
    std::int64_t serieChave = 0;
    // A series that is not a number leaves the exemption off; 895 turns it on.
    if (plat::tryStrToInt64(parte(23, 3), serieChave)) serieIsenta = serieChave >= 890 && serieChave <= 899;
    // The difference is reported only if an alternative was given and the issuer matches neither
    // number. cnpjCpf is padded with zeros to 14 digits first, while the alternative is compared
    // as given and so needs its 14 digits.
    diverge(emitente != Rotinas::ZerosEsquerda(cnpjCpf, 14) && !cnpjCpfAlternativo.isEmpty() &&
                emitente != cnpjCpfAlternativo && !serieIsenta,
            "   CNPJ/CPF inválido");

    diverge(inteiro(21, 2) != modelo, "   Modelo inválido");
    diverge(inteiro(23, 3) != serie, "   Série inválida");
    diverge(inteiro(26, 9) != numero, "   Número inválido");

    if (!r.isEmpty())
        divergencias = QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") + CRLF +
                       r + QStringLiteral("Por Favor Corrija a Informação e Tente Novamente!");
}

bool BoletoHomologado(const QString& descricaoConta, bool avisa, double contaCorrente, double especieCobranca)
{
    // A row for this pair of charge type and account is the approval; its contents are not read.
    if (consultaLinha({QStringLiteral("select id_especie_cobranca, sequencial_conta_corrente"),
                       QStringLiteral("  from kalvo_fin.homologacao_boleto"),
                       QStringLiteral(" where id_especie_cobranca = :id_especie_cobranca"),
                       QStringLiteral("   and sequencial_conta_corrente = :sequencial_conta_corrente")},
                      {comoNumero(QStringLiteral("id_especie_cobranca"), especieCobranca),
                       comoNumero(QStringLiteral("sequencial_conta_corrente"), contaCorrente)},
                      false, existe))
        return true;
    // avisa controls only the message. The result is false either way, so a caller that passes
    // false has to inform the user itself.
    if (avisa)
        plat::ui::messageBox(
            QStringLiteral("ATENÇÃO: Não está homologada a impressão de boleto para a conta ") + descricaoConta +
                QStringLiteral(", espécie de cobrança ") + plat::formatFloat(QStringLiteral("00000"), especieCobranca) +
                QStringLiteral("  e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!"),
            QStringLiteral(".:: Advertência ::."), plat::ui::Btn::Ok, plat::ui::MsgType::Warning);
    return false;
}

void VerificaPermissaoFaturarCTe()
{
    // No employee row reads as 0: refused.
    const int permitido = consultaLinha({QStringLiteral("Select nvl(cte_permitir_faturar,1) cte_permitir_faturar"),
                                         QStringLiteral("  from kalvo_rh.funcionario"),
                                         QStringLiteral(" where username = TRIM(User) ")},
                                        {}, 0, primeiroInteiro);
    // nvl() turns an unset permission into 1, so an employee is refused only by an explicit 0, or
    // by having no row at all.
    if (permitido != 0) return;
    plat::ui::messageDlg(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de "
                                        "Funcionário aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"),
                         plat::ui::MsgType::Warning, plat::ui::Btn::Ok);
    plat::abortSilently();
}

int EntidadeAtiva(double idEntidade)
{
    // An unknown entity gives 0, the same result as a stored 0.
    return consultaLinha({QStringLiteral("select ativa from kalvo_ven.entidade"),
                          QStringLiteral("where id_entidade = :id_entidade")},
                         {comoNumero(QStringLiteral("id_entidade"), idEntidade)}, 0, primeiroInteiro);
}

QString RamoAtividadeEmpresa(double empresa)
{
    return consultaLinha({QStringLiteral("SELECT RAMO_ATIVIDADE FROM KALVO_FIS.EMPRESA"),
                          QStringLiteral("WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")},
                         {comoNumero(QStringLiteral("CODIGO_EMPRESA"), empresa)}, QString(), primeiroTexto);
}

QString RegiaoUFCliente(double cliente)
{
    const QString uf =
        consultaLinha({QStringLiteral("select uf from kalvo_fin.cliente where codigo_cliente = :codigo_cliente")},
                      {comoNumero(QStringLiteral("codigo_cliente"), cliente)}, QString(), primeiroTexto);
    // A client that is missing or has no state ends here with an empty region, without the second
    // query.
    if (apara(uf).isEmpty()) return {};
    return consultaLinha({QStringLiteral("select codigo_regiao_uf from kalvo_mat.estado where uf = :uf")},
                         {comoTexto(QStringLiteral("uf"), uf)}, QString(), primeiroTexto);
}

int LiberacaoVencimentoPagar(const QString& numeroTitulo, const QString& usuarioLiberado, double empresa,
                             double fornecedor, DateTime vencimento)
{
    // The database function decides; this call passes the values on and returns its number, or 0
    // when no row comes back. The due date is bound with its time of day.
    return consultaLinha(
        {QStringLiteral("select kalvo_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa,"),
         QStringLiteral("         :codigo_fornecedor, :numero_titulo, :usuario_liberado, :data_vencimento) liberacao"),
         QStringLiteral("  from kalvo.dual")},
        {comoNumero(QStringLiteral("codigo_empresa"), empresa), comoNumero(QStringLiteral("codigo_fornecedor"), fornecedor),
         comoTexto(QStringLiteral("numero_titulo"), numeroTitulo),
         comoTexto(QStringLiteral("usuario_liberado"), usuarioLiberado),
         comoDataHora(QStringLiteral("data_vencimento"), vencimento)},
        0, [](Query& q) { return q.field(QStringLiteral("liberacao")).asInteger(); });
}

bool TributacaoMonofasica(const QString& codigoSituacao)
{
    const bool marcada =
        consultaLinha({QStringLiteral("select st.codigo_situacao_tributaria"),
                       QStringLiteral("  from kalvo_fis.situacao_tributaria st"),
                       QStringLiteral(" where st.codigo_situacao_tributaria = :codigo_situacao_tributaria"),
                       QStringLiteral("   and nvl(st.tributacao_monofasica,0) = 1")},
                      {comoTexto(QStringLiteral("codigo_situacao_tributaria"), codigoSituacao)}, false, existe);
    // The flag in the table is not enough: the code must also have at least three characters and
    // end in one of the pairs below. "061" ends in 61 and passes, "010" does not, and the
    // two-character "61" is refused for its length.
    if (!marcada || codigoSituacao.size() < 3) return false;
    // An ending that is not a number becomes 0, which no case accepts.
    switch (plat::strToIntDef(codigoSituacao.right(2), 0)) {
    case 2: case 15: case 53: case 61: return true;
    default: return false;
    }
}

int ProdutoTributacaoMonofasica(const QString& tipo, double produto)
{
    return consultaLinha(
        {QStringLiteral("select kalvo_ven.pkg_produto_origem_combustivel.produto_tributacao_monofasica("),
         QStringLiteral("         :sequencial_produto, :tipo) tributacao_monofasica"), QStringLiteral("  from kalvo.dual")},
        {comoNumero(QStringLiteral("sequencial_produto"), produto), comoTexto(QStringLiteral("tipo"), tipo)}, 0,
        primeiroInteiro);
}

QString UnidadeTributavelProduto(double produto)
{
    return consultaLinha({QStringLiteral("select cf.unidade_tributavel"),
                          QStringLiteral("  from kalvo_fis.classificacao_fiscal cf, kalvo_ven.produto p"),
                          QStringLiteral(" where cf.id_classificacao_fiscal = p.id_classificacao_fiscal"),
                          QStringLiteral("   and p.sequencial_produto = :sequencial_produto")},
                         {comoNumero(QStringLiteral("sequencial_produto"), produto)}, QString(), primeiroTexto);
}

void DadosCombustivelMonofasico(double& adRemIcms, double& indiceMistura, double material, DateTime dataEntrada)
{
    // Both results are cleared first, so the caller gets zeros and no leftover values when no row
    // matches.
    adRemIcms = 0;
    indiceMistura = 0;
    // The returned flag is not used; the values leave through the two references that the reader
    // fills. Only the first matching row is read. :data_entrada appears several times in the text
    // but is bound once, by name, and a missing start or end of validity leaves that side open.
    consultaLinha(
        {QStringLiteral("select c.adrem_icms, p.indice_mistura"),
         QStringLiteral("  from kalvo_ven.produto p, kalvo_mat.material m, kalvo_fis.combustiveis_trib_monofasic c"),
         QStringLiteral(" where p.codigo_material = m.codigo_material"),
         QStringLiteral("   and p.codigo_unidade_medida = m.codigo_unidade_medida"),
         QStringLiteral("   and c.codigo_produto_anp = p.codigo_produto_anp"),
         QStringLiteral("   and m.codigo_material = :codigo_material"),
         QStringLiteral("   and (trunc(:data_entrada) >= trunc(nvl(c.inicio_vigencia, sysdate)) or (c.inicio_vigencia is null))"),
         QStringLiteral("   and (trunc(:data_entrada) <= trunc(nvl(c.fim_vigencia, sysdate))  or (c.fim_vigencia is null))")},
        {comoNumero(QStringLiteral("codigo_material"), material), comoData(QStringLiteral("data_entrada"), dataEntrada)},
        false, [&](Query& q) {
            adRemIcms = q.field(QStringLiteral("ADREM_ICMS")).asFloat();
            indiceMistura = q.field(QStringLiteral("INDICE_MISTURA")).asFloat();
            return true;
        });
}

bool RecursoAPIHabilitado(const QString& api, const QString& recurso)
{
    // The resource name must match in full, ignoring case, while the API name needs only to be
    // contained in the registered one. An API without a URL counts as not enabled.
    return consultaLinha({QStringLiteral("select ia.id_integracao_api"),
                          QStringLiteral("  from kalvo_mat.integracao_api ia, kalvo_mat.integracao_recurso ir"),
                          QStringLiteral(" where ia.id_integracao_api = ir.id_integracao_api"),
                          QStringLiteral("   and upper(ir.nome_recurso) = upper(:NomeRecurso)"),
                          QStringLiteral("   and upper(ia.nome)         like ('%'||upper(:nomeApi)||'%')"),
                          QStringLiteral("   and ia.url is not null")},
                         {comoTexto(QStringLiteral("NomeRecurso"), recurso), comoTexto(QStringLiteral("nomeApi"), api)},
                         false, existe);
}

QString CifraTexto(const QString& modo, const QString& texto, const QString& chaveChamador)
{
    // The mode is case-sensitive. Anything but "E" (scramble) or "D" (unscramble) gives an empty
    // text and no error.
    if (modo != u"E" && modo != u"D") return {};
    for (QChar c : chaveChamador)
        if (c.unicode() < 1 || c.unicode() > 255)
            throw ConversionError("CifraTexto: a chave só pode conter caracteres de códigos 1 a 255");
    // The caller's part comes first and may be empty; the installation's part ensures that the key
    // has at least 47 characters. Both directions need the same two parts in the same order.
    const QString chave = chaveChamador + chaveInstalacao();
    const qsizetype L = chave.size();
    qsizetype p = 0;
    // p is a 1-based position that starts at 0, so the first call returns the first key character.
    // After the last one it goes back to 1, which repeats the key over longer texts.
    auto avanca = [&] { p = p < L ? p + 1 : 1; return int(chave[p - 1].unicode()); };

    QString saida;
    if (modo == u"E") {
        // Codes 0 and 255 and above would not come back unscrambled; refuse them.
        for (QChar c : texto)
            if (c.unicode() < 1 || c.unicode() > 254)
                throw ConversionError("CifraTexto: o texto só pode conter caracteres de códigos 1 a 254");
        // The random start value makes the same text come out differently each time. It is written
        // as the first pair because unscrambling starts from it.
        int b = int(QRandomGenerator::system()->bounded(256));
        saida = QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper();
        for (QChar c : texto) {
            // Each code depends on the one before it. With b = 10, 'A' (65) and key code 3: (10 +
            // 65) % 255 = 75, and 75 ^ 3 = 72, written as "48". Both operands of the XOR fit in
            // one byte, so the result always takes two digits.
            b = ((b + c.unicode()) % 255) ^ avanca();
            saida += QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper();
        }
        return saida;
    }

    // Whole pairs of hexadecimal digits, the first one at least ("XX" is the empty text).
    if (texto.size() < 2 || texto.size() % 2 != 0)
        throw ConversionError("CifraTexto: o texto não é um texto cifrado");
    int b = parHex(texto, 0);
    for (qsizetype i = 2; i < texto.size(); i += 2) {
        const int c = parHex(texto, i);
        const int d = c ^ avanca();
        // Undoes the sum modulo 255. From 72 and key code 3, d is 75, and with b = 10 the result
        // is 65. If the sum wrapped, as for b = 250 where (250 + 65) % 255 = 60, then b is not
        // below d and 60 - 250 + 255 gives 65 again.
        saida += QChar(char16_t(b < d ? d - b : d - b + 255));
        // The next step needs the scrambled code, not the recovered character, because scrambling
        // chained on that value too.
        b = c;
    }
    return saida;
}

} // namespace U_KALVO
