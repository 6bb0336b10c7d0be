#include "platform/Sqlite.h"

#include <QHash>
#include <sqlite3.h>

namespace hw::sql {

// Idle prepared statements of one connection, by their SQL text. Shared with the
// statements handed out, so that one outliving its connection finalizes itself.
struct StatementCache {
    static constexpr int kCapacity = 32;
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        quint64 used = 0;
    };
    bool open = true;
    quint64 clock = 0;
    QHash<QByteArray, Entry> idle;

    sqlite3_stmt* Take(const QByteArray& key)
    {
        const auto it = idle.find(key);
        if (it == idle.end())
            return nullptr;
        sqlite3_stmt* stmt = it->stmt;
        idle.erase(it);
        return stmt;
    }
    void Give(const QByteArray& key, sqlite3_stmt* stmt)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (!open || idle.contains(key)) {
            sqlite3_finalize(stmt);
            return;
        }
        if (idle.size() >= kCapacity) {
            auto oldest = idle.begin();
            for (auto it = idle.begin(); it != idle.end(); ++it)
                if (it->used < oldest->used)
                    oldest = it;
            sqlite3_finalize(oldest->stmt);
            idle.erase(oldest);
        }
        idle.insert(key, {stmt, ++clock});
    }
    void Clear()
    {
        for (const Entry& e : std::as_const(idle))
            sqlite3_finalize(e.stmt);
        idle.clear();
    }
};

namespace {
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Whether sql holds one of words (only its first word counts with firstOnly). Quoted
// text and names count too: a false alarm only costs compiling statements again.
bool HasWord(QByteArrayView sql, std::initializer_list<const char*> words, bool firstOnly)
{
    qsizetype i = 0;
    while (i < sql.size()) {
        while (i < sql.size() && !IsWordChar(sql[i]))
            ++i;
        const qsizetype start = i;
        while (i < sql.size() && IsWordChar(sql[i]))
            ++i;
        if (i == start)
            break;
        const QByteArrayView word = sql.sliced(start, i - start);
        for (const char* w : words)
            if (word.compare(QByteArrayView(w), Qt::CaseInsensitive) == 0)
                return true;
        if (firstOnly)
            return false;
    }
    return false;
}

// Statements whose compiled form stays right while the schema stays: queries, row
// changes and the data version.
bool Reusable(const QByteArray& sql)
{
    return HasWord(sql, {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "WITH"}, true)
           || QByteArrayView(sql).trimmed().compare("PRAGMA data_version", Qt::CaseInsensitive) == 0;
}

// Statements after which a kept one could name what is no longer there.
bool MayChangeSchema(const QByteArray& sql)
{
    return HasWord(sql, {"CREATE", "DROP", "ALTER", "ATTACH", "DETACH", "VACUUM", "REINDEX", "ANALYZE"}, false);
}

Error ErrorOf(sqlite3* db, int code)
{
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW)
        return {};
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {code, QString::fromUtf8(msg ? msg : sqlite3_errstr(code))};
}
} // namespace

Database::~Database() { Close(); }

Error Database::Open(const QString& path, bool create)
{
    return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0));
}

Error Database::OpenReadOnly(const QString& path)
{
    return OpenWith(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
}

Error Database::OpenWith(const QString& path, int flags)
{
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Error e = ErrorOf(db, rc);
        sqlite3_close(db);
        return e;
    }
    sqlite3_extended_result_codes(db, 0);
    mDb = db;
    mCache = std::make_shared<StatementCache>();
    return {};
}

void Database::Close()
{
    if (mCache) {
        mCache->Clear();
        mCache->open = false;
        mCache.reset();
    }
    if (mDb) {
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
}

void Database::DropKeptStatements()
{
    if (mCache)
        mCache->Clear();
}

int Database::KeptStatements() const { return mCache ? int(mCache->idle.size()) : 0; }

Error Database::Exec(const QString& sql)
{
    if (!mDb)
        return {SQLITE_MISUSE, QStringLiteral("database is not open")};
    const QByteArray text = sql.toUtf8();
    if (MayChangeSchema(text))
        DropKeptStatements();
    char* msg = nullptr;
    const int rc = sqlite3_exec(mDb, text.constData(), nullptr, nullptr, &msg);
    Error e;
    if (rc != SQLITE_OK)
        e = {rc, QString::fromUtf8(msg ? msg : sqlite3_errstr(rc))};
    sqlite3_free(msg);
    return e;
}

Statement Database::Prepare(const QString& sql, Error* error)
{
    if (!mDb) {
        if (error)
            *error = {SQLITE_MISUSE, QStringLiteral("database is not open")};
        return {};
    }
    QByteArray text = sql.toUtf8();
    const bool reusable = Reusable(text);
    if (reusable) {
        if (sqlite3_stmt* kept = mCache->Take(text)) {
            if (error)
                *error = {};
            Statement st(mDb, kept);
            st.mCache = mCache;
            st.mKey = std::move(text);
            return st;
        }
    } else if (MayChangeSchema(text)) {
        DropKeptStatements();
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(mDb, text.constData(), int(text.size()), reusable ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &stmt, nullptr);
    if (error)
        *error = ErrorOf(mDb, rc);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return {};
    }
    Statement st(mDb, stmt);
    if (reusable) {
        st.mCache = mCache;
        st.mKey = std::move(text);
    }
    return st;
}

QStringList Database::TableNames(Error* error)
{
    QStringList names;
    Statement st = Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"), error);
    while (st.Next())
        names << st.Text(0);
    if (error && !*error)
        *error = st.LastError();
    return names;
}

qint64 Database::LastInsertRowId() const { return mDb ? sqlite3_last_insert_rowid(mDb) : 0; }
int Database::Changes() const { return mDb ? sqlite3_changes(mDb) : 0; }

Database::Version Database::DataVersion()
{
    Version v;
    if (!mDb)
        return v;
    v.ownChanges = sqlite3_total_changes64(mDb);
    Statement st = Prepare(QStringLiteral("PRAGMA data_version"));
    if (st.Next())
        v.dataVersion = st.Int(0);
    return v;
}

bool Database::InTransaction() const { return mDb && sqlite3_get_autocommit(mDb) == 0; }
bool Database::IsReadOnly() const { return mDb && sqlite3_db_readonly(mDb, "main") == 1; }

Error Database::LastError() const
{
    if (!mDb)
        return {SQLITE_MISUSE, QStringLiteral("database is not open")};
    return ErrorOf(mDb, sqlite3_errcode(mDb));
}

Statement::Statement(Statement&& o) noexcept
    : mDb(o.mDb), mStmt(o.mStmt), mError(o.mError), mCache(std::move(o.mCache)), mKey(std::move(o.mKey))
{
    o.mStmt = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        Release();
        mDb = o.mDb;
        mStmt = o.mStmt;
        mError = o.mError;
        mCache = std::move(o.mCache);
        mKey = std::move(o.mKey);
        o.mStmt = nullptr;
    }
    return *this;
}

Statement::~Statement() { Release(); }

void Statement::Release()
{
    if (mStmt && mCache && mCache->open)
        mCache->Give(mKey, mStmt);
    else
        sqlite3_finalize(mStmt);
    mStmt = nullptr;
    mCache.reset();
}

Statement& Statement::Bind(int index, qint64 value)
{
    if (mStmt)
        sqlite3_bind_int64(mStmt, index, value);
    return *this;
}

Statement& Statement::Bind(int index, double value)
{
    if (mStmt)
        sqlite3_bind_double(mStmt, index, value);
    return *this;
}

Statement& Statement::Bind(int index, const QString& value)
{
    if (mStmt) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(mStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement& Statement::BindNull(int index)
{
    if (mStmt)
        sqlite3_bind_null(mStmt, index);
    return *this;
}

Statement& Statement::BindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            Bind(i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            Bind(i + 1, v.toDouble());
            break;
        default:
            if (v.isNull())
                BindNull(i + 1);
            else
                Bind(i + 1, v.toString());
        }
    }
    return *this;
}

bool Statement::Next()
{
    if (!mStmt)
        return false;
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW)
        return true;
    mError = ErrorOf(mDb, rc);
    return false;
}

Error Statement::Run()
{
    if (!mStmt)
        return mError.code ? mError : Error{SQLITE_MISUSE, QStringLiteral("invalid statement")};
    int rc;
    while ((rc = sqlite3_step(mStmt)) == SQLITE_ROW) {
    }
    mError = ErrorOf(mDb, rc);
    return mError;
}

void Statement::Reset()
{
    if (mStmt) {
        sqlite3_reset(mStmt);
        sqlite3_clear_bindings(mStmt);
    }
    mError = {};
}

int Statement::ColumnCount() const { return mStmt ? sqlite3_column_count(mStmt) : 0; }
qint64 Statement::Int(int column) const { return mStmt ? sqlite3_column_int64(mStmt, column) : 0; }
double Statement::Double(int column) const { return mStmt ? sqlite3_column_double(mStmt, column) : 0.0; }
bool Statement::IsNull(int column) const { return !mStmt || sqlite3_column_type(mStmt, column) == SQLITE_NULL; }

QString Statement::Text(int column) const
{
    if (!mStmt)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(mStmt, column)) : QString();
}

std::string_view Statement::TextView(int column) const
{
    if (!mStmt)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(mStmt, column))) : std::string_view();
}

Transaction::Transaction(Database& db) : mDb(db)
{
    mBeginError = mDb.Exec(QStringLiteral("BEGIN"));
    mActive = !mBeginError;
}

Transaction::~Transaction()
{
    if (mActive)
        mDb.Exec(QStringLiteral("ROLLBACK"));
}

Error Transaction::Commit()
{
    if (!mActive)
        return mBeginError;
    mActive = false;
    return mDb.Exec(QStringLiteral("COMMIT"));
}

} // namespace hw::sql
