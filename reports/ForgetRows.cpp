#include "reports/ForgetRows.h"

#include "reports/DerivedTables.h"
#include "reports/RangeCondition.h"
#include "sampling/DebugLog.h"

#include <QFile>


namespace hw {

namespace {

constexpr char kStampFormat[] = "yyyy-MM-dd HH:mm:ss";
// A row is the five minutes from its stamp on: a period that starts inside a
// segment takes that segment's row too, so none of the period's seconds stay.
constexpr int kSegmentReach = 299;

// The rows a request names, as a condition over processes with its values.
struct Selection {
    QString where;
    QVariantList values;
};

Selection Select(const ForgetRequest& r)
{
    QStringList parts;
    Selection s;
    if (!r.app.isEmpty()) {
        parts << QStringLiteral("app = ?");
        s.values << r.app;
    }
    if (r.from && r.from->date() > FirstStampDay()) {
        parts << QStringLiteral("stamp >= ?");
        s.values << r.from->addSecs(-kSegmentReach).toString(QLatin1String(kStampFormat));
    }
    if (r.to && r.to->date() <= LastStampDay()) {
        parts << QStringLiteral("stamp < ?");
        s.values << r.to->toString(QLatin1String(kStampFormat));
    }
    s.where = parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
    return s;
}

} // namespace

ForgetRequest ForgetRequest::Days(const QString& app, std::optional<QDate> from, std::optional<QDate> to)
{
    ForgetRequest r;
    r.app = app;
    if (from)
        r.from = QDateTime(*from, QTime(0, 0));
    if (to)
        r.to = QDateTime(to->addDays(1), QTime(0, 0));
    return r;
}

void ForgetRows::EmptyWriteLog()
{
    // A write-ahead log keeps the old pages, and the file the replaced ones, until a
    // checkpoint: fold the log into the file and empty it. The rollback journal of
    // the usual mode is deleted by the commit itself.
    sql::Statement jm = mDb.Prepare(QStringLiteral("PRAGMA journal_mode"));
    if (jm.Next() && jm.Text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        jm = {};
        mDb.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
}

sql::Error ForgetRows::Run(const QString& statement, const QVariantList& values) { return mWrite(statement, values); }

ForgetCount ForgetRows::Count(const ForgetRequest& request) const
{
    const Selection s = Select(request);
    sql::Statement st = mDb.Prepare(
        QStringLiteral("SELECT COUNT(*), TOTAL(secsActive) FROM processes WHERE ") + s.where);
    st.BindAll(s.values);
    if (!st.Next())
        return {};
    return {st.Int(0), qint64(st.Double(1))};
}

bool ForgetRows::Knows(const QString& app) const
{
    sql::Statement st = mDb.Prepare(QStringLiteral(
        "SELECT EXISTS ( SELECT 1 FROM apptypes WHERE app = ?1 ) OR EXISTS ( SELECT 1 FROM processes WHERE app = ?1 )"));
    st.Bind(1, app);
    return st.Next() && st.Int(0) != 0;
}

ForgetResult ForgetRows::Forget(const ForgetRequest& request)
{
    ForgetResult result;
    const Selection s = Select(request);
    // Deleted cells and freed pages are overwritten with zeros, in the file and in
    // what the rollback journal keeps of it; only for these deletes.
    sql::Statement mode = mDb.Prepare(QStringLiteral("PRAGMA secure_delete"));
    const qint64 secureBefore = mode.Next() ? mode.Int(0) : 0;
    mode = {};
    mDb.Exec(QStringLiteral("PRAGMA secure_delete = ON"));

    const auto fail = [&](const sql::Error& e) {
        DebugMsg(e.Text());
        if (mDb.InTransaction())
            mDb.Exec(QStringLiteral("ROLLBACK"));
        result = ForgetResult{};
        result.error = e;
    };
    const auto body = [&]() -> bool {
        if (sql::Error e = Run(QStringLiteral("BEGIN IMMEDIATE"))) {
            fail(e);
            return false;
        }
        // A write path that refuses (another copy owns the store) runs nothing.
        if (!mDb.InTransaction()) {
            fail(sql::Error{8, QStringLiteral("another running copy of Hourwright owns the activity store")});
            return false;
        }
        // The chosen rowids first, so that the summaries, the count and the delete
        // all see the same rows (a limit picks the oldest).
        QString pick = QStringLiteral("INSERT INTO temp.hw_forget_ids SELECT rowid FROM processes WHERE ") + s.where;
        if (request.limit > 0)
            pick += QStringLiteral(" ORDER BY stamp, rowid LIMIT %1").arg(request.limit);
        for (const auto& [statement, values] :
             {std::pair{QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS hw_forget_ids ( id INTEGER PRIMARY KEY )"),
                        QVariantList{}},
              std::pair{QStringLiteral("DELETE FROM temp.hw_forget_ids"), QVariantList{}}, std::pair{pick, s.values}}) {
            if (sql::Error e = Run(statement, values)) {
                fail(e);
                return false;
            }
        }
        const QString chosen = QStringLiteral("rowid IN ( SELECT id FROM temp.hw_forget_ids )");
        QStringList names;
        {
            sql::Statement st = mDb.Prepare(
                QStringLiteral("SELECT COUNT(*), TOTAL(secsActive) FROM processes WHERE ") + chosen);
            if (st.Next()) {
                result.rows = st.Int(0);
                result.seconds = qint64(st.Double(1));
            }
            sql::Statement n = mDb.Prepare(QStringLiteral("SELECT DISTINCT app FROM processes WHERE ") + chosen);
            while (n.Next())
                names << n.Text(0);
            if (sql::Error e = n.LastError() ? n.LastError() : st.LastError()) {
                fail(e);
                return false;
            }
        }
        result.names = names;
        if (!request.app.isEmpty() && !names.contains(request.app))
            names << request.app;
        if (!request.dropGoneNames)
            names.clear();

        QStringList statements;
        const std::optional<QString> summarised = DerivedTables::SummarisedRows(mDb);
        if (summarised)
            statements << DerivedTables::SubtractStatements(chosen + QStringLiteral(" AND ") + *summarised);
        statements << QStringLiteral("DELETE FROM processes WHERE ") + chosen;
        if (summarised)
            statements << DerivedTables::KeepValidStatement(1);
        statements << QStringLiteral("DELETE FROM temp.hw_forget_ids");
        for (const QString& statement : std::as_const(statements)) {
            if (sql::Error e = Run(statement)) {
                fail(e);
                return false;
            }
        }
        // A name forgotten to its last row leaves no trace: its category goes too.
        for (const QString& name : std::as_const(names)) {
            sql::Error e = Run(QStringLiteral("DELETE FROM apptypes WHERE app = ?1 AND NOT EXISTS "
                                              "( SELECT 1 FROM processes WHERE app = ?1 )"),
                               {name});
            if (e) {
                fail(e);
                return false;
            }
            if (mDb.Changes() > 0)
                result.namesGone << name;
        }
        if (sql::Error e = Run(QStringLiteral("COMMIT"))) {
            fail(e);
            return false;
        }
        return true;
    };
    if (body())
        EmptyWriteLog();
    if (!secureBefore)
        mDb.Exec(QStringLiteral("PRAGMA secure_delete = OFF"));
    return result;
}

bool ForgetRows::FileContains(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (bytes.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    // In pieces, each with the end of the one before, so memory stays flat.
    constexpr qint64 kChunk = 1 << 20;
    QByteArray carry;
    while (true) {
        const QByteArray next = f.read(kChunk);
        if (next.isEmpty())
            return false;
        const QByteArray chunk = carry + next;
        if (chunk.contains(bytes))
            return true;
        carry = chunk.right(bytes.size() - 1);
    }
}

sql::Error ForgetRows::Scrub(const QStringList& names, const QString& path)
{
    bool left = false;
    for (const QString& name : names)
        left = left || FileContains(path, name.toUtf8());
    if (!left)
        return {};
    DebugMsg(QStringLiteral("A forgotten name still had bytes in the store's unused room: the store is rewritten."));
    sql::Error e = Run(QStringLiteral("VACUUM"));
    EmptyWriteLog();
    return e;
}

} // namespace hw
