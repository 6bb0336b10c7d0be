#include "reports/ReportExport.h"

#include "platform/PrivateFile.h"
#include "platform/ProcessProbe.h"
#include "reports/DerivedTables.h"
#include "reports/HourwiseReports.h"
#include "reports/Timeline.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <vector>

namespace hw {

namespace {

struct NamedRange {
    const char* name;
    int range;
};
// In the order of the range selector.
const NamedRange kRangeNames[] = {
    {"today", kToday},         {"yesterday", kYesterday},   {"this-week", kThisWeek},
    {"last-week", kLastWeek},  {"this-month", kThisMonth},  {"last-month", kLastMonth},
    {"this-year", kThisYear},  {"last-year", kLastYear},    {"sundays", kSundays},
    {"mondays", kMondays},     {"tuesdays", kTuesdays},     {"wednesdays", kWednesdays},
    {"thursdays", kThursdays}, {"fridays", kFridays},       {"saturdays", kSaturdays},
    {"weekdays", kWeekdays},   {"weekends", kWeekends},
};

struct NamedCategory {
    const char* name;
    const char* label;
    int code;
};
// In the order of the category selector; "ignored" last, never a filter.
const NamedCategory kCategories[] = {
    {"all", "All Applications", 0},    {"general", "General", 6},     {"professional", "Professional", 2},
    {"office", "Office", 1},           {"communication", "Communication", 3},
    {"entertainment", "Entertainment", 4}, {"utilities", "Utilities", 5}, {"games", "Games", 7},
    {"ignored", "Ignored", -1},
};

const char* const kDayAbbrev[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

void AppendInt(std::string& out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The shortest text that reads back as the same double; never a locale's comma.
void AppendDouble(std::string& out, double v)
{
    if (!std::isfinite(v)) {
        out += '0';
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string_view View(const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); }

QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

// The days of a range's period that a store can hold: a week that began before
// year 1 is shown from its first day on.
std::optional<PeriodBounds> ShownPeriod(int range, const QDate& today)
{
    auto p = PeriodOf(range, today);
    if (p) {
        p->first = std::max(p->first, FirstStampDay());
        p->next = std::min(p->next, LastStampDay().addDays(1));
    }
    return p;
}

QJsonValue PeriodJson(int range, const QDate& today)
{
    const auto p = ShownPeriod(range, today);
    if (!p)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("first"), p->first.toString(Qt::ISODate)},
                       {QStringLiteral("last"), p->next.addDays(-1).toString(Qt::ISODate)}};
}

QString PeriodText(int range, const QDate& today)
{
    const auto p = ShownPeriod(range, today);
    if (!p)
        return QString();
    const QDate last = p->next.addDays(-1);
    if (last == p->first)
        return p->first.toString(Qt::ISODate);
    return p->first.toString(Qt::ISODate) + QStringLiteral(" to ") + last.toString(Qt::ISODate);
}

QJsonObject LineJson(const AppStats& s, bool withName)
{
    QJsonObject o;
    if (withName)
        o.insert(QStringLiteral("application"), s.Name);
    o.insert(QStringLiteral("active_seconds"), s.ActiveSeconds);
    o.insert(QStringLiteral("user_seconds"), s.ActiveUser);
    o.insert(QStringLiteral("mouse_seconds"), s.ActiveMouse);
    o.insert(QStringLiteral("keyboard_seconds"), s.ActiveKeyboard);
    o.insert(QStringLiteral("other_seconds"), s.ActiveOther);
    o.insert(QStringLiteral("mouse_share"), ShareOf(s.ActiveMouse, s.ActiveUser));
    o.insert(QStringLiteral("keyboard_share"), ShareOf(s.ActiveKeyboard, s.ActiveUser));
    o.insert(QStringLiteral("other_share"), ShareOf(s.ActiveOther, s.ActiveUser));
    o.insert(QStringLiteral("cpu"), s.ActiveCPU);
    return o;
}

void AppendCsvLine(std::string& out, const char* kind, const AppStats& s)
{
    out += kind;
    out += ',';
    AppendCsvText(out, View(s.Name.toUtf8()));
    for (qint64 v : {s.ActiveSeconds, s.ActiveUser, s.ActiveMouse, s.ActiveKeyboard, s.ActiveOther}) {
        out += ',';
        AppendInt(out, v);
    }
    for (double v : {ShareOf(s.ActiveMouse, s.ActiveUser), ShareOf(s.ActiveKeyboard, s.ActiveUser),
                     ShareOf(s.ActiveOther, s.ActiveUser), s.ActiveCPU}) {
        out += ',';
        AppendDouble(out, v);
    }
    out += '\n';
}

// Columns a text takes on a terminal: East Asian wide letters take two, combining
// marks none, everything else one.
qsizetype Width(const QString& s)
{
    qsizetype n = 0;
    for (const char32_t c : s.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing)
            continue;
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F)
            || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
            || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
            || (c >= 0x20000 && c <= 0x3FFFD);
        n += wide ? 2 : 1;
    }
    return n;
}

QByteArray ReportTable(const ReportRun& run)
{
    const QStringList heads{QStringLiteral("Application"), QStringLiteral("App Active"), QStringLiteral("User Active"),
                            QStringLiteral("M"),           QStringLiteral("K"),          QStringLiteral("O"),
                            QStringLiteral("CPU")};
    auto cells = [](const AppStats& s, const QString& name) {
        return QStringList{name,
                           DisplayDuration(s.ActiveSeconds),
                           DisplayDuration(s.ActiveUser),
                           DisplayPercent(ShareOf(s.ActiveMouse, s.ActiveUser)),
                           DisplayPercent(ShareOf(s.ActiveKeyboard, s.ActiveUser)),
                           DisplayPercent(ShareOf(s.ActiveOther, s.ActiveUser)),
                           DisplayPercent(s.ActiveCPU)};
    };
    QList<QStringList> rows;
    for (const AppStats& s : run.lines)
        rows << cells(s, ShownAppName(s.Name)); // capped: the table pads every line to the longest
    const QStringList totals = cells(run.totals, QStringLiteral("Totals:"));

    QVector<qsizetype> widths(heads.size());
    for (const QStringList& r : QList<QStringList>{heads, totals} + rows)
        for (int c = 0; c < r.size(); ++c)
            widths[c] = std::max(widths[c], Width(r[c]));

    auto line = [&](const QStringList& r) {
        QString out;
        for (int c = 0; c < r.size(); ++c) {
            const QString pad(widths[c] - Width(r[c]), QLatin1Char(' '));
            if (c == 0)
                out += r[c] + pad;
            else
                out += QStringLiteral("  ") + pad + r[c];
        }
        return out + QLatin1Char('\n');
    };

    QString caption = RangeLabel(run.range);
    const QString period = PeriodText(run.range, run.now.date());
    if (!period.isEmpty())
        caption += QStringLiteral(" (") + period + QLatin1Char(')');
    caption += QStringLiteral(", ") + CategoryLabel(run.typeFilter);
    if (!run.search.isEmpty())
        caption += QStringLiteral(", names containing \"") + ShownAppName(run.search) + QLatin1Char('"');

    qsizetype total = 0;
    for (qsizetype w : widths)
        total += w;
    total += 2 * (widths.size() - 1);

    QString out = caption + QLatin1Char('\n') + QLatin1Char('\n') + line(heads) + QString(total, QLatin1Char('-')) + QLatin1Char('\n');
    for (const QStringList& r : rows)
        out += line(r);
    out += QString(total, QLatin1Char('-')) + QLatin1Char('\n') + line(totals);
    return out.toUtf8();
}

QString TimelineLabel(int range, int resolution, int bucket, const QDate& today)
{
    const auto period = PeriodOf(range, today);
    auto time = [](int segmentOfDay) {
        return QStringLiteral("%1:%2")
            .arg(segmentOfDay / 12, 2, 10, QLatin1Char('0'))
            .arg(segmentOfDay % 12 * 5, 2, 10, QLatin1Char('0'));
    };
    switch (resolution) {
    case 1:
        if (period)
            return period->first.addDays(bucket / 24).toString(Qt::ISODate)
                + QStringLiteral(" %1:00").arg(bucket % 24, 2, 10, QLatin1Char('0'));
        return QString::number(bucket);
    case 2:
        if (period)
            return period->first.addDays(bucket / 288).toString(Qt::ISODate) + QLatin1Char(' ') + time(bucket % 288);
        return QString::fromLatin1(kDayAbbrev[qBound(0, bucket / 288, 6)]) + QLatin1Char(' ') + time(bucket % 288);
    case 3:
        if (period)
            return period->first.addDays(bucket).toString(Qt::ISODate);
        return QString::number(bucket);
    default:
        if (period)
            return period->first.toString(Qt::ISODate) + QLatin1Char(' ') + time(bucket);
        return time(bucket);
    }
}

const char kRowColumns[] = "stamp, app, app_id, seg_of_day, seg_of_week, hour_of_month, day_of_week, day_of_year, "
                           "user_id, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU";
const char* const kRowNames[] = {"stamp",       "app",         "app_id",    "category",   "seg_of_day",
                                 "seg_of_week", "hour_of_month", "day_of_week", "day_of_year", "user_id",
                                 "secsActive",  "secsKeyb",    "secsMous",  "secsOthr",   "secsUser",
                                 "averageCPU"};

} // namespace

QString RangeName(int range)
{
    for (const NamedRange& r : kRangeNames)
        if (r.range == range)
            return QString::fromLatin1(r.name);
    return QString();
}

std::optional<int> RangeFromName(const QString& name)
{
    for (const NamedRange& r : kRangeNames)
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return r.range;
    return std::nullopt;
}

QStringList RangeNames()
{
    QStringList out;
    for (const NamedRange& r : kRangeNames)
        out << QString::fromLatin1(r.name);
    return out;
}

QString CategoryName(int code)
{
    for (const NamedCategory& c : kCategories)
        if (c.code == code)
            return QString::fromLatin1(c.name);
    return QString::number(code);
}

QString CategoryLabel(int code)
{
    for (const NamedCategory& c : kCategories)
        if (c.code == code)
            return QString::fromLatin1(c.label);
    return QString::number(code);
}

std::optional<int> CategoryFilterFromName(const QString& name)
{
    for (const NamedCategory& c : kCategories)
        if (c.code != -1 && name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.code;
    return std::nullopt;
}

QStringList CategoryFilterNames()
{
    QStringList out;
    for (const NamedCategory& c : kCategories)
        if (c.code != -1)
            out << QString::fromLatin1(c.name);
    return out;
}

std::optional<ExportFormat> FormatFromName(const QString& name)
{
    if (name.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Table;
    if (name.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (name.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Json;
    return std::nullopt;
}

double ShareOf(qint64 part, qint64 user) { return user > 0 ? double(part) / double(user) : 0.0; }

QString DisplayDuration(qint64 seconds)
{
    const bool negative = seconds < 0;
    const qint64 s = negative ? -seconds : seconds;
    return QStringLiteral("%1%2:%3:%4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString DisplayPercent(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%'); }

ReportRun RunReport(HourwiseReports& reports, int range, int typeFilter, const QString& search)
{
    ReportRun run;
    run.range = range;
    run.typeFilter = typeFilter;
    run.search = search;
    run.now = reports.Now();
    run.lines = reports.ListedLines(range, typeFilter, search);
    run.totals = reports.AppTotals;
    run.error = reports.LastReadError();
    std::stable_sort(run.lines.begin(), run.lines.end(), [](const AppStats& a, const AppStats& b) {
        return a.ActiveSeconds > b.ActiveSeconds;
    });
    return run;
}

QByteArray FormatReport(const ReportRun& run, ExportFormat format)
{
    switch (format) {
    case ExportFormat::Table: return ReportTable(run);
    case ExportFormat::Csv: {
        std::string out = "line,application,active_seconds,user_seconds,mouse_seconds,keyboard_seconds,"
                          "other_seconds,mouse_share,keyboard_share,other_share,cpu\n";
        for (const AppStats& s : run.lines)
            AppendCsvLine(out, "application", s);
        AppendCsvLine(out, "totals", run.totals);
        return Bytes(out);
    }
    case ExportFormat::Json: {
        QJsonArray lines;
        for (const AppStats& s : run.lines)
            lines.append(LineJson(s, true));
        const QJsonObject o{
            {QStringLiteral("range"), RangeName(run.range)},
            {QStringLiteral("label"), RangeLabel(run.range)},
            {QStringLiteral("period"), PeriodJson(run.range, run.now.date())},
            {QStringLiteral("category"), CategoryName(run.typeFilter)},
            {QStringLiteral("search"), run.search},
            {QStringLiteral("generated"), run.now.toString(Qt::ISODate)},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("totals"), LineJson(run.totals, false)},
        };
        return QJsonDocument(o).toJson(QJsonDocument::Indented);
    }
    }
    return {};
}

bool WriteReportFile(const QString& path, const ReportRun& run, ExportFormat format, QString* error)
{
    // An empty report of a store that could not be read would look like a quiet period.
    if (run.error) {
        if (error)
            *error = QStringLiteral("the activity store could not be read: %1").arg(run.error.message);
        return false;
    }
    return WriteFileAtomically(path, FormatReport(run, format), error);
}

TimelineRun RunTimeline(HourwiseReports& reports, int range, const QString& search)
{
    TimelineRun run;
    run.range = range;
    run.search = search;
    run.now = reports.Now();
    reports.LoadDataTimeline(range, search);
    run.error = reports.LastReadError();
    const Timeline& t = reports.TimelineObj;
    run.resolution = t.Resolution();
    const QDate today = run.now.date();
    if (t.UseAltArray) {
        const QVector<int> starts = Timeline::HalfHourStarts(range);
        for (qsizetype i = 0; i < t.x4.size() && i < starts.size(); ++i)
            run.points << TimelinePoint{starts[i], TimelineLabel(range, 2, starts[i], today), t.x4[i], t.x5[i],
                                        t.x6[i], t.x7[i]};
    } else {
        for (qsizetype i = 0; i < t.x0.size(); ++i)
            run.points << TimelinePoint{int(i), TimelineLabel(range, run.resolution, int(i), today), t.x0[i], t.x1[i],
                                        t.x2[i], t.x3[i]};
    }
    return run;
}

QByteArray FormatTimeline(const TimelineRun& run, ExportFormat format)
{
    if (format == ExportFormat::Json) {
        QJsonArray points;
        for (const TimelinePoint& p : run.points)
            points.append(QJsonObject{{QStringLiteral("bucket"), p.bucket},
                                      {QStringLiteral("label"), p.label},
                                      {QStringLiteral("user_activity"), p.user},
                                      {QStringLiteral("mouse"), p.mouse},
                                      {QStringLiteral("keyboard"), p.keyboard},
                                      {QStringLiteral("cpu"), p.cpu}});
        const QJsonObject o{
            {QStringLiteral("range"), RangeName(run.range)},
            {QStringLiteral("label"), RangeLabel(run.range)},
            {QStringLiteral("period"), PeriodJson(run.range, run.now.date())},
            {QStringLiteral("search"), run.search},
            {QStringLiteral("generated"), run.now.toString(Qt::ISODate)},
            {QStringLiteral("bucket_column"), Timeline::BucketColumn(run.resolution)},
            {QStringLiteral("points"), points},
        };
        return QJsonDocument(o).toJson(QJsonDocument::Indented);
    }
    std::string out = "bucket,label,user_activity,mouse,keyboard,cpu\n";
    for (const TimelinePoint& p : run.points) {
        AppendInt(out, p.bucket);
        out += ',';
        AppendCsvText(out, View(p.label.toUtf8()));
        for (double v : {p.user, p.mouse, p.keyboard, p.cpu}) {
            out += ',';
            AppendDouble(out, v);
        }
        out += '\n';
    }
    return Bytes(out);
}

void AppendCsvText(std::string& out, std::string_view s)
{
    const bool formula = !s.empty() && (s[0] == '=' || s[0] == '+' || s[0] == '-' || s[0] == '@' || s[0] == '\t');
    const bool quote = formula || s.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quote) {
        out.append(s);
        return;
    }
    out += '"';
    if (formula)
        out += '\'';
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

bool ExportRows(sql::Database& db, const RowExportOptions& options,
                const std::function<bool(std::string_view)>& sink, qint64* rowsOut, QString* error,
                sql::Error* readError)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    auto failRead = [&](const sql::Error& e) {
        if (readError)
            *readError = e;
        return fail(e.message);
    };
    qint64 rows = 0;
    if (rowsOut)
        *rowsOut = 0;

    // Categories by name, as the report looks them up; the table holds one row per
    // application, a few hundred, however long the history.
    QHash<QByteArray, int> types;
    {
        sql::Error e;
        sql::Statement st = db.Prepare(QStringLiteral("SELECT type, app FROM apptypes ORDER BY app"), &e);
        if (e)
            return failRead(e);
        while (st.Next()) {
            const std::string_view app = st.TextView(1);
            types.insert(QByteArray(app.data(), qsizetype(app.size())), int(st.Int(0)));
        }
        if (st.LastError())
            return failRead(st.LastError());
    }
    QHash<int, QByteArray> typeNames;
    auto typeName = [&](int code) -> const QByteArray& {
        auto it = typeNames.find(code);
        if (it == typeNames.end())
            it = typeNames.insert(code, CategoryName(code).toUtf8());
        return *it;
    };

    // Stamps are compared as text, as the index orders them; the end is the first
    // instant after the last day, past 9999-12-31 a text after every stamp.
    const QString from = options.from ? StampBoundText(*options.from) : QString();
    const std::string until = options.to ? StampBoundText(options.to->addDays(1)).toStdString() : std::string();

    // With the stamp index the rows come in batches, each its own short read, the
    // next one starting after the last (stamp, rowid) seen: a recording copy that
    // waits to write gets its turn between two batches. The end of the period is
    // tested here rather than in SQL, where the stamp column's numeric affinity would
    // make SQLite try every stamp as a number. Without the index, one sorted read
    // (a store never opened by a copy that makes the index).
    const bool batched = !StampIndexMissing(db);
    const QString head = QStringLiteral("SELECT rowid, %1 FROM processes WHERE 1").arg(QLatin1String(kRowColumns));
    QString firstSql = head;
    QVariantList firstValues;
    if (options.from) {
        firstSql += QStringLiteral(" AND stamp >= ?");
        firstValues << from;
    }
    if (!batched && options.to) {
        firstSql += QStringLiteral(" AND stamp < ?");
        firstValues << QString::fromStdString(until);
    }
    firstSql += batched ? QStringLiteral(" ORDER BY stamp, rowid LIMIT ?") : QStringLiteral(" ORDER BY stamp, rowid");
    const QString nextSql = head + QStringLiteral(" AND (stamp, rowid) > (?, ?) ORDER BY stamp, rowid LIMIT ?");

    std::string out;
    out.reserve(1 << 17);
    const bool json = options.format == ExportFormat::Json;
    if (json) {
        out += "[";
    } else {
        for (size_t i = 0; i < std::size(kRowNames); ++i) {
            if (i)
                out += ',';
            out += kRowNames[i];
        }
        out += '\n';
    }
    auto flush = [&](bool force) {
        if (out.size() < (1u << 16) && !force)
            return true;
        const bool ok = sink(std::string_view(out));
        out.clear();
        return ok;
    };

    std::string lastStamp;
    qint64 lastRowid = 0;
    // The keys of a JSON row, quoted once.
    std::vector<std::string> keys;
    for (const char* k : kRowNames) {
        keys.emplace_back();
        AppendJsonString(keys.back(), k);
        keys.back() += ':';
    }
    bool done = false;
    for (bool first = true; !done; first = false) {
        // The batch is formatted into memory and handed on only after its read has
        // ended: a reader that stops reading (a pager held by its user) never keeps
        // the store's read lock, and with it a recording copy's writes, waiting.
        sql::Error e;
        sql::Statement st = db.Prepare(first ? firstSql : nextSql, &e);
        if (e)
            return failRead(e);
        QVariantList values;
        if (first)
            values = firstValues;
        else
            values << QString::fromUtf8(lastStamp.data(), qsizetype(lastStamp.size())) << lastRowid;
        if (batched)
            values << qMax(1, options.batchRows);
        st.BindAll(values);
        qint64 inBatch = 0;
        while (st.Next()) {
            ++inBatch;
            const std::string_view stamp = st.TextView(1);
            if (!until.empty() && stamp >= until) {
                done = true;
                break;
            }
            const std::string_view app = st.TextView(2);
            const auto type = types.constFind(QByteArray::fromRawData(app.data(), qsizetype(app.size())));
            const QByteArray& category = typeName(type == types.constEnd() ? 6 : *type);
            if (json) {
                out += rows ? ",\n{" : "\n{";
                for (int c = 0; c < 16; ++c) {
                    if (c)
                        out += ',';
                    out += keys[size_t(c)];
                    if (c == 0)
                        AppendJsonString(out, stamp);
                    else if (c == 1)
                        AppendJsonString(out, app);
                    else if (c == 3)
                        AppendJsonString(out, View(category));
                    else if (c == 15)
                        AppendDouble(out, st.Double(15));
                    else
                        AppendInt(out, st.Int(c < 3 ? 3 : c));
                }
                out += '}';
            } else {
                AppendCsvText(out, stamp);
                out += ',';
                AppendCsvText(out, app);
                out += ',';
                AppendInt(out, st.Int(3));
                out += ',';
                out.append(category.constData(), size_t(category.size()));
                for (int c = 4; c <= 14; ++c) {
                    out += ',';
                    AppendInt(out, st.Int(c));
                }
                out += ',';
                AppendDouble(out, st.Double(15));
                out += '\n';
            }
            ++rows;
            if (batched) {
                lastStamp.assign(stamp);
                lastRowid = st.Int(0);
            } else if (!flush(false)) {
                return fail(QStringLiteral("the output was closed"));
            }
        }
        const sql::Error batchError = st.LastError();
        st = sql::Statement(); // ends the read before anything is written
        if (batchError)
            return failRead(batchError);
        if (!flush(false))
            return fail(QStringLiteral("the output was closed"));
        if (!batched || inBatch < qMax(1, options.batchRows))
            break;
    }
    if (json)
        out += rows ? "\n]\n" : "]\n";
    if (rowsOut)
        *rowsOut = rows;
    if (!flush(true))
        return fail(QStringLiteral("the output was closed"));
    return true;
}

} // namespace hw
