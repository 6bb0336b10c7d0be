#include "monitor/ExportReportDialog.h"

#include "reports/HourwiseReports.h"
#include "reports/RangeCondition.h"
#include "reports/ReportExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace hw {

namespace {
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
const QString kJsonFilter = QStringLiteral("JSON (*.json)");
} // namespace

QString ExportReportDialog(QWidget* parent, HourwiseReports& reports, int range, int typeFilter,
                           const QString& search)
{
    // Run first, so the file holds the figures of the moment the user asked.
    const ReportRun run = RunReport(reports, range, typeFilter, search);
    // A report still being prepared has no lines yet: an empty file would pass for a
    // period without activity.
    if (reports.ApplicationPreparing()) {
        QMessageBox::information(parent, QStringLiteral("Export Report"),
                                 QStringLiteral("The report of %1 is still being prepared (%2 %). Export it once the "
                                                "window shows it.")
                                     .arg(RangeLabel(range))
                                     .arg(int(reports.PreparedShare() * 100)));
        return QString();
    }

    const QString suggested = QDir::home().filePath(QStringLiteral("Hourwright %1.csv").arg(RangeLabel(range)));
    QFileDialog dialog(parent, QStringLiteral("Export Report"), suggested,
                       kCsvFilter + QStringLiteral(";;") + kJsonFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(kCsvFilter);
    // The ending goes on before the dialog asks about replacing a file, so the
    // question names the file that will really be written.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(f == kJsonFilter ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return QString();

    const QString suffix = QFileInfo(path).suffix().toLower();
    ExportFormat format = dialog.selectedNameFilter() == kJsonFilter ? ExportFormat::Json : ExportFormat::Csv;
    if (suffix == QLatin1String("json"))
        format = ExportFormat::Json;
    else if (suffix == QLatin1String("csv"))
        format = ExportFormat::Csv;
    else {
        // No ending the dialog added ("notes.txt", or a desktop's own dialog that
        // ignores the default ending): it asked about that name, not ours.
        path += format == ExportFormat::Json ? QStringLiteral(".json") : QStringLiteral(".csv");
        if (QFileInfo::exists(path)
            && QMessageBox::question(parent, QStringLiteral("Export Report"),
                                     QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(path).fileName()),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
            return QString();
    }

    QString error;
    if (!WriteReportFile(path, run, format, &error)) {
        QMessageBox::warning(parent, QStringLiteral("Export Report"),
                             QStringLiteral("The report could not be written to \"%1\".\n\n%2").arg(path, error));
        return QString();
    }
    return path;
}

} // namespace hw
