// Times the application report and the timeline for every range, with and without
// a search text, on stores of one month, one year and ten years of heavy use: over
// the rows themselves (with the stamp index) and over the summary tables. Prints
// medians, the ratio of ten years to one month, what the summary tables cost in
// size and per written segment, and whether both ways give the same lines.
//
//   bench_reports [--years 1,10] [--store-dir DIR]
// Generated stores are cached in the store folder; a rerun reuses them.

#include "StoreGenerator.h"
#include "reports/DerivedTables.h"
#include "reports/DerivedTablesBuilder.h"
#include "reports/HourwiseReports.h"
#include "reports/RangeCondition.h"
#include "sampling/HourwiseMgr.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace hw;

namespace {

const QDate kLastDay(2018, 3, 14); // a Wednesday
const QDateTime kNow(kLastDay, QTime(14, 2, 30));
const int kRanges[] = {8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 16, 17};
const QString kSearch = QStringLiteral("thunder");

class NullList : public AppListView {
public:
    void Hide() override {}
    void DeleteAllRows() override { rows.clear(); }
    void AddRow(const QStringList& cells) override { rows << cells; }
    void Show() override {}
    QList<QStringList> rows;
};

double Ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// A median of a few runs after one warm-up; a run over a second is its own answer.
double Median(const std::function<void()>& f)
{
    const double first = Ms(f);
    if (first > 1000)
        return first;
    const int n = first > 200 ? 3 : 7;
    std::vector<double> t;
    for (int i = 0; i < n; ++i)
        t.push_back(Ms(f));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

bool CopyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

struct Store {
    QString label;
    int days;
};

QString RawPath(const QString& dir, const Store& s) { return dir + QStringLiteral("/raw-%1d.db").arg(s.days); }
QString FolderOf(const QString& dir, const Store& s, const char* variant)
{
    return dir + QStringLiteral("/%1-%2d").arg(QLatin1String(variant)).arg(s.days);
}
QString DataIn(const QString& folder) { return folder + QStringLiteral("/Hourwright Data"); }

bool EnsureRaw(const QString& dir, const Store& s)
{
    const QString path = RawPath(dir, s);
    if (QFileInfo::exists(path))
        return true;
    bench::GeneratorOptions o;
    o.lastDay = kLastDay;
    o.days = s.days;
    o.endSegmentOfLastDay = 14 * 12; // stored up to 13:55; 14:00 is the live segment
    QString error;
    qint64 rows = 0;
    const double ms = Ms([&] { rows = bench::GenerateStore(path + ".tmp", o, &error); });
    if (rows < 0) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
        return false;
    }
    QFile::rename(path + ".tmp", path);
    std::printf("generated %s: %lld rows in %.1f s\n", qPrintable(s.label), rows, ms / 1000);
    return true;
}

// The stamp index alone: the store as the plain queries read it.
bool EnsureIndexed(const QString& dir, const Store& s)
{
    const QString path = DataIn(FolderOf(dir, s, "indexed"));
    if (QFileInfo::exists(path))
        return true;
    if (!CopyFile(RawPath(dir, s), path + ".tmp"))
        return false;
    sql::Database db;
    db.Open(path + ".tmp", false);
    const double ms = Ms([&] { EnsureReportIndexes(db); });
    db.Close();
    QFile::rename(path + ".tmp", path);
    std::printf("indexed %s in %.1f s\n", qPrintable(s.label), ms / 1000);
    return true;
}

// The summary tables built as an older store gets them at start-up.
bool EnsureDerived(const QString& dir, const Store& s)
{
    const QString path = DataIn(FolderOf(dir, s, "derived"));
    if (QFileInfo::exists(path))
        return true;
    if (!CopyFile(DataIn(FolderOf(dir, s, "indexed")), path + ".tmp"))
        return false;
    sql::Database db;
    db.Open(path + ".tmp", false);
    DerivedTables t(db, [&](const QString& stmt, const QVariantList& v) {
        SqlFragment f{stmt, v};
        sql::Error e;
        sql::Statement st = f.Prepare(db, &e);
        return e ? e : st.Run();
    });
    int steps = 0;
    std::vector<double> stepMs;
    const double ms = Ms([&] {
        t.Prepare();
        for (;;) {
            bool more = false;
            stepMs.push_back(Ms([&] { more = t.Step(20000); }));
            ++steps;
            if (!more)
                break;
        }
    });
    const bool ready = t.Ready();
    db.Close();
    QFile::rename(path + ".tmp", path);
    std::sort(stepMs.begin(), stepMs.end());
    std::printf("summary tables for %s built in %.1f s (%d steps of 20000 rows, median step %.0f ms, longest %.0f ms)%s\n",
                qPrintable(s.label), ms / 1000, steps, stepMs[stepMs.size() / 2], stepMs.back(),
                ready ? "" : " NOT READY");
    return ready;
}

struct Timing {
    double report = 0, reportSearch = 0, timeline = 0, timelineSearch = 0;
};

struct Session {
    explicit Session(const QString& folder, bool derived)
    {
        HourwiseEnv env;
        env.dataFolder = folder;
        env.clock = &clock;
        mgr = std::make_unique<HourwiseMgr>(env);
        mgr->Init();
        mgr->Heartbeat->stop();
        // Eight applications in the live segment, as during heavy use.
        const char* names[] = {"Thunderbird", "Firefox", "Terminal", "Kate", "LibreOffice Writer", "GIMP", "Okular", "Files"};
        for (int i = 0; i < 8; ++i) {
            auto s = std::make_shared<AppSample>(quint64(i + 1) << 32);
            s->Name = QString::fromLatin1(names[i]);
            s->Input = {20, 10, 8, 0};
            s->IdleSeconds = 2;
            s->InputCPU = QVector<double>(20, 0.1 * (i + 1));
            mgr->Mgr << s;
        }
        reports = std::make_unique<HourwiseReports>(*mgr, clock);
        if (derived) {
            tables = std::make_unique<DerivedTables>(mgr->Db, [this](const QString& s, const QVariantList& v) {
                return mgr->DbWriteMutex(s, v);
            });
            reports->SetDerivedTables(tables.get());
        }
    }
    ~Session()
    {
        reports.reset();
        tables.reset();
        mgr->Mgr.clear();
        mgr->CleanUp();
    }
    FakeClock clock{kNow};
    std::unique_ptr<HourwiseMgr> mgr;
    std::unique_ptr<DerivedTables> tables;
    std::unique_ptr<HourwiseReports> reports;
};

std::map<int, Timing> Measure(const QString& folder, bool derived, std::map<int, QList<QStringList>>* lines)
{
    Session s(folder, derived);
    if (derived && !s.reports->UsesDerivedTables())
        std::printf("  (summary tables not ready in %s)\n", qPrintable(folder));
    std::map<int, Timing> out;
    for (int r : kRanges) {
        NullList list;
        Timing t;
        t.report = Median([&] { s.reports->LoadDataApplication(&list, r, 0, QString()); });
        if (lines)
            (*lines)[r] = list.rows;
        t.reportSearch = Median([&] { s.reports->LoadDataApplication(&list, r, 0, kSearch); });
        if (lines)
            (*lines)[100 + r] = list.rows;
        t.timeline = Median([&] { s.reports->LoadDataTimeline(r, QString()); });
        t.timelineSearch = Median([&] { s.reports->LoadDataTimeline(r, kSearch); });
        out[r] = t;
    }
    return out;
}

void PrintTable(const char* title, const std::vector<Store>& stores, const std::vector<std::map<int, Timing>>& t)
{
    std::printf("\n%s (median ms; ratio = last store / 1 month)\n", title);
    std::printf("%-11s", "range");
    for (const char* q : {"report", "rep+search", "timeline", "tl+search"}) {
        for (const Store& s : stores)
            std::printf(" %8s", qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(q).left(3), s.label)));
        std::printf(" %6s ", "ratio");
    }
    std::printf("\n");
    double worst = 0;
    for (int r : kRanges) {
        std::printf("%-11s", qPrintable(RangeLabel(r)));
        for (double Timing::*f : {&Timing::report, &Timing::reportSearch, &Timing::timeline, &Timing::timelineSearch}) {
            for (size_t i = 0; i < stores.size(); ++i)
                std::printf(" %8.2f", t[i].at(r).*f);
            const double ratio = t.back().at(r).*f / std::max(1e-3, t.front().at(r).*f);
            std::printf(" %6.1f ", ratio);
            worst = std::max(worst, t.back().at(r).*f);
        }
        std::printf("\n");
    }
    std::printf("slowest on %s: %.2f ms\n", qPrintable(stores.back().label), worst);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString dir = QStringLiteral(HW_BENCH_STORE_DIR);
    QList<int> years{1, 10};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--years") {
            years.clear();
            for (const QString& y : args[i + 1].split(','))
                years << y.toInt();
        } else if (args[i] == "--store-dir") {
            dir = args[i + 1];
        }
    }
    QDir().mkpath(dir);
    std::vector<Store> stores{{QStringLiteral("1m"), 31}};
    for (int y : years)
        stores.push_back({QStringLiteral("%1y").arg(y), int(std::lround(y * 365.25))});

    for (const Store& s : stores)
        if (!EnsureRaw(dir, s) || !EnsureIndexed(dir, s) || !EnsureDerived(dir, s))
            return 1;

    const Store& big = stores.back();
    // The stamp index at work: "Today" on the largest store without and with it.
    CopyFile(RawPath(dir, big), DataIn(dir + "/noindex-" + QString::number(big.days) + "d"));
    {
        Session noIndex(dir + "/noindex-" + QString::number(big.days) + "d", false);
        Session indexed(FolderOf(dir, big, "indexed"), false);
        NullList list;
        const double without = Median([&] { noIndex.reports->LoadDataApplication(&list, kToday, 0, QString()); });
        const double with = Median([&] { indexed.reports->LoadDataApplication(&list, kToday, 0, QString()); });
        std::printf("\n\"Today\" report on %s: %.2f ms without the stamp index, %.2f ms with it\n",
                    qPrintable(big.label), without, with);
    }
    QDir(dir + "/noindex-" + QString::number(big.days) + "d").removeRecursively();

    {
        // Start-up on an older store of the largest size: how long opening blocks,
        // how long the event loop ever waits between two turns while the index and
        // the summary tables are made, and how long until the reports are fast.
        const QString folder = dir + "/startup-" + QString::number(big.days) + "d";
        CopyFile(RawPath(dir, big), DataIn(folder));
        {
            Session s(folder, false);
            DerivedTables tables(s.mgr->Db, [&](const QString& st, const QVariantList& v) {
                return s.mgr->DbWriteMutex(st, v);
            });
            DerivedTablesBuilder builder(tables);
            QEventLoop loop;
            QElapsedTimer total, sinceTick;
            double longestGap = 0;
            int ticks = 0;
            QTimer tick;
            tick.setInterval(10);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longestGap = std::max(longestGap, sinceTick.nsecsElapsed() / 1e6);
                sinceTick.restart();
                ++ticks;
            });
            QObject::connect(&builder, &DerivedTablesBuilder::Finished, &loop, &QEventLoop::quit);
            total.start();
            const double startMs = Ms([&] { builder.Start(); });
            sinceTick.start();
            tick.start();
            loop.exec();
            std::printf("\nstart-up on an older %s store: Start() blocked %.0f ms; built in %.1f s; "
                        "longest wait between event-loop turns %.0f ms (%d turns of a 10 ms timer); ready: %s\n",
                        qPrintable(big.label), startMs, total.elapsed() / 1000.0, longestGap, ticks,
                        tables.Ready() ? "yes" : "no");
        }
        QDir(folder).removeRecursively();
    }

    std::vector<std::map<int, Timing>> plain, derived;
    std::map<int, QList<QStringList>> plainLines, derivedLines;
    for (const Store& s : stores) {
        plain.push_back(Measure(FolderOf(dir, s, "indexed"), false, &s == &big ? &plainLines : nullptr));
        derived.push_back(Measure(FolderOf(dir, s, "derived"), true, &s == &big ? &derivedLines : nullptr));
    }
    PrintTable("Plain queries over processes, with the stamp index", stores, plain);
    PrintTable("With the summary tables", stores, derived);

    // Same lines both ways on the largest store (the loads' last digit may differ
    // only on a rounding tie).
    int differing = 0;
    for (const auto& [key, rows] : plainLines) {
        const auto& other = derivedLines[key];
        if (rows.size() != other.size()) {
            ++differing;
            continue;
        }
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].mid(0, 6) != other[i].mid(0, 6) || std::fabs(rows[i][6].toDouble() - other[i][6].toDouble()) > 1.5e-6)
                ++differing;
    }
    std::printf("\nreport lines on %s differing between the two ways: %d\n", qPrintable(big.label), differing);

    // What the summary tables cost: file size, and the time to write one segment
    // (8 rows) with and without their triggers, in a transaction rolled back.
    const qint64 sizeIndexed = QFileInfo(DataIn(FolderOf(dir, big, "indexed"))).size();
    const qint64 sizeDerived = QFileInfo(DataIn(FolderOf(dir, big, "derived"))).size();
    std::printf("store %s: %.1f MB with the index, %.1f MB with the summary tables (+%.1f MB, %.1f %%)\n",
                qPrintable(big.label), sizeIndexed / 1048576.0, sizeDerived / 1048576.0,
                (sizeDerived - sizeIndexed) / 1048576.0, 100.0 * (sizeDerived - sizeIndexed) / sizeIndexed);
    for (const char* variant : {"indexed", "derived"}) {
        sql::Database db;
        db.Open(DataIn(FolderOf(dir, big, variant)), false);
        sql::Statement ins = db.Prepare(QStringLiteral(
            "INSERT INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month,  day_of_week, "
            "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU )   VALUES "
            "( ?, 1, '2018-03-14 14:00:00', 168, 1032, 326, 4, 72, 30, 10, 12, 0, 25, 0.125 )"));
        std::vector<double> t;
        for (int rep = 0; rep < 41; ++rep) {
            db.Exec(QStringLiteral("BEGIN"));
            t.push_back(Ms([&] {
                for (int i = 0; i < 8; ++i) {
                    ins.Reset();
                    ins.Bind(1, QStringLiteral("Mail %1").arg(i));
                    ins.Run();
                }
            }));
            db.Exec(QStringLiteral("ROLLBACK"));
        }
        std::sort(t.begin(), t.end());
        std::printf("writing one segment (8 rows, before commit) on %s, %s: %.3f ms\n", qPrintable(big.label), variant,
                    t[t.size() / 2]);
    }
    return 0;
}
