#pragma once
// The seventeen date ranges of the reports, the SQL condition of each, the search
// filter in front of it, and the rule by which live samples meet the same filter.

#include "reports/SqlFragment.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace hw {

// Range identifiers; 1 to 7 equal the day_of_week they select.
inline constexpr int kSundays = 1;
inline constexpr int kMondays = 2;
inline constexpr int kTuesdays = 3;
inline constexpr int kWednesdays = 4;
inline constexpr int kThursdays = 5;
inline constexpr int kFridays = 6;
inline constexpr int kSaturdays = 7;
inline constexpr int kToday = 8;
inline constexpr int kYesterday = 9;
inline constexpr int kThisWeek = 10;
inline constexpr int kLastWeek = 11;
inline constexpr int kThisMonth = 12;
inline constexpr int kLastMonth = 13;
inline constexpr int kThisYear = 14;
inline constexpr int kLastYear = 15;
inline constexpr int kWeekdays = 16;
inline constexpr int kWeekends = 17;

// The label of the range selector and the range caption; empty for an unknown id.
QString RangeLabel(int range);

// 1 = Sunday ... 7 = Saturday, as stored in day_of_week.
int DayOfWeekOf(const QDate& date);

// A date period: its first day and the first day of the period after it.
struct PeriodBounds {
    QDate first;
    QDate next;
};
// The period of a date range (8 to 15) relative to today; nothing for the others.
std::optional<PeriodBounds> PeriodOf(int range, const QDate& today);

// The first and the last day a stored stamp can name: stamps are text with a
// four-digit year, and they are compared as text.
QDate FirstStampDay();
QDate LastStampDay();
// Whether any day of a period lies within those days. A period before the first
// day (last year, as of 1 January of year 1) cannot hold a row and is no period.
bool PeriodCanHoldRows(const PeriodBounds& period);
// A bound of a period as the text that stored stamps ("yyyy-MM-dd HH:mm:ss") and
// the summaries' days and hours compare with: the day's first instant. A day past
// the last one is "9999-12-31 24:00:00", the end of the last day in ISO 8601, which
// sorts after every stored text; a day before the first is the first.
QString StampBoundText(const QDate& day);
// The same for the day and hour texts of the summaries: "yyyy-MM-dd".
QString DayBoundText(const QDate& day);

// The column a range's condition tests: "stamp" for the periods, "day_of_week"
// for the weekday ranges, empty for an unknown id.
QString RangeColumn(int range);

// The condition of a range over a column, with a blank at each end so it can be
// placed between other SQL words. Periods are half-open: a row stamped at the
// first instant of the next period belongs to that period only. An unknown id
// gives " 1 ", which every row meets.
SqlFragment FormatRangeCondition(int range, const QString& column, const QDateTime& now);

// " app LIKE ? AND " with the pattern %search%; nothing for an empty search. The
// LIKE wildcards in the search text stay wildcards.
SqlFragment SearchFilter(const QString& search);

// The whole WHERE clause of both reports: search filter, then range condition on
// the range's own column (" 1 " for an unknown id).
SqlFragment ReportWhere(int range, const QString& search, const QDateTime& now);

// Whether the current segment belongs to the range, for the application report.
bool LiveFlag(int range, const QDate& today);

// SQLite's LIKE without ESCAPE: "%" any run of characters, "_" one character,
// ASCII letters compared without case, every other character exactly.
bool LikeMatch(const QString& pattern, const QString& text);
// Whether a name passes the search filter (always, for an empty search).
bool MatchesSearch(const QString& search, const QString& name);

} // namespace hw
