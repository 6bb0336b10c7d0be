// The desktop side of the program in one process: the guard against a second copy
// (lock, socket, peer check, message), the "Start at Log-in" file and command, the
// launcher's and the package's metadata, and the tray's menu.

#include "app/Autostart.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"
#include "support/ProcessRunner.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using hw::SingleInstance;
using hw::test::TempHome;
using hw::test::WaitUntil;
using Role = hw::SingleInstance::Role;

int ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A raw client: connects, sends, and returns what came back before the server
// closed (or the time ran out).
QByteArray Talk(const QString& socketPath, const QByteArray& message, int timeoutMs = 3000)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "<no connection>";
    }
    ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
    QByteArray reply;
    char buf[64];
    pollfd p {fd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) > 0) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        reply.append(buf, int(n));
    }
    ::close(fd);
    return reply;
}

// Runs a blocking call on another thread while this one serves the event loop, as
// the running copy does while a later launch waits for its answer.
template <typename F> auto WhileServing(F f)
{
    auto future = std::async(std::launch::async, f);
    WaitUntil([&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000);
    return future.get();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    TempHome home;
    QString store = home.ConfigDir();
};

TEST_F(SingleInstanceTest, LaterLaunchHandsOverAndTheRunningCopyIsAskedToShow)
{
    SingleInstance first(store);
    ASSERT_EQ(first.Claim(), Role::Primary) << first.Problem().toStdString();
    EXPECT_TRUE(first.SocketPath().startsWith(home.Path() + "/runtime/"));
    ASSERT_TRUE(first.Listen()) << first.Problem().toStdString();
    QSignalSpy shown(&first, &SingleInstance::ShowRequested);

    const Role second = WhileServing([&] { return SingleInstance(store).Claim(); });
    EXPECT_EQ(second, Role::HandedOver);
    EXPECT_EQ(shown.count(), 1);

    // After the running copy ends, the next launch runs.
    first.StopListening();
    EXPECT_FALSE(QFileInfo::exists(first.SocketPath()));
}

TEST_F(SingleInstanceTest, AnotherStoreIsAnotherCopy)
{
    QTemporaryDir otherStore;
    SingleInstance first(store);
    ASSERT_EQ(first.Claim(), Role::Primary);
    SingleInstance other(otherStore.path());
    EXPECT_EQ(other.Claim(), Role::Primary);
    EXPECT_NE(first.SocketPath(), other.SocketPath());

    // The same folder reached through a link is the same store.
    const QString link = home.Path() + "/link-to-config";
    ASSERT_TRUE(QFile::link(store, link));
    EXPECT_EQ(SingleInstance::StoreKey(link), SingleInstance::StoreKey(store));
    EXPECT_NE(SingleInstance::StoreKey(otherStore.path()), SingleInstance::StoreKey(store));
}

TEST_F(SingleInstanceTest, SocketLeftByAKilledCopyDoesNotBlock)
{
    QString socketPath;
    {
        SingleInstance probe(store);
        socketPath = probe.SocketPath();
    }
    // A bound socket file that nobody listens on any more, as SIGKILL leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    SingleInstance next(store);
    ASSERT_EQ(next.Claim(), Role::Primary);
    ASSERT_TRUE(next.Listen()) << next.Problem().toStdString();
    EXPECT_EQ(WhileServing([&] { return Talk(socketPath, SingleInstance::kShowMessage); }), "ok\n");
}

TEST_F(SingleInstanceTest, HolderThatDoesNotAnswerIsReportedNotTrusted)
{
    SingleInstance probe(store);
    // Someone holds the lock but listens nowhere (a copy wedged before listening).
    const int fd = ::open(QFile::encodeName(probe.LockPath()).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(SingleInstance(store).Claim(300), Role::Unanswered);
    EXPECT_LT(t.elapsed(), 3000);
    ::close(fd);
    EXPECT_EQ(SingleInstance(store).Claim(300), Role::Primary);
}

TEST_F(SingleInstanceTest, AnythingButTheOneMessageIsDropped)
{
    SingleInstance first(store);
    ASSERT_EQ(first.Claim(), Role::Primary);
    ASSERT_TRUE(first.Listen());
    QSignalSpy shown(&first, &SingleInstance::ShowRequested);
    const QList<QByteArray> hostile = {"quit\n", "SHOW\n", "show", "shows\n", "xshow\n", QByteArray(4096, 's'),
                                       QByteArray("sh\0w\n", 5)};
    for (const QByteArray& m : hostile) {
        EXPECT_EQ(WhileServing([&] { return Talk(first.SocketPath(), m); }), "") << m.left(20).toStdString();
    }
    EXPECT_EQ(shown.count(), 0);
    // The server still answers the real message afterwards.
    EXPECT_EQ(WhileServing([&] { return Talk(first.SocketPath(), SingleInstance::kShowMessage); }), "ok\n");
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(SingleInstanceTest, ACommandLineRequestGetsItsOneLineAnswer)
{
    // Nobody runs: the asker holds the lock afterwards, so no copy starts meanwhile.
    {
        SingleInstance asker(store);
        QByteArray reply;
        EXPECT_EQ(asker.Ask("resume", &reply), SingleInstance::Asked::NoneRunning);
        EXPECT_EQ(SingleInstance(store).Claim(500), Role::Unanswered);
    }
    SingleInstance first(store);
    ASSERT_EQ(first.Claim(), Role::Primary);
    ASSERT_TRUE(first.Listen());
    QByteArrayList heard;
    first.SetRequestHandler([&](const QByteArray& line) -> QByteArray {
        heard << line;
        return line == "resume" ? QByteArray("ok Recording again") : QByteArray();
    });
    QByteArray reply;
    const auto asked = WhileServing([&] { return SingleInstance(store).Ask("resume", &reply, 10000); });
    EXPECT_EQ(asked, SingleInstance::Asked::Answered);
    EXPECT_EQ(reply, "ok Recording again\n");
    // A line the handler does not know, two lines, or a line without its end get no answer.
    for (const QByteArray& m : {QByteArray("quit\n"), QByteArray("resume\nresume\n"), QByteArray("resume")})
        EXPECT_EQ(WhileServing([&] { return Talk(first.SocketPath(), m, 2500); }), "") << m.toStdString();
    EXPECT_EQ(heard, (QByteArrayList{"resume", "quit"}));
    // The later launch's message still works beside the requests.
    EXPECT_EQ(WhileServing([&] { return Talk(first.SocketPath(), SingleInstance::kShowMessage); }), "ok\n");
}

TEST_F(SingleInstanceTest, PeerOfAnotherUserIsDropped)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    SingleInstance first(store);
    ASSERT_EQ(first.Claim(), Role::Primary);
    ASSERT_TRUE(first.Listen());
    QSignalSpy shown(&first, &SingleInstance::ShowRequested);
    // Open the way in for the test only, so that the peer check is the one guard left.
    for (QString dir = QFileInfo(first.SocketPath()).path(); dir.startsWith(home.Path()) && dir != "/";
         dir = QFileInfo(dir).path())
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    ::chmod(QFile::encodeName(first.SocketPath()).constData(), 0777);

    const QString socketPath = first.SocketPath();
    const int status = WhileServing([&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            const QByteArray reply = Talk(socketPath, SingleInstance::kShowMessage);
            ::_exit(reply == "<no connection>" ? 2 : reply.isEmpty() ? 0 : 1);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        return st;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: could not change user";
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(SingleInstanceTest, LaunchesThatSeeDifferentRuntimeFoldersStillMeet)
{
    // The first launch finds no runtime folder (a stale XDG_RUNTIME_DIR) and takes
    // the fallback; the folder appears afterwards (the toolkit makes it), and the
    // next launch, which now sees it, must still find the running copy.
    const QByteArray missing = QFile::encodeName(home.Path() + "/nothere");
    qputenv("XDG_RUNTIME_DIR", missing);
    SingleInstance first(store);
    ASSERT_EQ(first.Claim(), Role::Primary) << first.Problem().toStdString();
    ASSERT_TRUE(first.Listen()) << first.Problem().toStdString();
    QSignalSpy shown(&first, &SingleInstance::ShowRequested);
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(missing)));
    ::chmod(missing.constData(), 0700);

    EXPECT_EQ(WhileServing([&] { return SingleInstance(store).Claim(); }), Role::HandedOver);
    // And from another session's runtime folder.
    const QByteArray other = QFile::encodeName(home.Path() + "/other-session");
    ASSERT_TRUE(QDir().mkdir(QFile::decodeName(other)));
    ::chmod(other.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", other);
    EXPECT_EQ(WhileServing([&] { return SingleInstance(store).Claim(); }), Role::HandedOver);
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(SingleInstanceTest, QuittingRemovesOnlyTheSocketItMade)
{
    const QList<QPair<const char*, std::function<void(const QByteArray&)>>> replacements = {
        {"a regular file",
         [](const QByteArray& p) {
             QFile f(QFile::decodeName(p));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("someone else's");
         }},
        {"another socket",
         [](const QByteArray& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr {};
             addr.sun_family = AF_UNIX;
             std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             ::close(fd);
         }},
    };
    for (const auto& [what, replace] : replacements) {
        SCOPED_TRACE(what);
        QString path;
        {
            SingleInstance first(store);
            ASSERT_EQ(first.Claim(), Role::Primary);
            ASSERT_TRUE(first.Listen()) << first.Problem().toStdString();
            path = first.SocketPath();
            const QByteArray p = QFile::encodeName(path);
            ASSERT_EQ(::unlink(p.constData()), 0);
            replace(p);
        }
        EXPECT_TRUE(QFileInfo::exists(path));
        QFile::remove(path);
    }
}

TEST(RuntimeFolder, OnlyAPrivateFolderOfOursIsUsed)
{
    TempHome home;
    const QString xdg = home.Path() + "/runtime";
    EXPECT_EQ(SingleInstance::RuntimeFolder(), xdg);

    // An XDG_RUNTIME_DIR that others can enter, or none: a 0700 folder of our own.
    const QString own = QDir::tempPath() + QStringLiteral("/hourwright-%1").arg(::getuid());
    for (const QByteArray& value : {QByteArray(""), QByteArray("relative/path"), QFile::encodeName(home.Path())}) {
        ::chmod(QFile::encodeName(home.Path()).constData(), 0755);
        qputenv("XDG_RUNTIME_DIR", value);
        QString problem;
        EXPECT_EQ(SingleInstance::RuntimeFolder(&problem), own) << value.toStdString() << problem.toStdString();
        EXPECT_EQ(ModeOf(own), 0700);
    }
}

// --- Start at log-in -------------------------------------------------------

// desktop-file-validate's verdict, or a skip when it is not installed.
#define EXPECT_VALID_DESKTOP_FILE(path)                                                                             \
    do {                                                                                                            \
        QProcess v;                                                                                                 \
        v.setProcessChannelMode(QProcess::MergedChannels);                                                          \
        v.start("desktop-file-validate", {path});                                                                   \
        if (!v.waitForStarted(5000))                                                                                \
            GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";                          \
        ASSERT_TRUE(v.waitForFinished(30000));                                                                      \
        const QString out = QString::fromLocal8Bit(v.readAll());                                                    \
        EXPECT_EQ(v.exitCode(), 0) << out.toStdString();                                                            \
        EXPECT_FALSE(out.contains("error:")) << out.toStdString();                                                  \
    } while (0)

QString ExecLine(const QString& text)
{
    for (const QString& line : text.split('\n'))
        if (line.startsWith("Exec="))
            return line.mid(5);
    return {};
}

TEST(Autostart, ExecLineQuotesThePathAsDesktopEntriesWant)
{
    const QList<QPair<QString, QString>> cases = {
        {"/usr/bin/hourwright", R"("/usr/bin/hourwright")"},
        {"/home/a b/hourwright", R"("/home/a b/hourwright")"},
        {R"(/opt/"q"/hw)", R"("/opt/\\"q\\"/hw")"},
        {"/opt/$HOME/`x`/hw", R"("/opt/\\$HOME/\\`x\\`/hw")"},
        {R"(/opt/back\slash/hw)", R"("/opt/back\\\\slash/hw")"},
        {"/opt/100%/hw", R"("/opt/100%%/hw")"},
        {"/opt/line\nbreak/hw", "hourwright"},
        {"", "hourwright"},
    };
    for (const auto& [program, exec] : cases)
        EXPECT_EQ(ExecLine(hw::Autostart::EntryText(program)), exec) << program.toStdString();
}

TEST(Autostart, CommandWritesAndRemovesAValidFile)
{
    TempHome home;
    const QString file = home.ConfigDir() + "/autostart/hourwright.desktop";
    EXPECT_EQ(hw::Autostart::FilePath(), file);

    hw::AutostartAction action(nullptr, "/opt/my apps/hourwright");
    EXPECT_TRUE(action.isCheckable());
    EXPECT_FALSE(action.isChecked());

    action.trigger();
    EXPECT_TRUE(action.isChecked());
    ASSERT_TRUE(QFileInfo::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(ExecLine(QString::fromUtf8(f.readAll())), R"("/opt/my apps/hourwright")");
    EXPECT_VALID_DESKTOP_FILE(file);

    action.trigger();
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(QFileInfo::exists(file));

    // The mark is the file's existence: a change made elsewhere shows when a menu opens.
    QMenu menu;
    menu.addAction(&action);
    action.Track(&menu);
    ASSERT_TRUE(hw::Autostart::SetEnabled(true, "/usr/bin/hourwright"));
    EXPECT_FALSE(action.isChecked());
    emit menu.aboutToShow();
    EXPECT_TRUE(action.isChecked());
}

TEST(Autostart, FailureIsReportedAndTheMarkStaysTruthful)
{
    TempHome home;
    // A file where the folder should be: nothing can be written there.
    QFile blocker(home.ConfigDir() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    hw::AutostartAction action(nullptr, "/usr/bin/hourwright");
    QSignalSpy failed(&action, &hw::AutostartAction::Failed);
    action.trigger();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(action.isChecked());
    EXPECT_FALSE(hw::Autostart::IsEnabled());
}

TEST(LauncherFiles, DesktopEntryAndMetainfoAreValid)
{
    const QString launcher = HW_SOURCE_DIR "/resources/linux/hourwright.desktop";
    EXPECT_VALID_DESKTOP_FILE(launcher);

    QProcess v;
    v.setProcessChannelMode(QProcess::MergedChannels);
    v.start("appstreamcli", {"validate", "--no-net", HW_BUILD_DIR "/com.brackenholt.Hourwright.metainfo.xml"});
    if (!v.waitForStarted(5000))
        GTEST_SKIP() << "appstreamcli (appstream) is not installed";
    ASSERT_TRUE(v.waitForFinished(60000));
    EXPECT_EQ(v.exitCode(), 0) << v.readAll().toStdString();
}

// --- Tray ------------------------------------------------------------------

TEST(Tray, MenuFollowsTheCommandsAndAClickTogglesTheWindow)
{
    QAction show("Show Monitor"), timeline("as Timeline"), about("About Hourwright"), quit("Quit");
    hw::TrayCommands commands;
    commands.showMonitor = &show;
    commands.views = {&timeline};
    commands.about = &about;
    commands.quit = &quit;

    QWidget window;
    int shows = 0;
    hw::TrayIcon tray(
        commands, [&]() -> QWidget* { return &window; },
        [&] {
            ++shows;
            window.show();
        });
    QStringList texts;
    for (QAction* a : tray.Menu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Show Monitor", "-", "as Timeline", "-", "About Hourwright", "-", "Quit"}));
    EXPECT_EQ(tray.Icon()->contextMenu(), tray.Menu());

    tray.Toggle();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(window.isVisible());
    tray.Toggle();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST(Tray, APausedRecordingFadesTheIconAndMarksItWithThePauseSign)
{
    QPixmap white(32, 32);
    white.fill(Qt::white);
    const QImage paused = hw::TrayIcon::PausedIcon(QIcon(white)).pixmap(32, 32).toImage();
    ASSERT_EQ(paused.size(), QSize(32, 32));
    // Faded where the badge is not; the badge orange around its two white bars.
    EXPECT_NEAR(qAlpha(paused.pixel(4, 4)), 115, 3);
    const QColor badge = paused.pixelColor(19, 28);
    EXPECT_GT(badge.red(), 200);
    EXPECT_LT(badge.blue(), 60);
    EXPECT_EQ(paused.pixelColor(20, 22), QColor(Qt::white));
    EXPECT_EQ(paused.pixelColor(26, 22), QColor(Qt::white));
    EXPECT_GT(paused.pixelColor(23, 22).red(), 200); // between the bars
}

} // namespace
