#pragma once
// The applications page: the list AppLB over its one-line totals strip AppTotalsLB,
// both on AppListModel with AppCellDelegate, sharing one column width expression.

#include <QHeaderView>
#include <QTableView>
#include <QWidget>

namespace hw {

class AppListModel;
struct AppStats;

// A table whose columns follow a width expression whenever its width changes.
class ProportionalTable final : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void SetWidthExpression(const QString& expression);
    QString WidthExpression() const { return mExpression; }
    // Drawn in the middle of the table while it has no rows; empty draws nothing.
    void SetEmptyHint(const QString& hint);
    QString EmptyHint() const { return mEmptyHint; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyWidths();
    QString mExpression;
    QString mEmptyHint;
};

// Headings with the whole section for their text: the sort arrow is a small mark above
// the sorted heading, pointing down when the highest value is on top and up when the
// lowest is. A heading too long for its column takes its short form ("User" for "User
// Active"; the full text is its tooltip).
class AppListHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit AppListHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
    }
    // The heading text as drawn in a section of the given width: the heading, else its
    // short form, else the heading shortened with an ellipsis.
    QString ShownText(int logicalIndex, int sectionWidth) const;
    // Room above the headings for the sort mark.
    QSize sizeHint() const override;
    static constexpr int kMarkRoom = 5;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class AppListPage final : public QWidget {
    Q_OBJECT
public:
    explicit AppListPage(QWidget* parent = nullptr);

    ProportionalTable* AppLB;
    ProportionalTable* AppTotalsLB;
    AppListModel* AppModel;
    AppListModel* TotalsModel;

    void SetWidthExpression(const QString& expression);
    // Writes the totals line: whole seconds, and the shares of user-active time ("0" without any).
    void DisplayTotals(const AppStats& totals);
    // Sorts by the heading's current column and direction.
    void SortAsShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();
};

} // namespace hw
