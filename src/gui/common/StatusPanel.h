#pragma once
// A panel of a document window's status bar that gives way in a small
// window: it asks for its usual width (or its text's, when longer) but
// shrinks with the bar, and a text that no longer fits loses the words before
// its reading ("Cursor X=250 mm" shows "X=250 mm"), then its unit, then its
// name, and shows "…" rather than part of a number; a note without a
// reading ends with "…" instead. The whole text stays its
// text() and shows as the tool tip while cut short. Panels never print over
// each other, whatever the window's size.
#include <QLabel>

class StatusPanel : public QLabel {
public:
    StatusPanel(QWidget* parent, const QString& objectName, int usualWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as the panel shows it now: whole, or shortened as above.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int usualWidth_;
};
