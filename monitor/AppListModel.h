#pragma once
// The table behind the application list and its totals strip: rows of cell texts
// as the report writes them (sort keys), sorted by name or by figure. The report fills it
// through AppListView; the delegate turns the texts into what a person reads.

#include "reports/AppStats.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace hw {

class AppListModel final : public QAbstractTableModel, public AppListView {
    Q_OBJECT
public:
    static constexpr int kColumns = 7;
    // Headings are those of the list; the totals strip has none.
    explicit AppListModel(bool withHeadings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Names compare as texts, figures as numbers.
    void sort(int column, Qt::SortOrder order) override;

    // AppListView: between Hide and Show the views see at most one reset, not a row at a
    // time; the same applications again are only changed in place.
    void Hide() override;
    void DeleteAllRows() override;
    void AddRow(const QStringList& cells) override;
    void Show() override;

    // Replaces row 0 (adding it when missing).
    void SetRow0(const QStringList& cells);
    QString Cell(int row, int column) const;

private:
    void ChangeRow(int row, QStringList cells);
    // Puts rows in place of the shown ones, in as few changes as the views can follow.
    void Replace(QList<QStringList> rows);

    QList<QStringList> mRows;
    QList<QStringList> mPending; // between Hide and Show
    bool mHeadings;
    bool mResetting = false;
};

} // namespace hw
