#pragma once
// The window's pictures: the icon strips of the view buttons (iconmsw) and of the
// range selector (iconcsw), the category button's icon and the application icon.
// Each strip is drawn once from the SVG sources under resources/monitor and kept:
// tiles of 32 x 32 side by side, images in the upper 32 rows and their masks in the
// lower 32 (black opaque, white transparent, grey in between for smooth edges).

#include <QIcon>
#include <QImage>
#include <QStringList>

namespace hw::Artwork {

constexpr int kTile = 32;
constexpr int kIconcsw = 171;
constexpr int kIconmsw = 172;

// A strip made of the given SVG files, one tile each, in order.
QImage MakeStrip(const QStringList& svgFiles);
// The strips by resource number; a null picture for an unknown number.
const QImage& Strip(int resource);
const QImage& iconmsw();
const QImage& iconcsw();
// The 32 x 32 picture at (x, 0) of a strip, with the mask at (x, 32) as its alpha.
QImage Tile(const QImage& strip, int x);
// Applies the mask area of the strip at (maskX, 32) to picture's alpha.
void ApplyMask(QImage& picture, const QImage& strip, int maskX);
// The category button's icon until the category strip exists.
QImage CategoryIcon();
QIcon AppIcon();

} // namespace hw::Artwork
