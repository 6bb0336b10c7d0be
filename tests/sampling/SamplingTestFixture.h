#pragma once
// A fresh sampling module on a temporary folder, a fake clock and a fake desktop.

#include "platform/Clock.h"
#include "sampling/HourwiseMgr.h"
#include "support/FakeDesktop.h"
#include "support/StoreReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace hw::test {

class SamplingFixture {
protected:
    // Applications of the fake desktop: id -> name, PID.
    static constexpr quint64 kEditor = (quint64(4242) << 32) | 777;
    static constexpr quint64 kBrowser = (quint64(5151) << 32) | 888;
    static constexpr quint64 kMail = (quint64(6161) << 32) | 999;

    void Start(const QDateTime& at, bool withProbes = true)
    {
        clock.Set(at);
        desk.processes.insert(kEditor, {QStringLiteral("Editor"), 4242});
        desk.processes.insert(kBrowser, {QStringLiteral("Browser"), 5151});
        desk.processes.insert(kMail, {QStringLiteral("Mail"), 6161});
        HourwiseEnv env;
        env.dataFolder = dir.path();
        env.versionText = QStringLiteral("1.0");
        env.clock = &clock;
        env.critical = [this](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        env.heartbeatOnThread = onThread;
        if (onThread)
            env.heartbeatMs = 5;
        if (withProbes) {
            env.processProbe = &desk;
            env.inputProbe = &desk;
            env.cpuProbe = cpuProbe ? cpuProbe : static_cast<CpuProbe*>(&desk);
        }
        mgr = std::make_unique<HourwiseMgr>(std::move(env));
        mgr->Init();
        mgr->Heartbeat->stop(); // the test is the heartbeat
    }
    // n heartbeats, one second apart, with the given application in front.
    void Tick(int n, quint64 front)
    {
        desk.front = front;
        for (int i = 0; i < n; ++i) {
            clock.Advance(1);
            mgr->NextProcessFrame();
        }
    }
    AppSample* SampleOf(quint64 psn)
    {
        const int i = mgr->FindSampleForPSN(psn);
        return i < 0 ? nullptr : mgr->Mgr[i].get();
    }
    QString DataPath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")); }
    // One text per processes row: "app|stamp|secsActive".
    QStringList Rows()
    {
        StoreReader db(DataPath());
        return db.Column("SELECT app || '|' || stamp || '|' || secsActive FROM processes ORDER BY rowid");
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeDesktop desk;
    CpuProbe* cpuProbe = nullptr; // set before Start to read shares elsewhere than desk
    bool onThread = false;        // set before Start: the heartbeat's own thread beats, every 5 ms
    std::unique_ptr<HourwiseMgr> mgr;
};

} // namespace hw::test
