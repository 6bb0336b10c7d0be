// Application names as the desktop shows them, from desktop entries.

#include "platform/DesktopEntries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
#include <utime.h>

namespace {

class DesktopEntriesTest : public ::testing::Test {
protected:
    void Entry(const QString& dir, const QString& relPath, const QByteArray& body)
    {
        const QString path = dir + "/" + relPath;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    QString User() const { return home.path() + "/applications"; }
    QString System() const { return sys.path() + "/applications"; }

    QTemporaryDir home, sys;
};

TEST_F(DesktopEntriesTest, MatchesByWindowClassThenByIdAndKeepsTheUntranslatedName)
{
    Entry(System(), "debian-xterm.desktop",
          "[Desktop Entry]\nName=XTerm\nName[de]=X-Terminal\nStartupWMClass=XTerm\nExec=xterm\n");
    Entry(System(), "org.example.Notes.desktop",
          "# comment\n[Desktop Entry]\nName=Notes\\sand Lists\nExec=notes\n[Desktop Action new]\nName=New\n");
    Entry(System(), "kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\n");
    Entry(System(), "broken.desktop", "\x01\x02 not an entry at all = =\n[Desktop Entry\n");
    hw::DesktopEntries entries({User(), System()});

    EXPECT_EQ(entries.NameFor("xterm", "XTerm"), "XTerm");
    EXPECT_EQ(entries.NameFor("xterm", "xterm"), "XTerm") << "class compared ignoring case second";
    EXPECT_EQ(entries.NameFor("org.example.Notes", "Org.example.notes"), "Notes and Lists");
    EXPECT_EQ(entries.NameFor("kde-konsole", "Konsole"), "Konsole") << "ids of entries in subfolders";
    EXPECT_EQ(entries.NameFor("unknown", "Unknown"), "");
    EXPECT_EQ(entries.NameFor("", ""), "");
}

TEST_F(DesktopEntriesTest, TheUsersEntriesComeFirstAndHiddenOnesRemoveTheSystemOnes)
{
    Entry(System(), "editor.desktop", "[Desktop Entry]\nName=Editor\n");
    Entry(System(), "viewer.desktop", "[Desktop Entry]\nName=Viewer\n");
    Entry(User(), "editor.desktop", "[Desktop Entry]\nName=My Editor\n");
    Entry(User(), "viewer.desktop", "[Desktop Entry]\nName=Viewer\nHidden=true\n");
    hw::DesktopEntries entries({User(), System()});
    EXPECT_EQ(entries.NameFor("editor", "Editor"), "My Editor");
    EXPECT_EQ(entries.NameFor("viewer", "Viewer"), "");
}

TEST_F(DesktopEntriesTest, AnEntryInstalledLaterIsFound)
{
    QDir().mkpath(System());
    hw::DesktopEntries entries({User(), System()});
    EXPECT_EQ(entries.NameFor("gimp", "Gimp"), "");
    Entry(System(), "gimp.desktop", "[Desktop Entry]\nName=GNU Image Manipulation Program\nStartupWMClass=Gimp\n");
    // Folder times have a resolution of their file system; make the change visible.
    const utimbuf later{std::time(nullptr) + 5, std::time(nullptr) + 5};
    ASSERT_EQ(::utime(System().toLocal8Bit().constData(), &later), 0);
    EXPECT_EQ(entries.NameFor("gimp", "Gimp"), "GNU Image Manipulation Program");
}

TEST_F(DesktopEntriesTest, FolderLinksBackUpTheTreeAreNotFollowed)
{
    Entry(User(), "vendor/editor.desktop", "[Desktop Entry]\nName=Editor\n");
    // Two links back up the tree: followed blindly they make a path that doubles at
    // every level, until the system refuses to resolve it (40 links deep).
    ASSERT_TRUE(QFile::link(User(), User() + "/vendor/again"));
    ASSERT_TRUE(QFile::link(User(), User() + "/vendor/more"));
    ASSERT_TRUE(QFile::link("/", User() + "/vendor/root"));
    // A link to a folder beside it is no loop: its entries are found under both ids.
    ASSERT_TRUE(QFile::link(User() + "/vendor", User() + "/alias"));
    hw::DesktopEntries entries({User(), System()});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(entries.NameFor("vendor-editor", ""), "Editor");
    EXPECT_EQ(entries.NameFor("alias-editor", ""), "Editor");
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(DesktopEntriesTest, SiblingFoldersLinkingToEachOtherAreReadOnceEach)
{
    Entry(User(), "a/first.desktop", "[Desktop Entry]\nName=First\n");
    Entry(User(), "b/second.desktop", "[Desktop Entry]\nName=Second\n");
    // Neither link points up the tree, yet every path through them is a new one: read
    // blindly, a/to-b1/to-a1/to-b2/... doubles at every level (40 levels deep).
    for (const char* n : {"to-b1", "to-b2"})
        ASSERT_TRUE(QFile::link(User() + "/b", User() + "/a/" + n));
    for (const char* n : {"to-a1", "to-a2"})
        ASSERT_TRUE(QFile::link(User() + "/a", User() + "/b/" + n));
    hw::DesktopEntries entries({User(), System()});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(entries.NameFor("a-first", ""), "First");
    EXPECT_EQ(entries.NameFor("b-second", ""), "Second");
    EXPECT_EQ(entries.NameFor("a-to-b1-second", ""), "Second") << "a folder beside is still read through its link";
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(DesktopEntriesTest, OneLoadLooksAtABoundedNumberOfEntries)
{
    for (int i = 0; i < 30; ++i)
        Entry(System(), QStringLiteral("app%1.desktop").arg(i, 2, 10, QLatin1Char('0')),
              QStringLiteral("[Desktop Entry]\nName=App %1\n").arg(i).toUtf8());
    hw::DesktopEntries entries({User(), System()}, 10);
    int found = 0;
    for (int i = 0; i < 30; ++i)
        found += !entries.NameFor(QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0')), "").isEmpty();
    EXPECT_EQ(found, 10);
}

TEST_F(DesktopEntriesTest, NamesAreCutAtTheLengthOfAWindowClassBetweenCharacters)
{
    // 1023 units and then a character made of two: the cut may not split the pair.
    const QString astral = QString::fromUcs4(U"\U0001D11E");
    Entry(System(), "huge.desktop", "[Desktop Entry]\nName=" + QByteArray(900000, 'x') + "\n");
    Entry(System(), "pair.desktop", "[Desktop Entry]\nName=" + QByteArray(1023, 'y') + astral.toUtf8() + "z\n");
    hw::DesktopEntries entries({User(), System()});
    EXPECT_EQ(entries.NameFor("huge", ""), QString(1024, QLatin1Char('x')));
    EXPECT_EQ(entries.NameFor("pair", ""), QString(1023, QLatin1Char('y')));
}

} // namespace
