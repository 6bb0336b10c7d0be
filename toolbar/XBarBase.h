#pragma once
// Base of the items that only paint themselves (button, spacer).

#include "toolbar/XBarItem.h"

namespace hw {

class XBarBase : public XBarItem {
    Q_OBJECT
public:
    explicit XBarBase(QWidget* parent = nullptr) : XBarItem(XBarMaster::ItemKind::Canvas, parent) {}
};

} // namespace hw
