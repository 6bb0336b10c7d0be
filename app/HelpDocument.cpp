#include "app/HelpDocument.h"

#include <QDir>
#include <QFileInfo>

namespace hw {

QString FindHelpDocument(const QString& executableFolder)
{
    const QDir exe(executableFolder);
    const QString candidates[] = {exe.filePath(QString::fromLatin1(kHelpFileName)),
                                  exe.filePath(QStringLiteral("../share/hourwright/") + QString::fromLatin1(kHelpFileName))};
    for (const QString& path : candidates) {
        const QFileInfo info(path);
        if (info.isFile())
            return info.canonicalFilePath();
    }
    return {};
}

QString HelpMissingText(const QString& vendorUrl)
{
    return QStringLiteral("The PDF documentation ('hourwright.pdf') cannot be found inside the Hourwright application "
                          "folder.  Please download the documentation or the latest version of Hourwright from ") +
           vendorUrl + QLatin1Char('.');
}

QString HelpNotOpenedText(const QString& path, const QString& vendorUrl)
{
    return QStringLiteral("The Hourwright help, '%1', could not be opened: no program on this computer opens PDF "
                          "documents.  Please install a PDF reader, or read the documentation at %2.")
        .arg(path, vendorUrl);
}

QString UrlNotOpenedText(const QString& url)
{
    return QStringLiteral("The address %1 could not be opened: no web browser was found on this computer.").arg(url);
}

} // namespace hw
