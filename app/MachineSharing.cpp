#include "app/MachineSharing.h"

#include "platform/Clock.h"
#include "prefs/BPrefs.h"
#include "reports/HourwiseReports.h"
#include "sampling/DebugLog.h"
#include "sampling/HourwiseMgr.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>

namespace hw {

SharingSettings ReadSharingSettings(BPrefs& prefs)
{
    SharingSettings s;
    s.enabled = prefs.Lookup(sharingkeys::kEnabled, false).ToBool(false);
    s.folder = prefs.Lookup(sharingkeys::kFolder, QString()).ToString();
    s.id = prefs.Lookup(sharingkeys::kMachineId, QString()).ToString();
    if (!IsMachineId(s.id))
        s.id.clear();
    s.name = QSysInfo::machineHostName();
    return s;
}

MachineChoice ChoiceFromText(const QString& text)
{
    if (text == QLatin1String("*"))
        return {MachineChoice::All, {}};
    if (text.isEmpty())
        return {};
    return {MachineChoice::One, text};
}

QString ChoiceText(const MachineChoice& choice)
{
    switch (choice.kind) {
    case MachineChoice::All: return QStringLiteral("*");
    case MachineChoice::One: return choice.key;
    default: return QString();
    }
}

MachineSharing::MachineSharing(BPrefs& prefs, HourwiseMgr& mgr, HourwiseReports& reports, const Clock& clock,
                               QObject* parent)
    : QObject(parent), mPrefs(prefs), mMgr(mgr), mReports(reports), mMachines(std::make_unique<MachineSet>(clock)),
      mClock(clock)
{
    // The window never waits for a check of a whole snapshot.
    mMachines->SetBackgroundChecks(true);
    mMachines->SetCheckRecord(
        QFileInfo(mMgr.DataFilePath()).absoluteDir().filePath(QLatin1String(kCheckedSnapshotsFile)));
    connect(&mWriter, &SnapshotWriter::Finished, this, &MachineSharing::Done);
    mTimer = new QTimer(this);
    mTimer->setInterval(kCheckMs);
    connect(mTimer, &QTimer::timeout, this, &MachineSharing::CheckHourly);
    mSettings = ReadSharingSettings(mPrefs);
    Apply();
}

MachineSharing::~MachineSharing()
{
    mReports.SetMachines(nullptr);
}

void MachineSharing::Configure(bool enabled, const QString& folder)
{
    mPrefs.Value(sharingkeys::kEnabled, enabled);
    mPrefs.Value(sharingkeys::kFolder, folder);
    if (enabled && mSettings.id.isEmpty()) {
        mSettings.id = NewMachineId();
        mPrefs.Value(sharingkeys::kMachineId, mSettings.id);
    }
    mSettings.enabled = enabled;
    mSettings.folder = folder;
    // The id names this machine's file in every other machine's folder: lost in a
    // crash before the quit, the next run would write a second file of this machine.
    mPrefs.Save();
    Apply();
    if (Enabled())
        SnapshotNow();
}

void MachineSharing::Apply()
{
    if (!Enabled()) {
        mTimer->stop();
        mMachines->SetFolder(QString(), QString(), mSettings.name);
        mReports.SetMachines(nullptr);
        return;
    }
    if (mSettings.id.isEmpty()) {
        // Turned on by hand in an older file without an id: make one now.
        mSettings.id = NewMachineId();
        mPrefs.Value(sharingkeys::kMachineId, mSettings.id);
        mPrefs.Save();
    }
    mMachines->SetFolder(mSettings.folder, mSettings.id, mSettings.name);
    mMachines->SetChoice(ChoiceFromText(mPrefs.Lookup(sharingkeys::kChoice, QString()).ToString()));
    mMachines->Scan();
    mReports.SetMachines(mMachines.get());
    mTimer->start();
}

void MachineSharing::Choose(const MachineChoice& choice)
{
    mMachines->SetChoice(choice);
    mPrefs.Value(sharingkeys::kChoice, ChoiceText(choice));
}

QString MachineSharing::SnapshotPath() const
{
    return QDir(mSettings.folder).filePath(SnapshotFileName(mSettings.name, mSettings.id));
}

qint64 MachineSharing::LastRowId() const
{
    if (!mMgr.IsStoreOpen())
        return -1;
    sql::Statement st = mMgr.Db.Prepare(QStringLiteral("SELECT MAX(rowid) FROM processes"));
    return st.Next() ? st.Int(0) : -1;
}

bool MachineSharing::SnapshotNow()
{
    if (!Enabled() || mWriter.Running())
        return false;
    mRowIdStarted = LastRowId();
    return mWriter.Start(mMgr.DataFilePath(), SnapshotPath());
}

void MachineSharing::RefreshAfterForget()
{
    if (!Enabled())
        return;
    if (mWriter.Running())
        mRefreshPending = true;
    else
        SnapshotNow();
}

void MachineSharing::CheckHourly()
{
    if (!Enabled() || mWriter.Running())
        return;
    const bool hourPassed = mLastSnapshotMs == 0 || mClock.MonotonicMs() - mLastSnapshotMs >= kIntervalMs;
    if (hourPassed && LastRowId() != mRowIdAtSnapshot)
        SnapshotNow();
}

void MachineSharing::SnapshotAtQuit()
{
    if (!Enabled())
        return;
    // The copy below is taken after any forget, so no second one may start.
    mRefreshPending = false;
    mWriter.Wait();
    // The store is closed by now: no writer, so the copy goes in one pass.
    SnapshotOptions options;
    options.pagesPerStep = -1;
    options.pauseMs = 0;
    Done(WriteStoreSnapshot(mMgr.DataFilePath(), SnapshotPath(), options));
}

void MachineSharing::Done(const SnapshotResult& r)
{
    mLast = r;
    if (r.ok) {
        mLastSnapshotMs = mClock.MonotonicMs();
        mRowIdAtSnapshot = mRowIdStarted;
    } else {
        DebugMsg(QStringLiteral("No snapshot for the shared folder: %1").arg(r.error));
    }
    emit SnapshotFinished(r);
    if (mRefreshPending) {
        mRefreshPending = false;
        SnapshotNow();
    }
}

QString MachineSharing::StatusText() const
{
    if (!Enabled())
        return QString();
    QStringList parts;
    if (!mLast.ok && !mLast.error.isEmpty())
        parts << QStringLiteral("No snapshot for your other machines: %1.").arg(mLast.error);
    if (!mMachines->FolderError().isEmpty())
        parts << QStringLiteral("Other machines: %1.").arg(mMachines->FolderError());
    if (const int n = mMachines->Checking())
        parts << QStringLiteral("Checking %1 new snapshot%2 of your other machines\u2026").arg(n).arg(n == 1 ? "" : "s");
    QStringList names;
    // The reason up to its first detail: the status is one line.
    for (const SkippedFile& s : mMachines->Skipped())
        names << QStringLiteral("%1 (%2)").arg(s.fileName, s.reason.section(QRegularExpression(QStringLiteral("[;:]")), 0, 0));
    if (!names.isEmpty())
        parts << QStringLiteral("Not counted: %1.").arg(names.join(QStringLiteral("; ")));
    return parts.join(QLatin1Char(' '));
}

} // namespace hw
