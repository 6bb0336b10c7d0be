#pragma once
// Whether a file holds a run of bytes anywhere: how tests look for a forgotten name
// in a store and its journal.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace hw::test {

inline bool FileContains(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (bytes.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    return f.readAll().contains(bytes);
}

} // namespace hw::test
