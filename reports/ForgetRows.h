#pragma once
// Forgetting stored activity: the rows of one application, of a period, or of both
// go in one transaction together with their values in the summary tables, so every
// report stays what a recomputation from the remaining rows gives. The deletes run
// with SQLite's secure_delete, and a name whose last row went leaves apptypes too,
// so the file keeps no copy of what was forgotten.

#include "platform/Sqlite.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace hw {

struct ForgetRequest {
    // Empty: every application.
    QString app;
    // The period as stamps, half-open: from <= stamp < to. Either may be absent.
    std::optional<QDateTime> from, to;
    // At most this many rows, the oldest first; 0 for all. Keep History forgets in
    // steps of a bounded size.
    qint64 limit = 0;
    // Whether a name whose last row went leaves apptypes in the same transaction.
    // Finding out reads processes to its end for each name, so Keep History's short
    // steps leave it for later, one name at a time.
    bool dropGoneNames = true;

    static ForgetRequest Of(const QString& app, std::optional<QDateTime> from = {}, std::optional<QDateTime> to = {})
    {
        ForgetRequest r;
        r.app = app;
        r.from = from;
        r.to = to;
        return r;
    }
    // Whole days from..to, both included, as the command line and the dialog give them.
    static ForgetRequest Days(const QString& app, std::optional<QDate> from, std::optional<QDate> to);
    bool IsEverything() const { return app.isEmpty() && !from && !to; }
};

struct ForgetCount {
    qint64 rows = 0;
    qint64 seconds = 0;
};

struct ForgetResult {
    qint64 rows = 0;
    qint64 seconds = 0;
    // The names of the deleted rows.
    QStringList names;
    // Names with no row left, whose apptypes row went too.
    QStringList namesGone;
    sql::Error error;
};

class ForgetRows {
public:
    // Every change goes through write (the store's locked write path); reads run
    // on db directly.
    using WriteFn = std::function<sql::Error(const QString&, const QVariantList&)>;
    ForgetRows(sql::Database& db, WriteFn write) : mDb(db), mWrite(std::move(write)) {}

    // What a forget would take, for the confirmation.
    ForgetCount Count(const ForgetRequest& request) const;
    // Whether the store knows the application at all (a row or a category).
    bool Knows(const QString& app) const;
    // Deletes what the request names, all in one transaction. An application named
    // in the request loses its apptypes row once no row of it is left, also when
    // this forget deleted none.
    ForgetResult Forget(const ForgetRequest& request);
    // After a forget that removed names for good: makes sure no copy of their bytes
    // stays in the file, rewriting it when one does. Deleting with secure_delete
    // wipes the deleted cells, but an engine that wrote without it left stale
    // copies in the unused room of pages whose cells moved. Reads the whole file.
    sql::Error Scrub(const QStringList& names, const QString& path);
    static bool FileContains(const QString& path, const QByteArray& bytes);

private:
    void EmptyWriteLog();
    sql::Error Run(const QString& statement, const QVariantList& values = {});

    sql::Database& mDb;
    WriteFn mWrite;
};

} // namespace hw
