#include "platform/PrivateFile.h"

#include <QDir>
#include <QFileDevice>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hw {

bool EnsurePrivateDir(const QString& path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool CreatePrivateFile(const QString& path, QString* error)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0600); // the umask may have taken bits away, never added them; be explicit anyway
    ::close(fd);
    return true;
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    // Plain system calls, every one checked: a buffered writer can lose the failure
    // of its last flush (a full disk) and still rename an empty file over a good one.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp = target + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    const auto fail = [&](const char* step) {
        const int why = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        if (error)
            *error = QStringLiteral("%1 %2: %3")
                         .arg(QLatin1String(step), QFile::decodeName(temp), QString::fromLocal8Bit(std::strerror(why)));
        return false;
    };
    if (fd < 0) {
        const int why = errno;
        if (error)
            *error = QStringLiteral("cannot create a file beside %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return fail("cannot write");
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        return fail("cannot flush");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail("cannot close");
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail("cannot rename");
    // The rename itself reaches the disk with the folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace hw
