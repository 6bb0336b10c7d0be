#pragma once

#include <QImage>

namespace hw::GraphicUtils {

// A copy of picture with its transparency, leaving picture as it was; null for null.
QImage Copy(const QImage& picture);

} // namespace hw::GraphicUtils
