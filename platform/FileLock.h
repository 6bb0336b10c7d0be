#pragma once
// An advisory lock on a file, tried without waiting and held until released or
// until the process ends; the kernel drops it when the process dies, also after a crash.

#include <QString>

namespace hw {

class FileLock {
public:
    explicit FileLock(QString path) : mPath(std::move(path)) {}
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when this object holds the lock, also on every later call once it has it.
    bool TryLock();
    bool IsHeld() const { return mFd >= 0; }
    // After a failed TryLock: true when another holder had the lock, false when the
    // lock file itself could not be opened (ErrorText says why).
    bool Busy() const { return mBusy; }
    QString ErrorText() const { return mError; }
    void Unlock();
    const QString& Path() const { return mPath; }

private:
    QString mPath;
    int mFd = -1;
    bool mBusy = false;
    QString mError;
};

} // namespace hw
