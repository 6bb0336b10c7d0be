#include "toolbar/GraphicUtils.h"

namespace hw {

QImage GraphicUtils::Copy(const QImage& picture)
{
    if (picture.isNull())
        return QImage();
    // The alpha channel travels with the colours, so a deep copy is the whole job.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy();
}

} // namespace hw
