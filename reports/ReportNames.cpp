#include "reports/ReportNames.h"

#include "reports/RangeCondition.h"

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

} // namespace hw
