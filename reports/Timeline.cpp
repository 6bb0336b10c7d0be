#include "reports/Timeline.h"

#include "reports/RangeCondition.h"
#include "sampling/HourwiseMgr.h"

namespace hw {

namespace {
std::optional<int> ResolutionOf(int range)
{
    switch (range) {
    case kToday:
    case kYesterday: return 0;
    case kThisMonth:
    case kLastMonth: return 1;
    case kThisWeek:
    case kLastWeek:
    case kWeekdays:
    case kWeekends: return 2;
    case kThisYear:
    case kLastYear: return 3;
    default:
        if (range >= kSundays && range <= kSaturdays)
            return 0;
        return std::nullopt;
    }
}
} // namespace

void Timeline::SetEnvironment(int range, const QString& search)
{
    mRange = range;
    mSearchStr = search;
    if (const auto r = ResolutionOf(range))
        mResolution = *r;
}

QString Timeline::BucketColumn(int resolution)
{
    switch (resolution) {
    case 1: return QStringLiteral("hour_of_month");
    case 2: return QStringLiteral("seg_of_week");
    case 3: return QStringLiteral("day_of_year");
    default: return QStringLiteral("seg_of_day");
    }
}

SqlFragment Timeline::SQLQuery() const { return SQLQuery(SqlFragment{}); }

SqlFragment Timeline::SQLQuery(const SqlFragment& rows) const
{
    const QString c = BucketColumn(mResolution);
    return QStringLiteral("SELECT ") + c
        + QStringLiteral(", SUM(secsActive), SUM(secsUser), SUM(secsMous), SUM(secsKeyb), "
                         " AVG(averageCPU), COUNT(1) FROM processes WHERE ")
        + rows + ReportWhere(mRange, mSearchStr, mClock.Now()) + QStringLiteral(" GROUP BY ") + c
        + QStringLiteral(" ORDER BY ") + c;
}

bool Timeline::ActiveSession() const
{
    if (mRange == kYesterday || mRange == kLastWeek || mRange == kLastMonth || mRange == kLastYear)
        return false;
    if (mRange >= kSundays && mRange <= kSaturdays)
        return DayOfWeekOf(mClock.Now().date()) == mRange;
    return true;
}

int Timeline::BucketCount() const
{
    const QDate today = mClock.Now().date();
    switch (mResolution) {
    case 1: {
        const QDate month(today.year(), today.month(), 1);
        return 24 * (mRange == kThisMonth ? month : month.addMonths(-1)).daysInMonth();
    }
    case 2: return 2016;
    case 3: return QDate(mRange == kThisYear ? today.year() : today.year() - 1, 1, 1).daysInYear();
    default: return 288;
    }
}

void Timeline::SetRecords(const std::optional<std::vector<TimelineRow>>& records)
{
    for (QVector<double>* a : {&x0, &x1, &x2, &x3, &x4, &x5, &x6, &x7})
        a->clear();
    xCount.clear();
    mHasRows = false;
    if (!records)
        return;

    const int b = BucketCount();
    for (QVector<double>* a : {&x0, &x1, &x2, &x3})
        a->fill(0.0, b);
    xCount.fill(0, b);

    for (const TimelineRow& r : *records) {
        // A bucket number outside the range's buckets comes only from odd data.
        if (r.bucket < 0 || r.bucket >= b)
            continue;
        if (r.active != 0)
            x0[r.bucket] = double(r.user) / double(r.active);
        if (r.user > 0) {
            x1[r.bucket] = double(r.mouse) / double(r.user);
            x2[r.bucket] = double(r.keyboard) / double(r.user);
        }
        x3[r.bucket] = r.cpu;
        xCount[r.bucket] = qint32(r.count);
        mHasRows = true;
    }

    if (mFoldsLive && ActiveSession())
        FoldCurrentSegment();

    if (mResolution == 2) {
        CondenseWeek();
        UseAltArray = true;
    } else {
        UseAltArray = false;
    }
    xCount.clear();
}

void Timeline::FoldCurrentSegment()
{
    double s = 0, u = 0, m = 0, k = 0, p = 0;
    int c = 0;
    const auto lock = mMgr.LockSamples(); // the heartbeat may be counting them
    for (const auto& sample : mMgr.Mgr) {
        // A filtered graph shows only the applications whose names match.
        if (!sample || !MatchesSearch(mSearchStr, sample->Name))
            continue;
        s += sample->ActiveSeconds();
        u += sample->ActiveUser();
        m += sample->ActiveMouse();
        k += sample->ActiveKeyboard();
        p += sample->ActiveAvgCPU();
        ++c;
    }
    // Without a matching sample there is nothing to fold.
    if (c == 0)
        return;

    int b = 0;
    switch (mResolution) {
    case 1: b = mMgr.HourOfMonth(); break;
    case 2: b = mMgr.SegmentOfWeek(); break;
    case 3: b = mMgr.DayOfYear(); break;
    default: b = mMgr.SegmentNumber(); break;
    }
    if (b < 0 || b >= x0.size())
        return;
    mHasRows = true;

    const double n = xCount[b];
    if (n != 0) {
        // Every sample weighs as one row, also one with no second in front yet (it
        // stays listed for up to five minutes after its application left the front).
        // A share the samples cannot give (no active or no user-active seconds)
        // counts as 0 in these means, whose divisor n + C is never 0.
        const double user = s > 0 ? u / s : 0.0;
        const double mouse = u > 0 ? m / u : 0.0;
        const double keyboard = u > 0 ? k / u : 0.0;
        x0[b] = (x0[b] * n + user * c) / (n + c);
        x1[b] = (x1[b] * n + mouse * c) / (n + c);
        x2[b] = (x2[b] * n + keyboard * c) / (n + c);
        x3[b] = (x3[b] * n + p) / (n + c);
    } else {
        // The samples alone: a share whose divisor is 0 keeps the bucket's value.
        if (s > 0)
            x0[b] = u / s;
        if (u > 0) {
            x1[b] = m / u;
            x2[b] = k / u;
        }
        x3[b] = p / c;
    }
}

QVector<int> Timeline::HalfHourStarts(int range)
{
    QVector<int> starts;
    auto addDays = [&](int firstSegment, int lastSegment) {
        for (int g = firstSegment; g <= lastSegment; g += 6)
            starts << g;
    };
    if (range == kWeekdays) {
        addDays(288, 1722);
    } else if (range == kWeekends) {
        addDays(1728, 2010);
        addDays(0, 282);
    } else {
        addDays(0, 2010);
    }
    return starts;
}

void Timeline::CondenseWeek()
{
    const QVector<int> starts = HalfHourStarts(mRange);
    const QVector<double>* src[] = {&x0, &x1, &x2, &x3};
    QVector<double>* dst[] = {&x4, &x5, &x6, &x7};
    for (int s = 0; s < 4; ++s) {
        const QVector<double>& a = *src[s];
        for (int g : starts) {
            double sum = 0;
            for (int i = g; i < g + 6 && i < a.size(); ++i)
                sum += a[i];
            dst[s]->append(sum / 6.0);
        }
    }
    for (QVector<double>* a : {&x0, &x1, &x2, &x3})
        a->clear();
}

GraphShape Timeline::Graph(int series, int width, int height) const
{
    GraphShape f;
    f.kind = GraphShape::Kind::Figure;
    const float w = float(width), h = float(height);
    f.points << QPointF(w, h) << QPointF(0, h);

    const QVector<double>* arrays[] = {&x0, &x1, &x2, &x3, &x4, &x5, &x6, &x7};
    if (series < 0 || series > 3)
        return f;
    const QVector<double>& a = *arrays[series + (UseAltArray ? 4 : 0)];
    const qsizetype n = (UseAltArray ? x4 : x0).size();
    // One point has no width to spread over; like an empty series it draws the base only.
    if (n < 2 || a.size() < n)
        return f;
    const double dx = double(width) / double(n - 1);
    for (qsizetype i = 0; i <= n - 1; i += 2) {
        const double next = (i == n - 1) ? 0.0 : a[i + 1];
        f.points << QPointF(float(dx * i), float(h - h * a[i]))
                 << QPointF(float(dx * (i + 1)), float(h - h * next));
    }
    return f;
}

} // namespace hw
