#include "app/Apv.h"

#include "app/Version.h"

#include <QRegularExpression>
#include <QStringList>
#include <sys/utsname.h>

namespace hw {

VersionRecord Apv::BuildVersion()
{
    return {build::kMajorVersion, build::kMinorVersion, build::kBugVersion, build::kStageCode,
            build::kNonReleaseVersion};
}

bool Apv::AppReleaseBuild() { return build::kReleaseBuild; }

QString Apv::VersionString(const VersionRecord& v, bool releaseBuild)
{
    QString s = QString::number(v.MajorVersion) + QLatin1Char('.') + QString::number(v.MinorVersion);
    if (v.BugVersion > 0)
        s += QLatin1Char('.') + QString::number(v.BugVersion);
    if (!releaseBuild && v.NonReleaseVersion > 0) {
        static const char* const kStages[] = {"d", "a", "b", "fc"};
        if (v.StageCode >= 0 && v.StageCode <= 3)
            s += QLatin1String(kStages[v.StageCode]);
        s += QString::number(v.NonReleaseVersion);
    }
    return s;
}

QString Apv::FormatOSVersion(const QString& release)
{
    static const QRegularExpression kNumbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto m = kNumbers.match(release.trimmed());
    if (!m.hasMatch())
        return {};
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
        const QString p = m.captured(i);
        parts << QString::number(p.isEmpty() ? 0 : p.toInt());
    }
    return parts.join(QLatin1Char('.'));
}

Apv::Apv(std::function<QString()> releaseSource) : mReleaseSource(std::move(releaseSource))
{
    if (!mReleaseSource) {
        mReleaseSource = [] {
            struct utsname u {};
            return uname(&u) == 0 ? QString::fromLocal8Bit(u.release) : QString();
        };
    }
}

QString Apv::OSVersion()
{
    if (!vString.isEmpty())
        return vString;
    vString = FormatOSVersion(mReleaseSource());
    return vString;
}

} // namespace hw
