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

} // namespace hw
