// File > Export Report...: the dialog's choice of file and format, and the file it writes.

#include "monitor/ExportReportDialog.h"
#include "reports/DerivedTables.h"
#include "reports/RangeCondition.h"
#include "reports/ReportExport.h"
#include "reports/ReportFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace hw::test {
namespace {

class ExportReportDialogTest : public ReportFixture {
protected:
    void SetUp() override
    {
        Insert({QStringLiteral("Editor, \"pro\""), clock.Now().addSecs(-3600), 300, 200, 50, 100, 0, 0.25});
        AddSample(QStringLiteral("Live"), 30, 20, 5, 10, 0, 0.5);
    }

    // The dialog leaves its name field alone while the field has the focus, which it
    // gets at some turn of the loop: take the focus away first.
    static void TypeName(QFileDialog* dialog, const QString& path)
    {
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(path);
    }

    // Answers the modal file dialog with a file name and a filter, as a user would.
    QString Export(const QString& fileName, const QString& filter)
    {
        // Looks until the dialog is there: on a busy machine it may come up after the
        // first turn of its loop.
        bool answered = false;
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            if (filter.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed and accepted in one go: the dialog's folder listing arrives late
            // and would put the suggested name back. Outside this timer's handler,
            // which does not fire again while it runs, as accepting may ask a question.
            const QString path = QDir(dir.path()).filePath(fileName);
            QTimer::singleShot(0, dialog, [dialog, filter, path] {
                dialog->selectNameFilter(filter);
                TypeName(dialog, path);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the name
            });
        });
        user.start();
        const QString written = ExportReportDialog(nullptr, *reports, kToday, 0, QString());
        EXPECT_TRUE(answered);
        return written;
    }

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ExportReportDialogTest, WritesTheViewsReportInTheChosenFormat)
{
    const ReportRun run = RunReport(*reports, kToday, 0, QString());
    ASSERT_EQ(run.lines.size(), 2); // the stored line and the live sample

    const QString json = Export(QStringLiteral("today.json"), QStringLiteral("CSV (*.csv)"));
    EXPECT_EQ(json, QDir(dir.path()).filePath(QStringLiteral("today.json")));
    EXPECT_EQ(Read(json), FormatReport(run, ExportFormat::Json));
    EXPECT_EQ(QJsonDocument::fromJson(Read(json)).object().value(QStringLiteral("range")).toString(),
              QStringLiteral("today"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(json).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // No ending: the chosen filter decides and its ending is added.
    const QString csv = Export(QStringLiteral("today"), QStringLiteral("CSV (*.csv)"));
    EXPECT_TRUE(csv.endsWith(QLatin1String("today.csv"))) << csv.toStdString();
    EXPECT_EQ(Read(csv), FormatReport(run, ExportFormat::Csv));
    EXPECT_TRUE(Read(csv).contains("\"Editor, \"\"pro\"\"\""));

    EXPECT_TRUE(Export(QStringLiteral("x.csv"), QString()).isEmpty()); // cancelled
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("x.csv"))));
}

// The question about replacing a file names the file that will be written, whether
// the dialog adds the ending or the export does.
TEST_F(ExportReportDialogTest, AsksBeforeReplacingTheFileThatWillReallyBeWritten)
{
    struct Case {
        const char* typed;
        const char* existing;
    };
    for (const Case& c : {Case{"nosuf", "nosuf.csv"}, Case{"notes.txt", "notes.txt.csv"}}) {
        SCOPED_TRACE(c.typed);
        const QString existing = QDir(dir.path()).filePath(QString::fromLatin1(c.existing));
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            {
                QFile f(existing);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("OLD\n");
            }
            // Plays the user: types the name into the file dialog, answers the
            // question, and gives up on the file dialog if it comes back.
            QStringList questions;
            int fileDialogs = 0;
            QTimer user;
            user.setInterval(10);
            QObject::connect(&user, &QTimer::timeout, [&] {
                QWidget* top = QApplication::activeModalWidget();
                if (auto* box = qobject_cast<QMessageBox*>(top)) {
                    questions << box->text();
                    box->button(answer)->click();
                } else if (auto* dialog = qobject_cast<QFileDialog*>(top)) {
                    if (fileDialogs++ > 0) {
                        dialog->reject();
                        return;
                    }
                    // As in Export: typed and accepted in one go, outside this handler.
                    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.typed));
                    QTimer::singleShot(0, dialog, [dialog, path] {
                        dialog->selectNameFilter(QStringLiteral("CSV (*.csv)"));
                        TypeName(dialog, path);
                        static_cast<QDialog*>(dialog)->accept();
                    });
                }
            });
            user.start();
            const QString written = ExportReportDialog(nullptr, *reports, kToday, 0, QString());
            user.stop();
            ASSERT_EQ(questions.size(), 1) << questions.join(" | ").toStdString();
            EXPECT_TRUE(questions[0].contains(QString::fromLatin1(c.existing))) << questions[0].toStdString();
            if (answer == QMessageBox::No) {
                EXPECT_TRUE(written.isEmpty());
                EXPECT_EQ(Read(existing), "OLD\n");
            } else {
                EXPECT_EQ(written, existing);
                EXPECT_EQ(Read(existing), FormatReport(RunReport(*reports, kToday, 0, QString()), ExportFormat::Csv));
            }
        }
    }
}

TEST_F(ExportReportDialogTest, AReportStillBeingPreparedIsNotWrittenAsAnEmptyFile)
{
    // A store of an older version, larger than the reports may read while it is
    // prepared (limits scaled down), without summary tables.
    for (int i = 0; i < 300; ++i)
        Insert({QStringLiteral("Old %1").arg(i % 3), clock.Now().addDays(-400).addSecs(3600 * i), 300, 200, 50, 100, 0, 0.25});
    DerivedTables derived(mgr->Db, [this](const QString& s, const QVariantList& v) { return mgr->DbWriteMutex(s, v); });
    reports->SetDerivedTables(&derived);
    reports->SetReadLimits(100, 10);
    QString told;
    bool fileDialog = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            told = box->text();
            box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            fileDialog = true;
            dialog->reject();
        }
    });
    user.start();
    EXPECT_TRUE(ExportReportDialog(nullptr, *reports, kMondays, 0, QString()).isEmpty());
    user.stop();
    EXPECT_FALSE(fileDialog);
    EXPECT_TRUE(told.startsWith(QStringLiteral("The report of Mondays is still being prepared (0 %)"))) << told.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.csv"), QStringLiteral("*.json")}).isEmpty());
}

} // namespace
} // namespace hw::test
