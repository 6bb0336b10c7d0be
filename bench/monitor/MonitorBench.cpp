// Times MonitorWnd::RefreshData (report into the list, totals, timeline load, one
// paint of the window) for every range on the heavy ten-year store that bench_reports
// generates, read through the summary tables as the program reads it; and the
// resident memory of the process once the window is open on that store.
//
//   bench_monitor [--store-dir DIR]      (DIR as given to bench_reports)
//                 [--store FILE]         (any store instead of a generated one)
//                 [--huge-name MB]       (first adds three of today's rows under one name of MB
//                                         megabytes, as another program might write them)
//
// Two figures per range: "refresh", the minute timer's refresh with the range
// unchanged, and "choose", picking the range in the menu (icon, report and a fresh
// timeline load). The store is copied first, so the cached one stays as generated.

#include "monitor/AppListModel.h"
#include "monitor/AppListPage.h"
#include "monitor/MonitorWnd.h"
#include "reports/DerivedTables.h"
#include "reports/HourwiseReports.h"
#include "sampling/AppSample.h"
#include "sampling/HourwiseMgr.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <time.h>

using namespace hw;

namespace {

const QDateTime kNow(QDate(2018, 3, 14), QTime(14, 2, 30)); // the generated stores end here

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Medians of wall-clock and of this thread's processor time: on a busy machine the
// wall clock also counts the waits for a core, the processor time does not.
struct Times {
    double wall = 0;
    double cpu = 0;
};

Times Measure(const std::function<void()>& before, const std::function<void()>& f, int runs = 9)
{
    if (before)
        before();
    f(); // warm-up
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer e;
        const double c = ThreadCpuMs();
        e.start();
        f();
        wall.push_back(e.nsecsElapsed() / 1e6);
        cpu.push_back(ThreadCpuMs() - c);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

double ResidentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString dir = QStringLiteral(HW_BENCH_STORE_DIR);
    QString source;
    QString label;
    int hugeMB = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--store-dir"))
            dir = args[i + 1];
        else if (args[i] == QLatin1String("--store"))
            source = args[i + 1], label = QStringLiteral("given");
        else if (args[i] == QLatin1String("--huge-name"))
            hugeMB = args[i + 1].toInt();
    }

    for (const auto& [days, name] : {std::pair{3653, "10 years"}, std::pair{365, "1 year"}}) {
        if (!source.isEmpty())
            break;
        const QString path = QStringLiteral("%1/derived-%2d/Hourwright Data").arg(dir).arg(days);
        if (QFile::exists(path)) {
            source = path;
            label = QString::fromLatin1(name);
            break;
        }
    }
    if (source.isEmpty()) {
        std::fprintf(stderr, "no generated store under %s; run bench_reports first\n", qPrintable(dir));
        return 1;
    }
    QTemporaryDir folder;
    if (!QFile::copy(source, folder.filePath(QStringLiteral("Hourwright Data")))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        return 1;
    }
    std::printf("store: %s (%s, %.0f MB)\n", qPrintable(source), qPrintable(label),
                QFileInfo(source).size() / 1048576.0);
    if (hugeMB > 0) {
        sql::Database db;
        if (db.Open(folder.filePath(QStringLiteral("Hourwright Data")), false)) {
            std::fprintf(stderr, "cannot open the copy\n");
            return 1;
        }
        const QString huge(hugeMB * 1024 * 1024, QLatin1Char('N'));
        db.Prepare(QStringLiteral("INSERT INTO apptypes ( app ) VALUES ( ? )")).Bind(1, huge).Run();
        for (int i = 1; i <= 3; ++i)
            db.Prepare(QStringLiteral("INSERT INTO processes ( app, app_id, stamp, secsActive, secsUser, averageCPU ) "
                                      "VALUES ( ?, 0, ?, 300, 200, 0.1 )"))
                .Bind(1, huge)
                .Bind(2, kNow.addSecs(-300 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:00")))
                .Run();
        std::printf("with three of today's rows under one name of %d MB\n", hugeMB);
    }
    const double baseMB = ResidentMB();

    FakeClock clock(kNow);
    HourwiseEnv env;
    env.dataFolder = folder.path();
    env.clock = &clock;
    HourwiseMgr mgr(env);
    mgr.Init();
    mgr.Heartbeat->stop();
    // Eight applications in the live segment, as during heavy use.
    const char* names[] = {"Thunderbird", "Firefox", "Terminal", "Kate", "LibreOffice Writer", "GIMP", "Okular", "Files"};
    for (int i = 0; i < 8; ++i) {
        auto s = std::make_shared<AppSample>(quint64(i + 1) << 32);
        s->Name = QString::fromLatin1(names[i]);
        s->Input = {20, 10, 8, 0};
        s->IdleSeconds = 2;
        s->InputCPU = QVector<double>(20, 0.1 * (i + 1));
        mgr.Mgr << s;
    }
    HourwiseReports reports(mgr, clock);
    DerivedTables tables(mgr.Db, [&](const QString& s, const QVariantList& v) { return mgr.DbWriteMutex(s, v); });
    reports.SetDerivedTables(&tables);
    if (!reports.UsesDerivedTables())
        std::printf("note: the summary tables are not complete; the reports read the rows\n");

    QElapsedTimer opening;
    opening.start();
    MonitorWnd window({&mgr, &reports, nullptr, &clock});
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    const double openMs = opening.nsecsElapsed() / 1e6;
    const double openMB = ResidentMB();
    std::printf("window opened in %.1f ms; resident memory %.1f MB (%.1f MB before the store was opened)\n\n",
                openMs, openMB, baseMB);

    XBarButton* range = window.Bar().XBRange;
    std::printf("%-12s %6s %17s %17s | %9s %9s %9s\n", "range", "lines", "refresh ms", "choose ms", "report",
                "timeline", "paint");
    std::printf("%-12s %6s %8s %8s %8s %8s | %29s\n", "", "", "wall", "cpu", "wall", "cpu", "(cpu ms)");
    AppListModel sink(true);
    double worstWall = 0, worstCpu = 0;
    for (int row = 0; row < range->ListCount(); ++row) {
        if (!range->RowTag(row).isValid())
            continue;
        range->SetListIndex(row);
        const Times refresh = Measure({}, [&] {
            window.RefreshData();
            window.repaint();
        });
        const int other = row == 0 ? 1 : 0;
        const Times choose = Measure([&] { range->SetListIndex(other); }, [&] {
            range->SetListIndex(row);
            window.repaint();
        });
        worstWall = std::max({worstWall, refresh.wall, choose.wall});
        worstCpu = std::max({worstCpu, refresh.cpu, choose.cpu});
        // Where the time goes: the report alone, the timeline load alone, one paint.
        const int tag = range->RowTag(row).toInt();
        const Times report = Measure({}, [&] { reports.LoadDataApplication(&sink, tag, 0, QString()); }, 5);
        const Times timeline = Measure({}, [&] { reports.LoadDataTimeline(tag, QString()); }, 5);
        const Times paint = Measure({}, [&] { window.repaint(); }, 5);
        std::printf("%-12s %6d %8.2f %8.2f %8.2f %8.2f | %9.2f %9.2f %9.2f\n", qPrintable(range->IndexText()),
                    window.AppLB()->model()->rowCount(), refresh.wall, refresh.cpu, choose.wall, choose.cpu,
                    report.cpu, timeline.cpu, paint.cpu);
    }
    std::printf("\nslowest median %.2f ms wall, %.2f ms processor (target 50 ms); resident memory after opening "
                "%.1f MB (target 60 MB), after all ranges %.1f MB\n",
                worstWall, worstCpu, openMB, ResidentMB());
    window.close();
    mgr.CleanUp();
    return 0;
}
