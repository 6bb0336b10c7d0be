#include "monitor/MachineMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>

namespace hw {

MachineMenu::MachineMenu(std::function<void(const MachineChoice&)> choose, QObject* parent)
    : QObject(parent), mChoose(std::move(choose))
{
}

MachineMenu::~MachineMenu()
{
    delete mMenu;
    delete mSeparator;
}


void MachineMenu::Update(QMenu* view, const MachineSet* set)
{
    if (!view || !set || !set->Enabled()) {
        delete mMenu;
        mMenu = nullptr;
        delete mSeparator;
        mSeparator = nullptr;
        if (mGroup)
            mGroup->deleteLater();
        mGroup = nullptr;
        mKeys.clear();
        return;
    }
    QStringList keys{QString(), QStringLiteral("*")};
    QStringList texts{QStringLiteral("This Machine (%1)").arg(set->ThisLabel()), QStringLiteral("All Machines")};
    for (const auto& m : set->Machines()) {
        keys << m->key;
        texts << m->label;
    }
    if (!mMenu) {
        mMenu = new QMenu(QStringLiteral("Machine"), view);
        mMenu->setObjectName(QStringLiteral("ViewMachine"));
        mSeparator = view->addSeparator();
        view->addMenu(mMenu);
    }
    if (keys != mKeys || !mGroup) {
        // A choice refreshes the window, which may come here while the chosen row's
        // signal still runs: the old rows go later, not now.
        mMenu->clear();
        if (mGroup)
            mGroup->deleteLater();
        mGroup = new QActionGroup(this);
        for (int i = 0; i < keys.size(); ++i) {
            auto* a = new QAction(texts[i], mGroup);
            mMenu->addAction(a);
            a->setCheckable(true);
            a->setData(keys[i]);
            mGroup->addAction(a);
            if (i == 1 && keys.size() > 2)
                mMenu->addSeparator();
            const QString key = keys[i];
            connect(a, &QAction::triggered, this, [this, key] {
                if (!mChoose)
                    return;
                if (key.isEmpty())
                    mChoose({});
                else if (key == QLatin1String("*"))
                    mChoose({MachineChoice::All, {}});
                else
                    mChoose({MachineChoice::One, key});
            });
        }
        mKeys = keys;
    }
    const MachineChoice c = set->Choice();
    const QString current = c.kind == MachineChoice::All ? QStringLiteral("*")
        : c.kind == MachineChoice::One                   ? c.key
                                                         : QString();
    for (QAction* a : mGroup->actions())
        a->setChecked(a->data().toString() == current);
}

QStringList MachineMenu::Rows() const
{
    QStringList rows;
    if (mMenu)
        for (QAction* a : mMenu->actions())
            if (!a->isSeparator())
                rows << a->text();
    return rows;
}

} // namespace hw
