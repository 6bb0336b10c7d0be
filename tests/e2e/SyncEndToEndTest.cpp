// Two machines kept in step by two real Syncthing instances on loopback: each runs
// Hourwright on its own X server, recording its own terminal, and shares snapshots
// into its side of one Syncthing folder. While snapshots are rewritten and synced in
// a loop, both live stores stay whole; after the quit, "report --machine all" on each
// side equals the sum of both machines' own reports.

#include "XSession.h"

#include "app/MachineSharing.h"
#include "prefs/BPrefs.h"
#include "support/DamagedStore.h"
#include "support/ProcessRunner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using namespace hw;
using namespace hw::test;

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QByteArray Sha(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

quint64 InodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// One Syncthing instance with its own home, listening on loopback only, with every
// way of finding or reaching other devices off. The API key is made here and sent
// only in request headers: it is never printed.
class SyncthingPeer {
public:
    bool Start(const QString& home, QString* why)
    {
        mHome = home;
        QProcess gen;
        gen.start(QStringLiteral("syncthing"),
                  {QStringLiteral("generate"), QStringLiteral("--home=") + home, QStringLiteral("--no-default-folder")});
        if (!gen.waitForFinished(60000) || gen.exitCode() != 0) {
            *why = QStringLiteral("syncthing generate failed: ") + QString::fromLocal8Bit(gen.readAllStandardError());
            return false;
        }
        mGuiPort = FreeLoopbackPort();
        mSyncPort = FreeLoopbackPort();
        if (!mGuiPort || !mSyncPort) {
            *why = QStringLiteral("no free loopback port");
            return false;
        }
        // The options that decide where the instance listens and whom it may reach
        // must hold from its first second: set in its new configuration file.
        QFile cfg(home + QStringLiteral("/config.xml"));
        if (!cfg.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("no config.xml");
            return false;
        }
        QString xml = QString::fromUtf8(cfg.readAll());
        cfg.close();
        const QList<std::pair<QString, QString>> options{
            {QStringLiteral("listenAddress"), QStringLiteral("tcp://127.0.0.1:%1").arg(mSyncPort)},
            {QStringLiteral("globalAnnounceEnabled"), QStringLiteral("false")},
            {QStringLiteral("localAnnounceEnabled"), QStringLiteral("false")},
            {QStringLiteral("relaysEnabled"), QStringLiteral("false")},
            {QStringLiteral("natEnabled"), QStringLiteral("false")},
            {QStringLiteral("startBrowser"), QStringLiteral("false")},
            {QStringLiteral("urAccepted"), QStringLiteral("-1")},
            {QStringLiteral("autoUpgradeIntervalH"), QStringLiteral("0")},
            {QStringLiteral("crashReportingEnabled"), QStringLiteral("false")},
        };
        for (const auto& [tag, value] : options) {
            const QRegularExpression re(QStringLiteral("<%1>[^<]*</%1>").arg(tag));
            if (!xml.contains(re)) {
                *why = QStringLiteral("config.xml has no <%1>").arg(tag);
                return false;
            }
            xml.replace(re, QStringLiteral("<%1>%2</%1>").arg(tag, value));
        }
        if (!cfg.open(QIODevice::WriteOnly | QIODevice::Truncate) || cfg.write(xml.toUtf8()) < 0) {
            *why = QStringLiteral("cannot write config.xml");
            return false;
        }
        cfg.close();

        mKey = QString::number(QRandomGenerator::system()->generate64(), 36)
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        mProc.setProcessEnvironment(env);
        mProc.setProcessChannelMode(QProcess::MergedChannels);
        mProc.setStandardOutputFile(home + QStringLiteral("/syncthing.log"));
        mProc.start(QStringLiteral("syncthing"),
                    {QStringLiteral("serve"), QStringLiteral("--home=") + home, QStringLiteral("--no-browser"),
                     QStringLiteral("--no-restart"), QStringLiteral("--gui-address=127.0.0.1:%1").arg(mGuiPort),
                     QStringLiteral("--gui-apikey=") + mKey});
        if (!mProc.waitForStarted(30000)) {
            *why = QStringLiteral("syncthing did not start");
            return false;
        }
        if (!WaitUntil([&] { return Request("GET", QStringLiteral("/rest/system/ping")).contains("pong"); }, 60000)) {
            *why = QStringLiteral("syncthing's REST interface did not answer: ") + Log();
            return false;
        }
        mId = QJsonDocument::fromJson(Request("GET", QStringLiteral("/rest/system/status")))
                  .object()
                  .value(QStringLiteral("myID"))
                  .toString();
        if (mId.isEmpty()) {
            *why = QStringLiteral("no device id");
            return false;
        }
        return true;
    }
    ~SyncthingPeer() { StopProcess(&mProc, 10000); }

    // A request with a generous time-out; the body of the answer, empty on failure.
    QByteArray Request(const char* verb, const QString& path, const QJsonDocument& body = {}, int* status = nullptr)
    {
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mGuiPort).arg(path)));
        req.setRawHeader("X-API-Key", mKey.toUtf8());
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        req.setTransferTimeout(20000);
        const QByteArray data = body.isNull() ? QByteArray() : body.toJson(QJsonDocument::Compact);
        QNetworkReply* reply = mNet.sendCustomRequest(req, verb, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status)
            *status = code;
        const QByteArray answer = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return answer;
    }

    bool Configure(const SyncthingPeer& other, const QString& folder, QString* why)
    {
        int status = 0;
        Request("POST", QStringLiteral("/rest/config/devices"),
                QJsonDocument(QJsonObject{{"deviceID", other.mId},
                                          {"name", QStringLiteral("peer")},
                                          {"addresses", QJsonArray{QStringLiteral("tcp://127.0.0.1:%1").arg(other.mSyncPort)}}}),
                &status);
        if (status != 200) {
            *why = QStringLiteral("adding the other device: HTTP %1").arg(status);
            return false;
        }
        Request("POST", QStringLiteral("/rest/config/folders"),
                QJsonDocument(QJsonObject{{"id", QStringLiteral("hourwright")},
                                          {"label", QStringLiteral("Hourwright")},
                                          {"path", folder},
                                          {"type", QStringLiteral("sendreceive")},
                                          {"rescanIntervalS", 5},
                                          {"fsWatcherEnabled", true},
                                          {"fsWatcherDelayS", 1},
                                          {"devices", QJsonArray{QJsonObject{{"deviceID", mId}},
                                                                 QJsonObject{{"deviceID", other.mId}}}}}),
                &status);
        if (status != 200) {
            *why = QStringLiteral("adding the folder: HTTP %1").arg(status);
            return false;
        }
        return true;
    }

    void Scan() { Request("POST", QStringLiteral("/rest/db/scan?folder=hourwright")); }
    bool Connected()
    {
        const QJsonObject c = QJsonDocument::fromJson(Request("GET", QStringLiteral("/rest/system/connections")))
                                  .object()
                                  .value(QStringLiteral("connections"))
                                  .toObject();
        for (const QJsonValue& v : c)
            if (v.toObject().value(QStringLiteral("connected")).toBool())
                return true;
        return false;
    }
    QString Log() const
    {
        QFile f(mHome + QStringLiteral("/syncthing.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(3000)) : QString();
    }

private:
    QString mHome, mKey, mId;
    quint16 mGuiPort = 0, mSyncPort = 0;
    QProcess mProc;
    QNetworkAccessManager mNet;
};

struct Side {
    QString name, id, config, shared, wmClass, program;
    std::unique_ptr<XSession> x;
    std::unique_ptr<ProcessRunner> app;
    quint32 terminal = 0, monitor = 0;
    QString Store() const { return config + QStringLiteral("/Hourwright Data"); }
    QString Snapshot() const
    {
        return shared + QLatin1Char('/') + SnapshotFileName(QSysInfo::machineHostName(), id);
    }
};

// The JSON report's seconds per application.
QMap<QString, QList<qint64>> Seconds(const QByteArray& json)
{
    QMap<QString, QList<qint64>> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).object().value(QStringLiteral("lines")).toArray()) {
        const QJsonObject o = v.toObject();
        QList<qint64> s;
        for (const char* k : {"active_seconds", "user_seconds", "mouse_seconds", "keyboard_seconds", "other_seconds"})
            s << qint64(o.value(QLatin1String(k)).toDouble());
        out.insert(o.value(QStringLiteral("application")).toString(), s);
    }
    return out;
}

QByteArray Cli(const Side& s, const QStringList& args, QString* err)
{
    ProcessRunner p(QStringLiteral(HW_BINARY), s.config, {QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")});
    p.SeparateChannels();
    if (!p.Start(args) || !p.WaitForFinished(60000) || p.ExitCode() != 0) {
        *err = p.StandardError();
        return {};
    }
    *err = p.StandardError();
    return p.StandardOutput();
}

TEST(SyncEndToEnd, TwoMachinesSeeTheSumOfBothAndTheirStoresStayWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (Debian package syncthing)";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    SyncthingPeer peers[2];
    Side sides[2];
    const char* names[] = {"alpha", "beta"};
    // Two programs that the desktop names differently (as the sampling test shows).
    const char* programs[] = {"xterm", "uxterm"};
    const char* classes[] = {"XTerm", "UXTerm"};
    for (int i = 0; i < 2; ++i) {
        Side& s = sides[i];
        s.name = QString::fromLatin1(names[i]);
        s.id = i == 0 ? QStringLiteral("000a1fa0") : QStringLiteral("000be7a0");
        s.config = root.path() + QLatin1Char('/') + s.name + QStringLiteral("-config");
        s.shared = root.path() + QLatin1Char('/') + s.name + QStringLiteral("-shared");
        s.wmClass = QString::fromLatin1(classes[i]);
        s.program = QString::fromLatin1(programs[i]);
        QDir().mkpath(s.config);
        QDir().mkpath(s.shared);
        QString why;
        if (!peers[i].Start(root.path() + QLatin1Char('/') + s.name + QStringLiteral("-syncthing"), &why)) {
            if (i == 0 && why.contains(QLatin1String("generate")))
                GTEST_SKIP() << "syncthing cannot run here: " << why.toStdString();
            FAIL() << why.toStdString();
        }
        // Sharing on, as File > Share with My Other Machines... leaves it.
        BPrefs prefs(PrefsEnv{s.config, {}, {}});
        prefs.Value(sharingkeys::kEnabled, true);
        prefs.Value(sharingkeys::kFolder, s.shared);
        prefs.Value(sharingkeys::kMachineId, s.id);
        ASSERT_TRUE(prefs.Save());
    }
    for (int i = 0; i < 2; ++i) {
        QString why;
        ASSERT_TRUE(peers[i].Configure(peers[1 - i], sides[i].shared, &why)) << why.toStdString();
    }
    ASSERT_TRUE(WaitUntil([&] { return peers[0].Connected() && peers[1].Connected(); }, 120000))
        << "the two instances did not connect\n" << peers[0].Log().toStdString() << "\n" << peers[1].Log().toStdString();

    // Each machine: its own X server, its own terminal in front, its own Hourwright.
    for (Side& s : sides) {
        s.x = std::make_unique<XSession>();
        ASSERT_TRUE(s.x->Start());
        ASSERT_TRUE(s.x->StartWindowManager());
        s.terminal = s.x->StartApp(s.program, {}, s.wmClass);
        ASSERT_TRUE(s.terminal);
        QStringList env = s.x->Environment();
        env << QStringLiteral("QT_LOGGING_RULES=hourwright.heartbeat.debug=true") << QStringLiteral("QT_QPA_PLATFORM=xcb");
        s.app = std::make_unique<ProcessRunner>(QStringLiteral(HW_BINARY), s.config, env);
        ASSERT_TRUE(s.app->Start());
        const QString found = s.x->Tool(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral("Hourwright Monitor")},
                                        60000);
        ASSERT_FALSE(found.trimmed().isEmpty()) << s.app->Output().toStdString();
        s.monitor = found.trimmed().split(QLatin1Char('\n')).first().toUInt();
        ASSERT_TRUE(s.x->Activate(s.terminal));
    }
    const auto beats = [](Side& s) { return int(s.app->Output().count("hourwright.heartbeat:")); };
    ASSERT_TRUE(WaitUntil([&] { return beats(sides[0]) >= 3 && beats(sides[1]) >= 3; }, 60000));

    // Snapshots written, synced and rewritten in a loop; the live stores stay whole
    // all the while, and the folders hold nothing but the two snapshots.
    for (int round = 0; round < 4; ++round) {
        for (Side& s : sides) {
            const quint64 before = InodeOf(s.Snapshot());
            ASSERT_TRUE(s.x->Activate(s.monitor));
            s.x->Xdotool({QStringLiteral("key"), QStringLiteral("--window"), QString::number(s.monitor),
                          QStringLiteral("ctrl+shift+s")});
            ASSERT_TRUE(WaitUntil([&] { return InodeOf(s.Snapshot()) != 0 && InodeOf(s.Snapshot()) != before; }, 60000))
                << "round " << round << ": no new snapshot from " << s.name.toStdString() << "\n"
                << s.app->Output().toStdString();
            ASSERT_TRUE(s.x->Activate(s.terminal));
        }
        for (int i = 0; i < 2; ++i)
            peers[i].Scan();
        for (const Side& s : sides)
            EXPECT_EQ(IntegrityCheck(s.Store()), QStringLiteral("ok")) << s.name.toStdString();
    }

    // Quit: the last rows and the last snapshot of each.
    for (Side& s : sides) {
        ASSERT_TRUE(s.app->Signal(SIGTERM, 60000));
        EXPECT_EQ(s.app->ExitCode(), 0);
    }
    // Synced: both folders hold both final snapshots, byte for byte.
    const bool synced = WaitUntil(
        [&] {
            for (int i = 0; i < 2; ++i)
                peers[i].Scan();
            for (const Side& from : sides)
                for (const Side& to : sides) {
                    const QString there = to.shared + QLatin1Char('/') + QFileInfo(from.Snapshot()).fileName();
                    if (Sha(there).isEmpty() || Sha(there) != Sha(from.Snapshot()))
                        return false;
                }
            return true;
        },
        180000);
    ASSERT_TRUE(synced) << peers[0].Log().toStdString() << "\n" << peers[1].Log().toStdString();
    for (const Side& s : sides)
        EXPECT_EQ(IntegrityCheck(s.Store()), QStringLiteral("ok")) << s.name.toStdString();

    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    const QStringList report{QStringLiteral("report"), QStringLiteral("--now"), now, QStringLiteral("--format"),
                             QStringLiteral("json")};
    QString err;
    QMap<QString, QList<qint64>> sum;
    for (const Side& s : sides) {
        const QByteArray json = Cli(s, report, &err);
        const auto own = Seconds(json);
        ASSERT_TRUE(own.contains(s.wmClass)) << s.name.toStdString() << ": " << err.toStdString() << json.toStdString();
        ASSERT_FALSE(own.contains(sides[&s == &sides[0] ? 1 : 0].wmClass)); // each its own
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            QList<qint64>& t = sum[it.key()];
            t.resize(5);
            for (int k = 0; k < 5; ++k)
                t[k] += it.value()[k];
        }
    }
    for (const Side& s : sides) {
        const QByteArray all = Cli(s, report + QStringList{QStringLiteral("--machine"), QStringLiteral("all")}, &err);
        ASSERT_FALSE(all.isEmpty()) << s.name.toStdString() << ": " << err.toStdString();
        EXPECT_EQ(Seconds(all), sum) << s.name.toStdString() << ": " << err.toStdString();
        EXPECT_FALSE(err.contains(QLatin1String("not counted"))) << err.toStdString();
    }
}

} // namespace
