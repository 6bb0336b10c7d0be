#include "monitor/PreferencesPage.h"

#include "monitor/AppTypeLB.h"
#include "monitor/GraphColorCV.h"
#include "monitor/PrivacyPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace hw {

PreferencesPage::PreferencesPage(BPrefs* prefs, HourwiseReports* reports, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(21, 20, 18, 22);
    layout->setSpacing(12);

    mList = new AppTypeLB(reports, this);
    layout->addWidget(mList, 1);

    auto* side = new QVBoxLayout;
    mBox = new QGroupBox(QStringLiteral("Timeline Colors"), this);
    mBox->setObjectName(QStringLiteral("GroupBox1"));
    QFont small = font();
    if (small.pointSizeF() > 0) // the small system font: a tenth below the window's
        small.setPointSizeF(small.pointSizeF() * 0.9);
    mBox->setFont(small);
    auto* grid = new QGridLayout(mBox);
    grid->setContentsMargins(14, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const char* labels[4] = {"All User Activity", "Mouse", "Keyboard", "CPU"};
    for (int i = 0; i < 4; ++i) {
        mSwatches[i] = new GraphColorCV(prefs, i, mBox);
        connect(mSwatches[i], &GraphColorCV::ColorChanged, this, &PreferencesPage::SeriesColorChanged);
        auto* label = new QLabel(QString::fromLatin1(labels[i]), mBox);
        label->setObjectName(QStringLiteral("StaticST%1").arg(i));
        label->setMinimumWidth(100);
        grid->addWidget(mSwatches[i], i, 0);
        grid->addWidget(label, i, 1);
    }
    mBox->setFixedWidth(149);
    side->addWidget(mBox);
    side->addStretch(1);
    layout->addLayout(side);
    mSide = side;
}

void PreferencesPage::AddPrivacy(PrivacyControls* privacy)
{
    if (mPrivacy)
        return;
    mPrivacy = new PrivacyPanel(privacy, this);
    mPrivacy->setFixedWidth(mBox->width());
    // Under the colours, taking the room the stretch had.
    mSide->insertWidget(1, mPrivacy, 1);
}

} // namespace hw
