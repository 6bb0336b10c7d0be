#include "monitor/PrivacyPanel.h"

#include "monitor/PrivacyControls.h"
#include "platform/ProcessProbe.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace hw {

PrivacyPanel::PrivacyPanel(PrivacyControls* privacy, QWidget* parent)
    : QGroupBox(QStringLiteral("Privacy"), parent), mPrivacy(privacy)
{
    setObjectName(QStringLiteral("PrivacyGB"));
    QFont small = font();
    if (small.pointSizeF() > 0) // the small system font, as the other group
        small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);

    layout->addWidget(new QLabel(QStringLiteral("Keep History:"), this));
    mKeep = new QComboBox(this);
    mKeep->setObjectName(QStringLiteral("KeepHistoryPM"));
    for (const KeepHistoryChoice& c : kKeepHistoryChoices)
        mKeep->addItem(QString::fromLatin1(c.name), c.months);
    layout->addWidget(mKeep);

    auto* never = new QLabel(QStringLiteral("Never Record:"), this);
    never->setToolTip(QStringLiteral("While one of these is in front, Hourwright counts the time as away."));
    layout->addSpacing(6);
    layout->addWidget(never);
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("NeverRecordLB"));
    mList->setMinimumHeight(60);
    layout->addWidget(mList, 1);
    mRecordAgain = new QPushButton(QStringLiteral("Record Again"), this);
    mRecordAgain->setObjectName(QStringLiteral("RecordAgainPB"));
    mRecordAgain->setToolTip(QStringLiteral("Takes the chosen application off the list: it is recorded from now on."));
    layout->addWidget(mRecordAgain);

    if (!mPrivacy) {
        setEnabled(false);
        return;
    }
    Reload();
    connect(mKeep, &QComboBox::activated, this,
            [this](int index) { mPrivacy->SetKeepHistoryMonths(mKeep->itemData(index).toInt()); });
    connect(mList, &QListWidget::currentRowChanged, this, [this](int row) { mRecordAgain->setEnabled(row >= 0); });
    connect(mRecordAgain, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem* item = mList->currentItem())
            mPrivacy->RemoveNeverRecord(item->data(Qt::UserRole).toString());
    });
    connect(mPrivacy, &PrivacyControls::NeverRecordChanged, this, &PrivacyPanel::Reload);
}

void PrivacyPanel::Reload()
{
    if (!mPrivacy)
        return;
    mKeep->setCurrentIndex(std::max(0, mKeep->findData(mPrivacy->KeepHistoryMonths())));
    mList->clear();
    for (const QString& name : mPrivacy->NeverRecordList()) {
        auto* item = new QListWidgetItem(ShownAppName(name), mList);
        item->setData(Qt::UserRole, name);
        item->setToolTip(name);
    }
    mRecordAgain->setEnabled(mList->currentRow() >= 0);
}

NeverRecordAsker& AskNeverRecord()
{
    static NeverRecordAsker ask = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Never Record"), text, QMessageBox::Cancel, parent);
        QPushButton* only = box.addButton(QStringLiteral("Never Record"), QMessageBox::AcceptRole);
        QPushButton* forget = box.addButton(QStringLiteral("Never Record and Forget Its History"), QMessageBox::DestructiveRole);
        box.setDefaultButton(only);
        box.exec();
        if (box.clickedButton() == only)
            return NeverRecordAnswer::NeverRecord;
        if (box.clickedButton() == forget)
            return NeverRecordAnswer::NeverRecordAndForget;
        return NeverRecordAnswer::Cancel;
    };
    return ask;
}

bool NeverRecordWithQuestion(QWidget* parent, PrivacyControls& privacy, const QString& app)
{
    if (app.isEmpty())
        return false;
    const ForgetCount stored = privacy.CountForget(ForgetRequest::Of(app));
    const QString text =
        QStringLiteral("Never record \u201c%1\u201d?\n\nFrom now on, while it is in front Hourwright counts the time "
                       "as away: nothing of it is stored, and no report shows it. It stays on the list in "
                       "Preferences until you take it off.\n\nIts history (%2 rows) can be forgotten now as well.")
            .arg(ShownAppName(app))
            .arg(stored.rows);
    const NeverRecordAnswer answer = AskNeverRecord() ? AskNeverRecord()(parent, text) : NeverRecordAnswer::Cancel;
    if (answer == NeverRecordAnswer::Cancel)
        return false;
    privacy.AddNeverRecord(app);
    if (answer == NeverRecordAnswer::NeverRecordAndForget)
        privacy.Forget(ForgetRequest::Of(app));
    return true;
}

} // namespace hw
