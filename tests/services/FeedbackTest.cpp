// The feedback form on the offscreen platform: validation, the remembered address,
// Clear, the keys, and whole submissions to the loopback server, decoded field by field.

#include "ServicesFixture.h"
#include "prefs/BDictionary.h"
#include "services/Feedback.h"
#include "services/HttpLib.h"
#include "services/Services.h"
#include "services/VendorSettings.h"
#include "services/X2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace hw::test {
namespace {

class FeedbackTest : public ServicesFixture {
protected:
    Feedback& Form()
    {
        if (!form)
            form = new Feedback(env);
        return *form;
    }

    void FillValid(int reportIndex, int freqIndex = 1)
    {
        Feedback& f = Form();
        f.EmailEF->setText(QStringLiteral("  user@example.com "));
        f.SummaryEF->setText(QStringLiteral(" It stops "));
        f.ReportPM->setCurrentIndex(reportIndex);
        if (f.FreqPM->isEnabled())
            f.FreqPM->setCurrentIndex(freqIndex);
        f.DescriptEF->setPlainText(QStringLiteral("\nThe graph stays empty.\n"));
        f.StepsEF->setPlainText(QStringLiteral("Open, wait, look."));
        f.AdditionalEF->setPlainText(QStringLiteral("  more  "));
    }

    static QColor LabelColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

    ~FeedbackTest() override { delete form; }

    QPointer<Feedback> form;
};

// The record as the vendor's server reads it back out of the post.
std::optional<Dictionary> DecodeReport(const HttpRequest& request)
{
    bool ok = false;
    const qint32 number = request.Field("deva").toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QByteArray data = request.Field("data");
    for (const QByteArray& line : data.split('\n'))
        if (line.trimmed().size() > 76)
            return std::nullopt;
    const QByteArray scrambled = QByteArray::fromBase64(data);
    return BDictionary::Convert(HttpLib::eCrypt(scrambled, X2("feedback.php", number)));
}

bool TokenFitsRule(const QByteArray& cmd)
{
    bool ok = false;
    const qint64 value = cmd.toLongLong(&ok, 16);
    if (!ok || cmd != cmd.toUpper() || cmd.startsWith('0') || cmd.startsWith("0X"))
        return false;
    const qint64 draw = value - vendor::kTokenAddend;
    return draw % vendor::kTokenFactor == 0 && draw / vendor::kTokenFactor >= vendor::kTokenMin
           && draw / vendor::kTokenFactor <= vendor::kTokenMax;
}

TEST_F(FeedbackTest, OpensWithTheControlsAndTexts)
{
    Feedback& f = Form();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Feedback"));
    EXPECT_EQ(f.size(), QSize(512, 512));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(f.EmailST->text(), QStringLiteral("&Email:"));
    EXPECT_EQ(f.EmailST->buddy(), f.EmailEF);
    EXPECT_EQ(f.StepsST->text(), QStringLiteral("S&teps to Reproduce:    (Please be as detailed as possible)"));
    EXPECT_EQ(f.ClearPB->text(), QStringLiteral("&Clear"));
    EXPECT_TRUE(f.EmailCB->isChecked());
    EXPECT_EQ(f.ReportPM->count(), 7);
    EXPECT_EQ(f.ReportPM->itemText(5), QStringLiteral("Crash - Data Loss"));
    EXPECT_EQ(f.FreqPM->itemText(4), QStringLiteral("Never"));
    EXPECT_EQ(f.ReportPM->currentIndex(), 0);
    EXPECT_FALSE(f.FreqPM->isEnabled());
    EXPECT_TRUE(f.WarningST->text().isEmpty());
    EXPECT_TRUE(f.WarningST->font().bold());
    EXPECT_TRUE(f.SubmitPB->isDefault());
    EXPECT_FALSE(f.IsConnecting);
    EXPECT_FALSE(f.Timer1->isActive());
    // The whole form down to the additional information sits in Canvas1.
    for (QWidget* w : std::initializer_list<QWidget*>{f.EmailEF, f.EmailCB, f.ReportPM, f.AdditionalEF})
        EXPECT_TRUE(f.Canvas1->isAncestorOf(w));
    EXPECT_FALSE(f.Canvas1->isAncestorOf(f.SubmitPB));
}

TEST_F(FeedbackTest, FrequencyFollowsTheReportKind)
{
    Feedback& f = Form();
    const bool enabled[] = {false, false, true, true, true, true, true};
    for (int i = 0; i < 7; ++i) {
        f.ReportPM->setCurrentIndex(i);
        EXPECT_EQ(f.FreqPM->isEnabled(), enabled[i]) << i;
    }
    f.ReportPM->setCurrentIndex(-1);
    EXPECT_FALSE(f.FreqPM->isEnabled());
}

TEST_F(FeedbackTest, ValidationStopsAtTheFirstMissingField)
{
    const struct {
        const char* name;
        std::function<void(Feedback&)> spoil;
        QLabel* Feedback::*marked; // null: passes
    } cases[] = {
        {"all valid", [](Feedback&) {}, nullptr},
        {"email invalid", [](Feedback& f) { f.EmailEF->setText("user@e.com"); }, &Feedback::EmailST},
        {"email and summary bad", [](Feedback& f) { f.EmailEF->clear(); f.SummaryEF->clear(); }, &Feedback::EmailST},
        {"summary of three", [](Feedback& f) { f.SummaryEF->setText("  abc  "); }, &Feedback::SummaryST},
        {"summary of four", [](Feedback& f) { f.SummaryEF->setText("abcd"); }, nullptr},
        {"no report kind", [](Feedback& f) { f.ReportPM->setCurrentIndex(0); }, &Feedback::ReportST},
        {"no frequency", [](Feedback& f) { f.FreqPM->setCurrentIndex(0); }, &Feedback::FreqST},
        {"short description", [](Feedback& f) { f.DescriptEF->setPlainText(" abc\n"); }, &Feedback::DescriptST},
        {"short steps", [](Feedback& f) { f.StepsEF->setPlainText("ab"); }, &Feedback::StepsST},
        {"feature request needs no frequency or steps",
         [](Feedback& f) {
             f.ReportPM->setCurrentIndex(1);
             f.FreqPM->setCurrentIndex(0);
             f.StepsEF->clear();
         },
         nullptr},
        {"documentation needs steps",
         [](Feedback& f) {
             f.ReportPM->setCurrentIndex(2);
             f.FreqPM->setCurrentIndex(3);
             f.StepsEF->clear();
         },
         &Feedback::StepsST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete form;
        FillValid(4);
        Feedback& f = Form();
        QPalette old = f.SummaryST->palette(); // an old mark goes first
        old.setColor(QPalette::WindowText, Feedback::MarkColor());
        f.SummaryST->setPalette(old);
        c.spoil(f);
        EXPECT_EQ(f.ValidateFields(), c.marked == nullptr);
        for (QLabel* label : {f.EmailST, f.SummaryST, f.ReportST, f.FreqST, f.DescriptST, f.StepsST}) {
            const bool isMarked = c.marked && label == f.*c.marked;
            EXPECT_EQ(LabelColor(label), isMarked ? Feedback::MarkColor() : QColor(Qt::black)) << label->text().toStdString();
        }
        EXPECT_EQ(f.WarningST->text(),
                  c.marked ? QStringLiteral("Please complete required fields.") : QString());
    }
}

TEST_F(FeedbackTest, RemembersTheAddressAsTyped)
{
    prefs->Value(Feedback::kRememberedEmailKey, QStringLiteral("old@example.com"));
    Feedback& f = Form();
    EXPECT_EQ(f.EmailEF->text(), QStringLiteral("old@example.com"));

    f.EmailEF->clear();
    QTest::keyClicks(f.EmailEF, QStringLiteral(" me@example.org"));
    EXPECT_EQ(prefs->Value(Feedback::kRememberedEmailKey).ToString(), QStringLiteral(" me@example.org"));

    f.EmailCB->click();
    EXPECT_FALSE(prefs->HasKey(Feedback::kRememberedEmailKey));
    QTest::keyClicks(f.EmailEF, QStringLiteral("x"));
    EXPECT_FALSE(prefs->HasKey(Feedback::kRememberedEmailKey));
    f.EmailCB->click();
    EXPECT_EQ(prefs->Value(Feedback::kRememberedEmailKey).ToString(), QStringLiteral(" me@example.orgx"));
}

TEST_F(FeedbackTest, ClearKeepsOnlyARememberedAddress)
{
    FillValid(3, 2);
    Feedback& f = Form();
    f.WarningST->setText(QStringLiteral("Canceled"));
    f.ClearPB->click();
    EXPECT_EQ(f.EmailEF->text(), QStringLiteral("  user@example.com "));
    EXPECT_TRUE(prefs->HasKey(Feedback::kRememberedEmailKey));
    for (const QString& text : {f.SummaryEF->text(), f.DescriptEF->toPlainText(), f.StepsEF->toPlainText(),
                                f.AdditionalEF->toPlainText()})
        EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(f.ReportPM->currentIndex(), -1);
    EXPECT_EQ(f.FreqPM->currentIndex(), -1);
    EXPECT_TRUE(f.ReportPM->currentText().isEmpty());
    EXPECT_FALSE(f.FreqPM->isEnabled());
    EXPECT_EQ(f.WarningST->text(), QStringLiteral("Canceled"));

    f.EmailCB->setChecked(false);
    f.EmailEF->setText(QStringLiteral("x@example.com"));
    prefs->Value(Feedback::kRememberedEmailKey, QStringLiteral("stale"));
    f.ClearPB->click();
    EXPECT_TRUE(f.EmailEF->text().isEmpty());
    EXPECT_FALSE(prefs->HasKey(Feedback::kRememberedEmailKey));
}

TEST_F(FeedbackTest, ReturnSubmitsAndEscapeCancels)
{
    Feedback& f = Form();
    f.show();
    QTest::keyClick(f.SummaryEF, Qt::Key_Return);
    EXPECT_EQ(f.WarningST->text(), QStringLiteral("Please complete required fields."));
    EXPECT_EQ(LabelColor(f.EmailST), Feedback::MarkColor());
    EXPECT_TRUE(server.requests.isEmpty());

    QTest::keyClick(f.SummaryEF, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(form); // hidden, not closed: the text stays for the next time
}

TEST_F(FeedbackTest, PostsTheScrambledRecordWithItsHeaders)
{
    const struct {
        int report;
        int freq;
        bool sendsFreq;
    } cases[] = {{1, 0, false}, {2, 3, false}, {3, 2, true}, {6, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        server.requests.clear();
        FillValid(c.report, c.freq);
        Feedback& f = Form();
        f.show();
        QTest::mouseClick(f.SubmitPB, Qt::LeftButton);
        EXPECT_TRUE(f.IsConnecting);
        EXPECT_FALSE(f.Canvas1->isEnabled());
        EXPECT_FALSE(f.SubmitPB->isEnabled());
        EXPECT_FALSE(f.ClearPB->isEnabled());
        const FeedbackSubmission sent = f.LastSubmission();
        HW_WAIT_FOR(!form); // any answer ends the form
        ASSERT_EQ(server.requests.size(), 1);
        const HttpRequest& r = server.requests[0];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/feedback.php");
        EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.headers.value("user-agent"), "Hourwright 2.1.3b7 Linux");
        EXPECT_EQ(r.headers.value("referer"), "Hourwright Feedback Form");
        EXPECT_EQ(r.Form().size(), 3);
        EXPECT_TRUE(TokenFitsRule(r.Field("cmd"))) << r.Field("cmd").toStdString();
        const qint32 number = r.Field("deva").toInt();
        EXPECT_GE(number, 1048576);
        EXPECT_LE(number, 16777215);
        EXPECT_EQ(number, sent.reportNumber);
        EXPECT_EQ(r.Field("cmd"), QByteArray::number(sent.token, 16).toUpper());

        const std::optional<Dictionary> record = DecodeReport(r);
        ASSERT_TRUE(record.has_value());
        const auto text = [&](const char* key) {
            const Variant v = record->Value(key);
            EXPECT_EQ(v.GetKind(), Variant::Kind::Text) << key;
            return v.ToString();
        };
        const auto integer = [&](const char* key) {
            const Variant v = record->Value(key);
            EXPECT_EQ(v.GetKind(), Variant::Kind::Integer) << key;
            return v.ToInt();
        };
        EXPECT_EQ(text("email"), QStringLiteral("user@example.com"));
        EXPECT_EQ(text("title"), QStringLiteral("It stops"));
        EXPECT_EQ(text("descr"), QStringLiteral("The graph stays empty."));
        EXPECT_EQ(text("steps"), QStringLiteral("Open, wait, look."));
        EXPECT_EQ(text("ainfo"), QStringLiteral("more"));
        EXPECT_EQ(integer("rtype"), c.report);
        EXPECT_EQ(record->HasKey("bfreq"), c.sendsFreq);
        if (c.sendsFreq) {
            EXPECT_EQ(integer("bfreq"), c.freq);
        }
        EXPECT_EQ(text("aname"), QStringLiteral("Hourwright"));
        EXPECT_EQ(text("aplat"), QStringLiteral("Linux"));
        EXPECT_EQ(text("osver"), QStringLiteral("6.1.0"));
        EXPECT_EQ(integer("rleas"), 1);
        EXPECT_EQ(text("vrsrc"), QStringLiteral("2.1.3b7"));
        EXPECT_EQ(record->Count(), c.sendsFreq ? 12 : 11);
    }
}

TEST_F(FeedbackTest, LongReportsWrapAt76)
{
    Dictionary record;
    record.Insert("descr", QString(500, QLatin1Char('x')));
    const QByteArray data = Feedback::PackRecord(record, 1234567);
    const QList<QByteArray> lines = data.split('\n');
    ASSERT_GT(lines.size(), 5);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i], lines[i].left(76) + "\r") << i;
    EXPECT_LE(lines.last().size(), 76);
}

TEST_F(FeedbackTest, AnErrorStatusStillEndsTheForm)
{
    server.Answer({500, "<b>broken</b>"});
    FillValid(1);
    Form().show();
    Form().SubmitPB->click();
    HW_WAIT_FOR(!form);
}

TEST_F(FeedbackTest, ConnectionErrorLeavesTheFormToSendAgain)
{
    env.vendorUrl = QStringLiteral("http://127.0.0.1:1"); // nobody listens there
    FillValid(1);
    Feedback& f = Form();
    f.SubmitPB->click();
    HW_WAIT_FOR((f.WarningST->text()) == (QStringLiteral("Connection Error [#1]")));
    EXPECT_FALSE(f.IsConnecting);
    HW_WAIT_FOR(f.SubmitPB->isEnabled()); // at the next tick
    EXPECT_TRUE(f.Canvas1->isEnabled());
    EXPECT_EQ(f.WarningST->text(), QStringLiteral("Connection Error [#1]"));
    EXPECT_FALSE(f.Timer1->isActive());
}

TEST_F(FeedbackTest, APlainHttpVendorElsewhereIsRefused)
{
    env.vendorUrl = QStringLiteral("http://www.brackenholt.com");
    FillValid(1);
    Feedback& f = Form();
    f.SubmitPB->click();
    EXPECT_TRUE(f.WarningST->text().startsWith(QStringLiteral("Connection Error [#")));
    QTest::qWait(100);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(FeedbackTest, TicksCountDotsUntilTheTimeout)
{
    server.Answer({200, {}, true});
    FillValid(1);
    Feedback& f = Form();
    QStringList seen;
    QObject::connect(f.Timer1, &QTimer::timeout, &f, [&] { seen.append(f.WarningST->text()); });
    f.SubmitPB->click();
    HW_WAIT_FOR(f.WarningST->text() == QStringLiteral("Timeout Error"));
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen[0], QStringLiteral("Connecting..."));
    EXPECT_EQ(seen[1], QStringLiteral("Connecting...."));
    EXPECT_EQ(seen[2], QStringLiteral("Connecting....."));
    EXPECT_FALSE(f.IsConnecting);
    EXPECT_TRUE(f.Canvas1->isEnabled());
    EXPECT_TRUE(f.SubmitPB->isEnabled());
    EXPECT_FALSE(f.Timer1->isActive());

    // The dots start again at three for the next submission.
    seen.clear();
    f.SubmitPB->click();
    HW_WAIT_FOR(!seen.isEmpty());
    EXPECT_EQ(seen[0], QStringLiteral("Connecting..."));
}

TEST_F(FeedbackTest, CancelDuringASubmissionThenTheLateReplyClosesTheForm)
{
    server.Answer({200, {}, true});
    FillValid(1);
    Feedback& f = Form();
    f.show();
    f.SubmitPB->click();
    HW_WAIT_FOR((server.requests.size()) == (1));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.IsConnecting);
    EXPECT_EQ(f.WarningST->text(), QStringLiteral("Canceled"));
    EXPECT_TRUE(f.Canvas1->isEnabled());
    EXPECT_TRUE(f.SubmitPB->isVisible()); // cancelling a submission keeps the form up
    QTest::qWait(3 * env.feedbackTickMs);
    EXPECT_EQ(f.WarningST->text(), QStringLiteral("Canceled"));

    // The request was not broken off: its late answer still ends the form.
    server.ReleaseHeld({200, "thanks"});
    HW_WAIT_FOR(!form);
}

TEST_F(FeedbackTest, ALateErrorAfterCancelShowsItsText)
{
    server.Answer({200, {}, true});
    FillValid(1);
    Feedback& f = Form();
    f.SubmitPB->click();
    HW_WAIT_FOR((server.requests.size()) == (1));
    f.CancelPB->click();
    EXPECT_EQ(f.WarningST->text(), QStringLiteral("Canceled"));
    // The client may try a dropped request once more on a new connection; that one is
    // dropped as well.
    server.Answer({200, {}, false, true});
    server.DropAll();
    HW_WAIT_FOR((f.WarningST->text()) == (QStringLiteral("Connection Error [#2]")));
    EXPECT_TRUE(form);
}

TEST_F(FeedbackTest, AQuitDuringASubmissionClosesTheFormUnsent)
{
    server.Answer({200, {}, true});
    ServicesContext context{env};
    Feedback* f = ShowFeedback(context);
    form = f;
    FillValid(1);
    f->SubmitPB->click();
    HW_WAIT_FOR((server.requests.size()) == (1));
    quitting = true;
    EXPECT_TRUE(f->close()) << "the form refused to close while the program quits";
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->IsConnecting);
    // The request is broken off, and its answer, should one still come, reaches nobody.
    HW_WAIT_FOR((server.closedUnanswered) == (1));
    HW_WAIT_FOR(!form);
}

TEST_F(FeedbackTest, AReplyAfterTheFormIsGoneTouchesNothing)
{
    server.Answer({200, {}, true});
    FillValid(1);
    Form().SubmitPB->click();
    HW_WAIT_FOR((server.requests.size()) == (1));
    delete form;
    // The request goes with the form: the server sees it broken off, and its answer
    // has nobody to reach.
    HW_WAIT_FOR((server.closedUnanswered) == (1));
    server.ReleaseHeld({200, "late"});
    QTest::qWait(50);
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(FeedbackTest, TheMenuCommandShowsOneForm)
{
    ServicesContext context{env};
    Feedback* first = ShowFeedback(context);
    first->SummaryEF->setText(QStringLiteral("kept"));
    first->CancelPB->click();
    EXPECT_FALSE(first->isVisible());
    Feedback* again = ShowFeedback(context);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->SummaryEF->text(), QStringLiteral("kept"));
    again->close(); // as after a received reply: the next command starts afresh
    HW_WAIT_FOR(!context.feedback);
    Feedback* fresh = ShowFeedback(context);
    EXPECT_TRUE(fresh->SummaryEF->text().isEmpty());
    delete fresh;
}

} // namespace
} // namespace hw::test
