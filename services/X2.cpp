#include "services/X2.h"

#include "services/HttpLib.h"
#include "services/VendorSettings.h"

namespace hw {

QByteArray X2(const QByteArray& name, qint32 number)
{
    const QByteArray salted = (QByteArray(vendor::kKeyDigits) + name).right(8);
    // The remainder of a negative number is negative in C++; the server keeps it
    // positive, so the number is brought into range the same way.
    long long reduced = static_cast<long long>(number) % vendor::kKeyModulus;
    if (reduced < 0)
        reduced += vendor::kKeyModulus;
    const QByteArray whole = HttpLib::Md5Hex(salted) + name + QByteArray::number(reduced + vendor::kKeyOffset);
    return HttpLib::Md5Hex(whole);
}

} // namespace hw
