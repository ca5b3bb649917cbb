// What the frame does as a desktop program around the record commands: the
// File menu's recent files, files dropped on the window, and the window's
// size and place kept from one run to the next.
#include <algorithm>

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "core/settings/Language.h"
#include "core/settings/RecentFiles.h"
#include "gui/app/MainForm.h"

using namespace calderix;

namespace {
constexpr const char* kGeometrySetting = "MainFormGeometry";
}

QStringList TMainForm::RecentFilePaths() const {
    QStringList out;
    if (recent_)
        for (const auto& p : recent_->Paths()) out << QString::fromStdString(p);
    return out;
}

void TMainForm::RememberRecentFile(const QString& path) {
    if (!recent_) return;
    recent_->Add(path.toStdString());
    BuildRecentFilesMenu();
}

void TMainForm::BuildRecentFilesMenu() {
    if (!recentMenu_) return;
    recentMenu_->clear();
    const QStringList paths = RecentFilePaths();
    int n = 1;
    for (const QString& path : paths) {
        // "&1 scan.dtf  (/data/site)": the name first, the folder to tell equal names apart.
        const QFileInfo info(path);
        QAction* a = recentMenu_->addAction(
            QString("&%1 %2  (%3)").arg(n++).arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
        a->setData(path);
        a->setStatusTip(QDir::toNativeSeparators(path));
        connect(a, &QAction::triggered, this, [this, path] { OpenRecentFile(path); });
    }
    recentMenu_->setEnabled(!paths.isEmpty());
}

void TMainForm::OpenRecentFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        if (recent_) recent_->Remove(path.toStdString());
        BuildRecentFilesMenu();
        dialogs_->Error(this, "Recent files",
                        QString("The file %1 no longer exists; it has been removed from the recent files.")
                            .arg(QDir::toNativeSeparators(path)));
        return;
    }
    OpenFileByExtension(path);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) return;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) return;
    event->acceptProposedAction();
    // Each dropped file opens by its extension; a folder, an unreadable file
    // or a file of an unknown kind gives its own message and opens nothing.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) OpenFileByExtension(url.toLocalFile());
}

QRect FirstStartGeometry(const QRect& available) {
    // Nine tenths of the screen, so that a combination window (about
    // 930 × 760 with its controls) opens whole in the frame of a large
    // screen; never smaller than the frame's own default.
    const QSize size(std::max(kDefaultMainSize.width(), available.width() * 9 / 10),
                     std::max(kDefaultMainSize.height(), available.height() * 9 / 10));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    // A screen smaller than the default: keep the frame's top left corner on it.
    r.moveTopLeft(QPoint(std::max(r.left(), available.left()), std::max(r.top(), available.top())));
    return r;
}

void TMainForm::RestoreWindowGeometry() {
    const auto stored = settings_->ReadString(kGeometrySetting);
    if (!stored || stored->empty()) {
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            setGeometry(FirstStartGeometry(s->availableGeometry()));
        return;
    }
    restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*stored)));
}

void TMainForm::StoreWindowGeometry() {
    settings_->WriteString(kGeometrySetting, saveGeometry().toBase64().toStdString());
}
