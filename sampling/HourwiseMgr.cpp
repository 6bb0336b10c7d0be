#include "sampling/HourwiseMgr.h"

#include "platform/Hot.h"
#include "platform/PrivateFile.h"
#include "sampling/DebugLog.h"
#include "sampling/HeartbeatThread.h"

#include <QDir>
#include <QFileInfo>

namespace hw {

HourwiseMgr::HourwiseMgr(HourwiseEnv env, QObject* parent)
    : QObject(parent), Process(env.processProbe, env.cpuProbe), mEnv(std::move(env))
{
    if (!mEnv.clock)
        mEnv.clock = &mSystemClock;
    Files._Initialize();
}

HourwiseMgr::~HourwiseMgr()
{
    if (mThread)
        mThread->Stop();
}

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
    mSegmentWallMs = TimeSegment.toMSecsSinceEpoch();
    mSegmentMonotonicMs = mEnv.clock->MonotonicMs();

    Heartbeat = new QTimer(this);
    Heartbeat->setInterval(qMax(1, mEnv.heartbeatMs));
    Heartbeat->setSingleShot(false);
    connect(Heartbeat, &QTimer::timeout, this, &HourwiseMgr::Beat);
    if (!mEnv.heartbeatOnThread)
        Heartbeat->start();

    if (OpenStore()) {
        DbWriteMutex(QStringLiteral("INSERT INTO 'launchStats' ( 'stamp', 'action' ) VALUES ( CURRENT_TIMESTAMP, 0 )"));
        SetTimeSegment();
    }
    // After the segment is aligned: the thread's first second may come at once.
    if (mEnv.heartbeatOnThread) {
        mThread = std::make_unique<HeartbeatThread>(
            std::chrono::milliseconds(Heartbeat->interval()),
            [](void* self) { static_cast<HourwiseMgr*>(self)->ThreadSecond(); }, this);
        if (!mThread->Start()) {
            DebugMsg(QStringLiteral("The heartbeat's thread could not be started: the event loop's timer beats."));
            mThread.reset();
            Heartbeat->start();
        }
    }
}

void HourwiseMgr::SetSecondHook(std::function<void()> hook)
{
    const auto lock = LockSamples();
    mSecondHook = std::move(hook);
}

HW_HOT void HourwiseMgr::Beat()
{
    const auto lock = LockSamples();
    // The heartbeat's thread runs the loop itself: the application's receiver does
    // nothing else, and going through it would touch two more pages every second.
    if (mEnv.performAction && !mThread)
        mEnv.performAction();
    else
        NextProcessFrame();
    if (mSecondHook)
        mSecondHook();
}

HW_HOT bool HourwiseMgr::SecondNeedsMainThread() const
{
    // Seeing nothing: the reason goes to the diagnostics and the status line.
    if (!CanSample())
        return true;
    // A pause that ends now resumes and tells the menus and the tray.
    if (mPaused)
        return mPausedUntilMs != 0 && mEnv.clock->WallMs() >= mPausedUntilMs;
    // A segment's end writes the store, which only the main thread touches.
    return SegmentIsDue();
}

HW_HOT void HourwiseMgr::ThreadSecond()
{
    const auto lock = LockSamples();
    // While a second handed over waits for the main thread, this one is merged with
    // it, as the event loop merges the ticks of a timer it could not deliver.
    if (mCleanedUp || mMainSecondPending)
        return;
    if (!SecondNeedsMainThread()) {
        Beat();
        return;
    }
    mMainSecondPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto lock = LockSamples();
            mMainSecondPending = false;
            if (!mCleanedUp)
                Beat();
        },
        Qt::QueuedConnection);
}

bool HourwiseMgr::OpenStore()
{
    const QString path = DataFilePath();
    mWriter = std::make_unique<StoreWriter>(Db, LockFilePath());

    if (!QFileInfo::exists(path)) {
        QString why;
        if (!EnsurePrivateDir(mEnv.dataFolder) || !CreatePrivateFile(path, &why)) {
            DebugMsg(QStringLiteral("Database was not created for some odd reason."));
            Critical(QString::fromLatin1(messages::kCreateFailed));
            return false;
        }
    }
    // The one moment this copy may become the store's writer.
    mWriter->Acquire();

    // Never with the create flag on an existing path: a file we did not make is
    // opened as it is or not at all.
    if (sql::Error e = Db.Open(path, false)) {
        DebugMsg(e.Text());
        Critical(QString::fromLatin1(messages::kOpenFailed));
        return false;
    }
    // A reader in another process must never make a write fail outright.
    Db.Exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    // The reports' grouping sorts whole names; one that another program wrote at
    // megabytes would otherwise go through temporary files at every refresh.
    Db.Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // What a user forgets must not stay behind in the free room of a page whose
    // cells moved; some builds of the engine do not do this by default.
    Db.Exec(QStringLiteral("PRAGMA secure_delete = ON"));

    sql::Error listError;
    const QStringList tables = Db.TableNames(&listError);
    if (listError) {
        // Not a database at all (or damaged beyond reading): say so, and make sure
        // nothing of ours ever writes into it.
        DebugMsg(listError.Text());
        Db.Close();
        Critical(messages::NotADatabase(path));
        return false;
    }
    return EnsureTables(tables);
}

QStringList HourwiseMgr::ColumnsOf(const QString& table)
{
    QStringList names;
    sql::Statement st = Db.Prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    st.Bind(1, table);
    while (st.Next())
        names << st.Text(0);
    return names;
}

bool HourwiseMgr::EnsureTables(const QStringList& tables)
{
    // A new file has none of the four tables; a first launch that ended early (or
    // an older version) left some. Those present must be ours before the others are
    // added beside them; anything else is some other database, left as it is.
    const auto has = [](const QStringList& list, const QString& name) { return list.contains(name, Qt::CaseInsensitive); };
    QList<const schema::TableShape*> missing;
    bool anyOfOurs = false;
    for (const schema::TableShape& t : schema::Tables()) {
        if (!has(tables, t.name)) {
            missing << &t;
            continue;
        }
        anyOfOurs = true;
        const QStringList columns = ColumnsOf(t.name);
        for (const QString& c : t.columns) {
            if (!has(columns, c)) {
                DebugMsg(QStringLiteral("The table %1 has no column %2.").arg(t.name, c));
                Db.Close();
                Critical(messages::NotADatabase(DataFilePath()));
                return false;
            }
        }
    }
    if (!anyOfOurs) {
        for (const QString& t : tables) {
            if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
                DebugMsg(QStringLiteral("The store holds the table %1 and none of its own.").arg(t));
                Db.Close();
                Critical(messages::NotADatabase(DataFilePath()));
                return false;
            }
        }
    }

    bool versionWanted = !has(tables, QStringLiteral("versInfo"));
    if (!versionWanted) {
        // An empty versInfo: its table was made but the version never written.
        sql::Statement st = Db.Prepare(QStringLiteral("SELECT COUNT(*) FROM versInfo"));
        versionWanted = st.Next() && st.Int(0) == 0;
    }
    if (missing.isEmpty() && !versionWanted)
        return true;

    // All of it in one transaction: a launch killed half-way leaves the file as it was.
    mWriter->BeginBatch();
    for (const schema::TableShape* t : missing)
        DbWriteMutex(t->create());
    if (versionWanted)
        DbWriteMutex(QStringLiteral("INSERT INTO versInfo ( appVers ) VALUES ( ? )"), {mEnv.versionText});
    if (mWriter->EndBatch()) {
        Db.Close();
        Critical(QString::fromLatin1(messages::kWriteFailed));
        return false;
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
    if (Heartbeat)
        Heartbeat->stop();
    // Before the samples are taken: the thread's last second ends first. Not under
    // the samples' lock, which that second may be waiting for.
    if (mThread)
        mThread->Stop();
    const auto lock = LockSamples();
    mCleanedUp = true;

    CloseAllSamples();
    if (!mPending.isEmpty())
        DebugMsg(QStringLiteral("%1 rows could not be written before quitting and are lost.").arg(mPending.size()));

    DbWriteMutex(QStringLiteral("INSERT INTO launchStats (stamp, action) VALUES ( CURRENT_TIMESTAMP, 1 )"));
    Db.Close();
}

HourwiseMgr::RecordingStatus HourwiseMgr::Status() const
{
    const auto lock = LockSamples();
    if (!Db.IsOpen() || !mWriter)
        return {false, QStringLiteral("the activity store is not open")};
    if (const sql::Error& e = mWriter->Damage())
        return {false, QStringLiteral("the activity store is damaged (%1). Nothing is written into it; quit, move "
                                      "'%2' elsewhere to keep it, and Hourwright starts a new one.")
                           .arg(e.message, QLatin1String(kDataFileName))};
    // The lock is only ever taken at start, so a copy without it never records.
    if (!mWriter->HoldsLock())
        return {false, mWriter->LockBusy()
                           ? QStringLiteral("another running copy of Hourwright is recording into this store")
                           : QStringLiteral("the store's write lock cannot be taken: %1").arg(mWriter->LockError())};
    if (Db.IsReadOnly())
        return {false, QStringLiteral("the activity store is read-only")};
    if (const sql::Error& e = mWriter->LastFailure())
        return {false, QStringLiteral("writing to the activity store failed: %1").arg(e.message)};
    if (!CanSample()) {
        const QString why = Process.Blindness();
        return {false, why.isEmpty() ? QStringLiteral("the front application cannot be seen on this desktop") : why};
    }
    if (mPaused)
        return {false, PauseText(), true};
    return {true, {}};
}

void HourwiseMgr::NoteStoreError(const sql::Error& error)
{
    if (mWriter)
        mWriter->NoteDamage(error);
}

void HourwiseMgr::Critical(const QString& message)
{
    mCriticalRaised = true;
    DebugMsg(message);
    if (mEnv.critical)
        mEnv.critical(message);
}

void HourwiseMgr::CloseAllSamples()
{
    // Closing a sample may remove it from the list; walk a copy so each is closed once.
    const auto samples = Mgr;
    mClosingSegment = true;
    for (const auto& sample : samples)
        sample->UpdateForSegment();
    mClosingSegment = false;
    FlushPending();
    emit SegmentClosed();
}

void HourwiseMgr::FlushPending()
{
    if (mPending.isEmpty() || !Db.IsOpen() || !mWriter)
        return;
    // One transaction for the whole segment, lookups of apptypes included: one set
    // of journal syncs instead of one per statement, and a segment is stored whole
    // or not at all.
    const bool batch = !mWriter->InBatch();
    if (batch)
        mWriter->BeginBatch();
    for (const PendingRow& row : std::as_const(mPending))
        WriteRow(row);
    if (!batch) {
        mPending.clear(); // the enclosing transaction decides
        return;
    }
    if (!mWriter->EndBatch()) {
        mPending.clear();
        mDropNoted = false;
        return;
    }
    // Kept for the next segment, so that a disk that fills up and is freed again
    // loses nothing; but only the latest hour, so that a store that never takes a
    // write again does not grow the program without end.
    QStringList stamps;
    for (const PendingRow& row : std::as_const(mPending))
        if (!stamps.contains(row.stamp))
            stamps.append(row.stamp);
    if (stamps.size() > kPendingSegments) {
        const QStringList dropped = stamps.mid(0, stamps.size() - kPendingSegments);
        mPending.removeIf([&](const PendingRow& row) { return dropped.contains(row.stamp); });
        if (!mDropNoted) {
            mDropNoted = true;
            DebugMsg(QStringLiteral("The store has taken no write for an hour: the oldest unwritten segments are dropped."));
        }
    }
}

HW_HOT bool HourwiseMgr::SegmentIsDue() const
{
    if (!TimeSegment.isValid())
        return false;
    // Elapsed time on the monotonic clock, so that a clock set back never stretches a
    // segment past its 300 s; and the wall clock leaving the segment's five minutes
    // in either direction (set back, set forward, a machine that slept) ends it too.
    // Two integer readings: no time-zone work in an ordinary second.
    const qint64 wall = mEnv.clock->WallMs();
    return mEnv.clock->MonotonicMs() - mSegmentMonotonicMs >= kSegmentMs || wall < mSegmentWallMs
        || wall - mSegmentWallMs >= kSegmentMs;
}

HW_HOT void HourwiseMgr::NextProcessFrame()
{
    const auto lock = LockSamples();
    qCDebug(lcHeartbeat) << "heartbeat";
    // The second that just ended settles the processor share of an application that
    // came to the front at the previous heartbeat; the same reading is this second's
    // share when that application is still in front.
    std::optional<double> settledShare;
    const int previous = FindSampleForPSN(ActiveApp);
    if (previous >= 0)
        settledShare = Mgr[previous]->SettleFirstCPU();

    if (mPaused) {
        if (mPausedUntilMs == 0 || mEnv.clock->WallMs() < mPausedUntilMs)
            return;
        DebugMsg(QStringLiteral("The pause has ended; this second is recorded."));
        Resume();
    }

    if (SegmentIsDue()) {
        CloseAllSamples();
        SetTimeSegment();
    }

    if (!CanSample()) {
        // A probe that can say why (and may see again later) is heard each time its
        // reason changes.
        if (const QString why = Process.Blindness(); !why.isEmpty()) {
            if (why != mBlindReasonSaid)
                DebugMsg(QStringLiteral("Not recording: %1").arg(why));
            mBlindReasonSaid = why;
            return;
        }
        if (!mBlindNoted) {
            mBlindNoted = true;
            DebugMsg(mEnv.processProbe
                         ? QStringLiteral("The display went away: nothing more is recorded.")
                         : QStringLiteral("No X11 display: the front application cannot be seen; nothing is recorded."));
        }
        return;
    }

    if (!mBlindReasonSaid.isEmpty()) {
        mBlindReasonSaid.clear();
        DebugMsg(QStringLiteral("Recording again."));
    }

    const quint64 front = Process.GetFrontProcess();
    const bool cameToFront = front != ActiveApp;
    if (cameToFront) {
        ActiveApp = front;
        mFrontUnrecorded = false;
        if (FindSampleForPSN(front) < 0) {
            const QString name = Process.GetProcessName(front);
            // Never recorded: not even a sample holds its name.
            if (mNeverRecord.contains(name)) {
                mFrontUnrecorded = true;
                return;
            }
            auto sample = std::make_shared<AppSample>(front, this);
            sample->Name = name;
            sample->PID = qint32(Process.GetProcessPID(front));
            Mgr.append(sample);
        }
    }
    if (mFrontUnrecorded)
        return;
    // Only when the very first answer was 0 is there no sample: that second is skipped.
    const int i = FindSampleForPSN(ActiveApp);
    if (i >= 0)
        Mgr[i]->UpdateForSecond(cameToFront, cameToFront ? std::nullopt : settledShare);
}

void HourwiseMgr::Pause(qint64 untilMs)
{
    const auto lock = LockSamples();
    if (!mPaused) {
        // The seconds before the pause are stored as at a segment end; the samples,
        // now empty, go, so the first second after the pause starts afresh.
        CloseAllSamples();
        Mgr.clear();
        ActiveApp = 0;
        mFrontUnrecorded = false;
    }
    mPaused = true;
    mPausedUntilMs = qMax<qint64>(0, untilMs);
    DebugMsg(QStringLiteral("Recording paused: %1.").arg(PauseText()));
    emit PauseChanged();
}

void HourwiseMgr::Resume()
{
    const auto lock = LockSamples();
    if (!mPaused)
        return;
    mPaused = false;
    mPausedUntilMs = 0;
    Mgr.clear();
    ActiveApp = 0;
    if (mInitDone)
        SetTimeSegment();
    DebugMsg(QStringLiteral("Recording resumed."));
    emit PauseChanged();
}

QString HourwiseMgr::PauseText() const
{
    if (!mPaused)
        return {};
    if (mPausedUntilMs == 0)
        return QStringLiteral("Paused");
    const QDateTime until = QDateTime::fromMSecsSinceEpoch(mPausedUntilMs);
    const QDate today = mEnv.clock->Now().date();
    const QString time = until.toString(QStringLiteral("HH:mm"));
    if (until.date() == today)
        return QStringLiteral("Paused until %1").arg(time);
    if (until.date() == today.addDays(1))
        return QStringLiteral("Paused until tomorrow %1").arg(time);
    return QStringLiteral("Paused until %1 %2").arg(until.date().toString(Qt::ISODate), time);
}

void HourwiseMgr::SetNeverRecord(const QStringList& names)
{
    const auto lock = LockSamples();
    mNeverRecord = names;
    for (const QString& name : names) {
        DiscardLiveSamples(name);
        mPending.removeIf([&](const PendingRow& row) { return row.app == name; });
    }
    // The front application is looked at anew at the next second.
    ActiveApp = 0;
    mFrontUnrecorded = false;
}

void HourwiseMgr::DiscardLiveSamples(const QString& app)
{
    const auto lock = LockSamples();
    Mgr.removeIf([&](const std::shared_ptr<AppSample>& s) { return app.isEmpty() || s->Name == app; });
    if (FindSampleForPSN(ActiveApp) < 0)
        ActiveApp = 0;
}

void HourwiseMgr::SetTimeSegment()
{
    const QDateTime now = mEnv.clock->Now();
    const qint64 monotonic = mEnv.clock->MonotonicMs();
    const QTime t = now.time();
    // Step back from the instant rather than set the local fields: in the hour that a
    // daylight-saving change repeats, a local time names two instants, and choosing
    // the earlier one would end the segment again at every heartbeat.
    const qint64 back = qint64(t.minute() % 5) * 60000 + t.second() * 1000 + t.msec();
    const QDateTime start = now.addMSecs(-back);
    TimeSegment = start;
    mSegmentWallMs = start.toMSecsSinceEpoch();
    // The system's monotonic clock runs at the wall clock's rate (a time service
    // slews both alike), so the two agree on the segment's end unless someone sets
    // the wall clock or the machine sleeps.
    mSegmentMonotonicMs = monotonic - back;
}

HW_HOT int HourwiseMgr::FindSampleForPSN(quint64 psn) const
{
    for (int i = 0; i < Mgr.size(); ++i)
        if (Mgr[i]->PSN == psn)
            return i;
    return -1;
}

void HourwiseMgr::DeleteApplicationSample(quint64 psn)
{
    const int i = FindSampleForPSN(psn);
    if (i >= 0)
        Mgr.removeAt(i);
}

QString HourwiseMgr::FormatAverageCPU(double value)
{
    // QString::number never uses the user's locale, so there is no separator to fix.
    QString text = QString::number(value, 'f', 6);
    const int keep = text.indexOf(QLatin1Char('.')) + 3;
    while (text.size() > keep && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

void HourwiseMgr::RecordApplicationSample(const AppSample& sample)
{
    if (!Db.IsOpen())
        return;
    mPending.append({sample.Name, TimeSegment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), SegmentNumber(),
                     SegmentOfWeek(), HourOfMonth(), DayOfWeek(), DayOfYear(), sample.ActiveSeconds(),
                     sample.ActiveKeyboard(), sample.ActiveMouse(), sample.ActiveOther(), sample.ActiveUser(),
                     FormatAverageCPU(sample.ActiveAvgCPU())});
    if (!mClosingSegment)
        FlushPending();
}

void HourwiseMgr::WriteRow(const PendingRow& row)
{
    // Reads run on the connection directly; only changes take the write lock.
    // appId: -1 when the lookup failed, 0 when it found no row.
    const auto lookup = [this, &row]() -> qint64 {
        sql::Error err;
        sql::Statement st = Db.Prepare(QStringLiteral("SELECT app_id FROM apptypes WHERE app=?"), &err);
        if (!err) {
            st.Bind(1, row.app);
            if (st.Next())
                return st.Int(0);
            err = st.LastError();
        }
        if (err) {
            DebugMsg(err.Text());
            return -1;
        }
        return 0;
    };
    qint64 appId = lookup();
    if (appId == 0) {
        DbWriteMutex(QStringLiteral("INSERT INTO apptypes (app) VALUES (?)"), {row.app});
        appId = lookup();
    }
    if (appId < 0)
        appId = 0;

    DbWriteMutex(QStringLiteral("INSERT INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month,  "
                                "day_of_week, day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, "
                                "averageCPU )   VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"),
                 {row.app, appId, row.stamp, row.segOfDay, row.segOfWeek, row.hourOfMonth, row.dayOfWeek,
                  row.dayOfYear, row.active, row.keyboard, row.mouse, row.other, row.user, row.averageCPU});
}

HW_HOT qint64 HourwiseMgr::IdleForMilliseconds() { return mEnv.inputProbe ? mEnv.inputProbe->IdleForMilliseconds() : 0; }

HW_HOT bool HourwiseMgr::IsMouseActive()
{
    if (!mEnv.inputProbe)
        return false;
    // Asked every second, so that a move counts for the second it happened in.
    const bool worked = mEnv.inputProbe->PointerActiveSinceLastAsk();
    const PointerState p = mEnv.inputProbe->Pointer();
    if (p.buttonDown)
        return true;
    if (p.x != xPos || p.y != yPos) {
        xPos = p.x;
        yPos = p.y;
        return true;
    }
    return worked;
}

HW_HOT bool HourwiseMgr::IsKeyboardActive()
{
    if (!mEnv.inputProbe)
        return false;
    // A key tapped during the second, or one held at its end. One map of every key,
    // modifiers included: the same answer as asking for the modifiers and then each
    // key code, in one question to the display.
    const bool tapped = mEnv.inputProbe->KeyPressedSinceLastAsk();
    return mEnv.inputProbe->KeysDown().any() || tapped;
}

HW_HOT bool HourwiseMgr::IsOtherInputActive()
{
    if (!mEnv.inputProbe)
        return false;
    const PenState pen = mEnv.inputProbe->Pen();
    return pen.pressure > 0 || pen.buttons != 0;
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
