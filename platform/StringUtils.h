#pragma once

#include <QString>

namespace hw::StringUtils {

// Doubles every single quote, so that a text placed between single quotes in an
// SQL statement stays one literal. Values normally travel as bound parameters; this
// remains for the texts that are part of a statement's shape.
inline QString SQLify(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

} // namespace hw::StringUtils
