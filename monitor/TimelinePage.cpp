#include "monitor/TimelinePage.h"

#include "monitor/TimelinePrefs.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hw {

const std::array<QString, 4>& TimelinePage::CommandNames()
{
    static const std::array<QString, 4> names{QStringLiteral("TimelineAllUserActivity"), QStringLiteral("TimelineMouse"),
                                              QStringLiteral("TimelineKeyboard"), QStringLiteral("TimelineCPU")};
    return names;
}

TimelinePage::TimelinePage(BPrefs* prefs, Builder builder, QWidget* parent)
    : QWidget(parent), mPrefs(prefs), mBuilder(std::move(builder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(4);
    mHeader = new QVBoxLayout;
    mHeader->setSpacing(0);
    layout->addLayout(mHeader);

    mGraph = new GraphCV(this);
    mGraph->SetBuilder([this](int w, int h) { return mBuilder ? mBuilder(w, h, SeriesStyle(mPrefs)) : ShapeGroup{}; });
    layout->addWidget(mGraph, 1);

    mStrip = new QWidget(this);
    mStrip->setObjectName(QStringLiteral("CheckboxGP"));
    auto* row = new QHBoxLayout(mStrip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    const char* captions[4] = {"User Activity", "Mouse", "Keyboard", "CPU"};
    QFont small = font();
    if (small.pointSizeF() > 0) // the small system font: a tenth below the window's
        small.setPointSizeF(small.pointSizeF() * 0.9);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(captions[i]), mStrip);
        box->setObjectName(QStringLiteral("TimelineCB%1").arg(i));
        box->setFont(small);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { TimelineCB_Action(i, on); });
        mBoxes[i] = box;
        row->addWidget(box);
    }
    // The strip stays centred below the graph however wide the window grows.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(mStrip);
    centre->addStretch(1);
    layout->addLayout(centre);

    TimelineCB_Open();
}

void TimelinePage::SetSeriesActions(const std::array<QAction*, 4>& actions)
{
    mActions = actions;
    for (int i = 0; i < 4; ++i)
        if (mActions[i])
            mActions[i]->setChecked(mBoxes[i]->isChecked());
}

void TimelinePage::TimelineCB_Open()
{
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(mBoxes[i]);
        mBoxes[i]->setChecked(SeriesVisible(mPrefs, i));
    }
    mGraph->update();
}

void TimelinePage::TimelineCB_Action(int index, bool checked)
{
    SetSeriesVisible(mPrefs, index, checked);
    if (mActions[index])
        mActions[index]->setChecked(checked);
    mGraph->update();
}

bool TimelinePage::HandleMenuCommand(const QString& itemName)
{
    const auto& names = CommandNames();
    for (int i = 0; i < 4; ++i) {
        if (names[i] != itemName)
            continue;
        // The menu may already show the new mark; the check box is what flips.
        mBoxes[i]->setChecked(!mBoxes[i]->isChecked());
        return true;
    }
    return false;
}

} // namespace hw
