#pragma once
// The diagnostic sink. Silent by default; a user switches it on without a rebuild:
//   QT_LOGGING_RULES="hourwright.debug=true" hourwright

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcHourwright)

namespace hw {
void DebugMsg(const QString& message);
}
