#include "reports/SqlFragment.h"

#include "platform/StringUtils.h"

namespace hw {

namespace {
QString Literal(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return QLatin1Char('\'') + StringUtils::SQLify(v.toString()) + QLatin1Char('\'');
    }
}
} // namespace

QString SqlFragment::Rendered() const
{
    QString out;
    int next = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('?') && next < values.size())
            out += Literal(values[next++]);
        else
            out += c;
    }
    return out;
}

sql::Statement SqlFragment::Prepare(sql::Database& db, sql::Error* error) const
{
    sql::Statement st = db.Prepare(text, error);
    if (!st.IsValid())
        return st;
    st.BindAll(values);
    return st;
}

} // namespace hw
