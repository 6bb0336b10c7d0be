#include "reports/RowExport.h"

#include "reports/DerivedTables.h"
#include "reports/ExportFields.h"
#include "reports/RangeCondition.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QVariantList>
#include <iterator>
#include <string>
#include <vector>

namespace hw {

namespace {

const char kRowColumns[] = "stamp, app, app_id, seg_of_day, seg_of_week, hour_of_month, day_of_week, day_of_year, "
                           "user_id, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU";
const char* const kRowNames[] = {"stamp",       "app",         "app_id",    "category",   "seg_of_day",
                                 "seg_of_week", "hour_of_month", "day_of_week", "day_of_year", "user_id",
                                 "secsActive",  "secsKeyb",    "secsMous",  "secsOthr",   "secsUser",
                                 "averageCPU"};

std::string_view View(const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); }

} // namespace

bool ExportRows(sql::Database& db, const RowExportOptions& options,
                const std::function<bool(std::string_view)>& sink, qint64* rowsOut, QString* error,
                sql::Error* readError)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    auto failRead = [&](const sql::Error& e) {
        if (readError)
            *readError = e;
        return fail(e.message);
    };
    qint64 rows = 0;
    if (rowsOut)
        *rowsOut = 0;

    // Categories by name, as the report looks them up; the table holds one row per
    // application, a few hundred, however long the history.
    QHash<QByteArray, int> types;
    {
        sql::Error e;
        sql::Statement st = db.Prepare(QStringLiteral("SELECT type, app FROM apptypes ORDER BY app"), &e);
        if (e)
            return failRead(e);
        while (st.Next()) {
            const std::string_view app = st.TextView(1);
            types.insert(QByteArray(app.data(), qsizetype(app.size())), int(st.Int(0)));
        }
        if (st.LastError())
            return failRead(st.LastError());
    }
    QHash<int, QByteArray> typeNames;
    auto typeName = [&](int code) -> const QByteArray& {
        auto it = typeNames.find(code);
        if (it == typeNames.end())
            it = typeNames.insert(code, CategoryName(code).toUtf8());
        return *it;
    };

    // Stamps are compared as text, as the index orders them; the end is the first
    // instant after the last day, past 9999-12-31 a text after every stamp.
    const QString from = options.from ? StampBoundText(*options.from) : QString();
    const std::string until = options.to ? StampBoundText(options.to->addDays(1)).toStdString() : std::string();

    // With the stamp index the rows come in batches, each its own short read, the
    // next one starting after the last (stamp, rowid) seen: a recording copy that
    // waits to write gets its turn between two batches. The end of the period is
    // tested here rather than in SQL, where the stamp column's numeric affinity would
    // make SQLite try every stamp as a number. Without the index, one sorted read
    // (a store never opened by a copy that makes the index).
    const bool batched = !StampIndexMissing(db);
    const QString head = QStringLiteral("SELECT rowid, %1 FROM processes WHERE 1").arg(QLatin1String(kRowColumns));
    QString firstSql = head;
    QVariantList firstValues;
    if (options.from) {
        firstSql += QStringLiteral(" AND stamp >= ?");
        firstValues << from;
    }
    if (!batched && options.to) {
        firstSql += QStringLiteral(" AND stamp < ?");
        firstValues << QString::fromStdString(until);
    }
    firstSql += batched ? QStringLiteral(" ORDER BY stamp, rowid LIMIT ?") : QStringLiteral(" ORDER BY stamp, rowid");
    const QString nextSql = head + QStringLiteral(" AND (stamp, rowid) > (?, ?) ORDER BY stamp, rowid LIMIT ?");

    std::string out;
    out.reserve(1 << 17);
    const bool json = options.format == ExportFormat::Json;
    if (json) {
        out += "[";
    } else {
        for (size_t i = 0; i < std::size(kRowNames); ++i) {
            if (i)
                out += ',';
            out += kRowNames[i];
        }
        out += '\n';
    }
    auto flush = [&](bool force) {
        if (out.size() < (1u << 16) && !force)
            return true;
        const bool ok = sink(std::string_view(out));
        out.clear();
        return ok;
    };

    std::string lastStamp;
    qint64 lastRowid = 0;
    // The keys of a JSON row, quoted once.
    std::vector<std::string> keys;
    for (const char* k : kRowNames) {
        keys.emplace_back();
        AppendJsonString(keys.back(), k);
        keys.back() += ':';
    }
    bool done = false;
    for (bool first = true; !done; first = false) {
        // The batch is formatted into memory and handed on only after its read has
        // ended: a reader that stops reading (a pager held by its user) never keeps
        // the store's read lock, and with it a recording copy's writes, waiting.
        sql::Error e;
        sql::Statement st = db.Prepare(first ? firstSql : nextSql, &e);
        if (e)
            return failRead(e);
        QVariantList values;
        if (first)
            values = firstValues;
        else
            values << QString::fromUtf8(lastStamp.data(), qsizetype(lastStamp.size())) << lastRowid;
        if (batched)
            values << qMax(1, options.batchRows);
        st.BindAll(values);
        qint64 inBatch = 0;
        while (st.Next()) {
            ++inBatch;
            const std::string_view stamp = st.TextView(1);
            if (!until.empty() && stamp >= until) {
                done = true;
                break;
            }
            const std::string_view app = st.TextView(2);
            const auto type = types.constFind(QByteArray::fromRawData(app.data(), qsizetype(app.size())));
            const QByteArray& category = typeName(type == types.constEnd() ? 6 : *type);
            if (json) {
                out += rows ? ",\n{" : "\n{";
                for (int c = 0; c < 16; ++c) {
                    if (c)
                        out += ',';
                    out += keys[size_t(c)];
                    if (c == 0)
                        AppendJsonString(out, stamp);
                    else if (c == 1)
                        AppendJsonString(out, app);
                    else if (c == 3)
                        AppendJsonString(out, View(category));
                    else if (c == 15)
                        AppendDouble(out, st.Double(15));
                    else
                        AppendInt(out, st.Int(c < 3 ? 3 : c));
                }
                out += '}';
            } else {
                AppendCsvText(out, stamp);
                out += ',';
                AppendCsvText(out, app);
                out += ',';
                AppendInt(out, st.Int(3));
                out += ',';
                out.append(category.constData(), size_t(category.size()));
                for (int c = 4; c <= 14; ++c) {
                    out += ',';
                    AppendInt(out, st.Int(c));
                }
                out += ',';
                AppendDouble(out, st.Double(15));
                out += '\n';
            }
            ++rows;
            if (batched) {
                lastStamp.assign(stamp);
                lastRowid = st.Int(0);
            } else if (!flush(false)) {
                return fail(QStringLiteral("the output was closed"));
            }
        }
        const sql::Error batchError = st.LastError();
        st = sql::Statement(); // ends the read before anything is written
        if (batchError)
            return failRead(batchError);
        if (!flush(false))
            return fail(QStringLiteral("the output was closed"));
        if (!batched || inBatch < qMax(1, options.batchRows))
            break;
    }
    if (json)
        out += rows ? "\n]\n" : "]\n";
    if (rowsOut)
        *rowsOut = rows;
    if (!flush(true))
        return fail(QStringLiteral("the output was closed"));
    return true;
}

} // namespace hw
