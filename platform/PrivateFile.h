#pragma once
// Helpers for files that hold the user's data: private to the user, replaced whole.

#include <QByteArray>
#include <QString>

namespace hw {

// Creates the folder (and parents) readable by the user only when it is missing.
bool EnsurePrivateDir(const QString& path);

// Creates an empty file with mode 0600. Fails, touching nothing, when it already exists.
bool CreatePrivateFile(const QString& path, QString* error = nullptr);

// Writes data to a temporary file in the same folder, flushes it and renames it
// over path, so a crash leaves the old file or the new one. Mode 0600. When any
// step fails (a full disk, a write error) the temporary file is removed and the
// old file stays as it was. A link at path is replaced, not followed.
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace hw
