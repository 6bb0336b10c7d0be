#pragma once
// What the toolbar container may ask of an item. Canvas-based and container-based items
// answer alike, so the layout never needs to know which kind it is moving.

namespace hw {

class XBarInterface {
public:
    virtual ~XBarInterface() = default;

    virtual bool IsFlexible() const = 0;
    virtual void SetStyle(int style) = 0;
    virtual int MinimumWidthForStyle(int style) const = 0;
    virtual bool ValueVisible() const = 0;
    virtual void SetValueVisible(bool visible) = 0;
    virtual void SetValueWidth(int width) = 0;
    virtual int ValueWidth() const = 0;
    virtual void SetValueLeft(int left) = 0;
    virtual int ValueLeft() const = 0;
    virtual void SetValueTop(int top) = 0;
    virtual int ValueTop() const = 0;
    virtual void SetValueHeight(int height) = 0;
    virtual int ValueHeight() const = 0;
    // While set, a paint of the item must not start another layout: the container is
    // still moving it.
    virtual void ShortCircuitRefresh(bool on) = 0;
    virtual int Style() const = 0;
};

} // namespace hw
