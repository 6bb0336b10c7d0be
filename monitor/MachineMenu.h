#pragma once
// View > Machine: "This Machine", "All Machines" and each other machine by name,
// one checked. It exists only while sharing with other machines is on; the window
// adds it to its View menu and keeps its rows in step with the shared folder.

#include "reports/MachineSet.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;

namespace hw {

class MachineMenu : public QObject {
    Q_OBJECT
public:
    MachineMenu(std::function<void(const MachineChoice&)> choose, QObject* parent = nullptr);
    ~MachineMenu() override;

    // Puts the submenu into view (once), or takes it away when set is null or off;
    // rebuilds the rows when the machines changed and checks the current choice.
    void Update(QMenu* view, const MachineSet* set);
    QMenu* Menu() const { return mMenu; }
    // The rows' texts, in order (for tests).
    QStringList Rows() const;

private:
    std::function<void(const MachineChoice&)> mChoose;
    QPointer<QMenu> mMenu;
    QActionGroup* mGroup = nullptr;
    QPointer<QAction> mSeparator;
    QStringList mKeys; // "" this, "*" all, else a machine's key
};

} // namespace hw
