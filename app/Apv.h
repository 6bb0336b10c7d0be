#pragma once
// Version and system texts: what the store records, the about window shows and
// the vendor services send.

#include "platform/VersionRecord.h"

#include <QString>
#include <functional>

namespace hw {

class Apv {
public:
    // The version record and release flag this program was built with.
    static VersionRecord BuildVersion();
    static QString AppName() { return QStringLiteral("Hourwright"); }
    static bool AppReleaseBuild();

    static QString VersionString(const VersionRecord& v, bool releaseBuild);
    static QString VersionString() { return VersionString(BuildVersion(), AppReleaseBuild()); }

    // "6.1.0" from a kernel release such as "6.1.0-18-amd64"; empty when it holds no number.
    static QString FormatOSVersion(const QString& release);

    // The system's version, asked once and then cached; an empty answer is not
    // cached, so a later call asks again. The source is replaceable for tests.
    explicit Apv(std::function<QString()> releaseSource = {});
    QString OSVersion();

private:
    std::function<QString()> mReleaseSource;
    QString vString;
};

} // namespace hw
