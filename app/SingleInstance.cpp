#include "app/SingleInstance.h"

#include "sampling/DebugLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <memory>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace hw {

namespace {

constexpr char kReply[] = "ok\n";
// A request or an answer is one line of at most this many bytes.
constexpr int kMaxLine = 64 * 1024;

// A folder that only we can enter: ours, a real folder (not a link), no rights for
// group or others.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & 077) == 0;
}

bool PeerIsUs(int fd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred
           && cred.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent) : QObject(parent)
{
    // The lock lives beside the store, so every launch for this store finds it,
    // whatever its environment says about runtime folders.
    const QString key = StoreKey(dataFolder);
    mLockPath = QDir(dataFolder).filePath(QStringLiteral(".hourwright-instance.lock"));
    const QString runtime = RuntimeFolder(&mProblem);
    if (runtime.isEmpty())
        return;
    mSocketPath = runtime + QStringLiteral("/hourwright-") + key + QStringLiteral(".socket");
    if (mSocketPath.toLocal8Bit().size() >= int(sizeof(sockaddr_un::sun_path))) {
        mProblem = QStringLiteral("the runtime folder's path is too long for a local socket: ") + runtime;
        mSocketPath.clear();
    }
}

SingleInstance::~SingleInstance()
{
    StopListening();
    if (mLockFd >= 0)
        ::close(mLockFd); // and with it the lock
}

QString SingleInstance::RuntimeFolder(QString* problem)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (xdg.startsWith('/') && IsPrivateFolder(xdg))
        return QFile::decodeName(xdg);

    const QByteArray own = QFile::encodeName(QDir::tempPath() + QStringLiteral("/hourwright-%1").arg(::getuid()));
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem = QStringLiteral("cannot make %1: %2").arg(QFile::decodeName(own), QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    if (!IsPrivateFolder(own)) {
        // Someone else's folder, or a link, under that name: never use it.
        if (problem)
            *problem = QStringLiteral("%1 is not a private folder of this user").arg(QFile::decodeName(own));
        return {};
    }
    return QFile::decodeName(own);
}

QString SingleInstance::StoreKey(const QString& dataFolder)
{
    // The folder is made first so that its canonical name (links resolved) is the
    // same at the first launch as at every later one.
    QDir().mkpath(dataFolder);
    QString path = QFileInfo(dataFolder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstance::Role SingleInstance::Claim(int handOverTimeoutMs)
{
    mLockFd = ::open(QFile::encodeName(mLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mLockFd < 0) {
        mProblem = QStringLiteral("cannot open %1: %2").arg(mLockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return Role::Unguarded;
    }
    // The kernel lets go of the lock when its holder ends in any way, SIGKILL too,
    // so a copy that died leaves nothing that blocks the next start.
    if (::flock(mLockFd, LOCK_EX | LOCK_NB) == 0) {
        Announce({}); // whatever an earlier copy wrote there is gone with it
        return Role::Primary;
    }
    const int err = errno;
    ::close(mLockFd);
    mLockFd = -1;
    if (err != EWOULDBLOCK) {
        mProblem = QStringLiteral("cannot lock %1: %2").arg(mLockPath, QString::fromLocal8Bit(std::strerror(err)));
        return Role::Unguarded;
    }
    return HandOver(handOverTimeoutMs) ? Role::HandedOver : Role::Unanswered;
}

void SingleInstance::Announce(const QByteArray& text)
{
    if (mLockFd < 0)
        return;
    if (::ftruncate(mLockFd, 0) != 0
        || (!text.isEmpty() && ::pwrite(mLockFd, text.constData(), size_t(text.size()), 0) != ssize_t(text.size())))
        DebugMsg(QStringLiteral("Cannot write %1: %2").arg(mLockPath, QString::fromLocal8Bit(std::strerror(errno))));
}

// Where the holder of the lock listens, as it wrote it: only an absolute path in a
// private folder of ours is believed (the peer is checked again once connected).
QString SingleInstance::AnnouncedSocket() const
{
    const int fd = ::open(QFile::encodeName(mLockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    char buf[sizeof(sockaddr_un::sun_path) + 1] = {};
    struct stat st {};
    const ssize_t n = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() ? ::pread(fd, buf, sizeof buf, 0) : -1;
    ::close(fd);
    if (n <= 1 || buf[n - 1] != '\n' || size_t(n) > sizeof(sockaddr_un::sun_path))
        return {};
    const QByteArray path(buf, int(n - 1));
    if (!path.startsWith('/') || path.contains('\0'))
        return {};
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    return IsPrivateFolder(folder.isEmpty() ? QByteArray("/") : folder) ? QFile::decodeName(path) : QString();
}

bool SingleInstance::HandOver(int timeoutMs)
{
    QByteArray reply;
    return Exchange(kShowMessage, &reply, timeoutMs) && reply == kReply;
}

SingleInstance::Asked SingleInstance::Ask(const QByteArray& request, QByteArray* reply, int timeoutMs)
{
    if (mLockFd < 0) {
        mLockFd = ::open(QFile::encodeName(mLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (mLockFd < 0) {
            mProblem = QStringLiteral("cannot open %1: %2").arg(mLockPath, QString::fromLocal8Bit(std::strerror(errno)));
            return Asked::Unanswered;
        }
        if (::flock(mLockFd, LOCK_EX | LOCK_NB) == 0)
            return Asked::NoneRunning;
        ::close(mLockFd);
        mLockFd = -1;
    } else {
        return Asked::NoneRunning; // this object holds the lock itself
    }
    return Exchange(request + '\n', reply, timeoutMs) ? Asked::Answered : Asked::Unanswered;
}

bool SingleInstance::Exchange(const QByteArray& message, QByteArray* reply, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();

    // The holder of the lock may still be between taking it and listening: look
    // again until the time is up.
    int fd = -1;
    while (true) {
        const QByteArray path = QFile::encodeName(AnnouncedSocket());
        if (!path.isEmpty()) {
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                break;
            ::close(fd);
            fd = -1;
        }
        if (clock.elapsed() >= timeoutMs)
            return false;
        ::usleep(20 * 1000);
    }

    bool ok = PeerIsUs(fd);
    ok = ok && ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == ssize_t(message.size());
    reply->clear();
    while (ok && !reply->endsWith('\n') && reply->size() < kMaxLine) {
        pollfd p {fd, POLLIN, 0};
        const int left = int(timeoutMs - clock.elapsed());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        char buf[512];
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        reply->append(buf, int(r));
    }
    ::close(fd);
    return ok && reply->endsWith('\n');
}

bool SingleInstance::Listen()
{
    if (mListenFd >= 0)
        return true;
    if (mLockFd < 0 || mSocketPath.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(mSocketPath);
    const auto fail = [&](const char* what) {
        mProblem = QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(what), mSocketPath,
                                                          QString::fromLocal8Bit(std::strerror(errno)));
        if (mListenFd >= 0)
            ::close(mListenFd);
        mListenFd = -1;
        return false;
    };
    // Holding the lock, a socket file at our path was left by a copy that died. Only
    // a socket is taken away: anything else there is not ours to delete.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.constData());

    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    mListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mListenFd < 0)
        return fail("make a socket for");
    // Only we may connect; the peer check on every connection is the second guard.
    const mode_t old = ::umask(077);
    const int bound = ::bind(mListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0)
        return fail("bind");
    if (::lstat(path.constData(), &st) != 0)
        return fail("look at");
    mSocketDev = st.st_dev;
    mSocketIno = st.st_ino;
    if (::listen(mListenFd, 8) != 0) {
        const int err = errno;
        ::unlink(path.constData());
        errno = err;
        return fail("listen on");
    }
    mNotifier = new QSocketNotifier(mListenFd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &SingleInstance::Accept);
    Announce(path + '\n');
    return true;
}

void SingleInstance::StopListening()
{
    if (mListenFd < 0)
        return;
    delete mNotifier;
    mNotifier = nullptr;
    ::close(mListenFd);
    mListenFd = -1;
    Announce({});
    // Someone may have put another file at the path since: only ours goes.
    const QByteArray path = QFile::encodeName(mSocketPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == mSocketDev
        && st.st_ino == mSocketIno)
        ::unlink(path.constData());
}

void SingleInstance::Accept()
{
    while (true) {
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return; // EAGAIN: nobody else waits
        if (!PeerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        Serve(socket);
    }
}

void SingleInstance::Serve(QLocalSocket* socket)
{
    // Whoever does not send the one message in time, or sends anything else, is
    // dropped without an answer.
    QTimer::singleShot(2000, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        const QByteArray show(kShowMessage);
        received->append(socket->read(kMaxLine + 1 - received->size()));
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        const qsizetype end = received->indexOf('\n');
        // "show", the later launch's message, or one request line for the handler.
        if (end < 0) {
            if (received->size() > kMaxLine || (!mHandler && !show.startsWith(*received)))
                drop();
            return;
        }
        if (end + 1 != received->size()) {
            drop();
            return;
        }
        if (*received == show) {
            socket->write(kReply, qint64(std::strlen(kReply)));
            socket->flush();
            socket->disconnectFromServer();
            emit ShowRequested();
            return;
        }
        const QByteArray answer = mHandler ? mHandler(received->left(end)) : QByteArray();
        if (answer.isEmpty() || answer.contains('\n')) {
            drop();
            return;
        }
        socket->write(answer + '\n');
        socket->flush();
        socket->disconnectFromServer();
    });
}

} // namespace hw
