#include "monitor/TimelinePrefs.h"

#include "prefs/BPrefs.h"

namespace hw {

namespace {
bool ValidSeries(int series) { return series >= 0 && series < 4; }
} // namespace

bool SeriesVisible(BPrefs* prefs, int series)
{
    if (!ValidSeries(series))
        return false;
    if (!prefs)
        return true;
    return prefs->Lookup(kTimelineVisibilityKeys[series], true).ToBool(true);
}

void SetSeriesVisible(BPrefs* prefs, int series, bool visible)
{
    if (prefs && ValidSeries(series))
        prefs->Value(kTimelineVisibilityKeys[series], visible);
}

QColor SeriesColor(BPrefs* prefs, int series)
{
    if (!ValidSeries(series))
        return {};
    const QColor d = GraphSeriesStyle{}.colors[series];
    const Color fallback{quint8(d.red()), quint8(d.green()), quint8(d.blue())};
    // A value of another kind than a colour reads as the default.
    if (!prefs)
        return d;
    const Color c = prefs->Lookup(kTimelineColorKeys[series], fallback).ToColor(fallback);
    return QColor(c.red, c.green, c.blue);
}

void SetSeriesColor(BPrefs* prefs, int series, const QColor& color)
{
    if (prefs && ValidSeries(series) && color.isValid())
        prefs->Value(kTimelineColorKeys[series], Color{quint8(color.red()), quint8(color.green()), quint8(color.blue())});
}

GraphSeriesStyle SeriesStyle(BPrefs* prefs)
{
    GraphSeriesStyle style;
    for (int i = 0; i < 4; ++i) {
        style.visible[i] = SeriesVisible(prefs, i);
        style.colors[i] = SeriesColor(prefs, i);
    }
    return style;
}

} // namespace hw
