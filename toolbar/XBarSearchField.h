#pragma once
// A search field for the toolbar: a one-line edit field on a capsule picture, reporting
// the text to its host as it is typed and when it is confirmed.

#include "toolbar/XBarBaseCC.h"

class QLineEdit;

namespace hw {

class XBarSearchField : public XBarBaseCC {
    Q_OBJECT
public:
    // The 110 x 22 capsule with its magnifying glass, and its washed-out disabled copy.
    static const QImage& FieldPicture();
    static const QImage& DisabledFieldPicture();

    explicit XBarSearchField(QWidget* parent = nullptr);

    int MinimumWidthForStyle(int style) const override;

    QLineEdit* SearchEF() const { return mSearchEF; }
    QString SearchStr() const;
    // Empties the field without raising Search.
    void ClearSearch();

    bool LiveSearch = true;

signals:
    void Search(const QString& text);

protected:
    void Opening() override;
    void Paint(QPainter& g, const QSize& size) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged(const QString& text);

    QLineEdit* mSearchEF;
    bool CodeClear = false;
    bool mFocusByClick = false;
};

} // namespace hw
