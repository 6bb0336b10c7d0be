#pragma once
// What the range button shows: its rows, the icon drawn for the chosen range and
// the caption of the range's name and dates.

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QString>

namespace hw {

class XBarButton;

namespace RangeSelector {

constexpr int kRowCount = 19;   // separators included
constexpr int kDefaultRow = 0;  // "Today"

// Adds the nineteen rows (range identifiers as tags) to an empty button.
void AddRows(XBarButton* button);

struct IconSpec {
    int cellX = 0;        // of the iconcsw tile
    QString text;         // drawn onto the tile, none when empty
    int textSize = 0;     // pixels
    int baseline = 0;
};
IconSpec IconFor(int range, const QDate& today);
// The tile of the range with its text, masked by the tile's mask (the text not).
QImage DrawIcon(const QImage& strip, int range, const QDate& today);

struct Caption {
    QString title;  // empty: leave the title as it is
    QString dates;
};
// rowLabel is the chosen row's label, the title of the averaged ranges.
Caption CaptionFor(int range, const QString& rowLabel, const QDate& today, const QLocale& locale);

// Whether the range covers the moment of now, so its figures still grow.
bool IncludesToday(int range, const QDate& today);

} // namespace RangeSelector
} // namespace hw
