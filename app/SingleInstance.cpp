#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
    const QString runtime = RuntimeFolder(&mProblem);
    if (runtime.isEmpty())
        return;
    const QString base = runtime + QStringLiteral("/hourwright-") + StoreKey(dataFolder);
    mLockPath = base + QStringLiteral(".lock");
    mSocketPath = base + QStringLiteral(".socket");
    if (mSocketPath.toLocal8Bit().size() >= int(sizeof(sockaddr_un::sun_path))) {
        mProblem = QStringLiteral("the runtime folder's path is too long for a local socket: ") + runtime;
        mLockPath.clear();
        mSocketPath.clear();
    }
}

SingleInstance::~SingleInstance()
{
    if (mServer)
        mServer->close(); // removes the socket file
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
    if (mLockPath.isEmpty())
        return Role::Unguarded;
    mLockFd = ::open(QFile::encodeName(mLockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mLockFd < 0) {
        mProblem = QStringLiteral("cannot open %1: %2").arg(mLockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return Role::Unguarded;
    }
    // The kernel lets go of the lock when its holder ends in any way, SIGKILL too,
    // so a copy that died leaves nothing that blocks the next start.
    if (::flock(mLockFd, LOCK_EX | LOCK_NB) == 0)
        return Role::Primary;
    const int err = errno;
    ::close(mLockFd);
    mLockFd = -1;
    if (err != EWOULDBLOCK) {
        mProblem = QStringLiteral("cannot lock %1: %2").arg(mLockPath, QString::fromLocal8Bit(std::strerror(err)));
        return Role::Unguarded;
    }
    return HandOver(handOverTimeoutMs) ? Role::HandedOver : Role::Unanswered;
}

bool SingleInstance::HandOver(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(mSocketPath);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));

    // The holder of the lock may still be between taking it and listening: try again
    // until the time is up.
    int fd = -1;
    while (true) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
        ::close(fd);
        fd = -1;
        if (clock.elapsed() >= timeoutMs)
            return false;
        ::usleep(20 * 1000);
    }

    bool ok = PeerIsUs(fd);
    const size_t n = std::strlen(kShowMessage);
    ok = ok && ::send(fd, kShowMessage, n, MSG_NOSIGNAL) == ssize_t(n);
    char reply[sizeof kReply] = {};
    size_t got = 0;
    while (ok && got < sizeof kReply - 1) {
        pollfd p {fd, POLLIN, 0};
        const int left = int(timeoutMs - clock.elapsed());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        const ssize_t r = ::recv(fd, reply + got, sizeof kReply - 1 - got, 0);
        if (r <= 0)
            break;
        got += size_t(r);
    }
    ::close(fd);
    return ok && got == sizeof kReply - 1 && std::memcmp(reply, kReply, got) == 0;
}

bool SingleInstance::Listen()
{
    if (mLockFd < 0 || mServer)
        return mServer != nullptr;
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, whatever socket file is there was left by a copy that died.
    QLocalServer::removeServer(mSocketPath);
    if (!mServer->listen(mSocketPath)) {
        mProblem = QStringLiteral("cannot listen on %1: %2").arg(mSocketPath, mServer->errorString());
        delete mServer;
        mServer = nullptr;
        return false;
    }
    connect(mServer, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return true;
}

void SingleInstance::StopListening()
{
    delete mServer;
    mServer = nullptr;
}

void SingleInstance::Accept()
{
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        if (!PeerIsUs(int(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Whoever does not send the one message in time, or sends anything else, is
        // dropped without an answer.
        QTimer::singleShot(2000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            const QByteArray expected(kShowMessage);
            received->append(socket->read(expected.size() + 1 - received->size()));
            if (!expected.startsWith(*received)) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (received->size() < expected.size())
                return;
            socket->write(kReply, qint64(std::strlen(kReply)));
            socket->flush();
            socket->disconnectFromServer();
            emit ShowRequested();
        });
    }
}

} // namespace hw
