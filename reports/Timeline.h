#pragma once
// The timeline's series: per time bucket the user-activity share, the mouse and
// keyboard shares of user-active time and the processor load, over a range.

#include "platform/Clock.h"
#include "reports/GraphShapes.h"
#include "reports/SqlFragment.h"

#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace hw {

class HourwiseMgr;

// One grouped row of the timeline query.
struct TimelineRow {
    int bucket = 0;
    qint64 active = 0, user = 0, mouse = 0, keyboard = 0;
    double cpu = 0.0;     // mean processor load of the bucket's rows
    qint64 count = 0;     // number of rows
};

class Timeline {
public:
    Timeline(const HourwiseMgr& mgr, const Clock& clock) : mMgr(mgr), mClock(clock) {}

    int mRange = 0;
    QString mSearchStr;
    int mResolution = 0;
    QVector<double> x0, x1, x2, x3;
    QVector<qint32> xCount;
    bool UseAltArray = false;
    QVector<double> x7, x6, x5, x4;

    int Range() const { return mRange; }
    int Resolution() const { return mResolution; }
    QString SearchStr() const { return mSearchStr; }

    void SetEnvironment(int range, const QString& search);
    // The grouped query over processes for the current range and search.
    SqlFragment SQLQuery() const;
    // The same query over the rows that also meet `rows` (a condition ending in AND).
    SqlFragment SQLQuery(const SqlFragment& rows) const;
    // Whether the current segment belongs to the range.
    bool ActiveSession() const;
    // Rebuilds every series from a query result; nothing means the query failed.
    void SetRecords(const std::optional<std::vector<TimelineRow>>& records);
    // Whether the series were made from anything: a stored row in the range's buckets
    // or a live sample. Without, the graph is the empty frame.
    bool HasRows() const { return mHasRows; }
    // Whether SetRecords adds the current segment's live samples (when the range
    // takes it in); true but for a report of another machine alone.
    void SetFoldsLiveSamples(bool folds) { mFoldsLive = folds; }

    // The filled area of one series over a plot of the given size.
    GraphShape Graph(int series, int width, int height) const;

    // The bucket column and the number of buckets of a resolution.
    static QString BucketColumn(int resolution);
    int BucketCount() const;
    // The first five-minute bucket of each half-hour point of a week range, in
    // the order of the points: Monday to Friday for "Weekdays", Saturday then
    // Sunday for "Weekends", Sunday to Saturday for the two weeks.
    static QVector<int> HalfHourStarts(int range);

private:
    void FoldCurrentSegment();
    void CondenseWeek();

    const HourwiseMgr& mMgr;
    const Clock& mClock;
    bool mHasRows = false;
    bool mFoldsLive = true;
};

} // namespace hw
