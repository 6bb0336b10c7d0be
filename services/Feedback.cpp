#include "services/Feedback.h"

#include "prefs/BDictionary.h"
#include "prefs/BPrefs.h"
#include "services/FormPost.h"
#include "services/HttpLib.h"
#include "services/VendorUrl.h"
#include "services/X2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace hw {

namespace {

constexpr char kRequestName[] = "feedback.php";

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* FieldLabel(const QString& text, QWidget* buddy, QWidget* parent, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    label->setAlignment(align | Qt::AlignVCenter);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() - 1);
    label->setFont(small);
    return label;
}

} // namespace

Feedback::Feedback(const ServicesEnv& env, QWidget* parent)
    : QDialog(parent)
    , mEnv(env)
{
    setWindowTitle(QStringLiteral("Feedback"));
    setModal(true);
    setFixedSize(512, 512);
    mNam = new QNetworkAccessManager(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(mEnv.feedbackTickMs);
    connect(Timer1, &QTimer::timeout, this, &Feedback::Timer1_Action);
    BuildControls();
    EmailEF_Open();
}

Feedback::~Feedback()
{
    // Requests still running lose their listener before anything of the form goes.
    qDeleteAll(findChildren<BoundedReply*>(Qt::FindDirectChildrenOnly));
}

void Feedback::BuildControls()
{
    Canvas1 = new QWidget(this);

    EmailEF = new QLineEdit(Canvas1);
    EmailST = FieldLabel(QStringLiteral("&Email:"), EmailEF, Canvas1, Qt::AlignRight);
    EmailCB = new QCheckBox(QStringLiteral("Remember Email"), Canvas1);
    EmailCB->setChecked(true);
    EmailCB->setToolTip(QStringLiteral(
        "If this Checkbox is clicked, your email address will be stored in the preferences.  If not checked, you "
        "will need to enter your email address for every report."));

    SummaryEF = new QLineEdit(Canvas1);
    SummaryST = FieldLabel(QStringLiteral("&Summary:"), SummaryEF, Canvas1, Qt::AlignRight);

    ReportPM = new QComboBox(Canvas1);
    ReportPM->addItems({QStringLiteral("Select..."), QStringLiteral("Feature Request"),
                        QStringLiteral("Documentation"), QStringLiteral("Cosmetic"),
                        QStringLiteral("Incorrect Functionality"), QStringLiteral("Crash - Data Loss"),
                        QStringLiteral("Crash - No Data Loss")});
    ReportPM->setToolTip(QStringLiteral("Select the catagory that best describes this issue."));
    ReportST = FieldLabel(QStringLiteral("&Report Type:"), ReportPM, Canvas1, Qt::AlignRight);

    FreqPM = new QComboBox(Canvas1);
    FreqPM->addItems({QStringLiteral("Select..."), QStringLiteral("Always"), QStringLiteral("Sometimes"),
                      QStringLiteral("Rarely"), QStringLiteral("Never")});
    FreqPM->setToolTip(QStringLiteral("Select how often this issue occurs."));
    FreqPM->setEnabled(false);
    FreqST = FieldLabel(QStringLiteral("&Frequency:"), FreqPM, Canvas1, Qt::AlignRight);

    DescriptEF = new QPlainTextEdit(Canvas1);
    DescriptST = FieldLabel(QStringLiteral("&Description:"), DescriptEF, Canvas1);
    StepsEF = new QPlainTextEdit(Canvas1);
    StepsST = FieldLabel(QStringLiteral("S&teps to Reproduce:    (Please be as detailed as possible)"), StepsEF,
                         Canvas1);
    AdditionalEF = new QPlainTextEdit(Canvas1);
    AdditionST = FieldLabel(QStringLiteral("&Additional Information:"), AdditionalEF, Canvas1);
    for (QPlainTextEdit* edit : {DescriptEF, StepsEF, AdditionalEF})
        edit->setTabChangesFocus(true);

    ClearPB = new QPushButton(QStringLiteral("&Clear"), this);
    WarningST = new QLabel(this);
    WarningST->setTextFormat(Qt::PlainText);
    QFont bold = WarningST->font();
    bold.setBold(true);
    WarningST->setFont(bold);
    CancelPB = new QPushButton(QStringLiteral("Cancel"), this);
    SubmitPB = new QPushButton(QStringLiteral("Submit"), this);
    // Return always sends the form, whichever button has the focus.
    ClearPB->setAutoDefault(false);
    CancelPB->setAutoDefault(false);
    SubmitPB->setDefault(true);

    const int labelWidth = 96;
    for (QLabel* label : {EmailST, SummaryST, ReportST})
        label->setFixedWidth(labelWidth);
    // Wide enough for the longest kind in the font at hand.
    ReportPM->setFixedWidth(std::max(150, ReportPM->sizeHint().width()));
    FreqPM->setFixedWidth(118);
    EmailCB->setFixedWidth(std::max(112, EmailCB->sizeHint().width()));

    auto* email = new QHBoxLayout;
    email->addWidget(EmailST);
    email->addWidget(EmailEF, 1);
    email->addSpacing(8);
    email->addWidget(EmailCB);
    auto* summary = new QHBoxLayout;
    summary->addWidget(SummaryST);
    summary->addWidget(SummaryEF, 1);
    auto* kind = new QHBoxLayout;
    kind->addWidget(ReportST);
    kind->addWidget(ReportPM);
    kind->addStretch(1);
    kind->addWidget(FreqST);
    kind->addWidget(FreqPM);

    auto* form = new QVBoxLayout(Canvas1);
    form->setContentsMargins(20, 10, 20, 6);
    form->setSpacing(6);
    form->addLayout(email);
    form->addWidget(Separator(Canvas1));
    form->addLayout(summary);
    form->addLayout(kind);
    form->addWidget(Separator(Canvas1));
    form->addWidget(DescriptST);
    form->addWidget(DescriptEF, 122);
    form->addWidget(StepsST);
    form->addWidget(StepsEF, 84);
    form->addWidget(AdditionST);
    form->addWidget(AdditionalEF, 64);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 4, 20, 14);
    buttons->addWidget(ClearPB);
    buttons->addSpacing(8);
    buttons->addWidget(WarningST, 1);
    buttons->addWidget(CancelPB);
    buttons->addWidget(SubmitPB);
    for (QPushButton* button : {ClearPB, CancelPB, SubmitPB})
        button->setMinimumWidth(80);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(Canvas1, 1);
    window->addLayout(buttons);

    connect(EmailEF, &QLineEdit::textChanged, this, &Feedback::EmailEF_TextChange);
    connect(EmailCB, &QCheckBox::toggled, this, &Feedback::EmailCB_Action);
    connect(ReportPM, &QComboBox::currentIndexChanged, this, &Feedback::ReportPM_Change);
    connect(ClearPB, &QPushButton::clicked, this, &Feedback::ClearPB_Action);
    connect(CancelPB, &QPushButton::clicked, this, &Feedback::CancelPB_Action);
    connect(SubmitPB, &QPushButton::clicked, this, &Feedback::SubmitPB_Action);
}

void Feedback::EmailEF_Open()
{
    if (mEnv.prefs && mEnv.prefs->HasKey(kRememberedEmailKey))
        EmailEF->setText(mEnv.prefs->Value(kRememberedEmailKey).ToString());
}

void Feedback::EmailEF_TextChange()
{
    if (EmailCB->isChecked() && mEnv.prefs)
        mEnv.prefs->Value(kRememberedEmailKey, EmailEF->text());
}

void Feedback::EmailCB_Action()
{
    if (!mEnv.prefs)
        return;
    if (EmailCB->isChecked())
        mEnv.prefs->Value(kRememberedEmailKey, EmailEF->text());
    else
        mEnv.prefs->Remove(kRememberedEmailKey);
}

void Feedback::ReportPM_Change()
{
    FreqPM->setEnabled(ReportPM->currentIndex() >= 2);
}

void Feedback::Mark(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

bool Feedback::ValidateFields()
{
    for (QLabel* label : {EmailST, DescriptST, FreqST, ReportST, StepsST, SummaryST})
        Mark(label, Qt::black);
    const bool freq = FreqPM->isEnabled();
    QLabel* failed = nullptr;
    if (!HttpLib::IsValidEmail(EmailEF->text().trimmed()))
        failed = EmailST;
    else if (SummaryEF->text().trimmed().size() <= 3)
        failed = SummaryST;
    else if (ReportPM->currentIndex() <= 0)
        failed = ReportST;
    else if (freq && FreqPM->currentIndex() <= 0)
        failed = FreqST;
    else if (DescriptEF->toPlainText().trimmed().size() <= 3)
        failed = DescriptST;
    else if (freq && StepsEF->toPlainText().trimmed().size() <= 3)
        failed = StepsST;
    if (failed) {
        Mark(failed, MarkColor());
        WarningST->setText(QStringLiteral("Please complete required fields."));
        return false;
    }
    WarningST->clear();
    return true;
}

Dictionary Feedback::ReportRecord() const
{
    Dictionary record;
    record.Insert("email", EmailEF->text().trimmed());
    record.Insert("title", SummaryEF->text().trimmed());
    record.Insert("descr", DescriptEF->toPlainText().trimmed());
    record.Insert("steps", StepsEF->toPlainText().trimmed());
    record.Insert("ainfo", AdditionalEF->toPlainText().trimmed());
    record.Insert("rtype", ReportPM->currentIndex());
    if (ReportPM->currentIndex() > 2)
        record.Insert("bfreq", FreqPM->currentIndex());
    record.Insert("aname", "Hourwright");
    record.Insert("aplat", kPlatformName);
    record.Insert("osver", mEnv.osVersion ? mEnv.osVersion() : QString());
    record.Insert("rleas", 1);
    record.Insert("vrsrc", mEnv.versionString);
    return record;
}

QByteArray Feedback::PackRecord(const Dictionary& record, qint32 reportNumber, QString* error)
{
    const std::optional<QByteArray> encoded = BDictionary::Convert(&record, error);
    if (!encoded)
        return {};
    const QByteArray base64 = HttpLib::eCrypt(*encoded, X2(kRequestName, reportNumber)).toBase64();
    QByteArray lines;
    lines.reserve(base64.size() + base64.size() / 38 + 2);
    for (qsizetype at = 0; at < base64.size(); at += 76) {
        if (at > 0)
            lines += "\r\n";
        lines += base64.mid(at, 76);
    }
    return lines;
}

void Feedback::SubmitPB_Action()
{
    if (IsConnecting || !ValidateFields())
        return;
    QRandomGenerator& rand = mEnv.prefs ? mEnv.prefs->Rand() : *QRandomGenerator::global();
    mLast.record = ReportRecord();
    mLast.reportNumber = static_cast<qint32>(rand.bounded(kReportNumberMin, kReportNumberMax + 1));
    const QByteArray data = PackRecord(mLast.record, mLast.reportNumber);
    mLast.token = static_cast<qint64>(rand.bounded(static_cast<qint64>(vendor::kTokenMin),
                                                   static_cast<qint64>(vendor::kTokenMax) + 1))
                      * vendor::kTokenFactor
                  + vendor::kTokenAddend;
    const FormFields fields{{QStringLiteral("cmd"), QString::number(mLast.token, 16).toUpper()},
                            {QStringLiteral("deva"), QString::number(mLast.reportNumber)},
                            {QStringLiteral("data"), QString::fromLatin1(data)}};

    IsConnecting = true;
    SocketTimeout.setRemainingTime(mEnv.feedbackTimeoutMs);
    Timer1->start();
    SetFormEnabled(false);

    const std::optional<QUrl> base = VendorUrl::CheckedBase(mEnv.vendorUrl);
    if (!base || data.isEmpty()) {
        FeedbackSK_Error(base ? QNetworkReply::UnknownContentError : QNetworkReply::ProtocolUnknownError);
        return;
    }
    const QByteArray userAgent = "Hourwright " + mEnv.versionString.toUtf8() + " " + kPlatformName;
    auto* reader = new BoundedReply(*mNam, VendorUrl::Page(*base, QStringLiteral("/feedback.php")), fields,
                                    userAgent, "Hourwright Feedback Form", kMaxReplyBytes, this);
    connect(reader, &BoundedReply::PageReceived, this, [this, reader](int status, const QByteArray&, bool) {
        reader->deleteLater();
        FeedbackSK_PageReceived(status);
    });
    connect(reader, &BoundedReply::Error, this, [this, reader](int code) {
        reader->deleteLater();
        FeedbackSK_Error(code);
    });
}

void Feedback::SetFormEnabled(bool enabled)
{
    Canvas1->setEnabled(enabled);
    SubmitPB->setEnabled(enabled);
    ClearPB->setEnabled(enabled);
}

void Feedback::Timer1_Action()
{
    if (IsConnecting && !SocketTimeout.hasExpired()) {
        WarningST->setText(QStringLiteral("Connecting") + QString(mDots, QLatin1Char('.')));
        ++mDots;
        return;
    }
    Timer1->stop();
    SetFormEnabled(true);
    mDots = 3;
    if (IsConnecting) {
        WarningST->setText(QStringLiteral("Timeout Error"));
        IsConnecting = false;
    }
}

void Feedback::FeedbackSK_PageReceived(int)
{
    if (mDone)
        return;
    // Whatever the server answers, the report has arrived: the form and its text go.
    IsConnecting = false;
    mDone = true;
    Timer1->stop();
    hide();
    deleteLater();
}

void Feedback::FeedbackSK_Error(int code)
{
    if (mDone)
        return;
    IsConnecting = false;
    WarningST->setText(QStringLiteral("Connection Error [#%1]").arg(code));
}

void Feedback::CancelPB_Action()
{
    if (IsConnecting) {
        IsConnecting = false;
        WarningST->setText(QStringLiteral("Canceled"));
        SetFormEnabled(true);
        return;
    }
    hide();
}

void Feedback::reject()
{
    // Cancel keeps the form up while a report is being sent; a quit closes it all the
    // same, and the report is not sent.
    if (mEnv.isQuitting && mEnv.isQuitting()) {
        Abandon();
        return;
    }
    CancelPB_Action();
}

void Feedback::Abandon()
{
    // The request is broken off without an outcome: nothing of the form runs after this.
    qDeleteAll(findChildren<BoundedReply*>(Qt::FindDirectChildrenOnly));
    IsConnecting = false;
    mDone = true;
    Timer1->stop();
    hide();
}

void Feedback::ClearPB_Action()
{
    if (!EmailCB->isChecked()) {
        EmailEF->clear();
        if (mEnv.prefs)
            mEnv.prefs->Remove(kRememberedEmailKey);
    }
    AdditionalEF->clear();
    DescriptEF->clear();
    StepsEF->clear();
    SummaryEF->clear();
    FreqPM->setCurrentIndex(-1);
    ReportPM->setCurrentIndex(-1);
}

} // namespace hw
