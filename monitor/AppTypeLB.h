#pragma once
// The categories list: every recorded application with its category. A click on
// a category cell pops up the category menu at the cell; a choice is written to
// the store at once and shown in the row. Rows are striped, and every category
// cell carries the small up-and-down arrow of a pop-up menu.

#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QMenu;
class QStandardItemModel;

namespace hw {

class HourwiseReports;

struct CategoryEntry {
    int code;
    const char* name;
};
// The categories in the order of every category menu; "Ignored" is last.
extern const CategoryEntry kCategories[8];
// The name of a stored code, or an empty text for a code outside the table.
QString CategoryDisplayName(int code);

// 5 x 12 black glyph whose alpha follows the grey mask of a pop-up arrow pair.
const QImage& ArrowGlyph();

// Stripes, right edges and the arrow of a cell; the text and selection are the
// style's own.
class AppTypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The background of a cell of the given row, also of rows below the last one.
    static void PaintCellBackground(QPainter& p, const QRect& cell, int row);
    static void PaintArrow(QPainter& p, const QRect& cell);
};

class AppTypeLB : public QTableView {
    Q_OBJECT
public:
    // Shows the menu with its top-left corner at the given screen point and
    // answers the chosen item or null. Tests answer here in place of a user.
    using MenuChooser = std::function<QAction*(QMenu& menu, const QPoint& topLeft)>;
    static MenuChooser& Chooser();
    static constexpr int kTagRole = Qt::UserRole + 1;
    // An application row keeps its full name here; its text is the name as shown.
    static constexpr int kNameRole = Qt::UserRole + 2;

    explicit AppTypeLB(HourwiseReports* reports, QWidget* parent = nullptr);

    // Rebuilds the rows from the whole category table.
    void PreferencesAppTypes();
    // The end of every refresh of the report: a cache that is missing or holds
    // another number of applications than the list has rows means new applications.
    void RefreshIfChanged();
    // Opens the category menu for a cell; answers false always, so the list goes on
    // with its own handling of the click.
    bool AppTypeLB_CellClick(int row, int column);

    // Set by the window: the category menu then ends with "Never Record...".
    std::function<void(const QString& app)> NeverRecordHook;

    int RowCount() const;
    QString AppName(int row) const;
    QString CategoryText(int row) const;
    // The code tagged on the row's category cell; nothing when the cell is empty.
    std::optional<int> CategoryTag(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetCategory(int row, int code);
    // "laptop: Games, office: Office" for the other machines whose category differs.
    QString OtherMachinesDisagree(const QString& app, int code) const;

    HourwiseReports* mReports;
    QStandardItemModel* mModel;
};

} // namespace hw
