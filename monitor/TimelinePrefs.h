#pragma once
// The four timeline series' visibility and colour as the preference store keeps
// them; every reader goes through here so that the defaults live in one place.
// Without a store (null) every series reads as its default and nothing is kept.

#include "reports/TimelineGraph.h"

#include <QColor>

namespace hw {

class BPrefs;

bool SeriesVisible(BPrefs* prefs, int series);
void SetSeriesVisible(BPrefs* prefs, int series, bool visible);
QColor SeriesColor(BPrefs* prefs, int series);
void SetSeriesColor(BPrefs* prefs, int series, const QColor& color);
GraphSeriesStyle SeriesStyle(BPrefs* prefs);

} // namespace hw
