#include "sampling/HourwiseMgr.h"

#include "platform/PrivateFile.h"
#include "sampling/DebugLog.h"

#include <QDir>
#include <QFileInfo>

namespace hw {

HourwiseMgr::HourwiseMgr(HourwiseEnv env, QObject* parent) : QObject(parent), mEnv(std::move(env))
{
    if (!mEnv.clock)
        mEnv.clock = &mSystemClock;
    Files._Initialize();
}

HourwiseMgr::~HourwiseMgr() = default;

QString HourwiseMgr::DataFilePath() const { return QDir(mEnv.dataFolder).filePath(QLatin1String(kDataFileName)); }

QString HourwiseMgr::LockFilePath() const
{
    // Beside the store, so that the lock guards this store and no other: two test
    // instances on two temporary folders never block each other.
    return QDir(mEnv.dataFolder).filePath(QLatin1Char('.') + WriteLockName() + QStringLiteral(".lock"));
}

void HourwiseMgr::Init()
{
    if (mInitDone)
        return;
    mInitDone = true;

    TimeSegment = mEnv.clock->Now();

    Heartbeat = new QTimer(this);
    Heartbeat->setInterval(1000);
    Heartbeat->setSingleShot(false);
    connect(Heartbeat, &QTimer::timeout, this, [this] {
        if (mEnv.performAction)
            mEnv.performAction();
        else
            NextProcessFrame();
    });
    Heartbeat->start();

    if (!OpenStore())
        return;

    DbWriteMutex(QStringLiteral("INSERT INTO 'launchStats' ( 'stamp', 'action' ) VALUES ( CURRENT_TIMESTAMP, 0 )"));
    SetTimeSegment();
}

bool HourwiseMgr::OpenStore()
{
    const QString path = DataFilePath();
    mWriter = std::make_unique<StoreWriter>(Db, LockFilePath());

    bool isNew = false;
    if (!QFileInfo::exists(path)) {
        QString why;
        if (!EnsurePrivateDir(mEnv.dataFolder) || !CreatePrivateFile(path, &why)) {
            DebugMsg(QStringLiteral("Database was not created for some odd reason."));
            Critical(QString::fromLatin1(messages::kCreateFailed));
            return false;
        }
        isNew = true;
    }

    // Never with the create flag on an existing path: a file we did not make is
    // opened as it is or not at all.
    if (sql::Error e = Db.Open(path, false)) {
        DebugMsg(e.Text());
        Critical(QString::fromLatin1(messages::kOpenFailed));
        return false;
    }
    // A reader in another process must never make a write fail outright.
    Db.Exec(QStringLiteral("PRAGMA busy_timeout = 5000"));

    sql::Error listError;
    QStringList tables = Db.TableNames(&listError);
    if (listError) {
        // Not a database at all (or damaged beyond reading): say so, and make sure
        // nothing of ours ever writes into it.
        DebugMsg(listError.Text());
        Db.Close();
        Critical(messages::NotADatabase(path));
        return false;
    }

    if (isNew) {
        for (const QString& stmt : {schema::CreateProcesses(), schema::CreateAppTypes(), schema::CreateLaunchStats()}) {
            if (DbWriteMutex(stmt)) {
                Critical(QString::fromLatin1(messages::kWriteFailed));
                return false;
            }
        }
        tables = Db.TableNames(&listError);
    }

    // SQLite's own bookkeeping tables are not ours to count.
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const QString& t) { return t.startsWith(QLatin1String("sqlite_")); }),
                 tables.end());
    if (!listError && tables.size() == 3) {
        DbWriteMutex(schema::CreateVersInfo());
        DbWriteMutex(QStringLiteral("INSERT INTO versInfo ( appVers ) VALUES ( ? )"), {mEnv.versionText});
    }
    return true;
}

sql::Error HourwiseMgr::DbWriteMutex(const QString& statement, const QVariantList& values)
{
    if (!Db.IsOpen() || !mWriter)
        return {};
    return mWriter->Write(statement, values);
}

void HourwiseMgr::CleanUp()
{
    if (mCleanedUp)
        return;
    mCleanedUp = true;
    if (Heartbeat)
        Heartbeat->stop();

    // Closing a sample may remove it from the list; walk a copy so each is closed once.
    // (The accumulator's segment end arrives with the sampling loop.)
    const auto samples = Mgr;
    Q_UNUSED(samples);

    DbWriteMutex(QStringLiteral("INSERT INTO launchStats (stamp, action) VALUES ( CURRENT_TIMESTAMP, 1 )"));
    Db.Close();
}

void HourwiseMgr::Critical(const QString& message)
{
    mCriticalRaised = true;
    DebugMsg(message);
    if (mEnv.critical)
        mEnv.critical(message);
}

void HourwiseMgr::NextProcessFrame()
{
    // Sampling the front application arrives with the probes; until then a tick
    // observes nothing and records nothing.
}

void HourwiseMgr::SetTimeSegment()
{
    const QDateTime now = mEnv.clock->Now();
    const QTime t = now.time();
    QDateTime aligned = now;
    aligned.setTime(QTime(t.hour(), t.minute() - t.minute() % 5, 0));
    TimeSegment = aligned;
}

int HourwiseMgr::SegmentNumber() const
{
    if (!TimeSegment.isValid())
        return 0;
    const QTime t = TimeSegment.time();
    return (t.hour() * 60 + t.minute()) / 5;
}

int HourwiseMgr::DayOfWeek() const
{
    if (!TimeSegment.isValid())
        return 0;
    return TimeSegment.date().dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7; here Sunday 1
}

int HourwiseMgr::SegmentOfWeek() const
{
    if (!TimeSegment.isValid())
        return 0;
    return (DayOfWeek() - 1) * 288 + SegmentNumber();
}

int HourwiseMgr::HourOfMonth() const
{
    if (!TimeSegment.isValid())
        return 0;
    return TimeSegment.date().day() * 24 + TimeSegment.time().hour() - 24;
}

int HourwiseMgr::DayOfYear() const
{
    if (!TimeSegment.isValid())
        return 0;
    return TimeSegment.date().dayOfYear() - 1;
}

} // namespace hw
