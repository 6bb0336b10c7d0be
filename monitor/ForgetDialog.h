#pragma once
// File > Forget... and the list's "Forget...": what to forget (one application, all
// of its history or within the range the window shows; or everything of the last
// hour, of today, or of some days), with a line that says how many hours and rows
// go, and a last confirmation before they do.

#include "reports/ForgetRows.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

namespace hw {

class Clock;
class PrivacyControls;

class ForgetDialog : public QDialog {
    Q_OBJECT
public:
    // The last question before rows go; tests answer here in place of a user.
    using Confirmer = std::function<bool(QWidget* parent, const QString& text)>;
    static Confirmer& Confirm();

    // apps: the names to choose from; app: the one chosen at first (empty: the
    // period is chosen). shownRange: the window's range, when it is a period.
    ForgetDialog(PrivacyControls& privacy, const Clock& clock, const QStringList& apps, const QString& app,
                 std::optional<ForgetRequest> shownRange, const QString& shownRangeName, QWidget* parent = nullptr);

    // What the dialog would forget as it is set now.
    ForgetRequest Request() const;
    QString CountText() const;
    // Forgets after the confirmation; true when rows went (or none were there).
    bool ForgetNow();

    QRadioButton* AppChoice() const { return mAppChoice; }
    QRadioButton* PeriodChoice() const { return mPeriodChoice; }
    QComboBox* AppsPM() const { return mApps; }
    QComboBox* AppScopePM() const { return mAppScope; }
    QComboBox* PeriodPM() const { return mPeriod; }
    QDateEdit* FromEF() const { return mFrom; }
    QDateEdit* ToEF() const { return mTo; }

    void accept() override;

private:
    void UpdateCount();

    PrivacyControls& mPrivacy;
    const Clock& mClock;
    std::optional<ForgetRequest> mShownRange;
    QRadioButton* mAppChoice = nullptr;
    QRadioButton* mPeriodChoice = nullptr;
    QComboBox* mApps = nullptr;
    QComboBox* mAppScope = nullptr;
    QComboBox* mPeriod = nullptr;
    QDateEdit* mFrom = nullptr;
    QDateEdit* mTo = nullptr;
    QLabel* mCountST = nullptr;
    QDialogButtonBox* mButtons = nullptr;
};

} // namespace hw
