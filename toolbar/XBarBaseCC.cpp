#include "toolbar/XBarBaseCC.h"

#include <QtEndian>

namespace hw {

namespace {

constexpr char kMagic[] = "Kopc";
// "Kop", the magic's first three bytes, in Base64.
constexpr char kMagicBase64[] = "S29w";
constexpr qint64 kHeaderSize = 16;
// Far above any picture the kit carries; keeps a hostile header from asking for gigabytes.
constexpr qint64 kMaxPixels = 4096LL * 4096LL;

qint32 ReadInt32(const QByteArray& bytes, int offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

} // namespace

QImage XBarBaseCC::StringToPicture(const QByteArray& text)
{
    QByteArray bytes;
    if (text.startsWith(kMagicBase64))
        bytes = QByteArray::fromBase64(text);
    else if (text.startsWith(kMagic))
        bytes = text;
    else
        return QImage();
    if (bytes.size() < kHeaderSize || !bytes.startsWith(kMagic))
        return QImage();

    const qint32 width = ReadInt32(bytes, 4);
    const qint32 height = ReadInt32(bytes, 8);
    const qint32 depth = ReadInt32(bytes, 12);
    if (width < 1 || height < 1 || depth <= 0)
        return QImage();
    const qint64 pixels = qint64(width) * height;
    if (pixels > kMaxPixels || bytes.size() < kHeaderSize + 4 * pixels)
        return QImage();

    QImage picture(width, height, QImage::Format_ARGB32);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + kHeaderSize;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x, p += 4)
            line[x] = qRgba(p[1], p[2], p[3], 255 - p[0]);
    }
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace hw
