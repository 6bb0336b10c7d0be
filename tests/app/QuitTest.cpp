// Quitting ends the program whatever it is doing: a report being sent, an update
// check running, each modal window of the program open. Real processes (the probe
// stands in for the program, with the vendor at a loopback server of the test), quit
// by SIGTERM and by the Quit command; each must end by itself with status 0, its quit
// row and its settings written.

#include "../services/LoopbackServer.h"
#include "support/ProcessRunner.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using hw::test::HttpAnswer;
using hw::test::LoopbackServer;
using hw::test::ProcessRunner;
using hw::test::StoreReader;
using hw::test::WaitUntil;

namespace {

struct QuitCase {
    const char* state;
    HttpAnswer reply;     // what the vendor's server answers
    int requests = 0;     // requests in flight before the quit
    bool recorded = true; // false: the store cannot be opened, so nothing is recorded
};

const QByteArray kNotAStore = "these bytes are no store of ours\n";

const QuitCase kCases[] = {
    {"idle", {}},
    {"feedback-open", {}},
    {"feedback-send", {200, {}, true}, 1},
    {"update-check", {200, {}, true}, 1},
    {"update-alert", {200, "2.0;x;dl/file.deb"}},
    {"update-alert", {404, "missing"}},
    {"about", {}},
    {"help-alert", {}},
    {"critical-alert", {}, 0, false},
    {"export-dialog", {}},
    {"color-dialog", {}},
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.state << " (server answers " << c.reply.status << (c.reply.silent ? ", never" : "") << ")";
}

enum class Via { Signal, Command };

void PrintTo(Via via, std::ostream* os) { *os << (via == Via::Signal ? "SIGTERM" : "the Quit command"); }

class QuitTest : public ::testing::TestWithParam<std::tuple<QuitCase, Via>> {
protected:
    QString Store() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }
    QString Prefs() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Prefs")); }

    QTemporaryDir dir;
    LoopbackServer server;
};

TEST_P(QuitTest, EndsTheProgramWithItsQuitRowAndSettings)
{
    const auto& [c, via] = GetParam();
    server.Answer(c.reply);
    if (!c.recorded) {
        QFile file(Store());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kNotAStore);
    }

    ProcessRunner probe(HW_QUIT_PROBE, dir.path());
    probe.SeparateChannels();
    const QString how = via == Via::Signal ? QStringLiteral("signal") : QStringLiteral("command");
    ASSERT_TRUE(probe.Start({QString::fromLatin1(c.state), how, server.BaseUrl()}));
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] {
            out += probe.StandardOutput();
            return out.contains("ready\n") || !probe.IsRunning();
        },
        30000))
        << "the probe never reached its state: " << probe.StandardError().toStdString();
    ASSERT_TRUE(out.contains("ready\n")) << "the probe ended early: " << probe.StandardError().toStdString();

    if (via == Via::Signal) {
        // The server holds what was sent: the quit comes while it is still in flight.
        ASSERT_TRUE(WaitUntil([&] { return server.requests.size() >= c.requests; }, 20000))
            << "requests seen: " << server.requests.size();
        ASSERT_TRUE(probe.Signal(SIGTERM, 20000)) << "SIGTERM did not end it";
    } else {
        // The probe gave its own Quit command; a quit that was held up would leave it
        // running, and then deaf to SIGTERM as well.
        // (waitForFinished is false for a process that has already ended.)
        const bool ended = probe.WaitForFinished(20000) || !probe.IsRunning();
        if (!ended)
            EXPECT_FALSE(probe.Signal(SIGTERM, 5000)) << "it ended only on a later SIGTERM";
        ASSERT_TRUE(ended) << "the Quit command did not end it";
    }
    EXPECT_EQ(probe.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.ExitCode(), 0) << probe.StandardError().toStdString();

    if (c.recorded) {
        StoreReader db(Store());
        EXPECT_EQ(db.Column(QStringLiteral("SELECT action FROM launchStats ORDER BY rowid")),
                  (QStringList{"0", "1"}));
        EXPECT_TRUE(QFileInfo::exists(Prefs())) << "the settings were not saved";
    } else {
        QFile file(Store());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kNotAStore) << "a file that is no store was written to";
    }
}

std::string CaseName(const ::testing::TestParamInfo<QuitTest::ParamType>& info)
{
    const auto& [c, via] = info.param;
    std::string name = std::string(c.state) + "_" + std::to_string(c.reply.status) + "_";
    name += via == Via::Signal ? "SIGTERM" : "QuitCommand";
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(States, QuitTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Via::Signal, Via::Command)),
                         CaseName);

} // namespace
