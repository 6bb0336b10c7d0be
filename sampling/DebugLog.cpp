#include "sampling/DebugLog.h"

// Only warnings and above are on unless the user's logging rules say otherwise;
// every diagnostic goes out at debug level, so nothing shows by default.
Q_LOGGING_CATEGORY(lcHourwright, "hourwright", QtWarningMsg)

namespace hw {

void DebugMsg(const QString& message) { qCDebug(lcHourwright).noquote() << message; }

} // namespace hw

Q_LOGGING_CATEGORY(lcHeartbeat, "hourwright.heartbeat", QtWarningMsg)
