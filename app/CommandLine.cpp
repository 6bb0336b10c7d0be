#include "app/CommandLine.h"

#include "app/Apv.h"
#include "app/MachineSharing.h"
#include "app/StandardOptions.h"
#include "platform/Clock.h"
#include "prefs/BPrefs.h"
#include "reports/HourwiseReports.h"
#include "reports/MachineSet.h"
#include "reports/ReadOnlyStore.h"
#include "reports/ReportExport.h"
#include "reports/RowExport.h"
#include "sampling/ActivityStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace hw {

namespace {

const char* const kCommands[] = {"report", "timeline", "export"};

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadArgument = 2;
constexpr int kPreparing = 3;

// How long a command waits, by default, for a program that keeps the store while
// it writes: a recording copy commits in milliseconds, a tool that rewrites the
// whole file may take seconds.
constexpr double kDefaultWaitSeconds = 10;
// The first look at a busy store is this short; a longer wait is announced first.
constexpr int kFirstLookMs = 500;

void PrintError(const QString& message)
{
    const QByteArray line = QStringLiteral("hourwright: %1\n").arg(message).toLocal8Bit();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

bool WriteOut(std::string_view bytes)
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Flushes standard output; a full disk or a closed pipe is a failure the caller
// must hear about, not a silent short file.
bool FinishOutput()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

QString DefaultStorePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QLatin1String(kDataFileName));
}

struct Parsed {
    QString command;
    int range = kToday;
    int typeFilter = 0;
    QString search;
    ExportFormat format = ExportFormat::Table;
    std::optional<QDate> from, to;
    QString store;
    std::optional<QDateTime> now;
    double waitSeconds = kDefaultWaitSeconds;
    QString machine; // empty: this machine, as without sharing
};

// Parses the arguments of one command; an error text on a bad argument.
std::optional<Parsed> Parse(const QStringList& args, QString* error, bool* help)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption rangeOpt(QStringLiteral("range"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption categoryOpt(QStringLiteral("category"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption searchOpt(QStringLiteral("search"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption formatOpt(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption fromOpt(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption storeOpt(QStringLiteral("store"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption nowOpt(QStringLiteral("now"), QString(), QStringLiteral("DATE-TIME"));
    const QCommandLineOption waitOpt(QStringLiteral("wait"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption machineOpt(QStringLiteral("machine"), QString(), QStringLiteral("NAME"));
    parser.addOptions({helpOpt, rangeOpt, categoryOpt, searchOpt, formatOpt, fromOpt, toOpt, storeOpt, nowOpt, waitOpt,
                       machineOpt});
    parser.addPositionalArgument(QStringLiteral("command"), QString());

    if (!parser.parse(args)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(helpOpt)) {
        *help = true;
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        *error = positional.isEmpty() ? QStringLiteral("no command given")
                                      : QStringLiteral("unexpected argument '%1'").arg(positional.value(1));
        return std::nullopt;
    }

    Parsed p;
    p.command = positional.first();
    const bool report = p.command == QLatin1String("report");
    const bool timeline = p.command == QLatin1String("timeline");
    const bool exportRows = p.command == QLatin1String("export");
    if (!report && !timeline && !exportRows) {
        *error = QStringLiteral("unknown command '%1' (try --help)").arg(p.command);
        return std::nullopt;
    }
    auto notFor = [&](const QCommandLineOption& o) {
        *error = QStringLiteral("--%1 does not apply to %2").arg(o.names().constLast(), p.command);
        return std::nullopt;
    };
    if (exportRows) {
        for (const auto* o : {&rangeOpt, &categoryOpt, &searchOpt, &nowOpt, &machineOpt})
            if (parser.isSet(*o))
                return notFor(*o);
    } else {
        for (const auto* o : {&fromOpt, &toOpt})
            if (parser.isSet(*o))
                return notFor(*o);
        if (timeline && parser.isSet(categoryOpt))
            return notFor(categoryOpt);
    }

    if (parser.isSet(rangeOpt)) {
        const auto r = RangeFromName(parser.value(rangeOpt));
        if (!r) {
            *error = QStringLiteral("unknown range '%1'; the ranges are %2")
                         .arg(parser.value(rangeOpt), RangeNames().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        p.range = *r;
    }
    if (parser.isSet(categoryOpt)) {
        const auto c = CategoryFilterFromName(parser.value(categoryOpt));
        if (!c) {
            *error = QStringLiteral("unknown category '%1'; the categories are %2")
                         .arg(parser.value(categoryOpt), CategoryFilterNames().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        p.typeFilter = *c;
    }
    p.search = parser.value(searchOpt);

    p.format = report ? ExportFormat::Table : ExportFormat::Csv;
    if (parser.isSet(formatOpt)) {
        const auto f = FormatFromName(parser.value(formatOpt));
        if (!f || (!report && *f == ExportFormat::Table)) {
            *error = QStringLiteral("unknown format '%1' for %2; use %3")
                         .arg(parser.value(formatOpt), p.command,
                              report ? QStringLiteral("table, csv or json") : QStringLiteral("csv or json"));
            return std::nullopt;
        }
        p.format = *f;
    }

    for (const auto& [opt, date] : {std::pair{&fromOpt, &p.from}, std::pair{&toOpt, &p.to}}) {
        if (!parser.isSet(*opt))
            continue;
        const QDate d = QDate::fromString(parser.value(*opt), Qt::ISODate);
        if (!d.isValid()) {
            *error = QStringLiteral("--%1 wants a date written YYYY-MM-DD, not '%2'")
                         .arg(opt->names().constFirst(), parser.value(*opt));
            return std::nullopt;
        }
        *date = d;
    }
    if (p.from && p.to && *p.from > *p.to) {
        *error = QStringLiteral("--from %1 is after --to %2").arg(p.from->toString(Qt::ISODate), p.to->toString(Qt::ISODate));
        return std::nullopt;
    }

    if (parser.isSet(nowOpt)) {
        const QDateTime t = QDateTime::fromString(parser.value(nowOpt), Qt::ISODate);
        if (!t.isValid()) {
            *error = QStringLiteral("--now wants a local time written YYYY-MM-DDTHH:MM:SS, not '%1'").arg(parser.value(nowOpt));
            return std::nullopt;
        }
        p.now = t;
    }
    if (parser.isSet(waitOpt)) {
        bool ok = false;
        const double seconds = parser.value(waitOpt).toDouble(&ok);
        if (!ok || !(seconds >= 0 && seconds <= 3600)) {
            *error = QStringLiteral("--wait wants a number of seconds from 0 to 3600, not '%1'").arg(parser.value(waitOpt));
            return std::nullopt;
        }
        p.waitSeconds = seconds;
    }
    p.store = parser.isSet(storeOpt) ? parser.value(storeOpt) : DefaultStorePath();
    p.machine = parser.value(machineOpt);
    if (parser.isSet(machineOpt) && p.machine.isEmpty()) {
        *error = QStringLiteral("--machine wants all, this or a machine's name");
        return std::nullopt;
    }
    return p;
}

QString WaitText(double seconds) { return QString::number(seconds, 'g', 4) + QStringLiteral(" s"); }

// The store's error that ended a read, in words that say what to do about it.
QString ReadFailure(const Parsed& p, const sql::Error& e)
{
    if (IsBusy(e))
        return QStringLiteral("the activity store %1 is busy: another program is writing it and did not let go "
                              "within %2; try again later, or wait longer with --wait")
            .arg(p.store, WaitText(p.waitSeconds));
    if (IsDamage(e))
        return QStringLiteral("the activity store %1 is damaged: %2").arg(p.store, e.message);
    return QStringLiteral("cannot read the activity store %1: %2").arg(p.store, e.message);
}

// Opens the store; a store that another program keeps busy past a first short look
// is announced, then waited for up to the rest of --wait.
std::unique_ptr<ReadOnlyStore> OpenStore(const Parsed& p, const Clock& clock, QString* error)
{
    const int waitMs = int(p.waitSeconds * 1000);
    bool busy = false;
    auto store = ReadOnlyStore::Open(p.store, clock, error, std::min(waitMs, kFirstLookMs), &busy);
    if (!store && busy && waitMs > kFirstLookMs) {
        PrintError(QStringLiteral("the activity store %1 is busy: another program is writing it; waiting up to %2")
                       .arg(p.store, WaitText(p.waitSeconds)));
        store = ReadOnlyStore::Open(p.store, clock, error, waitMs - kFirstLookMs, &busy);
    }
    if (store) {
        // The reports' own reads wait as long as the open may have.
        store->Db().Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
        return store;
    }
    if (busy)
        *error = ReadFailure(p, sql::Error{5, QString()});
    return nullptr;
}

// A range whose answer would scan years of rows that have no summary yet: what the
// store says of the build, in words. The figure comes from the store itself, which
// the running copy's build keeps up to date.
QString PreparingFailure(ReadOnlyStore& store, int range)
{
    const bool started = store.Db().TableNames().contains(QStringLiteral("hw_report_state"));
    if (!started)
        return QStringLiteral("the report of %1 is not prepared yet on this store of an older version: start "
                              "Hourwright once and it prepares it while it runs (today and the recent weeks "
                              "answer now)")
            .arg(RangeName(range));
    return QStringLiteral("the report of %1 is still being prepared by the running Hourwright (%2 % done); "
                          "today and the recent weeks answer now, try this range again later")
        .arg(RangeName(range))
        .arg(int(store.Reports().PreparedShare() * 100));
}

// Reads the sharing settings kept beside the store and chooses the machines of
// --machine; prints why not and gives false when it cannot.
bool ChooseMachines(const Parsed& p, MachineSet& set, HourwiseReports& reports)
{
    PrefsEnv env;
    env.folder = QFileInfo(p.store).absolutePath();
    BPrefs prefs(env);
    const SharingSettings s = ReadSharingSettings(prefs);
    if (!s.enabled || s.folder.isEmpty()) {
        if (p.machine == QLatin1String("this"))
            return true;
        PrintError(QStringLiteral("--machine %1: sharing with your other machines is off (File > Share with My Other "
                                  "Machines... in the window)")
                       .arg(p.machine));
        return false;
    }
    if (p.machine == QLatin1String("this"))
        return true;
    set.SetFolder(s.folder, s.id, s.name);
    set.SetCheckRecord(QDir(env.folder).filePath(QLatin1String(kCheckedSnapshotsFile)));
    set.Scan();
    QString error;
    const auto choice = set.Resolve(p.machine, &error);
    if (!choice) {
        PrintError(QStringLiteral("--machine: %1").arg(error));
        return false;
    }
    set.SetChoice(*choice);
    reports.SetMachines(&set);
    if (set.Merging()) {
        if (!set.FolderError().isEmpty())
            PrintError(set.FolderError());
        for (const SkippedFile& f : set.Skipped())
            PrintError(QStringLiteral("not counted: %1 (%2)").arg(f.fileName, f.reason));
    }
    return true;
}

} // namespace

bool IsCommandLine(int argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return false;
    const char* first = argv[1];
    for (const char* c : kCommands)
        if (std::strcmp(first, c) == 0)
            return true;
    return std::strcmp(first, "help") == 0;
}

int RunCommandLine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Apv::AppName());
    QCoreApplication::setApplicationVersion(Apv::VersionString());

    QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("help")) {
        std::fputs(HelpText(), stdout);
        return FinishOutput() ? kDone : kFailed;
    }
    QString error;
    bool help = false;
    const auto parsed = Parse(args, &error, &help);
    if (help) {
        std::fputs(HelpText(), stdout);
        return FinishOutput() ? kDone : kFailed;
    }
    if (!parsed) {
        PrintError(error);
        return kBadArgument;
    }
    const Parsed& p = *parsed;

    SystemClock systemClock;
    FakeClock fixedClock(p.now.value_or(QDateTime()));
    const Clock& clock = p.now ? static_cast<const Clock&>(fixedClock) : systemClock;

    // Stamps name days of years 1 to 9999: a period wholly before them holds no row
    // and has no dates to show; saying so beats an empty report of nothing.
    if (p.command != QLatin1String("export")) {
        const QDate today = clock.Now().date();
        if (const auto period = PeriodOf(p.range, today); period && !PeriodCanHoldRows(*period)) {
            PrintError(QStringLiteral("there is no %1 as of %2: it would lie before %3, the first day a store can hold")
                           .arg(RangeName(p.range), today.toString(Qt::ISODate), FirstStampDay().toString(Qt::ISODate)));
            return kBadArgument;
        }
    }

    const auto store = OpenStore(p, clock, &error);
    if (!store) {
        PrintError(error);
        return kFailed;
    }

    MachineSet machines(clock);
    if (!p.machine.isEmpty() && !ChooseMachines(p, machines, store->Reports()))
        return kBadArgument;

    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    bool written = true;
    if (p.command == QLatin1String("report")) {
        const ReportRun run = RunReport(store->Reports(), p.range, p.typeFilter, p.search);
        // A report cut short by the store is no report: nothing is printed.
        if (run.error) {
            PrintError(ReadFailure(p, run.error));
            return kFailed;
        }
        if (store->Reports().ApplicationPreparing()) {
            PrintError(PreparingFailure(*store, p.range));
            return kPreparing;
        }
        const QByteArray bytes = FormatReport(run, p.format);
        written = WriteOut(std::string_view(bytes.constData(), size_t(bytes.size())));
    } else if (p.command == QLatin1String("timeline")) {
        const TimelineRun run = RunTimeline(store->Reports(), p.range, p.search);
        if (run.error) {
            PrintError(ReadFailure(p, run.error));
            return kFailed;
        }
        if (store->Reports().TimelinePreparing()) {
            PrintError(PreparingFailure(*store, p.range));
            return kPreparing;
        }
        const QByteArray bytes = FormatTimeline(run, p.format);
        written = WriteOut(std::string_view(bytes.constData(), size_t(bytes.size())));
    } else {
        RowExportOptions options;
        options.from = p.from;
        options.to = p.to;
        options.format = p.format;
        qint64 rows = 0;
        sql::Error readError;
        if (!ExportRows(store->Db(), options, WriteOut, &rows, &error, &readError)) {
            if (readError)
                PrintError(QStringLiteral("export failed: %1").arg(ReadFailure(p, readError)));
            else
                PrintError(error == QLatin1String("the output was closed") ? QStringLiteral("cannot write the output")
                                                                            : QStringLiteral("export failed: %1").arg(error));
            return kFailed;
        }
    }
    if (!written || !FinishOutput()) {
        PrintError(QStringLiteral("cannot write the output"));
        return kFailed;
    }
    return kDone;
}

} // namespace hw
