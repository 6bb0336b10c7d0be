#pragma once
// Reads a store file the way a test wants to check it, on its own connection.

#include "platform/Sqlite.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace hw::test {

class StoreReader {
public:
    // A quiet inspector reports nothing itself: for polling a store that another
    // process may still be creating.
    explicit StoreReader(const QString& path, bool quiet = false) : mQuiet(quiet)
    {
        if (sql::Error e = mDb.Open(path, false); e && !mQuiet)
            ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << e.Text().toStdString();
        mDb.Exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    }
    QStringList Tables()
    {
        QStringList t = mDb.TableNames();
        t.removeIf([](const QString& n) { return n.startsWith(QLatin1String("sqlite_")); });
        return t;
    }
    qint64 Count(const QString& sqlText)
    {
        sql::Error e;
        sql::Statement st = mDb.Prepare(sqlText, &e);
        if (!mQuiet) {
            EXPECT_FALSE(e) << e.Text().toStdString();
        }
        return st.Next() ? st.Int(0) : -1;
    }
    QStringList Column(const QString& sqlText)
    {
        QStringList out;
        sql::Error e;
        sql::Statement st = mDb.Prepare(sqlText, &e);
        EXPECT_FALSE(e) << e.Text().toStdString();
        while (st.Next())
            out << st.Text(0);
        return out;
    }
    sql::Database& Db() { return mDb; }

private:
    sql::Database mDb;
    bool mQuiet = false;
};

} // namespace hw::test
