#pragma once
// The user's other machines as the reports see them: the snapshots in the shared
// folder, each one a whole store that another machine copied there. Every snapshot
// is opened read-only and checked (integrity, the columns the reports read) before
// it counts; the sync tool's own temporary and conflict files never count, and are
// named with every refused file so the user can see why a machine is missing.
// This machine's own snapshot is left out: its local store is read instead, with
// its live samples.

#include "platform/Clock.h"
#include "reports/AppStats.h"
#include "reports/Timeline.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

namespace hw {

class ReadOnlyStore;

// File names of snapshots: "<machine name>-<id>.hourwright", the id eight lower-case
// hexadecimal digits from a random value the machine keeps, so two machines with
// one host name never write the same file.
extern const char kSnapshotSuffix[];
// Beside the activity store: the snapshots that passed their check (see SetCheckRecord).
extern const char kCheckedSnapshotsFile[];
QString SnapshotFileName(const QString& machineName, const QString& id);
// A new random id in the form the file names use.
QString NewMachineId();
bool IsMachineId(const QString& id);
struct SnapshotName {
    QString machine, id;
};
std::optional<SnapshotName> ParseSnapshotName(const QString& fileName);
// Why the sync tool's own files are no snapshots; empty for any other name.
QString SyncToolFileReason(const QString& fileName);

struct MachineChoice {
    enum Kind { This, All, One };
    Kind kind = This;
    QString key; // for One: the snapshot's "<machine name>-<id>"
    bool operator==(const MachineChoice&) const = default;
};

struct SnapshotMachine {
    QString path, fileName, key, host, id;
    QString label; // the host name, with the id when another machine has the same name
    qint64 size = 0;
    QDateTime modified;
    quint64 inode = 0;
    std::unique_ptr<ReadOnlyStore> store;
    // A snapshot does not change while it is open, and a range's period moves only
    // with the date: its answers are kept by range, date and search until the file
    // changes (a new file is a new SnapshotMachine).
    QHash<QString, QMap<QString, AppStats>> lines;
    QHash<QString, std::vector<TimelineRow>> rows;
    // The day whose every range was read ahead (invalid: none yet).
    QDate readAhead;
    static QString ReadKey(int range, const QDate& today, const QString& search);
    ~SnapshotMachine();
};

struct SkippedFile {
    QString fileName;
    QString reason;
};

class MachineSet {
public:
    explicit MachineSet(const Clock& clock);
    ~MachineSet();

    // The shared folder (empty: sharing is off and every report is this machine's),
    // this machine's id and name.
    void SetFolder(const QString& folder, const QString& ownId, const QString& ownName);
    bool Enabled() const { return !mFolder.isEmpty(); }
    QString Folder() const { return mFolder; }

    // Reads the folder again: a new or changed snapshot is checked and opened, one
    // that is gone is dropped, an unchanged one stays open (no new check). The check
    // reads the whole file (seconds for years of history): with background set it
    // runs on a thread of its own and the snapshot counts from the first scan after
    // it passed; Checking() tells that some are still being checked. With background
    // set, every counting snapshot not yet read for today is also read ahead, range by
    // range, on a thread of its own (ReadingAhead() tells how many are), so the first
    // look at another machine costs what a refresh costs.
    void Scan();
    void SetBackgroundChecks(bool background) { mBackground = background; }
    // A file that remembers the snapshots that passed their check, by name, inode, size
    // and time of change: one that is still the same file is not read whole again (a
    // command-line report would otherwise check every snapshot at every run, seconds
    // each). Empty: nothing is remembered.
    void SetCheckRecord(const QString& path);
    int Checking() const { return int(mChecks.size()); }
    int ReadingAhead() const { return int(mReadsAhead.size()); }
    // How many whole-file checks were started since this set was made.
    int ChecksStarted() const { return mChecksStarted; }
    const std::vector<std::unique_ptr<SnapshotMachine>>& Machines() const { return mMachines; }
    const QList<SkippedFile>& Skipped() const { return mSkipped; }
    // Why the folder could not be read at all; empty when it could.
    QString FolderError() const { return mFolderError; }
    // This machine's label: its name, with its id when a snapshot has the same name.
    QString ThisLabel() const;

    // "all", "this", a machine's label or name (when only one machine has it) or its
    // "<name>-<id>"; nothing, with the reason, for anything else.
    std::optional<MachineChoice> Resolve(const QString& name, QString* error) const;
    void SetChoice(const MachineChoice& choice) { mChoice = choice; }
    MachineChoice Choice() const { return mChoice; }
    // Whether the reports read anything but this machine's store.
    bool Merging() const { return Enabled() && mChoice.kind != MachineChoice::This; }
    bool IncludesThis() const { return !Merging() || mChoice.kind == MachineChoice::All; }
    // The snapshots the choice reads (none for This).
    std::vector<SnapshotMachine*> Selected() const;
    QString ChoiceLabel() const;

    // A snapshot whose read failed during a report counts no more until it changes.
    void Drop(SnapshotMachine* machine, const QString& reason);

    // Forgets every kept answer, so the next report reads every snapshot again.
    void ForgetReads();

    // The categories the other machines give an application, by machine label; the
    // first one (in label order) stands for a name this machine does not know.
    std::optional<int> RemoteType(const QString& name) const;
    QMap<QString, int> RemoteTypesOf(const QString& name) const;
    // Counts up whenever the other machines' categories changed.
    int TypesGeneration() const { return mTypesGeneration; }

private:
    struct Worker;
    struct Check;
    struct ReadAhead;
    void OpenSnapshot(std::unique_ptr<SnapshotMachine> machine, const QString* checkResult = nullptr);
    void StartCheck(std::unique_ptr<SnapshotMachine> machine);
    void CollectChecks(const QStringList& present);
    // Reads ahead every counting snapshot not read for today (a new one, a new day),
    // on a copy of what the thread needs; the answers join the snapshot when done.
    void StartReadsAhead();
    void CollectReadsAhead();
    void LoadTypes();
    void Label();
    struct Identity {
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedMs = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const SnapshotMachine& m);
    void LoadRecord();
    bool PassedBefore(const SnapshotMachine& m);
    void NotePassed(const SnapshotMachine& m, bool passed);
    void SaveRecord();

    const Clock& mClock;
    QString mFolder, mOwnId, mOwnName, mFolderError;
    MachineChoice mChoice;
    std::vector<std::unique_ptr<SnapshotMachine>> mMachines;
    QList<SkippedFile> mSkipped;
    // name -> (machine label -> category)
    QMap<QString, QMap<QString, int>> mTypes;
    // Files refused before, by name: refused again without a new check until they change.
    struct Refused {
        qint64 size = 0;
        QDateTime modified;
        quint64 inode = 0;
        QString reason;
    };
    QMap<QString, Refused> mRefused;
    bool mBackground = false;
    QString mRecordPath;
    std::optional<QHash<QString, Identity>> mPassed; // read from mRecordPath when first needed
    bool mRecordChanged = false;
    int mChecksStarted = 0;
    int mTypesGeneration = 0;
    std::vector<std::unique_ptr<Check>> mChecks;
    std::vector<std::unique_ptr<ReadAhead>> mReadsAhead;
};

// The lines of several machines added up: seconds are summed, the processor load
// is the mean weighted by active seconds.
void AddLines(QMap<QString, AppStats>& into, const QMap<QString, AppStats>& lines);
// Timeline rows of several machines, one per bucket: sums summed, the processor
// mean weighted by row count, in bucket order.
std::vector<TimelineRow> MergeTimelineRows(const std::vector<std::vector<TimelineRow>>& parts);

} // namespace hw
