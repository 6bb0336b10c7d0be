#pragma once
// Small byte routines of the vendor services: lower-case hex, MD5 as hex, the stream
// cipher that scrambles a feedback report, and the e-mail check. Every routine works
// on bytes as they are; none converts a text encoding.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace hw::HttpLib {

// The digits 0-9 then a-f, as ASCII codes; a fresh table on every call.
QByteArray BuildHexCode();
// Two lower-case hex characters per byte, high half first; empty for no bytes.
QByteArray HexLC(QByteArrayView bytes);
// Always 32 lower-case hex characters.
QByteArray Md5Hex(QByteArrayView bytes);
// Byte j is XORed with byte j mod 16 of key block j div 16, where block 0 is
// MD5(key) and block i+1 is MD5(HexLC(block i)). The same call undoes itself.
QByteArray eCrypt(QByteArrayView text, QByteArrayView key);
// The pattern as the vendor's server applies it, [A-z] range included. Callers trim.
bool IsValidEmail(const QString& text);

} // namespace hw::HttpLib
