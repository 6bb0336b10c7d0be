#pragma once
// The application's one command table: every menu command is one named QAction
// owned here, whichever window shows the menu bar or none. A window's menu bar is
// a view of these actions; the eight view items hold their check mark here and
// nowhere else.

#include <QHash>
#include <QObject>
#include <QStringList>

class QAction;
class QMenuBar;
class QWidget;

namespace hw {

class MenuBar1 : public QObject {
    Q_OBJECT
public:
    // Slot: a command owned elsewhere (SetSlot), shown at its place when given.
    enum class Kind { Menu, Submenu, Command, ViewItem, Separator, Slot };
    struct Entry {
        const char* name;
        const char* text;   // "&" marks the access letter
        const char* shortcut;
        const char* in;     // the menu it goes into; empty for the menu bar
        Kind kind;
    };
    // The whole tree in the order in which its items are appended.
    static const QList<Entry>& Tree();
    // The eight check-mark items, whose names are also their preference keys.
    static const QStringList& ViewItemNames();

    // siteName is the text of the item that opens the vendor's home page.
    explicit MenuBar1(const QString& siteName, QObject* parent = nullptr);

    // The command of that name, or null for a menu, a separator or an unknown name.
    QAction* Item(const QString& name) const;
    QStringList CommandNames() const;
    // A command that another part of the program owns (the log-in start, whose check
    // mark is a file) at the place of the Slot entry of that name; null leaves it out.
    void SetSlot(const QString& name, QAction* action) { mSlots.insert(name, action); }
    // A menu bar for a window, showing the shared actions.
    QMenuBar* CreateMenuBar(QWidget* parent);

signals:
    // A command was chosen (menu, shortcut or trigger()); a view item's check mark
    // has already flipped.
    void Command(const QString& itemName);
    // A menu holding the slot of that name is about to show: its owner can bring
    // the check mark up to date.
    void SlotAboutToShow(const QString& name);

private:
    QHash<QString, QAction*> mItems;
    QHash<QString, QAction*> mSlots;
    QStringList mOrder;
};

} // namespace hw
