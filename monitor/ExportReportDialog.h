#pragma once
// File > Export Report...: asks where to save the report of the window's current
// view and writes it there as CSV or JSON.

#include <QString>

class QWidget;

namespace hw {

class HourwiseReports;

// Runs the report for the range, category filter and search text the window shows,
// asks for a file (the chosen filter or the name's ending picks CSV or JSON) and
// writes it, private to the user and replaced whole. An error is shown in an alert.
// Returns the path written, or nothing when the user cancelled or writing failed.
QString ExportReportDialog(QWidget* parent, HourwiseReports& reports, int range, int typeFilter,
                           const QString& search);

} // namespace hw
