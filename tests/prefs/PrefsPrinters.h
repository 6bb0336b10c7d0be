#pragma once
// Lets gtest show byte buffers as hex and typed values with their kind.

#include "prefs/Variant.h"

#include <QByteArray>
#include <ostream>

inline QByteArray FromHex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << b.toHex(' ').toStdString(); }
QT_END_NAMESPACE

namespace hw {
inline void PrintTo(const Variant& v, std::ostream* os)
{
    *os << "kind " << static_cast<int>(v.GetKind()) << " ";
    switch (v.GetKind()) {
    case Variant::Kind::Integer:
        *os << v.ToInt();
        break;
    case Variant::Kind::Double:
        *os << v.ToDouble();
        break;
    case Variant::Kind::Text:
        *os << '"' << v.ToString().toStdString() << "\" enc " << v.ToText().encoding;
        break;
    case Variant::Kind::Boolean:
        *os << (v.ToBool() ? "true" : "false");
        break;
    case Variant::Kind::DateTime:
        *os << v.ToDateTime().toString(Qt::ISODateWithMs).toStdString();
        break;
    case Variant::Kind::Dictionary:
        *os << v.ToDictionary().Count() << " pairs";
        break;
    default:
        break;
    }
}
} // namespace hw
