#pragma once
// Paints the cells of the application list and its totals strip: the light blue
// stripe on even rows (list only), a one-pixel line at every cell's right edge,
// and the numbers as hours:minutes:seconds or percentages, right-aligned 4 pixels
// from the edge.

#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>

#include <array>

class QTextLayout;

namespace hw {

// Seconds as "hh:mm:ss", each field at least two digits; a text that is not a number is 0.
QString CellSeconds(const QString& text);
// A fraction as a percentage with one decimal, "25.0%"; a text that is not a number is 0.
QString CellPercent(const QString& text);
// The text a cell of the given column shows.
QString CellDisplayText(int column, const QString& text);

// The font, made smaller in half points down to 70 % of its size, in which text fits width.
QFont FitFont(const QFont& font, const QString& text, int width);

class AppCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Kind { List, Totals };
    explicit AppCellDelegate(Kind kind, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The font of a figure: one size for every figure of the row, the largest in which
    // the widest usual figure of each shown column fits, or smaller when this text is
    // wider still in its column (a total of hundreds of hours).
    QFont FigureFont(const QStyleOptionViewItem& option, int column, const QString& text) const;

private:
    // Lays text out in its figure font (above) and returns its width.
    qreal LayOutFigure(const QStyleOptionViewItem& option, int column, const QString& text, QTextLayout* layout) const;
    void UpdateRowFont(const QStyleOptionViewItem& option, const std::array<int, 7>& widths) const;

    Kind mKind;
    // The row's size for the usual figures, worked out once for a font and a set of
    // column widths: measuring it for every cell was most of a refresh's cost.
    struct RowFont {
        bool valid = false;
        QFont given;                 // the cell's font it was worked out for
        std::array<int, 7> widths{}; // per figure column; -1 when hidden
        QFont font;
        qreal pointSize = 0; // of font, as loaded
        // Usual figure and width -> its fitted font: a model reset sets the columns'
        // widths anew, and each new size of a font costs loading it.
        QHash<quint64, QFont> fits;
        // A wider figure's width and its room -> its fitted font.
        QHash<quint64, QFont> wideFits;
    };
    mutable RowFont mRowFont;
};

} // namespace hw
