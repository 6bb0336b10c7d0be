#pragma once
// Start at log-in: a desktop entry in $XDG_CONFIG_HOME/autostart. Whether the file
// exists is the state; nothing about it is kept in the preferences.

#include <QAction>
#include <QString>

class QMenu;

namespace hw {

namespace Autostart {

// $XDG_CONFIG_HOME/autostart/hourwright.desktop (~/.config when the variable is unset).
QString FilePath();
bool IsEnabled();
// The entry's text for the given program; the path is quoted as desktop entries want.
QString EntryText(const QString& program);
// Writes (atomically) or removes the file; false with *error when it failed.
bool SetEnabled(bool enabled, const QString& program, QString* error = nullptr);

} // namespace Autostart

// The check-mark command "Start at Log-in". Its mark follows the file: it is read
// again whenever a menu holding the command opens (Track) and after every toggle.
class AutostartAction : public QAction {
    Q_OBJECT
public:
    // program: what the entry starts; the running executable when empty.
    explicit AutostartAction(QObject* parent = nullptr, QString program = {});
    // Re-reads the mark each time the menu opens.
    void Track(QMenu* menu);
    void Sync();

signals:
    // The file could not be written or removed; the mark shows the real state.
    void Failed(const QString& message);

private:
    void Apply(bool enabled);
    QString mProgram;
};

} // namespace hw
