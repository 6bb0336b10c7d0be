#pragma once
// Every stored row streamed out as CSV or JSON, for `hourwright export`.

#include "platform/Sqlite.h"
#include "reports/ReportNames.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

namespace hw {

// Every stored row of processes with its category, in stamp order, from the first
// day to the last day given (both included; open ends when absent). The rows are
// read in bounded batches, each handed to sink after its read has ended, so memory
// stays flat however large the store, and a recording copy writes between two
// batches even when the output is not being read. A store without the stamp index
// (never opened by a copy that makes it) is read in one sorted pass instead.
// sink returns false to stop (a closed pipe). Returns false with a message on a
// read or write failure; readError, when given, gets the store's own error of a
// failed read (none for a failed write).
struct RowExportOptions {
    std::optional<QDate> from, to;
    ExportFormat format = ExportFormat::Csv;
    int batchRows = 10000;
};
bool ExportRows(sql::Database& db, const RowExportOptions& options,
                const std::function<bool(std::string_view)>& sink, qint64* rows, QString* error,
                sql::Error* readError = nullptr);

} // namespace hw
