#pragma once
// The category filter's icons: the strip icontsw, eight 32 x 32 tiles side by side
// in the filter's row order, images in the upper 32 rows and masks (black opaque,
// white transparent) in the lower 32, and the tiles cut from it.

#include <QImage>
#include <QVector>

namespace hw {

// Drawn once on first use and kept.
const QImage& CategoryIconStrip();
// One 32 x 32 ARGB picture per whole tile of the strip, its mask as alpha.
const QVector<QImage>& CategoryIcons();
// Cuts any strip of that layout into tiles.
QVector<QImage> CutIconStrip(const QImage& strip);

} // namespace hw
