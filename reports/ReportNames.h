#pragma once
// The names the command line takes and exported files carry for ranges, categories
// and output formats, in the order of the window's selectors.

#include <QString>
#include <QStringList>
#include <optional>

namespace hw {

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

} // namespace hw
