#include "toolbar/XBarSearchField.h"

#include "toolbar/GraphicUtils.h"
#include "toolbar/XBarStyle.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace hw {

namespace {

constexpr int kFieldWidth = 110;
constexpr int kFieldHeight = 22;
constexpr int kLeftCap = 20;
constexpr int kRightCap = 12;

QImage LoadFieldPicture()
{
    QFile file(QStringLiteral(":/toolbar/SearchField.kopc"));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    return XBarBaseCC::StringToPicture(file.readAll());
}

bool ConfirmsSearch(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return key->text() == QLatin1String("\n");
    }
}

} // namespace

const QImage& XBarSearchField::FieldPicture()
{
    static const QImage picture = LoadFieldPicture();
    return picture;
}

const QImage& XBarSearchField::DisabledFieldPicture()
{
    static const QImage picture = [] {
        QImage copy = GraphicUtils::Copy(FieldPicture());
        WashOut(copy, Qt::white);
        return copy;
    }();
    return picture;
}

XBarSearchField::XBarSearchField(QWidget* parent) : XBarBaseCC(parent), mSearchEF(new QLineEdit(this))
{
    mSearchEF->setObjectName(QStringLiteral("SearchEF"));
    mSearchEF->setGeometry(16, 14, 98, 16);
    mSearchEF->setFrame(false);
    mSearchEF->setAttribute(Qt::WA_MacShowFocusRect, false);
    mSearchEF->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = SmallSystemFont();
    font.setPointSize(10);
    mSearchEF->setFont(font);
    QPalette palette = mSearchEF->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    mSearchEF->setPalette(palette);
    mSearchEF->installEventFilter(this);
    connect(mSearchEF, &QLineEdit::textChanged, this, &XBarSearchField::TextChanged);
}

int XBarSearchField::MinimumWidthForStyle(int) const
{
    return std::max(CaptionWidth(), 64);
}

QString XBarSearchField::SearchStr() const
{
    return mSearchEF->text();
}

void XBarSearchField::ClearSearch()
{
    CodeClear = true;
    mSearchEF->clear();
    CodeClear = false;
}

void XBarSearchField::Opening()
{
    Flexible = true;
    SetCaption(QStringLiteral("Search"));
}

void XBarSearchField::TextChanged(const QString& text)
{
    if (!CodeClear && LiveSearch)
        emit Search(text);
}

void XBarSearchField::resizeEvent(QResizeEvent*)
{
    mSearchEF->setGeometry(20, height() == 26 ? 5 : 14, width() - 32, 16);
}

void XBarSearchField::Paint(QPainter& g, const QSize& size)
{
    int top = 0;
    switch (mStyle) {
    case XBarStyle::BigIconsWithLabels:
    case XBarStyle::BigIcons: top = 10; break;
    case XBarStyle::SmallIconsWithLabels:
    case XBarStyle::SmallIcons:
    case XBarStyle::LabelsOnly: top = 1; break;
    default: return;
    }
    const QImage& field = isEnabled() ? FieldPicture() : DisabledFieldPicture();
    if (!field.isNull()) {
        const int w = size.width();
        g.drawImage(QPoint(0, top), field, QRect(0, 0, kLeftCap, kFieldHeight));
        g.drawImage(QRect(kLeftCap, top, w - 32, kFieldHeight), field, QRect(kLeftCap, 0, 1, kFieldHeight));
        g.drawImage(QPoint(w - kRightCap, top), field,
                    QRect(kFieldWidth - kRightCap, 0, kRightCap, kFieldHeight));
    }
    if (mStyle == XBarStyle::BigIconsWithLabels) {
        const QImage caption = CaptionAsButton();
        if (!caption.isNull())
            g.drawImage(QPoint((size.width() - CaptionWidth()) / 2, 36), caption);
    }
}

bool XBarSearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != mSearchEF)
        return XBarBaseCC::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (ConfirmsSearch(static_cast<QKeyEvent*>(event))) {
            emit Search(mSearchEF->text());
            if (QWidget* focused = window()->focusWidget())
                focused->clearFocus();
            return true;
        }
        break;
    case QEvent::FocusIn:
        mSearchEF->selectAll();
        // Qt gives the focus before it delivers the press, which would then move the
        // cursor and drop the selection: that press is swallowed.
        mFocusByClick = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        break;
    case QEvent::MouseButtonPress:
        if (mFocusByClick) {
            mFocusByClick = false;
            return true;
        }
        break;
    case QEvent::FocusOut:
        mFocusByClick = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace hw
