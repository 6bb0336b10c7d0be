#include "monitor/AppTypeLB.h"

#include "reports/MachineSet.h"

#include "platform/ProcessProbe.h"
#include "reports/HourwiseReports.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

namespace hw {

const CategoryEntry kCategories[8] = {{6, "General"},       {2, "Professional"}, {1, "Office"}, {3, "Communication"},
                                      {4, "Entertainment"}, {5, "Utilities"},    {7, "Games"},  {-1, "Ignored"}};

QString CategoryDisplayName(int code)
{
    for (const CategoryEntry& c : kCategories)
        if (c.code == code)
            return QString::fromLatin1(c.name);
    return {};
}

const QImage& ArrowGlyph()
{
    // The mask is painted in grey levels as rectangles: white is transparent, black
    // opaque; the grey edges soften the two triangles.
    static const QImage glyph = [] {
        QImage mask(5, 12, QImage::Format_RGB32);
        mask.fill(Qt::white);
        QPainter m(&mask);
        const QColor cc(0xCC, 0xCC, 0xCC), g66(0x66, 0x66, 0x66);
        m.fillRect(0, 3, 5, 6, cc);
        m.fillRect(1, 1, 3, 10, cc);
        m.fillRect(0, 4, 5, 4, g66);
        m.fillRect(1, 2, 3, 8, g66);
        m.fillRect(2, 0, 1, 12, g66);
        m.fillRect(1, 3, 3, 6, Qt::black);
        m.fillRect(2, 1, 1, 10, Qt::black);
        m.fillRect(0, 5, 5, 2, Qt::white);
        m.end();
        QImage img(5, 12, QImage::Format_ARGB32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 5; ++x)
                img.setPixel(x, y, qRgba(0, 0, 0, 255 - qRed(mask.pixel(x, y))));
        return img;
    }();
    return glyph;
}

void AppTypeDelegate::PaintCellBackground(QPainter& p, const QRect& cell, int row)
{
    const bool even = row % 2 == 0;
    if (even)
        p.fillRect(cell, QColor(0xEF, 0xF7, 0xFF));
    p.fillRect(QRect(cell.left() + cell.width() - 1, cell.top(), 1, cell.height() - 1),
               even ? QColor(0xE8, 0xEA, 0xEF) : QColor(0xEE, 0xEE, 0xEE));
}

void AppTypeDelegate::PaintArrow(QPainter& p, const QRect& cell)
{
    p.drawImage(QPoint(cell.left() + cell.width() - 7, cell.top() + (cell.height() - 12) / 2), ArrowGlyph());
}

void AppTypeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    PaintCellBackground(*painter, option.rect, index.row());
    QStyleOptionViewItem text = option;
    if (index.column() == 1)
        text.rect.setRight(text.rect.right() - 9); // keep the text clear of the arrow
    QStyledItemDelegate::paint(painter, text, index);
    if (index.column() == 1)
        PaintArrow(*painter, option.rect);
}

AppTypeLB::MenuChooser& AppTypeLB::Chooser()
{
    static MenuChooser chooser = [](QMenu& menu, const QPoint& topLeft) { return menu.exec(topLeft); };
    return chooser;
}

AppTypeLB::AppTypeLB(HourwiseReports* reports, QWidget* parent)
    : QTableView(parent), mReports(reports), mModel(new QStandardItemModel(0, 2, this))
{
    setObjectName(QStringLiteral("AppTypeLB"));
    mModel->setHorizontalHeaderLabels({QStringLiteral("Application"), QStringLiteral("Category")});
    setModel(mModel);
    setItemDelegate(new AppTypeDelegate(this));
    setShowGrid(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    QFont small = font();
    if (small.pointSizeF() > 0) // the small system font: a tenth below the window's
        small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(small).height() + 6);
    PreferencesAppTypes();
}

void AppTypeLB::PreferencesAppTypes()
{
    mModel->removeRows(0, mModel->rowCount());
    if (!mReports)
        return;
    mReports->GetAppType(QString(), true);
    if (!mReports->TypeList)
        return;
    // The cache is a map, so the rows come sorted by application name.
    for (auto it = mReports->TypeList->cbegin(); it != mReports->TypeList->cend(); ++it) {
        auto* name = new QStandardItem(ShownAppName(it.key()));
        name->setData(it.key(), kNameRole); // the key, whatever is shown
        auto* category = new QStandardItem;
        QString text = CategoryDisplayName(it.value());
        if (!text.isEmpty()) {
            category->setData(it.value(), kTagRole);
            // Categories stay per machine; where another machine disagrees, this
            // machine's one counts in the reports of several machines, and the row says so.
            if (const QString others = OtherMachinesDisagree(it.key(), it.value()); !others.isEmpty()) {
                text += QStringLiteral(" (%1)").arg(others);
                const QString tip = QStringLiteral("Your other machines put %1 elsewhere (%2); this machine's category "
                                                   "counts when you look at several machines.")
                                        .arg(ShownAppName(it.key()), others);
                name->setToolTip(tip);
                category->setToolTip(tip);
            }
            category->setText(text);
        }
        mModel->appendRow({name, category});
    }
}

QString AppTypeLB::OtherMachinesDisagree(const QString& app, int code) const
{
    const MachineSet* machines = mReports ? mReports->Machines() : nullptr;
    if (!machines || !machines->Enabled())
        return QString();
    QStringList differ;
    const QMap<QString, int> others = machines->RemoteTypesOf(app);
    for (auto it = others.cbegin(); it != others.cend(); ++it)
        if (it.value() != code)
            differ << QStringLiteral("%1: %2").arg(it.key(), CategoryDisplayName(it.value()));
    return differ.join(QStringLiteral(", "));
}

void AppTypeLB::RefreshIfChanged()
{
    if (!mReports)
        return;
    if (!mReports->TypeList || mReports->TypeList->size() != mModel->rowCount())
        PreferencesAppTypes();
}

int AppTypeLB::RowCount() const { return mModel->rowCount(); }
QString AppTypeLB::AppName(int row) const
{
    return mModel->item(row, 0) ? mModel->item(row, 0)->data(kNameRole).toString() : QString();
}
QString AppTypeLB::CategoryText(int row) const
{
    return mModel->item(row, 1) ? mModel->item(row, 1)->text() : QString();
}

std::optional<int> AppTypeLB::CategoryTag(int row) const
{
    const QStandardItem* item = mModel->item(row, 1);
    if (!item || !item->data(kTagRole).isValid())
        return std::nullopt;
    return item->data(kTagRole).toInt();
}

bool AppTypeLB::AppTypeLB_CellClick(int row, int column)
{
    if (row < 0 || row >= mModel->rowCount() || column != 1)
        return false;
    const std::optional<int> current = CategoryTag(row);
    QMenu menu(this);
    for (const CategoryEntry& c : kCategories) {
        QAction* a = menu.addAction(QString::fromLatin1(c.name));
        a->setData(c.code);
        if (current && *current == c.code) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    QAction* never = nullptr;
    if (NeverRecordHook) {
        menu.addSeparator();
        never = menu.addAction(QStringLiteral("Never Record..."));
    }
    const QPoint topLeft = viewport()->mapToGlobal(visualRect(mModel->index(row, 1)).topLeft());
    QAction* chosen = Chooser() ? Chooser()(menu, topLeft) : nullptr;
    if (chosen && chosen == never)
        NeverRecordHook(AppName(row));
    else if (chosen)
        SetCategory(row, chosen->data().toInt());
    return false;
}

void AppTypeLB::SetCategory(int row, int code)
{
    if (mReports)
        mReports->SetAppType(AppName(row), code);
    // The row shows the choice until the next rebuild, even if the store refused it.
    QStandardItem* item = mModel->item(row, 1);
    item->setText(CategoryDisplayName(code));
    item->setData(code, kTagRole);
}

void AppTypeLB::paintEvent(QPaintEvent* event)
{
    {
        // The stripes go on below the last application, down to the bottom.
        QPainter p(viewport());
        const int rowHeight = verticalHeader()->defaultSectionSize();
        const int rows = mModel->rowCount();
        int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight : 0;
        for (int row = rows; top < viewport()->height(); ++row, top += rowHeight)
            for (int col = 0; col < 2; ++col)
                AppTypeDelegate::PaintCellBackground(
                    p, QRect(columnViewportPosition(col), top, columnWidth(col), rowHeight), row);
    }
    QTableView::paintEvent(event);
}

void AppTypeLB::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        AppTypeLB_CellClick(index.row(), index.column());
}

void AppTypeLB::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // "3*, 2*": the application column takes three fifths.
    const int w = viewport()->width();
    setColumnWidth(0, w * 3 / 5);
    setColumnWidth(1, w - w * 3 / 5);
}

} // namespace hw
