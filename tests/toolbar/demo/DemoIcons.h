#pragma once
// Plain 32 x 32 icons for the demo toolbar, drawn here rather than loaded.

#include <QImage>

namespace hw::demo {

QImage ApplicationsIcon();
QImage TimelineIcon();
QImage PreferencesIcon();
QImage RangeIcon();
QImage CategoryIcon();

} // namespace hw::demo
