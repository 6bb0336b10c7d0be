// The read-only commands run as the real program on a seeded store: what they print
// parses, equals what the report code computes, survives odd names, and leaves the
// store and a recording copy alone.

#include "platform/ProcessProbe.h"
#include "app/MachineSharing.h"
#include "platform/PrivateFile.h"
#include "platform/StoreSnapshot.h"
#include "prefs/BPrefs.h"
#include "reports/MachineSet.h"
#include "reports/DerivedTables.h"
#include "reports/ReadOnlyStore.h"
#include "reports/ReportExport.h"
#include "reports/RowExport.h"
#include "reports/ReportFixture.h"
#include "sampling/ActivityStore.h"
#include "support/ProcessRunner.h"
#include "support/DamagedStore.h"
#include "support/StoreReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace hw::test {
namespace {

const QDateTime kNow(QDate(2008, 3, 12), QTime(14, 2, 30)); // a Wednesday
const QString kNowArg = QStringLiteral("2008-03-12T14:02:30");

struct CliResult {
    int status = -1;
    QByteArray out;
    QString err;
};

CliResult RunCli(const QString& configDir, const QStringList& args, const QStringList& env = {}, int timeoutMs = 60000)
{
    ProcessRunner p(QStringLiteral(HW_BINARY), configDir,
                    QStringList{QStringLiteral("DISPLAY="), QStringLiteral("WAYLAND_DISPLAY=")} + env);
    p.SeparateChannels();
    CliResult r;
    if (!p.Start(args))
        return r;
    // Read as it comes: a large export must not stall on a full pipe.
    QElapsedTimer t;
    t.start();
    while (p.IsRunning() && t.elapsed() < timeoutMs) {
        p.WaitForFinished(50);
        r.out += p.StandardOutput();
    }
    r.out += p.StandardOutput();
    r.err = p.StandardError();
    if (!p.IsRunning() && p.ExitStatus() == QProcess::NormalExit)
        r.status = p.ExitCode();
    return r;
}

// RFC 4180: fields separated by commas, quoted fields may hold commas, doubled
// quotes and line breaks.
QList<QStringList> ReadCsv(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r')) {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty())
        rows << (row << field);
    return rows;
}

QByteArray FileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Names that a careless writer or reader would break.
const QString kComma = QStringLiteral("Comma, Inc.");
const QString kQuote = QStringLiteral("Say \"hi\"");
const QString kNewline = QStringLiteral("Two\nLines");
const QString kUnicode = QStringLiteral("Ünïcødé 東京 Ωmega");
const QString kApostrophe = QStringLiteral("it's");
const QString kFormula = QStringLiteral("=HYPERLINK(\"x\")");

class CommandLineTest : public ReportFixture {
protected:
    CommandLineTest() : ReportFixture(kNow) {}

    void SetUp() override
    {
        // Now is Wednesday 12 March 2008.
        const QList<QPair<QString, QDateTime>> places{
            {QStringLiteral("Mail"), kNow.addSecs(-3600)},      // today
            {QStringLiteral("Mail"), kNow.addDays(-1)},         // yesterday
            {QStringLiteral("Editor"), kNow.addSecs(-7200)},    // today
            {kComma, kNow.addDays(-2)},                         // Monday of this week
            {kQuote, kNow.addDays(-5)},                         // Friday of last week
            {kNewline, kNow.addDays(-3)},                       // Sunday of this week
            {kUnicode, kNow.addDays(-11)},                      // Saturday 1 March
            {kApostrophe, kNow.addDays(-15)},                   // last month
            {kFormula, kNow.addDays(-30)},                      // last month
            {QStringLiteral("Games R Us"), kNow.addDays(-400)}, // last year
            {QStringLiteral("Hidden"), kNow.addSecs(-600)},     // today, but ignored
            {QStringLiteral("Editor"), kNow.addDays(-4)},       // Saturday of last week
        };
        int i = 0;
        for (const auto& [name, when] : places) {
            ++i;
            StoredRow r;
            r.app = name;
            r.stamp = QDateTime(when.date(), QTime(when.time().hour(), when.time().minute() / 5 * 5));
            r.active = 100 + 37 * i;
            r.user = 80 + 29 * i;
            r.mouse = 10 + 7 * i;
            r.keyboard = 20 + 3 * i;
            r.other = i % 3;
            r.cpu = 0.013 * i + 0.1 / 3;
            Insert(r);
            r.stamp = r.stamp.addSecs(300);
            r.active += 11;
            r.cpu /= 3;
            Insert(r);
        }
        reports->SetAppType(QStringLiteral("Games R Us"), 7);
        reports->SetAppType(QStringLiteral("Editor"), 2);
        reports->SetAppType(kComma, 1);
        reports->SetAppType(QStringLiteral("Hidden"), -1);
    }

    QString Config() const { return dir.path(); }
    QString StorePath() const { return QDir(dir.path()).filePath(QLatin1String(kDataFileName)); }

    // The report code's own answer, read-only as the command reads it.
    ReportRun Expected(int range, int typeFilter = 0, const QString& search = QString())
    {
        QString error;
        auto store = ReadOnlyStore::Open(StorePath(), clock, &error);
        EXPECT_TRUE(store) << error.toStdString();
        return store ? RunReport(store->Reports(), range, typeFilter, search) : ReportRun{};
    }

    void CheckReport(int range, int typeFilter, const QString& search)
    {
        SCOPED_TRACE(RangeName(range).toStdString() + " " + CategoryName(typeFilter).toStdString() + " '"
                     + search.toStdString() + "'");
        const ReportRun want = Expected(range, typeFilter, search);
        QStringList args{QStringLiteral("report"), QStringLiteral("--range"), RangeName(range),
                         QStringLiteral("--category"), CategoryName(typeFilter), QStringLiteral("--now"), kNowArg};
        if (!search.isEmpty())
            args << QStringLiteral("--search") << search;

        const CliResult csv = RunCli(Config(), args + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
        ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
        const QList<QStringList> rows = ReadCsv(csv.out);
        ASSERT_EQ(rows.size(), want.lines.size() + 2);
        EXPECT_EQ(rows[0].value(0), QStringLiteral("line"));
        EXPECT_EQ(rows[0].size(), 11);
        auto checkCsv = [](const QStringList& row, const AppStats& s) {
            ASSERT_EQ(row.size(), 11);
            const qint64 ints[] = {s.ActiveSeconds, s.ActiveUser, s.ActiveMouse, s.ActiveKeyboard, s.ActiveOther};
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(row[2 + c].toLongLong(), ints[c]) << "column " << 2 + c;
            const double fractions[] = {ShareOf(s.ActiveMouse, s.ActiveUser), ShareOf(s.ActiveKeyboard, s.ActiveUser),
                                        ShareOf(s.ActiveOther, s.ActiveUser), s.ActiveCPU};
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(row[7 + c].toDouble(), fractions[c]) << "column " << 7 + c;
        };
        for (int i = 0; i < want.lines.size(); ++i) {
            const QStringList& row = rows[1 + i];
            if (i > 0)
                EXPECT_GE(rows[i].value(2).toLongLong(), row.value(2).toLongLong()) << "longest active time first";
            EXPECT_EQ(row[0], QStringLiteral("application"));
            const QString name = want.lines[i].Name;
            EXPECT_EQ(row[1], name == kFormula ? QLatin1Char('\'') + name : name);
            checkCsv(row, want.lines[i]);
        }
        EXPECT_EQ(rows.last().value(0), QStringLiteral("totals"));
        checkCsv(rows.last(), want.totals);

        const CliResult json = RunCli(Config(), args + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        ASSERT_EQ(json.status, 0) << json.err.toStdString();
        QJsonParseError perr;
        const QJsonObject o = QJsonDocument::fromJson(json.out, &perr).object();
        ASSERT_EQ(perr.error, QJsonParseError::NoError) << perr.errorString().toStdString();
        EXPECT_EQ(o.value(QStringLiteral("range")).toString(), RangeName(range));
        const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
        ASSERT_EQ(lines.size(), want.lines.size());
        auto checkJson = [](const QJsonObject& l, const AppStats& s) {
            EXPECT_EQ(l.value(QStringLiteral("active_seconds")).toInteger(), s.ActiveSeconds);
            EXPECT_EQ(l.value(QStringLiteral("user_seconds")).toInteger(), s.ActiveUser);
            EXPECT_EQ(l.value(QStringLiteral("mouse_seconds")).toInteger(), s.ActiveMouse);
            EXPECT_EQ(l.value(QStringLiteral("keyboard_seconds")).toInteger(), s.ActiveKeyboard);
            EXPECT_EQ(l.value(QStringLiteral("other_seconds")).toInteger(), s.ActiveOther);
            EXPECT_EQ(l.value(QStringLiteral("mouse_share")).toDouble(), ShareOf(s.ActiveMouse, s.ActiveUser));
            EXPECT_EQ(l.value(QStringLiteral("cpu")).toDouble(), s.ActiveCPU);
        };
        for (int i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines[i].toObject();
            EXPECT_EQ(l.value(QStringLiteral("application")).toString(), want.lines[i].Name);
            checkJson(l, want.lines[i]);
        }
        checkJson(o.value(QStringLiteral("totals")).toObject(), want.totals);
        const auto period = PeriodOf(range, kNow.date());
        if (period) {
            const QJsonObject p = o.value(QStringLiteral("period")).toObject();
            EXPECT_EQ(p.value(QStringLiteral("first")).toString(), period->first.toString(Qt::ISODate));
            EXPECT_EQ(p.value(QStringLiteral("last")).toString(), period->next.addDays(-1).toString(Qt::ISODate));
        } else {
            EXPECT_TRUE(o.value(QStringLiteral("period")).isNull());
        }
    }
};

TEST_F(CommandLineTest, ReportEqualsTheReportCodeForEveryRangeInBothFormats)
{
    QSet<QString> seen;
    for (int range = 1; range <= 17; ++range) {
        // The read-only store lists what the window's report lists.
        QMap<QString, AppStats> window;
        for (const AppStats& s : reports->ListedLines(range, 0, QString()))
            window.insert(s.Name, s);
        const ReportRun readOnly = Expected(range);
        ASSERT_EQ(readOnly.lines.size(), window.size());
        for (const AppStats& s : readOnly.lines) {
            EXPECT_EQ(s.ActiveSeconds, window.value(s.Name).ActiveSeconds) << s.Name.toStdString();
            EXPECT_EQ(s.ActiveCPU, window.value(s.Name).ActiveCPU) << s.Name.toStdString();
        }
        CheckReport(range, 0, QString());
        for (const AppStats& s : Expected(range).lines)
            seen << s.Name;
    }
    // Every odd name made it through some range, and the ignored one through none.
    for (const QString& n : {kComma, kQuote, kNewline, kUnicode, kApostrophe, kFormula})
        EXPECT_TRUE(seen.contains(n)) << n.toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("Hidden")));
}

TEST_F(CommandLineTest, ReportFollowsCategoryAndSearchAndTheSummaryTables)
{
    CheckReport(kThisYear, 2, QString());                   // professional: Editor
    CheckReport(kLastYear, 7, QString());                   // games
    CheckReport(kThisYear, 0, QStringLiteral("'"));         // it's
    CheckReport(kThisYear, 0, QStringLiteral("c_mm"));      // LIKE wildcard, as the window
    CheckReport(kThisMonth, 0, QStringLiteral("東京"));

    // Once a recording copy has made the summary tables complete, the reports read
    // them; the figures stay the same.
    DerivedTables tables(mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
    ASSERT_TRUE(tables.Prepare());
    while (tables.Step(1000)) {
    }
    ASSERT_TRUE(tables.Ready());
    {
        QString error;
        auto store = ReadOnlyStore::Open(StorePath(), clock, &error);
        ASSERT_TRUE(store);
        EXPECT_TRUE(store->UsesSummaryTables());
    }
    for (int range : {kThisMonth, kLastMonth, kThisYear, kLastYear, kWeekdays, kWeekends, kSaturdays})
        CheckReport(range, 0, QString());
}

TEST_F(CommandLineTest, TableIsAlignedWithTheWindowsDisplayForms)
{
    const ReportRun want = Expected(kThisWeek);
    const CliResult r = RunCli(Config(), {QStringLiteral("report"), QStringLiteral("--range"), QStringLiteral("this-week"),
                                          QStringLiteral("--now"), kNowArg});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), QStringLiteral("This Week (2008-03-09 to 2008-03-15), All Applications"));
    // Caption, heading, rule, one line per application, rule, totals.
    ASSERT_EQ(lines.size(), want.lines.size() + 5);
    const AppStats& top = want.lines.first();
    EXPECT_TRUE(lines[3].endsWith(DisplayPercent(top.ActiveCPU))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("  ") + DisplayDuration(top.ActiveSeconds) + QStringLiteral("  ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Totals:")));
    EXPECT_TRUE(lines.last().contains(DisplayDuration(want.totals.ActiveSeconds)));
    // Every line ends at the same column; the line break inside a name is not obeyed.
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), lines[1].size()) << lines[i].toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Two\uFFFDLines").toUtf8()));

    // Wide letters take two columns of a terminal: that line has two characters fewer.
    const CliResult month = RunCli(Config(), {QStringLiteral("report"), QStringLiteral("--range"),
                                              QStringLiteral("this-month"), QStringLiteral("--now"), kNowArg});
    const QStringList monthLines = QString::fromUtf8(month.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto wide = std::find_if(monthLines.begin(), monthLines.end(), [](const QString& l) { return l.startsWith(kUnicode); });
    ASSERT_NE(wide, monthLines.end());
    EXPECT_EQ(wide->size(), monthLines[1].size() - 2);
    EXPECT_EQ(DisplayDuration(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(DisplayDuration(360000), QStringLiteral("100:00:00"));
    EXPECT_EQ(DisplayPercent(0.25), QStringLiteral("25.0%"));
}

// A name of megabytes, written by another program: the table shows it capped like
// a recorded name instead of padding every line to its length; CSV and JSON keep it.
TEST_F(CommandLineTest, AHugeNameIsCappedInTheTableAndWholeInCsvAndJson)
{
    const QString huge = QStringLiteral("Huge") + QString(2 * 1024 * 1024, QLatin1Char('h'));
    StoredRow r;
    r.app = huge;
    r.stamp = QDateTime(kNow.date(), QTime(9, 0));
    r.active = 50;
    r.user = 40;
    Insert(r);
    const QStringList today{QStringLiteral("report"), QStringLiteral("--now"), kNowArg};
    const CliResult table = RunCli(Config(), today);
    ASSERT_EQ(table.status, 0) << table.err.toStdString();
    const QStringList lines = QString::fromUtf8(table.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        EXPECT_LE(line.size(), kMaxAppNameLength + 80) << line.left(60).toStdString();
    EXPECT_TRUE(table.out.contains((QStringLiteral("Huge") + QString(kMaxAppNameLength - 4, QLatin1Char('h'))).toUtf8()));

    const CliResult csv = RunCli(Config(), today + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_EQ(csv.status, 0);
    EXPECT_TRUE(csv.out.contains(huge.toUtf8()));
    const CliResult json = RunCli(Config(), today + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0);
    EXPECT_TRUE(json.out.contains(huge.toUtf8()));
}

TEST_F(CommandLineTest, TimelineHoldsTheViewsSeriesWithLabels)
{
    struct Case {
        int range;
        int points;
        QString firstLabel;
    };
    const Case cases[] = {
        {kToday, 288, QStringLiteral("2008-03-12 00:00")},
        {kThisWeek, 336, QStringLiteral("2008-03-09 00:00")},
        {kWeekdays, 240, QStringLiteral("Mon 00:00")},
        {kWeekends, 96, QStringLiteral("Sat 00:00")},
        {kLastMonth, 29 * 24, QStringLiteral("2008-02-01 00:00")},
        {kThisYear, 366, QStringLiteral("2008-01-01")},
        {kMondays, 288, QStringLiteral("00:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RangeName(c.range).toStdString());
        QString error;
        auto store = ReadOnlyStore::Open(StorePath(), clock, &error);
        ASSERT_TRUE(store);
        const TimelineRun want = RunTimeline(store->Reports(), c.range, QString());
        ASSERT_EQ(want.points.size(), c.points);
        const QStringList args{QStringLiteral("timeline"), QStringLiteral("--range"), RangeName(c.range),
                               QStringLiteral("--now"), kNowArg};
        const CliResult csv = RunCli(Config(), args);
        ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
        const QList<QStringList> rows = ReadCsv(csv.out);
        ASSERT_EQ(rows.size(), c.points + 1);
        EXPECT_EQ(rows[0], (QStringList{"bucket", "label", "user_activity", "mouse", "keyboard", "cpu"}));
        EXPECT_EQ(rows[1][1], c.firstLabel);
        double nonZero = 0;
        for (int i = 0; i < c.points; ++i) {
            const TimelinePoint& p = want.points[i];
            EXPECT_EQ(rows[i + 1][0].toInt(), p.bucket);
            EXPECT_EQ(rows[i + 1][2].toDouble(), p.user);
            EXPECT_EQ(rows[i + 1][3].toDouble(), p.mouse);
            EXPECT_EQ(rows[i + 1][4].toDouble(), p.keyboard);
            EXPECT_EQ(rows[i + 1][5].toDouble(), p.cpu);
            nonZero += p.user;
        }
        EXPECT_GT(nonZero, 0.0);

        const CliResult json = RunCli(Config(), args + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        ASSERT_EQ(json.status, 0);
        const QJsonArray points = QJsonDocument::fromJson(json.out).object().value(QStringLiteral("points")).toArray();
        ASSERT_EQ(points.size(), c.points);
        for (int i = 0; i < c.points; ++i) {
            const QJsonObject p = points[i].toObject();
            EXPECT_EQ(p.value(QStringLiteral("label")).toString(), want.points[i].label);
            EXPECT_EQ(p.value(QStringLiteral("user_activity")).toDouble(), want.points[i].user);
            EXPECT_EQ(p.value(QStringLiteral("cpu")).toDouble(), want.points[i].cpu);
        }
    }
}

TEST_F(CommandLineTest, ExportStreamsEveryRowInStampOrderWithItsCategory)
{
    StoreReader db(StorePath());
    const qint64 total = db.Count(QStringLiteral("SELECT COUNT(*) FROM processes"));

    const CliResult csv = RunCli(Config(), {QStringLiteral("export")});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QList<QStringList> rows = ReadCsv(csv.out);
    ASSERT_EQ(rows.size(), total + 1);
    EXPECT_EQ(rows[0].join(','), QStringLiteral("stamp,app,app_id,category,seg_of_day,seg_of_week,hour_of_month,"
                                                "day_of_week,day_of_year,user_id,secsActive,secsKeyb,secsMous,"
                                                "secsOthr,secsUser,averageCPU"));
    QSet<QString> names;
    for (int i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 16);
        if (i > 1)
            EXPECT_LE(rows[i - 1][0], rows[i][0]);
        names << rows[i][1];
        const QString category = rows[i][1] == QLatin1String("Editor")   ? QStringLiteral("professional")
                                 : rows[i][1] == QLatin1String("Hidden") ? QStringLiteral("ignored")
                                 : rows[i][1] == kComma                  ? QStringLiteral("office")
                                 : rows[i][1] == QLatin1String("Games R Us") ? QStringLiteral("games")
                                                                          : QStringLiteral("general");
        EXPECT_EQ(rows[i][3], category) << rows[i][1].toStdString();
    }
    for (const QString& n : {kComma, kQuote, kNewline, kUnicode, kApostrophe})
        EXPECT_TRUE(names.contains(n)) << n.toStdString();
    EXPECT_TRUE(names.contains(QLatin1Char('\'') + kFormula));

    // The same rows as JSON, compared field by field with the store.
    const CliResult json = RunCli(Config(), {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(json.status, 0);
    QJsonParseError perr;
    const QJsonArray arr = QJsonDocument::fromJson(json.out, &perr).array();
    ASSERT_EQ(perr.error, QJsonParseError::NoError) << perr.errorString().toStdString();
    ASSERT_EQ(arr.size(), total);
    sql::Statement st = db.Db().Prepare(QStringLiteral(
        "SELECT stamp, app, secsActive, secsUser, averageCPU FROM processes ORDER BY stamp, rowid"));
    for (const QJsonValue& v : arr) {
        ASSERT_TRUE(st.Next());
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o.value(QStringLiteral("stamp")).toString(), st.Text(0));
        EXPECT_EQ(o.value(QStringLiteral("app")).toString(), st.Text(1));
        EXPECT_EQ(o.value(QStringLiteral("secsActive")).toInteger(), st.Int(2));
        EXPECT_EQ(o.value(QStringLiteral("secsUser")).toInteger(), st.Int(3));
        EXPECT_EQ(o.value(QStringLiteral("averageCPU")).toDouble(), st.Double(4));
    }

    // --from and --to take whole days, both included.
    const CliResult part = RunCli(Config(), {QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("2008-03-07"),
                                             QStringLiteral("--to"), QStringLiteral("2008-03-11")});
    ASSERT_EQ(part.status, 0);
    const qint64 inDays = db.Count(QStringLiteral(
        "SELECT COUNT(*) FROM processes WHERE stamp >= '2008-03-07 00:00:00' AND stamp < '2008-03-12 00:00:00'"));
    EXPECT_GT(inDays, 0);
    EXPECT_EQ(ReadCsv(part.out).size(), inDays + 1);
}

TEST_F(CommandLineTest, ExportBatchesGiveTheSameRowsAsOneRead)
{
    // Rows with equal stamps straddle the batch edges: none is lost or repeated.
    QString error;
    auto store = ReadOnlyStore::Open(StorePath(), clock, &error);
    ASSERT_TRUE(store);
    for (int i = 0; i < 5; ++i)
        Insert({QStringLiteral("Same %1").arg(i), kNow.addDays(-6), 10, 5, 1, 1, 0, 0.5});
    EnsureReportIndexes(mgr->Db);
    std::string whole, batched;
    RowExportOptions o;
    o.batchRows = 1 << 30;
    qint64 rows = 0;
    ASSERT_TRUE(ExportRows(store->Db(), o, [&](std::string_view s) { whole.append(s); return true; }, &rows, &error));
    for (int batch : {1, 2, 3, 7}) {
        batched.clear();
        o.batchRows = batch;
        qint64 n = 0;
        ASSERT_TRUE(ExportRows(store->Db(), o, [&](std::string_view s) { batched.append(s); return true; }, &n, &error));
        EXPECT_EQ(n, rows);
        EXPECT_EQ(batched, whole) << "batch " << batch;
    }
    // A period in batches: whole days, both ends included, as the SQL says.
    o.from = QDate(2008, 3, 6);
    o.to = QDate(2008, 3, 10);
    o.batchRows = 2;
    batched.clear();
    ASSERT_TRUE(ExportRows(store->Db(), o, [&](std::string_view s) { batched.append(s); return true; }, &rows, &error));
    StoreReader db(StorePath());
    const qint64 want = db.Count(QStringLiteral(
        "SELECT COUNT(*) FROM processes WHERE stamp >= '2008-03-06 00:00:00' AND stamp < '2008-03-11 00:00:00'"));
    EXPECT_GT(want, 5);
    EXPECT_EQ(rows, want);
    EXPECT_EQ(ReadCsv(QByteArray::fromStdString(batched)).size(), want + 1);
}

TEST_F(CommandLineTest, CommandsLeaveTheStoreAndARecordingCopyAlone)
{
    // Enough rows that the export takes a while, written as the recording copy
    // (this fixture's module, which holds the write lock) would.
    {
        sql::Transaction t(mgr->Db);
        for (int i = 0; i < 60000; ++i)
            Insert({QStringLiteral("Bulk %1").arg(i % 40), kNow.addDays(-300).addSecs(300 * (i / 8)), 60, 50, 10, 10, 0, 0.05});
        ASSERT_FALSE(t.Commit());
    }
    EnsureReportIndexes(mgr->Db);
    QStringList before = QDir(Config()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray hash = FileHash(StorePath());

    ProcessRunner exporter(QStringLiteral(HW_BINARY), Config(), {QStringLiteral("DISPLAY=")});
    exporter.SeparateChannels();
    ASSERT_TRUE(exporter.Start({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json")}));
    // Meanwhile the recording copy keeps writing; none of its writes may fail. First
    // nobody reads the output, like a pager whose user stepped away: the exporter
    // soon waits on a full pipe, and must not hold the store while it waits.
    auto write = [this] {
        return mgr->DbWriteMutex(QStringLiteral("INSERT INTO launchStats ( stamp, action ) VALUES ( CURRENT_TIMESTAMP, 0 )"));
    };
    int writes = 0;
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(25);
        const sql::Error e = write();
        EXPECT_FALSE(e) << "unread output: " << e.Text().toStdString();
        ++writes;
    }
    QByteArray out;
    while (exporter.IsRunning()) {
        out += exporter.StandardOutput();
        const sql::Error e = write();
        EXPECT_FALSE(e) << e.Text().toStdString();
        ++writes;
        exporter.WaitForFinished(5);
    }
    out += exporter.StandardOutput();
    EXPECT_EQ(exporter.ExitCode(), 0) << exporter.StandardError().toStdString();
    EXPECT_GT(writes, 0);
    QJsonParseError perr;
    EXPECT_GE(QJsonDocument::fromJson(out, &perr).array().size(), 60000);
    EXPECT_EQ(perr.error, QJsonParseError::NoError);

    // Without the recording copy's writes, the bytes stay exactly as they were.
    const QByteArray hash2 = FileHash(StorePath());
    for (const QStringList& args : {QStringList{"report", "--range", "last-year", "--format", "json"},
                                    QStringList{"timeline", "--range", "this-year"}, QStringList{"export"}}) {
        const CliResult r = RunCli(Config(), args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(FileHash(StorePath()), hash2);
    EXPECT_NE(hash, QByteArray());
    // The runtime folder is the test harness's own, made for every run of the program.
    QStringList after = QDir(Config()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    after.removeAll(QStringLiteral("runtime"));
    before.removeAll(QStringLiteral("runtime"));
    EXPECT_EQ(after, before);
}

TEST(CommandLineErrorsTest, ExitNonZeroWithOneClearLine)
{
    QTemporaryDir dir;
    const QString store = QDir(dir.path()).filePath(QLatin1String(kDataFileName));
    QTemporaryDir empty;

    struct Case {
        const char* what;
        std::function<void()> prepare;
        QStringList args;
        int status;
        QString message;
    };
    const Case cases[] = {
        {"no store", [] {}, {"report"}, 1, "no activity store at"},
        {"no store, the folder is not made", [] {}, {"export"}, 1, "no activity store at"},
        {"not a database", [&] { QFile f(store); f.open(QIODevice::WriteOnly); f.write(QByteArray(4096, 'x')); },
         {"report"}, 1, "is not a readable activity store"},
        {"a database of something else", [&] {
             QFile::remove(store);
             sql::Database db;
             db.Open(store, true);
             db.Exec(QStringLiteral("CREATE TABLE t (x)"));
         }, {"timeline"}, 1, "is not an activity store"},
        {"unknown range", [] {}, {"report", "--range", "fortnight"}, 2, "unknown range 'fortnight'"},
        {"unknown category", [] {}, {"report", "--category", "ignored"}, 2, "unknown category 'ignored'"},
        {"table is no timeline format", [] {}, {"timeline", "--format", "table"}, 2, "unknown format 'table'"},
        {"bad date", [] {}, {"export", "--from", "2008-02-30"}, 2, "--from wants a date"},
        {"reversed dates", [] {}, {"export", "--from", "2008-03-02", "--to", "2008-03-01"}, 2, "is after --to"},
        {"option of another command", [] {}, {"export", "--range", "today"}, 2, "--range does not apply to export"},
        {"unknown option", [] {}, {"report", "--colour"}, 2, "Unknown option 'colour'"},
        {"missing value", [] {}, {"report", "--range"}, 2, "Missing value after '--range'"},
        {"two commands", [] {}, {"report", "export"}, 2, "unexpected argument 'export'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const CliResult r = RunCli(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("hourwright: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    }
    // Nothing was created where no store was.
    const CliResult none = RunCli(empty.path(), {"report"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(QDir(empty.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("runtime")});

    const CliResult help = RunCli(empty.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"report", "timeline", "export", "--range", "--format", "weekends", "communication"})
        EXPECT_TRUE(help.out.contains(word)) << word;
}

TEST(CommandLineStoreTest, DamagedStoreFailsEveryCommandWithTheDatabasesMessage)
{
    QTemporaryDir dir;
    MakeDamagedStore(dir.path(), QStringLiteral("2008-03-12 14:00:00"));
    if (HasFatalFailure())
        return;
    const QStringList cases[] = {
        {"report", "--now", kNowArg},
        {"report", "--range", "this-year", "--format", "json", "--now", kNowArg},
        {"timeline", "--range", "this-week", "--now", kNowArg},
        {"timeline", "--range", "weekdays", "--format", "json", "--now", kNowArg},
        {"export"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliResult r = RunCli(dir.path(), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("is damaged: database disk image is malformed"))) << r.err.toStdString();
    }
}

TEST_F(CommandLineTest, BusyStoreIsWaitedForThenCalledBusy)
{
    // Another program keeps the store for writing, as the sqlite3 tool does inside
    // BEGIN EXCLUSIVE.
    sql::Database holder;
    ASSERT_FALSE(holder.Open(StorePath(), false));
    ASSERT_FALSE(holder.Exec(QStringLiteral("BEGIN EXCLUSIVE")));

    for (const char* wait : {"0", "1"}) {
        SCOPED_TRACE(wait);
        const CliResult r = RunCli(Config(), {"report", "--now", kNowArg, "--wait", wait});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("is busy: another program is writing it and did not let go within")))
            << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("not a readable"))) << r.err.toStdString();
    }

    // A writer that lets go while the command waits: the command goes on.
    ProcessRunner p(QStringLiteral(HW_BINARY), Config(), {QStringLiteral("DISPLAY=")});
    p.SeparateChannels();
    ASSERT_TRUE(p.Start({"report", "--now", kNowArg, "--wait", "600"}));
    QString err;
    EXPECT_TRUE(WaitUntil([&] {
        err += p.StandardError();
        return err.contains(QStringLiteral("waiting up to 600 s")) || !p.IsRunning();
    }, 60000)) << err.toStdString();
    ASSERT_TRUE(p.IsRunning()) << err.toStdString();
    ASSERT_FALSE(holder.Exec(QStringLiteral("COMMIT")));
    ASSERT_TRUE(p.WaitForFinished(60000));
    EXPECT_EQ(p.ExitCode(), 0) << p.StandardError().toStdString();
    EXPECT_TRUE(p.StandardOutput().contains("Totals:"));
}

TEST_F(CommandLineTest, DatesAtBothEndsOfTheCalendar)
{
    Insert({QStringLiteral("Ancient"), QDateTime(QDate(1, 1, 1), QTime(0, 0)), 100, 80, 10, 20, 0, 0.1});
    Insert({QStringLiteral("Future"), QDateTime(QDate(9999, 12, 31), QTime(23, 55)), 200, 90, 10, 20, 0, 0.2});
    StoreReader db(StorePath());
    const qint64 total = db.Count(QStringLiteral("SELECT COUNT(*) FROM processes"));

    struct ExportCase {
        QStringList args;
        qint64 rows;
    };
    const ExportCase exports[] = {
        {{"--from", "0001-01-01", "--to", "9999-12-31"}, total},
        {{"--to", "9999-12-31"}, total},
        {{"--from", "0001-01-01"}, total},
        {{"--from", "9999-12-31"}, 1},
        {{"--to", "0001-01-01"}, 1},
        {{"--from", "0001-01-01", "--to", "0001-01-01"}, 1},
    };
    for (const ExportCase& c : exports) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = RunCli(Config(), QStringList{"export"} + c.args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(ReadCsv(r.out).size(), c.rows + 1);
    }

    struct ReportCase {
        QString now;
        QString range;
        QString application;
        QString first, last;
    };
    const ReportCase reportCases[] = {
        {"9999-12-31T23:59:00", "today", "Future", "9999-12-31", "9999-12-31"},
        {"9999-12-31T23:59:00", "this-year", "Future", "9999-01-01", "9999-12-31"},
        {"9999-12-31T23:59:00", "this-week", "Future", "9999-12-26", "9999-12-31"},
        {"0001-01-01T00:00:00", "today", "Ancient", "0001-01-01", "0001-01-01"},
        {"0001-01-03T12:00:00", "this-week", "Ancient", "0001-01-01", "0001-01-06"},
    };
    for (const ReportCase& c : reportCases) {
        SCOPED_TRACE((c.now + QLatin1Char(' ') + c.range).toStdString());
        const CliResult r = RunCli(Config(), {"report", "--now", c.now, "--range", c.range, "--format", "json"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        const QJsonArray lines = o.value(QStringLiteral("lines")).toArray();
        ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
        EXPECT_EQ(lines[0].toObject().value(QStringLiteral("application")).toString(), c.application);
        EXPECT_EQ(o.value(QStringLiteral("period")).toObject().value(QStringLiteral("first")).toString(), c.first);
        EXPECT_EQ(o.value(QStringLiteral("period")).toObject().value(QStringLiteral("last")).toString(), c.last);
    }

    // A period wholly before the first day cannot hold a row: it is no period.
    for (const char* range : {"last-year", "last-month", "last-week", "yesterday"}) {
        SCOPED_TRACE(range);
        for (const char* command : {"report", "timeline"}) {
            const CliResult r = RunCli(Config(), {command, "--now", "0001-01-01T00:00:00", "--range", range});
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("before 0001-01-01"))) << r.err.toStdString();
        }
    }
}

TEST(ProgramOptionsTest, OneHelpTextAndUnknownOptionsRefused)
{
    QTemporaryDir dir;
    const CliResult help = RunCli(dir.path(), {"--help"});
    ASSERT_EQ(help.status, 0);
    // The program's options have their own heading after the introduction.
    const QString text = QString::fromUtf8(help.out);
    EXPECT_GT(text.indexOf(QStringLiteral("\n  --version ")), text.indexOf(QStringLiteral("\nOptions:\n")));
    EXPECT_GT(text.indexOf(QStringLiteral("\nOptions:\n")), text.indexOf(QStringLiteral("Without a command")));
    for (const QStringList& args : {QStringList{"--help-all"}, QStringList{"-h"}, QStringList{"help"},
                                    QStringList{"report", "--help"}, QStringList{"-platform", "offscreen", "--help"}}) {
        const CliResult r = RunCli(dir.path(), args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, help.out) << args.join(' ').toStdString();
    }
    const CliResult version = RunCli(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("Hourwright ")) << version.out.toStdString();

    struct Case {
        QStringList args;
        QString message;
    };
    const Case refused[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-platform", "offscreen", "--bogus"}, "unknown option '--bogus'"},
        {{"-session"}, "the option '-session' wants a value"},
        {{"reprot"}, "unknown command 'reprot'"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = RunCli(dir.path(), c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("hourwright: ") + c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\nUsage: hourwright"))) << r.err.toStdString();
    }
    // Nothing started: no store was made.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QLatin1String(kDataFileName))));
}

TEST(ProgramOptionsTest, WithoutADisplayTheWindowSaysWhyAndEnds)
{
    QTemporaryDir dir;
    // No display at all; and a display named that nobody serves.
    const QStringList envs[] = {
        {"QT_QPA_PLATFORM="},
        {"QT_QPA_PLATFORM=", "DISPLAY=:4711", "XDG_SESSION_TYPE=x11"},
    };
    for (const QStringList& env : envs) {
        SCOPED_TRACE(env.join(' ').toStdString());
        const CliResult r = RunCli(dir.path(), {}, env);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("hourwright: the monitor window cannot open: "))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QLatin1String(kDataFileName))));
}

TEST_F(CommandLineTest, ReportFileIsPrivateAndHoldsTheReport)
{
    const ReportRun run = Expected(kThisMonth);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("out.json"));
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(WriteReportFile(path, run, ExportFormat::Json, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), FormatReport(run, ExportFormat::Json));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(WriteReportFile(QDir(dir.path()).filePath(QStringLiteral("no/such/dir/x.csv")), run,
                                 ExportFormat::Csv, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CommandLineTest, AnOlderLargeStoreAnswersRecentRangesAndSaysTheRestIsBeingPrepared)
{
    // Two years of heavy use in the order it was written, without summary tables or
    // stamp index: more rows than a command may read while the store is prepared.
    ASSERT_FALSE(mgr->Db.Exec(QStringLiteral("DELETE FROM processes")));
    const QDateTime first = QDateTime(kNow.date().addDays(-700), QTime(8, 0));
    {
        sql::Transaction t(mgr->Db);
        for (int i = 0; i < 64000; ++i)
            Insert({QStringLiteral("Bulk %1").arg(i % 7), first.addSecs(qint64(i) * 945), 60, 50, 10, 10, 0, 0.05});
        ASSERT_FALSE(t.Commit());
    }
    ASSERT_TRUE(StampIndexMissing(mgr->Db));
    const auto wants = [&](const QString& range) {
        return QStringList{QStringLiteral("report"), QStringLiteral("--range"), range, QStringLiteral("--format"),
                           QStringLiteral("csv"), QStringLiteral("--now"), kNowArg};
    };
    // Today answers at once, as the rows say.
    const CliResult today = RunCli(Config(), wants(QStringLiteral("today")));
    ASSERT_EQ(today.status, 0) << today.err.toStdString();
    const QList<QStringList> lines = ReadCsv(today.out);
    HourwiseReports plain(*mgr, clock);
    const auto expected = plain.ApplicationLines(kToday, QString());
    ASSERT_FALSE(expected.isEmpty());
    // A heading, one line per application, the totals.
    ASSERT_EQ(lines.size(), expected.size() + 2);
    for (const QStringList& line : lines.mid(1, expected.size())) {
        ASSERT_EQ(line.value(0), QStringLiteral("application"));
        EXPECT_TRUE(expected.contains(line.value(1))) << line.join(',').toStdString();
        EXPECT_EQ(line.value(2).toLongLong(), expected.value(line.value(1)).ActiveSeconds) << line.join(',').toStdString();
    }

    // A range over the years: nothing on standard output, status 3, and what to do.
    struct Case {
        QStringList args;
        QString says;
    };
    const QString timeline[] = {QStringLiteral("timeline"), QStringLiteral("--range"), QStringLiteral("weekdays"),
                                QStringLiteral("--now"), kNowArg};
    const auto waits = [&](const QString& says) {
        for (const QStringList& args : {wants(QStringLiteral("mondays")), wants(QStringLiteral("weekends")),
                                        QStringList(std::begin(timeline), std::end(timeline))}) {
            const CliResult r = RunCli(Config(), args);
            EXPECT_EQ(r.status, 3) << args.join(' ').toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains(says)) << r.err.toStdString();
        }
    };
    waits(QStringLiteral("not prepared yet"));

    // A running copy has begun the build: the figure comes from the store.
    DerivedTables derived(mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
    ASSERT_TRUE(derived.Prepare());
    ASSERT_TRUE(derived.Step(24000));
    const int percent = int(derived.Progress() * 100);
    EXPECT_GT(percent, 0);
    waits(QStringLiteral("still being prepared by the running Hourwright (%1 % done)").arg(percent));

    // Once complete, every range answers.
    while (derived.Step(50000)) {
    }
    ASSERT_FALSE(EnsureReportIndexes(mgr->Db));
    const CliResult mondays = RunCli(Config(), wants(QStringLiteral("mondays")));
    EXPECT_EQ(mondays.status, 0) << mondays.err.toStdString();
    const auto mondayLines = plain.ApplicationLines(kMondays, QString());
    EXPECT_EQ(ReadCsv(mondays.out).size(), mondayLines.size() + 2);
}

} // namespace
} // namespace hw::test

namespace hw::test {
namespace {

TEST_F(CommandLineTest, MachineAllAddsTheSnapshotsOfTheSharedFolder)
{
    const QStringList base{QStringLiteral("report"), QStringLiteral("--range"), QStringLiteral("this-year"),
                           QStringLiteral("--now"), kNowArg, QStringLiteral("--format"), QStringLiteral("json")};
    // Sharing off: only "this" is understood, as a plain report.
    CliResult r = RunCli(Config(), base + QStringList{QStringLiteral("--machine"), QStringLiteral("all")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("sharing with your other machines is off"))) << r.err.toStdString();
    const CliResult plain = RunCli(Config(), base);
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    r = RunCli(Config(), base + QStringList{QStringLiteral("--machine"), QStringLiteral("this")});
    EXPECT_EQ(r.out, plain.out);

    // Sharing on, with another machine's snapshot and a conflict copy of it.
    const QString shared = dir.path() + QStringLiteral("/Shared");
    const QString other = dir.path() + QStringLiteral("/laptop");
    QDir().mkpath(shared);
    QDir().mkpath(other);
    {
        BPrefs prefs(PrefsEnv{dir.path(), {}, {}});
        prefs.Value(sharingkeys::kEnabled, true);
        prefs.Value(sharingkeys::kFolder, shared);
        prefs.Value(sharingkeys::kMachineId, QStringLiteral("0000000a"));
        ASSERT_TRUE(prefs.Save());
    }
    {
        HourwiseEnv env;
        env.dataFolder = other;
        env.versionText = QStringLiteral("test");
        HourwiseMgr laptop(env);
        laptop.Init();
        FillProcesses(laptop.Db, 300, QStringLiteral("2008-03-12 10:00:00"));
        laptop.CleanUp();
    }
    ASSERT_TRUE(WriteStoreSnapshot(QDir(other).filePath(QLatin1String(kDataFileName)),
                                   shared + QStringLiteral("/laptop-0000000b.hourwright"))
                    .ok);
    ASSERT_TRUE(QFile::copy(shared + QStringLiteral("/laptop-0000000b.hourwright"),
                            shared + QStringLiteral("/laptop-0000000b.sync-conflict-20080312-100000-XYZ.hourwright")));

    MachineSet set(clock);
    set.SetFolder(shared, QStringLiteral("0000000a"), QSysInfo::machineHostName());
    set.Scan();
    set.SetChoice({MachineChoice::All, {}});
    QString error;
    auto store = ReadOnlyStore::Open(StorePath(), clock, &error);
    ASSERT_TRUE(store) << error.toStdString();
    store->Reports().SetMachines(&set);
    const ReportRun want = RunReport(store->Reports(), kThisYear, 0, QString());
    ASSERT_GT(want.totals.ActiveSeconds, Expected(kThisYear).totals.ActiveSeconds);

    r = RunCli(Config(), base + QStringList{QStringLiteral("--machine"), QStringLiteral("all")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, FormatReport(want, ExportFormat::Json));
    EXPECT_TRUE(r.err.contains(QLatin1String("sync-conflict"))) << r.err.toStdString(); // named, not counted

    r = RunCli(Config(), base + QStringList{QStringLiteral("--machine"), QStringLiteral("laptop")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    set.SetChoice({MachineChoice::One, QStringLiteral("laptop-0000000b")});
    EXPECT_EQ(r.out, FormatReport(RunReport(store->Reports(), kThisYear, 0, QString()), ExportFormat::Json));

    r = RunCli(Config(), base + QStringList{QStringLiteral("--machine"), QStringLiteral("nowhere")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("laptop"))) << r.err.toStdString(); // the machines there are
}

} // namespace
} // namespace hw::test
