// The request helpers against published digests and the cipher's own rules, the
// e-mail pattern as a table, the report key and the vendor addresses.

#include "services/HttpLib.h"
#include "services/VendorUrl.h"
#include "services/X2.h"

#include <gtest/gtest.h>

namespace hw {
namespace {

TEST(HttpLib, HexLC)
{
    EXPECT_EQ(HttpLib::BuildHexCode(), QByteArray("0123456789abcdef"));
    EXPECT_EQ(HttpLib::HexLC(QByteArray("\x00\xff", 2)), QByteArray("00ff"));
    EXPECT_EQ(HttpLib::HexLC("abc"), QByteArray("616263"));
    EXPECT_TRUE(HttpLib::HexLC(QByteArray()).isEmpty());
}

TEST(HttpLib, Md5HexMatchesPublishedVectors)
{
    // RFC 1321, appendix A.5.
    EXPECT_EQ(HttpLib::Md5Hex(""), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(HttpLib::Md5Hex("abc"), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(HttpLib::Md5Hex("message digest"), QByteArray("f96b697d7cb7938d525a2f31aaf161d0"));
}

TEST(HttpLib, eCryptKeyStreamIsAChainOfDigests)
{
    const QByteArray key = "k";
    const QByteArray block0 = QByteArray::fromHex(HttpLib::Md5Hex(key));
    const QByteArray block1 = QByteArray::fromHex(HttpLib::Md5Hex(HttpLib::Md5Hex(key)));
    const QByteArray zeros(17, '\0');
    const QByteArray out = HttpLib::eCrypt(zeros, key);
    ASSERT_EQ(out.size(), 17);
    EXPECT_EQ(out.left(16), block0);
    EXPECT_EQ(out[16], block1[0]); // byte 16 takes the second key block

    EXPECT_EQ(HttpLib::eCrypt("x", key).size(), 1);
    EXPECT_TRUE(HttpLib::eCrypt("", key).isEmpty());
}

TEST(HttpLib, eCryptUndoesItselfAndIgnoresTheText)
{
    const QByteArray text = "The quick brown fox jumps over the lazy dog, twice over.";
    for (const QByteArray& key : {QByteArray(), QByteArray("feedback"), QByteArray(200, 'k')}) {
        const QByteArray scrambled = HttpLib::eCrypt(text, key);
        EXPECT_NE(scrambled, text);
        EXPECT_EQ(HttpLib::eCrypt(scrambled, key), text);
    }
    const QByteArray a = HttpLib::eCrypt("0123456789abcdefAAAA", "key");
    const QByteArray b = HttpLib::eCrypt("0123456789abcdefBBBBBBBB", "key");
    EXPECT_EQ(a.left(16), b.left(16));
    EXPECT_NE(a.mid(16, 4), b.mid(16, 4));
}

TEST(HttpLib, IsValidEmailTable)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"user@example.com", true},
        {"first.last-name_1@mail.example.co", true},
        {"a@bb.museum", true},       // six-letter last label
        {"a@bb.cc", true},           // two-letter last label
        {"a@b-c.de.org", true},      // several host labels, a hyphen inside one
        {"userexample.com", false},  // no @
        {"user@e.com", false},       // one-character host label
        {"user@example.abcdefg", false}, // seven-letter last label
        {"user@example.c", false},
        {"", false},
        {" user@example.com", false}, // callers trim; the pattern does not
        {"user@ex!ample.com", false},
        {"user@exa^mple.co_m", true}, // [A-z] takes the six characters between Z and a
        {"us er@example.com", false},
        {"j\xc3\xbcrgen@example.com", false}, // \w is ASCII only by default
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpLib::IsValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(X2, KeyIsHexAndFollowsNameAndNumber)
{
    const QByteArray key = X2("feedback.php", 1048576);
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key, key.toLower());
    EXPECT_EQ(X2("feedback.php", 1048576), key);
    EXPECT_NE(X2("feedback.php", 1048577), key);
    EXPECT_NE(X2("other.php", 1048576), key);
}

TEST(VendorUrl, BaseMustBeHttpsOrLoopback)
{
    const struct {
        const char* address;
        bool accepted;
    } cases[] = {
        {"https://www.brackenholt.com", true},
        {"https://www.brackenholt.com:8443/", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1234", true},
        {"http://[::1]:1234", true},
        {"http://www.brackenholt.com", false},
        {"http://10.0.0.1", false},
        {"ftp://www.brackenholt.com", false},
        {"https://user:pw@www.brackenholt.com", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VendorUrl::CheckedBase(QString::fromUtf8(c.address)).has_value(), c.accepted) << c.address;
}

TEST(VendorUrl, DownloadStaysOnTheVendorsHost)
{
    const QUrl base(QStringLiteral("https://www.brackenholt.com:8443/home/"));
    const struct {
        const char* path;
        const char* expected; // null: refused
    } cases[] = {
        {"downloads/file.dmg", "https://www.brackenholt.com:8443/downloads/file.dmg"},
        {"", "https://www.brackenholt.com:8443/"},
        {"get.php?v=2.0&os=linux", "https://www.brackenholt.com:8443/get.php?v=2.0&os=linux"},
        {"../../etc/x", "https://www.brackenholt.com:8443/etc/x"},
        {"//evil.example/x", nullptr},
        {"/downloads/file", nullptr},
        {"http://evil.example/", nullptr},
        {"https://www.brackenholt.com.evil.example/", nullptr},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"a\\..\\b", nullptr},
        {"down loads", nullptr},
        {"x\ny", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> url = VendorUrl::Download(base, QString::fromUtf8(c.path));
        if (c.expected) {
            ASSERT_TRUE(url.has_value()) << c.path;
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.expected)) << c.path;
        } else {
            EXPECT_FALSE(url.has_value()) << c.path << " -> " << (url ? url->toString().toStdString() : "");
        }
    }
}

} // namespace
} // namespace hw
