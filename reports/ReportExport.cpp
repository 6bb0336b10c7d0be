#include "reports/ReportExport.h"

#include "platform/PrivateFile.h"
#include "platform/ProcessProbe.h"
#include "reports/ExportFields.h"
#include "reports/HourwiseReports.h"
#include "reports/TerminalText.h"
#include "reports/Timeline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace hw {

namespace {

const char* const kDayAbbrev[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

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
            widths[c] = std::max(widths[c], TerminalWidth(r[c]));

    auto line = [&](const QStringList& r) {
        QString out;
        for (int c = 0; c < r.size(); ++c) {
            const QString pad(widths[c] - TerminalWidth(r[c]), QLatin1Char(' '));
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

} // namespace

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

} // namespace hw
