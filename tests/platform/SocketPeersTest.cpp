// Finding a Wayland client's process from the compositor's socket: the kernel's list
// of a listening socket's peers, the processes holding them, and the rule that only
// one fitting process is an answer.

#include "platform/wayland/SocketPeers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening Unix socket with accepted clients, as a compositor has.
class Listener {
public:
    explicit Listener(const QByteArray& path) : mPath(path)
    {
        mFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.constData(), sizeof(a.sun_path) - 1);
        mOk = mFd >= 0 && ::bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(mFd, 8) == 0;
    }
    ~Listener()
    {
        for (int fd : mFds)
            ::close(fd);
        if (mFd >= 0)
            ::close(mFd);
    }
    bool Ok() const { return mOk; }
    // Connects a client and accepts it; the inode of the client's end, 0 on failure.
    quint64 Connect()
    {
        const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, mPath.constData(), sizeof(a.sun_path) - 1);
        if (c < 0 || ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0)
            return 0;
        const int s = ::accept(mFd, nullptr, nullptr);
        mFds << c << s;
        struct stat st {};
        return s >= 0 && ::fstat(c, &st) == 0 ? quint64(st.st_ino) : 0;
    }

private:
    QByteArray mPath;
    int mFd = -1;
    bool mOk = false;
    QList<int> mFds;
};

// A /proc of plain files: a process folder with its short name and descriptors.
void FakeProcess(const QString& root, quint32 pid, const char* comm, const QStringList& fdTargets)
{
    const QString dir = QStringLiteral("%1/%2").arg(root).arg(pid);
    ASSERT_TRUE(QDir().mkpath(dir + "/fd"));
    QFile f(dir + "/comm");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(comm) + '\n');
    f.close();
    for (int i = 0; i < fdTargets.size(); ++i)
        ASSERT_TRUE(QFile::link(fdTargets[i], QStringLiteral("%1/fd/%2").arg(dir).arg(i + 3)));
}

QString SocketLink(quint64 inode) { return QStringLiteral("socket:[%1]").arg(inode); }

TEST(SocketPeers, TheKernelListsTheClientEndsOfOneListeningSocket)
{
    QTemporaryDir dir;
    Listener compositor(QFile::encodeName(dir.filePath("wayland-7")));
    Listener other(QFile::encodeName(dir.filePath("wayland-8")));
    ASSERT_TRUE(compositor.Ok() && other.Ok());
    const quint64 a = compositor.Connect();
    const quint64 b = compositor.Connect();
    const quint64 elsewhere = other.Connect();
    ASSERT_TRUE(a && b && elsewhere);

    QString why;
    const QSet<quint64> ends = hw::ClientEndsOf(QFile::encodeName(dir.filePath("wayland-7")), &why);
    if (ends.isEmpty() && !why.isEmpty())
        GTEST_SKIP() << "the kernel's socket diagnostics cannot be asked here: " << why.toStdString();
    EXPECT_EQ(ends, (QSet<quint64>{a, b}));

    // This process holds them: the real /proc finds it.
    const QList<hw::SocketHolder> holders = hw::HoldersOf("/proc", ends);
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders[0].pid, quint32(::getpid()));
}

TEST(SocketPeers, OnlyOneFittingClientIsAnAnswer)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("wayland-7"));
    Listener compositor(path);
    ASSERT_TRUE(compositor.Ok());
    const quint64 editor = compositor.Connect();
    const quint64 term1 = compositor.Connect();
    const quint64 term2 = compositor.Connect();
    if (hw::ClientEndsOf(path).isEmpty())
        GTEST_SKIP() << "the kernel's socket diagnostics cannot be asked here";

    QTemporaryDir proc;
    FakeProcess(proc.path(), 10, "editor", {"/dev/null", SocketLink(editor)});
    FakeProcess(proc.path(), 11, "foot", {SocketLink(term1)});
    FakeProcess(proc.path(), 12, "foot", {SocketLink(term2)});
    FakeProcess(proc.path(), 13, "viewer", {SocketLink(999999999)}); // a socket of someone else
    EXPECT_EQ(hw::UniqueClientPid("org.example.Editor", path, proc.path(), 1), 10u);
    EXPECT_EQ(hw::UniqueClientPid("editor", path, proc.path(), 1), 10u);
    EXPECT_EQ(hw::UniqueClientPid("foot", path, proc.path(), 1), 0u) << "two terminals: no guess";
    EXPECT_EQ(hw::UniqueClientPid("viewer", path, proc.path(), 1), 0u) << "not a client of this compositor";
    EXPECT_EQ(hw::UniqueClientPid("editor", path, proc.path(), 10), 0u) << "never the asking process itself";
    EXPECT_EQ(hw::UniqueClientPid("", path, proc.path(), 1), 0u);
}

TEST(SocketPeers, NamesAndSocketPaths)
{
    EXPECT_TRUE(hw::NameFitsAppId({"foot"}, "foot"));
    EXPECT_TRUE(hw::NameFitsAppId({"kate", "kate"}, "org.kde.Kate"));
    EXPECT_TRUE(hw::NameFitsAppId({"", "Firefox"}, "firefox"));
    EXPECT_FALSE(hw::NameFitsAppId({"foot"}, "hw.typed"));
    EXPECT_FALSE(hw::NameFitsAppId({"foot"}, ""));
    EXPECT_FALSE(hw::NameFitsAppId({}, "foot"));

    EXPECT_EQ(hw::CompositorSocketPath("", "/run/user/1000"), "/run/user/1000/wayland-0");
    EXPECT_EQ(hw::CompositorSocketPath("wayland-1", "/run/user/1000"), "/run/user/1000/wayland-1");
    EXPECT_EQ(hw::CompositorSocketPath("/tmp/w/wayland-1", ""), "/tmp/w/wayland-1");
    EXPECT_EQ(hw::CompositorSocketPath("wayland-1", ""), "");
}

} // namespace
