/*
 * Runs the desktop's file dialogs and message boxes and turns their outcome into plain values,
 * with an empty optional for a cancelled file dialog or choice. OpenFile and SaveFile both go
 * through RunFileDialog, which builds the filter list, restores folder and filter from the
 * settings store, and stores them again only after a file was accepted. The store may be null: the
 * dialogs then work the same but remember nothing. Settings are kept per dialog name, apart from
 * one folder shared by them all.
 */
#include "gui/common/Dialogs.h"

#include "core/settings/Language.h"
#include "gui/common/LangActions.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

QStringList FilterEntries(const QString& vclFilter) {
    const QStringList parts = vclFilter.split('|');
    QStringList entries;
    // Parts are taken two at a time and an unpaired last part is dropped: "A|*.a|B" gives the
    // single entry "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        // A text that shows its pattern in the middle gets it once more at the end: "A (*.a)
        // files" becomes "A (*.a) files (*.a)".
        if (!text.contains(pattern)) text += " (" + pattern + ")";
        // Qt reads the patterns from the last parenthesis pair; make sure the
        // real pattern is what it finds.
        if (!text.endsWith(")")) text += " (" + pattern + ")";
        entries << text;
    }
    return entries;
}

namespace {
// The dialog name is appended to the key, as in "LastFolderSaveDataDialog"; the bare "LastFolder"
// is the shared key. Renaming a dialog therefore loses what was stored for it.
std::string FolderSetting(const QString& dialogName) { return "LastFolder" + dialogName.toStdString(); }
std::string FilterSetting(const QString& dialogName) { return "LastFilter" + dialogName.toStdString(); }
}  // namespace

// The folder used last by any file dialog: an export or a save follows the
// folder a file was just opened from, and the next open follows the save.
constexpr const char* kLastFolderSetting = "LastFolder";

QString StartFolder(calderix::SettingsStore* settings, const QString& dialogName, const QString& fallback) {
    if (!settings) return fallback;
    // The shared folder is tried before the dialog's own. As RememberFolder writes both, the
    // dialog's own entry counts only when the shared one is missing, empty or names a folder that
    // no longer exists.
    for (const std::string& key : {std::string(kLastFolderSetting), FolderSetting(dialogName)}) {
        const auto stored = settings->ReadString(key);
        if (!stored || stored->empty()) continue;
        const QString folder = QString::fromStdString(*stored);
        if (QFileInfo(folder).isDir()) return folder;
    }
    return fallback;
}

void RememberFolder(calderix::SettingsStore* settings, const QString& dialogName, const QString& chosenPath) {
    if (!settings || chosenPath.isEmpty()) return;
    // Only the folder is kept: "/data/scan.dtf" stores "/data". The path need not exist yet, as
    // with a save that is still to be written.
    const std::string folder = QFileInfo(chosenPath).absolutePath().toStdString();
    settings->WriteString(FolderSetting(dialogName), folder);
    settings->WriteString(kLastFolderSetting, folder);
}

QString FileDialogTitle(const QString& dialogName) {
    auto text = [](int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); };
    if (dialogName == QLatin1String("BinaryExportSaveDialog")) return QStringLiteral("Export to binary format");
    if (dialogName == QLatin1String("SaveReportDialog")) return text(251);
    if (dialogName == QLatin1String("OpenReportDialog")) return text(252);
    return {};
}

namespace {

std::optional<FileChoice> RunFileDialog(calderix::SettingsStore* settings, QWidget* parent, const QString& name,
                                        const QString& filter, bool save, const QString& suggestedName = QString()) {
    QFileDialog dlg(parent);
    dlg.setObjectName(name);
    if (const QString title = FileDialogTitle(name); !title.isEmpty()) dlg.setWindowTitle(title);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks its own overwrite question where one is due.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList entries = FilterEntries(filter);
    dlg.setNameFilters(entries);
    dlg.setDirectory(StartFolder(settings, name, QDir::currentPath()));
    if (settings) {
        const auto last = settings->ReadString(FilterSetting(name));
        bool ok = false;
        // The stored filter is a 1-based position, so "2" selects entries[1]. A number outside the
        // list, left from a longer filter list, is ignored and the dialog stays on its first
        // entry. A missing or non-numeric value leaves ok false, which is what the first-time rule
        // below tests.
        const int index = last ? QString::fromStdString(*last).toInt(&ok) : 0;
        if (ok && index >= 1 && index <= entries.size()) dlg.selectNameFilter(entries[index - 1]);
        // The first time, the open dialog offers its last entry: every record file at once.
        if (!ok && !save && entries.size() > 1) dlg.selectNameFilter(entries.last());
    }
    if (save && !suggestedName.isEmpty()) dlg.selectFile(suggestedName);
    // Leaving here on a cancelled dialog keeps the remembered folder and filter as they were.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    FileChoice c;
    c.path = dlg.selectedFiles().first();
    // The position is looked up by the entry's text, so it must be compared with the same list
    // that was given to the dialog. A filter not found there counts as the first entry.
    const int idx = entries.indexOf(dlg.selectedNameFilter());
    c.filterIndex = idx < 0 ? 1 : idx + 1;
    RememberFolder(settings, name, c.path);
    if (settings) settings->WriteString(FilterSetting(name), std::to_string(c.filterIndex));
    return c;
}

}  // namespace

std::optional<FileChoice> QtDialogs::OpenFile(QWidget* parent, const QString& dialogName, const QString& filter) {
    return RunFileDialog(settings_, parent, dialogName, filter, false);
}

std::optional<FileChoice> QtDialogs::SaveFile(QWidget* parent, const QString& dialogName, const QString& filter,
                                              const QString& suggestedName) {
    return RunFileDialog(settings_, parent, dialogName, filter, true, suggestedName);
}

Dialogs::SaveAnswer QtDialogs::AskSaveChanges(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent);
    box.setObjectName("SaveChangesBox");
    QPushButton* save = box.addButton(LangOr(389, "Save"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(LangOr(390, "Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(LangOr(386, "Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // The answer is read from the clicked button, since the return value of exec does not identify
    // custom buttons. Escape and the close box count as the cancel button, so neither can discard
    // records.
    if (box.clickedButton() == save) return SaveAnswer::Save;
    if (box.clickedButton() == discard) return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

void QtDialogs::Error(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::critical(parent, caption, text);
}

bool QtDialogs::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
    // No is the default button, so pressing Enter straight away does not confirm.
    return QMessageBox::warning(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<int> QtDialogs::Choose(QWidget* parent, const QString& caption, const QString& text,
                                     const QStringList& answers, int defaultAnswer) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> buttons;
    // Every answer has the same role, so only the button pointer tells them apart. The vector
    // keeps the order of `answers`, which makes its index the result, even when two answers have
    // the same text.
    for (const QString& a : answers) buttons.push_back(box.addButton(a, QMessageBox::AcceptRole));
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    // A default outside the answers, such as -1, marks none of them and leaves the default to Qt.
    if (defaultAnswer >= 0 && defaultAnswer < static_cast<int>(buttons.size()))
        box.setDefaultButton(static_cast<QPushButton*>(buttons[static_cast<std::size_t>(defaultAnswer)]));
    box.setEscapeButton(cancel);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return std::nullopt;
}

int QtDialogs::Exec(QDialog* dialog) { return dialog->exec(); }
