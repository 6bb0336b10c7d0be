#include "monitor/ExportReportDialog.h"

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

    QString filter = kCsvFilter;
    const QString suggested = QDir::home().filePath(QStringLiteral("Hourwright %1.csv").arg(RangeLabel(range)));
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Report"), suggested,
                                                kCsvFilter + QStringLiteral(";;") + kJsonFilter, &filter);
    if (path.isEmpty())
        return QString();

    const QString suffix = QFileInfo(path).suffix().toLower();
    ExportFormat format = filter == kJsonFilter ? ExportFormat::Json : ExportFormat::Csv;
    if (suffix == QLatin1String("json"))
        format = ExportFormat::Json;
    else if (suffix == QLatin1String("csv"))
        format = ExportFormat::Csv;
    else
        path += format == ExportFormat::Json ? QStringLiteral(".json") : QStringLiteral(".csv");

    QString error;
    if (!WriteReportFile(path, run, format, &error)) {
        QMessageBox::warning(parent, QStringLiteral("Export Report"),
                             QStringLiteral("The report could not be written to \"%1\".\n\n%2").arg(path, error));
        return QString();
    }
    return path;
}

} // namespace hw
