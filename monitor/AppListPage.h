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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyWidths();
    QString mExpression;
};

// Headings that shorten with an ellipsis, clear of the sort arrow, when their column is narrow.
class AppListHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit AppListHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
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
