#include "app/Apv.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

using hw::Apv;
using hw::VersionRecord;

namespace {

struct VersionCase {
    VersionRecord v;
    bool release;
    const char* expected;
};

const VersionCase kVersionCases[] = {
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

TEST(ApvVersionString, FollowsStageAndReleaseRules)
{
    for (const auto& c : kVersionCases)
        EXPECT_EQ(Apv::VersionString(c.v, c.release).toStdString(), c.expected)
            << c.v.MajorVersion << "." << c.v.MinorVersion << "." << c.v.BugVersion << " stage " << c.v.StageCode;
}

// The build writes the version into the package, its change log and the AppStream
// file with a CMake copy of the rule (resources/linux/VersionTexts.cmake): both copies
// must give the same text for every record, and the package's form of a pre-release
// must sort before its release in Debian's order.
TEST(ApvVersionString, TheBuildsCopyOfTheRuleAgrees)
{
    auto build = [](const VersionRecord& v, bool release) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString record = QStringLiteral("%1;%2;%3;%4;%5;%6")
                                   .arg(v.MajorVersion).arg(v.MinorVersion).arg(v.BugVersion)
                                   .arg(v.StageCode).arg(v.NonReleaseVersion)
                                   .arg(release ? QStringLiteral("ON") : QStringLiteral("OFF"));
        p.start(QStringLiteral(HW_CMAKE_COMMAND),
                {QStringLiteral("-DHW_VERSION_RECORD=") + record, QStringLiteral("-P"),
                 QStringLiteral(HW_SOURCE_DIR "/resources/linux/VersionTexts.cmake")});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    for (const auto& c : kVersionCases) {
        const QStringList texts = build(c.v, c.release);
        ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(texts[0].toStdString(), c.expected);
        QString package = texts[1];
        EXPECT_EQ(package.remove(QLatin1Char('~')).toStdString(), c.expected);

        // Against the release of the same record: a pre-release comes first, a
        // release is the release.
        const QString released = build(c.v, true).value(1);
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), texts[1],
                                            texts[1] == released ? QStringLiteral("eq") : QStringLiteral("lt"),
                                            released});
        if (!dpkg.waitForStarted(5000))
            GTEST_SKIP() << "dpkg is not installed";
        ASSERT_TRUE(dpkg.waitForFinished(60000));
        EXPECT_EQ(dpkg.exitCode(), 0) << texts[1].toStdString() << " against " << released.toStdString();
    }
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
