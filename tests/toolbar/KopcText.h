#pragma once
// Writes a picture in the toolbar kit's text picture format: "Kopc", big-endian width,
// height and depth 32, then per pixel mask level (255 - alpha), red, green, blue.

#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace hw::test {

inline QByteArray KopcHeader(qint32 width, qint32 height, qint32 depth)
{
    QByteArray bytes("Kopc");
    for (qint32 v : {width, height, depth}) {
        char be[4];
        qToBigEndian(v, be);
        bytes.append(be, 4);
    }
    return bytes;
}

inline QByteArray EncodeKopc(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray bytes = KopcHeader(argb.width(), argb.height(), 32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            bytes.append(char(255 - qAlpha(p)));
            bytes.append(char(qRed(p)));
            bytes.append(char(qGreen(p)));
            bytes.append(char(qBlue(p)));
        }
    }
    return bytes;
}

// Base64 in lines of 76 characters, as the kit carries its pictures.
inline QByteArray EncodeKopcBase64(const QImage& picture)
{
    const QByteArray flat = EncodeKopc(picture).toBase64();
    QByteArray text;
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        text.append(flat.mid(i, 76));
        text.append('\n');
    }
    return text;
}

} // namespace hw::test
