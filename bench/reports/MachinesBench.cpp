// "All Machines" against "This Machine": five machines of ten years each, every
// range, the report and the timeline; and the snapshot of a ten-year store while
// the event loop keeps its heartbeat (the longest wait of a 10 ms timer, and the
// one-second ticks that came late by a whole second).
//
// bench_machines [WORK_DIR]   (the generated store is kept there between runs)

#include "platform/StoreSnapshot.h"
#include "reports/DerivedTables.h"
#include "reports/HourwiseReports.h"
#include "reports/MachineSet.h"
#include "reports/ReadOnlyStore.h"
#include "sampling/HourwiseMgr.h"
#include "reports/AppStats.h"
#include "StoreGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace hw;

namespace {

const QDate kLastDay(2018, 3, 14);
const QDateTime kNow(kLastDay, QTime(14, 2, 30));
const int kRanges[] = {8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 16, 17};

class NullList : public AppListView {
public:
    void Hide() override {}
    void DeleteAllRows() override {}
    void AddRow(const QStringList&) override {}
    void Show() override {}
};

double Median(const std::function<void()>& f, int runs = 5)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A ten-year store with complete summary tables, as a recording copy keeps it.
bool EnsureStore(const QString& folder)
{
    const QString path = folder + QStringLiteral("/Hourwright Data");
    if (QFile::exists(path))
        return true;
    QDir().mkpath(folder);
    bench::GeneratorOptions o;
    o.lastDay = kLastDay;
    o.days = 3652;
    o.endSegmentOfLastDay = 14 * 12;
    QString error;
    QElapsedTimer t;
    t.start();
    const qint64 rows = bench::GenerateStore(path + QStringLiteral(".tmp"), o, &error);
    if (rows < 0) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
        return false;
    }
    sql::Database db;
    db.Open(path + QStringLiteral(".tmp"), false);
    EnsureReportIndexes(db);
    DerivedTables tables(db, [&](const QString& s, const QVariantList& v) {
        SqlFragment f{s, v};
        sql::Error e;
        sql::Statement st = f.Prepare(db, &e);
        return e ? e : st.Run();
    });
    tables.Prepare();
    while (tables.Step(50000)) {
    }
    const bool ready = tables.Ready();
    db.Close();
    QFile::rename(path + QStringLiteral(".tmp"), path);
    std::printf("generated ten years: %lld rows in %.1f s%s\n", rows, t.elapsed() / 1000.0, ready ? "" : " (NOT READY)");
    return ready;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(HW_BENCH_STORE_DIR "/machines");
    const QString local = work + QStringLiteral("/local");
    const QString shared = work + QStringLiteral("/shared");
    if (!EnsureStore(local))
        return 1;
    QDir(shared).removeRecursively();
    QDir().mkpath(shared);
    const QString storePath = local + QStringLiteral("/Hourwright Data");

    // The snapshot, on its writer thread, while the event loop runs a 10 ms timer
    // (its longest gap is the longest wait) and the one-second heartbeat.
    {
        SnapshotWriter writer;
        SnapshotResult result;
        QEventLoop loop;
        QObject::connect(&writer, &SnapshotWriter::Finished, &loop, [&](const SnapshotResult& r) {
            result = r;
            loop.quit();
        });
        QElapsedTimer since;
        qint64 longest = 0, beats = 0;
        QTimer fine;
        fine.setInterval(10);
        QObject::connect(&fine, &QTimer::timeout, [&] {
            longest = std::max(longest, since.restart());
        });
        QTimer heartbeat;
        heartbeat.setInterval(1000);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++beats; });
        QElapsedTimer total;
        total.start();
        since.start();
        fine.start();
        heartbeat.start();
        writer.Start(storePath, shared + QLatin1Char('/') + SnapshotFileName(QStringLiteral("m1"), QStringLiteral("00000001")));
        loop.exec();
        const qint64 totalMs = total.elapsed();
        const qint64 seconds = totalMs / 1000;
        std::printf("snapshot of ten years: %s, %.2f s, %.1f MiB written, %d restarts, longest event-loop wait %lld ms, "
                    "heartbeats %lld of %lld (lost %lld)\n",
                    result.ok ? "ok" : qPrintable(result.error), result.ms / 1000.0, result.bytes / 1048576.0,
                    result.restarts, longest, beats, seconds, std::max<qint64>(0, seconds - beats));
        // The same timer as long again with no snapshot: what the machine's load alone
        // does to the event loop, the floor the figure above is read against.
        longest = 0;
        QTimer end;
        end.setSingleShot(true);
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        end.start(int(std::max<qint64>(1000, totalMs)));
        since.restart();
        loop.exec();
        std::printf("the same time without a snapshot: longest event-loop wait %lld ms\n", longest);
    }
    // Four more machines: copies of the same history under other ids.
    for (int n = 2; n <= 5; ++n)
        QFile::copy(shared + QStringLiteral("/m1-00000001.hourwright"),
                    shared + QLatin1Char('/') + SnapshotFileName(QStringLiteral("m%1").arg(n), QStringLiteral("0000000%1").arg(n)));

    FakeClock clock(kNow);
    HourwiseEnv env;
    env.dataFolder = local;
    env.clock = &clock;
    HourwiseMgr mgr(env);
    mgr.Init();
    mgr.Heartbeat->stop();
    DerivedTables tables(mgr.Db, [&](const QString& s, const QVariantList& v) { return mgr.DbWriteMutex(s, v); });
    tables.Prepare();
    HourwiseReports reports(mgr, clock);
    reports.SetDerivedTables(&tables);
    MachineSet set(clock);
    set.SetFolder(shared, QStringLiteral("00000000"), QStringLiteral("local"));
    QElapsedTimer scan;
    scan.start();
    set.Scan();
    std::printf("opening and checking 5 snapshots: %.2f s, %zu machines, %lld refused\n", scan.elapsed() / 1000.0,
                set.Machines().size(), qint64(set.Skipped().size()));
    // The window's way: each snapshot checked and every range read ahead on a thread
    // of its own, as they arrive; unchanged ones (all of them here, after the scan
    // above) skip the check.
    const QString record = work + QStringLiteral("/checked");
    QFile::remove(record);
    set.SetCheckRecord(record);
    set.Scan();
    MachineSet ahead(clock);
    ahead.SetFolder(shared, QStringLiteral("00000000"), QStringLiteral("local"));
    ahead.SetCheckRecord(record);
    ahead.SetBackgroundChecks(true);
    scan.restart();
    do {
        ahead.Scan();
        QThread::msleep(5);
    } while (ahead.Checking() > 0 || ahead.ReadingAhead() > 0);
    std::printf("reading every range of 5 unchanged snapshots ahead, on their threads: %.2f s, %zu machines\n",
                scan.elapsed() / 1000.0, ahead.Machines().size());
    // The local store is one of the five machines: four snapshots beside it.
    set.Drop(set.Machines().back().get(), QStringLiteral("(the fifth machine is this one)"));
    ahead.Drop(ahead.Machines().back().get(), QStringLiteral("(the fifth machine is this one)"));
    reports.SetMachines(&set);

    // One snapshot alone, through its own reports: what each machine adds.
    for (int r : {8, 14}) {
        SnapshotMachine* m = set.Machines().front().get();
        const double direct = Median([&] {
            m->store->Reports().ForgetKeptAnswers();
            m->store->Reports().ApplicationLines(r, QString());
        });
        const double local = Median([&] {
            reports.ForgetKeptAnswers();
            reports.ApplicationLines(r, QString());
        });
        std::printf("range %d: one snapshot's lines %.2f ms, this store's lines %.2f ms\n", r, direct, local);
    }

    // "first": nothing read before, on either side; "ahead": the window's first look,
    // this machine read afresh and the snapshots' answers read ahead; "again": a
    // refresh over unchanged data, on both sides.
    std::printf("\nms, median of 5; This Machine (1) against All Machines (5)\n");
    std::printf("%-6s | %-44s | %-44s\n", "", "application report", "timeline");
    std::printf("%-6s |%7s %7s %5s %7s %5s %7s %5s |%7s %7s %5s %7s %5s %7s %5s\n", "range", "1 first", "5 first",
                "ratio", "5 ahead", "ratio", "5 again", "ratio", "1 first", "5 first", "ratio", "5 ahead", "ratio",
                "5 again", "ratio");
    double worst[3] = {0, 0, 0};
    const auto ratioOf = [](double five, double one) { return five / std::max(0.05, one); };
    for (int r : kRanges) {
        NullList list;
        double rep[5], tl[5]; // one first, five first, five ahead, one again, five again
        reports.SetMachines(&set);
        set.SetChoice({});
        rep[0] = Median([&] {
            reports.ForgetKeptAnswers();
            reports.LoadDataApplication(&list, r, 0, QString());
        });
        rep[3] = Median([&] { reports.LoadDataApplication(&list, r, 0, QString()); });
        tl[0] = tl[3] = Median([&] { reports.LoadDataTimeline(r, QString()); });
        set.SetChoice({MachineChoice::All, {}});
        rep[1] = Median([&] {
            set.ForgetReads();
            reports.ForgetKeptAnswers();
            reports.LoadDataApplication(&list, r, 0, QString());
        });
        tl[1] = Median([&] {
            set.ForgetReads();
            reports.LoadDataTimeline(r, QString());
        });
        rep[4] = Median([&] { reports.LoadDataApplication(&list, r, 0, QString()); });
        tl[4] = Median([&] { reports.LoadDataTimeline(r, QString()); });
        reports.SetMachines(&ahead);
        ahead.SetChoice({MachineChoice::All, {}});
        rep[2] = Median([&] {
            reports.ForgetKeptAnswers();
            reports.LoadDataApplication(&list, r, 0, QString());
        });
        tl[2] = Median([&] { reports.LoadDataTimeline(r, QString()); });
        const double rr[3] = {ratioOf(rep[1], rep[0]), ratioOf(rep[2], rep[0]), ratioOf(rep[4], rep[3])};
        const double tr[3] = {ratioOf(tl[1], tl[0]), ratioOf(tl[2], tl[0]), ratioOf(tl[4], tl[3])};
        for (int i = 0; i < 3; ++i)
            worst[i] = std::max({worst[i], rr[i], tr[i]});
        std::printf("%-6d |%7.2f %7.2f %5.1f %7.2f %5.1f %7.2f %5.1f |%7.2f %7.2f %5.1f %7.2f %5.1f %7.2f %5.1f\n", r,
                    rep[0], rep[1], rr[0], rep[2], rr[1], rep[4], rr[2], tl[0], tl[1], tr[0], tl[2], tr[1], tl[4], tr[2]);
    }
    std::printf("worst ratio All Machines (5) / This Machine: first look with nothing read %.1f; the window's first "
                "look, read ahead %.1f; refresh %.1f (target 5; ms below 0.05 counted as 0.05)\n",
                worst[0], worst[1], worst[2]);
    reports.SetMachines(nullptr);
    mgr.CleanUp();
    return 0;
}
