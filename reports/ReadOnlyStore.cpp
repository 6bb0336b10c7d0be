#include "reports/ReadOnlyStore.h"

#include <QFileInfo>
#include <algorithm>

namespace hw {

std::unique_ptr<ReadOnlyStore> ReadOnlyStore::Open(const QString& path, const Clock& clock, QString* error,
                                                   int busyTimeoutMs, bool* busy)
{
    if (busy)
        *busy = false;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    // A writer that keeps the store longer than the wait is not a sign of a bad file.
    auto unreadable = [&](const sql::Error& e) {
        if (IsBusy(e)) {
            if (busy)
                *busy = true;
            return fail(QStringLiteral("the activity store %1 is busy: another program is writing it").arg(path));
        }
        if (IsDamage(e) && (e.code & 0xff) != 26)
            return fail(QStringLiteral("the activity store %1 is damaged: %2").arg(path, e.message));
        return fail(QStringLiteral("%1 is not a readable activity store: %2").arg(path, e.message));
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("no activity store at %1").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a file").arg(path));

    std::unique_ptr<ReadOnlyStore> store(new ReadOnlyStore);
    // A sampling module that is never started: its Db and its (empty) sample list
    // are all the reports need. The folder only names the file; nothing is made there.
    HourwiseEnv env;
    env.dataFolder = info.absolutePath();
    env.clock = &clock;
    store->mMgr = std::make_unique<HourwiseMgr>(env);
    sql::Database& db = store->mMgr->Db;
    if (sql::Error e = db.OpenReadOnly(path))
        return fail(QStringLiteral("cannot open %1: %2").arg(path, e.message));
    // A recording copy holds the file for a moment while it commits a segment.
    db.Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(std::max(0, busyTimeoutMs)));

    sql::Error e;
    const QStringList tables = db.TableNames(&e);
    if (e)
        return unreadable(e);
    for (const char* t : {"processes", "apptypes"})
        if (!tables.contains(QLatin1String(t)))
            return fail(QStringLiteral("%1 is not an activity store (it has no %2 table)").arg(path, QLatin1String(t)));
    // A damaged page shows only when it is read; a first row of each table is a
    // cheap test that the tables can be read at all.
    for (const char* q : {"SELECT app, stamp, secsActive FROM processes LIMIT 1", "SELECT app, type FROM apptypes LIMIT 1"}) {
        sql::Statement st = db.Prepare(QString::fromLatin1(q), &e);
        if (!e) {
            st.Next();
            e = st.LastError();
        }
        if (e)
            return unreadable(e);
    }

    store->mReports = std::make_unique<HourwiseReports>(*store->mMgr, clock);
    store->mDerived = std::make_unique<DerivedTables>(db, [](const QString&, const QVariantList&) {
        return sql::Error{8, QStringLiteral("read-only")}; // SQLITE_READONLY
    });
    store->mReports->SetDerivedTables(store->mDerived.get());
    return store;
}

ReadOnlyStore::~ReadOnlyStore()
{
    mReports.reset();
    mDerived.reset();
    if (mMgr)
        mMgr->Db.Close();
}

} // namespace hw
