#include "monitor/AppCellDelegate.h"

#include <QPainter>
#include <QTextLayout>
#include <QTableView>
#include <cmath>

namespace hw {

namespace {

constexpr QRgb kStripe = qRgb(239, 247, 255);
constexpr QRgb kEdgeEven = qRgb(232, 234, 239);
constexpr QRgb kEdgeOdd = qRgb(238, 238, 238);
constexpr int kRightMargin = 4;

double Number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

QFont FitFont(const QFont& font, const QString& text, int width)
{
    QFont f = font;
    const bool points = f.pointSizeF() > 0;
    double size = points ? f.pointSizeF() : f.pixelSize();
    const double smallest = size * 0.7;
    while (QFontMetrics(f).horizontalAdvance(text) > width && size - 0.5 >= smallest) {
        size -= 0.5;
        if (points)
            f.setPointSizeF(size);
        else
            f.setPixelSize(int(size));
    }
    return f;
}

QString CellSeconds(const QString& text)
{
    const double v = Number(text);
    // Truncated towards zero; anything beyond a 64-bit count of seconds is not a duration.
    const qint64 n = std::fabs(v) < 9.2e18 ? qint64(std::trunc(std::fabs(v))) : 0;
    const QString sign = v <= -1 ? QStringLiteral("-") : QString();
    return sign + QStringLiteral("%1:%2:%3")
                      .arg(n / 3600, 2, 10, QLatin1Char('0'))
                      .arg((n % 3600) / 60, 2, 10, QLatin1Char('0'))
                      .arg(n % 60, 2, 10, QLatin1Char('0'));
}

QString CellPercent(const QString& text)
{
    const double v = Number(text) * 100.0;
    // No "-0.0%" for a tiny negative rounding residue.
    return QString::number(std::fabs(v) < 0.05 ? 0.0 : v, 'f', 1) + QLatin1Char('%');
}

QString CellDisplayText(int column, const QString& text)
{
    if (column == 1 || column == 2)
        return CellSeconds(text);
    if (column >= 3 && column <= 6)
        return CellPercent(text);
    return text;
}

AppCellDelegate::AppCellDelegate(Kind kind, QObject* parent) : QStyledItemDelegate(parent), mKind(kind) {}

void AppCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool even = index.row() % 2 == 0;
    painter->save();
    if (mKind == Kind::List && even)
        painter->fillRect(r, QColor(kStripe));
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(r, option.palette.brush(QPalette::Highlight));
    const QRgb edge = mKind == Kind::List && even ? kEdgeEven : kEdgeOdd;
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height() - 1), QColor(edge));

    const int column = index.column();
    const QString raw = index.data(Qt::DisplayRole).toString();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    if (column == 0 && mKind == Kind::List) {
        // The name is the list's own text: left, elided when the column is narrow.
        painter->setFont(option.font);
        const QFontMetrics fm(option.font);
        const int baseline = r.top() + (r.height() + fm.ascent() - fm.descent()) / 2;
        const QString name = fm.elidedText(raw, Qt::ElideRight, r.width() - 2 * kRightMargin);
        painter->drawText(r.left() + kRightMargin, baseline, name);
    } else {
        // Laid out once, then measured and drawn from that one layout: shaping the
        // text is most of what painting a figure costs, and a refresh repaints every
        // figure that moved.
        QTextLayout layout;
        const qreal width = LayOutFigure(option, column, CellDisplayText(column, raw), &layout);
        const QFontMetrics given(option.font);
        const int baseline = r.top() + (r.height() + given.ascent() - given.descent()) / 2;
        if (layout.lineCount() > 0) {
            const int x = r.left() + r.width() - qRound(width) - kRightMargin;
            layout.draw(painter, QPointF(x, baseline - layout.lineAt(0).ascent()));
        }
    }
    painter->restore();
}

void AppCellDelegate::UpdateRowFont(const QStyleOptionViewItem& option, const std::array<int, 7>& widths) const
{
    if (mRowFont.valid && mRowFont.given == option.font && mRowFont.widths == widths)
        return;
    const auto sampleOf = [](int c) { return c <= 2 ? QStringLiteral("00:00:00") : QStringLiteral("100.0%"); };
    // Fonts compared by their attributes, not by the text of their keys: building
    // that text for every cell cost more than the rest of this check.
    if (mRowFont.given != option.font || mRowFont.fits.size() > 64)
        mRowFont.fits.clear();
    if (mRowFont.given != option.font)
        mRowFont.wideFits.clear();
    QFont font = option.font;
    for (int c = 1; c <= 6; ++c) {
        if (widths[c] < 0)
            continue;
        const quint64 fitKey = (quint64(c <= 2) << 32) | quint32(widths[c]);
        auto fit = mRowFont.fits.constFind(fitKey);
        if (fit == mRowFont.fits.constEnd())
            fit = mRowFont.fits.insert(fitKey, FitFont(option.font, sampleOf(c), widths[c] - kRightMargin - 2));
        const QFont& fitted = *fit;
        if (QFontInfo(fitted).pointSizeF() < QFontInfo(font).pointSizeF())
            font = fitted;
    }
    mRowFont.valid = true;
    mRowFont.given = option.font;
    mRowFont.widths = widths;
    mRowFont.font = font;
    mRowFont.pointSize = QFontInfo(font).pointSizeF();
}

qreal AppCellDelegate::LayOutFigure(const QStyleOptionViewItem& option, int column, const QString& text,
                                    QTextLayout* layout) const
{
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    std::array<int, 7> widths{};
    for (int c = 1; c <= 6; ++c)
        widths[c] = !view ? option.rect.width() : view->isColumnHidden(c) ? -1 : view->columnWidth(c);
    UpdateRowFont(option, widths);

    const auto layOut = [&](const QFont& font) {
        layout->clearLayout();
        layout->setText(text);
        layout->setFont(font);
        QTextOption plain;
        plain.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(plain);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        layout->endLayout();
        return line.isValid() ? line.naturalTextWidth() : 0.0;
    };
    qreal width = layOut(mRowFont.font);
    const int room = column >= 1 && column <= 6 ? widths[column] - kRightMargin - 2 : -1;
    if (room >= 0 && width > room) {
        // Too wide for its column in the row's size (a total of hundreds of hours): the
        // row's size fits the usual figure, so only a wider one gets here. Kept by the
        // text's width and the room for it, since each new size of a font costs
        // loading it and figures of one width fit alike.
        const quint64 wideKey = (quint64(quint32(std::ceil(width))) << 32) | quint32(room);
        auto fit = mRowFont.wideFits.constFind(wideKey);
        if (fit == mRowFont.wideFits.constEnd()) {
            if (mRowFont.wideFits.size() > 64)
                mRowFont.wideFits.clear();
            fit = mRowFont.wideFits.insert(wideKey, FitFont(option.font, text, room));
        }
        if (QFontInfo(*fit).pointSizeF() < mRowFont.pointSize)
            width = layOut(*fit);
    }
    return width;
}

QFont AppCellDelegate::FigureFont(const QStyleOptionViewItem& option, int column, const QString& text) const
{
    QTextLayout layout;
    LayOutFigure(option, column, text, &layout);
    return layout.font();
}

} // namespace hw
