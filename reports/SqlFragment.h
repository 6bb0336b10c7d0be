#pragma once
// A piece of SQL with its bound values, in the order of its placeholders. The
// statements keep their textual shapes; the values never become part of the text.

#include "platform/Sqlite.h"

#include <QString>
#include <QVariantList>

namespace hw {

struct SqlFragment {
    QString text;
    QVariantList values;

    SqlFragment& operator+=(const SqlFragment& other)
    {
        text += other.text;
        values += other.values;
        return *this;
    }
    friend SqlFragment operator+(SqlFragment a, const SqlFragment& b) { return a += b; }
    friend SqlFragment operator+(SqlFragment a, const QString& b)
    {
        a.text += b;
        return a;
    }
    friend SqlFragment operator+(const QString& a, SqlFragment b)
    {
        b.text.prepend(a);
        return b;
    }

    // The text with every value written in place as a literal (texts quoted with
    // their quotes doubled): what the statement means, for reading and for tests.
    QString Rendered() const;

    // Prepares the statement and binds the values; an invalid statement on failure.
    sql::Statement Prepare(sql::Database& db, sql::Error* error = nullptr) const;
};

} // namespace hw
