#pragma once

class QAction;
class QMenu;

namespace hw {

// A control that fills a contextual menu itself and handles the user's choice.
class ContextualMenuHandler {
public:
    virtual ~ContextualMenuHandler() = default;

    // True when the choice was handled.
    virtual bool CMenuAction(QAction* item) = 0;
    // Fills base for a click at (x, y); true when the menu is to be shown.
    virtual bool CMenuFire(QMenu* base, int x, int y) = 0;
};

} // namespace hw
