/*
 * Opens and runs SQL whose text is kept as editable lines, and writes changed dataset rows back
 * through separate update statements. A change to a query's lines closes it and rebuilds its
 * parameter list. On opening, the parameter values are recorded and a way of reading is chosen:
 * the text as it stands, the text wrapped in a sort, a pass over keys with the rows filled in
 * later, or one group of equal keys after another. Reordering an open query rereads it under the
 * same fields and goes back to the former order on failure. Statements that the key pass and the
 * single-row lookup issue later bind the recorded values, not the current ones.
 */
#include "platform/db/Query.h"
#include <cmath>
#include <sqlite3.h>
#include "engine/connection.h"
#include "platform/db/Database.h"

namespace plat::db {

// ---- SQL lines -------------------------------------------------------------------------------

QString SqlLines::text() const
{
    // Each line ends with a line feed, the last one too. setText drops one empty line at the end,
    // so feeding this result back gives the same lines: "A\nB" is stored as A and B, read as
    // "A\nB\n", and stored as A and B again.
    QString t;
    for (const QString& l : lines_) {
        t += l;
        t += u'\n';
    }
    return t;
}

void SqlLines::setText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines_ = t.split(u'\n');
    // Just one trailing empty line goes: "A\n\n" keeps A and one empty line. An empty text leaves
    // no lines at all.
    if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
    changed();
}

void SqlLines::add(const QString& line)
{
    // A text with line breaks is spread over several lines so that indexes keep meaning single
    // lines. Unlike setText, a final line feed leaves an empty line behind: "A\n" adds A and an
    // empty line.
    if (line.contains(u'\n')) {
        QString t = line;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines_ << t.split(u'\n');
    } else {
        lines_ << line;
    }
    changed();
}

void SqlLines::clear()
{
    lines_.clear();
    changed();
}

void SqlLines::insert(int i, const QString& line)
{
    // An index out of range is pulled to the nearest end, so -1 inserts at the front and a large
    // one appends, whereas removeAt and replace throw. The line is not split at line breaks here.
    lines_.insert(std::clamp<qsizetype>(i, 0, lines_.size()), line);
    changed();
}

void SqlLines::removeAt(int i)
{
    if (i < 0 || i >= lines_.size()) throw DatabaseError("List index out of bounds (" + std::to_string(i) + ")");
    lines_.removeAt(i);
    changed();
}

void SqlLines::replace(int i, const QString& line)
{
    if (i < 0 || i >= lines_.size()) throw DatabaseError("List index out of bounds (" + std::to_string(i) + ")");
    lines_[i] = line;
    changed();
}

// Finds the marker as a case-sensitive part of a line, not as a whole line, and gives -1 when no
// line has it. A negative start means the first line.
int SqlLines::indexOf(const QString& marker, int from) const
{
    for (int i = std::max(0, from); i < lines_.size(); ++i)
        if (lines_[i].contains(marker)) return i;
    return -1;
}

int SqlLines::lastIndexOf(const QString& marker) const
{
    for (int i = int(lines_.size()) - 1; i >= 0; --i)
        if (lines_[i].contains(marker)) return i;
    return -1;
}

void SqlLines::assign(const QStringList& lines)
{
    lines_ = lines;
    changed();
}

// ---- update object ---------------------------------------------------------------------------

struct UpdateSql::Prepared {
    // The text and the connection are the key of this cache entry: prepared() reuses the statement
    // while both are unchanged.
    QString text;
    engine::Connection* conn = nullptr;
    std::shared_ptr<engine::Connection> hold;   // the statement must not outlive its connection
    bool blank = true;
    bool dml = false;
    // Must stay declared after hold. Members are destroyed in reverse order, so the statement goes
    // before what may be the last reference to its connection.
    std::unique_ptr<engine::Statement> st;
    // Says where a parameter gets its value: the column's position, or -1 for a null; whether the
    // value before the edit is meant; and the type used to convert it.
    struct Bind { int col; bool old; FieldType type; };
    std::vector<Bind> binds;
};

UpdateSql::UpdateSql(QObject* parent) : QObject(parent) {}
UpdateSql::~UpdateSql() = default;

// Gives the statement for one kind of update, prepared once and reused from row to row. A blank
// text leaves st null, so callers must look at blank before touching st.
UpdateSql::Prepared& UpdateSql::prepared(DataSet& ds, UpdateKind kind)
{
    auto& p = prep_[int(kind)];
    if (!p) p = std::make_unique<Prepared>();
    const QString text = sql(kind).text();
    Database* db = ds.database();
    if (!db) throw DatabaseError(ds.objectName() + ": database '" + ds.databaseName + "' not found");
    engine::Connection* conn = &db->connection();
    if (p->st && p->text == text && p->conn == conn) return *p;
    // The old statement has to go before hold is replaced below, since that may release the
    // connection it belongs to.
    p->st.reset();
    p->text = text;
    p->conn = conn;
    p->hold = db->connectionPtr();
    p->binds.clear();
    p->blank = isBlankSql(text);
    if (p->blank) return *p;
    p->st = conn->prepare(text.toStdString());
    const auto k = p->st->kind();
    // Only these kinds have a row count that tells whether the write found its row; zero from
    // another kind of statement is not treated as a failure.
    p->dml = k == engine::StatementKind::Update || k == engine::StatementKind::Insert ||
             k == engine::StatementKind::Delete;
    auto columnOf = [&](const QString& name) {
        for (size_t c = 0; c < ds.columns_.size(); ++c)
            if (ds.columns_[c].name.compare(name, Qt::CaseInsensitive) == 0) return int(c);
        return -1;
    };
    for (int i = 0; i < p->st->paramCount(); ++i) {
        const QString name = QString::fromStdString(p->st->paramName(i));
        // The full name is tried before the OLD_ prefix is taken off. With a column CODE,
        // :OLD_CODE means its value before the edit; if the dataset also has a column named
        // OLD_CODE, the current value of that column is used instead.
        Prepared::Bind b{columnOf(name), false, FieldType::Unknown};
        if (b.col < 0 && name.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive)) {
            b.col = columnOf(name.mid(4));
            b.old = true;
        }
        if (b.col >= 0) b.type = ds.colTypes_[size_t(b.col)];
        p->binds.push_back(b);
    }
    return *p;
}

// Both vectors are indexed by column position and must cover all the columns the parameters refer
// to, as no bounds are checked here.
void UpdateSql::execRow(DataSet& ds, UpdateKind kind, const std::vector<Variant>& cur,
                        const std::vector<Variant>& old)
{
    Prepared& p = prepared(ds, kind);
    if (p.blank) return;   // comments only: nothing to write
    for (size_t i = 0; i < p.binds.size(); ++i) {
        const auto& b = p.binds[i];
        // Each parameter is bound on every call, nulls included, because the reused statement was
        // last bound for another row.
        if (b.col < 0) { p.st->bind(int(i), engine::Value()); continue; }
        const Variant& v = b.old ? old[size_t(b.col)] : cur[size_t(b.col)];
        p.st->bind(int(i), toEngineValue(v, b.type));
    }
    const long long n = p.st->execute();
    // No row matched, typically because the statement compares old values that are no longer in
    // the table. Throwing keeps the lost write from passing as a success.
    if (p.dml && n == 0) throw DatabaseError(QStringLiteral("O registro não foi gravado: ele foi alterado ou excluído por outro usuário"));
}

// Does the work of execRow for a stored record, but binds unedited cells straight from the
// dataset's storage without building Variants for the whole row. The index is into recs_, not a
// position in the displayed order.
void UpdateSql::execRec(DataSet& ds, UpdateKind kind, std::int64_t rec)
{
    Prepared& p = prepared(ds, kind);
    if (p.blank) return;
    const DataSet::RowRec& r = ds.recs_[size_t(rec)];
    for (size_t i = 0; i < p.binds.size(); ++i) {
        const auto& b = p.binds[i];
        if (b.col < 0) { p.st->bind(int(i), engine::Value()); continue; }
        // Current values come from the overlay when the record has one; old values skip it and are
        // read from the base row below.
        if (!b.old && r.overlay >= 0) {
            p.st->bind(int(i), toEngineValue(ds.overlays_[size_t(r.overlay)][size_t(b.col)], b.type));
            continue;
        }
        // A record without a base row has nothing stored to read, and an inserted one has no
        // earlier values, so its OLD_ parameters are null.
        if (r.base < 0 || (b.old && r.status == UpdateStatus::Inserted)) {
            p.st->bind(int(i), engine::Value());
            continue;
        }
        const DataSet::Cell c = ds.cellAt(r.base, b.col);
        // The kind tells which member of the cell is valid: 1 an integer, 2 a real, 3 text and 4 a
        // blob. The last two are an offset and a length in the arena, and their bytes are copied
        // into the bound value. Other kinds bind null.
        switch (c.kind) {
        case 1: p.st->bind(int(i), engine::Value(c.i)); break;
        case 2: p.st->bind(int(i), engine::Value(c.d)); break;
        case 3: p.st->bind(int(i), engine::Value(std::string(ds.arena_.data(c.s.off), c.s.len))); break;
        case 4: {
            engine::Blob bl;
            const auto* q = reinterpret_cast<const unsigned char*>(ds.arena_.data(c.s.off));
            bl.bytes.assign(q, q + c.s.len);
            p.st->bind(int(i), engine::Value(std::move(bl)));
            break;
        }
        default: p.st->bind(int(i), engine::Value()); break;
        }
    }
    const long long n = p.st->execute();
    if (p.dml && n == 0) throw DatabaseError(QStringLiteral("O registro não foi gravado: ele foi alterado ou excluído por outro usuário"));
}

void UpdateSql::apply(DataSet& ds, UpdateKind kind)
{
    std::vector<Variant> cur = ds.currentRowValues(), old(ds.columns_.size());
    // The cursor is a position in order_, which leads to the record. Without a current row the old
    // values stay default Variants.
    if (ds.cur_ >= 0 && ds.cur_ < std::int64_t(ds.order_.size())) {
        const auto& r = ds.recs_[size_t(ds.order_[size_t(ds.cur_)])];
        for (size_t c = 0; c < old.size(); ++c) old[c] = ds.oldStored(r, int(c));
    }
    execRow(ds, kind, cur, old);
}

// ---- query -----------------------------------------------------------------------------------

Query::Query(QObject* parent) : DataSet(parent), sql([this] { sqlChanged(); }) {}

Query::Query(Database* db, QObject* parent) : Query(parent) { setDatabase(db); }

Query::~Query() = default;

void Query::sqlChanged()
{
    // The open cursor belongs to the former text, so it is closed before the parameters are
    // matched to the new one.
    close();
    params.assignNames(parseParamNames(sql.text()));
}

void Query::bindParams(engine::Statement& st) const
{
    // A name missing from the list is bound as null instead of raising an error. Statements built
    // here with extra parameters, such as SORT_KEY_, depend on that and bind those themselves
    // afterwards.
    for (int i = 0; i < st.paramCount(); ++i) {
        const Param* p = params.find(QString::fromStdString(st.paramName(i)));
        st.bind(i, p ? p->toEngine() : engine::Value());
    }
}

std::unique_ptr<engine::Statement> Query::prepareStatement() const { return prepareStatement(sql.text()); }

std::unique_ptr<engine::Statement> Query::prepareStatement(const QString& text) const
{
    Database* db = database();
    if (!db) throw DatabaseError(objectName() + ": database '" + databaseName + "' not found");
    auto st = db->connection().prepare(text.toStdString());
    bindParams(*st);
    return st;
}

namespace {

// Trailing column of an ordered query: the row's place in the query's own order (ties keep it).
const QString kSortSeq = QStringLiteral("SORT_SEQ_");

// Column names are pasted unquoted into generated SQL, so just ASCII names that start with a
// letter pass: "ID_2" does, "2ID" and "Unit price" do not.
bool plainName(const QString& s)
{
    if (s.isEmpty() || !(s[0].isLetter() && s[0].unicode() < 128)) return false;
    for (QChar c : s)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'))) return false;
    return true;
}

// True when the statement orders its own rows (ORDER BY outside parentheses): screens read such
// a query in its stated order, so a grid does not reorder it.
bool ordersItself(const QString& sql)
{
    // An ORDER BY inside a subquery or a window clause does not order the result, so just depth 0
    // counts: "SELECT * FROM (SELECT A FROM T ORDER BY A)" gives false.
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote needs no special case: 'it''s' is skipped as two literals side by
            // side. An unclosed literal or comment ends the scan with false.
            const qsizetype e = sql.indexOf(c, i + 1);
            if (e < 0) return false;
            i = e;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype e = sql.indexOf(u'\n', i);
            if (e < 0) return false;
            i = e;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (e < 0) return false;
            i = e + 1;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'O' || c == u'o') && sql.mid(i, 5).compare(QStringLiteral("ORDER"), Qt::CaseInsensitive) == 0 &&
                   (i == 0 || !sql[i - 1].isLetterOrNumber()) && (i + 5 >= n || !sql[i + 5].isLetterOrNumber())) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace {

// The value a grid sorts a column's rows by: texts case-insensitively, an empty text as a null.
QString sortKey(const Field& f, const QString& col)
{
    if (f.dataType() != FieldType::String) return col;
    // The CASE has no ELSE, so an empty text and a null both give null and fall into the same
    // group.
    return QStringLiteral("CASE WHEN LENGTH(%1) > 0 THEN LOWER(%1) END").arg(col);
}

QString sortDirection(bool descending)
{
    // Nulls rank below all values in both directions. The conditions that openByGroups builds for
    // the remaining rows assume this placement, so the two must change together.
    return descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST");
}

// At most this many distinct sort keys are read group by group; more are sorted whole.
constexpr int kMaxSortGroups = 12;
const QString kSortKeyParam = QStringLiteral("SORT_KEY_");
const QString kSortRowsParam = QStringLiteral("SORT_ROWS_");

} // namespace

QString Query::orderedText() const { return orderField_.isEmpty() ? sql.text() : sortedText({}, identityTies_); }

QString Query::sortedText(const QString& condition, bool identityTies) const
{
    // Builds the sort around the unchanged query. The inner level numbers the rows as the query
    // delivers them, and that number breaks ties last; it also adds one column at the end, which
    // doOpen leaves out of the fields.
    const Field& f = field(orderField_);
    QString ties;
    if (identityTies)
        for (const QString& name : keyPassIdentity().names) ties += name + QStringLiteral(" NULLS FIRST, ");
    // The line feeds around the text keep a closing "--" comment in it from swallowing the
    // parenthesis. arg() is applied to the literal before the query's text is appended, so a "%1"
    // inside that text is left alone.
    return QStringLiteral("SELECT * FROM (SELECT Q_.*, ROWNUM %1 FROM (\n").arg(kSortSeq) + sql.text() + QStringLiteral("\n) Q_)") +
           (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition) +
           QStringLiteral(" ORDER BY %1%2, %3%4").arg(sortKey(f, columnName(f)), sortDirection(orderDesc_), ties, kSortSeq);
}

// A column with few distinct values (a situation, a kind) is read group by group: the distinct
// keys and their row counts first, in the grid's order, then the rows of each key in turn, each
// group in the query's own order and left as soon as its last row is read. That is the order of
// a stable sort of the query's rows, and the first rows come without sorting (or computing)
// every row. The key statement stays open until the last group is read, so every group sees the
// database as it was at the open.
bool Query::openByGroups()
{
    // A query that already uses one of these parameter names would have its own value overwritten,
    // so it is sorted whole instead.
    if (params.find(kSortKeyParam) || params.find(kSortRowsParam)) return false;
    const Field& f = field(orderField_);
    const QString key = sortKey(f, columnName(f));
    // Gives one row per distinct key: the key, its number of rows, and the number of groups
    // repeated on each row. Three keys with 5, 2 and 9 rows give three rows that all have 3 in the
    // last column, so the first row already tells whether the limit is kept.
    const QString keys =
        QStringLiteral("SELECT K_, N_, COUNT(*) OVER () G_ FROM (SELECT K_, COUNT(*) N_ FROM (SELECT %1 K_ FROM (\n").arg(key) +
        sql.text() + QStringLiteral("\n) Q_) GROUP BY K_) ORDER BY K_%1").arg(sortDirection(orderDesc_));
    std::shared_ptr<engine::Statement> ks;
    try {
        ks = prepareStatement(keys);
        // An empty result also returns false, and the whole sort then opens it. On success the
        // statement stands on its first key, which next() uses without stepping again.
        if (!ks->next() || ks->column(2).asInteger() > kMaxSortGroups) return false;
    } catch (const std::exception&) {
        return false;   // the whole sort then says what is wrong
    }
    // The constant 0 stands where the sorted text has its row number, so both statements have the
    // same number of columns.
    const QString rows = QStringLiteral("SELECT * FROM (SELECT Q_.*, 0 %1 FROM (\n").arg(kSortSeq) + sql.text() +
                         QStringLiteral("\n) Q_ WHERE ") + key;
    const QString limit = QStringLiteral(") WHERE ROWNUM <= :") + kSortRowsParam;
    // Every row wanted at once (a count, a sum, the end): the groups still to read come in one
    // statement, sorted whole, instead of one pass over the query per group.
    const bool desc = orderDesc_;
    // Supplies the cursors one at a time and keeps its state between calls. start is the fetched
    // row count when the current group began, so fetchedCount() minus start is how much of that
    // group has been read. A null result means nothing is left.
    NextCursor next = [this, ks, rows, limit, key, desc, first = true, done = false,
                       start = std::int64_t(0)](bool rest) mutable -> std::unique_ptr<engine::Statement> {
        if (done) return nullptr;
        if (!first && rest) {
            // From the group in hand on, sorted whole; the rows of that group read already come
            // first (the query's own order breaks ties) and are passed over.
            done = true;
            const engine::Value k = ks->column(0);
            const std::int64_t read = fetchedCount() - start;
            const bool whole = read >= ks->column(1).asInteger();
            if (whole && k.isNull() && desc) return nullptr;   // nulls come last
            // Picks the rows still to come. Ascending, with 3 of the 5 rows of key "a" read, the
            // condition is key >= "a" and those 3 are passed over; with all 5 read it is key > "a"
            // and nothing is skipped. Descending needs the extra IS NULL, since a comparison with
            // null is never true and the nulls are still due. Ascending from an unfinished null
            // group, all rows qualify and there is no condition.
            QString cond;
            if (whole)
                cond = k.isNull() ? key + QStringLiteral(" IS NOT NULL")
                     : desc     ? QStringLiteral("(%1 < :%2 OR %1 IS NULL)").arg(key, kSortKeyParam)
                                : QStringLiteral("%1 > :%2").arg(key, kSortKeyParam);
            else if (k.isNull())
                cond = desc ? key + QStringLiteral(" IS NULL") : QString();
            else
                cond = desc ? QStringLiteral("(%1 <= :%2 OR %1 IS NULL)").arg(key, kSortKeyParam)
                            : QStringLiteral("%1 >= :%2").arg(key, kSortKeyParam);
            if (field(orderField_).dataType() == FieldType::String) {
                // A text key (lower case, no collation) sorts by its bytes: the rows come in the
                // query's own order with their key and the dataset sorts them, instead of the
                // database numbering and sorting every row.
                auto st = prepareStatement(QStringLiteral("SELECT Q_.*, %1 SORT_KEY_ FROM (\n").arg(key) + sql.text() +
                                           QStringLiteral("\n) Q_") + (cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond));
                // The conditions for a null key do not mention the parameter, so there is nothing
                // to bind.
                if (!k.isNull()) st->bind(st->paramIndex(kSortKeyParam.toStdString()), k);
                if (st->columnCount() - 1 != columnCount()) throw DatabaseError(objectName() + ": the columns changed");
                sortWhatFollows(columnCount(), desc, k.isNull(), k.isNull() ? std::string() : k.asText(), whole ? 0 : read);
                return st;
            }
            auto st = prepareStatement(sortedText(cond));
            if (!k.isNull()) st->bind(st->paramIndex(kSortKeyParam.toStdString()), k);
            // Steps over the rows of this group that were already delivered; for a finished group
            // the loop starts at its end and does nothing.
            for (std::int64_t i = whole ? read : 0; i < read && st->next(); ++i) {
            }
            return st;
        }
        // The first call takes the key row that the group check has already stepped to; later
        // calls move to the next key.
        if (!first && !ks->next()) return nullptr;
        first = false;
        start = fetchedCount();
        const engine::Value k = ks->column(0);
        // An equality test never matches null, so the null group needs its own form of the
        // condition.
        auto st = prepareStatement(rows + (k.isNull() ? QStringLiteral(" IS NULL") : QStringLiteral(" = :") + kSortKeyParam) + limit);
        if (!k.isNull()) st->bind(st->paramIndex(kSortKeyParam.toStdString()), k);
        // With the known row count as the limit, the statement can stop after the group's last row
        // without searching the rest of the query for more.
        st->bind(st->paramIndex(kSortRowsParam.toStdString()), ks->column(1));
        return st;
    };
    auto st = next(false);
    if (st->columnCount() - 1 != columnCount()) throw DatabaseError(objectName() + ": the columns changed");
    startFetch(std::move(st), database()->connectionPtr(), false, std::move(next));
    return true;
}

// Binds by name the values recorded when the query was opened, so rows fetched later belong to the
// same result even if a parameter has been changed since. Names without a recorded value become
// null.
void Query::bindAsOpened(engine::Statement& st) const
{
    for (int i = 0; i < st.paramCount(); ++i) {
        const QString name = QString::fromStdString(st.paramName(i));
        engine::Value v;
        for (const auto& [n, value] : openBinds_)
            if (n.compare(name, Qt::CaseInsensitive) == 0) v = value;
        st.bind(i, v);
    }
}

namespace {

const QString kIdentityParam = QStringLiteral("ID_ROW_");

} // namespace

// An empty result means the key pass cannot be used: there is no key statement or identity, or a
// parameter's name begins like the generated ID_ROW_0, ID_ROW_1 and so on.
Query::KeyIdentity Query::keyPassIdentity() const
{
    KeyIdentity id;
    if (keySql.isEmpty() || keyIdentity.trimmed().isEmpty() || !uniqueColumns_) return id;
    for (int i = 0; i < params.count(); ++i)
        if (params[i].name().startsWith(kIdentityParam, Qt::CaseInsensitive)) return id;
    for (const QString& part : keyIdentity.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        int at = -1;
        for (size_t c = 0; c < columns_.size() && at < 0; ++c)
            if (columns_[c].name.compare(name, Qt::CaseInsensitive) == 0) at = int(c);
        // One unusable part voids the whole identity, as the remaining parts alone might not
        // single out a row.
        if (at < 0 || !plainName(name)) return {};
        id.columns.push_back(at);
        id.names << name;
    }
    return id;
}

// The statement returns the identity columns followed by the sort key. Anything that stands in the
// way gives null instead of an exception, and doOpen then sorts in another way. Its parameters are
// not bound yet; openByKeys does that.
std::unique_ptr<engine::Statement> Query::keyPassStatement() const
{
    const KeyIdentity id = keyPassIdentity();
    Database* db = database();
    if (id.names.isEmpty() || !db) return nullptr;
    const Field& f = field(orderField_);
    // The dataset takes an empty key as a null (as the database does), so a text key is only
    // lowered: the key's expression is computed once for each row, not once more for its length.
    const QString col = columnName(f);
    const QString key = f.dataType() == FieldType::String ? QStringLiteral("LOWER(%1)").arg(col) : col;
    const QString keys = QStringLiteral("SELECT %1, %2 K_ FROM (\n").arg(id.names.join(QStringLiteral(", ")), key) +
                         keySql.text() + QStringLiteral("\n) Q_");
    try {
        auto ks = db->connection().prepare(keys.toStdString());
        if (ks->columnCount() != int(id.columns.size()) + 1) return nullptr;
        return ks;
    } catch (const std::exception&) {
        return nullptr;   // the key statement does not give this column
    }
}

// Reads just identities and keys to settle the order, and leaves two callbacks with the dataset:
// one fills in the full rows for given identities, the other reads the whole query. The key
// statement must come from keyPassStatement, which guarantees at least one identity name.
bool Query::openByKeys(std::unique_ptr<engine::Statement> ks)
{
    Database* db = database();
    const KeyIdentity id = keyPassIdentity();
    const std::vector<int>& idColumns = id.columns;
    const QStringList& idNames = id.names;
    bindAsOpened(*ks);
    // The rows of a page by the first part of their identity, in one statement of a fixed text.
    QString list;
    for (int i = 0; i < kFirstRows; ++i)
        list += (i ? QStringLiteral(", :") : QStringLiteral(":")) + kIdentityParam + QString::number(i);
    const std::string fillText = (QStringLiteral("SELECT * FROM (\n") + sql.text() + QStringLiteral("\n) Q_ WHERE Q_.") + idNames[0] +
                                  QStringLiteral(" IN (") + list + QStringLiteral(")")).toStdString();
    FillRows fill = [this, fillText](const std::vector<const std::string*>& ids) {
        // The callbacks run after this method has returned, so they look the database up again and
        // repeat the column check.
        Database* d = database();
        if (!d) throw DatabaseError(objectName() + ": database '" + databaseName + "' not found");
        auto st = d->connection().prepare(fillText);
        if (st->columnCount() != columnCount()) throw DatabaseError(objectName() + ": the columns changed");
        bindAsOpened(*st);
        std::vector<engine::Value> firsts;
        for (const std::string* id : ids) {
            engine::Value v = identityPart(*id, 0);
            // Rows may share the first part of their identity, so it is asked for once. With an
            // identity of several parts the statement can therefore return more rows than were
            // requested.
            if (std::find(firsts.begin(), firsts.end(), v) == firsts.end()) firsts.push_back(std::move(v));
        }
        // Spare places repeat the last value, which adds nothing to an IN list: three values fill
        // places 0 to 2 and the third is repeated to the end. With no values all places are null
        // and no row matches. There must be no more than kFirstRows distinct values, since further
        // ones would not be bound.
        for (int i = 0; i < kFirstRows; ++i)
            st->bind(st->paramIndex((kIdentityParam + QString::number(i)).toStdString()),
                     firsts.empty() ? engine::Value() : firsts[std::min(size_t(i), firsts.size() - 1)]);
        return st;
    };
    ReadAll all = [this] {
        Database* d = database();
        if (!d) throw DatabaseError(objectName() + ": database '" + databaseName + "' not found");
        auto st = d->connection().prepare(sql.text().toStdString());
        if (st->columnCount() != columnCount()) throw DatabaseError(objectName() + ": the columns changed");
        bindAsOpened(*st);
        return st;
    };
    return startKeyedFetch(std::move(ks), idColumns, orderDesc_, std::move(fill), std::move(all), db->connectionPtr());
}

// Returns true when the requested order is in force and false when it is refused, with the rows
// back in their former order. An empty name restores the query's own order, and the direction is
// then ignored.
bool Query::orderBy(const QString& name, bool descending)
{
    const bool same = name.compare(orderField_, Qt::CaseInsensitive) == 0 && (name.isEmpty() || descending == orderDesc_);
    if (same) return true;
    // Rereading replaces the rows, so an edit in progress or updates not yet written rule it out.
    if (!active() || state() != DataSetState::Browse || updatesPending() || !uniqueColumns_) return false;
    if (!name.isEmpty()) {
        if (ordersItself(sql.text())) return false;
        const Field* f = findField(name);
        if (!f || f->isCalculated()) return false;
        const FieldType t = f->dataType();
        if (t == FieldType::Memo || t == FieldType::Blob || t == FieldType::Unknown) return false;
        const QString col = columnName(*f);
        if (!plainName(col) || findField(kSortSeq)) return false;
    }
    const QString oldField = orderField_;
    const bool oldDesc = orderDesc_;
    // Set before the reread, because doOpen takes the order from these members.
    orderField_ = name;
    orderDesc_ = descending;
    try {
        reread();
        return true;
    } catch (const std::exception&) {
        // The database cannot sort it so: back to the rows as they were ordered.
        orderField_ = oldField;
        orderDesc_ = oldDesc;
        try {
            reread();
        } catch (...) {
            // The former order cannot be read either, so no usable rows are left: the query is
            // closed and the second error goes to the caller.
            close();
            throw;
        }
        return false;
    }
}

void Query::doOpen()
{
    // Recorded before any statement is prepared, for bindAsOpened to use while the query stays
    // open.
    openBinds_.clear();
    for (int i = 0; i < params.count(); ++i) openBinds_.emplace_back(params[i].name(), params[i].toEngine());
    const bool ordered = !orderField_.isEmpty();
    // A sort on a column the key statement gives orders equal keys by the rows' identity, in the
    // key pass and in the database's sort alike (the order the query reads its rows in is the
    // plan's, and the two statements' plans differ); other sorts keep the query's own order.
    std::unique_ptr<engine::Statement> ks = ordered ? keyPassStatement() : nullptr;
    // Must be set before orderedText(), which reads it. If the key pass then declines, the whole
    // sort breaks ties by the same identity.
    identityTies_ = ks != nullptr;
    // The key pass and the groups need fields that already exist, so they serve just a reread; a
    // first open with an order set uses the whole sort.
    if (ordered && rereading() && (ks ? openByKeys(std::move(ks)) : openByGroups())) return;
    auto st = prepareStatement(orderedText());
    if (!st->isQuery()) throw DatabaseError(objectName() + ": Error creating cursor handle");
    // A sorted text ends with the row number, which must not become a field.
    const int n = st->columnCount() - (ordered ? 1 : 0);
    if (rereading()) {
        // Same statement in another order: the fields and their types stay.
        if (n != columnCount()) throw DatabaseError(objectName() + ": the columns changed");
        startFetch(std::move(st), database()->connectionPtr(), false);
        return;
    }
    std::vector<ColumnInfo> cols(static_cast<size_t>(n));
    bool firstRow = false, stepped = false;
    for (int c = 0; c < n; ++c) {
        cols[size_t(c)].name = QString::fromStdString(st->columnName(c));
        cols[size_t(c)].type = fieldTypeFromDecl(QString::fromStdString(st->columnDeclType(c)));
        cols[size_t(c)].declared = cols[size_t(c)].type.type != FieldType::Unknown;
        if (cols[size_t(c)].type.type == FieldType::Unknown) {
            // No declared type: the first row's value decides.
            if (!stepped) { firstRow = st->next(); stepped = true; }
            // One step serves all undeclared columns. An integer here also gives Float, as further
            // rows may hold fractions, and a null or an empty result gives String.
            int t = firstRow ? sqlite3_column_type(st->raw(), c) : SQLITE_NULL;
            cols[size_t(c)].type.type = t == SQLITE_INTEGER || t == SQLITE_FLOAT ? FieldType::Float
                                      : t == SQLITE_BLOB ? FieldType::Blob : FieldType::String;
        }
    }
    setupFields(cols);
    // The step above found no row, so the fields are set up and there is nothing to fetch.
    if (stepped && !firstRow) return;
    // The last argument says that the statement already stands on its first row; without it that
    // row would be stepped over.
    startFetch(std::move(st), database()->connectionPtr(), firstRow);
}

void Query::doClose() {}

// Looks rows up by one numeric column within the query's result. The limit of two rows is enough
// to tell a single match from an ambiguous one. Null means that the lookup cannot be made this
// way.
std::unique_ptr<engine::Statement> Query::keyedRows(int column, double key)
{
    static const QString keyParam = QStringLiteral("KEY_ROW_");
    if (!uniqueColumns_ || column < 0 || column >= columnCount() || params.find(keyParam)) return nullptr;
    const QString col = columns_[size_t(column)].name;
    if (!plainName(col)) return nullptr;
    Database* db = database();
    if (!db) return nullptr;
    auto st = db->connection().prepare((QStringLiteral("SELECT * FROM (\n") + sql.text() + QStringLiteral("\n) Q_ WHERE ") + col +
                                        QStringLiteral(" = :") + keyParam + QStringLiteral(" AND ROWNUM <= 2")).toStdString());
    if (st->columnCount() != columnCount()) return nullptr;
    bindAsOpened(*st);
    // A whole key is bound as an integer, so 42.0 is sent as 42 while 4.5 stays real. The bound
    // lies just below 2 to the 53rd power, about 9.007e15, up to which a double holds each integer
    // exactly.
    const bool whole = std::nearbyint(key) == key && std::abs(key) < 9.0e15;
    st->bind(st->paramIndex(keyParam.toStdString()), whole ? engine::Value(std::int64_t(key)) : engine::Value(key));
    return st;
}

long long Query::execSql()
{
    close();
    auto st = prepareStatement();
    rowsAffected_ = st->execute();
    if (st->kind() == engine::StatementKind::Block) {
        for (int i = 0; i < st->paramCount(); ++i) {
            Param* p = params.find(QString::fromStdString(st->paramName(i)));
            if (!p) continue;
            const engine::Value& out = st->boundValue(i);
            const bool isOut = p->paramType == ParamType::Output || p->paramType == ParamType::InputOutput ||
                               p->paramType == ParamType::Result;
            // Parameters not declared as output are read back too when the block has changed them.
            // The others are left alone and keep the value as it was set.
            if (isOut || !(out == p->toEngine())) p->setFromEngine(out);
        }
    }
    return rowsAffected_;
}

void Query::refresh()
{
    const int rn = recNo();
    close();
    open();
    // The place is restored by row number, not by key, so after rows were added or removed it may
    // be a different record.
    if (rn > 1) setRecNo(rn);
}

// Runs the query again with the current parameter values and steps through it until the key
// matches, so the cost grows with the row's position. Without keyFields the first field serves as
// the key.
void Query::refreshCurrentRow()
{
    const auto keys = fieldList(keyFields.isEmpty() ? field(0).fieldName() : keyFields);
    std::vector<Variant> want;
    for (Field* f : keys) want.push_back(f->value());
    auto st = prepareStatement();
    const int n = st->columnCount();
    while (st->next()) {
        std::vector<Variant> row(static_cast<size_t>(n));
        for (int c = 0; c < n && c < columnCount(); ++c)
            row[size_t(c)] = fromEngineValue(st->column(c), colTypes_[size_t(c)]);
        bool same = true;
        for (size_t k = 0; k < keys.size() && same; ++k) {
            // fieldNo() counts from 1 and the row vector from 0.
            const Variant& v = row[size_t(keys[k]->fieldNo() - 1)];
            // Two nulls count as equal and a null never equals a value; other values are compared
            // as text.
            same = v.isEmptyOrNull() ? want[k].isEmptyOrNull() : (!want[k].isEmptyOrNull() && v.toString() == want[k].toString());
        }
        if (same) {
            replaceCurrentBase(row);
            return;
        }
    }
    throw DatabaseError(objectName() + ": registro não encontrado ou alterado por outro usuário");
}

} // namespace plat::db
