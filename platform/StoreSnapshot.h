#pragma once
// A consistent copy of a live SQLite file, made for a folder that a sync tool keeps
// in step between machines. A sync tool copies files while they change, so the live
// store never goes there: this copy is made through SQLite's online backup on a
// connection of its own, written under a temporary name that readers skip, synced,
// and renamed over the old copy in one step. A reader or the sync tool sees the old
// copy or the new one, never half of each. The file is private to the user.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace hw {

struct SnapshotOptions {
    // Pages copied while the source's read lock is held; between two steps the lock
    // is let go, so a recording copy commits its segment after a few milliseconds at
    // most instead of waiting for the whole copy. A commit in between makes the
    // backup start over at its next step, which is what keeps the copy consistent.
    // 0 or less: the whole copy in one step, for a store that nobody writes.
    int pagesPerStep = 128;
    int pauseMs = 1;
    // After this many fresh starts the rest is copied in one step, so a store that is
    // written without a pause still gets its copy (the writer waits for that step).
    int maxRestarts = 50;
};

struct SnapshotResult {
    bool ok = false;
    QString error;      // why no copy was made; the old copy then stays as it was
    qint64 bytes = 0;   // size of the copy written
    qint64 ms = 0;      // wall time of the whole run
    int restarts = 0;   // fresh starts forced by writes during the copy
};

// Copies the store at storePath to targetPath (in an existing folder). Blocking:
// callers on the event loop use SnapshotWriter.
SnapshotResult WriteStoreSnapshot(const QString& storePath, const QString& targetPath,
                                  const SnapshotOptions& options = {});

// Whether a file name is one of the temporary names WriteStoreSnapshot writes to.
bool IsSnapshotTempName(const QString& fileName);

// Runs WriteStoreSnapshot on a thread of its own and reports on the thread that
// started it, so the heartbeat never waits for a copy.
class SnapshotWriter : public QObject {
    Q_OBJECT
public:
    explicit SnapshotWriter(QObject* parent = nullptr);
    ~SnapshotWriter() override; // waits for a running copy

    // Starts a copy; false (and nothing started) while one is still running.
    bool Start(const QString& storePath, const QString& targetPath, const SnapshotOptions& options = {});
    bool Running() const { return mRunning; }
    // Waits for the running copy, if any, and delivers its result at once.
    void Wait();

signals:
    void Finished(const hw::SnapshotResult& result);

private:
    void Deliver();
    std::thread mThread;
    std::atomic<bool> mDone{false};
    bool mRunning = false;
    SnapshotResult mResult;
};

} // namespace hw

Q_DECLARE_METATYPE(hw::SnapshotResult)
