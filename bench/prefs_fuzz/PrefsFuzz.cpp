// libFuzzer target for the preference decoder: any bytes, as a dictionary block,
// as a single value and as the body of a preference file. Whatever decodes must
// encode again and decode to the same store, or the next save would lose it.

#include "prefs/BDictionary.h"
#include "prefs/BPrefs.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void CheckRoundTrip(const std::optional<hw::Dictionary>& decoded, const char* what)
{
    if (!decoded)
        return;
    QString error;
    const std::optional<QByteArray> again = hw::BDictionary::Convert(&*decoded, &error);
    if (!again) {
        std::fprintf(stderr, "%s decoded but does not encode: %s\n", what, qPrintable(error));
        std::abort();
    }
    if (!(hw::BDictionary::Convert(*again) == decoded)) {
        std::fprintf(stderr, "%s does not survive its own round trip\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    CheckRoundTrip(hw::BDictionary::Convert(bytes), "a dictionary block");
    if (const std::optional<hw::Variant> v = hw::BDictionary::ToVariant(bytes))
        (void)hw::BDictionary::VariantData(*v);

    // The same bytes as the plain body and as the enciphered body of a file.
    static const QByteArray plain("BPrefs\x01\x00\x00", 9);
    static const QByteArray enciphered("BPrefs\x01\x00\x80", 9);
    CheckRoundTrip(hw::BPrefs::DecodeFile(plain + bytes), "a plain file");
    CheckRoundTrip(hw::BPrefs::DecodeFile(enciphered + bytes), "an enciphered file");
    return 0;
}
