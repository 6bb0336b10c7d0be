#pragma once
// Base of the items that hold other controls (the search field). It also reads pictures
// carried as text: "Kopc", big-endian width, height and depth, then per pixel its mask
// level (0 opaque, 255 transparent) and red, green, blue; raw or Base64.

#include "toolbar/XBarItem.h"

#include <QByteArray>

namespace hw {

class XBarBaseCC : public XBarItem {
    Q_OBJECT
public:
    explicit XBarBaseCC(QWidget* parent = nullptr) : XBarItem(XBarMaster::ItemKind::Container, parent) {}

    // A null picture for text that is neither the raw format nor its Base64 form, for a
    // header below 1 in width, height or depth, and for pixel data shorter than the header
    // promises.
    static QImage StringToPicture(const QByteArray& text);
};

} // namespace hw
