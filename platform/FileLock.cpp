#include "platform/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hw {

FileLock::~FileLock() { Unlock(); }

bool FileLock::TryLock()
{
    if (mFd >= 0)
        return true;
    const int fd = ::open(mPath.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        mBusy = false;
        mError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // flock locks belong to the open file description, so two objects in one
    // process exclude each other just as two processes do.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        mBusy = why == EWOULDBLOCK;
        mError = QString::fromLocal8Bit(std::strerror(why));
        return false;
    }
    mFd = fd;
    mBusy = false;
    mError.clear();
    return true;
}

void FileLock::Unlock()
{
    if (mFd >= 0) {
        ::flock(mFd, LOCK_UN);
        ::close(mFd);
        mFd = -1;
    }
}

} // namespace hw
