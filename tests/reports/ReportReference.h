#pragma once
// Random rows over two years and the report computed from them in plain C++: the
// reference that the SQL report and the summary tables are compared with.

#include "ReportFixture.h"
#include "reports/RangeCondition.h"

#include <QMap>
#include <QRandomGenerator>
#include <cmath>
#include <vector>

namespace hw::test {

inline const QStringList& ReferenceNames()
{
    static const QStringList names = {"Mail",     "Terminal", "Text Edit", "O'Brien", "it's here", "50% Off",
                                      "Mail_x",   "Safari",   "Café",      "Xcode",   "Preview",  "Calendar"};
    return names;
}

// Rows on five-minute marks between first and last, a few per busy segment,
// including rows at the first instant of days, weeks, months and years.
inline std::vector<StoredRow> RandomRows(quint32 seed, const QDate& first, const QDateTime& last, int count)
{
    QRandomGenerator rng(seed);
    std::vector<StoredRow> rows;
    const qint64 span = QDateTime(first, QTime(0, 0)).secsTo(last) / 300;
    auto make = [&](const QDateTime& stamp) {
        StoredRow r;
        r.app = ReferenceNames()[rng.bounded(ReferenceNames().size())];
        r.stamp = stamp;
        r.active = rng.bounded(301);
        r.user = r.active ? rng.bounded(int(r.active) + 1) : 0;
        if (rng.bounded(10) == 0)
            r.user = 0;
        r.mouse = r.user ? rng.bounded(int(r.user) + 1) : 0;
        r.keyboard = r.user ? rng.bounded(int(r.user) + 1) : 0;
        r.other = rng.bounded(3) == 0 ? rng.bounded(int(r.active) + 1) : 0;
        // Six decimals, as the sampling loop writes them; now and then above one processor.
        r.cpu = std::round(rng.generateDouble() * (rng.bounded(20) == 0 ? 2.5 : 0.6) * 1e6) / 1e6;
        return r;
    };
    for (int i = 0; i < count; ++i)
        rows.push_back(make(QDateTime(first, QTime(0, 0)).addSecs(300 * qint64(rng.bounded(quint32(span))))));
    for (QDate d = first; QDateTime(d, QTime(0, 0)) < last; d = d.addDays(1))
        if (d.day() == 1 || d.dayOfWeek() == 7 || rng.bounded(20) == 0)
            rows.push_back(make(QDateTime(d, QTime(0, 0))));
    return rows;
}

// Whether a row's stamp lies in a range, worked out from the calendar directly.
inline bool InRange(int range, const QDateTime& stamp, const QDate& today)
{
    const QDate d = stamp.date();
    const int dow = d.dayOfWeek() % 7 + 1;
    auto weekStart = [](const QDate& x) { return x.addDays(-(x.dayOfWeek() % 7)); };
    const QDate prevMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    switch (range) {
    case kToday: return d == today;
    case kYesterday: return d == today.addDays(-1);
    case kThisWeek: return weekStart(d) == weekStart(today);
    case kLastWeek: return weekStart(d) == weekStart(today).addDays(-7);
    case kThisMonth: return d.year() == today.year() && d.month() == today.month();
    case kLastMonth: return d.year() == prevMonth.year() && d.month() == prevMonth.month();
    case kThisYear: return d.year() == today.year();
    case kLastYear: return d.year() == today.year() - 1;
    case kWeekdays: return dow >= 2 && dow <= 6;
    case kWeekends: return dow == 1 || dow == 7;
    default: return range >= 1 && range <= 7 ? dow == range : true;
    }
}

inline QMap<QString, AppStats> ReferenceReport(const std::vector<StoredRow>& rows, int range, const QString& search,
                                               const QDate& today)
{
    QMap<QString, AppStats> out;
    QMap<QString, int> counts;
    for (const StoredRow& r : rows) {
        if (!InRange(range, r.stamp, today) || !MatchesSearch(search, r.app))
            continue;
        AppStats& s = out[r.app];
        s.Name = r.app;
        s.ActiveSeconds += r.active;
        s.ActiveUser += r.user;
        s.ActiveMouse += r.mouse;
        s.ActiveKeyboard += r.keyboard;
        s.ActiveOther += r.other;
        s.ActiveCPU += r.cpu;
        ++counts[r.app];
    }
    for (auto it = out.begin(); it != out.end(); ++it)
        it->ActiveCPU /= counts[it.key()];
    return out;
}

// Two report lines agree when every integer is equal and the loads are the same
// number up to the rounding of a different order of addition.
inline void ExpectSameLines(const QMap<QString, AppStats>& actual, const QMap<QString, AppStats>& expected,
                            const std::string& where)
{
    ASSERT_EQ(actual.keys(), expected.keys()) << where;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const AppStats& a = actual[it.key()];
        const AppStats& e = *it;
        const std::string w = where + " / " + it.key().toStdString();
        EXPECT_EQ(a.ActiveSeconds, e.ActiveSeconds) << w;
        EXPECT_EQ(a.ActiveUser, e.ActiveUser) << w;
        EXPECT_EQ(a.ActiveMouse, e.ActiveMouse) << w;
        EXPECT_EQ(a.ActiveKeyboard, e.ActiveKeyboard) << w;
        EXPECT_EQ(a.ActiveOther, e.ActiveOther) << w;
        EXPECT_NEAR(a.ActiveCPU, e.ActiveCPU, 1e-12) << w;
        const QStringList ca = AppStatsCells(a), ce = AppStatsCells(e);
        EXPECT_EQ(ca.mid(0, 6), ce.mid(0, 6)) << w;
        // The load's cell may differ only where the value sits on a rounding tie of
        // its sixth decimal, where the last bit of the sum decides.
        if (ca[6] != ce[6]) {
            const double scaled = e.ActiveCPU * 1e6;
            EXPECT_NEAR(scaled - std::floor(scaled), 0.5, 1e-6) << w << " " << ca[6].toStdString() << " vs "
                                                                  << ce[6].toStdString();
        }
    }
}

} // namespace hw::test
