#pragma once
// The user's say over what is recorded and kept: pausing the recording, the list of
// applications never recorded, forgetting stored activity and how long history is
// kept. The settings live in the preference store, which is written at once when one
// of them changes, so a pause or the list holds also after a crash. No widgets here:
// the menus, the dialogs and the command line all come through this object.

#include "reports/ForgetRows.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace hw {

class BPrefs;
class Clock;
class DerivedTables;
class HourwiseMgr;
class HourwiseReports;

// The choices of the Pause Recording menu.
enum class PauseLength { Minutes15, Hour1, UntilTomorrow, UntilResumed };

// The choices of Keep History, in months; 0 keeps everything.
struct KeepHistoryChoice {
    int months;
    const char* name;
};
extern const KeepHistoryChoice kKeepHistoryChoices[5];

class PrivacyControls : public QObject {
    Q_OBJECT
public:
    static constexpr char kPausedUntilKey[] = "recordingPausedUntil";
    static constexpr char kNeverRecordKey[] = "neverRecord";
    static constexpr char kKeepHistoryKey[] = "keepHistoryMonths";

    PrivacyControls(HourwiseMgr& mgr, BPrefs& prefs, const Clock& clock, QObject* parent = nullptr);
    ~PrivacyControls() override;

    HourwiseMgr& Manager() const { return mMgr; }
    // The reports' side, once the store is open; forgetting needs it for the caches.
    void SetReports(HourwiseReports* reports, DerivedTables* tables);
    // Applies the stored pause (one whose end has passed is over) and the never-record
    // list, and starts Keep History.
    void Restore();

    void Pause(PauseLength length);
    // minutes <= 0: until resumed.
    void PauseForMinutes(int minutes);
    void Resume();
    // The wall-clock end of a pause of this length that starts now (ms since the
    // epoch), 0 for one without an end.
    qint64 PauseEnd(PauseLength length) const;

    QStringList NeverRecordList() const;
    void AddNeverRecord(const QString& app);
    void RemoveNeverRecord(const QString& app);

    ForgetCount CountForget(const ForgetRequest& request) const;
    bool KnowsApplication(const QString& app) const;
    // Forgets stored rows (and the live samples the period reaches), rewrites the file
    // when a forgotten name's bytes stayed in it, and tells the window.
    ForgetResult Forget(const ForgetRequest& request);

    int KeepHistoryMonths() const;
    void SetKeepHistoryMonths(int months);
    // The first stamp kept under the current setting, as of now; invalid: all kept.
    QDateTime KeepHistoryCutoff() const;
    bool IsPruning() const { return mPruneTimer.isActive(); }
    // The longest a pruning step took so far, for the logs and the tests.
    qint64 LongestPruneStepMs() const { return mLongestStepMs; }

    // A step of Keep History may take this long before the event loop serves the
    // heartbeat again.
    static constexpr int kPruneStepMs = 40;

signals:
    // Stored rows were forgotten: reports and the categories list read again.
    void StoreChanged();
    void NeverRecordChanged();
    // Keep History finished a run; rows were forgotten when rows > 0.
    void PruneFinished(qint64 rows);

private:
    void SavePrefs();
    void StartPrune();
    void PruneStep();
    void AfterForget();

    HourwiseMgr& mMgr;
    BPrefs& mPrefs;
    const Clock& mClock;
    HourwiseReports* mReports = nullptr;
    DerivedTables* mTables = nullptr;
    QTimer mPruneTimer;
    QTimer mDailyTimer;
    qint64 mPruneRows = 500;
    qint64 mPrunedThisRun = 0;
    qint64 mLongestStepMs = 0;
    QDateTime mPruneCutoff;
    QStringList mPendingNames;
};

} // namespace hw
