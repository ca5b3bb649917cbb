#pragma once
// The application's style with the icons of dialog buttons remembered. The
// style looks each of them up in the desktop's icon theme every time a button
// box asks, which takes over ten milliseconds where the theme has no cache, and
// the frame builds several dialogs while it starts. The icons are the same
// each time, so the first answer is kept.
#include <QHash>
#include <QIcon>
#include <QProxyStyle>

class StandardIconCache : public QProxyStyle {
public:
    // Wraps the style of that name (as QStyleFactory knows it).
    explicit StandardIconCache(const QString& styleName);
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> icons_;
};

// Puts the cache around the application's current style (the platform's or
// the one chosen with -style).
void InstallStandardIconCache();
