#include "gui/common/StatusPanel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

StatusPanel::StatusPanel(QWidget* parent, const QString& objectName, int usualWidth)
    : QLabel(parent), usualWidth_(usualWidth) {
    setObjectName(objectName);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize StatusPanel::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    return {std::max(usualWidth_, whole.width()), whole.height()};
}

QSize StatusPanel::minimumSizeHint() const {
    // Room for the frame and a character or two.
    const int frame = 2 * frameWidth() + 2 * margin();
    return {frame + fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2, QLabel::minimumSizeHint().height()};
}

QString StatusPanel::ShownText() const {
    const int room = std::max(0, contentsRect().width() - 2 * margin());
    const QFontMetrics fm = fontMetrics();
    const auto fits = [&](const QString& t) { return fm.horizontalAdvance(t) <= room; };
    // A reading loses its leading words first ("Cursor X=250 mm" shows "X=250 mm").
    QString shown = text();
    for (;;) {
        if (fits(shown)) return shown;
        const qsizetype space = shown.indexOf(' '), equals = shown.indexOf('=');
        if (space < 0 || equals < 0 || space > equals) break;
        shown = shown.mid(space + 1);
    }
    const qsizetype equals = shown.indexOf('=');
    if (equals < 0) return fm.elidedText(shown, Qt::ElideRight, room);  // a note reads from its start
    // Then its unit, then its name: the number itself is never cut, since
    // "…3.0 dB" left of "83.0 dB" would read as another value.
    const QString name = shown.left(equals + 1), value = shown.mid(equals + 1).trimmed();
    const qsizetype unitAt = value.indexOf(' ');
    const QString number = unitAt > 0 ? value.left(unitAt) : value;
    for (const QString& candidate : {name + number, value, number})
        if (fits(candidate)) return candidate;
    const QString nothing = QStringLiteral("…");
    return fits(nothing) ? nothing : QString();
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the sunken frame
    QPainter p(this);
    const QString shown = ShownText();
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, room, static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
    // The whole text as the tool tip when it does not fit.
    if (shown != text() && toolTip() != text()) setToolTip(text());
}
