#pragma once
// The diagnostic sink. Silent by default; a user switches it on without a rebuild:
//   QT_LOGGING_RULES="hourwright.debug=true" hourwright

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcHourwright)

namespace hw {
void DebugMsg(const QString& message);
}

// One line per heartbeat, for tests and diagnosis that need to count the sampled
// seconds: QT_LOGGING_RULES="hourwright.heartbeat.debug=true"
Q_DECLARE_LOGGING_CATEGORY(lcHeartbeat)
