#pragma once
// The feedback form: the user's problem report or wish, checked, packed into a typed
// dictionary, scrambled under a per-report key and posted to the vendor's server.
// While the post runs a one-second tick animates the status line and enforces the
// time limit; any answer of the server's ends the form.

#include "prefs/Variant.h"
#include "services/ServicesEnv.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace hw {

class BoundedReply;

// What one submission sends, besides the record: tests decode the post with it.
struct FeedbackSubmission {
    qint32 reportNumber = 0; // "deva"
    qint64 token = 0;        // "cmd", sent as upper-case hex
    Dictionary record;
};

class Feedback : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRememberedEmailKey = 30364;
    static constexpr qint32 kReportNumberMin = 1048576;
    static constexpr qint32 kReportNumberMax = 16777215;
    static QColor MarkColor() { return QColor(0xAA, 0x00, 0x00); }

    explicit Feedback(const ServicesEnv& env, QWidget* parent = nullptr);
    ~Feedback() override;

    bool ValidateFields();
    Dictionary ReportRecord() const;
    // The post's "data" field: the record encoded, scrambled under its report key, and
    // Base64 in lines of 76 characters. Empty, with a message, when it cannot be encoded.
    static QByteArray PackRecord(const Dictionary& record, qint32 reportNumber, QString* error = nullptr);

    void EmailEF_Open();
    void EmailEF_TextChange();
    void EmailCB_Action();
    void ReportPM_Change();
    void ClearPB_Action();
    void CancelPB_Action();
    void SubmitPB_Action();
    void FeedbackSK_PageReceived(int status);
    void FeedbackSK_Error(int code);
    void Timer1_Action();

    bool IsConnecting = false;
    const FeedbackSubmission& LastSubmission() const { return mLast; }

    QWidget* Canvas1 = nullptr;
    QLabel* EmailST = nullptr;
    QLineEdit* EmailEF = nullptr;
    QCheckBox* EmailCB = nullptr;
    QLabel* SummaryST = nullptr;
    QLineEdit* SummaryEF = nullptr;
    QLabel* ReportST = nullptr;
    QComboBox* ReportPM = nullptr;
    QLabel* FreqST = nullptr;
    QComboBox* FreqPM = nullptr;
    QLabel* DescriptST = nullptr;
    QPlainTextEdit* DescriptEF = nullptr;
    QLabel* StepsST = nullptr;
    QPlainTextEdit* StepsEF = nullptr;
    QLabel* AdditionST = nullptr;
    QPlainTextEdit* AdditionalEF = nullptr;
    QPushButton* ClearPB = nullptr;
    QLabel* WarningST = nullptr;
    QPushButton* CancelPB = nullptr;
    QPushButton* SubmitPB = nullptr;
    QTimer* Timer1 = nullptr;

public slots:
    // The cancel key and the window's close box act as the Cancel button, except while
    // the program quits: then the form closes even during a submission.
    void reject() override;

private:
    void BuildControls();
    void SetFormEnabled(bool enabled);
    // Drops a submission in flight and hides the form for good.
    void Abandon();
    void Mark(QLabel* label, const QColor& color);

    ServicesEnv mEnv;
    QNetworkAccessManager* mNam = nullptr;
    QDeadlineTimer SocketTimeout;
    int mDots = 3;
    bool mDone = false;
    FeedbackSubmission mLast;
};

} // namespace hw
