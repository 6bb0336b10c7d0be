#pragma once
// "Share with My Other Machines": the settings, the snapshots this machine writes
// into the shared folder (at most hourly while something was recorded, at quit and
// on demand) and the machine choice of the reports. With the setting off nothing
// here runs and the reports read this machine alone.

#include "platform/StoreSnapshot.h"
#include "reports/MachineSet.h"

#include <QObject>
#include <QString>
#include <memory>

class QTimer;

namespace hw {

class BPrefs;
class Clock;
class HourwiseMgr;
class HourwiseReports;

// The settings as stored in the preferences.
struct SharingSettings {
    bool enabled = false;
    QString folder;
    QString id;   // empty until sharing was first turned on
    QString name; // this machine's name (its host name)
};
namespace sharingkeys {
inline constexpr char kEnabled[] = "ShareWithMyOtherMachines";
inline constexpr char kFolder[] = "ShareFolder";
inline constexpr char kMachineId[] = "MachineId";
inline constexpr char kChoice[] = "MachineChoice";
} // namespace sharingkeys
SharingSettings ReadSharingSettings(BPrefs& prefs);
// The stored choice: "" this machine, "*" all machines, else a snapshot's key.
MachineChoice ChoiceFromText(const QString& text);
QString ChoiceText(const MachineChoice& choice);

class MachineSharing : public QObject {
    Q_OBJECT
public:
    // How often the hourly rule is looked at, and the least time between two
    // snapshots that it writes.
    static constexpr int kCheckMs = 60 * 1000;
    static constexpr qint64 kIntervalMs = 60 * 60 * 1000;

    MachineSharing(BPrefs& prefs, HourwiseMgr& mgr, HourwiseReports& reports, const Clock& clock,
                   QObject* parent = nullptr);
    ~MachineSharing() override;

    // Turns sharing on into folder (making this machine's id when it has none; the
    // settings are saved at once, so the id survives a crash) or off.
    void Configure(bool enabled, const QString& folder);
    SharingSettings Settings() const { return mSettings; }
    bool Enabled() const { return mSettings.enabled && !mSettings.folder.isEmpty(); }
    QString SnapshotPath() const;

    // Starts a snapshot now; false when sharing is off or one is running.
    bool SnapshotNow();
    // After rows were forgotten: the shared copy must lose them too, so a snapshot
    // starts now, or once more after the running one, which may have read them.
    void RefreshAfterForget();
    // At quit, after the store is closed: the last snapshot, written before the
    // program ends (waits for one that is running).
    void SnapshotAtQuit();
    // The hourly rule, also called by the timer: a snapshot when an hour has passed
    // since the last one and rows were recorded since.
    void CheckHourly();

    MachineSet& Machines() { return *mMachines; }
    // The reports' machine choice, stored in the preferences.
    void Choose(const MachineChoice& choice);
    // One line for the window's status: the last snapshot's failure, the refused
    // files of the folder, or nothing.
    QString StatusText() const;
    const SnapshotResult& LastResult() const { return mLast; }
    SnapshotWriter& Writer() { return mWriter; }

signals:
    void SnapshotFinished(const hw::SnapshotResult& result);

private:
    void Apply();
    qint64 LastRowId() const;
    void Done(const SnapshotResult& r);

    BPrefs& mPrefs;
    HourwiseMgr& mMgr;
    HourwiseReports& mReports;
    std::unique_ptr<MachineSet> mMachines;
    SharingSettings mSettings;
    SnapshotWriter mWriter;
    QTimer* mTimer = nullptr;
    SnapshotResult mLast;
    qint64 mLastSnapshotMs = 0; // monotonic; 0: none in this run
    qint64 mRowIdAtSnapshot = -1;
    qint64 mRowIdStarted = -1;
    bool mRefreshPending = false; // a forget came while a snapshot ran
    const Clock& mClock;
};

} // namespace hw
