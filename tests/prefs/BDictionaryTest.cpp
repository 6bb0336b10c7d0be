// The typed dictionary encoding: exact bytes of the format, round trips of every
// kind, the cipher, what the encoder refuses and what the decoder rejects.

#include "PrefsPrinters.h"
#include "prefs/BDictionary.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

#include <limits>

using hw::BDictionary;
using hw::Color;
using hw::Dictionary;
using hw::FileRef;
using hw::Text;
using hw::Variant;

namespace {

QByteArray Encode(const Dictionary& d)
{
    QString error;
    std::optional<QByteArray> out = BDictionary::Convert(&d, &error);
    EXPECT_TRUE(out.has_value()) << error.toStdString();
    return out.value_or(QByteArray());
}

// A dictionary block built by hand: key 1 (integer) holding the given block.
QByteArray WrapInDictionary(const QByteArray& inner)
{
    return FromHex("00 5B 00 00 00 0A 00 00 00 0D 00 02 01") + inner;
}

Dictionary Nest(int depth)
{
    Dictionary d;
    for (int i = 1; i < depth; ++i) {
        Dictionary outer;
        outer.Insert(1, d);
        d = outer;
    }
    return d;
}

TEST(BDictionaryFormat, TextKeyWithIntegerValueIsTwentyBytes)
{
    Dictionary d;
    d.Insert("a", 1);
    const QByteArray expected = FromHex("00 5B 00 00 00 0A 00 00 00 11 00 08 08 00 01 00 61 00 02 01");
    EXPECT_EQ(Encode(d), expected);

    const std::optional<Dictionary> back = BDictionary::Convert(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Count(), 1);
    EXPECT_EQ(back->Value("a").GetKind(), Variant::Kind::Integer);
    EXPECT_EQ(back->Value("a").ToInt(), 1);
}

TEST(BDictionaryFormat, IntegersTakeTheNarrowestBlock)
{
    const struct {
        qint32 value;
        qsizetype length;
    } cases[] = {
        {0, 3},     {255, 3},   {256, 4},    {-1, 4},    {32767, 4},
        {-32768, 4}, {32768, 6}, {-32769, 6}, {std::numeric_limits<qint32>::max(), 6},
        {std::numeric_limits<qint32>::min(), 6},
    };
    for (const auto& c : cases) {
        const QByteArray block = BDictionary::IntegerData(c.value);
        EXPECT_EQ(block.size(), c.length) << c.value;
        EXPECT_EQ(BDictionary::ToInteger(block), c.value);
        const std::optional<Variant> v = BDictionary::ToVariant(block);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->GetKind(), Variant::Kind::Integer);
    }
    EXPECT_EQ(BDictionary::IntegerData(-2), FromHex("00 02 FF FE"));
    EXPECT_EQ(BDictionary::IntegerData(70000), FromHex("00 02 00 01 11 70"));
}

TEST(BDictionaryFormat, DateTimeIsSqlTextOfLocalTimeToTheSecond)
{
    const QDateTime when(QDate(2008, 3, 12), QTime(14, 5, 0, 750));
    const std::optional<QByteArray> block = BDictionary::DatetimeData(when);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, FromHex("00 07") + QByteArray("2008-03-12 14:05:00"));
    EXPECT_EQ(BDictionary::ToDatetime(*block), QDateTime(QDate(2008, 3, 12), QTime(14, 5, 0)));
}

TEST(BDictionaryFormat, EmptyAndMissingDictionaries)
{
    EXPECT_EQ(Encode(Dictionary()), FromHex("00 5B"));
    const std::optional<Dictionary> empty = BDictionary::Convert(FromHex("00 5B"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_EQ(BDictionary::Convert(static_cast<const Dictionary*>(nullptr)), FromHex("00 33"));
}

TEST(BDictionaryFormat, UnknownTagsComeBackAsTheWholeBlock)
{
    const QByteArray block = FromHex("00 09 01 02 03");
    const std::optional<Variant> v = BDictionary::ToVariant(block);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetKind(), Variant::Kind::Buffer);
    EXPECT_EQ(v->ToBuffer(), block);

    const std::optional<Dictionary> d = BDictionary::Convert(WrapInDictionary(block));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Value(1).ToBuffer(), block);
}

TEST(BDictionaryRoundTrip, EveryKindComesBackWithItsKind)
{
    Dictionary inner;
    inner.Insert("x", 2.5);
    inner.Insert(7, "seven");
    inner.Insert(Color{1, 2, 3}, true);

    Dictionary d;
    d.Insert("nested", inner);
    d.Insert("when", QDateTime(QDate(2008, 3, 12), QTime(14, 5, 59, 999)));
    d.Insert("colorUser", Color{0x00, 0xCC, 0xFF});
    d.Insert(30364, "someone@example.org");
    d.Insert("raw", Text{QByteArray("\xff\x00\xfe", 3), hw::kNoEncoding});
    d.Insert(QStringLiteral("Grüße"), QStringLiteral("¼ ½"));
    d.Insert("flag", false);
    d.Insert("nil", nullptr);
    d.Insert("buffer", Variant::Buffer(QByteArray("\x00\x5b", 2)));
    d.Insert("file", FileRef::FromPath(QStringLiteral("/home/me/Hourwright Data")));
    d.Insert("nofile", FileRef{});
    d.Insert("pi", -3.25);
    d.Insert(-70000, 0);
    d.Insert(Variant::Buffer("key"), QDateTime(QDate(1, 1, 1), QTime(0, 0)));

    const QByteArray encoded = Encode(d);
    const std::optional<Dictionary> back = BDictionary::Convert(encoded);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Count(), d.Count());
    for (const auto& [key, value] : d.Pairs()) {
        ASSERT_TRUE(back->HasKey(key)) << ::testing::PrintToString(key);
        const Variant got = back->Value(key);
        EXPECT_EQ(got.GetKind(), value.GetKind()) << ::testing::PrintToString(key);
        if (key == Variant("when"))
            EXPECT_EQ(got.ToDateTime(), QDateTime(QDate(2008, 3, 12), QTime(14, 5, 59)));
        else
            EXPECT_EQ(got, value) << ::testing::PrintToString(key);
    }
    // Texts keep their encoding code, including none; the bytes are not converted.
    EXPECT_EQ(back->Value("raw").ToText().encoding, hw::kNoEncoding);
    EXPECT_EQ(back->Value("raw").ToText().bytes, QByteArray("\xff\x00\xfe", 3));
    EXPECT_EQ(back->Value(30364).ToText().encoding, hw::kUtf8Encoding);
    EXPECT_EQ(back->Value(QStringLiteral("Grüße")).ToString(), QStringLiteral("¼ ½"));
    EXPECT_EQ(back->Value("file").ToFileRef().Path(), QStringLiteral("/home/me/Hourwright Data"));
    EXPECT_TRUE(back->Value("nofile").ToFileRef().IsMissing());
    // The integer key and the text of the same digits are different keys.
    EXPECT_FALSE(back->HasKey("30364"));

    // A nested block is the same bytes inside its container as alone: its
    // offsets count from its own start.
    EXPECT_TRUE(encoded.contains(*BDictionary::DictionaryData(inner)));
    EXPECT_EQ(back->Value("nested").ToDictionary(), inner);
}

TEST(BDictionaryRoundTrip, LaterPairWithAnEqualKeyWins)
{
    // Two pairs under the key 1: the second value replaces the first.
    const QByteArray twice = FromHex("00 5B 00 00 00 12 00 00 00 15 00 00 00 18 00 00 00 1B"
                                     "00 02 01 00 02 05 00 02 01 00 02 06");
    const std::optional<Dictionary> d = BDictionary::Convert(twice);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Count(), 1);
    EXPECT_EQ(d->Value(1).ToInt(), 6);
}

TEST(BDictionaryCipher, DecryptUndoesEncryptAndTheKeyWraps)
{
    QByteArray key(67, '\x10');
    key[0] = '\x03'; // odd: added when enciphering
    key[1] = '\x04'; // even: taken away
    QByteArray data(140, '\0');
    BDictionary::Encrypt(data, key);
    ASSERT_EQ(data.size(), 140);
    EXPECT_EQ(quint8(data[0]), 0x03);
    EXPECT_EQ(quint8(data[1]), 0xFC);
    EXPECT_EQ(quint8(data[67]), 0x03);
    EXPECT_EQ(quint8(data[68]), 0xFC);
    EXPECT_EQ(quint8(data[2]), 0xF0);

    QByteArray all;
    for (int i = 0; i < 512; ++i)
        all += char(i);
    QByteArray copy = all;
    const QByteArray realKey = QByteArray::fromHex("0123456789abcdef").repeated(9).left(67);
    BDictionary::Encrypt(copy, realKey);
    EXPECT_NE(copy, all);
    EXPECT_EQ(BDictionary::Decrypt(copy, realKey), all);

    EXPECT_EQ(BDictionary::EncryptionKey(realKey), realKey);
    const QByteArray stretched = BDictionary::EncryptionKey("short");
    EXPECT_GE(stretched.size(), 64);
    EXPECT_TRUE(stretched.startsWith("shortshort"));
}

TEST(BDictionaryEncoding, ValuesWithoutAnEncodingAreRefused)
{
    QString error;
    EXPECT_FALSE(BDictionary::VariantData(QDateTime(), &error));
    EXPECT_FALSE(error.isEmpty());

    Dictionary inner;
    inner.Insert("ok", 1);
    inner.Insert("bad", QDateTime(QDate(10000, 1, 1), QTime(0, 0)));
    Dictionary outer;
    outer.Insert("inner", inner);
    error.clear();
    EXPECT_FALSE(BDictionary::Convert(&outer, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(BDictionaryEncoding, NestingIsBoundedTheSameWayBothWays)
{
    const std::optional<QByteArray> deepest = BDictionary::DictionaryData(Nest(BDictionary::kMaxDepth));
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(BDictionary::Convert(*deepest));

    QString error;
    EXPECT_FALSE(BDictionary::DictionaryData(Nest(BDictionary::kMaxDepth + 1), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(BDictionary::Convert(WrapInDictionary(*deepest)));
}

struct Damage {
    const char* name;
    QByteArray bytes;
};

TEST(BDictionaryDecoding, DamagedBuffersGiveNoDictionary)
{
    const QByteArray good = FromHex("00 5B 00 00 00 0A 00 00 00 11 00 08 08 00 01 00 61 00 02 01");
    auto patched = [&](int at, const char* hex) {
        QByteArray b = good;
        const QByteArray p = FromHex(hex);
        b.replace(at, p.size(), p);
        return b;
    };
    const Damage cases[] = {
        {"empty", QByteArray()},
        {"one byte", FromHex("00")},
        {"not a dictionary tag", FromHex("00 5C") + good.mid(2)},
        {"head cut short", FromHex("00 5B 00 00")},
        {"first offset past the end", patched(2, "00 00 00 40")},
        {"first offset negative", patched(2, "FF FF FF F6")},
        {"first offset inside its own field", patched(2, "00 00 00 01")},
        {"table of half a pair", FromHex("00 5B 00 00 00 06 00 33")},
        {"value offset inside the table", patched(6, "00 00 00 08")},
        {"value offset before the key", patched(6, "00 00 00 0B")},
        {"key block of no bytes", patched(6, "00 00 00 0A")},
        {"value offset past the end", patched(6, "00 00 7F FF")},
        {"value block shorter than its tag", patched(6, "00 00 00 13")},
        {"integer block of five bytes", WrapInDictionary(FromHex("00 02 00 00 00"))},
        {"integer block of the tag alone", WrapInDictionary(FromHex("00 02"))},
        {"text without its encoding code", WrapInDictionary(FromHex("00 08 08 00 01"))},
        {"double cut short", WrapInDictionary(FromHex("00 05 40 09 21 FB 54 44 2D"))},
        {"boolean without its byte", WrapInDictionary(FromHex("00 0B"))},
        {"colour without blue", WrapInDictionary(FromHex("00 10 FF FF"))},
        {"date-time cut short", WrapInDictionary(FromHex("00 07") + "2008-03-12 14:05")},
        {"date-time with month 13", WrapInDictionary(FromHex("00 07") + "2008-13-12 14:05:00")},
        {"date-time with a T", WrapInDictionary(FromHex("00 07") + "2008-03-12T14:05:00")},
        {"date-time with a sign", WrapInDictionary(FromHex("00 07") + "-008-03-12 14:05:00")},
        {"date-time of year 0", WrapInDictionary(FromHex("00 07") + "0000-03-12 14:05:00")},
        {"damaged nested dictionary", WrapInDictionary(patched(2, "00 00 00 40"))},
        {"nested dictionary of three bytes", WrapInDictionary(FromHex("00 5B 00"))},
    };
    for (const Damage& c : cases)
        EXPECT_FALSE(BDictionary::Convert(c.bytes)) << c.name;
}

TEST(BDictionaryDecoding, TruncatedBuffersFailUntilTheLastBlockBegins)
{
    Dictionary d;
    d.Insert("TimelineCPU", false);
    d.Insert("colorUser", Color{0, 0xCC, 0xFF});
    d.Insert(30364, "someone@example.org");
    Dictionary inner;
    inner.Insert(1, 2);
    d.Insert("inner", inner);
    d.Insert("app_vers", 132097);
    const QByteArray full = Encode(d);
    const qsizetype lastBlock = full.size() - BDictionary::IntegerData(132097).size();

    for (qsizetype n = 0; n < full.size(); ++n) {
        const std::optional<Dictionary> got = BDictionary::Convert(full.left(n));
        if (n == 2) {
            ASSERT_TRUE(got); // the head alone is the empty dictionary
            EXPECT_TRUE(got->IsEmpty());
        } else if (n < lastBlock + 2) {
            EXPECT_FALSE(got) << "prefix of " << n;
        } else if (got) {
            EXPECT_NE(got->Value("app_vers").ToInt(), 132097) << "prefix of " << n;
        }
    }
}

TEST(BDictionaryDecoding, CorruptedBytesNeverDecodeToSomethingUnwritable)
{
    Dictionary d;
    d.Insert("when", QDateTime(QDate(2008, 3, 12), QTime(14, 5, 0)));
    d.Insert("pi", 3.25);
    d.Insert(30364, "someone@example.org");
    Dictionary inner;
    inner.Insert("x", Variant::Buffer("abc"));
    d.Insert("inner", inner);
    const QByteArray good = Encode(d);

    // Whatever a damaged buffer decodes to must be a store that can be written
    // and read back unchanged, or the next save would fail or differ.
    int decoded = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (int value : {0x00, 0x01, 0x5B, 0x7F, 0x80, 0xFF}) {
            QByteArray bad = good;
            bad[at] = char(value);
            const std::optional<Dictionary> got = BDictionary::Convert(bad);
            if (!got)
                continue;
            ++decoded;
            QString error;
            const std::optional<QByteArray> again = BDictionary::Convert(&*got, &error);
            ASSERT_TRUE(again) << "byte " << at << " = " << value << ": " << error.toStdString();
            EXPECT_EQ(BDictionary::Convert(*again), *got) << "byte " << at << " = " << value;
        }
    }
    EXPECT_GT(decoded, 0); // the sweep did reach the values, not only the structure
}

TEST(BDictionaryDecoding, DecodersCheckTheirTag)
{
    EXPECT_FALSE(BDictionary::ToInteger(BDictionary::BooleanData(true)));
    EXPECT_FALSE(BDictionary::ToBoolean(BDictionary::IntegerData(1)));
    EXPECT_FALSE(BDictionary::ToColor(FromHex("00 02 01 02 03")));
    EXPECT_FALSE(BDictionary::ToString(FromHex("00 47 00 00 00 00")));
    EXPECT_TRUE(BDictionary::ToBoolean(FromHex("00 0B 07")).value_or(false)); // any non-zero byte is true
}

} // namespace
