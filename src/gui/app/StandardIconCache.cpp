#include "gui/app/StandardIconCache.h"

#include <QApplication>

namespace {

// The icons of dialog buttons: plain files of the theme or of the style, the
// same for every button that shows them.
bool IsDialogButtonIcon(QStyle::StandardPixmap icon) {
    switch (icon) {
        case QStyle::SP_DialogOkButton:
        case QStyle::SP_DialogCancelButton:
        case QStyle::SP_DialogHelpButton:
        case QStyle::SP_DialogOpenButton:
        case QStyle::SP_DialogSaveButton:
        case QStyle::SP_DialogCloseButton:
        case QStyle::SP_DialogApplyButton:
        case QStyle::SP_DialogResetButton:
        case QStyle::SP_DialogDiscardButton:
        case QStyle::SP_DialogYesButton:
        case QStyle::SP_DialogNoButton:
            return true;
        default:
            return false;
    }
}

}  // namespace

StandardIconCache::StandardIconCache(const QString& styleName) : QProxyStyle(styleName) {}

QIcon StandardIconCache::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (option || !IsDialogButtonIcon(icon)) return QProxyStyle::standardIcon(icon, option, widget);
    auto found = icons_.constFind(icon);
    if (found == icons_.constEnd()) found = icons_.insert(icon, QProxyStyle::standardIcon(icon, nullptr, widget));
    return *found;
}

void InstallStandardIconCache() {
    // The application owns its style and deletes it when given another, so
    // the cache wraps a new style of the same name; a style without a name
    // stays as it is.
    const QStyle* current = QApplication::style();
    if (current && !current->name().isEmpty()) QApplication::setStyle(new StandardIconCache(current->name()));
}
