#include "support/TempHome.h"

#include <QDir>
#include <QFile>

namespace hw::test {

TempHome::TempHome()
{
    const QString base = mDir.path();
    const QList<QPair<const char*, QString>> vars = {
        {"HOME", base},
        {"XDG_CONFIG_HOME", base + QStringLiteral("/config")},
        {"XDG_DATA_HOME", base + QStringLiteral("/data")},
        {"XDG_CACHE_HOME", base + QStringLiteral("/cache")},
        {"XDG_RUNTIME_DIR", base + QStringLiteral("/runtime")},
    };
    for (const auto& [name, value] : vars) {
        mSaved.append({name, qgetenv(name)});
        QDir().mkpath(value);
        QFile::setPermissions(value, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, value.toLocal8Bit());
    }
}

TempHome::~TempHome()
{
    for (const auto& [name, value] : mSaved) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

QString TempHome::ConfigDir() const { return mDir.path() + QStringLiteral("/config"); }

} // namespace hw::test
