#pragma once
// Writes a synthetic activity store of heavy use: 12 hours a day, 8 applications
// in front per five-minute segment, about 150 application names coming and going
// over the years, with shares and loads of a plausible spread.

#include <QDateTime>
#include <QString>

namespace hw::bench {

struct GeneratorOptions {
    QDate lastDay;           // the store ends on this day, before hourEnd
    int days = 365;          // days of history, lastDay included
    int hourStart = 8;       // first hour of the working day
    int hours = 12;
    int appsPerSegment = 8;
    int endSegmentOfLastDay = 288; // segments of lastDay written (to stop before "now")
    quint32 seed = 1;
};

// Creates path with the store's tables and fills it; returns the rows written, or
// -1 with a message on failure.
qint64 GenerateStore(const QString& path, const GeneratorOptions& options, QString* error);

} // namespace hw::bench
