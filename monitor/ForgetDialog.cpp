#include "monitor/ForgetDialog.h"

#include "monitor/PrivacyControls.h"
#include "platform/Clock.h"
#include "platform/ProcessProbe.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hw {

namespace {
enum Period { LastHour, Today, Days };

QString Duration(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

ForgetDialog::Confirmer& ForgetDialog::Confirm()
{
    static Confirmer confirm = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Forget"), text, QMessageBox::Cancel, parent);
        QPushButton* forget = box.addButton(QStringLiteral("Forget"), QMessageBox::DestructiveRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == forget;
    };
    return confirm;
}

ForgetDialog::ForgetDialog(PrivacyControls& privacy, const Clock& clock, const QStringList& apps, const QString& app,
                           std::optional<ForgetRequest> shownRange, const QString& shownRangeName, QWidget* parent)
    : QDialog(parent), mPrivacy(privacy), mClock(clock), mShownRange(std::move(shownRange))
{
    setObjectName(QStringLiteral("ForgetDialog"));
    setWindowTitle(QStringLiteral("Forget"));
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* intro = new QLabel(QStringLiteral("Forgotten activity is deleted from the activity store for good: "
                                            "no report shows it again."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 20);
    mAppChoice = new QRadioButton(QStringLiteral("One application:"), this);
    mApps = new QComboBox(this);
    mApps->setObjectName(QStringLiteral("AppsPM"));
    for (const QString& name : apps)
        mApps->addItem(ShownAppName(name), name);
    mAppScope = new QComboBox(this);
    mAppScope->setObjectName(QStringLiteral("AppScopePM"));
    mAppScope->addItem(QStringLiteral("all of its history"));
    if (mShownRange)
        mAppScope->addItem(QStringLiteral("within %1").arg(shownRangeName));
    grid->addWidget(mAppChoice, 0, 0, 1, 3);
    grid->addWidget(mApps, 1, 1);
    grid->addWidget(mAppScope, 1, 2);

    mPeriodChoice = new QRadioButton(QStringLiteral("Every application, in a period:"), this);
    mPeriod = new QComboBox(this);
    mPeriod->setObjectName(QStringLiteral("PeriodPM"));
    mPeriod->addItems({QStringLiteral("the last hour"), QStringLiteral("today"), QStringLiteral("these days")});
    grid->addWidget(mPeriodChoice, 2, 0, 1, 3);
    grid->addWidget(mPeriod, 3, 1);
    auto* days = new QHBoxLayout;
    const QDate today = mClock.Now().date();
    mFrom = new QDateEdit(today, this);
    mTo = new QDateEdit(today, this);
    for (QDateEdit* e : {mFrom, mTo}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    days->addWidget(mFrom);
    days->addWidget(new QLabel(QStringLiteral("to"), this));
    days->addWidget(mTo);
    days->setSpacing(6);
    days->addStretch(1);
    grid->addLayout(days, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    grid->setVerticalSpacing(6);
    layout->addLayout(grid);

    mCountST = new QLabel(this);
    mCountST->setObjectName(QStringLiteral("CountST"));
    mCountST->setWordWrap(true);
    QFont bold = mCountST->font();
    bold.setBold(true);
    mCountST->setFont(bold);
    layout->addWidget(mCountST);

    mButtons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* forget = mButtons->addButton(QStringLiteral("Forget..."), QDialogButtonBox::AcceptRole);
    forget->setObjectName(QStringLiteral("ForgetPB"));
    mButtons->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(mButtons);

    const int chosen = mApps->findData(app);
    if (!app.isEmpty() && chosen >= 0) {
        mApps->setCurrentIndex(chosen);
        mAppChoice->setChecked(true);
    } else {
        mPeriodChoice->setChecked(true);
    }
    mAppChoice->setEnabled(mApps->count() > 0);
    for (QObject* o : std::initializer_list<QObject*>{mAppChoice, mPeriodChoice})
        connect(static_cast<QRadioButton*>(o), &QRadioButton::toggled, this, &ForgetDialog::UpdateCount);
    for (QComboBox* c : {mApps, mAppScope, mPeriod})
        connect(c, &QComboBox::currentIndexChanged, this, &ForgetDialog::UpdateCount);
    for (QDateEdit* e : {mFrom, mTo})
        connect(e, &QDateEdit::dateChanged, this, &ForgetDialog::UpdateCount);
    UpdateCount();
}

ForgetRequest ForgetDialog::Request() const
{
    if (mAppChoice->isChecked()) {
        const QString app = mApps->currentData().toString();
        if (mAppScope->currentIndex() == 1 && mShownRange) {
            ForgetRequest r = *mShownRange;
            r.app = app;
            return r;
        }
        return ForgetRequest::Of(app);
    }
    const QDateTime now = mClock.Now();
    switch (mPeriod->currentIndex()) {
    case LastHour:
        return ForgetRequest::Of(QString(), now.addSecs(-3600), std::nullopt);
    case Today:
        return ForgetRequest::Of(QString(), QDateTime(now.date(), QTime(0, 0)), std::nullopt);
    default:
        return ForgetRequest::Days(QString(), mFrom->date(), mTo->date());
    }
}

QString ForgetDialog::CountText() const { return mCountST->text(); }

void ForgetDialog::UpdateCount()
{
    const bool app = mAppChoice->isChecked();
    mApps->setEnabled(app);
    mAppScope->setEnabled(app);
    mPeriod->setEnabled(!app);
    const bool days = !app && mPeriod->currentIndex() == Days;
    mFrom->setEnabled(days);
    mTo->setEnabled(days);
    QPushButton* forget = findChild<QPushButton*>(QStringLiteral("ForgetPB"));
    if (days && mFrom->date() > mTo->date()) {
        mCountST->setText(QStringLiteral("The first day is after the last."));
        forget->setEnabled(false);
        return;
    }
    const ForgetCount c = mPrivacy.CountForget(Request());
    mCountST->setText(c.rows == 0 ? QStringLiteral("Nothing stored matches.")
                                  : QStringLiteral("%1 of activity in %2 %3 will be forgotten.")
                                        .arg(Duration(c.seconds))
                                        .arg(c.rows)
                                        .arg(c.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
    // The live seconds of a period that reaches now go too, even with no row yet.
    forget->setEnabled(true);
}

bool ForgetDialog::ForgetNow()
{
    const ForgetRequest r = Request();
    const ForgetCount c = mPrivacy.CountForget(r);
    const QString what = r.app.isEmpty() ? QStringLiteral("all applications") : QStringLiteral("\u201c%1\u201d").arg(ShownAppName(r.app));
    const QString text = QStringLiteral("Forget %1 of activity of %2 (%3 %4)? This cannot be undone.")
                             .arg(Duration(c.seconds), what)
                             .arg(c.rows)
                             .arg(c.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    if (!Confirm() || !Confirm()(this, text))
        return false;
    const ForgetResult result = mPrivacy.Forget(r);
    if (result.error) {
        QMessageBox::warning(this, QStringLiteral("Forget"),
                             QStringLiteral("Nothing was forgotten: %1").arg(result.error.message));
        return false;
    }
    return true;
}

void ForgetDialog::accept()
{
    if (ForgetNow())
        QDialog::accept();
}

} // namespace hw
