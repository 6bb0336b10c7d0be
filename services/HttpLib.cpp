#include "services/HttpLib.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace hw::HttpLib {

namespace {

const QByteArray& HexCode()
{
    // Built once and only read afterwards; a function-local static is built safely.
    static const QByteArray table = BuildHexCode();
    return table;
}

QByteArray Md5(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

} // namespace

QByteArray BuildHexCode()
{
    QByteArray table;
    table.reserve(16);
    for (char c = '0'; c <= '9'; ++c)
        table.append(c);
    for (char c = 'a'; c <= 'f'; ++c)
        table.append(c);
    return table;
}

QByteArray HexLC(QByteArrayView bytes)
{
    const QByteArray& code = HexCode();
    if (bytes.isEmpty())
        return {};
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    for (qsizetype j = 0; j < bytes.size(); ++j) {
        const auto b = static_cast<quint8>(bytes[j]);
        out[2 * j] = code[b / 16];
        out[2 * j + 1] = code[b % 16];
    }
    return out;
}

QByteArray Md5Hex(QByteArrayView bytes)
{
    return HexLC(Md5(bytes));
}

QByteArray eCrypt(QByteArrayView text, QByteArrayView key)
{
    if (text.isEmpty())
        return {};
    QByteArray out(text.size(), Qt::Uninitialized);
    QByteArray block = Md5(key);
    for (qsizetype start = 0; start < text.size(); start += 16) {
        const qsizetype end = std::min<qsizetype>(start + 16, text.size());
        for (qsizetype j = start; j < end; ++j)
            out[j] = static_cast<char>(text[j] ^ block[j - start]);
        block = Md5(HexLC(block));
    }
    return out;
}

bool IsValidEmail(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[-\w.]+@([A-z0-9][-A-z0-9]+\.)+[A-z]{2,6}$)"));
    return pattern.match(text).hasMatch();
}

} // namespace hw::HttpLib
