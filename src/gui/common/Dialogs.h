#pragma once
// Every modal interaction of the program goes through one Dialogs object:
// file dialogs, message boxes and the small parameter dialogs. The program
// uses QtDialogs; tests install a scripted implementation that answers
// without showing anything, so whole commands can be walked offscreen.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

struct FileChoice {
    QString path;
    int filterIndex = 1;  // 1-based position of the chosen filter entry
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // `filter` is given as "Text|*.ext|Text|*.ext"; `dialogName` is the
    // component name of the dialog (OpenDataDialog, SaveDataDialog, ...).
    virtual std::optional<FileChoice> OpenFile(QWidget* parent, const QString& dialogName, const QString& filter) = 0;
    // `suggestedName`: the file name the dialog starts with (no folder).
    virtual std::optional<FileChoice> SaveFile(QWidget* parent, const QString& dialogName, const QString& filter,
                                               const QString& suggestedName = QString()) = 0;
    // Closing with records that are not saved: Save, Discard or Cancel.
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Message box with the error icon.
    virtual void Error(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Warning question with Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Question whose buttons are `answers` and Cancel; answers[defaultAnswer]
    // is the default button. The index of the answer chosen, or nullopt for
    // Cancel (and Escape).
    virtual std::optional<int> Choose(QWidget* parent, const QString& caption, const QString& text,
                                      const QStringList& answers, int defaultAnswer) = 0;
    // Runs one of the program's own modal dialogs; returns QDialog::Accepted or Rejected.
    virtual int Exec(QDialog* dialog) = 0;

    // A window wrote a record file the user chose (a save, not an export):
    // the frame lists it in Recent files. Nobody listens by default.
    void FileSaved(const QString& path) {
        if (fileSaved_) fileSaved_(path);
    }
    void OnFileSaved(std::function<void(const QString& path)> listener) { fileSaved_ = std::move(listener); }

private:
    std::function<void(const QString& path)> fileSaved_;
};

namespace calderix {
class SettingsStore;
}

// The real dialogs of the desktop. With a settings store, each file dialog
// (by its name) starts in the folder and on the entry chosen last time.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(calderix::SettingsStore* settings = nullptr) : settings_(settings) {}
    std::optional<FileChoice> OpenFile(QWidget* parent, const QString& dialogName, const QString& filter) override;
    std::optional<FileChoice> SaveFile(QWidget* parent, const QString& dialogName, const QString& filter,
                                       const QString& suggestedName = QString()) override;
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& caption, const QString& text) override;
    void Error(QWidget* parent, const QString& caption, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<int> Choose(QWidget* parent, const QString& caption, const QString& text, const QStringList& answers,
                              int defaultAnswer) override;
    int Exec(QDialog* dialog) override;

private:
    calderix::SettingsStore* settings_ = nullptr;
};

// Where a file dialog starts: the folder stored for it when that still
// exists, else `fallback`. The folder of a chosen file is stored for next time.
QString StartFolder(calderix::SettingsStore* settings, const QString& dialogName, const QString& fallback);
void RememberFolder(calderix::SettingsStore* settings, const QString& dialogName, const QString& chosenPath);

// The title of a file dialog by its component name: the binary export's
// "Export to binary format", the report's save and open dialogs from the
// language; empty (the system's own title) for the others.
QString FileDialogTitle(const QString& dialogName);

// "A|*.a|B|*.b" -> "A (*.a);;B (*.b)" list, one entry per pair; the pattern is
// added to the text only when the text does not show it already.
QStringList FilterEntries(const QString& vclFilter);
