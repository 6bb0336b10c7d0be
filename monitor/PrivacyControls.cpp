#include "monitor/PrivacyControls.h"

#include "platform/Clock.h"
#include "prefs/BPrefs.h"
#include "reports/DerivedTables.h"
#include "reports/HourwiseReports.h"
#include "sampling/DebugLog.h"
#include "sampling/HourwiseMgr.h"

namespace hw {

const KeepHistoryChoice kKeepHistoryChoices[5] = {
    {0, "Forever"}, {60, "5 years"}, {24, "2 years"}, {12, "1 year"}, {6, "6 months"}};

namespace {
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr qint64 kMinPruneRows = 100;
constexpr qint64 kMaxPruneRows = 20000;
} // namespace

PrivacyControls::PrivacyControls(HourwiseMgr& mgr, BPrefs& prefs, const Clock& clock, QObject* parent)
    : QObject(parent), mMgr(mgr), mPrefs(prefs), mClock(clock)
{
    // A zero timer runs after the events already waiting: the heartbeat and the
    // window come first between two steps.
    mPruneTimer.setInterval(0);
    connect(&mPruneTimer, &QTimer::timeout, this, &PrivacyControls::PruneStep);
    mDailyTimer.setInterval(int(kDayMs / 1000) * 1000);
    connect(&mDailyTimer, &QTimer::timeout, this, &PrivacyControls::StartPrune);
}

PrivacyControls::~PrivacyControls() = default;

void PrivacyControls::SetReports(HourwiseReports* reports, DerivedTables* tables)
{
    mReports = reports;
    mTables = tables;
}

void PrivacyControls::SavePrefs()
{
    // Written at once, not only at quit: a pause or a never-record choice that a
    // crash forgot would record what the user asked not to.
    QString why;
    if (!mPrefs.Save(&why))
        DebugMsg(QStringLiteral("The privacy settings could not be saved now: %1").arg(why));
}

void PrivacyControls::Restore()
{
    mMgr.SetNeverRecord(NeverRecordList());
    if (mPrefs.HasKey(kPausedUntilKey)) {
        const qint64 until = qint64(mPrefs.Lookup(kPausedUntilKey, 0.0).ToDouble(0));
        if (until == 0 || until > mClock.WallMs())
            mMgr.Pause(until);
        else
            mPrefs.Remove(kPausedUntilKey);
    }
    StartPrune();
    mDailyTimer.start();
}

qint64 PrivacyControls::PauseEnd(PauseLength length) const
{
    const qint64 now = mClock.WallMs();
    switch (length) {
    case PauseLength::Minutes15:
        return now + 15 * 60 * 1000;
    case PauseLength::Hour1:
        return now + 60 * 60 * 1000;
    case PauseLength::UntilTomorrow:
        return QDateTime(mClock.Now().date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    case PauseLength::UntilResumed:
        break;
    }
    return 0;
}

void PrivacyControls::Pause(PauseLength length)
{
    const qint64 until = PauseEnd(length);
    mMgr.Pause(until);
    mPrefs.Value(kPausedUntilKey, double(until));
    SavePrefs();
}

void PrivacyControls::PauseForMinutes(int minutes)
{
    const qint64 until = minutes > 0 ? mClock.WallMs() + qint64(minutes) * 60 * 1000 : 0;
    mMgr.Pause(until);
    mPrefs.Value(kPausedUntilKey, double(until));
    SavePrefs();
}

void PrivacyControls::Resume()
{
    mMgr.Resume();
    mPrefs.Remove(kPausedUntilKey);
    SavePrefs();
}

QStringList PrivacyControls::NeverRecordList() const
{
    QStringList names;
    const Variant stored = mPrefs.Lookup(kNeverRecordKey, Variant());
    if (stored.GetKind() != Variant::Kind::Dictionary)
        return names;
    // The names are the keys: any text, a new line or a quote included.
    const Dictionary list = stored.ToDictionary();
    for (const auto& [key, value] : list.Pairs())
        if (key.GetKind() == Variant::Kind::Text && !key.ToString().isEmpty())
            names << key.ToString();
    return names;
}

void PrivacyControls::AddNeverRecord(const QString& app)
{
    if (app.isEmpty())
        return;
    const Variant stored = mPrefs.Lookup(kNeverRecordKey, Variant());
    Dictionary list = stored.GetKind() == Variant::Kind::Dictionary ? stored.ToDictionary() : Dictionary();
    list.Insert(app, true);
    mPrefs.Value(kNeverRecordKey, list);
    SavePrefs();
    mMgr.SetNeverRecord(NeverRecordList());
    emit NeverRecordChanged();
}

void PrivacyControls::RemoveNeverRecord(const QString& app)
{
    const Variant stored = mPrefs.Lookup(kNeverRecordKey, Variant());
    if (stored.GetKind() != Variant::Kind::Dictionary)
        return;
    Dictionary list = stored.ToDictionary();
    if (!list.Remove(app))
        return;
    mPrefs.Value(kNeverRecordKey, list);
    SavePrefs();
    mMgr.SetNeverRecord(NeverRecordList());
    emit NeverRecordChanged();
}

ForgetCount PrivacyControls::CountForget(const ForgetRequest& request) const
{
    if (!mMgr.IsStoreOpen())
        return {};
    ForgetRows rows(mMgr.Db, [this](const QString& s, const QVariantList& v) { return mMgr.DbWriteMutex(s, v); });
    return rows.Count(request);
}

bool PrivacyControls::KnowsApplication(const QString& app) const
{
    if (!mMgr.IsStoreOpen())
        return false;
    ForgetRows rows(mMgr.Db, [this](const QString& s, const QVariantList& v) { return mMgr.DbWriteMutex(s, v); });
    if (rows.Knows(app))
        return true;
    const auto lock = mMgr.LockSamples();
    return std::any_of(mMgr.Mgr.cbegin(), mMgr.Mgr.cend(), [&](const auto& s) { return s->Name == app; });
}

ForgetResult PrivacyControls::Forget(const ForgetRequest& request)
{
    ForgetResult result;
    if (!mMgr.IsStoreOpen()) {
        result.error = {21, QStringLiteral("the activity store is not open")};
        return result;
    }
    ForgetRows rows(mMgr.Db, [this](const QString& s, const QVariantList& v) { return mMgr.DbWriteMutex(s, v); });
    result = rows.Forget(request);
    if (result.error)
        return result;
    // The seconds of the open segment are not stored yet: a period that reaches now
    // takes them too.
    if (!request.to || request.to->toMSecsSinceEpoch() > mMgr.TimeSegment.toMSecsSinceEpoch())
        mMgr.DiscardLiveSamples(request.app);
    if (!result.namesGone.isEmpty()) {
        if (sql::Error e = rows.Scrub(result.namesGone, mMgr.DataFilePath()))
            DebugMsg(e.Text());
    }
    AfterForget();
    return result;
}

void PrivacyControls::AfterForget()
{
    if (mReports)
        mReports->GetAppType(QString(), true);
    emit StoreChanged();
}

int PrivacyControls::KeepHistoryMonths() const
{
    const int months = mPrefs.Lookup(kKeepHistoryKey, 0).ToInt(0);
    for (const KeepHistoryChoice& c : kKeepHistoryChoices)
        if (c.months == months)
            return months;
    return 0;
}

void PrivacyControls::SetKeepHistoryMonths(int months)
{
    mPrefs.Value(kKeepHistoryKey, months);
    SavePrefs();
    StartPrune();
}

QDateTime PrivacyControls::KeepHistoryCutoff() const
{
    const int months = KeepHistoryMonths();
    if (months <= 0)
        return {};
    return QDateTime(mClock.Now().date().addMonths(-months), QTime(0, 0));
}

void PrivacyControls::StartPrune()
{
    mPruneCutoff = KeepHistoryCutoff();
    if (!mPruneCutoff.isValid() || !mMgr.IsStoreOpen()) {
        mPruneTimer.stop();
        return;
    }
    mPrunedThisRun = 0;
    mPruneTimer.start();
}

void PrivacyControls::PruneStep()
{
    if (!mMgr.IsStoreOpen() || !mPruneCutoff.isValid()) {
        mPruneTimer.stop();
        return;
    }
    // Without the stamp index every step would read the whole table: wait until the
    // reports' preparation has made it.
    if (StampIndexMissing(mMgr.Db)) {
        mPruneTimer.start(2000);
        return;
    }
    mPruneTimer.setInterval(0);
    QElapsedTimer took;
    took.start();
    ForgetRows rows(mMgr.Db, [this](const QString& s, const QVariantList& v) { return mMgr.DbWriteMutex(s, v); });
    ForgetRequest request;
    request.to = mPruneCutoff;
    request.limit = mPruneRows;
    request.dropGoneNames = false;
    const ForgetResult r = rows.Forget(request);
    const qint64 ms = took.elapsed();
    mLongestStepMs = std::max(mLongestStepMs, ms);
    // The step's size follows what a step costs on this machine and store.
    if (ms > kPruneStepMs)
        mPruneRows = std::max(kMinPruneRows, mPruneRows * kPruneStepMs / std::max<qint64>(ms, 1) * 3 / 4);
    else if (ms < kPruneStepMs / 2)
        mPruneRows = std::min(kMaxPruneRows, mPruneRows * 3 / 2);
    if (r.error) {
        DebugMsg(QStringLiteral("Keep History stopped: %1").arg(r.error.Text()));
        mPruneTimer.stop();
        return;
    }
    mPrunedThisRun += r.rows;
    // Names whose last rows went here leave apptypes one at a time, each its own
    // step: finding out reads the table.
    for (const QString& name : r.names)
        if (!mPendingNames.contains(name))
            mPendingNames << name;
    if (r.rows >= request.limit)
        return;
    if (!mPendingNames.isEmpty()) {
        ForgetRequest byName;
        byName.app = mPendingNames.takeFirst();
        byName.to = mPruneCutoff;
        rows.Forget(byName);
        return;
    }
    mPruneTimer.stop();
    if (mPrunedThisRun > 0) {
        DebugMsg(QStringLiteral("Keep History forgot %1 rows older than %2.")
                     .arg(mPrunedThisRun)
                     .arg(mPruneCutoff.toString(Qt::ISODate)));
        AfterForget();
    }
    emit PruneFinished(mPrunedThisRun);
}

} // namespace hw
