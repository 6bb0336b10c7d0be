// Times the read-only commands as a user runs them, process start included, on the
// generated stores of bench_reports: `export` of everything (rows per second and
// peak resident memory, against an export of one month, to show that memory does
// not grow with the store) and `report`/`timeline` of a year.
//
//   bench_cli [--store FILE]... [--binary PATH] [--runs N]
// Without --store it takes the summary-table stores that bench_reports leaves in
// its store folder (ten years and one year, whichever exist).

#include "platform/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The generated stores end on this day; the ranges are computed as of then.
const char kNow[] = "2018-03-14T14:02:30";

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user + system: what the work costs on a machine of its own
    long maxRssKb = 0;
    int status = -1;
};

// Runs the program with standard output to /dev/null and returns its wall time and
// its own peak resident set.
Run Execute(const QString& binary, const QStringList& args)
{
    std::vector<QByteArray> storage{QFile::encodeName(binary)};
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.maxRssKb = usage.ru_maxrss;
        r.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
            + usage.ru_stime.tv_usec / 1e6;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}

Run Median(const QString& binary, const QStringList& args, int runs)
{
    std::vector<Run> all;
    Execute(binary, args); // warm the page cache
    for (int i = 0; i < runs; ++i)
        all.push_back(Execute(binary, args));
    std::sort(all.begin(), all.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run m = all[all.size() / 2];
    for (const Run& r : all)
        m.maxRssKb = std::max(m.maxRssKb, r.maxRssKb);
    for (const Run& r : all)
        if (r.status != 0)
            m.status = r.status;
    return m;
}

qint64 CountRows(const QString& store, const QString& where = QString())
{
    hw::sql::Database db;
    if (db.OpenReadOnly(store))
        return -1;
    hw::sql::Statement st = db.Prepare(QStringLiteral("SELECT COUNT(*) FROM processes") + where);
    return st.Next() ? st.Int(0) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString binary = QStringLiteral(HW_BINARY);
    QStringList stores;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--store"))
            stores << args[++i];
        else if (args[i] == QLatin1String("--binary"))
            binary = args[++i];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[++i].toInt());
    }
    if (stores.isEmpty()) {
        for (const char* days : {"3653", "365"}) {
            const QString s = QStringLiteral(HW_BENCH_STORE_DIR "/derived-%1d/Hourwright Data").arg(QLatin1String(days));
            if (QFileInfo::exists(s))
                stores << s;
        }
    }
    if (stores.isEmpty()) {
        std::fprintf(stderr, "no store: run bench_reports first (it generates them) or pass --store FILE\n");
        return 1;
    }

    std::printf("%s, median of %d runs after one warm-up, process start included; wall time\n"
                "depends on what else the machine runs, cpu time (user + system) much less\n",
                qPrintable(binary), runs);
    for (const QString& store : stores) {
        const qint64 rows = CountRows(store);
        const QString monthWhere = QStringLiteral(" WHERE stamp >= '2018-02-01 00:00:00' AND stamp < '2018-03-01 00:00:00'");
        const qint64 monthRows = CountRows(store, monthWhere);
        std::printf("\nstore %s: %lld rows, %.0f MB\n", qPrintable(store), rows, QFileInfo(store).size() / 1e6);
        const QStringList common{QStringLiteral("--store"), store};

        const Run all = Median(binary, QStringList{"export"} + common, runs);
        const Run allJson = Median(binary, QStringList{"export", "--format", "json"} + common, runs);
        const Run month = Median(binary, QStringList{"export", "--from", "2018-02-01", "--to", "2018-02-28"} + common, runs);
        auto line = [&](const char* what, const Run& r, qint64 n) {
            std::printf("%-26s %7.2f s wall %9.0f rows/s | %6.2f s cpu %9.0f rows/s | peak RSS %6.1f MB%s\n", what,
                        r.seconds, n / r.seconds, r.cpuSeconds, n / std::max(1e-9, r.cpuSeconds),
                        r.maxRssKb / 1024.0, r.status ? "  FAILED" : "");
        };
        line("export csv, all rows", all, rows);
        line("export json, all rows", allJson, rows);
        line("export csv, one month", month, monthRows);
        std::printf("memory ratio all / month:  %.2f\n", double(all.maxRssKb) / std::max(1L, month.maxRssKb));

        for (const QStringList& cmd :
             {QStringList{"report", "--range", "this-year"}, QStringList{"report", "--range", "last-year"},
              QStringList{"report", "--range", "weekdays", "--format", "json"},
              QStringList{"report", "--range", "this-year", "--search", "thunder"},
              QStringList{"timeline", "--range", "this-year"}, QStringList{"timeline", "--range", "weekends"}}) {
            const Run r = Median(binary, cmd + common + QStringList{"--now", kNow}, std::max(runs, 5));
            std::printf("%-44s %7.0f ms wall %6.0f ms cpu  peak RSS %6.1f MB%s\n", qPrintable(cmd.join(' ')),
                        r.seconds * 1000, r.cpuSeconds * 1000, r.maxRssKb / 1024.0, r.status ? "  FAILED" : "");
        }
    }
    return 0;
}
