#include "reports/RangeCondition.h"

#include <QList>
#include <algorithm>

namespace hw {

namespace {
char32_t FoldAscii(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }
} // namespace

QDate FirstStampDay() { return QDate(1, 1, 1); }
QDate LastStampDay() { return QDate(9999, 12, 31); }

bool PeriodCanHoldRows(const PeriodBounds& p) { return p.next > FirstStampDay() && p.first <= LastStampDay(); }

QString DayBoundText(const QDate& day)
{
    // Written with five digits, the year after the last would sort before it as text.
    if (day > LastStampDay())
        return QStringLiteral("9999-12-31 24:00:00");
    return std::max(day, FirstStampDay()).toString(QStringLiteral("yyyy-MM-dd"));
}

QString StampBoundText(const QDate& day)
{
    return day > LastStampDay() ? DayBoundText(day) : DayBoundText(day) + QStringLiteral(" 00:00:00");
}

QString RangeLabel(int range)
{
    static const char* const kLabels[] = {nullptr,      "Sundays",   "Mondays",    "Tuesdays",   "Wednesdays",
                                          "Thursdays",  "Fridays",   "Saturdays",  "Today",      "Yesterday",
                                          "This Week",  "Last Week", "This Month", "Last Month", "This Year",
                                          "Last Year",  "Weekdays",  "Weekends"};
    if (range < 1 || range > 17)
        return {};
    return QString::fromLatin1(kLabels[range]);
}

int DayOfWeekOf(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

std::optional<PeriodBounds> PeriodOf(int range, const QDate& today)
{
    const int w = DayOfWeekOf(today);
    const QDate month(today.year(), today.month(), 1);
    const QDate year(today.year(), 1, 1);
    switch (range) {
    case kToday: return PeriodBounds{today, today.addDays(1)};
    case kYesterday: return PeriodBounds{today.addDays(-1), today};
    case kThisWeek: {
        const QDate f = today.addDays(-(w - 1));
        return PeriodBounds{f, f.addDays(7)};
    }
    case kLastWeek: {
        const QDate f = today.addDays(-(w + 6));
        return PeriodBounds{f, f.addDays(7)};
    }
    case kThisMonth: return PeriodBounds{month, month.addMonths(1)};
    case kLastMonth: return PeriodBounds{month.addMonths(-1), month};
    case kThisYear: return PeriodBounds{year, year.addYears(1)};
    case kLastYear: return PeriodBounds{year.addYears(-1), year};
    default: return std::nullopt;
    }
}

QString RangeColumn(int range)
{
    if (range >= kToday && range <= kLastYear)
        return QStringLiteral("stamp");
    if ((range >= kSundays && range <= kSaturdays) || range == kWeekdays || range == kWeekends)
        return QStringLiteral("day_of_week");
    return {};
}

SqlFragment FormatRangeCondition(int range, const QString& c, const QDateTime& now)
{
    if (const auto p = PeriodOf(range, now.date()))
        return {QLatin1Char(' ') + c + QStringLiteral(" >= ? AND ") + c + QStringLiteral(" < ? "),
                {StampBoundText(p->first), StampBoundText(p->next)}};
    if (range >= kSundays && range <= kSaturdays)
        return {QLatin1Char(' ') + c + QLatin1Char('=') + QString::number(range) + QLatin1Char(' '), {}};
    if (range == kWeekdays)
        return {QLatin1Char(' ') + c + QStringLiteral(">1 AND ") + c + QStringLiteral("<7 "), {}};
    if (range == kWeekends)
        return {QStringLiteral(" (") + c + QStringLiteral("=1 OR ") + c + QStringLiteral("=7) "), {}};
    return {QStringLiteral(" 1 "), {}};
}

SqlFragment SearchFilter(const QString& search)
{
    if (search.isEmpty())
        return {};
    return {QStringLiteral(" app LIKE ? AND "), {QLatin1Char('%') + search + QLatin1Char('%')}};
}

SqlFragment ReportWhere(int range, const QString& search, const QDateTime& now)
{
    const QString column = RangeColumn(range);
    const SqlFragment condition = column.isEmpty() ? SqlFragment{QStringLiteral(" 1 "), {}}
                                                   : FormatRangeCondition(range, column, now);
    return SearchFilter(search) + condition;
}

bool LiveFlag(int range, const QDate& today)
{
    const int w = DayOfWeekOf(today);
    if (range == kYesterday || range == kLastWeek || range == kLastMonth || range == kLastYear)
        return false;
    if (range >= kSundays && range <= kSaturdays)
        return w == range;
    if (range == kWeekdays)
        return w >= 2 && w <= 6;
    if (range == kWeekends)
        return w == 1 || w == 7;
    return true;
}

bool LikeMatch(const QString& pattern, const QString& text)
{
    const QList<uint> p = pattern.toUcs4();
    const QList<uint> t = text.toUcs4();
    // Greedy wildcard matching with one backtrack point: linear in practice and
    // never recursive, whatever the user types.
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == U'%') {
            starP = pi++;
            starT = ti;
        } else if (pi < p.size() && (p[pi] == U'_' || FoldAscii(p[pi]) == FoldAscii(t[ti]))) {
            ++pi;
            ++ti;
        } else if (starP >= 0) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'%')
        ++pi;
    return pi == p.size();
}

bool MatchesSearch(const QString& search, const QString& name)
{
    return search.isEmpty() || LikeMatch(QLatin1Char('%') + search + QLatin1Char('%'), name);
}

} // namespace hw
