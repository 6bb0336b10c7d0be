#include "app/MenuBar1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace hw {

namespace {
using K = MenuBar1::Kind;
} // namespace

const QList<MenuBar1::Entry>& MenuBar1::Tree()
{
    // "Cmd" of the design is Ctrl here.
    static const QList<Entry> tree{
        {"FileMenu", "&File", "", "", K::Menu},
        {"FileClose", "&Close", "Ctrl+W", "FileMenu", K::Command},
        {"FileExportReport", "&Export Report...", "Ctrl+E", "FileMenu", K::Command},
        {"UntitledFile2", "-", "", "FileMenu", K::Separator},
        {"FilePauseRecording", "&Pause Recording", "", "FileMenu", K::Submenu},
        {"PauseFor15Minutes", "for 15 Minutes", "", "FilePauseRecording", K::Command},
        {"PauseFor1Hour", "for 1 Hour", "", "FilePauseRecording", K::Command},
        {"PauseUntilTomorrow", "until Tomorrow", "", "FilePauseRecording", K::Command},
        {"PauseUntilResumed", "until I Resume", "", "FilePauseRecording", K::Command},
        {"FileResumeRecording", "&Resume Recording", "", "FileMenu", K::Command},
        {"FileForget", "&Forget...", "", "FileMenu", K::Command},
        {"UntitledFile0", "-", "", "FileMenu", K::Separator},
        {"FileShareWithMyOtherMachines", "Share with My Other &Machines...", "", "FileMenu", K::Command},
        {"FileShareSnapshotNow", "Share a &Snapshot Now", "Ctrl+Shift+S", "FileMenu", K::Command},
        {"UntitledFile3", "-", "", "FileMenu", K::Separator},
        {"FileStartAtLogin", "Start at &Log-in", "", "FileMenu", K::Slot},
        {"UntitledFile1", "-", "", "FileMenu", K::Separator},
        {"FileQuit", "&Quit", "Ctrl+Q", "FileMenu", K::Command},
        {"EditMenu", "&Edit", "", "", K::Menu},
        {"EditUndo", "&Undo", "Ctrl+Z", "EditMenu", K::Command},
        {"UntitledMenu1", "-", "", "EditMenu", K::Separator},
        {"EditCut", "Cu&t", "Ctrl+X", "EditMenu", K::Command},
        {"EditCopy", "&Copy", "Ctrl+C", "EditMenu", K::Command},
        {"EditPaste", "&Paste", "Ctrl+V", "EditMenu", K::Command},
        {"EditClear", "&Delete", "", "EditMenu", K::Command},
        {"UntitledMenu0", "-", "", "EditMenu", K::Separator},
        {"EditSelectAll", "Select &All", "Ctrl+A", "EditMenu", K::Command},
        {"WindowPreferences", "Preferences...", "", "EditMenu", K::Command},
        {"ViewMenu", "&View", "", "", K::Menu},
        {"ViewasApplication", "as Application", "Ctrl+1", "ViewMenu", K::Command},
        {"ViewasTimeline", "as Timeline", "Ctrl+2", "ViewMenu", K::Command},
        {"UntitledSeparator0", "-", "", "ViewMenu", K::Separator},
        {"ViewColumns", "Columns", "", "ViewMenu", K::Submenu},
        {"ColumnsMouse", "Mouse", "", "ViewColumns", K::ViewItem},
        {"ColumnsKeyboard", "Keyboard", "", "ViewColumns", K::ViewItem},
        {"ColumnsOther", "Other Device", "", "ViewColumns", K::ViewItem},
        {"ColumnsCPU", "CPU", "", "ViewColumns", K::ViewItem},
        {"ViewTimeline", "Timeline", "", "ViewMenu", K::Submenu},
        {"TimelineAllUserActivity", "All User Activity", "", "ViewTimeline", K::ViewItem},
        {"TimelineMouse", "Mouse", "", "ViewTimeline", K::ViewItem},
        {"TimelineKeyboard", "Keyboard", "", "ViewTimeline", K::ViewItem},
        {"TimelineCPU", "CPU", "", "ViewTimeline", K::ViewItem},
        {"UntitledSeparator1", "-", "", "ViewMenu", K::Separator},
        {"ViewUpdateNow", "Update Now", "Ctrl+R", "ViewMenu", K::Command},
        {"WindowMenu", "&Window", "", "", K::Menu},
        {"WindowMinimize", "Mi&nimize", "Ctrl+M", "WindowMenu", K::Command},
        {"WindowZoom", "Zoom", "", "WindowMenu", K::Command},
        {"UntitledSeparator", "-", "", "WindowMenu", K::Separator},
        {"WindowMonitor", "Monitor", "Ctrl+I", "WindowMenu", K::Command},
        {"HelpMenu", "&Help", "", "", K::Menu},
        {"HelpHourwrightHelp", "Hourwright Help", "Ctrl+?", "HelpMenu", K::Command},
        {"UntitledSeparator2", "-", "", "HelpMenu", K::Separator},
        {"HelpCheckforUpdates", "Check for Updates...", "", "HelpMenu", K::Command},
        {"HelpFeedback", "Hourwright Feedback...", "", "HelpMenu", K::Command},
        {"UntitledSeparator4", "-", "", "HelpMenu", K::Separator},
        {"HelpBrackenholt", "", "", "HelpMenu", K::Command},
        {"UntitledSeparator3", "-", "", "HelpMenu", K::Separator},
        {"HelpAbout", "About Hourwright", "", "HelpMenu", K::Command},
    };
    return tree;
}

const QStringList& MenuBar1::ViewItemNames()
{
    static const QStringList names{"ColumnsMouse",          "ColumnsKeyboard",  "ColumnsOther",
                                   "ColumnsCPU",            "TimelineAllUserActivity", "TimelineMouse",
                                   "TimelineKeyboard",      "TimelineCPU"};
    return names;
}

MenuBar1::MenuBar1(const QString& siteName, QObject* parent) : QObject(parent)
{
    for (const Entry& e : Tree()) {
        if (e.kind != K::Command && e.kind != K::ViewItem)
            continue;
        const QString name = QString::fromLatin1(e.name);
        QString text = QString::fromLatin1(e.text);
        if (name == QLatin1String("HelpBrackenholt"))
            text = siteName;
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        QList<QKeySequence> keys;
        if (*e.shortcut)
            keys << QKeySequence(QString::fromLatin1(e.shortcut));
        if (name == QLatin1String("HelpHourwrightHelp"))
            keys << QKeySequence(QKeySequence::HelpContents); // "?" needs Shift on most keyboards
        a->setShortcuts(keys);
        if (e.kind == K::ViewItem || name == QLatin1String("FileShareWithMyOtherMachines"))
            a->setCheckable(true);
        if (name == QLatin1String("FileQuit"))
            a->setMenuRole(QAction::QuitRole);
        else if (name == QLatin1String("WindowPreferences"))
            a->setMenuRole(QAction::PreferencesRole);
        else if (name == QLatin1String("HelpAbout"))
            a->setMenuRole(QAction::AboutRole);
        else
            a->setMenuRole(QAction::NoRole);
        connect(a, &QAction::triggered, this, [this, name] { emit Command(name); });
        mItems.insert(name, a);
        mOrder << name;
    }
}

QAction* MenuBar1::Item(const QString& name) const { return mItems.value(name); }

QStringList MenuBar1::CommandNames() const { return mOrder; }

QMenuBar* MenuBar1::CreateMenuBar(QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    QHash<QString, QMenu*> menus;
    for (const Entry& e : Tree()) {
        const QString name = QString::fromLatin1(e.name);
        QMenu* in = menus.value(QString::fromLatin1(e.in));
        switch (e.kind) {
        case K::Menu: {
            QMenu* m = bar->addMenu(QString::fromLatin1(e.text));
            m->setObjectName(name);
            menus.insert(name, m);
            break;
        }
        case K::Submenu: {
            QMenu* m = in->addMenu(QString::fromLatin1(e.text));
            m->setObjectName(name);
            menus.insert(name, m);
            break;
        }
        case K::Separator:
            in->addSeparator();
            break;
        case K::Slot:
            if (QAction* a = mSlots.value(name)) {
                in->addAction(a);
                connect(in, &QMenu::aboutToShow, this, [this, name] { emit SlotAboutToShow(name); });
            }
            break;
        case K::Command:
        case K::ViewItem:
            in->addAction(Item(name));
            break;
        }
    }
    return bar;
}

} // namespace hw
