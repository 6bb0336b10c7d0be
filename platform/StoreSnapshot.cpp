#include "platform/StoreSnapshot.h"

#include "platform/BackgroundThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hw {

namespace {

// Temporary copies start with a dot and end in this mark and six random characters:
// not "*.hourwright", so no reader ever takes one for a snapshot.
constexpr char kTempMark[] = ".snapshot-";

QString SystemError(int why) { return QString::fromLocal8Bit(std::strerror(why)); }

QString DbMessage(sqlite3* db, int rc)
{
    return QStringLiteral("[%1] %2").arg(rc).arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

bool SyncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

} // namespace

bool IsSnapshotTempName(const QString& fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(kTempMark));
}

SnapshotResult WriteStoreSnapshot(const QString& storePath, const QString& targetPath, const SnapshotOptions& options)
{
    QElapsedTimer clock;
    clock.start();
    SnapshotResult result;
    auto fail = [&](const QString& why) {
        result.error = why;
        result.ms = clock.elapsed();
        return result;
    };

    const QFileInfo target(targetPath);
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("the folder %1 does not exist").arg(target.absolutePath()));
    if (!QFileInfo::exists(storePath))
        return fail(QStringLiteral("no activity store at %1").arg(storePath));

    const QByteArray targetBytes = QFile::encodeName(target.absoluteFilePath());
    QByteArray temp = QFile::encodeName(target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + target.fileName()
                                        + QLatin1String(kTempMark) + QLatin1String("XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return fail(QStringLiteral("cannot create a file in %1: %2").arg(target.absolutePath(), SystemError(errno)));
    ::fchmod(fd, 0600);
    ::close(fd);
    bool keepTemp = false;
    struct TempGuard {
        const QByteArray& path;
        bool& keep;
        ~TempGuard()
        {
            if (!keep)
                ::unlink(path.constData());
        }
    } guard{temp, keepTemp};

    Connection source, dest;
    int rc = sqlite3_open_v2(QFile::encodeName(storePath).constData(), &source.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("cannot open %1: %2").arg(storePath, DbMessage(source.db, rc)));
    rc = sqlite3_open_v2(temp.constData(), &dest.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(temp), DbMessage(dest.db, rc)));
    sqlite3_exec(dest.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);

    sqlite3_backup* backup = sqlite3_backup_init(dest.db, "main", source.db, "main");
    if (!backup)
        return fail(QStringLiteral("cannot start the copy: %1").arg(DbMessage(dest.db, sqlite3_errcode(dest.db))));
    int lastRemaining = -1;
    int busyRounds = 0;
    for (;;) {
        const int pages = result.restarts >= options.maxRestarts || options.pagesPerStep <= 0 ? -1 : options.pagesPerStep;
        rc = sqlite3_backup_step(backup, pages);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // A writer holds the store; its commit is short. Ten minutes of nothing
            // else is not a writer but a stuck program.
            if (++busyRounds > 600000 / std::max(1, options.pauseMs + 1)) {
                sqlite3_backup_finish(backup);
                return fail(QStringLiteral("the activity store stayed busy"));
            }
        } else if (rc != SQLITE_OK) {
            sqlite3_backup_finish(backup);
            return fail(QStringLiteral("the copy failed: %1").arg(DbMessage(dest.db, rc)));
        } else {
            busyRounds = 0;
            const int remaining = sqlite3_backup_remaining(backup);
            if (lastRemaining >= 0 && remaining > lastRemaining)
                ++result.restarts;
            lastRemaining = remaining;
        }
        if (options.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.pauseMs));
    }
    rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("the copy failed: %1").arg(DbMessage(dest.db, rc)));
    // Readers open the copy read-only in a folder the sync tool watches: no
    // write-ahead log files may appear beside it.
    sqlite3_exec(dest.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    rc = sqlite3_close_v2(dest.db);
    dest.db = nullptr;
    if (rc != SQLITE_OK)
        return fail(QStringLiteral("cannot finish %1: [%2]").arg(QFile::decodeName(temp)).arg(rc));

    if (!SyncPath(temp, O_RDONLY))
        return fail(QStringLiteral("cannot sync %1: %2").arg(QFile::decodeName(temp), SystemError(errno)));
    if (::chmod(temp.constData(), 0600) != 0 || ::rename(temp.constData(), targetBytes.constData()) != 0)
        return fail(QStringLiteral("cannot put the copy in place as %1: %2").arg(targetPath, SystemError(errno)));
    keepTemp = true;
    SyncPath(QFile::encodeName(target.absolutePath()), O_RDONLY | O_DIRECTORY);

    struct stat st {};
    if (::stat(targetBytes.constData(), &st) == 0)
        result.bytes = st.st_size;
    result.ok = true;
    result.ms = clock.elapsed();
    return result;
}

SnapshotWriter::SnapshotWriter(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<SnapshotResult>();
}

SnapshotWriter::~SnapshotWriter()
{
    if (mThread.joinable())
        mThread.join();
}

bool SnapshotWriter::Start(const QString& storePath, const QString& targetPath, const SnapshotOptions& options)
{
    if (mRunning)
        return false;
    if (mThread.joinable())
        mThread.join();
    mRunning = true;
    mDone = false;
    mThread = std::thread([this, storePath, targetPath, options] {
        MakeThisThreadBackground();
        mResult = WriteStoreSnapshot(storePath, targetPath, options);
        mDone = true;
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    });
    return true;
}

void SnapshotWriter::Wait()
{
    if (mThread.joinable())
        mThread.join();
    Deliver();
}

void SnapshotWriter::Deliver()
{
    // Both the queued call and Wait may come here: the result goes out once.
    if (!mRunning || !mDone)
        return;
    mRunning = false;
    emit Finished(mResult);
}

} // namespace hw
