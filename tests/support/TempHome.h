#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace hw::test {

// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR
// into a fresh temporary folder for its lifetime, and puts the old values back after.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString Path() const { return mDir.path(); }
    QString ConfigDir() const;

private:
    QTemporaryDir mDir;
    QList<QPair<QByteArray, QByteArray>> mSaved;
};

} // namespace hw::test
