// The preference store: its file, what it accepts and ignores, and a store that
// comes back whole after a save.

#include "PrefsPrinters.h"
#include "prefs/BDictionary.h"
#include "prefs/BPrefs.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using hw::BDictionary;
using hw::BPrefs;
using hw::Color;
using hw::Dictionary;
using hw::Variant;

namespace {

int Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class BPrefsTest : public ::testing::Test {
protected:
    std::unique_ptr<BPrefs> MakePrefs(hw::VersionRecord version = {1, 2, 3, 3, 0})
    {
        hw::PrefsEnv env;
        env.folder = dir.path();
        env.version = version;
        env.debugMsg = [this](const QString& m) { messages << m; };
        return std::make_unique<BPrefs>(std::move(env));
    }
    QString FilePath() const { return QDir(dir.path()).filePath(QStringLiteral("Hourwright Prefs")); }
    QByteArray ReadFile() const
    {
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QByteArray& bytes) const
    {
        QFile f(FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Header(qint16 version, quint8 flags)
    {
        QByteArray h("BPrefs");
        h.resize(9);
        qToBigEndian<qint16>(version, h.data() + 6);
        h[8] = char(flags);
        return h;
    }
    static QByteArray Body(bool encipher)
    {
        Dictionary d;
        d.Insert("ColumnsOther", false);
        QByteArray body = *BDictionary::Convert(&d);
        if (encipher)
            BDictionary::Encrypt(body, BPrefs::GenerateKey());
        return body;
    }

    QTemporaryDir dir;
    QStringList messages;
};

TEST_F(BPrefsTest, WithoutAFileEverySettingReadsItsDefault)
{
    auto prefs = MakePrefs();
    EXPECT_TRUE(prefs->Lookup("TimelineCPU", true).ToBool());
    EXPECT_EQ(prefs->Lookup("xbarStyle", 0).ToInt(), 0);
    EXPECT_FALSE(prefs->HasKey("TimelineCPU"));
    EXPECT_FALSE(prefs->HasKey(30364));
    EXPECT_TRUE(prefs->Value("monitorLeft").IsNothing());
    prefs->Remove("absent");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    ASSERT_TRUE(prefs->Save());
    EXPECT_TRUE(QFileInfo(FilePath()).isFile());
    EXPECT_EQ(Mode(FilePath()), 0600);
}

TEST_F(BPrefsTest, NothingIsWrittenForAStoreThatWasNeverLoaded)
{
    auto prefs = MakePrefs();
    EXPECT_TRUE(prefs->Save());
    EXPECT_FALSE(QFileInfo::exists(FilePath()));
}

TEST_F(BPrefsTest, TheStoreIsLoadedAtItsFirstUseNotBefore)
{
    auto prefs = MakePrefs();
    WriteFile(Header(256, 128) + Body(true));
    EXPECT_FALSE(prefs->Lookup("ColumnsOther", true).ToBool());
    // Loaded once: a file written afterwards is not read again.
    WriteFile(QByteArray("junk"));
    EXPECT_TRUE(prefs->HasKey("ColumnsOther"));
}

TEST_F(BPrefsTest, ASavedFileIsEncipheredBehindItsHeaderAndRecordsTheVersion)
{
    auto prefs = MakePrefs();
    prefs->Value("xbarStyle", 2);
    ASSERT_TRUE(prefs->Save());

    const QByteArray file = ReadFile();
    ASSERT_GT(file.size(), 9);
    EXPECT_EQ(file.left(9), FromHex("42 50 72 65 66 73 01 00 80"));

    QByteArray body = file.mid(9);
    EXPECT_FALSE(BDictionary::Convert(body)) << "the body is not plain";
    BDictionary::Decrypt(body, BPrefs::GenerateKey());
    const std::optional<Dictionary> d = BDictionary::Convert(body);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Value("xbarStyle").ToInt(), 2);
    EXPECT_EQ(d->Value("app_vers").GetKind(), Variant::Kind::Integer);
    EXPECT_EQ(d->Value("app_vers").ToInt(), 8658688);
}

TEST_F(BPrefsTest, HeaderDecidesWhetherTheFileIsReadAndHow)
{
    const struct {
        const char* name;
        QByteArray file;
        bool loaded;
    } cases[] = {
        {"version 256, enciphered", Header(256, 128) + Body(true), true},
        {"version 300", Header(300, 128) + Body(true), true},
        {"version 255", Header(255, 128) + Body(true), false},
        {"negative version", Header(-256, 128) + Body(true), false},
        {"flags 0, plain body", Header(256, 0) + Body(false), true},
        {"flags 1, plain body", Header(256, 1) + Body(false), true},
        {"flags 129, plain body", Header(256, 129) + Body(false), true},
        {"flags 0, enciphered body", Header(256, 0) + Body(true), false},
        {"other magic", QByteArray("XPrefs") + Header(256, 128).mid(6) + Body(true), false},
        {"header alone", Header(256, 128), false},
        {"magic alone", QByteArray("BPrefs"), false},
        {"empty file", QByteArray(), false},
    };
    for (const auto& c : cases) {
        WriteFile(c.file);
        auto prefs = MakePrefs();
        EXPECT_EQ(prefs->HasKey("ColumnsOther"), c.loaded) << c.name;
        EXPECT_EQ(prefs->Lookup("ColumnsOther", true).ToBool(), !c.loaded) << c.name;
    }
}

TEST_F(BPrefsTest, SavingAndLoadingGivesBackEveryKeyWithItsKind)
{
    Dictionary feedback;
    feedback.Insert("name", "Someone");
    Dictionary all;
    for (const char* key : {"TimelineAllUserActivity", "TimelineMouse", "TimelineKeyboard", "TimelineCPU",
                            "ColumnsMouse", "ColumnsKeyboard", "ColumnsOther", "ColumnsCPU"})
        all.Insert(key, QByteArray(key).size() % 2 == 0);
    all.Insert("colorUser", Color{0x00, 0xCC, 0xFF});
    all.Insert("colorMouse", Color{0x00, 0xFF, 0x00});
    all.Insert("colorKeyboard", Color{0x00, 0x00, 0xFF});
    all.Insert("colorCPU", Color{0xFF, 0x00, 0x00});
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, int>>{
             {"xbarStyle", 4}, {"monitorPanel", 2}, {"monitorLeft", -1200}, {"monitorTop", 40},
             {"monitorWidth", 70000}, {"monitorHeight", 255}, {"rangeXBar", 13}, {"appType", 7}, {"scode", 0}})
        all.Insert(key, value);
    all.Insert(30364, "someone@example.org");
    all.Insert("lastCheck", QDateTime(QDate(2026, 12, 13), QTime(19, 30, 7)));
    all.Insert("ratio", 0.125);
    all.Insert("form", feedback);
    all.Insert("blob", Variant::Buffer(QByteArray(300, '\x5b')));

    auto first = MakePrefs();
    for (const auto& [key, value] : all.Pairs())
        first->Value(key, value);
    ASSERT_TRUE(first->Save());

    auto second = MakePrefs();
    for (const auto& [key, value] : all.Pairs()) {
        ASSERT_TRUE(second->HasKey(key)) << ::testing::PrintToString(key);
        EXPECT_EQ(second->Value(key).GetKind(), value.GetKind()) << ::testing::PrintToString(key);
        EXPECT_EQ(second->Value(key), value) << ::testing::PrintToString(key);
    }
    EXPECT_EQ(second->Value("app_vers").ToInt(), first->AppVersionCode());
    EXPECT_FALSE(second->HasKey("30364"));
}

TEST_F(BPrefsTest, ARemovedKeyStaysRemovedInTheNextRun)
{
    auto first = MakePrefs();
    first->Value(30364, "someone@example.org");
    first->Value("appType", 3);
    ASSERT_TRUE(first->Save());

    auto second = MakePrefs();
    ASSERT_TRUE(second->HasKey(30364));
    second->Remove(30364);
    ASSERT_TRUE(second->Save());

    auto third = MakePrefs();
    EXPECT_FALSE(third->HasKey(30364));
    EXPECT_EQ(third->Lookup("appType", 0).ToInt(), 3);
}

TEST_F(BPrefsTest, ADamagedFileStartsEmptyAndTheNextSaveReplacesIt)
{
    QByteArray truncated = Header(256, 128) + Body(true);
    truncated.chop(1);
    QByteArray noise = Header(256, 128);
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 7919) >> 3);
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"another program's file", QByteArray("#!/bin/sh\necho hello\n")},
        {"body cut short", truncated},
        {"body of noise", noise},
        {"plain flag over an enciphered body with a huge first offset",
         Header(256, 0) + FromHex("00 5B 7F FF FF FF 00 00 00 0B 00 33 00 33")},
        {"dictionary nested without end", Header(256, 0) + FromHex("00 5B 00 00 00 0A 00 00 00 0D 00 02 01").repeated(80)},
    };
    for (const auto& c : cases) {
        WriteFile(c.file);
        messages.clear();
        auto prefs = MakePrefs();
        EXPECT_FALSE(prefs->HasKey("ColumnsOther")) << c.name;
        EXPECT_TRUE(prefs->Lookup("TimelineCPU", true).ToBool()) << c.name;
        EXPECT_EQ(messages.size(), 1) << c.name;
        EXPECT_EQ(ReadFile(), c.file) << "the damaged file stays until the save: " << c.name;

        prefs->Value("monitorPanel", 1);
        ASSERT_TRUE(prefs->Save()) << c.name;
        const std::optional<Dictionary> saved = BPrefs::DecodeFile(ReadFile());
        ASSERT_TRUE(saved) << c.name;
        EXPECT_EQ(saved->Value("monitorPanel").ToInt(), 1) << c.name;
    }
}

TEST_F(BPrefsTest, AFileFarTooLargeIsNotRead)
{
    WriteFile(Header(256, 0) + Body(false));
    ASSERT_TRUE(QFile::resize(FilePath(), BPrefs::kMaxFileSize + 1)); // sparse: costs no disk
    auto prefs = MakePrefs();
    EXPECT_FALSE(prefs->HasKey("ColumnsOther"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(BPrefsTest, AStoreThatCannotBeEncodedLeavesTheOldFileAlone)
{
    auto first = MakePrefs();
    first->Value("rangeXBar", 5);
    ASSERT_TRUE(first->Save());
    const QByteArray before = ReadFile();

    auto second = MakePrefs();
    second->Value("rangeXBar", 6);
    second->Value("broken", QDateTime());
    QString error;
    EXPECT_FALSE(second->Save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hourwright Prefs"});
}

TEST_F(BPrefsTest, ASaveReplacesTheFileWholeAndLeavesNothingBeside)
{
    WriteFile("an old file of another program");
    QFile::setPermissions(FilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    auto prefs = MakePrefs();
    prefs->Value("xbarStyle", 1);
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(Mode(FilePath()), 0600);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Hourwright Prefs"});
    EXPECT_TRUE(BPrefs::DecodeFile(ReadFile()));
}

// A tiny file system that is full, mounted for one test and unmounted after it.
class FullFileSystem {
public:
    explicit FullFileSystem(const QString& at) : mPath(QFile::encodeName(at))
    {
        QDir().mkpath(at);
        mMounted = ::geteuid() == 0 && ::mount("tmpfs", mPath.constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    ~FullFileSystem()
    {
        if (mMounted)
            ::umount2(mPath.constData(), MNT_DETACH);
    }
    bool Mounted() const { return mMounted; }
    void Fill() const
    {
        QFile filler(QFile::decodeName(mPath) + "/filler");
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) > 0) {
        }
    }

private:
    QByteArray mPath;
    bool mMounted = false;
};

// Every write past a few bytes fails with EFBIG, as a full disk fails with ENOSPC;
// needs no privileges.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = mOld;
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    rlimit mOld {};
    void (*mOldHandler)(int) = nullptr;
};

TEST_F(BPrefsTest, AWriteThatFailsKeepsTheOldFile)
{
    for (const bool fullFileSystem : {false, true}) {
        SCOPED_TRACE(fullFileSystem ? "full file system" : "file size limit");
        const QString folder = dir.filePath(fullFileSystem ? "full" : "limited");
        std::unique_ptr<FullFileSystem> fs;
        if (fullFileSystem) {
            fs = std::make_unique<FullFileSystem>(folder);
            if (!fs->Mounted()) {
                std::cout << "[ SKIPPED  ] full file system: needs root to mount one\n";
                continue;
            }
        }
        hw::PrefsEnv env;
        env.folder = folder;
        env.version = {1, 2, 3, 3, 0};
        BPrefs first(env);
        first.Value("rangeXBar", 5);
        ASSERT_TRUE(first.Save());
        const QString path = first.PrefsFile();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        BPrefs second(env);
        second.Value("rangeXBar", 6);
        second.Value("monitorPanel", 2);
        QString error;
        bool saved = false;
        if (fs) {
            fs->Fill();
            saved = second.Save(&error);
        } else {
            FileSizeLimit limit(16);
            saved = second.Save(&error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.isEmpty());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll("filler");
        EXPECT_EQ(left, QStringList{"Hourwright Prefs"});
    }
}

TEST(BPrefsLink, ALinkIsWrittenThroughOnlyToAFileOfTheUserInsideTheHome)
{
    hw::test::TempHome home;
    QTemporaryDir outside; // stands for a system file, or any file outside the home
    const QString folder = home.Path() + "/prefs";
    QDir().mkpath(folder);
    QDir().mkpath(home.Path() + "/dotfiles/a-folder");
    const QString link = folder + "/Hourwright Prefs";
    const QByteArray original = "a file that is not ours to replace\n";

    struct Case {
        const char* name;
        QString target;
        bool ownedByAnother;
        bool writtenThrough;
    };
    const Case cases[] = {
        {"a file of the user inside the home", home.Path() + "/dotfiles/prefs", false, true},
        {"a file outside the home", outside.filePath("passwd"), false, false},
        {"a folder inside the home", home.Path() + "/dotfiles/a-folder", false, false},
        {"nothing", home.Path() + "/dotfiles/missing", false, false},
        {"a file of another user inside the home", home.Path() + "/dotfiles/theirs", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownedByAnother && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": needs root to give a file away\n";
            continue;
        }
        const bool isFile = !c.target.endsWith("a-folder") && !c.target.endsWith("missing");
        if (isFile) {
            QFile t(c.target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
            t.write(original);
            t.close();
            ASSERT_TRUE(QFile::setPermissions(c.target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            if (c.ownedByAnother)
                ASSERT_EQ(::chown(QFile::encodeName(c.target).constData(), 65534, 65534), 0);
        }
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));

        hw::PrefsEnv env;
        env.folder = folder;
        QStringList messages;
        env.debugMsg = [&messages](const QString& m) { messages << m; };
        BPrefs prefs(env);
        prefs.Value("xbarStyle", 3);
        const bool saved = prefs.Save();
        const bool savedAgain = prefs.Save();
        messages = messages.filter("symbolic link"); // loading the target may tell of it too

        EXPECT_EQ(saved, c.writtenThrough);
        EXPECT_EQ(savedAgain, c.writtenThrough);
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(c.target).absoluteFilePath()); // the link stays
        EXPECT_EQ(prefs.Lookup("xbarStyle", 0).ToInt(), 3); // kept in memory either way
        if (c.writtenThrough) {
            QFile t(c.target);
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            const auto loaded = BPrefs::DecodeFile(t.readAll());
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->Value("xbarStyle").ToInt(), 3);
            EXPECT_EQ(Mode(c.target), 0600);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            continue;
        }
        EXPECT_EQ(messages.size(), 1) << messages.join('\n').toStdString(); // said once, not at every save
        if (isFile) {
            QFile t(c.target);
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            EXPECT_EQ(t.readAll(), original);
            EXPECT_EQ(Mode(c.target), 0644);
        } else {
            EXPECT_FALSE(QFileInfo(c.target).isFile());
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"Hourwright Prefs"});
    }
}

TEST(BPrefsVersion, VersionCodePacksTheRecordWithoutMasking)
{
    EXPECT_EQ(BPrefs::AppVersionCode({1, 2, 3, 3, 0}), 8658688);
    EXPECT_EQ(BPrefs::AppVersionCode({1, 2, 3, 3, 0}), 0x841F00);
    EXPECT_EQ(BPrefs::AppVersionCode({0, 1, 0, 0, 1}), (((1 * 64) * 2 + 1) * 4) * 256 + 1);
    // A field wider than its bits spills into the next one up.
    EXPECT_EQ(BPrefs::AppVersionCode({1, 64, 0, 0, 0}), BPrefs::AppVersionCode({2, 0, 0, 0, 0}));
    EXPECT_EQ(BPrefs::AppVersionCode({0, 0, 0, 0, 256}), BPrefs::AppVersionCode({0, 0, 0, 1, 0}));
}

TEST(BPrefsKey, TheKeyIsStableAcrossBuilds)
{
    // Every settings file ever saved is enciphered with exactly this key; a change
    // of the seed or of the pieces makes all of them unreadable.
    const QByteArray key = BPrefs::GenerateKey();
    EXPECT_EQ(key.size(), 67);
    EXPECT_EQ(BPrefs::GenerateKey(), key);
    EXPECT_EQ(key.toHex(), QByteArray("e3fda074cfc0168ef3c7161d4c13bb8fb5d6074ca2bc6998a7662489e5fa27e6"
                                      "178fd4ac2ccdf8e225383825a28e9a9ec4df2e548dd4a24d4506b8597ab49be8"
                                      "966158"));
}

TEST(BPrefsRand, OneSharedGeneratorCreatedOnFirstUse)
{
    hw::PrefsEnv env;
    BPrefs prefs(env);
    QRandomGenerator& first = prefs.Rand();
    EXPECT_EQ(&prefs.Rand(), &first);
    QSet<quint32> seen;
    for (int i = 0; i < 64; ++i)
        seen.insert(first.bounded(1000000u));
    EXPECT_GT(seen.size(), 32);
}

} // namespace
