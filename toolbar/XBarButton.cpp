#include "toolbar/XBarButton.h"

#include "toolbar/XBarStyle.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace hw {

namespace {

QImage MakeMenuArrow()
{
    // Built as a mask of grey levels (0x00 opaque .. 0xFF transparent) over black.
    static constexpr int mask[5][5] = {
        {0x66, 0x00, 0x00, 0x00, 0x66},
        {0xDD, 0x00, 0x00, 0x00, 0xDD},
        {0xFF, 0x66, 0x00, 0x66, 0xFF},
        {0xFF, 0xDD, 0x00, 0xDD, 0xFF},
        {0xFF, 0xFF, 0x66, 0xFF, 0xFF},
    };
    QImage arrow(5, 5, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            arrow.setPixelColor(x, y, QColor(0, 0, 0, 255 - mask[y][x]));
    return arrow;
}

// Normal, disabled (washed half way to white) and pressed (darkened half way to black).
void DeriveLooks(const QImage& picture, QImage* looks)
{
    looks[0] = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    looks[1] = looks[0].copy();
    looks[2] = looks[0].copy();
    XBarItem::WashOut(looks[1], Qt::white);
    XBarItem::WashOut(looks[2], Qt::black);
}

void DrawAt(QPainter& g, int x, int y, const QImage& picture)
{
    if (!picture.isNull())
        g.drawImage(QPoint(x, y), picture);
}

} // namespace

const QImage& XBarButton::MenuArrow()
{
    static const QImage arrow = MakeMenuArrow();
    return arrow;
}

XBarButton::XBarButton(QWidget* parent) : XBarBase(parent)
{
    mPushTimer.setSingleShot(true);
    connect(&mPushTimer, &QTimer::timeout, this, &XBarButton::EndPush);
}

XBarButton::~XBarButton()
{
    delete baseMenu;
}

int XBarButton::MinimumWidthForStyle(int style) const
{
    const int cw = CaptionWidth();
    switch (style) {
    case XBarStyle::BigIconsWithLabels: return std::max(40, cw + 10);
    case XBarStyle::BigIcons: return 42;
    case XBarStyle::SmallIconsWithLabels: return cw == 0 ? 26 : cw + 28;
    case XBarStyle::SmallIcons: return 28;
    case XBarStyle::LabelsOnly: return cw + 8;
    default: return 0;
    }
}

QImage XBarButton::Icon() const
{
    return !isEnabled() ? icns[1] : mButtonDown ? icns[2] : icns[0];
}

QImage XBarButton::IconSmall() const
{
    return !isEnabled() ? icns[4] : mButtonDown ? icns[5] : icns[3];
}

void XBarButton::SetIcon(const QImage& picture)
{
    if (picture.isNull()) {
        icns[0] = icns[1] = icns[2] = QImage();
    } else {
        DeriveLooks(picture, &icns[0]);
        // A button given only a big icon still has one for the small styles, and it
        // follows every new big icon: a range or category button would otherwise show
        // its first choice in the small styles forever. A small icon given of its own
        // stays.
        if (icns[3].isNull() || mSmallDerived) {
            SetIconSmall(icns[0].scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            mSmallDerived = true;
        }
    }
    if (mStyle == XBarStyle::BigIconsWithLabels || mStyle == XBarStyle::BigIcons)
        Refresh();
}

void XBarButton::SetIconSmall(const QImage& picture)
{
    mSmallDerived = false;
    if (picture.isNull())
        icns[3] = icns[4] = icns[5] = QImage();
    else
        DeriveLooks(picture, &icns[3]);
    if (mStyle == XBarStyle::SmallIconsWithLabels || mStyle == XBarStyle::SmallIcons)
        Refresh();
}

void XBarButton::SetValue(bool value)
{
    mStickyValue = value;
    Refresh();
}

void XBarButton::SetHasMenu(bool hasMenu)
{
    mHasMenu = hasMenu;
    Refresh();
}

void XBarButton::SetButtonDown(bool down)
{
    mButtonDown = down;
    Refresh();
}

void XBarButton::Paint(QPainter& g, const QSize& size)
{
    const int c = std::min(MinimumWidthForStyle(mStyle), size.width());
    mClickMaxX = c;
    if (Sticky && mStickyValue) {
        g.fillRect(0, 0, c, size.height(), QColor(0x99, 0x99, 0x99));
        g.fillRect(1, 0, c - 2, size.height() - 1, QColor(0xDD, 0xDD, 0xDD));
        g.fillRect(2, 0, c - 4, size.height() - 1, QColor(0xE8, 0xE8, 0xE8));
    }
    const int cw = CaptionWidth();
    const QImage caption = mButtonDown ? CaptionAsButtonClicked() : CaptionAsButton();
    const QImage arrow = mHasMenu ? MenuArrow() : QImage();
    switch (mStyle) {
    case XBarStyle::BigIconsWithLabels:
        DrawAt(g, (c - 32) / 2, 5, Icon());
        DrawAt(g, (c - 32) / 2 + 32, 35, arrow);
        DrawAt(g, (c - cw) / 2, 36, caption);
        break;
    case XBarStyle::BigIcons:
        DrawAt(g, (c - 32) / 2, 5, Icon());
        DrawAt(g, (c - 32) / 2 + 32, 35, arrow);
        break;
    case XBarStyle::SmallIconsWithLabels:
        DrawAt(g, 3, 4, IconSmall());
        DrawAt(g, 19, 18, arrow);
        DrawAt(g, 20, 4, caption);
        break;
    case XBarStyle::SmallIcons:
        DrawAt(g, (c - 16) / 2, 4, IconSmall());
        DrawAt(g, (c - 16) / 2 + 16, 18, arrow);
        break;
    case XBarStyle::LabelsOnly:
        DrawAt(g, (c - cw) / 2 + cw - 1, 15, arrow);
        DrawAt(g, (c - cw) / 2, 3, caption);
        break;
    default:
        break;
    }
}

void XBarButton::mousePressEvent(QMouseEvent* event)
{
    // A selected sticky button ignores clicks; other buttons than the left one belong to
    // the contextual menu.
    if (event->button() != Qt::LeftButton || !isEnabled() || (Sticky && mStickyValue)) {
        event->ignore();
        return;
    }
    event->accept();
    SetButtonDown(true);
    if (!MenuReady()) {
        mPressTaken = true;
        return;
    }

    QPointer<XBarButton> self(this);
    QPointer<QMenu> menu = baseMenu;
    QAction* chosen = menu->exec(mapToGlobal(QPoint(0, height())));
    if (!self || !menu)
        return;
    // The menu swallowed the release, so the pressed look ends here.
    SetButtonDown(false);
    if (!chosen)
        return;
    const QList<QAction*> rows = menu->actions();
    for (int i = rows.size() - 1; i >= 0; --i) {
        if (rows[i] == chosen) {
            SetListIndex(i);
            break;
        }
    }
}

void XBarButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !mPressTaken)
        return;
    mPressTaken = false;
    const QPoint pos = event->position().toPoint();
    QPointer<XBarButton> self(this);
    if (pos.y() > 0 && pos.y() < height() && pos.x() > 0 && pos.x() < mClickMaxX) {
        if (Sticky)
            SetValue(true);
        if (!MenuReady())
            emit Action();
    }
    if (self)
        SetButtonDown(false);
}

void XBarButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void XBarButton::wheelEvent(QWheelEvent* event) { event->accept(); }
void XBarButton::keyPressEvent(QKeyEvent* event) { event->accept(); }

void XBarButton::Push()
{
    SetButtonDown(true);
    if (Sticky)
        SetValue(true);
    QPointer<XBarButton> self(this);
    emit Action();
    // The pressed look stays a moment without holding up the event loop.
    if (self)
        mPushTimer.start(kPushMilliseconds);
}

void XBarButton::EndPush()
{
    SetButtonDown(false);
}

QMenu* XBarButton::EnsureMenu()
{
    if (!baseMenu)
        baseMenu = new QMenu(this);
    return baseMenu;
}

QAction* XBarButton::Row(int index) const
{
    if (!baseMenu)
        return nullptr;
    const QList<QAction*> rows = baseMenu->actions();
    return index >= 0 && index < rows.size() ? rows[index] : nullptr;
}

int XBarButton::ListCount() const
{
    return baseMenu ? static_cast<int>(baseMenu->actions().size()) : 0;
}

namespace {

QAction* MakeRow(QMenu* menu, const QString& text, const QVariant& tag)
{
    // "-" is how a separator row is written; the menu would draw the text beside the line.
    const bool separator = text == QLatin1String("-");
    auto* row = new QAction(separator ? QString() : text, menu);
    row->setData(tag);
    row->setSeparator(separator);
    return row;
}

} // namespace

void XBarButton::AddRow(const QString& text, const QVariant& tag)
{
    QMenu* menu = EnsureMenu();
    menu->addAction(MakeRow(menu, text, tag));
    mLastIndex = ListCount() - 1;
}

void XBarButton::AddSeparator()
{
    QMenu* menu = EnsureMenu();
    menu->addAction(MakeRow(menu, QStringLiteral("-"), QVariant()));
}

void XBarButton::InsertRow(int index, const QString& text, const QVariant& tag)
{
    QMenu* menu = EnsureMenu();
    if (index < 0 || index > ListCount())
        return;
    menu->insertAction(Row(index), MakeRow(menu, text, tag));
    mLastIndex = index;
    if (mListIndex >= index)
        ++mListIndex;
}

void XBarButton::RemoveRow(int index)
{
    EnsureMenu();
    QAction* row = Row(index);
    if (!row)
        return;
    delete row;
    if (mLastIndex >= ListCount())
        mLastIndex = ListCount() - 1;
    if (index == mListIndex) {
        mListIndex = -1;
        emit Change();
    } else if (index < mListIndex) {
        --mListIndex;
    }
}

void XBarButton::DeleteAllRows()
{
    EnsureMenu();
    for (int i = ListCount() - 1; i >= 0; --i)
        delete Row(i);
    mLastIndex = -1;
    mListIndex = -1;
}

QVariant XBarButton::RowTag(int index) const
{
    QAction* row = Row(index);
    return row ? row->data() : QVariant();
}

void XBarButton::SetRowTag(int index, const QVariant& tag)
{
    EnsureMenu();
    if (QAction* row = Row(index))
        row->setData(tag);
}

bool XBarButton::RowEnabled(int index) const
{
    QAction* row = Row(index);
    return row && row->isEnabled();
}

void XBarButton::SetRowEnabled(int index, bool enabled)
{
    EnsureMenu();
    if (QAction* row = Row(index))
        row->setEnabled(enabled);
}

void XBarButton::SetListIndex(int n)
{
    if (!baseMenu || n < -1 || n >= ListCount() || n == mListIndex)
        return;
    const QList<QAction*> rows = baseMenu->actions();
    for (int i = 0; i < rows.size(); ++i) {
        rows[i]->setCheckable(i == n);
        rows[i]->setChecked(i == n);
    }
    mListIndex = n;
    emit Change();
}

QString XBarButton::IndexText() const
{
    if (!MenuReady() || mListIndex < 0 || mListIndex >= ListCount())
        return QString();
    const QAction* row = Row(mListIndex);
    return row->isSeparator() ? QStringLiteral("-") : row->text();
}

} // namespace hw
