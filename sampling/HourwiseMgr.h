#pragma once
// The sampling module: owns the activity store, the heartbeat and the live samples.
// The app creates one; a test creates a fresh one on a temporary folder and a fake clock.

#include "platform/Clock.h"
#include "platform/InputProbe.h"
#include "platform/ProcessProbe.h"
#include "platform/Sqlite.h"
#include "sampling/ActivityStore.h"
#include "sampling/AppSample.h"
#include "sampling/ProcessLib.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace hw {

struct HourwiseEnv {
    QString dataFolder;                  // folder that holds "Hourwright Data"
    QString versionText;                 // written into versInfo on first launch
    const Clock* clock = nullptr;        // local time; the app passes the system clock
    // Shows a fatal message and asks the application to quit. Tests record it.
    std::function<void(const QString&)> critical;
    // The heartbeat's receiver (the application object's PerformAction).
    std::function<void()> performAction;
    // The desktop as the probes see it. Without a process or an input probe (no X11
    // display) the loop still keeps its segments but records nothing.
    ProcessProbe* processProbe = nullptr;
    InputProbe* inputProbe = nullptr;
    CpuProbe* cpuProbe = nullptr;
    // Count the seconds on a thread of their own instead of the event loop's timer.
    // Only for probes that the heartbeat alone uses (they are then asked from that
    // thread); a second that ends a segment, ends a pause or finds the desktop out of
    // sight still runs on the main thread, where the store and the window live.
    bool heartbeatOnThread = false;
    int heartbeatMs = 1000; // the period, either way; tests of the thread make it shorter
};

class HeartbeatThread;

class HourwiseMgr : public QObject {
    Q_OBJECT
public:
    explicit HourwiseMgr(HourwiseEnv env, QObject* parent = nullptr);
    ~HourwiseMgr() override;

    // Start-up of the sampling module; every call after the first does nothing.
    void Init();
    // Shutdown: closes every sample as at a segment end, records the quit, closes the store.
    void CleanUp();

    // One sampled second, called by the heartbeat.
    void NextProcessFrame();
    // What the heartbeat's thread and the main thread share: the live samples (their
    // list and counters), ActiveApp and the probes. Whoever reads them on the main
    // thread while the heartbeat may run on its own holds this; the public calls below
    // take it themselves. Held only for moments: the heartbeat waits for it.
    std::unique_lock<std::recursive_mutex> LockSamples() const { return std::unique_lock(mSampleLock); }
    bool HeartbeatOnThread() const { return mThread != nullptr; }
    // Called after every second the heartbeat has run, on the thread it ran on (the
    // start-up benchmark's trace).
    void SetSecondHook(std::function<void()> hook);
    void SetTimeSegment();
    // False when the probes cannot see the desktop; the loop then records nothing.
    bool CanSample() const
    {
        const auto lock = LockSamples();
        return Process.CanSeeFront() && mEnv.inputProbe;
    }

    int FindSampleForPSN(quint64 psn) const;
    void DeleteApplicationSample(quint64 psn);
    // Queues the sample's row for the current segment; written at once, or with the
    // rest of the segment when a segment is being closed.
    void RecordApplicationSample(const AppSample& sample);
    // Rows of segments whose write failed (a full disk, a store held by another
    // program), kept to be written with the next segment that succeeds.
    int PendingRows() const { return int(mPending.size()); }
    // How many of the latest segments are kept while writes fail: an hour.
    static constexpr int kPendingSegments = 12;
    // The processor average as the processes table gets it: two to six decimals,
    // always with ".", whatever the user's locale.
    static QString FormatAverageCPU(double value);

    // The input probes, on the state of the devices at this instant.
    qint64 IdleForMilliseconds();
    bool IsMouseActive();
    bool IsKeyboardActive();
    bool IsOtherInputActive();
    // False where the platform tells only the idle time, not which device was worked.
    bool TellsInputDevices() const { return !mEnv.inputProbe || mEnv.inputProbe->TellsInputDevices(); }

    // Executes one changing statement under the inter-process write lock. Failures
    // go to the diagnostic sink only; the returned error lets start-up notice them.
    sql::Error DbWriteMutex(const QString& statement, const QVariantList& values = {});

    void Critical(const QString& message);

    // A reader of the store met an error: when it says the file is damaged, this copy
    // writes nothing more into it, and Status says why.
    void NoteStoreError(const sql::Error& error);
    bool IsStoreDamaged() const { return mWriter && mWriter->Damage(); }
    // Whether this copy writes the store: it holds the write lock and found no damage.
    bool OwnsStoreWrites() const { return mWriter && mWriter->HoldsLock() && !mWriter->Damage(); }

    // What the window's status line says: whether this copy is recording right now,
    // and in plain words why not. Never claims to record what it cannot write.
    struct RecordingStatus {
        bool recording = false;
        QString reason; // empty while recording
        bool paused = false; // the user paused it; reason then says until when
    };
    RecordingStatus Status() const;

    // Pausing: the open segment ends first (its rows are written as at a segment
    // end), then nothing is counted until the pause ends. untilMs is the wall
    // clock's end of the pause (ms since the epoch), 0 for "until resumed". A pause
    // whose end comes resumes by itself at the next heartbeat and aligns a new
    // segment. PauseChanged tells both.
    void Pause(qint64 untilMs);
    void Resume();
    bool IsPaused() const { return mPaused; }
    qint64 PausedUntilMs() const { return mPausedUntilMs; }
    // "Paused until 14:35", "Paused until tomorrow 00:00", or "Paused".
    QString PauseText() const;

    // Applications never recorded: while one is in front, the second counts as time
    // away. Its live sample (if it had one) goes unwritten, and no sample is made
    // for it again while it stays on the list.
    void SetNeverRecord(const QStringList& names);
    const QStringList& NeverRecord() const { return mNeverRecord; }
    // Drops the live samples of one application (all when empty) unwritten: their
    // seconds were forgotten before they were stored.
    void DiscardLiveSamples(const QString& app);

    QString DataFilePath() const;
    QString LockFilePath() const;
    bool IsStoreOpen() const { return Db.IsOpen(); }
    bool CriticalRaised() const { return mCriticalRaised; }

    // Time buckets of the current segment; 0 before Init.
    int SegmentNumber() const;
    int SegmentOfWeek() const;
    int HourOfMonth() const;
    int DayOfWeek() const;
    int DayOfYear() const;

    sql::Database Db;
    QDateTime TimeSegment;
signals:
    // Both are emitted on the main thread with the samples' lock held (the heartbeat's
    // thread waits meanwhile): their slots stay short and open no dialog.
    void PauseChanged();
    // Every sample of the segment that ended has been written (or dropped).
    void SegmentClosed();

public:
    QTimer* Heartbeat = nullptr;
    QList<std::shared_ptr<AppSample>> Mgr;
    quint64 ActiveApp = 0;
    DocFiles Files;
    ProcessLib Process;

private:
    bool OpenStore();
    // The heartbeat's second: NextProcessFrame, then the hook.
    void Beat();
    // A second on the heartbeat's thread, or handed to the main thread when it has
    // to write the store or tell the window.
    void ThreadSecond();
    bool SecondNeedsMainThread() const;
    // Gives the store those of its four tables it lacks, in one transaction.
    bool EnsureTables(const QStringList& tables);
    QStringList ColumnsOf(const QString& table);
    // The open segment has lasted 300 s, or the wall clock has left its five minutes.
    bool SegmentIsDue() const;
    // Every sample closes exactly once, also those that leave the list while closing.
    void CloseAllSamples();
    struct PendingRow {
        QString app;
        QString stamp;
        int segOfDay, segOfWeek, hourOfMonth, dayOfWeek, dayOfYear;
        int active, keyboard, mouse, other, user;
        QString averageCPU;
    };
    void WriteRow(const PendingRow& row);
    // Writes every queued row in one transaction; keeps them when it fails.
    void FlushPending();

    HourwiseEnv mEnv;
    SystemClock mSystemClock;
    mutable std::recursive_mutex mSampleLock;
    std::unique_ptr<HeartbeatThread> mThread;
    bool mMainSecondPending = false; // a second handed to the main thread has not run yet
    std::function<void()> mSecondHook;
    std::unique_ptr<StoreWriter> mWriter;
    bool mInitDone = false;
    bool mCleanedUp = false;
    bool mCriticalRaised = false;
    bool mBlindNoted = false;
    QString mBlindReasonSaid; // the probe's last reason for seeing nothing, as told
    bool mClosingSegment = false;
    bool mDropNoted = false;
    QList<PendingRow> mPending;
    bool mPaused = false;
    qint64 mPausedUntilMs = 0;
    QStringList mNeverRecord;
    // The front process is on the never-record list: its seconds count as away.
    bool mFrontUnrecorded = false;
    static constexpr qint64 kSegmentMs = 300'000;
    // The open segment's start on the wall clock (ms since the epoch) and on the
    // monotonic clock.
    qint64 mSegmentWallMs = 0;
    qint64 mSegmentMonotonicMs = 0;
    // The pointer position at the last sample that saw it move.
    int xPos = 0;
    int yPos = 0;
};

} // namespace hw
