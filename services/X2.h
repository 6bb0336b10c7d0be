#pragma once
// The key under which one feedback report is scrambled. The vendor's server derives
// the same key from the request name and the report number sent in clear, so the key
// itself never travels. Its fixed parts are build settings shared with that server.

#include <QByteArray>

namespace hw {

// 32 lower-case hex characters.
QByteArray X2(const QByteArray& name, qint32 number);

} // namespace hw
