#pragma once
// The reports as other tools read them: the application report and the timeline of
// one range as a terminal table, CSV or JSON (every stored row streamed out is in
// RowExport.h). Everything here runs the reports' own code (HourwiseReports,
// Timeline); it only turns what they computed into bytes. The command line and the
// window's export both go through it, so a file and a terminal never disagree.

#include "platform/Sqlite.h"
#include "reports/AppStats.h"
#include "reports/RangeCondition.h"
#include "reports/ReportNames.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace hw {

class HourwiseReports;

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

} // namespace hw
