#pragma once
// The five display styles shared by the container and every item. Any other code is
// kept as it is: it gives height 0 and items draw nothing for it.

#include <QString>
#include <cstdint>

namespace hw::XBarStyle {

constexpr int BigIconsWithLabels = 0;
constexpr int BigIcons = 1;
constexpr int SmallIconsWithLabels = 2;
constexpr int SmallIcons = 3;
constexpr int LabelsOnly = 4;

// Contextual-menu tags: style s is TagBase + s. The range left for tags is fifteen
// styles wide, so a later style fits without moving the tags of the others.
constexpr std::uint32_t TagBase = 0x5719A470u;
constexpr std::uint32_t TagEnd = TagBase + 15;

constexpr int Height(int style)
{
    switch (style) {
    case BigIconsWithLabels: return 56;
    case BigIcons: return 42;
    case SmallIconsWithLabels:
    case SmallIcons:
    case LabelsOnly: return 26;
    default: return 0;
    }
}

QString MenuText(int style);

} // namespace hw::XBarStyle
