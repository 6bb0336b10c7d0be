#include "monitor/AppCellDelegate.h"

#include <QPainter>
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
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm(option.font);
    const int baseline = r.top() + (r.height() + fm.ascent() - fm.descent()) / 2;
    if (column == 0 && mKind == Kind::List) {
        // The name is the list's own text: left, elided when the column is narrow.
        const QString name = fm.elidedText(raw, Qt::ElideRight, r.width() - 2 * kRightMargin);
        painter->drawText(r.left() + kRightMargin, baseline, name);
    } else {
        const QString text = CellDisplayText(column, raw);
        // A narrow window gets the figure in a smaller size rather than cut or run into
        // the next column.
        const QFont font = FigureFont(option, column, text);
        painter->setFont(font);
        const QFontMetrics fitted(font);
        painter->drawText(r.left() + r.width() - fitted.horizontalAdvance(text) - kRightMargin, baseline, text);
    }
    painter->restore();
}

QFont AppCellDelegate::FigureFont(const QStyleOptionViewItem& option, int column, const QString& text) const
{
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    std::array<int, 7> widths{};
    for (int c = 1; c <= 6; ++c)
        widths[c] = !view ? option.rect.width() : view->isColumnHidden(c) ? -1 : view->columnWidth(c);
    const auto sampleOf = [](int c) { return c <= 2 ? QStringLiteral("00:00:00") : QStringLiteral("100.0%"); };
    const QString key = option.font.key();
    if (!mRowFont.valid || mRowFont.fontKey != key || mRowFont.widths != widths) {
        if (mRowFont.fontKey != key || mRowFont.fits.size() > 64)
            mRowFont.fits.clear();
        if (mRowFont.fontKey != key)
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
        mRowFont.fontKey = key;
        mRowFont.widths = widths;
        mRowFont.font = font;
        mRowFont.given.emplace(option.font);
        mRowFont.fitted.emplace(font);
        for (int c = 1; c <= 6; ++c)
            mRowFont.usualWidth[c] = mRowFont.given->horizontalAdvance(sampleOf(c));
    }
    QFont font = mRowFont.font;
    if (column >= 1 && column <= 6 && widths[column] >= 0) {
        // Wider than usual, and too wide for its column in the row's size: only then
        // can it need a smaller one.
        const int advance = mRowFont.given->horizontalAdvance(text);
        if (advance > mRowFont.usualWidth[column]
            && mRowFont.fitted->horizontalAdvance(text) > widths[column] - kRightMargin - 2) {
            // Kept by the text's width and the room for it: such a total is painted
            // again at every refresh, and each new size of a font costs loading it.
            // Figures of one width (their digits are as wide as each other) fit alike.
            const quint64 wideKey = (quint64(quint32(advance)) << 32) | quint32(widths[column]);
            auto fit = mRowFont.wideFits.constFind(wideKey);
            if (fit == mRowFont.wideFits.constEnd()) {
                if (mRowFont.wideFits.size() > 64)
                    mRowFont.wideFits.clear();
                fit = mRowFont.wideFits.insert(wideKey, FitFont(option.font, text, widths[column] - kRightMargin - 2));
            }
            if (QFontInfo(*fit).pointSizeF() < QFontInfo(font).pointSizeF())
                font = *fit;
        }
    }
    return font;
}

} // namespace hw
