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

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// --- a VFS that counts xSync, forwarding everything else to the default VFS ---

sqlite3_vfs* gReal = nullptr;
long gSyncs = 0;

struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real; // allocated right behind this struct
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); }
int Truncate(sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
int Sync(sqlite3_file* f, int flags)
{
    ++gSyncs;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int CheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
int FileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int i, int sz, int e, void volatile** p) { return Real(f)->pMethods->xShmMap(Real(f), i, sz, e, p); }
int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); }

const sqlite3_io_methods kMethods = {3,        Close,     Read,     Write,       Truncate,
                                     Sync,     FileSize,  Lock,     Unlock,      CheckReservedLock,
                                     FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
                                     ShmBarrier, ShmUnmap, Fetch,   Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* cf = reinterpret_cast<CountingFile*>(f);
    cf->real = reinterpret_cast<sqlite3_file*>(cf + 1);
    const int rc = gReal->xOpen(gReal, name, cf->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set, so leave it empty on failure.
    cf->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    return rc;
}

sqlite3_vfs gCounting;

void InstallCountingVfs()
{
    gReal = sqlite3_vfs_find(nullptr);
    gCounting = *gReal;
    gCounting.zName = "hw-count-sync";
    gCounting.szOsFile = int(sizeof(CountingFile)) + gReal->szOsFile;
    gCounting.xOpen = Open;
    sqlite3_vfs_register(&gCounting, 1); // the default: the program's own Open uses it
}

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
        const long before = gSyncs;
        const auto a = std::chrono::steady_clock::now();
        work();
        const auto b = std::chrono::steady_clock::now();
        r.ms.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        r.syncs.push_back(double(gSyncs - before));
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
    InstallCountingVfs();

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
