#include "monitor/XBTypeFilter.h"

#include "monitor/CategoryIcons.h"
#include "prefs/BPrefs.h"
#include "toolbar/XBarButton.h"

namespace hw {

const std::array<FilterRow, 8> kFilterRows{{{"All Applications", 0},
                                            {"General", 6},
                                            {"Professional", 2},
                                            {"Office", 1},
                                            {"Communication", 3},
                                            {"Entertainment", 4},
                                            {"Utilities", 5},
                                            {"Games", 7}}};

XBTypeFilter::XBTypeFilter(XBarButton& button, BPrefs* prefs, std::function<void()> refresh, QObject* parent)
    : QObject(parent), mButton(button), mPrefs(prefs), mRefresh(std::move(refresh))
{
    mButton.setObjectName(QStringLiteral("XBType"));
    mButton.SetCaption(QStringLiteral("Category"));
    mButton.setToolTip(QStringLiteral("Application Category"));
    mButton.SetHasMenu(true);
    mButton.DeleteAllRows();
    for (const FilterRow& r : kFilterRows)
        mButton.AddRow(QString::fromLatin1(r.text), r.tag);
    connect(&mButton, &XBarButton::Change, this, &XBTypeFilter::XBType_Change);

    // The last row first, so that any stored row is a change that sets icon and tag;
    // a stored index outside the rows leaves the last row chosen.
    const int last = int(kFilterRows.size()) - 1;
    const bool alreadyLast = mButton.ListIndex() == last;
    mButton.SetListIndex(last);
    if (alreadyLast)
        XBType_Change();
    const int stored = mPrefs ? mPrefs->Lookup("appType", 0).ToInt(0) : 0;
    if (stored >= 0 && stored <= last)
        mButton.SetListIndex(stored);
    // The window loads its report once it is open; no refresh while it is being built.
    mOpening = false;
}

int XBTypeFilter::Row() const { return mButton.ListIndex(); }

int XBTypeFilter::Category() const
{
    const int row = Row();
    return row >= 0 && row < int(kFilterRows.size()) ? kFilterRows[row].tag : 0;
}

void XBTypeFilter::XBType_Change()
{
    const int row = Row();
    const QVector<QImage>& icons = CategoryIcons();
    if (row >= 0 && row < icons.size())
        mButton.SetIcon(icons[row]);
    if (row >= 0 && row < int(kFilterRows.size()))
        mButton.setToolTip(QStringLiteral("Category: ") + QString::fromLatin1(kFilterRows[row].text));
    if (!mOpening && mRefresh)
        mRefresh();
}

void XBTypeFilter::XBType_Close()
{
    if (mPrefs)
        mPrefs->Value("appType", Row());
}

} // namespace hw
