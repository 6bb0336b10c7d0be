#include "app/Apv.h"

#include <gtest/gtest.h>

using hw::Apv;
using hw::VersionRecord;

namespace {

struct VersionCase {
    VersionRecord v;
    bool release;
    const char* expected;
};

TEST(ApvVersionString, FollowsStageAndReleaseRules)
{
    const VersionCase cases[] = {
        {{1, 0, 0, 3, 0}, true, "1.0"},
        {{1, 0, 0, 2, 3}, false, "1.0b3"},
        {{1, 0, 0, 2, 0}, false, "1.0"},
        {{2, 1, 1, 3, 5}, true, "2.1.1"},
        {{1, 2, 3, 2, 4}, false, "1.2.3b4"},
        {{1, 0, 0, 0, 7}, false, "1.0d7"},
        {{2, 1, 0, 3, 2}, false, "2.1fc2"},
        {{1, 1, 0, 1, 12}, false, "1.1a12"},
        {{3, 0, 0, 9, 4}, false, "3.04"}, // an unknown stage appends the number alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apv::VersionString(c.v, c.release).toStdString(), c.expected)
            << c.v.MajorVersion << "." << c.v.MinorVersion << "." << c.v.BugVersion << " stage " << c.v.StageCode;
}

TEST(ApvVersionString, BuildVersionComesFromTheBuild)
{
    const QString s = Apv::VersionString();
    EXPECT_TRUE(s.startsWith(QString::number(Apv::BuildVersion().MajorVersion) + QLatin1Char('.')));
    EXPECT_EQ(Apv::AppName(), QStringLiteral("Hourwright"));
}

TEST(ApvOSVersion, FormatsTheFirstThreeNumbers)
{
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"5.10.209", "5.10.209"},
        {"6.8", "6.8.0"},
        {"4.19.0.1-foo", "4.19.0"},
        {"", ""},
        {"unknown", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Apv::FormatOSVersion(QString::fromLatin1(in)).toStdString(), out) << in;
}

TEST(ApvOSVersion, AsksOnceThenAnswersFromTheCache)
{
    int calls = 0;
    Apv apv([&] { ++calls; return QStringLiteral("10.3.9-generic"); });
    EXPECT_EQ(apv.OSVersion(), QStringLiteral("10.3.9"));
    EXPECT_EQ(apv.OSVersion(), QStringLiteral("10.3.9"));
    EXPECT_EQ(calls, 1);
}

TEST(ApvOSVersion, AFailedQueryIsAskedAgain)
{
    int calls = 0;
    Apv apv([&] { return ++calls == 1 ? QString() : QStringLiteral("6.1.0"); });
    EXPECT_EQ(apv.OSVersion(), QString());
    EXPECT_EQ(apv.OSVersion(), QStringLiteral("6.1.0"));
    EXPECT_EQ(calls, 2);
}

TEST(ApvOSVersion, TheRealSystemAnswersInThreeParts)
{
    Apv apv;
    EXPECT_EQ(apv.OSVersion().count(QLatin1Char('.')), 2) << apv.OSVersion().toStdString();
}

} // namespace
