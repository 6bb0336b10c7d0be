// The update check against scripted answers of the loopback server: what it sends,
// what it tells the user in either mode, and what it opens in the browser.

#include "ServicesFixture.h"
#include "services/MbUpdates.h"
#include "services/Services.h"
#include "support/QtPrinters.h"

#include <QNetworkInformation>
#include <QPointer>
#include <QTest>

namespace hw::test {
namespace {

class UpdatesTest : public ServicesFixture {
protected:
    // Runs one check to its end; false when it did not end in time.
    bool Run(bool passive)
    {
        ServicesContext context{env};
        QPointer<MbUpdates> check = CheckForUpdates(passive, context);
        return QTest::qWaitFor([&] { return check.isNull(); }, 5000);
    }

    QString Base() const { return server.BaseUrl(); }
};

TEST_F(UpdatesTest, SendsTheVersionAndTheHeaders)
{
    prefs->Value("scode", 7);
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(server.requests.size(), 1);
    const HttpRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/products/appversion.php");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.headers.value("user-agent"), "Hourwright/2.1.3b7");
    EXPECT_EQ(r.headers.value("referer"), "/Hourwright/7/UserCheck");
    const QList<QPair<QByteArray, QByteArray>> expected{{"app", "HW"},       {"platform", "Linux"},
                                                        {"major_vrs", "2"},  {"minor_vrs", "1"},
                                                        {"bugxt_vrs", "3"},  {"devlp_vrs", "2"},
                                                        {"nonrs_vrs", "7"}};
    EXPECT_EQ(r.Form(), expected);

    prefs->Remove("scode");
    ASSERT_TRUE(Run(true));
    EXPECT_EQ(server.requests[1].headers.value("referer"), "/Hourwright/0/Passive");
}

TEST_F(UpdatesTest, AnOfferOfThreeFieldsDownloadsFromTheVendor)
{
    server.Answer({200, "2.0;x;downloads/file.dmg"});
    for (const bool passive : {false, true}) {
        alerts.clear();
        opened.clear();
        answer = 0; // Download
        ASSERT_TRUE(Run(passive));
        ASSERT_EQ(alerts.size(), 1);
        const Alert& offer = alerts[0];
        EXPECT_EQ(offer.icon, Alert::Icon::Caution);
        EXPECT_EQ(offer.message, QStringLiteral("Hourwright 2.0 is now available."));
        EXPECT_EQ(offer.explanation, QStringLiteral("Would you like to download the new version?"));
        EXPECT_EQ(offer.buttons, QStringList({"Download", "Cancel", "More Info..."}));
        EXPECT_EQ(offer.defaultButton, 0);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], QUrl(Base() + "/downloads/file.dmg"));
    }

    opened.clear();
    answer = 2; // More Info...
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(Base() + "/software.php"));

    opened.clear();
    answer = 1; // Cancel
    ASSERT_TRUE(Run(false));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdatesTest, BlanksAndLineEndsAroundTheReplyAreNoPartOfIt)
{
    const struct {
        const char* name;
        QByteArray body;
        QByteArray opens; // empty: refused, with the error alert
    } cases[] = {
        {"echoed line", "2.0;x;dl/file.deb\n", "/dl/file.deb"},
        {"CR LF", "2.0;x;dl/file.deb\r\n", "/dl/file.deb"},
        {"blanks and tabs both sides", " \t2.0;x;dl/file.deb \r\n\n", "/dl/file.deb"},
        // The limit is on the reply, not on its line end.
        {"32 characters and a line end", "2.0;x;dl/" + QByteArray(23, 'f') + "\n", "/dl/" + QByteArray(23, 'f')},
        {"a blank inside the path", "2.0;x;dl/fi le.deb\n", {}},
        {"a line end inside the path", "2.0;x;dl/\nfile.deb\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer({200, c.body});
        alerts.clear();
        opened.clear();
        answer = 0; // Download
        ASSERT_TRUE(Run(false));
        ASSERT_GE(alerts.size(), 1);
        EXPECT_EQ(alerts[0].message, QStringLiteral("Hourwright 2.0 is now available."));
        if (!c.opens.isEmpty()) {
            EXPECT_EQ(alerts.size(), 1);
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0].toString(), Base() + QString::fromLatin1(c.opens));
        } else {
            EXPECT_TRUE(opened.isEmpty());
            ASSERT_EQ(alerts.size(), 2);
            EXPECT_EQ(alerts[1].message, MbUpdates::ErrorAlertText() + "\n" + QString::fromUtf8(c.body).trimmed());
        }
    }

    // Only blanks: no newer version.
    server.Answer({200, " \r\n"});
    alerts.clear();
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("No updates for Hourwright at this time."));
}

TEST_F(UpdatesTest, AnOfferOfOneFieldOpensTheRoot)
{
    server.Answer({200, "2.0"});
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Hourwright 2.0 is now available."));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(Base() + "/"));
}

TEST_F(UpdatesTest, ADownloadPathLeavingTheHostIsRefused)
{
    for (const char* path : {"//evil.example/x", "http://evil.example/get", "javascript:alert(1)", "/etc/passwd"}) {
        SCOPED_TRACE(path);
        alerts.clear();
        opened.clear();
        const QByteArray body = QByteArray("2.0;x;") + path;
        ASSERT_LE(body.size(), 32);
        server.Answer({200, body});
        ASSERT_TRUE(Run(false));
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(alerts.size(), 2);
        EXPECT_EQ(alerts[1].message, MbUpdates::ErrorAlertText() + "\n" + QString::fromUtf8(body));
    }
}

TEST_F(UpdatesTest, RepliesThatAreErrors)
{
    const QByteArray body33(33, 'v');
    const struct {
        const char* name;
        HttpAnswer reply;
        QString secondLine;
    } cases[] = {
        {"33 characters", {200, body33}, QString::fromLatin1(body33)},
        {"404 empty", {404, {}}, QString()},
        {"redirect", {302, "moved"}, QStringLiteral("moved")},
        {"huge body", {200, QByteArray(200000, 'z')}, QString(kMaxReplyBytes, QLatin1Char('z'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer(c.reply);
        alerts.clear();
        ASSERT_TRUE(Run(false));
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].message, MbUpdates::ErrorAlertText() + "\n" + c.secondLine);
        EXPECT_EQ(alerts[0].buttons, QStringList({"OK"}));

        alerts.clear();
        ASSERT_TRUE(Run(true));
        EXPECT_TRUE(alerts.isEmpty());
    }
    EXPECT_EQ(MbUpdates::ErrorAlertText(),
              QStringLiteral("An error occured while checking for updates.  Please try again later."));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdatesTest, NoNewerVersion)
{
    server.Answer({200, {}});
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("No updates for Hourwright at this time."));
    alerts.clear();
    ASSERT_TRUE(Run(true));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(UpdatesTest, AServerThatNeverAnswersIsBrokenOff)
{
    server.Answer({200, {}, true});
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, MbUpdates::ErrorAlertText() + "\nError Code: 5"); // operation canceled
    HW_WAIT_FOR((server.closedUnanswered) == (1));

    alerts.clear();
    ASSERT_TRUE(Run(true));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(UpdatesTest, QuittingBreaksTheCheckOffAtTheNextTick)
{
    server.Answer({200, {}, true});
    env.updateTimeoutMs = 60000;
    ServicesContext context{env};
    QPointer<MbUpdates> check = CheckForUpdates(false, context);
    HW_WAIT_FOR((server.requests.size()) == (1));
    quitting = true;
    HW_WAIT_FOR(check.isNull());
    HW_WAIT_FOR((server.closedUnanswered) == (1));
    EXPECT_TRUE(alerts.isEmpty()) << "a quit is no error to report: " << alerts[0].message.toStdString();
}

TEST_F(UpdatesTest, AnOfferLeftByAQuitOpensNothing)
{
    server.Answer({200, "2.0;x;dl/file.deb"});
    // The program quits while the offer is open; the alert comes back with its default.
    env.alert = [this](const Alert& alert) {
        alerts.append(alert);
        quitting = true;
        return 0;
    };
    ASSERT_TRUE(Run(false));
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdatesTest, ClientErrorsInBothModes)
{
    env.vendorUrl = QStringLiteral("http://127.0.0.1:1");
    ASSERT_TRUE(Run(false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, MbUpdates::ErrorAlertText() + "\nError Code: 1"); // connection refused
    alerts.clear();
    ASSERT_TRUE(Run(true));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(UpdatesTest, OfflineSendsNothing)
{
    online = false;
    ASSERT_TRUE(Run(false)); // ends when its time limit runs out
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].icon, Alert::Icon::Caution);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Unable to communicate with the Brackenholt server because you "
                                                "are not connected to the internet."));
    EXPECT_EQ(alerts[0].explanation, QStringLiteral("Please connect to the internet and try again."));
    EXPECT_EQ(alerts[0].buttons, QStringList({"OK"}));
    alerts.clear();
    ASSERT_TRUE(Run(true));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdatesTest, TheLimitWaitsWhileAnAlertIsOpen)
{
    online = false;
    env.alert = [this](const Alert& alert) {
        alerts.append(alert);
        QTest::qWait(3 * env.updateTimeoutMs); // the user reads slowly
        return 0;
    };
    ServicesContext context{env};
    QPointer<MbUpdates> check = CheckForUpdates(false, context);
    ASSERT_EQ(alerts.size(), 1);
    ASSERT_TRUE(check); // still whole after its alert
    EXPECT_TRUE(check->tOut && check->tOut->isActive());
    HW_WAIT_FOR(check.isNull());
}

TEST(NetworkState, OnlyAKnownDisconnectCountsAsOffline)
{
    using R = QNetworkInformation::Reachability;
    EXPECT_TRUE(Services::CountsAsOnline(int(R::Unknown)));
    EXPECT_FALSE(Services::CountsAsOnline(int(R::Disconnected)));
    EXPECT_TRUE(Services::CountsAsOnline(int(R::Local)));
    EXPECT_TRUE(Services::CountsAsOnline(int(R::Site)));
    EXPECT_TRUE(Services::CountsAsOnline(int(R::Online)));
}

TEST_F(UpdatesTest, AnUnknownNetworkStateCountsAsConnected)
{
    env.isOnline = nullptr; // Qt's own answer
    QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (QNetworkInformation::instance()
        && QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Unknown)
        GTEST_SKIP() << "this machine's network state is known";
    server.Answer({200, {}});
    ASSERT_TRUE(Run(true));
    EXPECT_EQ(server.requests.size(), 1);
}

} // namespace
} // namespace hw::test
