/*
 * Keeps the rows of a query, or of a client-only table, in memory and serves them as a cursor that
 * screens can scroll, search and edit. Rows read become compact records in arena_; recs_ describes
 * each record, order_ lists the visible ones and cur_ is a position in order_. Reading goes on in
 * parts through fetchUpTo() until endReading() drops the statement. An edit collects in editBuf_,
 * and post() turns it into a new base record or, with cached updates, an overlay noted in
 * changeLog_. applyUpdates() writes that log to the database, and commitUpdates() must follow to
 * clear it.
 */
#include "platform/db/DataSet.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <sqlite3.h>
#include "engine/connection.h"
#include "engine/write_lock.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace plat::db {

namespace {

// Numbers stored by the engine as text (rare) are read with '.' as decimal point.
double textNumber(const char* p, std::uint32_t len)
{
    return QByteArray(p, qsizetype(len)).toDouble();
}

// Runs a savepoint command on the session's handle (cached changes apply atomically inside the
// caller's transaction).
void savepoint(engine::Connection& c, const char* sql)
{
    // Only the opening command takes the write lock; "ROLLBACK TO SAVEPOINT" and "RELEASE
    // SAVEPOINT" do not begin with the word tested.
    if (std::strncmp(sql, "SAVEPOINT", 9) == 0) engine::takeWriteLock(c.handle());
    char* err = nullptr;
    if (sqlite3_exec(c.handle(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before sqlite3_free() releases the buffer it lives in.
        std::string m = err ? err : "savepoint failed";
        sqlite3_free(err);
        throw DatabaseError(m);
    }
}

} // namespace

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet()
{
    // The connection holds a callback that captures this object, so it has to be unregistered
    // before the members go.
    endFetch();
    if (attached_) attached_->detach(this);
    // Each source loses its pointer here, so that none keeps one to a dataset that is gone.
    for (DataSource* s : sources_) s->dataSet_ = nullptr;
}

// ---- fields ----------------------------------------------------------------------------------

Field& DataSet::field(int i) const
{
    if (i < 0 || i >= fieldCount())
        throw DatabaseError(objectName() + ": field index out of range (" + QString::number(i) + ")");
    return *fields_[size_t(i)];
}

void DataSet::fieldsChanged()
{
    // One counter serves all datasets, so no two field sets share a generation. calcFields()
    // compares it with the one it last looked at to learn that the fields were made anew.
    static std::uint64_t generations = 0;
    byName_.clear();
    byNameValid_ = false;
    fieldsGeneration_ = ++generations;
}

Field* DataSet::findField(const QString& name) const
{
    // Screens look fields up by name on every change of a row: a wide row is not scanned each time.
    if (!byNameValid_) {
        byName_.clear();
        byName_.reserve(qsizetype(fields_.size()));
        // From the last field to the first, so that the first of a repeated name is the one found.
        for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) byName_[(*it)->fieldName().toUpper()] = it->get();
        byNameValid_ = true;
    }
    // Both the stored keys and the name asked for are in upper case, which makes the lookup ignore
    // case.
    return byName_.value(name.toUpper(), nullptr);
}

Field& DataSet::field(const QString& name) const
{
    if (Field* f = findField(name)) return *f;
    throw DatabaseError(objectName() + ": Field '" + name + "' not found");
}

QStringList DataSet::fieldNames() const
{
    QStringList r;
    for (const auto& f : fields_) r << f->fieldName();
    return r;
}

// Declares a field before opening. The first declaration discards the fields an earlier open may
// have made from the query's columns, and from then on declared_ makes setupFields() bind fields
// instead of creating them. The dataset must be closed, and the name must be new regardless of
// case.
Field& DataSet::addField(const QString& name, FieldType type, int size, FieldKind kind)
{
    if (active()) throw DatabaseError(objectName() + ": Cannot perform this operation on an open dataset");
    if (!declared_) {
        fields_.clear();
        fieldsChanged();
    }
    if (findField(name)) throw DatabaseError(objectName() + ": Duplicate field name '" + name + "'");
    declared_ = true;
    fields_.push_back(std::make_unique<Field>(*this, name, type, size, kind));
    fieldsChanged();
    fields_.back()->index_ = int(fields_.size()) - 1;
    return *fields_.back();
}

void DataSet::removeDeclaredFields()
{
    if (active()) throw DatabaseError(objectName() + ": Cannot perform this operation on an open dataset");
    fields_.clear();
    fieldsChanged();
    declared_ = false;
}

// Connects fields with the columns of the result. Declared fields are each bound to the column of
// the same name, and a data field without one makes the open fail; calculated fields keep column
// -1. With nothing declared, one field is made per column, at the same index.
void DataSet::setupFields(const std::vector<ColumnInfo>& columns)
{
    columns_ = columns;
    setRecordLayout(columns_.size());
    // A column of unknown type is treated as text.
    colTypes_.assign(columns.size(), FieldType::String);
    for (size_t c = 0; c < columns.size(); ++c)
        colTypes_[c] = columns[c].type.type == FieldType::Unknown ? FieldType::String : columns[c].type.type;
    auto columnOf = [&](const QString& name) {
        for (size_t c = 0; c < columns_.size(); ++c)
            if (columns_[c].name.compare(name, Qt::CaseInsensitive) == 0) return int(c);
        return -1;
    };
    // Judged on the names as the query gave them, before the renaming further down; the loops stop
    // at the first repeated pair.
    uniqueColumns_ = true;
    for (size_t c = 0; c < columns.size() && uniqueColumns_; ++c)
        for (size_t d = c + 1; d < columns.size() && uniqueColumns_; ++d)
            uniqueColumns_ = columns[c].name.compare(columns[d].name, Qt::CaseInsensitive) != 0;
    if (declared_) {
        for (auto& f : fields_) {
            f->column_ = -1;
            if (f->isCalculated()) continue;
            int c = columnOf(f->fieldName());
            if (c < 0) throw DatabaseError(objectName() + ": Field '" + f->fieldName() + "' not found");
            f->column_ = c;
            // The declared type replaces the column's own, and cellValue() converts by it: an
            // integer column declared as Boolean reads as true or false.
            colTypes_[size_t(c)] = f->dataType();
        }
        return;
    }
    fields_.clear();
    fieldsChanged();
    // With the flag set, findField() answers from the map as it grows; otherwise every new field
    // would make it rebuild the whole map.
    byNameValid_ = true;   // kept up to date while the fields are made
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Joined tables may repeat a column name: the later ones become NAME_1, NAME_2, ...
        QString name = columns_[c].name;
        // Three columns named ID become ID, ID_1 and ID_2: for the third, ID and ID_1 are already
        // taken, so k reaches 2. The new name is written back to columns_ as well.
        for (int k = 1; findField(name); ++k) name = columns_[c].name + u'_' + QString::number(k);
        columns_[c].name = name;
        // A text column that gives no size gets 4000.
        auto f = std::make_unique<Field>(*this, name, colTypes_[c],
                                         colTypes_[c] == FieldType::String && columns_[c].type.size == 0
                                             ? 4000 : columns_[c].type.size,
                                         FieldKind::Data);
        f->index_ = int(c);
        f->column_ = int(c);
        // The map may point at the field before the move below, because moving the unique_ptr
        // leaves the Field where it is.
        byName_.insert(name.toUpper(), f.get());
        fields_.push_back(std::move(f));
    }
}

// ---- storage ---------------------------------------------------------------------------------

namespace {

// The 64 KiB blocks given back, for the next ones asked for; up to 32 MiB are kept. Never
// destroyed: datasets may go after the statics at exit.
struct BlockStore {
    static constexpr size_t kKept = 512;
    std::mutex mutex;
    std::vector<void*> free;
};

BlockStore& blockStore()
{
    static BlockStore* store = new BlockStore;
    return *store;
}

} // namespace

size_t StorageBlock::keptBytes()
{
    BlockStore& s = blockStore();
    std::lock_guard lock(s.mutex);
    return s.free.size() * kStorageBlockBytes;
}

// Blocks of the standard size are taken from the shared store when it has one; other sizes go
// straight to operator new. Neither way clears the memory, so a reused block still holds its
// former bytes. The mutex is released before any new allocation.
StorageBlock::StorageBlock(size_t bytes) : bytes_(bytes)
{
    if (bytes == kStorageBlockBytes) {
        BlockStore& s = blockStore();
        std::lock_guard lock(s.mutex);
        if (!s.free.empty()) {
            p_ = s.free.back();
            s.free.pop_back();
            return;
        }
    }
    p_ = ::operator new(bytes);
}

// Gives the memory back to the store, or frees it when the size is not the standard one or the
// store is full. p_ becomes null on both ways out, so a second call does nothing.
void StorageBlock::release()
{
    if (!p_) return;
    if (bytes_ == kStorageBlockBytes) {
        BlockStore& s = blockStore();
        std::lock_guard lock(s.mutex);
        if (s.free.size() < BlockStore::kKept) {
            s.free.push_back(p_);
            p_ = nullptr;
            return;
        }
    }
    ::operator delete(p_);
    p_ = nullptr;
}

// Returns to the state of a dataset with no rows. endFetch() comes first because it ends the
// reading and may still sort what was read, which needs order_ and recs_ as they are.
void DataSet::resetStorage()
{
    endFetch();
    seen_.clear();
    lastCell_ = {};
    arena_.clear();
    recs_.clear();
    overlays_.clear();
    freeOverlays_.clear();
    order_.clear();
    // clear() alone would keep the room of the largest result ever read.
    order_.shrink_to_fit();
    changeLog_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    editBuf_.clear();
    editChanged_.clear();
    calcBuf_.clear();
    recordModified_ = false;
}

// Takes the statement's current row through three steps: passOver() may drop it, placeHeld() may
// recognise it as a row already stored by seekAhead(), and only otherwise is it stored and placed.
// Dropping has to come first, since passOver() also notes the sort key of each row it lets
// through.
void DataSet::storeRow(engine::Statement& st)
{
    if (restSort_ && passOver(st)) return;
    if (!heldAhead_.empty() && placeHeld(st)) return;
    placeRead(storeCells(st));
}

void DataSet::placeRead(std::int64_t rec)
{
    // Without a row shown ahead at the end of order_, a row read simply goes last.
    if (!tail_) {
        order_.push_back(rec);
        return;
    }
    // Before the row held ahead; the current row stays the same row.
    order_.insert(order_.end() - 1, rec);
    // With four entries, the last one held ahead and current, cur_ is 3. The insertion moves that
    // row to index 4 of five, the test 3 == 5 - 2 holds, and cur_ follows to 4.
    if (cur_ == std::int64_t(order_.size()) - 2) ++cur_;
}

namespace {

// The number a key cell holds; false when it holds none.
bool keyNumber(sqlite3_value* v, double& out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT: {
        bool ok = false;
        // The whole trimmed text has to be a number; "12 kg" leaves ok false and counts as no key.
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed().toDouble(&ok);
        return ok;
    }
    default: return false;
    }
}

} // namespace

// When the ordinary reading reaches a row that seekAhead() fetched earlier, the stored record is
// used and no second copy is made. True means the row has been dealt with.
bool DataSet::placeHeld(engine::Statement& st)
{
    double key = 0;
    if (!keyNumber(sqlite3_column_value(st.raw(), aheadColumn_), key)) return false;
    const auto it = heldAhead_.find(key);
    if (it == heldAhead_.end()) return false;
    // Until now the record carried the key 1e300. If it was record 1000 and twenty more rows were
    // read since, recs_ has 1021 entries and its key becomes 1020.5: after record 1020 and before
    // the next one, which gets 1021.
    const std::int64_t rec = it->second;
    heldAhead_.erase(it);
    // Its place in the query's order: after the rows read before it, before the ones after.
    recs_[size_t(rec)].key = double(recs_.size()) - 0.5;
    if (tail_ && order_.back() == rec) {
        tail_ = false;   // it already stands right after the rows read
        return true;
    }
    // The row is not the one shown at the end: it takes its ordinary place, in front of such a row
    // if there is one.
    placeRead(rec);
    return true;
}

namespace {

int intWidth(std::int64_t v)
{
    if (v >= INT8_MIN && v <= INT8_MAX) return 1;
    if (v >= INT16_MIN && v <= INT16_MAX) return 2;
    if (v >= INT32_MIN && v <= INT32_MAX) return 4;
    return 8;
}

} // namespace

namespace {

// One cell of a row to store, as its source gives it.
struct CellIn {
    enum Kind : std::uint8_t { Null, Integer, Real, Text, Blob } kind = Null;
    std::uint32_t len = 0;   // of a text or blob
    union {
        std::int64_t i = 0;
        double d;
        // Borrowed, not owned: the source may reuse these bytes for its next cell, so
        // writeRecord() copies them before asking for another.
        const char* p;
    };
};

CellIn integerCell(std::int64_t i)
{
    CellIn c;
    c.kind = CellIn::Integer;
    c.i = i;
    return c;
}

CellIn realCell(double d)
{
    CellIn c;
    c.kind = CellIn::Real;
    c.d = d;
    return c;
}

CellIn bytesCell(CellIn::Kind kind, const char* p, std::uint32_t len)
{
    CellIn c;
    c.kind = kind;
    c.p = p;
    c.len = len;
    return c;
}

} // namespace

// Packs one row into the arena and returns its offset. The record is a flag byte, a 4-bit kind per
// column, the start offset of each column group after the first, and then the cells' bytes; a null
// takes no bytes. Everything is built in reused buffers first, because the width of the offsets
// depends on the total length.
template <class CellOf>
std::uint32_t DataSet::writeRecord(const CellOf& cellOf, bool sharing)
{
    const size_t n = columns_.size();
    // Texts are noted only while seen_ has an entry per column, which storeCells() arranges. A
    // record written meanwhile with sharing off still updates the notes, so the next row read may
    // refer to its texts.
    const bool noting = seen_.size() == n;
    // Two kinds share a byte, so 5 columns need 3 bytes. The first group begins at 0 and needs no
    // entry: kRecGroup columns give no starts, and one column more gives one.
    const size_t kindBytes = (n + 1) / 2, groups = n ? (n - 1) / kRecGroup : 0;
    rowKinds_.assign(kindBytes, 0);
    rowStarts_.resize(groups);
    rowTexts_.clear();
    std::uint32_t end = 0;
    // The cells' bytes are written through locals: a write of a char may alias any member.
    char* data = rowData_.data();
    size_t capacity = rowData_.size();
    unsigned char* kinds = rowKinds_.data();
    std::uint32_t* groupStarts = rowStarts_.data();
    auto room = [&](size_t bytes) {
        if (capacity < end + bytes) [[unlikely]] {
            // Growing at least doubles the buffer, which keeps the number of moves low for wide
            // rows. The resize may move the bytes, so data has to be taken again, and a pointer
            // from an earlier call no longer holds.
            rowData_.resize(std::max(2 * capacity, end + bytes));
            data = rowData_.data();
            capacity = rowData_.size();
        }
        return data + end;
    };
    auto putBytes = [&](const char* p, std::uint32_t len) {
        // Five bytes are the most a length takes: below 255 it is one byte, otherwise a 255 mark
        // and four bytes. A text of 300 bytes thus takes 305.
        char* w = room(size_t(len) + 5);
        if (len < 255) {
            *w++ = char(len);
            ++end;
        } else {
            *w++ = char(255);
            std::memcpy(w, &len, 4);
            w += 4;
            end += 5;
        }
        if (len) std::memcpy(w, p, len);
        end += len;
    };
    for (size_t c = 0; c < n; ++c) {
        // Lets a reader start at the column's group instead of stepping over every cell before it.
        if (c && c % kRecGroup == 0) groupStarts[c / kRecGroup - 1] = end;
        std::uint8_t code = kCodeNull;
        const CellIn in = cellOf(c);
        switch (in.kind) {
        case CellIn::Integer: {
            // Little-endian: the low bytes of the value are the value in fewer bytes.
            char* w = room(8);
            // The value 300 is outside -128..127 but fits 16 bits, so it takes two bytes; the kind
            // code records the width needed to read it back.
            switch (intWidth(in.i)) {
            case 1: code = kCodeInt8; w[0] = char(in.i); end += 1; break;
            case 2: code = kCodeInt16; std::memcpy(w, &in.i, 2); end += 2; break;
            case 4: code = kCodeInt32; std::memcpy(w, &in.i, 4); end += 4; break;
            default: code = kCodeInt64; std::memcpy(w, &in.i, 8); end += 8; break;
            }
            break;
        }
        case CellIn::Real:
            std::memcpy(room(8), &in.d, 8);
            end += 8;
            code = kCodeReal;
            break;
        case CellIn::Text: {
            if (in.len == 0) break;   // empty text is null
            if (noting) {
                SeenText& seen = seen_[c];
                // The same text as in the row before: stored once (a reference takes 4 bytes).
                if (sharing && in.len >= 4 && seen.len == in.len && std::memcmp(seen.p, in.p, in.len) == 0) {
                    code = kCodeShared;
                    // A reference leads to the length bytes of the earlier text. The note itself
                    // is left unchanged, so in a run of equal rows every reference leads to the
                    // first copy and never to another reference.
                    std::memcpy(room(4), &seen.at, 4);
                    end += 4;
                    break;
                }
                // Noted where its length stands in the cells until the record has its place.
                seen = {nullptr, in.len, end};
                rowTexts_.push_back(std::uint32_t(c));
            }
            code = kCodeText;
            putBytes(in.p, in.len);
            break;
        }
        case CellIn::Blob:
            // Unlike an empty text, an empty blob is kept as a blob of length 0. Blobs are not
            // shared between rows.
            code = kCodeBlob;
            putBytes(in.p, in.len);
            break;
        case CellIn::Null: break;
        }
        // Even columns use the low four bits and odd ones the high four: column 3 goes into byte
        // 1, shifted by 4. The bits are or-ed in, so the bytes must start at zero, as the assign
        // above makes them.
        kinds[c / 2] |= std::uint8_t(code << ((c & 1) * 4));
    }
    // Offsets take two bytes as long as all the cells fit in 65535 bytes. Every group start is at
    // most that total, so the narrowing below loses nothing.
    const bool wide = end > UINT16_MAX;
    const size_t head = 1 + kindBytes + groups * (wide ? 4 : 2);
    std::uint32_t at = 0;
    char* w = arena_.allocate(head + std::max<size_t>(end, 1), at);
    w[0] = char(wide);
    if (kindBytes) std::memcpy(w + 1, rowKinds_.data(), kindBytes);
    char* starts = w + 1 + kindBytes;
    if (wide) {
        if (groups) std::memcpy(starts, rowStarts_.data(), groups * 4);
    } else {
        for (size_t g = 0; g < groups; ++g) {
            const std::uint16_t s16 = std::uint16_t(rowStarts_[g]);
            std::memcpy(starts + g * 2, &s16, 2);
        }
    }
    if (end) std::memcpy(w + head, data, end);
    // The notes made while packing become places in the arena, since the packing buffer is
    // overwritten by the next row. With a head of 20 bytes, a short text noted at 30 and a record
    // at offset 1000, its length stands at 1050 and its bytes begin one further.
    for (std::uint32_t c : rowTexts_) {
        SeenText& seen = seen_[c];
        const std::uint32_t lenAt = std::uint32_t(head) + seen.at;
        seen.p = w + lenAt + (seen.len < 255 ? 1 : 5);
        seen.at = at + lenAt;
    }
    return at;
}

std::int64_t DataSet::storeCells(engine::Statement& st)
{
    sqlite3_stmt* raw = st.raw();
    // After a reset, or once the notes were dropped, every column starts with nothing to compare
    // with.
    if (seen_.size() != columns_.size()) seen_.assign(columns_.size(), {});
    const std::uint32_t at = writeRecord(
        [raw](size_t c) {
            sqlite3_value* v = sqlite3_column_value(raw, int(c));
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: return integerCell(sqlite3_value_int64(v));
            case SQLITE_FLOAT: return realCell(sqlite3_value_double(v));
            case SQLITE_TEXT: {
                // The text is asked for before its byte count, because SQLite may convert the
                // value on the first call and the count is of the converted form.
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
                return bytesCell(CellIn::Text, p, std::uint32_t(sqlite3_value_bytes(v)));
            }
            case SQLITE_BLOB: {
                const char* p = static_cast<const char*>(sqlite3_value_blob(v));
                return bytesCell(CellIn::Blob, p, std::uint32_t(sqlite3_value_bytes(v)));
            }
            default: return CellIn{};
            }
        },
        true);
    RowRec r;
    r.base = std::int64_t(at);
    // The key is the record's number, so keys rise in reading order. Being a double, it leaves
    // room for an inserted row between two neighbours.
    r.key = double(recs_.size());
    recs_.push_back(r);
    return std::int64_t(recs_.size()) - 1;
}

// Prepares for a statement whose remaining rows come in the wrong order. Call it before those rows
// are read: passOver() then collects their sort keys, and finishRestSort() arranges them once the
// reading ends. Rows already read stay as they are. Up to skip rows that carry the given key are
// dropped.
void DataSet::sortWhatFollows(int keyColumn, bool descending, bool skipNull, const std::string& skipKey, std::int64_t skip)
{
    restSort_ = std::make_unique<RestSort>();
    restSort_->column = keyColumn;
    restSort_->desc = descending;
    restSort_->skipNull = skipNull;
    restSort_->skipKey = skipKey;
    restSort_->skip = skip;
    restSort_->from = readCount();
}

bool DataSet::passOver(engine::Statement& st)
{
    RestSort& s = *restSort_;
    sqlite3_value* v = sqlite3_column_value(st.raw(), s.column);
    const bool null = sqlite3_value_type(v) == SQLITE_NULL;
    std::string key;
    if (!null) key.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
    // The first comparison demands that both keys are null or neither is, and the text is compared
    // only in the second case. Once skip reaches 0, further rows with this key are kept.
    if (s.skip > 0 && null == s.skipNull && (null || key == s.skipKey)) {
        --s.skip;
        return true;
    }
    // Keys are matched to rows by position alone, so each row let through must add exactly one.
    // The flag is true for a key that is not null.
    s.keys.emplace_back(!null, std::move(key));
    return false;
}

void DataSet::finishRestSort()
{
    // Taking the settings out of the member first means the sort runs once; later calls find none
    // and return.
    std::unique_ptr<RestSort> s = std::move(restSort_);
    if (!s) return;
    const size_t from = size_t(std::clamp<std::int64_t>(s->from, 0, std::int64_t(order_.size())));
    // A reading that failed after a key was noted but before its row was stored leaves one key too
    // many; the shorter count keeps the two lists in step.
    const size_t n = std::min(order_.size() - from, s->keys.size());
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = i;
    const bool desc = s->desc;
    const auto& keys = s->keys;
    // The sort is stable, so rows with equal keys keep the order in which they were read, in both
    // directions.
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        const auto& x = keys[a];
        const auto& y = keys[b];
        if (x.first != y.first) return desc ? x.first : !x.first;   // nulls first ascending, last descending
        if (!x.first) return false;
        const int c = x.second.compare(y.second);
        return desc ? c > 0 : c < 0;
    });
    // The rows keep the places of the order given (a cache's undo restores by them).
    std::vector<std::int64_t> recs(n);
    std::vector<double> places(n);
    for (size_t i = 0; i < n; ++i) {
        recs[i] = order_[from + i];
        places[i] = recs_[size_t(recs[i])].key;
    }
    // The place keys stay with the positions while the rows move. If rows A, B, C hold 5, 6, 7 and
    // sort as C, A, B, then C takes 5, A takes 6 and B takes 7.
    for (size_t i = 0; i < n; ++i) {
        order_[from + i] = recs[idx[i]];
        recs_[size_t(recs[idx[i]])].key = places[i];
    }
}

namespace {

// An integer part: 'k' and 4 bytes when it fits them, else 'i' and 8 (an identity of two such
// keys stays short enough to be held without an allocation of its own).
void appendInteger(std::string& out, std::int64_t i)
{
    if (i >= INT32_MIN && i <= INT32_MAX) {
        // The form depends on the value alone, so equal integers give equal bytes and identities
        // can be matched as plain strings.
        const std::int32_t k = std::int32_t(i);
        out += 'k';
        out.append(reinterpret_cast<const char*>(&k), sizeof k);
        return;
    }
    out += 'i';
    out.append(reinterpret_cast<const char*>(&i), sizeof i);
}

// Identity parts: a tag, then the bytes of a number or the length and bytes of a text.
void appendPart(std::string& out, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: appendInteger(out, sqlite3_value_int64(v)); return;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        // A whole number is the same identity however the statement computed it.
        if (std::nearbyint(d) == d && std::abs(d) < 9.0e15) {
            // So 3.0 and 3 give the same bytes. The bound lies just below 2^53, up to which a
            // double holds every whole number exactly.
            appendInteger(out, std::int64_t(d));
        } else {
            out += 'r';
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
        }
        return;
    }
    case SQLITE_TEXT: case SQLITE_BLOB: {
        const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
        const char* p = static_cast<const char*>(text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v));
        const std::uint32_t len = std::uint32_t(sqlite3_value_bytes(v));
        if (len == 0 && text) break;   // the empty text is null
        // The length in front keeps neighbouring parts apart: "ab" with "c" and "a" with "bc"
        // would otherwise give the same bytes.
        out += text ? 't' : 'b';
        out.append(reinterpret_cast<const char*>(&len), sizeof len);
        out.append(p, len);
        return;
    }
    default: break;
    }
    out += 'n';
}

// Sort keys of a key pass: null, number or text (as SQLite orders them: nulls, numbers, texts).
struct PassKey {
    int kind = 0;   // 0 null, 1 number, 2 text or bytes
    double num = 0;
    std::string text;
};

PassKey passKey(sqlite3_value* v)
{
    PassKey k;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: case SQLITE_FLOAT: k.kind = 1; k.num = sqlite3_value_double(v); break;
    case SQLITE_TEXT: case SQLITE_BLOB: {
        const bool text = sqlite3_value_type(v) == SQLITE_TEXT;
        const char* p = static_cast<const char*>(text ? static_cast<const void*>(sqlite3_value_text(v)) : sqlite3_value_blob(v));
        const int len = sqlite3_value_bytes(v);
        if (len == 0 && text) break;
        k.kind = 2;
        k.text.assign(p, size_t(len));
        break;
    }
    default: break;
    }
    return k;
}

// Two identities in the order ORDER BY over their parts gives, each part ascending with nulls
// first (nulls, numbers by value, texts and bytes by their bytes).
int compareIdentities(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    // The three number tags share a rank, so an integer is compared with a real by value and not
    // by its tag.
    auto rank = [](char tag) { return tag == 'n' ? 0 : tag == 'i' || tag == 'k' || tag == 'r' ? 1 : tag == 't' ? 2 : 3; };
    // A number part: an integer (of 4 or 8 bytes) or a real; its bytes are passed over.
    auto number = [](const std::string& s, char tag, size_t& at, std::int64_t& n, double& d) {
        // Returns true when the part was an integer, left in n, and false for a real, left in d;
        // in both cases the position moves past the bytes.
        if (tag == 'k') {
            std::int32_t k = 0;
            std::memcpy(&k, s.data() + at, 4);
            n = k;
            at += 4;
            return true;
        }
        if (tag == 'i') std::memcpy(&n, s.data() + at, 8);
        else std::memcpy(&d, s.data() + at, 8);
        at += 8;
        return tag == 'i';
    };
    while (i < a.size() && j < b.size()) {
        const char ta = a[i++], tb = b[j++];
        if (rank(ta) != rank(tb)) return rank(ta) < rank(tb) ? -1 : 1;
        if (ta == 'n') continue;
        if (rank(ta) == 1) {
            std::int64_t x = 0, y = 0;
            double dx = 0, dy = 0;
            const bool xi = number(a, ta, i, x, dx), yi = number(b, tb, j, y, dy);
            // Two integers are compared as integers, which stays exact above 2^53; only a pair
            // with a real in it goes through doubles.
            if (xi && yi) {
                if (x != y) return x < y ? -1 : 1;
                continue;
            }
            if (xi) dx = double(x);
            if (yi) dy = double(y);
            if (dx != dy) return dx < dy ? -1 : 1;
            continue;
        }
        std::uint32_t la = 0, lb = 0;
        std::memcpy(&la, a.data() + i, sizeof la);
        std::memcpy(&lb, b.data() + j, sizeof lb);
        i += sizeof la;
        j += sizeof lb;
        // The common length decides first and the shorter text wins a tie, so "ab" stands before
        // "abc".
        const int c = std::memcmp(a.data() + i, b.data() + j, std::min(la, lb));
        if (c != 0) return c < 0 ? -1 : 1;
        if (la != lb) return la < lb ? -1 : 1;
        i += la;
        j += lb;
    }
    // Reached when one identity has run out with all parts equal so far; the one with parts left
    // goes after.
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}

// The parts of a row's identity read straight from its columns, as numbers that order as
// compareIdentities orders the identity's string (a whole real is the integer; a null or empty
// text is no part, first); false when a part is of another kind or there are more than two.
bool integerParts(sqlite3_stmt* st, const std::vector<int>& columns, std::int64_t (&part)[2], std::uint8_t (&given)[2])
{
    // given tells a null from the number 0, since both leave 0 in part.
    part[0] = part[1] = 0;
    given[0] = given[1] = 0;
    if (columns.size() > 2) return false;
    for (size_t n = 0; n < columns.size(); ++n) {
        sqlite3_value* v = sqlite3_column_value(st, columns[n]);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: part[n] = sqlite3_value_int64(v); given[n] = 1; break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            // Written as a negation so that a value failing either test is refused, including one
            // that compares false with everything.
            if (!(std::nearbyint(d) == d && std::abs(d) < 9.0e15)) return false;
            part[n] = std::int64_t(d);
            given[n] = 1;
            break;
        }
        case SQLITE_NULL: break;
        case SQLITE_TEXT:
            if (sqlite3_value_bytes(v) == 0) break;
            return false;
        default: return false;
        }
    }
    return true;
}

// The identity string (as identityOf gives it) of integer parts.
std::string integerIdentityText(const std::int64_t (&part)[2], const std::uint8_t (&given)[2], size_t parts)
{
    // Has to give the same bytes as identityOf() for the same row, because the strings are used in
    // its place when a later row is not made of integers and when pages are asked for.
    std::string id;
    for (size_t n = 0; n < parts; ++n) {
        if (given[n]) appendInteger(id, part[n]);
        else id += 'n';
    }
    return id;
}

std::size_t integerHash(const std::int64_t (&part)[2], const std::uint8_t (&given)[2])
{
    // The given flags enter the second product, so null and 0 tend to hash apart. The last step
    // folds high bits into the low ones, which are the only bits the table index uses.
    std::uint64_t h = std::uint64_t(part[0]) * 0x9E3779B97F4A7C15ull;
    h ^= (std::uint64_t(part[1]) + (std::uint64_t(given[0]) << 1 | given[1])) * 0xC2B2AE3D27D4EB4Full;
    return std::size_t(h ^ (h >> 29));
}

// The place of each row's key among the distinct keys, in the sort's order (few distinct keys
// are ranked once each, instead of being compared row against row).
std::vector<std::uint32_t> keyRanks(const std::vector<PassKey>& keys, bool descending)
{
    // For the keys "b", "a", "b" ascending, the rows are first numbered 0, 1, 0 by first
    // appearance. Sorting the two distinct keys puts number 1 first, so the ranks returned are 1,
    // 0, 1.
    std::vector<std::uint32_t> distinctOf(keys.size());
    std::vector<size_t> firstRow;   // the first row of each distinct key
    // The views point into the strings of keys, which must stay unchanged while the map is used.
    std::unordered_map<std::string_view, std::uint32_t> texts;
    std::unordered_map<double, std::uint32_t> numbers;
    std::uint32_t null = UINT32_MAX;
    for (size_t i = 0; i < keys.size(); ++i) {
        const PassKey& k = keys[i];
        const auto next = std::uint32_t(firstRow.size());
        std::uint32_t d;
        if (k.kind == 0) d = null == UINT32_MAX ? (null = next) : null;
        else if (k.kind == 1) d = numbers.emplace(k.num, next).first->second;
        else d = texts.emplace(std::string_view(k.text), next).first->second;
        // emplace() returns the earlier number for a known key, so a number equal to next means
        // the key is new and this row stands for it.
        if (d == next) firstRow.push_back(i);
        distinctOf[i] = d;
    }
    std::vector<std::uint32_t> order(firstRow.size());
    for (size_t d = 0; d < order.size(); ++d) order[d] = std::uint32_t(d);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const PassKey& x = keys[firstRow[a]];
        const PassKey& y = keys[firstRow[b]];
        // Kinds are ordered null, number, text; a descending sort reverses this too, which puts
        // nulls last.
        if (x.kind != y.kind) return descending ? x.kind > y.kind : x.kind < y.kind;
        if (x.kind == 1) return descending ? x.num > y.num : x.num < y.num;
        const int c = x.text.compare(y.text);
        return descending ? c > 0 : c < 0;
    });
    std::vector<std::uint32_t> rankOf(order.size());
    for (size_t r = 0; r < order.size(); ++r) rankOf[order[r]] = std::uint32_t(r);
    for (auto& d : distinctOf) d = rankOf[d];
    return distinctOf;
}

} // namespace

std::string DataSet::identityOf(engine::Statement& st, const std::vector<int>& columns)
{
    std::string id;
    for (int c : columns) appendPart(id, sqlite3_column_value(st.raw(), c));
    return id;
}

// Parts differ in length, so the string is walked from the start. In an identity of a small
// integer and a text, part 0 takes five bytes and part 1 begins at offset 5. A null part, and an
// index past the last part, give an empty Value.
engine::Value DataSet::identityPart(const std::string& id, int part)
{
    size_t at = 0;
    for (int p = 0; at < id.size(); ++p) {
        const char tag = id[at++];
        engine::Value v;
        size_t len = 0;
        if (tag == 'k') {
            std::int32_t k = 0;
            std::memcpy(&k, id.data() + at, sizeof k);
            v = engine::Value(std::int64_t(k));
            len = sizeof k;
        } else if (tag == 'i') {
            std::int64_t i = 0;
            std::memcpy(&i, id.data() + at, sizeof i);
            v = engine::Value(i);
            len = sizeof i;
        } else if (tag == 'r') {
            double d = 0;
            std::memcpy(&d, id.data() + at, sizeof d);
            v = engine::Value(d);
            len = sizeof d;
        } else if (tag == 't' || tag == 'b') {
            std::uint32_t n = 0;
            std::memcpy(&n, id.data() + at, sizeof n);
            if (tag == 't') v = engine::Value(id.substr(at + sizeof n, n));
            else {
                engine::Blob b;
                b.bytes.assign(id.begin() + std::ptrdiff_t(at + sizeof n), id.begin() + std::ptrdiff_t(at + sizeof n + n));
                v = engine::Value(std::move(b));
            }
            len = sizeof n + n;
        }
        if (p == part) return v;
        at += len;
    }
    return {};
}

// Opens a query by its keys: a light statement gives every row's identity and sort key, these are
// sorted here, and full rows are then fetched page by page in that order. False means two rows
// share an identity; nothing has been set on the dataset by then, but the key statement is used
// up, so the caller has to open the query another way.
bool DataSet::startKeyedFetch(std::unique_ptr<engine::Statement> keys, const std::vector<int>& idColumns, bool descending,
                              FillRows fill, ReadAll all, std::shared_ptr<engine::Connection> conn)
{
    auto k = std::make_unique<KeyedOrder>();
    k->idColumns = idColumns;
    k->fill = std::move(fill);
    k->all = std::move(all);
    // In the key statement the identity columns come first, numbered from 0, and the sort key
    // follows them. idColumns holds their places in the full query instead.
    std::vector<int> own(idColumns.size());
    for (size_t i = 0; i < own.size(); ++i) own[i] = int(i);
    std::vector<PassKey> sortKeys;
    std::vector<std::string> ids;   // other identities than integers
    // Equal keys in the order of their identities: the order the database's sort of the whole
    // query gives them too, whatever order each statement reads its rows in. An identity of
    // integers (the common one) is read and compared as its numbers, without a string.
    struct Row {
        std::uint32_t rank;
        std::uint8_t given[2];
        std::int64_t part[2];
        std::int64_t row;
    };
    std::vector<Row> rows;
    bool integers = own.size() <= 2;
    const int keyColumn = int(idColumns.size());
    while (keys->next()) {
        if (integers) {
            Row r{};
            if (integerParts(keys->raw(), own, r.part, r.given)) {
                r.row = std::int64_t(rows.size());
                rows.push_back(r);
            } else {
                // One identity of another kind turns the whole set to strings. The rows gathered
                // so far are converted in their reading order, so ids stays aligned with sortKeys.
                integers = false;   // the rows so far as strings, as the others
                ids.reserve(rows.size() + 1);
                for (const Row& o : rows) ids.push_back(integerIdentityText(o.part, o.given, own.size()));
                rows = {};
            }
        }
        if (!integers) ids.push_back(identityOf(*keys, own));
        sortKeys.push_back(passKey(sqlite3_column_value(keys->raw(), keyColumn)));
    }
    const std::vector<std::uint32_t> rank = keyRanks(sortKeys, descending);
    sortKeys = {};
    const size_t count = rank.size();
    if (integers) {
        for (size_t i = 0; i < count; ++i) rows[i].rank = rank[i];
        // Rank decides first, then the parts with nulls ahead of numbers. The row number comes
        // last, so that even rows with the same identity compare in a fixed order.
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            if (a.rank != b.rank) return a.rank < b.rank;
            for (int p = 0; p < 2; ++p) {
                if (a.given[p] != b.given[p]) return a.given[p] < b.given[p];
                if (a.part[p] != b.part[p]) return a.part[p] < b.part[p];
            }
            return a.row < b.row;
        });
        // Each key-pass row's parts and position, and the table that finds them.
        k->integers = true;
        k->keyRows.resize(count);
        k->keyRowAt.resize(count);
        for (size_t pos = 0; pos < count; ++pos) {
            const Row& r = rows[pos];
            // keyRows stays in key-pass order and each entry knows its sorted place; keyRowAt is
            // the way back. If rows 0, 1, 2 sort as 2, 0, 1, keyRowAt is {2, 0, 1} and
            // keyRows[2].pos is 0.
            KeyedOrder::IntegerRow& kr = k->keyRows[size_t(r.row)];
            kr.part[0] = r.part[0];
            kr.part[1] = r.part[1];
            kr.given[0] = r.given[0];
            kr.given[1] = r.given[1];
            kr.pos = std::uint32_t(pos);
            k->keyRowAt[pos] = std::uint32_t(r.row);
        }
        rows = {};
        // The size is a power of two, so a mask replaces the division, and at least twice the
        // count, so probing always meets an empty slot: 10 rows give 32 slots. Slots hold the row
        // number plus one, because 0 marks an empty one.
        size_t size = 16;
        while (size < 2 * count) size *= 2;
        k->rowTable.assign(size, 0);
        for (size_t i = 0; i < count; ++i) {
            const KeyedOrder::IntegerRow& kr = k->keyRows[i];
            for (size_t sl = integerHash(kr.part, kr.given) & (size - 1);; sl = (sl + 1) & (size - 1)) {
                const std::uint32_t o = k->rowTable[sl];
                if (o == 0) {
                    k->rowTable[sl] = std::uint32_t(i + 1);
                    break;
                }
                const KeyedOrder::IntegerRow& other = k->keyRows[o - 1];
                if (other.part[0] == kr.part[0] && other.part[1] == kr.part[1] && other.given[0] == kr.given[0] &&
                    other.given[1] == kr.given[1])
                    return false;   // not an identity
            }
        }
    } else {
        // String identities are sorted through an index, in the same order as the integer form: by
        // rank, then by identity, then by reading order.
        std::vector<std::int64_t> idx(count);
        for (size_t i = 0; i < count; ++i) idx[i] = std::int64_t(i);
        std::sort(idx.begin(), idx.end(), [&](std::int64_t a, std::int64_t b) {
            if (rank[size_t(a)] != rank[size_t(b)]) return rank[size_t(a)] < rank[size_t(b)];
            const int c = compareIdentities(ids[size_t(a)], ids[size_t(b)]);
            return c != 0 ? c < 0 : a < b;
        });
        k->ids.reserve(count);
        // From here on ids is in sorted order, so an identity's index is its place.
        for (std::int64_t i : idx) k->ids.push_back(std::move(ids[size_t(i)]));
        k->at.reserve(count);
        for (size_t i = 0; i < count; ++i)
            if (!k->at.emplace(k->ids[i], std::int64_t(i)).second) return false;   // not an identity
    }
    k->count = std::int64_t(count);
    // -1 marks a place whose full row has not been read yet.
    k->recAt.assign(count, -1);
    keyed_ = std::move(k);
    // The finished key statement stands for the reading still to do.
    cursor_ = std::move(keys);
    cursorRowReady_ = false;
    cursorConn_ = std::move(conn);
    // Through this callback the connection can make the dataset read its remaining rows, as
    // applyUpdates() needs before it writes. It captures this, so endFetch() has to remove it.
    if (cursorConn_) cursorConn_->addPendingReader(this, [this] { fetchRest(); });
    fetchUpTo(kFirstRows);
    return true;
}

// Gives the sorted place of the statement's current row, or -1 for a row the key pass did not see.
std::int64_t DataSet::keyedPosition(engine::Statement& st)
{
    KeyedOrder& k = *keyed_;
    if (!k.integers) {
        const auto it = k.at.find(identityOf(st, k.idColumns));
        return it == k.at.end() ? -1 : it->second;
    }
    std::int64_t part[2];
    std::uint8_t given[2];
    if (!integerParts(st.raw(), k.idColumns, part, given)) return -1;   // no key-pass row has it
    auto same = [&](const KeyedOrder::IntegerRow& r) {
        return r.part[0] == part[0] && r.part[1] == part[1] && r.given[0] == given[0] && r.given[1] == given[1];
    };
    // A statement that reads in key-pass order finds each row right after the last one, so this
    // guess often spares the hash search.
    if (k.nextRow < k.keyRows.size() && same(k.keyRows[k.nextRow])) return k.keyRows[k.nextRow++].pos;
    const size_t mask = k.rowTable.size() - 1;
    for (size_t sl = integerHash(part, given) & mask;; sl = (sl + 1) & mask) {
        const std::uint32_t r = k.rowTable[sl];
        if (r == 0) return -1;
        if (same(k.keyRows[r - 1])) {
            // r is the found row's number plus one, which is already the number of the row after
            // it: slot value 5 means row 4, and the next guess is row 5.
            k.nextRow = r;
            return k.keyRows[r - 1].pos;
        }
    }
}

void DataSet::placeKeyed(std::int64_t rec)
{
    // Records are stored in whatever order a statement gives them, so the key is set again from
    // the place in order_; cancelUpdates() sorts by it.
    recs_[size_t(rec)].key = double(order_.size());
    order_.push_back(rec);
}

// Brings the visible rows up to the number wanted, taking them from recAt in sorted order. Two
// sources fill recAt: pages asked for by identity, and the whole query read a part at a time.
// placed counts the key-pass places already dealt with. endReading() destroys k, so each path that
// calls it must leave k alone afterwards.
void DataSet::fetchKeyed(std::int64_t rows)
{
    KeyedOrder& k = *keyed_;
    const std::int64_t n = k.count;
    // Reading by identity pays a statement per page: many rows at once are read whole.
    constexpr std::int64_t kPage = kFirstRows, kMaxByIdentity = 5 * kFirstRows, kRestRows = 20 * kFirstRows;
    if (rows - readCount() > kMaxByIdentity) rows = INT64_MAX;
    // Past the first page the query is also read in its own order, a part at each step, so that
    // reading on (a footer's sums, the end) costs one pass over it: each row waits in recAt for
    // the rows before it; a row the key pass did not see (another session added it since) takes
    // a place after the last one. Once that statement is open it is cursor_ (which held the
    // finished key pass until then), and cursorRowReady_ says so.
    auto readRest = [&](std::int64_t steps) {
        // The flag is still false while cursor_ holds the finished key statement, so the full
        // query is opened here on the first need only.
        if (!cursorRowReady_) {
            cursor_ = k.all();
            cursorRowReady_ = true;
        }
        for (std::int64_t i = 0; i < steps; ++i) {
            // True tells the caller that the statement has given its last row.
            if (!cursor_->next()) return true;
            const std::int64_t pos = keyedPosition(*cursor_);
            if (pos < 0) {
                // Unknown rows are added behind the n places of the key pass, and so end up after
                // all the known ones.
                k.recAt.push_back(storeCells(*cursor_));
                continue;
            }
            // The same row can come from both sources; the copy stored first is kept.
            if (pos < k.placed || k.recAt[size_t(pos)] >= 0) continue;
            k.recAt[size_t(pos)] = storeCells(*cursor_);
        }
        return false;
    };
    // Goes on through the places already filled and stops at the first gap, so that no row is
    // shown ahead of an unread one.
    auto placeFilled = [&] {
        while (k.placed < n && k.recAt[size_t(k.placed)] >= 0) placeKeyed(k.recAt[size_t(k.placed++)]);
    };
    // On the first page placed is 0, so opening costs one page and the full query is not started.
    // Each later call reads a part of it, and when that ends the rest can be placed without asking
    // by identity.
    if (rows == INT64_MAX || (k.placed > 0 && readRest(kRestRows))) {
        if (rows == INT64_MAX) readRest(INT64_MAX);
        // Every row is read: each in its place; a row gone since the key pass is left out.
        for (std::int64_t p = k.placed; p < std::int64_t(k.recAt.size()); ++p)
            if (k.recAt[size_t(p)] >= 0) placeKeyed(k.recAt[size_t(p)]);
        k.placed = n;
        endReading();
        return;
    }
    placeFilled();
    while (readCount() < rows && k.placed < n) {
        const std::int64_t end = std::min(n, k.placed + kPage);
        std::vector<std::string> texts;   // integer identities as strings
        std::vector<const std::string*> want;
        for (std::int64_t p = k.placed; p < end; ++p) {
            if (k.recAt[size_t(p)] >= 0) continue;
            if (!k.integers) {
                want.push_back(&k.ids[size_t(p)]);
                continue;
            }
            const KeyedOrder::IntegerRow& kr = k.keyRows[k.keyRowAt[size_t(p)]];
            texts.push_back(integerIdentityText(kr.part, kr.given, k.idColumns.size()));
        }
        // The pointers are taken only after texts is complete, since adding to the vector may move
        // the strings.
        for (const std::string& t : texts) want.push_back(&t);
        if (!want.empty()) {
            auto st = k.fill(want);
            while (st->next()) {
                const std::int64_t pos = keyedPosition(*st);
                // The first test also drops a position of -1, since placed is never negative.
                if (pos < k.placed || k.recAt[size_t(pos)] >= 0) continue;
                k.recAt[size_t(pos)] = storeCells(*st);
            }
        }
        // A row gone since the key pass (another session deleted it) is left out.
        for (std::int64_t p = k.placed; p < end; ++p)
            if (k.recAt[size_t(p)] >= 0) placeKeyed(k.recAt[size_t(p)]);
        k.placed = end;
        placeFilled();
    }
    // Places remain, so the statements stay open for the next call.
    if (k.placed < n) return;
    if (cursorRowReady_) {
        // Every row the key pass saw is placed: the statement in hand may still give the others.
        readRest(INT64_MAX);
        for (std::int64_t p = n; p < std::int64_t(k.recAt.size()); ++p) placeKeyed(k.recAt[size_t(p)]);
    }
    endReading();
}

// Begins a reading in the statement's own order. firstRowReady says the caller has already stepped
// onto the first row, which must then be stored before stepping again. next, when given, supplies
// the statement that follows once this one runs out. The members have to be set before the first
// rows are fetched.
void DataSet::startFetch(std::unique_ptr<engine::Statement> st, std::shared_ptr<engine::Connection> conn,
                         bool firstRowReady, NextCursor next)
{
    cursor_ = std::move(st);
    nextCursor_ = std::move(next);
    cursorConn_ = std::move(conn);
    cursorRowReady_ = firstRowReady;
    if (cursorConn_) cursorConn_->addPendingReader(this, [this] { fetchRest(); });
    fetchUpTo(kFirstRows);
}

// Ends the reading whether it finished or failed, and keeps the rows held. It runs at the end of
// the data, on an error, on a reset and on destruction; a repeated call finds nothing left to do.
void DataSet::endFetch()
{
    // Done while cursorConn_ still holds the connection, which is let go a few lines below.
    if (cursorConn_) cursorConn_->removePendingReader(this);
    cursor_.reset();
    nextCursor_ = nullptr;
    cursorConn_.reset();
    cursorRowReady_ = false;
    // Runs on a failure too, so the rows that did arrive are left in sorted order.
    finishRestSort();
    keyed_.reset();
    // Every row is read (or the reading failed): a row still held ahead stays where it stands.
    heldAhead_.clear();
    aheadColumn_ = -1;
    tail_ = false;
    keysRewritten_ = false;
}

void DataSet::endReading()
{
    endFetch();
    // Everything is read: the storage keeps no room to grow (the last block moves).
    seen_.clear();
    // The text notes are emptied before this because they point into the arena, and cutting moves
    // its last block.
    arena_.cut();
    recs_.cut();
    order_.shrink_to_fit();
}

// Reads until at least this many rows are held, or to the end when asked for INT64_MAX. Without a
// cursor all is read already and nothing happens. An error ends the reading for good, leaving the
// rows held in place, and is passed on.
void DataSet::fetchUpTo(std::int64_t rows)
{
    if (!cursor_) return;
    const std::int64_t before = readCount();
    try {
        if (keyed_) {
            fetchKeyed(rows);
            // The keyed reading has done all the work, and a target of 0 keeps the plain loop
            // below from touching the cursor.
            rows = 0;
        }
        if (rows == INT64_MAX && nextCursor_) {
            // Every row wanted now: a cursor read in parts gives the rest in one statement.
            if (auto all = nextCursor_(true)) {
                cursor_ = std::move(all);
                // The new statement has not been stepped yet, so no row is waiting in it.
                cursorRowReady_ = false;
            }
        }
        while (readCount() < rows) {
            // A row already stepped onto is stored first; stepping here would lose it.
            if (!cursorRowReady_ && !cursor_->next()) {
                // The end of one part is the end of the data only when no statement follows.
                if (auto following = nextCursor_ ? nextCursor_(rows == INT64_MAX) : nullptr) {
                    cursor_ = std::move(following);
                    continue;
                }
                endReading();
                break;
            }
            cursorRowReady_ = false;
            storeRow(*cursor_);
        }
    } catch (...) {
        endFetch();   // the rows held stay; the failure goes to the caller
        throw;
    }
    // open() sets the state after doOpen() has returned, so the first rows raise no event; screens
    // hear of them through Active.
    if (readCount() > before && active()) {
        notify(DataEvent::RowsFetched);
    }
}

// Returns how many rows were added, which is fewer than asked for at the end of the data. A
// negative number counts as 0.
int DataSet::fetchMore(int rows)
{
    const std::int64_t before = readCount();
    fetchUpTo(before + std::max(rows, 0));
    return int(readCount() - before);
}

void DataSet::fetchRest() { fetchUpTo(INT64_MAX); }

int DataSet::recordCount() const
{
    // The count is known only once every row is held, so asking for it reads all the rest, even
    // though the method is const.
    const_cast<DataSet*>(this)->fetchRest();
    return int(order_.size());
}

// Writes values as a fresh record and returns its offset. Records are never changed in place, so a
// caller updates a row by pointing its base at the new one. Sharing is off, and columns beyond the
// end of values become null.
std::int64_t DataSet::appendBase(const std::vector<Variant>& values)
{
    QByteArray bytes;   // a text's bytes until the record holds them
    return writeRecord(
        [&](size_t c) {
            const Variant v = c < values.size() ? values[c] : Variant::null();
            switch (v.type()) {
            case VarType::Empty: case VarType::Null: break;
            // Stored as 1, whereas the Variant itself would convert true to -1.
            case VarType::Boolean: return integerCell(v.toBool() ? 1 : 0);
            case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
            case VarType::Word:
                return integerCell(v.toInt64());
            case VarType::Single: case VarType::Double: case VarType::Currency: case VarType::DateTime:
                return realCell(v.toDouble());
            case VarType::String: {
                const QString s = v.toString();
                if (s.isEmpty()) break;
                // Blob values travel as text with one Latin-1 character per byte, so toLatin1()
                // gives the original bytes back; other text is stored as UTF-8.
                const bool blob = colTypes_[c] == FieldType::Blob;
                bytes = blob ? s.toLatin1() : s.toUtf8();
                return bytesCell(blob ? CellIn::Blob : CellIn::Text, bytes.constData(), std::uint32_t(bytes.size()));
            }
            }
            return CellIn{};
        },
        false);
}

void DataSet::storeValues(const std::vector<Variant>& values)
{
    RowRec r;
    r.base = appendBase(values);
    // One past the last record's key, so the new row also sorts last.
    r.key = recs_.empty() ? 0 : recs_.back().key + 1;
    recs_.push_back(r);
    order_.push_back(std::int64_t(recs_.size()) - 1);
}

Variant DataSet::cellValue(const Cell& c, FieldType t) const
{
    // The kinds are 0 null, 1 integer, 2 real, 3 text and 4 blob. How a cell was stored and what
    // its field is declared as are separate matters, so each stored kind has its own conversion to
    // the field's type.
    switch (c.kind) {
    case 0: return Variant::null();
    case 1:
        switch (t) {
        case FieldType::Float: return double(c.i);
        // Currency is raw in ten-thousandths: a stored 5 becomes 50000, which is 5 in money,
        // without a double in between.
        case FieldType::Currency: return Currency::fromRaw(c.i * 10000);
        case FieldType::Date: case FieldType::Time: case FieldType::DateTime: return DateTime(double(c.i));
        case FieldType::String: case FieldType::Memo: return QString::number(c.i);
        case FieldType::Boolean: return c.i != 0;
        case FieldType::SmallInt: return Variant::smallInt(std::int16_t(c.i));
        case FieldType::Word: return Variant::word(std::uint16_t(c.i));
        case FieldType::Integer:
            // A value too wide for 32 bits comes back as Int64 instead of being cut.
            if (c.i >= INT32_MIN && c.i <= INT32_MAX) return int(c.i);
            return c.i;
        default: return c.i;
        }
    case 2:
        switch (t) {
        // Reals in whole-number fields round with ties to even: 2.5 gives 2 and 3.5 gives 4.
        case FieldType::SmallInt: return Variant::smallInt(std::int16_t(roundBankers(c.d)));
        case FieldType::Word: return Variant::word(std::uint16_t(roundBankers(c.d)));
        case FieldType::Integer: return int(roundBankers(c.d));
        case FieldType::LargeInt: return roundBankers(c.d);
        case FieldType::Currency: return Currency::fromDouble(c.d);
        case FieldType::Date: case FieldType::Time: case FieldType::DateTime: return DateTime(c.d);
        case FieldType::String: case FieldType::Memo: return floatToStr(c.d);
        case FieldType::Boolean: return c.d != 0;
        default: return c.d;
        }
    case 3: {
        const char* p = arena_.data(c.s.off);
        switch (t) {
        case FieldType::Float: return textNumber(p, c.s.len);
        case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word:
            return int(roundBankers(textNumber(p, c.s.len)));
        case FieldType::LargeInt: return roundBankers(textNumber(p, c.s.len));
        case FieldType::Currency: return Currency::fromDouble(textNumber(p, c.s.len));
        case FieldType::Blob: return QString::fromLatin1(p, qsizetype(c.s.len));
        case FieldType::Date: case FieldType::Time: case FieldType::DateTime: {
            Variant v(storedText(p, c.s.len));
            // Text that is no date is handed on as text, so the user still sees what is stored.
            try { return v.toDateTime(); } catch (const ConversionError&) { return v; }
        }
        default: return storedText(p, c.s.len);
        }
    }
    case 4: {
        const char* p = arena_.data(c.s.off);
        if (t == FieldType::String || t == FieldType::Memo) return storedText(p, c.s.len);
        return QString::fromLatin1(p, qsizetype(c.s.len));
    }
    }
    return Variant::null();
}

Variant DataSet::storedValue(const RowRec& r, int col) const
{
    // Calculated fields have column -1 and so read as null from any stored row.
    if (col < 0) return Variant::null();
    // An overlay holds the whole row as changed in the cache and hides the base, which stays as
    // the database gave it.
    if (r.overlay >= 0) return overlays_[size_t(r.overlay)][size_t(col)];
    if (r.base < 0) return Variant::null();
    return cellValue(cellAt(r.base, col), colTypes_[size_t(col)]);
}

Variant DataSet::oldStored(const RowRec& r, int col) const
{
    // The base is what the database held before the cached change. A row inserted in the cache has
    // no such state, so its old values are null.
    if (col < 0 || r.base < 0 || r.status == UpdateStatus::Inserted) return Variant::null();
    return cellValue(cellAt(r.base, col), colTypes_[size_t(col)]);
}

std::vector<Variant> DataSet::currentRowValues() const
{
    std::vector<Variant> v(columns_.size(), Variant::null());
    if (cur_ < 0 || cur_ >= std::int64_t(order_.size())) return v;
    const RowRec& r = recs_[size_t(order_[size_t(cur_)])];
    for (size_t c = 0; c < columns_.size(); ++c) v[c] = storedValue(r, int(c));
    return v;
}

void DataSet::logChange(std::int64_t rec)
{
    RowRec& r = recs_[size_t(rec)];
    // The flag keeps a record in the log once however often it is changed, so the log runs in the
    // order of first changes.
    if (!r.logged) {
        r.logged = true;
        changeLog_.push_back(rec);
    }
}

// ---- field access ----------------------------------------------------------------------------

Variant DataSet::fieldValue(const Field& f) const
{
    // While peek_ names a row, fields read from it without moving the cursor. Calculated values
    // exist for the current row only, hence the null.
    if (peek_ >= 0)
        return f.isCalculated() ? Variant::null() : storedValue(recs_[size_t(order_[size_t(peek_)])], f.column_);
    if (f.isCalculated())
        return size_t(f.index_) < calcBuf_.size() ? calcBuf_[size_t(f.index_)] : Variant::null();
    // The edit buffer is indexed by field and stored rows by column; the two differ when fields
    // were declared in another order or calculated ones stand between.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return editBuf_[size_t(f.index_)];
    if (state_ == DataSetState::Inactive)
        throw DatabaseError(objectName() + ": Cannot perform this operation on a closed dataset");
    if (cur_ < 0 || cur_ >= std::int64_t(order_.size())) return Variant::null();
    return storedValue(recs_[size_t(order_[size_t(cur_)])], f.column_);
}

void DataSet::setFieldValue(Field& f, const Variant& v)
{
    // Calculated fields take a value in any state and raise no events, which is how onCalcFields
    // fills them.
    if (f.isCalculated()) {
        if (calcBuf_.size() < fields_.size()) calcBuf_.resize(fields_.size(), Variant::null());
        calcBuf_[size_t(f.index_)] = v;
        return;
    }
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        throw DatabaseError(objectName() + ": Dataset not in edit or insert mode");
    if (f.readOnly) throw DatabaseError("O campo '" + f.fieldName() + "' não pode ser alterado");
    const size_t i = size_t(f.index_);
    Variant old = editBuf_[i];
    // The new value goes in before onValidate runs, so the handler reads it through the field. If
    // the handler throws, the old value returns and the record is not marked as changed.
    editBuf_[i] = v;
    if (f.onValidate) {
        try {
            f.onValidate(f);
        } catch (...) {
            editBuf_[i] = old;
            throw;
        }
    }
    editChanged_[i] = true;
    recordModified_ = true;
    if (f.onChange) f.onChange(f);
    // Calculated fields are refreshed before the sources are told, so what they show already fits
    // the new value.
    calcFields();
    notify(DataEvent::RecordChange, &f);
}

Variant DataSet::valueAt(int row, int fieldIndex) const
{
    if (row < 0 || row >= fetchedCount()) return Variant::null();
    const Field& f = field(fieldIndex);
    // In Edit state the current row shows what is being typed. In Insert state cur_ still names an
    // existing row while the buffer belongs to the new one, so the stored value is shown.
    if (row == cur_ && (state_ == DataSetState::Edit || f.isCalculated())) return fieldValue(f);
    return storedValue(recs_[size_t(order_[size_t(row)])], f.column_);
}

// ---- open / close ----------------------------------------------------------------------------

Database* DataSet::database() const
{
    if (database_) return database_.data();
    return Database::find(databaseName);
}

void DataSet::setDatabase(Database* db) { database_ = db; }

void DataSet::checkActive() const
{
    if (!active()) throw DatabaseError(objectName() + ": Cannot perform this operation on a closed dataset");
}

void DataSet::doOpen()
{
    // Client-only: the declared data fields are the columns.
    std::vector<ColumnInfo> cols;
    for (const auto& f : fields_)
        if (!f->isCalculated()) cols.push_back({f->fieldName(), {f->dataType(), f->size()}});
    setupFields(cols);
}

// Opens through doOpen(), which builds the fields and reads the first rows. The state turns to
// Browse only after that succeeded; on failure the storage and any fields made on the way are
// dropped and the dataset stays closed. The cursor and calculated fields are ready before the
// sources and handlers are told.
void DataSet::open()
{
    if (active()) return;
    if (beforeOpen) beforeOpen(*this);
    resetStorage();
    try {
        doOpen();
    } catch (...) {
        resetStorage();
        if (!declared_) {
            fields_.clear();
            fieldsChanged();
        }
        throw;
    }
    if (!clientOnly_) {
        if (Database* db = database()) {
            db->attach(this);
            attached_ = db;
        }
    }
    state_ = DataSetState::Browse;
    toFirstRead();
    calcFields();
    notify(DataEvent::Active);
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

void DataSet::openClientOnly()
{
    if (active()) return;
    // Set before open(), which looks at it to leave out the database. It is taken back when the
    // open fails, and close() clears it otherwise.
    clientOnly_ = true;
    try {
        open();
    } catch (...) {
        clientOnly_ = false;
        throw;
    }
}

bool DataSet::orderBy(const QString& field, bool) { return field.isEmpty(); }

QString DataSet::columnName(const Field& f) const
{
    return f.column_ >= 0 && f.column_ < columnCount() ? columns_[size_t(f.column_)].name : QString();
}

void DataSet::toFirstRead()
{
    cur_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
}

// Runs the query again without closing: the state and the open and close handlers are left alone,
// and the cursor goes to the first row. Bookmarks do not carry over, because record numbers start
// again.
void DataSet::reread()
{
    resetStorage();
    rereading_ = true;
    // The destructor clears the flag even when doOpen() throws.
    struct Reset { bool& flag; ~Reset() { flag = false; } } reset{rereading_};
    doOpen();
    toFirstRead();
    calcFields();
    notify(DataEvent::DataSetChange);
    if (afterScroll) afterScroll(*this);
}

// An edit under way is dropped, not posted, so a caller that wants it must post first. The state
// changes before the storage goes, so that later reads are refused as on a closed dataset.
void DataSet::close()
{
    if (!active()) return;
    if (beforeClose) beforeClose(*this);
    orderField_.clear();
    orderDesc_ = false;
    state_ = DataSetState::Inactive;
    doClose();
    resetStorage();
    // Fields made from the columns are destroyed here, so pointers to them do not outlive the
    // close; declared fields stay for the next open.
    if (!declared_) {
        fields_.clear();
        fieldsChanged();
    }
    columns_.clear();
    colTypes_.clear();
    clientOnly_ = false;
    if (attached_) {
        attached_->detach(this);
        attached_ = nullptr;
    }
    notify(DataEvent::Active);
    if (afterClose) afterClose(*this);
}

// ---- navigation ------------------------------------------------------------------------------

void DataSet::afterMove()
{
    // Calculated fields come first, so the sources that repaint on Scroll find the values of the
    // new row.
    calcFields();
    notify(DataEvent::Scroll);
    if (afterScroll) afterScroll(*this);
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    // With a row held ahead and none read, position 0 would be the held row; reading one row gives
    // the true first.
    if (tail_ && readCount() == 0) fetchUpTo(1);
    if (beforeScroll) beforeScroll(*this);
    toFirstRead();
    afterMove();
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    fetchRest();
    if (beforeScroll) beforeScroll(*this);
    cur_ = std::int64_t(order_.size()) - 1;
    eof_ = true;
    bof_ = order_.empty();
    afterMove();
}

// Moves by up to distance rows and returns how many it really moved. Pending edits are posted or
// cancelled first, and missing rows are read on the way.
int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    // A row shown ahead of the reading has no true position yet, so counting from it would land on
    // the wrong row.
    if (distance != 0) placeCurrent();
    // From index 4, a move of 3 needs index 7, that is 8 rows.
    if (distance > 0 && cursor_) fetchUpTo(std::max<std::int64_t>(cur_, 0) + std::int64_t(distance) + 1);
    const std::int64_t n = readCount();
    if (distance == 0 || n == 0) {
        if (n == 0) eof_ = bof_ = true;
        return 0;
    }
    // Already stopped at that end: no handlers and no events.
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    if (beforeScroll) beforeScroll(*this);
    std::int64_t target = cur_ + distance;
    eof_ = bof_ = false;
    // With 10 rows and cur_ at 8, a move of 5 stops at 9 with eof_ set and returns 1. A further
    // step from 9 sets eof_ and moves nothing, which is what ends a loop that calls next() until
    // eof.
    if (target >= n) { target = n - 1; eof_ = true; }
    if (target < 0) { target = 0; bof_ = true; }
    const int moved = int(target - cur_);
    cur_ = target;
    if (moved != 0) afterMove();
    return moved;
}

void DataSet::next() { moveBy(1); }
void DataSet::prior() { moveBy(-1); }

int DataSet::recNo() const
{
    if (!active() || state_ == DataSetState::Insert || cur_ < 0) return 0;
    // The number has to count all rows before this one, so a row held ahead is first read up to.
    // That may add rows although the method is const.
    if (currentHeld()) const_cast<DataSet*>(this)->placeCurrent();
    return int(cur_) + 1;
}

void DataSet::setRecNo(int n)
{
    checkActive();
    checkBrowseMode();
    fetchUpTo(n);
    if (readCount() == 0) return;
    if (beforeScroll) beforeScroll(*this);
    // Numbers below 1 go to the first row and numbers past the end to the last.
    cur_ = std::clamp<std::int64_t>(n - 1, 0, readCount() - 1);
    eof_ = bof_ = false;
    afterMove();
}

Bookmark DataSet::bookmark() const
{
    if (!active() || cur_ < 0 || state_ == DataSetState::Insert) return {};
    // A bookmark names the record and not the position, so it survives insertions, deletions and
    // sorting of other rows.
    return Bookmark{order_[size_t(cur_)]};
}

bool DataSet::bookmarkValid(const Bookmark& b) const
{
    if (!b.isValid()) return false;
    if (std::find(order_.begin(), order_.end(), b.rec) != order_.end()) return true;
    // A row sought earlier may be held without being shown now; it can still be returned to.
    return std::any_of(heldAhead_.begin(), heldAhead_.end(), [&](const auto& h) { return h.second == b.rec; });
}

void DataSet::gotoBookmark(const Bookmark& b)
{
    checkActive();
    checkBrowseMode();
    auto it = std::find(order_.begin(), order_.end(), b.rec);
    const bool held = b.isValid() && it == order_.end() &&
                      std::any_of(heldAhead_.begin(), heldAhead_.end(), [&](const auto& h) { return h.second == b.rec; });
    if (!b.isValid() || (it == order_.end() && !held)) throw DatabaseError(QStringLiteral("Record not found"));
    if (beforeScroll) beforeScroll(*this);
    // Puts the row back at the end of order_, which is why its position below is the last one.
    if (held) showHeld(b.rec);
    cur_ = held ? std::int64_t(order_.size()) - 1 : it - order_.begin();
    eof_ = bof_ = false;
    afterMove();
}

std::vector<Field*> DataSet::fieldList(const QString& names) const
{
    std::vector<Field*> r;
    // A name without a field throws, so the result has one entry per name given.
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts)) r.push_back(&field(n.trimmed()));
    return r;
}

bool DataSet::matches(const RowRec& r, const std::vector<Field*>& fs, const std::vector<Variant>& vals,
                      LocateOptions opt) const
{
    for (size_t i = 0; i < fs.size(); ++i) {
        const Variant v = storedValue(r, fs[i]->column_);
        const Variant& want = vals[i];
        // A null or empty value wanted matches only a null cell, and never a text or a number.
        if (want.isEmptyOrNull() || v.isEmptyOrNull()) {
            if (want.isEmptyOrNull() != v.isEmptyOrNull()) return false;
            continue;
        }
        if (isTextType(fs[i]->dataType()) || v.type() == VarType::String) {
            const QString a = v.toString(), b = want.toString();
            const auto cs = opt.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // partialKey applies to text alone: "Ana" then finds "Anabela". Numbers and dates must
            // be equal.
            if (opt.partialKey ? !a.startsWith(b, cs) : a.compare(b, cs) != 0) return false;
            continue;
        }
        try {
            if (v.toDouble() != want.toDouble()) return false;
        } catch (const ConversionError&) {
            // A wanted value that cannot be a number simply does not match; the search goes on.
            return false;
        }
    }
    return true;
}

bool DataSet::readOn()
{
    // Searches read on in growing steps, so that a search through every row costs one read.
    const std::int64_t held = readCount();
    // The step is the number of rows held, but at least 1000: from 50 rows to 1050, then 2100,
    // then 4200.
    fetchUpTo(held + std::max<std::int64_t>(held, 1000));
    return readCount() > held;
}

// Searches in three stages: the rows already read, then a direct query for a single unique key,
// and last the unread rows in growing steps. p carries on from the first stage into the last, so
// no row is compared twice. Returns false with the cursor unmoved when nothing matches.
bool DataSet::locate(const QString& fields, const std::vector<Variant>& values, LocateOptions opt)
{
    checkActive();
    checkBrowseMode();
    const auto fs = fieldList(fields);
    if (fs.size() != values.size()) throw DatabaseError(QStringLiteral("Locate: one value per field"));
    auto go = [&](std::int64_t p) {
        if (beforeScroll) beforeScroll(*this);
        cur_ = p;
        eof_ = bof_ = false;
        afterMove();
        return true;
    };
    std::int64_t p = 0;
    for (; p < readCount(); ++p)
        if (matches(recs_[size_t(order_[size_t(p)])], fs, values, opt)) return go(p);
    std::int64_t at = -1;
    if (cursor_ && !keyed_ && keyedLocate && fs.size() == 1 && !opt.partialKey && seekAhead(*fs[0], values[0], at)) return go(at);
    for (; p < readCount() || (cursor_ && readOn()); ++p)
        if (matches(recs_[size_t(order_[size_t(p)])], fs, values, opt)) return go(p);
    return false;
}

// The base knows no query to ask; null makes seekAhead() give up, and locate() reads on.
std::unique_ptr<engine::Statement> DataSet::keyedRows(int, double) { return nullptr; }

// Fetches the one unread row with the wanted key and shows it after the rows read, without reading
// those in between. False means only that this shortcut cannot tell, not that the row is missing.
// It works solely where one database row can be named with certainty.
bool DataSet::seekAhead(const Field& f, const Variant& want, std::int64_t& at)
{
    if (f.isCalculated() || f.column_ < 0 || f.column_ >= columnCount() || !columns_[size_t(f.column_)].declared ||
        !isNumericType(f.dataType()) || keysRewritten_ || want.isEmptyOrNull())
        return false;
    // heldAhead_ is keyed by the number in one column, so until the reading ends only that column
    // can be sought.
    if (aheadColumn_ >= 0 && aheadColumn_ != f.column_) return false;
    double key = 0;
    try {
        key = want.toDouble();
        // A row held ahead whose key changed in the cache may stand before or after an unread
        // row of this key: only the reading can tell.
        for (const auto& [k, rec] : heldAhead_) {
            const RowRec& r = recs_[size_t(rec)];
            if (r.overlay < 0) continue;
            const Variant v = storedValue(r, f.column_);
            if (v.isEmptyOrNull() || v.toDouble() != k) return false;
        }
    } catch (const ConversionError&) {
        return false;
    }
    // An infinite or undefined number cannot serve as a key.
    if (!std::isfinite(key)) return false;
    std::int64_t rec = -1;
    if (const auto it = heldAhead_.find(key); it != heldAhead_.end()) {
        rec = it->second;
    } else {
        // A row read whose key changed in the cache may be the database's row of this key.
        for (std::int64_t c : changeLog_) {
            const RowRec& r = recs_[size_t(c)];
            if (r.status == UpdateStatus::Inserted) continue;
            const Variant v = oldStored(r, f.column_);
            try {
                if (!v.isEmptyOrNull() && v.toDouble() == key) return false;
            } catch (const ConversionError&) {
            }
        }
        std::unique_ptr<engine::Statement> st;
        try {
            st = keyedRows(f.column_, key);
            if (!st || !st->next()) return false;   // not there, or not told: the reading decides
        } catch (const std::exception&) {
            return false;
        }
        // Remembered so that the row stored next can be taken out again.
        const size_t chars = arena_.size();
        // Stored before the second step, because stepping on invalidates the values of the current
        // row.
        rec = storeCells(*st);
        // Starts as true, so a step that fails counts as a second row and the shortcut is given
        // up.
        bool more = true;
        try {
            more = st->next();
        } catch (const std::exception&) {
        }
        if (more) {
            // The key is not unique: the reading finds the first of its rows.
            recs_.pop_back();
            // The notes may point at the texts just written, so they have to go before the arena
            // is cut back.
            seen_.clear();
            lastCell_ = {};
            arena_.truncate(chars);
            return false;
        }
        recs_[size_t(rec)].key = 1e300;   // after every row in the order until placed
        heldAhead_.emplace(key, rec);
        aheadColumn_ = f.column_;
    }
    showHeld(rec);
    at = std::int64_t(order_.size()) - 1;
    return true;
}

void DataSet::showHeld(std::int64_t rec)
{
    // Only one held row is shown at a time. The one it replaces stays in heldAhead_ and takes its
    // place when the reading reaches it.
    if (tail_) order_.back() = rec;
    else {
        order_.push_back(rec);
        tail_ = true;
    }
}

void DataSet::placeCurrent()
{
    // Reads on until the ordinary reading meets the current row or the data ends; in both cases it
    // is then a row like any other.
    while (currentHeld() && cursor_ && readOn()) {
    }
}

// Like locate(), but the cursor stays, no event is raised and an edit under way is left alone.
// Since stored values are read, a calculated result field gives null.
Variant DataSet::lookup(const QString& keyFields, const std::vector<Variant>& keyValues,
                        const QString& resultField)
{
    checkActive();
    const auto fs = fieldList(keyFields);
    if (fs.size() != keyValues.size()) throw DatabaseError(QStringLiteral("Lookup: one value per field"));
    const Field& res = field(resultField);
    for (size_t p = 0; std::int64_t(p) < readCount() || (cursor_ && readOn()); ++p)
        if (matches(recs_[size_t(order_[p])], fs, keyValues, {}))
            return storedValue(recs_[size_t(order_[p])], res.column_);
    return Variant::null();
}

// ---- editing ---------------------------------------------------------------------------------

bool DataSet::canModify() const { return cachedUpdates || updateObject_ || clientOnly_; }

void DataSet::edit()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    // With no row to change, editing begins a new one.
    if (order_.empty()) { insert(); return; }
    if (!canModify()) throw DatabaseError(objectName() + ": Cannot modify a read-only dataset");
    if (beforeEdit) beforeEdit(*this);
    editBuf_.assign(fields_.size(), Variant::null());
    editChanged_.assign(fields_.size(), false);
    const RowRec& r = recs_[size_t(order_[size_t(cur_)])];
    // The buffer is filled before the state changes, because fieldValue() reads from it as soon as
    // the state is Edit and the change tells the sources.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (!fields_[i]->isCalculated()) editBuf_[i] = storedValue(r, fields_[i]->column_);
    recordModified_ = false;
    setState(DataSetState::Edit);
    if (afterEdit) afterEdit(*this);
}

void DataSet::insert()
{
    checkActive();
    checkBrowseMode();
    if (!canModify()) throw DatabaseError(objectName() + ": Cannot modify a read-only dataset");
    placeCurrent();   // the new row goes before the current one, in its place
    if (beforeInsert) beforeInsert(*this);
    // An appended row goes to the end, a row in an empty dataset to 0, and any other in front of
    // the current one. cur_ itself does not move until post(), so cancel() returns to the same
    // row.
    insertPos_ = appending_ ? std::int64_t(order_.size()) : cur_ < 0 ? 0 : cur_;
    editBuf_.assign(fields_.size(), Variant::null());
    editChanged_.assign(fields_.size(), false);
    recordModified_ = false;
    setState(DataSetState::Insert);
    calcBuf_.assign(fields_.size(), Variant::null());
    try {
        // Runs in Insert state, so the handler can set starting values through the fields. If it
        // throws, the dataset is back in Browse with no new row.
        if (onNewRecord) onNewRecord(*this);
    } catch (...) {
        setState(DataSetState::Browse);
        editBuf_.clear();
        calcFields();
        throw;
    }
    calcFields();
    notify(DataEvent::DataSetChange);
    if (afterInsert) afterInsert(*this);
}

void DataSet::append()
{
    fetchRest();   // the new row goes after every row
    // The position is known before insert() notifies, so that grids show the new row last.
    appending_ = true;
    try {
        insert();
    } catch (...) {
        appending_ = false;
        throw;
    }
    appending_ = false;
    insertPos_ = std::int64_t(order_.size());
}

void DataSet::checkBrowseMode()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    // Asked before recordModified_ is tested, since the sources may only now write what was typed
    // into the fields.
    notify(DataEvent::UpdateData);
    if (recordModified_) post();
    else cancel();
}

// Turns the edit buffer into a stored row. A refusal by beforePost, by a required field or by the
// database leaves the dataset in its edit state with the buffer intact, so the user can correct
// it. Without cached updates the database is written first and memory after it.
void DataSet::post()
{
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    notify(DataEvent::UpdateData);
    if (beforePost) beforePost(*this);
    // Checked after beforePost, which gives the handler a chance to fill the missing values.
    for (const auto& f : fields_)
        if (f->required && !f->isCalculated() && editBuf_[size_t(f->index_)].isEmptyOrNull())
            throw DatabaseError("O campo '" + f->label() + "' precisa ser preenchido");
    // An edited row starts from its stored values, so columns that no field shows keep what they
    // had.
    std::vector<Variant> row = state_ == DataSetState::Edit ? currentRowValues()
                                                            : std::vector<Variant>(columns_.size(), Variant::null());
    for (const auto& f : fields_)
        if (f->column_ >= 0) row[size_t(f->column_)] = editBuf_[size_t(f->index_)];

    const bool direct = !cachedUpdates;
    if (direct && updateObject_) fetchRest();   // written now: the rows as of the open stay
    if (state_ == DataSetState::Edit) {
        const std::int64_t rec = order_[size_t(cur_)];
        if (direct) {
            if (updateObject_) {
                std::vector<Variant> old(columns_.size());
                // The old values come from the base record, which still holds the row as it was
                // read or last written.
                for (size_t c = 0; c < columns_.size(); ++c) old[c] = oldStored(recs_[size_t(rec)], int(c));
                updateObject_->execRow(*this, UpdateKind::Modify, row, old);
            }
            recs_[size_t(rec)].base = appendBase(row);
        } else {
            RowRec& r = recs_[size_t(rec)];
            if (r.overlay < 0) {
                // Slots given up by earlier changes are used again before a new one is made.
                if (!freeOverlays_.empty()) { r.overlay = freeOverlays_.back(); freeOverlays_.pop_back(); }
                else { r.overlay = std::int32_t(overlays_.size()); overlays_.emplace_back(); }
            }
            overlays_[size_t(r.overlay)] = std::move(row);
            // A row inserted in the cache keeps that status when edited, so it is still written as
            // an insert.
            if (r.status == UpdateStatus::Unmodified) r.status = UpdateStatus::Modified;
            logChange(rec);
        }
    } else {
        if (direct && updateObject_)
            updateObject_->execRow(*this, UpdateKind::Insert, row, std::vector<Variant>(columns_.size()));
        RowRec r;
        const std::int64_t pos = std::clamp<std::int64_t>(insertPos_, 0, std::int64_t(order_.size()));
        // The new key falls between its neighbours: 4.5 between 4 and 5, 10 after a last key of 9,
        // -1 before a first key of 0, and 0 in an empty dataset. cancelUpdates() relies on this to
        // keep the order when it sorts.
        const double prev = pos > 0 ? recs_[size_t(order_[size_t(pos - 1)])].key : -1.0;
        const double next = pos < std::int64_t(order_.size()) ? recs_[size_t(order_[size_t(pos)])].key : prev + 2;
        if (pos == 0 && !order_.empty()) r.key = next - 1;
        else r.key = (prev + next) / 2;
        if (direct) {
            r.base = appendBase(row);
        } else {
            r.status = UpdateStatus::Inserted;
            if (!freeOverlays_.empty()) { r.overlay = freeOverlays_.back(); freeOverlays_.pop_back(); }
            else { r.overlay = std::int32_t(overlays_.size()); overlays_.emplace_back(); }
            overlays_[size_t(r.overlay)] = std::move(row);
        }
        recs_.push_back(r);
        const std::int64_t rec = std::int64_t(recs_.size()) - 1;
        order_.insert(order_.begin() + pos, rec);
        cur_ = pos;
        if (!direct) logChange(rec);
    }
    editBuf_.clear();
    editChanged_.clear();
    recordModified_ = false;
    eof_ = bof_ = false;
    setState(DataSetState::Browse);
    calcFields();
    notify(DataEvent::DataSetChange);
    if (afterPost) afterPost(*this);
}

void DataSet::cancel()
{
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    if (beforeCancel) beforeCancel(*this);
    editBuf_.clear();
    editChanged_.clear();
    recordModified_ = false;
    setState(DataSetState::Browse);
    // cur_ was not touched by the edit, so the flags follow from it.
    eof_ = order_.empty();
    bof_ = order_.empty() || cur_ == 0;
    calcFields();
    notify(DataEvent::DataSetChange);
    if (afterCancel) afterCancel(*this);
}

// Takes the current row out of order_ but leaves its record in recs_, marked as deleted. With
// cached updates it is also logged, so applyUpdates() can delete it and cancelUpdates() can bring
// it back; otherwise the update object deletes it at once.
void DataSet::remove()
{
    checkActive();
    if (state_ == DataSetState::Insert) { cancel(); return; }
    if (order_.empty()) throw DatabaseError(objectName() + ": Cannot perform this operation on an empty dataset");
    if (!canModify()) throw DatabaseError(objectName() + ": Cannot modify a read-only dataset");
    placeCurrent();
    // The row after the last one read becomes current, as after any other row.
    if (cur_ == readCount() - 1) fetchUpTo(readCount() + 1);
    if (!cachedUpdates && updateObject_) fetchRest();   // written now: the rows as of the open stay
    if (beforeDelete) beforeDelete(*this);
    const std::int64_t rec = order_[size_t(cur_)];
    // The reference is taken only after the fetches above, which may enlarge recs_ and move its
    // entries.
    RowRec& r = recs_[size_t(rec)];
    if (!cachedUpdates) {
        if (updateObject_) {
            std::vector<Variant> old(columns_.size());
            for (size_t c = 0; c < columns_.size(); ++c) old[c] = oldStored(r, int(c));
            updateObject_->execRow(*this, UpdateKind::Delete, currentRowValues(), old);
        }
        r.status = UpdateStatus::Deleted;
    } else if (r.status == UpdateStatus::Inserted) {
        // Inserted and deleted in the cache: nothing to write.
        if (r.overlay >= 0) { freeOverlays_.push_back(r.overlay); r.overlay = -1; }
        r.status = UpdateStatus::Deleted;
        r.logged = false;
        changeLog_.erase(std::remove(changeLog_.begin(), changeLog_.end(), rec), changeLog_.end());
    } else {
        r.status = UpdateStatus::Deleted;
        logChange(rec);
    }
    editBuf_.clear();
    editChanged_.clear();
    recordModified_ = false;
    order_.erase(order_.begin() + cur_);
    const std::int64_t n = std::int64_t(order_.size());
    // cur_ keeps its index, which now names the following row; only when the last row went does it
    // step back.
    if (cur_ >= n) cur_ = n - 1;
    eof_ = bof_ = n == 0;
    setState(DataSetState::Browse);
    calcFields();
    notify(DataEvent::DataSetChange);
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

void DataSet::calcFields()
{
    // Called on every move: the fields are looked at again only when they were made anew.
    if (calcKnownFor_ != fieldsGeneration_) {
        anyCalculated_ = false;
        for (const auto& f : fields_) anyCalculated_ = anyCalculated_ || f->isCalculated();
        calcKnownFor_ = fieldsGeneration_;
    }
    if (!anyCalculated_) return;
    // Cleared for every row, so a value the handler does not set reads as null and not as the row
    // before had it.
    calcBuf_.assign(fields_.size(), Variant::null());
    if (!onCalcFields || !active() || (order_.empty() && state_ != DataSetState::Insert)) return;
    onCalcFields(*this);
}

// ---- cached updates --------------------------------------------------------------------------

bool DataSet::updatesPending() const { return !changeLog_.empty(); }

UpdateStatus DataSet::updateStatus() const
{
    if (state_ == DataSetState::Insert) return UpdateStatus::Inserted;
    if (!active() || cur_ < 0) return UpdateStatus::Unmodified;
    return recs_[size_t(order_[size_t(cur_)])].status;
}

void DataSet::applyChange(std::int64_t rec, UpdateKind kind)
{
    if (onUpdateRecord) {
        // True from the handler means it has written the change itself; otherwise the update
        // object does it.
        if (onUpdateRecord(*this, kind)) return;
    }
    if (!updateObject_)
        throw DatabaseError(objectName() + ": no update object to write the cached changes");
    updateObject_->execRec(*this, kind, rec);
}


// Writes every logged change or none. The log is left as it is, so after a failure the call can be
// repeated, and after a success commitUpdates() has to follow, or the same changes would be
// written again.
void DataSet::applyUpdates()
{
    checkActive();
    checkBrowseMode();
    if (changeLog_.empty()) return;
    Database* db = database();
    if (!db) throw DatabaseError(objectName() + ": database '" + databaseName + "' not found");
    engine::Connection& c = db->connection();
    c.readPending();   // every reader keeps the rows as of its open
    // A transaction of its own is opened only when the session has none. Inside the caller's
    // transaction a savepoint is used, so a failure undoes these changes and leaves the caller's
    // earlier ones.
    const bool own = !c.inTransaction();
    if (own) c.begin();
    else savepoint(c, "SAVEPOINT PLAT_APPLY_UPDATES");
    try {
        for (std::int64_t rec : changeLog_) {
            switch (recs_[size_t(rec)].status) {
            case UpdateStatus::Modified: applyChange(rec, UpdateKind::Modify); break;
            case UpdateStatus::Inserted: applyChange(rec, UpdateKind::Insert); break;
            case UpdateStatus::Deleted: applyChange(rec, UpdateKind::Delete); break;
            case UpdateStatus::Unmodified: break;
            }
        }
    } catch (...) {
        if (own) c.rollback();
        else if (c.inTransaction()) {
            try {
                savepoint(c, "ROLLBACK TO SAVEPOINT PLAT_APPLY_UPDATES");
                // Rolling back to a savepoint leaves it open, so it has to be released as well.
                savepoint(c, "RELEASE SAVEPOINT PLAT_APPLY_UPDATES");
            } catch (const DatabaseError&) {
                // A block inside committed the session: nothing left to undo here.
            }
        }
        throw;
    }
    if (own) c.commit();
    else if (c.inTransaction()) {
        try {
            savepoint(c, "RELEASE SAVEPOINT PLAT_APPLY_UPDATES");
        } catch (const DatabaseError&) {
        }
    }
}

// Makes the cached changes the new base state once they are written. Overlays are copied into
// fresh records and their slots freed; deleted rows stay out of view. The database itself is not
// touched here.
void DataSet::commitUpdates()
{
    checkActive();
    // The database may now hold other keys than the statement still being read, so seekAhead() is
    // kept out until that reading ends.
    if (cursor_ && !changeLog_.empty()) keysRewritten_ = true;
    for (std::int64_t rec : changeLog_) {
        RowRec& r = recs_[size_t(rec)];
        if (r.status != UpdateStatus::Deleted && r.overlay >= 0) {
            r.base = appendBase(overlays_[size_t(r.overlay)]);
            r.status = UpdateStatus::Unmodified;
        }
        if (r.overlay >= 0) {
            // The slot goes back for reuse, and clearing it lets its values go at once.
            overlays_[size_t(r.overlay)].clear();
            freeOverlays_.push_back(r.overlay);
            r.overlay = -1;
        }
        r.logged = false;
    }
    changeLog_.clear();
}

// Undoes every cached change. Without their overlays the rows show their base values again,
// inserted rows leave the order and deleted ones come back.
void DataSet::cancelUpdates()
{
    checkActive();
    cancel();
    for (std::int64_t rec : changeLog_) {
        RowRec& r = recs_[size_t(rec)];
        if (r.overlay >= 0) {
            overlays_[size_t(r.overlay)].clear();
            freeOverlays_.push_back(r.overlay);
            r.overlay = -1;
        }
        if (r.status == UpdateStatus::Inserted) {
            order_.erase(std::remove(order_.begin(), order_.end(), rec), order_.end());
            r.status = UpdateStatus::Deleted;
        } else if (r.status == UpdateStatus::Deleted) {
            // Added at the end for now; the sort below puts it where it was. With keys 0, 1, 2 and
            // row 1 deleted, the order is 0, 2, then 0, 2, 1, and after sorting 0, 1, 2.
            order_.push_back(rec);
            r.status = UpdateStatus::Unmodified;
        } else {
            r.status = UpdateStatus::Unmodified;
        }
        r.logged = false;
    }
    const bool changed = !changeLog_.empty();
    changeLog_.clear();
    if (!changed) return;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::int64_t a, std::int64_t b) { return recs_[size_t(a)].key < recs_[size_t(b)].key; });
    const std::int64_t n = std::int64_t(order_.size());
    if (cur_ >= n) cur_ = n - 1;
    // If the cancelled deletions had emptied the dataset, there was no current row; the first one
    // becomes it.
    if (cur_ < 0 && n > 0) cur_ = 0;
    eof_ = bof_ = n == 0;
    calcFields();
    notify(DataEvent::DataSetChange);
}

// Undoes the cached change of the current row only. A deleted row is not in order_ and so cannot
// be current; cancelUpdates() is the way to bring it back.
void DataSet::revertRecord()
{
    checkActive();
    cancel();
    if (cur_ < 0) return;
    const std::int64_t rec = order_[size_t(cur_)];
    RowRec& r = recs_[size_t(rec)];
    if (r.status == UpdateStatus::Unmodified) return;
    if (r.overlay >= 0) {
        freeOverlays_.push_back(r.overlay);
        r.overlay = -1;
    }
    if (r.status == UpdateStatus::Inserted) {
        // Marked as deleted because the record stays in recs_ after it leaves the order.
        r.status = UpdateStatus::Deleted;
        order_.erase(order_.begin() + cur_);
        if (cur_ >= std::int64_t(order_.size())) cur_ = std::int64_t(order_.size()) - 1;
    } else {
        r.status = UpdateStatus::Unmodified;
    }
    r.logged = false;
    changeLog_.erase(std::remove(changeLog_.begin(), changeLog_.end(), rec), changeLog_.end());
    eof_ = bof_ = order_.empty();
    calcFields();
    notify(DataEvent::DataSetChange);
}

void DataSet::refreshRecord()
{
    checkActive();
    checkBrowseMode();
    if (cur_ < 0) return;
    refreshCurrentRow();
}

void DataSet::refreshCurrentRow() {}

// Puts newly read values in place of the current row and drops its cached change, log entry
// included. values is indexed by column, and there must be a current row, since cur_ is not
// checked.
void DataSet::replaceCurrentBase(const std::vector<Variant>& values)
{
    const std::int64_t rec = order_[size_t(cur_)];
    RowRec& r = recs_[size_t(rec)];
    r.base = appendBase(values);
    if (r.overlay >= 0) {
        freeOverlays_.push_back(r.overlay);
        r.overlay = -1;
    }
    r.status = UpdateStatus::Unmodified;
    r.logged = false;
    changeLog_.erase(std::remove(changeLog_.begin(), changeLog_.end(), rec), changeLog_.end());
    calcFields();
    notify(DataEvent::RecordChange);
}

// ---- notifications ---------------------------------------------------------------------------

void DataSet::setState(DataSetState s)
{
    // Sources hear of real changes of state only.
    if (state_ == s) return;
    state_ = s;
    notify(DataEvent::StateChange);
}

void DataSet::notify(DataEvent e, Field* f)
{
    // While controls are disabled, events are not queued, only remembered as one flag. UpdateData
    // passes all the same, because post() and checkBrowseMode() depend on getting what was typed.
    if (disableCount_ > 0 && e != DataEvent::UpdateData) {
        dataChangedWhileDisabled_ = true;
        return;
    }
    if (sources_.empty()) return;   // each row read and each move tells them: nothing to copy
    // The loop runs over a copy, since a source may join or leave the list while it handles the
    // event.
    auto copy = sources_;
    for (DataSource* s : copy) s->dataEvent(e, f);
}

void DataSet::disableControls() { ++disableCount_; }

void DataSet::enableControls()
{
    // Calls nest, and a surplus one is ignored so that the count never goes below zero.
    if (disableCount_ == 0) return;
    if (--disableCount_ == 0 && dataChangedWhileDisabled_) {
        dataChangedWhileDisabled_ = false;
        // However many events were held back, the sources get these two, enough to read state and
        // rows anew.
        notify(DataEvent::StateChange);
        notify(DataEvent::DataSetChange);
    }
}

} // namespace plat::db
