#include "monitor/AppListPage.h"

#include "monitor/AppCellDelegate.h"
#include "monitor/AppListModel.h"
#include "monitor/ColumnWidths.h"
#include "reports/AppStats.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace hw {

void ProportionalTable::SetWidthExpression(const QString& expression)
{
    mExpression = expression;
    ApplyWidths();
}

void ProportionalTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    ApplyWidths();
}

void ProportionalTable::SetEmptyHint(const QString& hint)
{
    if (hint == mEmptyHint)
        return;
    mEmptyHint = hint;
    viewport()->update();
}

void ProportionalTable::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (mEmptyHint.isEmpty() || !model() || model()->rowCount() > 0)
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    const QRect box = viewport()->rect().adjusted(16, 12, -16, -12);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, mEmptyHint);
}

void ProportionalTable::ApplyWidths()
{
    if (mExpression.isEmpty() || !model())
        return;
    const QList<int> widths = ColumnWidths::Pixels(mExpression, viewport()->width());
    for (int c = 0; c < model()->columnCount() && c < widths.size(); ++c) {
        setColumnHidden(c, widths[c] == 0);
        if (widths[c] > 0)
            setColumnWidth(c, widths[c]);
    }
}

namespace {
// The style's label margin on either side of a heading.
constexpr int kHeadingMargin = 4;
}

// Short forms of the headings that need them in a narrow list.
QString ShortHeading(const QString& heading)
{
    if (heading == QLatin1String("App Active"))
        return QStringLiteral("Active");
    if (heading == QLatin1String("User Active"))
        return QStringLiteral("User");
    return heading;
}

QString AppListHeader::ShownText(int logicalIndex, int sectionWidth) const
{
    const QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    const int room = std::max(0, sectionWidth - 2 * kHeadingMargin);
    const QFontMetrics fm = fontMetrics();
    if (fm.horizontalAdvance(text) <= room)
        return text;
    const QString shortText = ShortHeading(text);
    if (fm.horizontalAdvance(shortText) <= room)
        return shortText;
    return fm.elidedText(shortText, Qt::ElideRight, room);
}

QSize AppListHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.rheight() += kMarkRoom;
    return s;
}

void AppListHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The style would take the arrow's room from the text; paintSection draws it above.
    option->sortIndicator = QStyleOptionHeader::None;
    option->text = ShownText(logicalIndex, sectionSize(logicalIndex));
    // Below the mark's room.
    option->textAlignment = (option->textAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignBottom;
}

void AppListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (!isSortIndicatorShown() || sortIndicatorSection() != logicalIndex || rect.width() < 12)
        return;
    // 7 x 4 pixels, centred in the room above the text.
    const bool highestFirst = sortIndicatorOrder() == Qt::DescendingOrder;
    const qreal cx = rect.center().x() + 0.5, top = rect.top() + 1, w = 3.5, h = 3.5;
    QPolygonF arrow;
    if (highestFirst)
        arrow << QPointF(cx - w, top) << QPointF(cx + w, top) << QPointF(cx, top + h);
    else
        arrow << QPointF(cx - w, top + h) << QPointF(cx + w, top + h) << QPointF(cx, top);
    painter->save();
    // The style leaves the painter clipped to what it had before, which can be nothing.
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QColor c = palette().color(QPalette::WindowText);
    c.setAlpha(190);
    painter->setBrush(c);
    painter->drawPolygon(arrow);
    painter->restore();
}

namespace {

void SetUpTable(QTableView* t, QFont font)
{
    t->setFont(font);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setHighlightSections(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QFont SmallFont(const QFont& base)
{
    QFont f = base;
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(8.0, f.pointSizeF() - 1));
    return f;
}

} // namespace

AppListPage::AppListPage(QWidget* parent) : QWidget(parent)
{
    const QFont small = SmallFont(font());
    AppLB = new ProportionalTable(this);
    AppLB->setObjectName(QStringLiteral("AppLB"));
    AppLB->setHorizontalHeader(new AppListHeader(AppLB));
    AppModel = new AppListModel(true, this);
    AppLB->setModel(AppModel);
    AppLB->setItemDelegate(new AppCellDelegate(AppCellDelegate::Kind::List, AppLB));
    SetUpTable(AppLB, small);
    AppLB->setSortingEnabled(true);
    AppLB->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    AppLB->setSelectionMode(QAbstractItemView::SingleSelection);

    AppTotalsLB = new ProportionalTable(this);
    AppTotalsLB->setObjectName(QStringLiteral("AppTotalsLB"));
    TotalsModel = new AppListModel(false, this);
    AppTotalsLB->setModel(TotalsModel);
    AppTotalsLB->setItemDelegate(new AppCellDelegate(AppCellDelegate::Kind::Totals, AppTotalsLB));
    QFont bold = small;
    bold.setBold(true);
    SetUpTable(AppTotalsLB, bold);
    AppTotalsLB->horizontalHeader()->hide();
    AppTotalsLB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AppTotalsLB->setSelectionMode(QAbstractItemView::NoSelection);
    AppTotalsLB->setFocusPolicy(Qt::NoFocus);
    TotalsModel->SetRow0({QStringLiteral("Totals:"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});

    // The strip's columns line up with the list's, whether or not the list shows a scroll bar.
    connect(AppLB->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { QTimer::singleShot(0, this, &AppListPage::Place); });
}

void AppListPage::SetWidthExpression(const QString& expression)
{
    AppLB->SetWidthExpression(expression);
    AppTotalsLB->SetWidthExpression(expression);
}

void AppListPage::DisplayTotals(const AppStats& t)
{
    auto fraction = [](double v) { return QString::number(v, 'f', 9); };
    const bool noUser = t.ActiveUser < 1;
    auto share = [&](qint64 part) { return noUser ? QStringLiteral("0") : fraction(double(part) / double(t.ActiveUser)); };
    TotalsModel->SetRow0({QStringLiteral("Totals:"), QString::number(t.ActiveSeconds), QString::number(t.ActiveUser),
                          share(t.ActiveMouse), share(t.ActiveKeyboard), share(t.ActiveOther), fraction(t.ActiveCPU)});
}

void AppListPage::SortAsShown()
{
    const QHeaderView* h = AppLB->horizontalHeader();
    AppModel->sort(h->sortIndicatorSection(), h->sortIndicatorOrder());
}

void AppListPage::resizeEvent(QResizeEvent*)
{
    Place();
}

void AppListPage::Place()
{
    // 20 pixels of margin around the pair, the strip 2 pixels below the list.
    constexpr int margin = 20, gap = 2, stripHeight = 20, bottom = 18;
    const int w = std::max(0, width() - 2 * margin);
    const int listHeight = std::max(40, height() - margin - gap - stripHeight - bottom);
    AppLB->setGeometry(margin, margin, w, listHeight);
    const int frame = 2 * AppTotalsLB->frameWidth();
    const int scroll = AppLB->verticalScrollBar()->isVisibleTo(AppLB) ? AppLB->verticalScrollBar()->width() : 0;
    AppTotalsLB->setGeometry(margin, margin + listHeight + gap, std::max(0, w - scroll - (AppLB->frameWidth() * 2 - frame)),
                             stripHeight);
}

} // namespace hw
