#include "toolbar/XBarItem.h"

#include "toolbar/XBarStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPainter>

namespace hw {

namespace {

QImage MakeBgPicture()
{
    QImage band(1, 56, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 54; ++y)
        band.setPixelColor(0, y, QColor(255, 255, 255, 255 - 0x99));
    band.setPixelColor(0, 54, QColor(255, 255, 255));
    band.setPixelColor(0, 55, QColor(0x99, 0x99, 0x99));
    return band;
}

// Text drawn at the given opacity (255 - mask level) into a transparent black picture.
void DrawCaptionText(QImage& picture, const QString& text, QPoint origin, int alpha)
{
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(XBarItem::SmallSystemFont());
    p.setPen(QColor(0, 0, 0, alpha));
    p.drawText(origin, text);
}

} // namespace

const QImage& XBarItem::BgPicture()
{
    static const QImage band = MakeBgPicture();
    return band;
}

QImage XBarItem::TransPixel(const QColor& colour)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    QColor c = colour;
    c.setAlpha(255 - 0x80);
    pixel.setPixelColor(0, 0, c);
    return pixel;
}

void XBarItem::WashOut(QImage& picture, const QColor& colour)
{
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.drawImage(picture.rect(), TransPixel(colour));
}

QFont XBarItem::SmallSystemFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

XBarItem::XBarItem(XBarMaster::ItemKind kind, QWidget* parent) : QWidget(parent), mKind(kind) {}

XBarItem::~XBarItem()
{
    // The container keeps a plain reference; leaving it behind would be a dangling one.
    if (mMstr)
        mMstr->Remove(this);
}

void XBarItem::OpenItem()
{
    if (mOpened)
        return;
    mOpened = true;
    if (QWidget* w = window()) {
        // findChildren walks depth first in creation order, which is the window's
        // control order; findChild would look at all direct children first.
        XBarMaster* master = qobject_cast<XBarMaster*>(w);
        if (!master) {
            const QList<XBarMaster*> masters = w->findChildren<XBarMaster*>();
            if (!masters.isEmpty())
                master = masters.first();
        }
        if (master) {
            mMstr = master;
            master->Attach(this);
        }
    }
    QPointer<XBarItem> self(this);
    Opening();
    emit Open();
    if (self)
        Refresh();
}

bool XBarItem::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    // The window polishes its widgets, in control order, just before it first shows.
    if (e->type() == QEvent::Polish)
        OpenItem();
    return handled;
}

void XBarItem::Refresh()
{
    update();
}

void XBarItem::paintEvent(QPaintEvent*)
{
    if (mMstr) {
        int& last = mMstr->LastPaintedWidth(mKind);
        if (width() != last) {
            last = width();
            if (!mNoRefresh)
                mMstr->Update();
        }
    }
    QPainter g(this);
    Paint(g, size());
}

void XBarItem::contextMenuEvent(QContextMenuEvent* event)
{
    // Items add nothing to a contextual menu; the toolbar below them offers its own.
    event->ignore();
}

void XBarItem::SetCaption(const QString& text)
{
    if (text == mCaption)
        return;
    mCaption = text;
    const int w = QFontMetrics(SmallSystemFont()).horizontalAdvance(text);
    for (QImage& picture : pCaptions) {
        picture = QImage(w + 4, 16, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
    }
    DrawCaptionText(pCaptions[0], text, QPoint(2, 13), 255);
    DrawCaptionText(pCaptions[1], text, QPoint(2, 13), 255 - 0x99);
    DrawCaptionText(pCaptions[2], text, QPoint(3, 14), 255 - 0x99);
    DrawCaptionText(pCaptions[2], text, QPoint(2, 13), 255);
    if (mMstr)
        mMstr->Update();
}

int XBarItem::CaptionWidth() const
{
    return pCaptions[0].isNull() ? 0 : pCaptions[0].width();
}

QImage XBarItem::CaptionAsButton() const
{
    return isEnabled() ? pCaptions[0] : pCaptions[1];
}

QImage XBarItem::CaptionAsButtonClicked() const
{
    return pCaptions[2];
}

} // namespace hw
