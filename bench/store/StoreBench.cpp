// What a segment end costs on a real store file: the rows of eight applications
// written in one transaction (the program's path) against one transaction per
// statement (each apptypes insert and each processes row committed on its own, as
// the write path used to run them). Counts the file syncs of each through a VFS
// that wraps the default one and counts xSync, and prints medians side by side.
//
//   bench_store [rounds] [folder]
//
// The folder (default: a temporary folder) should be on a real disk: syncs on a
// memory file system cost nothing and hide the difference.

#include "platform/Clock.h"
#include "reports/DerivedTables.h"
#include "sampling/HourwiseMgr.h"
#include "support/ShimVfs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// --- the bench ---

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Result {
    std::vector<double> ms;
    std::vector<double> syncs;
};

class Bench {
public:
    explicit Bench(const QString& folder)
    {
        hw::HourwiseEnv env;
        env.dataFolder = folder;
        env.versionText = QStringLiteral("bench");
        env.clock = &clock;
        mgr = std::make_unique<hw::HourwiseMgr>(env);
        mgr->Init();
        mgr->Heartbeat->stop();
        // The summary tables and their triggers, as the program keeps them: they run
        // inside every row's transaction.
        tables = std::make_unique<hw::DerivedTables>(
            mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
        tables->Prepare();
        while (tables->Step(10000)) {
        }
    }
    ~Bench()
    {
        mgr->Mgr.clear();
        mgr->CleanUp();
    }

    // Eight applications in the live segment, named afresh each round when newNames.
    void Fill(bool newNames)
    {
        mgr->Mgr.clear();
        static const char* names[] = {"Mail", "Browser", "Terminal", "Editor", "Writer", "Sheets", "Viewer", "Files"};
        ++round;
        for (int i = 0; i < 8; ++i) {
            auto s = std::make_shared<hw::AppSample>(quint64(i + 1) << 32, mgr.get());
            s->Name = QString::fromLatin1(names[i]) + (newNames ? QStringLiteral(" %1").arg(round) : QString());
            s->Input = {30, 12, 9, 1};
            s->IdleSeconds = 3;
            s->InputCPU = QVector<double>(30, 0.05 * (i + 1));
            mgr->Mgr << s;
        }
    }

    // The program's path: the heartbeat at the segment end.
    void EndSegmentBatched()
    {
        clock.Advance(300);
        mgr->NextProcessFrame();
    }

    // Every statement its own transaction: each sample written outside a batch.
    void EndSegmentPerStatement()
    {
        const auto samples = mgr->Mgr;
        for (const auto& s : samples)
            s->UpdateForSegment();
        clock.Advance(300);
        mgr->SetTimeSegment();
    }

    template <typename F>
    void Measure(Result& r, F&& work)
    {
        const long before = hw::test::ShimVfs::Syncs();
        const auto a = std::chrono::steady_clock::now();
        work();
        const auto b = std::chrono::steady_clock::now();
        r.ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        r.syncs.push_back(double(hw::test::ShimVfs::Syncs() - before));
    }

    qint64 Rows()
    {
        hw::sql::Statement st = mgr->Db.Prepare(QStringLiteral("SELECT COUNT(*) FROM processes"));
        return st.Next() ? st.Int(0) : -1;
    }

    hw::FakeClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0))};
    std::unique_ptr<hw::HourwiseMgr> mgr;
    std::unique_ptr<hw::DerivedTables> tables;
    int round = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    QTemporaryDir temp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    // Counts xSync in front of the default VFS: the program's own Open uses it.
    const hw::test::ShimVfs countingSyncs;

    Bench bench(folder);
    std::printf("segment end of 8 applications on %s, %d rounds, medians\n", qPrintable(bench.mgr->DataFilePath()),
                rounds);
    std::printf("%-22s %22s %22s %8s\n", "applications", "one transaction", "one per statement", "ratio");
    for (const bool newNames : {false, true}) {
        Result batched, perStatement;
        bench.Fill(false); // warm up: the known names exist from here on
        bench.EndSegmentBatched();
        const qint64 rowsBefore = bench.Rows();
        for (int i = 0; i < rounds; ++i) {
            // Alternate, so that a slow spell of the disk hits both alike.
            bench.Fill(newNames);
            bench.Measure(batched, [&] { bench.EndSegmentBatched(); });
            bench.Fill(newNames);
            bench.Measure(perStatement, [&] { bench.EndSegmentPerStatement(); });
        }
        if (bench.Rows() - rowsBefore != qint64(rounds) * 16) {
            std::fprintf(stderr, "expected %d rows, the store gained %lld\n", rounds * 16,
                         static_cast<long long>(bench.Rows() - rowsBefore));
            return 1;
        }
        const double tb = Median(batched.ms), tp = Median(perStatement.ms);
        char a[64], b[64];
        std::snprintf(a, sizeof a, "%.2f ms, %.0f syncs", tb, Median(batched.syncs));
        std::snprintf(b, sizeof b, "%.2f ms, %.0f syncs", tp, Median(perStatement.syncs));
        std::printf("%-22s %22s %22s %7.2fx\n", newNames ? "new (apptypes insert)" : "known", a, b, tp / tb);
    }
    return 0;
}
