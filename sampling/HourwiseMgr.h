#pragma once
// The sampling module: owns the activity store, the heartbeat and the live samples.
// The app creates one; a test creates a fresh one on a temporary folder and a fake clock.

#include "platform/Clock.h"
#include "platform/Sqlite.h"
#include "sampling/ActivityStore.h"
#include "sampling/AppSample.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace hw {

struct HourwiseEnv {
    QString dataFolder;                  // folder that holds "Hourwright Data"
    QString versionText;                 // written into versInfo on first launch
    const Clock* clock = nullptr;        // local time; the app passes the system clock
    // Shows a fatal message and asks the application to quit. Tests record it.
    std::function<void(const QString&)> critical;
    // The heartbeat's receiver (the application object's PerformAction).
    std::function<void()> performAction;
};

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
    void SetTimeSegment();

    // Executes one changing statement under the inter-process write lock. Failures
    // go to the diagnostic sink only; the returned error lets start-up notice them.
    sql::Error DbWriteMutex(const QString& statement, const QVariantList& values = {});

    void Critical(const QString& message);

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
    QTimer* Heartbeat = nullptr;
    QList<std::shared_ptr<AppSample>> Mgr;
    quint64 ActiveApp = 0;
    DocFiles Files;

private:
    bool OpenStore();

    HourwiseEnv mEnv;
    SystemClock mSystemClock;
    std::unique_ptr<StoreWriter> mWriter;
    bool mInitDone = false;
    bool mCleanedUp = false;
    bool mCriticalRaised = false;
};

} // namespace hw
