#pragma once
// A fresh services environment for each test: a preference store in a temporary
// folder, the loopback server as the vendor, recorders for the browser and the
// alerts, and time limits short enough for a test.

#include "LoopbackServer.h"
#include "prefs/BPrefs.h"
#include "services/ServicesEnv.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// Waits, running the event loop, until the condition holds; a gtest failure otherwise.
// (Qt's QTRY macros report to QTest, which a gtest binary never hears.)
#define HW_WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 5000)) << #cond

namespace hw::test {

class ServicesFixture : public ::testing::Test {
protected:
    ServicesFixture()
        : prefs(std::make_unique<BPrefs>(PrefsEnv{dir.path(), VersionRecord{2, 1, 3, 2, 7}, {}}))
    {
        env.prefs = prefs.get();
        env.version = VersionRecord{2, 1, 3, 2, 7};
        env.versionString = QStringLiteral("2.1.3b7");
        env.osVersion = [] { return QStringLiteral("6.1.0"); };
        env.isQuitting = [this] { return quitting; };
        env.vendorUrl = server.BaseUrl();
        env.openUrl = [this](const QUrl& url) { opened.append(url); };
        env.alert = [this](const Alert& alert) {
            alerts.append(alert);
            return answer;
        };
        env.isOnline = [this] { return online; };
        env.feedbackTimeoutMs = 400;
        env.feedbackTickMs = 40;
        env.updateTimeoutMs = 400;
        env.updateWatchMs = 40;
    }

    QTemporaryDir dir;
    std::unique_ptr<BPrefs> prefs;
    LoopbackServer server;
    ServicesEnv env;
    QList<QUrl> opened;
    QList<Alert> alerts;
    int answer = 0; // the button every alert is answered with
    bool online = true;
    bool quitting = false;
};

} // namespace hw::test
