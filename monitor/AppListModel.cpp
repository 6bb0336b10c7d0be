#include "monitor/AppListModel.h"

#include "platform/ProcessProbe.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace hw {

namespace {
int Compare(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }
const char* const kHeadings[] = {"Application", "App Active", "User Active", "M", "K", "O", "CPU"};
// What the short headings stand for.
const char* const kHeadingTips[] = {"Application", "App Active", "User Active", "Mouse", "Keyboard", "Other Device", "CPU"};
}

AppListModel::AppListModel(bool withHeadings, QObject* parent) : QAbstractTableModel(parent), mHeadings(withHeadings) {}

int AppListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(mRows.size()); }

int AppListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString AppListModel::Cell(int row, int column) const
{
    if (row < 0 || row >= mRows.size() || column < 0 || column >= mRows[row].size())
        return {};
    return mRows[row][column];
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole && index.column() == 0)
        return index.column() == 0 ? ShownAppName(Cell(index.row(), 0)) : Cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int((index.column() > 0 || !mHeadings ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

QVariant AppListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns || !mHeadings)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeadings[section]);
    if (role == Qt::ToolTipRole)
        return QString::fromLatin1(kHeadingTips[section]);
    // A first click on a figure shows the largest first; names start at A.
    if (role == Qt::InitialSortOrderRole)
        return int(section > 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (role == Qt::TextAlignmentRole)
        return int((section > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

namespace {
QStringList Padded(const QStringList& cells)
{
    QStringList row = cells.mid(0, AppListModel::kColumns);
    while (row.size() < AppListModel::kColumns)
        row << QString();
    return row;
}
} // namespace

void AppListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumns)
        return;
    const auto before = [&](const QStringList& a, const QStringList& b) {
        const QString& x = column < a.size() ? a[column] : QString();
        const QString& y = column < b.size() ? b[column] : QString();
        // Figures compare as numbers (a share of 12.0 is above 3.5); a text that is no
        // number counts as 0, as it paints.
        const int c = column == 0 ? x.localeAwareCompare(y) : Compare(x.toDouble(), y.toDouble());
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    // Rows already in order stay as they are: a new layout repaints the whole list.
    if (std::is_sorted(mRows.begin(), mRows.end(), before))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::stable_sort(mRows.begin(), mRows.end(), before);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void AppListModel::Hide()
{
    if (mResetting)
        return;
    mResetting = true;
    mPending.clear();
}

void AppListModel::DeleteAllRows()
{
    if (mResetting) {
        mPending.clear();
        return;
    }
    beginResetModel();
    mRows.clear();
    endResetModel();
}

void AppListModel::AddRow(const QStringList& cells)
{
    if (mResetting) {
        mPending << Padded(cells);
        return;
    }
    beginInsertRows({}, int(mRows.size()), int(mRows.size()));
    mRows << Padded(cells);
    endInsertRows();
}

void AppListModel::Show()
{
    if (!mResetting)
        return;
    mResetting = false;
    Replace(std::exchange(mPending, {}));
}

void AppListModel::Replace(QList<QStringList> rows)
{
    // The same applications as shown (the minute's refresh, mostly): each keeps its
    // place and only the rows whose figures moved are told, so the view repaints
    // those and the selection stays. Anything else is a new list.
    QHash<QString, int> place;
    for (int i = 0; i < mRows.size(); ++i)
        place.insert(mRows[i].value(0), i);
    bool same = place.size() == mRows.size() && rows.size() == mRows.size();
    QList<int> at;
    QList<bool> taken(mRows.size(), false);
    for (int i = 0; same && i < rows.size(); ++i) {
        const auto it = place.constFind(rows[i].value(0));
        same = it != place.constEnd() && !taken[*it];
        if (same) {
            taken[*it] = true;
            at << *it;
        }
    }
    if (!same) {
        beginResetModel();
        mRows = std::move(rows);
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const int r = at[i];
        if (mRows[r] == rows[i])
            continue;
        ChangeRow(r, rows[i]);
    }
}

void AppListModel::ChangeRow(int r, QStringList cells)
{
    // Told cell by cell (a run of neighbours at once): the view repaints only the
    // figures that moved, and a refresh mostly moves two or three of a row's seven.
    QStringList old = std::exchange(mRows[r], std::move(cells));
    const QStringList& now = mRows[r];
    const int n = kColumns;
    for (int c = 0; c < n;) {
        if (old.value(c) == now.value(c)) {
            ++c;
            continue;
        }
        const int first = c;
        while (c < n && old.value(c) != now.value(c))
            ++c;
        emit dataChanged(index(r, first), index(r, c - 1));
    }
}

void AppListModel::SetRow0(const QStringList& cells)
{
    const QStringList row = Padded(cells);
    if (mRows.isEmpty()) {
        beginInsertRows({}, 0, 0);
        mRows << row;
        endInsertRows();
        return;
    }
    if (mRows[0] == row)
        return;
    ChangeRow(0, row);
}

} // namespace hw
