#pragma once
// A dataset: rows held in the client, a current record, states, navigation, events and the
// cache of changes (cached updates). Query and client-only datasets build on it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "engine/value.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"

namespace engine { class Connection; class Statement; }

namespace plat::db {

class Database;
class DataSource;
class UpdateSql;

// Storage that grows in blocks of 64 KiB: growing never moves or copies what is held (a vector
// copies all it holds each time it outgrows its room).
constexpr size_t kStorageBlockBytes = size_t(1) << 16;

// A block of storage. Those of 64 KiB come from, and go back to, a store the process keeps (up to
// a limit): a dataset opened after another one closed reuses memory already in use, instead of
// fresh pages that the system must first map and clear. Other sizes are allocated as asked.
class StorageBlock {
public:
    StorageBlock() = default;
    explicit StorageBlock(size_t bytes);
    ~StorageBlock() { release(); }
    StorageBlock(StorageBlock&& o) noexcept : p_(o.p_), bytes_(o.bytes_) { o.p_ = nullptr; }
    StorageBlock& operator=(StorageBlock&& o) noexcept
    {
        if (this != &o) {
            release();
            p_ = o.p_;
            bytes_ = o.bytes_;
            o.p_ = nullptr;
        }
        return *this;
    }
    template <class T> T* as() const { return static_cast<T*>(p_); }

    // Bytes of the blocks given back that the process keeps for the next ones (in use to the
    // allocator, held by no dataset).
    static size_t keptBytes();

private:
    void release();
    void* p_ = nullptr;
    size_t bytes_ = 0;
};

// Values in blocks of a fixed size: cut() trims the last block to the values in it (it grows back
// to a whole block when more come). T is a plain value (copied bytewise, nothing to destroy).
template <class T> class Blocks {
public:
    static constexpr size_t kBlock = std::bit_floor(std::max<size_t>(kStorageBlockBytes / sizeof(T), 1));
    static constexpr size_t kShift = size_t(std::countr_zero(kBlock));
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& operator[](size_t i) const { return blocks_[i >> kShift].template as<T>()[i & (kBlock - 1)]; }
    T& operator[](size_t i) { return blocks_[i >> kShift].template as<T>()[i & (kBlock - 1)]; }
    const T& back() const { return (*this)[size_ - 1]; }
    void push_back(const T& v)
    {
        const size_t at = size_ & (kBlock - 1);
        if (at == 0 && (size_ >> kShift) == blocks_.size()) {
            blocks_.emplace_back(kBlock * sizeof(T));
        } else if (cut_) {
            resizeLast(kBlock);
            cut_ = false;
        }
        std::memcpy(blocks_.back().template as<T>() + at, &v, sizeof(T));
        ++size_;
    }
    void pop_back() { truncate(size_ - 1); }
    void clear()
    {
        blocks_.clear();
        blocks_.shrink_to_fit();
        size_ = 0;
        cut_ = false;
    }
    // Drops the values from n on.
    void truncate(size_t n)
    {
        if (n >= size_) return;
        size_ = n;
        const size_t keep = (n + kBlock - 1) >> kShift;
        if (keep < blocks_.size()) {
            blocks_.resize(keep);
            cut_ = false;   // only the last block is ever cut
        }
    }
    void cut()
    {
        const size_t used = size_ & (kBlock - 1);
        if (cut_ || used == 0) return;
        resizeLast(used);
        cut_ = true;
    }

private:
    void resizeLast(size_t n)
    {
        StorageBlock b(n * sizeof(T));
        std::memcpy(b.as<T>(), blocks_.back().template as<T>(), (size_ & (kBlock - 1)) * sizeof(T));
        blocks_.back() = std::move(b);
    }
    std::vector<StorageBlock> blocks_;
    size_t size_ = 0;
    bool cut_ = false;                   // the last block holds only its values
};

// Whether a stored text (UTF-8) is all ASCII: it then widens byte for byte, cheaper than
// decoding UTF-8 (the same characters).
inline bool asciiText(const char* p, std::uint32_t len)
{
    std::uint64_t high = 0;
    std::uint32_t i = 0;
    for (; i + 8 <= len; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        high |= w;
    }
    for (; i < len; ++i) high |= std::uint8_t(p[i]);
    return (high & 0x8080808080808080ull) == 0;
}
inline QString storedText(const char* p, std::uint32_t len)
{
    return asciiText(p, len) ? QString::fromLatin1(p, qsizetype(len)) : QString::fromUtf8(p, qsizetype(len));
}
// The same into `out`, over the buffer it holds when no copy of it is held and it is big enough
// (a long text is not kept: its buffer goes with the next one).
inline void storedTextInto(QString& out, const char* p, std::uint32_t len)
{
    constexpr std::uint32_t kKeptText = 1024;
    if (len > kKeptText || !asciiText(p, len)) {
        out = QString::fromUtf8(p, qsizetype(len));
        return;
    }
    if (!out.isDetached() || out.capacity() < qsizetype(len)) {
        out = QString::fromLatin1(p, qsizetype(len));
        return;
    }
    out.resize(0);   // keeps the buffer
    out.append(QLatin1StringView(p, qsizetype(len)));
}

// Texts and blobs stored one after the other in blocks of 64 KiB (a longer one gets a block of its
// own), each found by a 32-bit position: positions run on across the blocks, a text never spans
// two blocks, and the 64 KiB page a position falls in names the block and where in it.
class TextArena {
public:
    static constexpr unsigned kPageShift = 16;
    static constexpr size_t kPage = size_t(1) << kPageShift;
    static_assert(kPage == kStorageBlockBytes);
    // Copies a text of len bytes in; returns the position to find it by.
    std::uint32_t append(const char* p, size_t len)
    {
        if (len == 0) return 0;
        if (len > room_) newBlock(len);
        const std::uint32_t at = std::uint32_t(size_);
        if (len) std::memcpy(write_, p, len);
        write_ += len;
        room_ -= len;
        size_ += len;
        return at;
    }
    // Room for `len` bytes (len > 0) in one piece: where to write them; `at` their position.
    char* allocate(size_t len, std::uint32_t& at)
    {
        if (len > room_) newBlock(len);
        at = std::uint32_t(size_);
        char* w = write_;
        write_ += len;
        room_ -= len;
        size_ += len;
        return w;
    }
    const char* data(std::uint32_t at) const
    {
        const size_t page = at >> kPageShift;
        return page < pages_.size() ? pages_[page] + (at & (kPage - 1)) : "";
    }
    size_t size() const { return size_; }            // the position the next text may take
    void clear()
    {
        blocks_.clear();
        blocks_.shrink_to_fit();
        pages_.clear();
        pages_.shrink_to_fit();
        size_ = room_ = 0;
        write_ = nullptr;
    }
    // Drops the texts appended since size() was n.
    void truncate(size_t n)
    {
        if (n >= size_) return;
        // A block starting at n or after came later (a block holds a text as soon as it is made).
        while (!blocks_.empty() && blocks_.back().start >= n) {
            pages_.resize(blocks_.back().start >> kPageShift);
            blocks_.pop_back();
        }
        size_ = n;
        if (blocks_.empty()) {
            write_ = nullptr;
            room_ = 0;
            return;
        }
        Block& last = blocks_.back();
        write_ = last.mem.as<char>() + (n - last.start);
        room_ = last.capacity - (n - last.start);
    }
    // Everything is stored: the last block keeps only the room its texts take.
    void cut()
    {
        if (blocks_.empty() || room_ == 0) return;
        Block& last = blocks_.back();
        const size_t used = size_ - last.start;
        StorageBlock mem(std::max<size_t>(used, 1));
        std::memcpy(mem.as<char>(), last.mem.as<char>(), used);
        last.mem = std::move(mem);
        last.capacity = used;
        for (size_t pg = last.start >> kPageShift; pg < pages_.size(); ++pg)
            pages_[pg] = last.mem.as<char>() + ((pg << kPageShift) - last.start);
        write_ = last.mem.as<char>() + used;
        room_ = 0;
    }

private:
    struct Block {
        size_t start = 0, capacity = 0;  // first position; bytes it can hold
        StorageBlock mem;
    };
    void newBlock(size_t len)
    {
        // From the next page on, whole pages of positions: a text never spans two blocks. A text
        // longer than a page gets a block of just its size.
        const size_t pages = std::max<size_t>((len + kPage - 1) >> kPageShift, 1);
        const size_t start = pages_.size() << kPageShift;
        if (start + (pages << kPageShift) > size_t(UINT32_MAX) + 1)
            throw std::length_error("a dataset holds at most 4 GiB of texts");
        const size_t capacity = std::max(len, kPage);
        Block b{start, capacity, StorageBlock(capacity)};
        for (size_t i = 0; i < pages; ++i) pages_.push_back(b.mem.as<char>() + (i << kPageShift));
        write_ = b.mem.as<char>();
        room_ = b.capacity;
        size_ = start;
        blocks_.push_back(std::move(b));
    }
    std::vector<Block> blocks_;
    std::vector<const char*> pages_;     // each 64 KiB page of positions: where it is held
    char* write_ = nullptr;              // where the next text goes in the last block
    size_t room_ = 0;                    // bytes left there
    size_t size_ = 0;
};

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class UpdateKind { Modify, Insert, Delete };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

struct Bookmark {
    std::int64_t rec = -1;
    bool isValid() const { return rec >= 0; }
    bool operator==(const Bookmark&) const = default;
};

// What a dataset tells its data sources.
// RowsFetched: rows read on demand were appended after the ones held before.
enum class DataEvent { StateChange, DataSetChange, RecordChange, Scroll, UpdateData, Active, RowsFetched };

class DataSet : public QObject {
public:
    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // Fields: declared ones (persistent) survive close; otherwise they come from the columns.
    int fieldCount() const { return int(fields_.size()); }
    // Changes whenever the fields are made anew (a cached Field* of an older generation is stale).
    std::uint64_t fieldsGeneration() const { return fieldsGeneration_; }
    Field& field(int i) const;
    Field& field(const QString& name) const;        // FieldByName: throws when unknown
    Field* findField(const QString& name) const;    // case-insensitive; nullptr when unknown
    QStringList fieldNames() const;
    Field& addField(const QString& name, FieldType type, int size = 0,
                    FieldKind kind = FieldKind::Data);   // while inactive
    void removeDeclaredFields();
    bool hasDeclaredFields() const { return declared_; }

    // Opening and closing.
    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Client-only: opens with the declared fields and no rows, without a database.
    void openClientOnly();
    DataSetState state() const { return state_; }

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recNo() const;                               // 1-based; 0 when empty or inserting
    void setRecNo(int n);
    int recordCount() const;                         // reads every row still to fetch

    // Fetching on demand: a query reads its first rows at open and the others as they are
    // needed. Whatever needs every row (the count, last, a search past the rows read, a write on
    // the connection) reads the rest first.
    static constexpr int kFirstRows = 100;           // rows read at open
    bool fetchPending() const { return bool(cursor_); }
    int fetchedCount() const { return int(readCount()); }   // rows read in order now
    int fetchMore(int rows);                         // reads up to `rows` more; returns how many
    void fetchRest();
    // Grids: 0-based position the row being inserted takes when posted; -1 when not inserting.
    int insertRow() const { return state_ == DataSetState::Insert ? int(insertPos_) : -1; }
    bool isEmpty() const { return order_.empty() && state_ != DataSetState::Insert; }
    // Ordering by the database (grids): the rows are read again sorted on one stored column, as a
    // stable sort of the dataset's own rows orders them (ties keep their order, nulls first
    // ascending and last descending, texts case-insensitively). False when the dataset cannot
    // (not a plain stored column, changes in the cache, editing): the caller sorts the rows
    // itself. An empty name goes back to the dataset's own order. Closing forgets the order.
    virtual bool orderBy(const QString& field, bool descending);
    const QString& orderField() const { return orderField_; }
    bool orderDescending() const { return orderDesc_; }
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& b);
    bool bookmarkValid(const Bookmark& b) const;

    // Searching: field names separated by ';', one value per field.
    bool locate(const QString& fields, const std::vector<Variant>& values, LocateOptions opt = {});
    bool locate(const QString& field, const Variant& value, LocateOptions opt = {})
    { return locate(field, std::vector<Variant>{value}, opt); }
    // Searching by key past the rows read (a dataset that follows another one's row): a locate
    // on one numeric column declared by the database asks the database for the key first; when
    // the key is there once, its row is read on its own and becomes current, held ahead of the
    // others (not counted in fetchedCount), and takes its place when the reading reaches it. Its
    // record number, moving on from it, and inserting or deleting there read on as far as it.
    // Off by default: a grid shows the rows as read.
    bool keyedLocate = false;
    // The result field(s) of the first matching row, without moving; Null when none matches.
    Variant lookup(const QString& keyFields, const std::vector<Variant>& keyValues,
                   const QString& resultField);

    // Editing.
    bool canModify() const;
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void remove();                                   // Delete
    void checkBrowseMode();                          // posts a pending edit
    bool recordModified() const { return recordModified_; }   // edit buffer changed

    // Cached updates.
    bool cachedUpdates = false;
    UpdateSql* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateSql* u) { updateObject_ = u; }
    bool updatesPending() const;
    UpdateStatus updateStatus() const;               // of the current row
    void applyUpdates();                             // inside the session's transaction
    void commitUpdates();                            // the cache keeps the applied values
    void cancelUpdates();                            // back to the rows as read
    void revertRecord();                             // the current row's cached change only
    // Reads the current row again from the database (by keyFields), without writing.
    void refreshRecord();
    // Key fields used by refreshRecord (';' separated); the first field when empty.
    QString keyFields;

    // Data sources and controls.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    Database* database() const;
    void setDatabase(Database* db);
    QString databaseName = QStringLiteral("Data_Base");

    // Events (a silent abort in a Before event leaves the dataset as it was).
    using Event = std::function<void(DataSet&)>;
    Event beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert, onNewRecord,
        beforeEdit, afterEdit, beforePost, afterPost, beforeCancel, afterCancel, beforeDelete,
        afterDelete, beforeScroll, afterScroll, onCalcFields;
    // Called while applying one cached change; return true when the handler applied it.
    std::function<bool(DataSet&, UpdateKind)> onUpdateRecord;

    // Values of any visible row without moving (grids): row 0-based, field index.
    Variant valueAt(int row, int field) const;

protected:
    // Supplied by subclasses: set up the columns and store the rows (the base class opens the
    // declared fields with no rows).
    virtual void doOpen();
    virtual void doClose() {}
    virtual void refreshCurrentRow();
    // The rows of the open's statement whose result column `column` equals key, as of the open
    // (at most two are needed); null when the dataset cannot look them up.
    virtual std::unique_ptr<engine::Statement> keyedRows(int column, double key);
    // Column layout: name and declared type per result column (declared: the database gave it).
    struct ColumnInfo { QString name; FieldTypeInfo type; bool declared = false; };
    void setupFields(const std::vector<ColumnInfo>& columns);
    // Takes the statement of an open: stores its first rows and keeps it to read the rest on
    // demand; firstRowReady when next() already gave the first row.
    // A cursor read in parts gives `next`: called when a statement has no rows left, it returns
    // the statement that follows (null when none); with `rest` (every row is wanted now, maybe
    // before the statement in hand has given all its rows) the statement of every row not read
    // yet, which replaces the one in hand.
    using NextCursor = std::function<std::unique_ptr<engine::Statement>(bool rest)>;
    void startFetch(std::unique_ptr<engine::Statement> st, std::shared_ptr<engine::Connection> conn,
                    bool firstRowReady, NextCursor next = {});
    // The rows the cursor gives from now on come in the query's own order with a text sort key
    // as result column `keyColumn`: once it has given them all they are sorted on it (texts by
    // their bytes, nulls first ascending and last descending, ties in the order given), and the
    // first `skip` rows of key `skipKey` (null when skipNull) are passed over (rows held already).
    void sortWhatFollows(int keyColumn, bool descending, bool skipNull, const std::string& skipKey, std::int64_t skip);
    // Rows in the order of a key pass: `keys` gives every row's identity (its first idCount
    // result columns, the dataset's result columns idColumns) and then its sort key; they are
    // sorted on the key (texts by their bytes, numbers by value, nulls first ascending and last
    // descending), equal keys by their identity (ascending, nulls first). The rows are then read by identity as they are wanted (`fill`, given
    // the identities of the rows to read, returns a statement that gives at least those rows),
    // or, when every row is wanted, in the query's own order (`all`) and each placed by the
    // key pass. False, with nothing changed, when identities repeat.
    using FillRows = std::function<std::unique_ptr<engine::Statement>(const std::vector<const std::string*>& ids)>;
    using ReadAll = std::function<std::unique_ptr<engine::Statement>()>;
    bool startKeyedFetch(std::unique_ptr<engine::Statement> keys, const std::vector<int>& idColumns, bool descending,
                         FillRows fill, ReadAll all, std::shared_ptr<engine::Connection> conn);
    // A row's identity as the key pass and the rows' reads both give it (one part per column),
    // and a part of it back as a value.
    static std::string identityOf(engine::Statement& st, const std::vector<int>& columns);
    static engine::Value identityPart(const std::string& id, int part);
    // Stores a row given as values (one per result column).
    void storeValues(const std::vector<Variant>& values);
    void replaceCurrentBase(const std::vector<Variant>& values);
    // Reads the rows again (a new order) keeping the fields; the current record is the first.
    void reread();
    void toFirstRead();                              // the first row read becomes current
    bool rereading() const { return rereading_; }
    // The result column a field reads; empty for calculated fields.
    QString columnName(const Field& f) const;
    QString orderField_;
    bool orderDesc_ = false;
    bool uniqueColumns_ = true;                     // no result column name repeats
    int columnCount() const { return int(columns_.size()); }
    friend class Field;
    friend class DataSource;
    friend class UpdateSql;

    // ---- row storage ----
    struct Cell {
        union { std::int64_t i; double d; struct { std::uint32_t off, len; } s; };
        std::uint8_t kind;   // 0 null, 1 integer, 2 real, 3 text, 4 blob
    };
    struct RowRec {
        std::int64_t base = -1;      // first cell of the stored row, -1 for inserted rows
        std::int32_t overlay = -1;   // current values when changed in the cache
        UpdateStatus status = UpdateStatus::Unmodified;
        bool logged = false;         // in changeLog_
        double key = 0;              // original position, for restoring order
    };
    Variant cellValue(const Cell& c, FieldType t) const;
    Variant storedValue(const RowRec& r, int col) const;   // current value of a stored column
    Variant oldStored(const RowRec& r, int col) const;
    // A stored row is one record in the arena: a byte that says how wide its offsets are, the
    // code of each cell in 4 bits (null, an integer of 1, 2, 4 or 8 bytes, a real, a text, a
    // blob), where each group of kRecGroup cells starts (16 or 32 bits; the first starts at 0),
    // then the cells' bytes: an integer in its bytes, a real in 8, a text or blob as its length
    // (one byte below 255, else 255 and 4 bytes) and its bytes (UTF-8 texts stay as read until
    // shown); a null or empty cell takes none. A text equal to the one its column held in the
    // row stored before is not copied again: the cell holds where that one's length stands (4
    // bytes). A cell is found from its group's start, past the cells before it in the group: a
    // row of 122 cells keeps 95 bytes of layout, not 306.
    static constexpr size_t kRecGroup = 16;
    enum : std::uint8_t { kCodeNull, kCodeInt8, kCodeInt16, kCodeInt32, kCodeInt64, kCodeReal, kCodeText, kCodeBlob, kCodeShared };
    // Bytes a cell of a fixed width takes, by code; texts and blobs say their own.
    static constexpr std::uint8_t kCodeWidth[16] = {0, 1, 2, 4, 8, 8, 0, 0, 4};
    static std::uint8_t cellCode(const char* rec, size_t c) { return std::uint8_t((std::uint8_t(rec[1 + c / 2]) >> ((c & 1) * 4)) & 15); }
    // Bytes a cell of a text or blob takes at q (its length, then its bytes); len its bytes.
    static size_t varCell(const char* q, std::uint32_t& len)
    {
        const std::uint8_t b = std::uint8_t(q[0]);
        if (b < 255) {
            len = b;
            return 1;
        }
        std::memcpy(&len, q + 1, 4);
        return 5;
    }
    Cell cellAt(std::int64_t base, int col) const
    {
        static_assert(std::endian::native == std::endian::little, "records keep integers little-endian");
        const std::uint32_t at = std::uint32_t(base);
        const char* p = arena_.data(at);
        const size_t c = size_t(col);
        Cell cell;
        cell.i = 0;
        const std::uint8_t code = cellCode(p, c);
        if (code == kCodeNull) {
            cell.kind = 0;
            return cell;
        }
        const size_t g = c / kRecGroup;
        const bool wide = p[0] != 0;
        size_t pos = wide ? recWideHeader_ : recNarrowHeader_;
        size_t from = g * kRecGroup;
        if (lastCell_.base == base && lastCell_.col <= c && lastCell_.col >= from) {
            // The fields of a row are mostly read one after the other: on from the cell read last.
            from = lastCell_.col;
            pos = lastCell_.pos;
        } else if (g) {
            const char* starts = p + 1 + recKindBytes_;
            if (wide) {
                std::uint32_t s32;
                std::memcpy(&s32, starts + (g - 1) * 4, 4);
                pos += s32;
            } else {
                std::uint16_t s16;
                std::memcpy(&s16, starts + (g - 1) * 2, 2);
                pos += s16;
            }
        }
        for (size_t k = from; k < c; ++k) {
            const std::uint8_t kc = cellCode(p, k);
            if (kc != kCodeText && kc != kCodeBlob) pos += kCodeWidth[kc];
            else {
                std::uint32_t len;
                pos += varCell(p + pos, len) + len;
            }
        }
        lastCell_ = {base, c, pos};
        const char* q = p + pos;
        switch (code) {
        case kCodeInt8: cell.kind = 1; cell.i = std::int8_t(q[0]); break;
        case kCodeInt16: { std::int16_t v; std::memcpy(&v, q, 2); cell.kind = 1; cell.i = v; break; }
        case kCodeInt32: { std::int32_t v; std::memcpy(&v, q, 4); cell.kind = 1; cell.i = v; break; }
        case kCodeInt64: cell.kind = 1; std::memcpy(&cell.i, q, 8); break;
        case kCodeReal: cell.kind = 2; std::memcpy(&cell.d, q, 8); break;
        case kCodeShared: {
            std::uint32_t from, len;
            std::memcpy(&from, q, 4);
            cell.kind = 3;
            cell.s.off = from + std::uint32_t(varCell(arena_.data(from), len));
            cell.s.len = len;
            break;
        }
        default: {
            std::uint32_t len;
            const size_t head = varCell(q, len);
            cell.kind = code == kCodeText ? 3 : 4;
            cell.s.off = at + std::uint32_t(pos + head);
            cell.s.len = len;
            break;
        }
        }
        return cell;
    }
    // The cell cellAt found last: its record, column and where its bytes start. A record never
    // changes once written; a position is used again only once the texts are dropped (forgotten then).
    struct LastCell {
        std::int64_t base = -1;
        size_t col = 0, pos = 0;
    };
    mutable LastCell lastCell_;
    // The record's layout for the columns now: bytes of the codes, and where the cells' bytes
    // start with 16- and 32-bit group starts (set with the columns).
    size_t recKindBytes_ = 0, recNarrowHeader_ = 1, recWideHeader_ = 1;
    void setRecordLayout(size_t columns)
    {
        const size_t groups = columns ? (columns - 1) / kRecGroup : 0;   // starts kept: all but the first
        lastCell_ = {};
        recKindBytes_ = (columns + 1) / 2;
        recNarrowHeader_ = 1 + recKindBytes_ + groups * 2;
        recWideHeader_ = 1 + recKindBytes_ + groups * 4;
    }
    // The text each column held in the row stored last (where its bytes are, their length, and
    // where its length stands); forgotten whenever the texts may move or go.
    struct SeenText {
        const char* p = nullptr;
        std::uint32_t len = 0, at = 0;
    };
    std::vector<SeenText> seen_;
    // A row is laid out here as it is written (its codes, group starts and cells, and the
    // columns whose text it notes), then copied into the arena whole.
    std::vector<unsigned char> rowKinds_;
    std::vector<std::uint32_t> rowStarts_, rowTexts_;
    std::vector<char> rowData_;
    // Stores a row as a record, each cell as cellOf(column) gives it; its position. Sharing, a
    // text equal to its column's in the row stored before is kept once.
    template <class CellOf> std::uint32_t writeRecord(const CellOf& cellOf, bool sharing);
    std::int64_t appendBase(const std::vector<Variant>& values);
    void logChange(std::int64_t rec);
    std::vector<Variant> currentRowValues() const;
    void storeRow(engine::Statement& st);            // stores the cursor's current row
    std::int64_t storeCells(engine::Statement& st);  // same, not placed in the order; the rec
    void placeRead(std::int64_t rec);                // a row read goes after the rows read
    bool placeHeld(engine::Statement& st);           // the row read is one held ahead: placed
    bool seekAhead(const Field& f, const Variant& want, std::int64_t& at);
    void placeCurrent();                             // reads on until the current row is in place
    void showHeld(std::int64_t rec);                 // a row held ahead becomes the last of order_
    bool currentHeld() const { return tail_ && cur_ == std::int64_t(order_.size()) - 1; }
    std::int64_t readCount() const { return std::int64_t(order_.size()) - (tail_ ? 1 : 0); }
    void endFetch();
    void endReading();                               // every row is read: endFetch, storage trimmed
    void fetchUpTo(std::int64_t rows);               // until `rows` are held or none are left
    bool readOn();                                   // a search's next step; false when none left

    // Field access of the current record.
    Variant fieldValue(const Field& f) const;
    void setFieldValue(Field& f, const Variant& v);
    // Fast path when browsing a stored row (or a row a field peeks at): its cell as stored.
    bool currentCell(const Field& f, Cell& out) const
    {
        const int col = f.column_;
        std::int64_t pos;
        if (col < 0) return false;
        if (peek_ >= 0) pos = peek_;
        else if (state_ == DataSetState::Browse && cur_ >= 0) pos = cur_;
        else return false;
        const RowRec& r = recs_[size_t(order_[size_t(pos)])];
        if (r.overlay >= 0 || r.base < 0) return false;
        out = cellAt(r.base, col);
        return true;
    }

    void notify(DataEvent e, Field* f = nullptr);
    void setState(DataSetState s);
    void afterMove();
    void calcFields();
    // Whether any field is calculated, as of the fields' generation it was found for.
    mutable std::uint64_t calcKnownFor_ = ~std::uint64_t(0);
    mutable bool anyCalculated_ = false;
    void resetStorage();
    void applyChange(std::int64_t rec, UpdateKind kind);
    bool matches(const RowRec& r, const std::vector<Field*>& fs, const std::vector<Variant>& vals,
                 LocateOptions opt) const;
    std::vector<Field*> fieldList(const QString& names) const;
    void checkActive() const;

    std::vector<std::unique_ptr<Field>> fields_;
    // Fields by upper-case name (the first of a name wins), rebuilt after fields_ changes.
    mutable QHash<QString, Field*> byName_;
    mutable bool byNameValid_ = false;
    void fieldsChanged();   // a generation number no dataset had before
    std::uint64_t fieldsGeneration_ = 0;
    std::vector<ColumnInfo> columns_;      // result columns (stored values)
    std::vector<FieldType> colTypes_;      // type class each stored column is read as
    bool declared_ = false;
    DataSetState state_ = DataSetState::Inactive;
    // Stored rows: a record each in the arena (texts changed in the cache are stored there too).
    TextArena arena_;
    Blocks<RowRec> recs_;
    std::vector<std::vector<Variant>> overlays_;
    std::vector<std::int32_t> freeOverlays_;
    std::vector<std::int64_t> order_;      // visible rows, in order
    std::vector<std::int64_t> changeLog_;  // recs changed in the cache, in order of first change
    std::int64_t cur_ = -1;                // position in order_
    mutable std::int64_t peek_ = -1;       // row the fields read instead (Field::displayTextAt)
    bool eof_ = true, bof_ = true;
    // Edit buffer of the current record (Edit, Insert).
    std::vector<Variant> editBuf_;
    std::vector<bool> editChanged_;
    bool recordModified_ = false;
    std::int64_t insertPos_ = -1;
    bool appending_ = false;             // inside append(): the new row goes last
    std::vector<Variant> calcBuf_;
    int disableCount_ = 0;
    bool dataChangedWhileDisabled_ = false;
    UpdateSql* updateObject_ = nullptr;
    QPointer<Database> database_;
    std::vector<DataSource*> sources_;
    bool clientOnly_ = false;
    QPointer<Database> attached_;
    // The open statement while rows are still to read; its connection is kept alive with it.
    std::shared_ptr<engine::Connection> cursorConn_;
    std::unique_ptr<engine::Statement> cursor_;
    NextCursor nextCursor_;
    bool cursorRowReady_ = false;                    // the cursor's current row is not stored yet
    // Rows a keyed locate read ahead of the others, by key (of column aheadColumn_); the last one
    // found stands last in order_ (tail_) until the reading reaches it.
    std::unordered_map<double, std::int64_t> heldAhead_;
    int aheadColumn_ = -1;
    bool tail_ = false;
    bool keysRewritten_ = false;                     // the rows read no longer hold their keys as read
    struct RestSort {
        int column = -1;
        bool desc = false, skipNull = false;
        std::string skipKey;
        std::int64_t skip = 0;
        std::int64_t from = 0;                       // first position in order_ of the rows to sort
        std::vector<std::pair<bool, std::string>> keys;   // (not null, key) per row read, in order
    };
    std::unique_ptr<RestSort> restSort_;
    bool passOver(engine::Statement& st);            // notes the row's sort key; true to skip it
    struct KeyedOrder {
        std::vector<int> idColumns;                  // the result columns of the identity
        std::vector<std::string> ids;                // identity of each position, in the order shown (not of integers)
        std::int64_t count = 0;                      // rows of the key pass
        std::unordered_map<std::string_view, std::int64_t> at;   // position of an identity (not of integers)
        // An identity of at most two integer parts (the common one) is found without a string:
        // each key-pass row's parts and position in the key pass's order, an open-addressing
        // table over them (row + 1; 0 free), and the row the next one read most likely is (the
        // query reads its rows mostly in the key statement's order).
        struct IntegerRow {
            std::int64_t part[2];
            std::uint32_t pos;
            std::uint8_t given[2];
        };
        bool integers = false;
        std::vector<IntegerRow> keyRows;
        std::vector<std::uint32_t> keyRowAt;         // the key-pass row of each position
        std::vector<std::uint32_t> rowTable;
        std::size_t nextRow = 0;
        std::vector<std::int64_t> recAt;             // the stored row of a position; -1 until read
        std::int64_t placed = 0;                     // positions placed in order_
        FillRows fill;
        ReadAll all;
    };
    std::unique_ptr<KeyedOrder> keyed_;
    void fetchKeyed(std::int64_t rows);
    std::int64_t keyedPosition(engine::Statement& st);   // the position of the row's identity; -1 when none
    void placeKeyed(std::int64_t rec);
    void finishRestSort();
    bool rereading_ = false;
};

} // namespace plat::db
