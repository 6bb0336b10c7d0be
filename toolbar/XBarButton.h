#pragma once
// A toolbar button: icon and caption in the current style, a sticky selected state for
// buttons that act as a group, and optional drop-down rows that pop up as a menu.

#include "toolbar/XBarBase.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVariant>

class QAction;

namespace hw {

class XBarButton : public XBarBase {
    Q_OBJECT
public:
    // 5 x 5 black down-pointing triangle with soft edges.
    static const QImage& MenuArrow();
    // How long Push keeps the pressed look: 16 ticks of a sixtieth of a second.
    static constexpr int kPushMilliseconds = 16 * 1000 / 60;

    explicit XBarButton(QWidget* parent = nullptr);
    ~XBarButton() override;

    int MinimumWidthForStyle(int style) const override;

    // The big and small icon for the current state: disabled, pressed or normal.
    QImage Icon() const;
    QImage IconSmall() const;
    // Also derives the disabled and pressed looks, and the 16 x 16 small icon unless
    // one was given with SetIconSmall.
    void SetIcon(const QImage& picture);
    void SetIconSmall(const QImage& picture);

    bool Value() const { return mStickyValue; }
    void SetValue(bool value);
    bool HasMenu() const { return mHasMenu; }
    void SetHasMenu(bool hasMenu);

    int ClickMaxX() const { return mClickMaxX; }
    bool ButtonDown() const { return mButtonDown; }

    void Push();

    int ListCount() const;
    int ListIndex() const { return mListIndex; }
    void SetListIndex(int n);
    int LastIndex() const { return mLastIndex; }
    QString IndexText() const;
    void AddRow(const QString& text, const QVariant& tag = QVariant());
    void AddSeparator();
    void InsertRow(int index, const QString& text, const QVariant& tag = QVariant());
    void RemoveRow(int index);
    void DeleteAllRows();
    QVariant RowTag(int index) const;
    void SetRowTag(int index, const QVariant& tag);
    bool RowEnabled(int index) const;
    void SetRowEnabled(int index, bool enabled);
    // The drop-down menu, null before the first row operation.
    QMenu* BaseMenu() const { return baseMenu; }

    bool Sticky = false;

signals:
    void Action();
    void Change();

protected:
    void Paint(QPainter& g, const QSize& size) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* EnsureMenu();
    bool MenuReady() const { return mHasMenu && baseMenu; }
    QAction* Row(int index) const;
    void SetButtonDown(bool down);
    void EndPush();

    int mClickMaxX = 0;
    bool mButtonDown = false;
    // Qt sends the release to the pressed widget even when it refused the press.
    bool mPressTaken = false;
    // 0 big, 1 big disabled, 2 big pressed, 3 small, 4 small disabled, 5 small pressed.
    std::array<QImage, 6> icns;
    // The small icons were scaled from the big one, not given.
    bool mSmallDerived = false;
    bool mStickyValue = false;
    bool mHasMenu = false;
    QPointer<QMenu> baseMenu;
    int mListIndex = 0;
    int mLastIndex = 0;
    QTimer mPushTimer;
};

} // namespace hw
