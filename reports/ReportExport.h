#pragma once
// The reports as other tools read them: the application report and the timeline of
// one range as a terminal table, CSV or JSON, and every stored row streamed out.
// Everything here runs the reports' own code (HourwiseReports, Timeline); it only
// turns what they computed into bytes. The command line and the window's export
// both go through it, so a file and a terminal never disagree.

#include "platform/Sqlite.h"
#include "reports/AppStats.h"
#include "reports/RangeCondition.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>

namespace hw {

class HourwiseReports;

enum class ExportFormat { Table, Csv, Json };

// Names of the command line and of exported files: "this-week", "mondays", ...
QString RangeName(int range);
// The range of a name, whatever its letter case; nothing for an unknown name.
std::optional<int> RangeFromName(const QString& name);
QStringList RangeNames();

// Category names as the category selector lists them: "all" (0), "general" (6),
// "professional" (2), "office" (1), "communication" (3), "entertainment" (4),
// "utilities" (5), "games" (7); "ignored" (-1) names stored rows, never a filter.
QString CategoryName(int code);
std::optional<int> CategoryFilterFromName(const QString& name);
QStringList CategoryFilterNames();
// "All Applications", "General", ...
QString CategoryLabel(int code);

std::optional<ExportFormat> FormatFromName(const QString& name);

// One run of the application report, as the window lists it: the lines that pass
// the category filter, longest active time first (ties by name), and their totals.
struct ReportRun {
    int range = kToday;
    int typeFilter = 0;
    QString search;
    QDateTime now;
    QList<AppStats> lines;
    AppStats totals;
    // The store's error when the report could not be read; then lines and totals
    // are empty and mean nothing.
    sql::Error error;
};
ReportRun RunReport(HourwiseReports& reports, int range, int typeFilter, const QString& search);

// "01:02:05"; hours get as many digits as they need.
QString DisplayDuration(qint64 seconds);
// "25.0%"
QString DisplayPercent(double fraction);
// A share of user-active time, 0 when there was none.
double ShareOf(qint64 part, qint64 user);

// The report as text: aligned columns with the window's display forms (table), a
// header row and plain numbers (csv), or one object with range, period, lines and
// totals (json).
QByteArray FormatReport(const ReportRun& run, ExportFormat format);

// Writes the report to a file (mode 0600, replaced whole); false with a message on
// failure, also for a report whose store could not be read. The window's File >
// Export Report... ends here.
bool WriteReportFile(const QString& path, const ReportRun& run, ExportFormat format, QString* error);

// The timeline series of a range as the timeline view holds them: one point per
// bucket (or per half hour for the week ranges) with its label.
struct TimelinePoint {
    int bucket = 0;      // the stored bucket number, or the first of a half hour
    QString label;       // "2026-03-14 09:30", "Mon 09:30", "09:30", "2026-03-14"
    double user = 0, mouse = 0, keyboard = 0, cpu = 0;
};
struct TimelineRun {
    int range = kToday;
    QString search;
    QDateTime now;
    int resolution = 0;
    QList<TimelinePoint> points;
    sql::Error error; // as in ReportRun: no points when set
};
TimelineRun RunTimeline(HourwiseReports& reports, int range, const QString& search);
QByteArray FormatTimeline(const TimelineRun& run, ExportFormat format);

// Every stored row of processes with its category, in stamp order, from the first
// day to the last day given (both included; open ends when absent). The rows are
// read in bounded batches, each handed to sink after its read has ended, so memory
// stays flat however large the store, and a recording copy writes between two
// batches even when the output is not being read. A store without the stamp index
// (never opened by a copy that makes it) is read in one sorted pass instead.
// sink returns false to stop (a closed pipe). Returns false with a message on a
// read or write failure; readError, when given, gets the store's own error of a
// failed read (none for a failed write).
struct RowExportOptions {
    std::optional<QDate> from, to;
    ExportFormat format = ExportFormat::Csv;
    int batchRows = 10000;
};
bool ExportRows(sql::Database& db, const RowExportOptions& options,
                const std::function<bool(std::string_view)>& sink, qint64* rows, QString* error,
                sql::Error* readError = nullptr);

// A CSV field: quoted when it holds a separator, a quote or a line break, with its
// quotes doubled. A text that a spreadsheet would take for a formula (it begins
// with = + - @ or a tab) is written with a leading apostrophe, so opening an
// export never runs what an application's name says.
void AppendCsvText(std::string& out, std::string_view utf8);
// A JSON string literal with its quotes, escapes for quote, backslash and control
// characters, and every other character as it is (UTF-8).
void AppendJsonString(std::string& out, std::string_view utf8);

} // namespace hw
