/*
 * Carries out the save and export commands: ask for a path through Dialogs, complete the
 * extension, then hand the path to a writer passed in by the caller. Writers report failure by
 * throwing a std::exception, which is shown as an error box here instead of reaching the caller;
 * the SEG-Y writer can also return a failure. Only SaveRecordFile asks before replacing a file,
 * clears the window's unsaved mark and announces the file through FileSaved. An export leaves the
 * record's saved state alone.
 */
#include "gui/common/DocumentFiles.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "core/common/FileKind.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/Language.h"
#include "gui/common/Dialogs.h"
#include "gui/common/RecordChange.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}  // namespace

QString EnsureExtension(const QString& name, const QString& ext) {
    // Cutting at the last separator of either style keeps a dot in a folder name from passing as
    // an extension: "/data.v2/scan" becomes "/data.v2/scan.dtf".
    const int sep = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    const QString filePart = name.mid(sep + 1);
    const int dot = filePart.lastIndexOf('.');
    if (dot < 0) return name + "." + ext;
    if (filePart.mid(dot) == "." + ext) return name;  // case-sensitive on purpose
    return name + "." + ext;
}

bool AskOverwrite(Dialogs& dialogs, QWidget* parent, const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    return dialogs.AskYesNo(parent, "Warning", L(104));
}

QString RecordFileName(int kindText, const TPetravoxConfigCell* config, bool numbered) {
    if (!config) return {};
    // ConfigNumber counts from zero and the name from one, so 2 gives 3. That leaves 0 free to
    // stand for no number.
    const int number = numbered ? config->ConfigNumber + 1 : 0;
    return QString::fromStdString(
        SuggestedFileName(LangTextOr(static_cast<std::uint16_t>(kindText), "Record"), number, config->NameUtf8()));
}

bool SaveRecordFile(QWidget* window, Dialogs& dialogs, int text, const QString& ext, const QString& suggested,
                    bool holdsData, const FileWriter& save) {
    // arg fills both places at once: "dtf" gives " (*.dtf)|*.dtf". It is applied to the suffix
    // alone, so a percent sign in the language text is left as it is.
    const auto choice = dialogs.SaveFile(window, "SaveDataDialog", L(text) + QString(" (*.%1)|*.%1").arg(ext), suggested);
    if (!choice) return false;
    const QString path = EnsureExtension(choice->path, ext);
    // The question comes after the extension is completed, because "scan" may turn into an
    // existing "scan.dtf" that the user never picked in the dialog.
    if (!AskOverwrite(dialogs, window, path)) return false;
    if (!holdsData) return false;  // an empty record is never written
    try {
        // The order matters: if the writer throws, the next two calls are skipped, so the window
        // keeps its unsaved mark and the file is not announced. The result false covers a
        // cancelled dialog, a refused replacement, an empty record and a failed write alike.
        save(path.toStdString());
        MarkUnsaved(window, false);
        dialogs.FileSaved(path);
        return true;
    } catch (const std::exception& e) {
        dialogs.Error(window, "File write error", QString::fromStdString(e.what()));
        return false;
    }
}

void ExportSegyFile(QWidget* parent, Dialogs& dialogs, const QString& suggested, const QString& programDir,
                    const std::function<SegyExportResult(const std::string& path, const std::string& programDir)>& write) {
    const auto choice = dialogs.SaveFile(parent, "ExportSaveDialog", "SEGY files (*.sgy)|*.sgy", suggested);
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "sgy");
    try {
        switch (write(path.toStdString(), programDir.toStdString())) {
            case SegyExportResult::Written:
                break;
            case SegyExportResult::NotLoaded:
            // Both results mean the library could not be used, so they share one message; Failed
            // names the file instead.
            case SegyExportResult::ExportMissing:
                dialogs.Error(parent, SegyLibrary::kNotFoundCaption, SegyLibrary::kLoadErrorText);
                break;
            case SegyExportResult::Failed:
                dialogs.Error(parent, "File write error", QString::fromStdString(SegyNotWrittenText(path.toStdString())));
                break;
        }
    } catch (const std::exception& e) {
        dialogs.Error(parent, "File write error", QString::fromStdString(e.what()));
    }
}

void ExportBinaryFile(QWidget* parent, Dialogs& dialogs, const QString& suggested, const FileWriter& write) {
    const auto choice = dialogs.SaveFile(parent, "BinaryExportSaveDialog", "Binary files (*.lbv)|*.lbv", suggested);
    if (!choice) return;
    try {
        write(EnsureExtension(choice->path, "lbv").toStdString());
    } catch (const std::exception& e) {
        dialogs.Error(parent, "File write error", QString::fromStdString(e.what()));
    }
}

void ExportCsvFile(QWidget* parent, Dialogs& dialogs, const QString& suggested,
                   const std::function<void(const std::string& path, char decimalSeparator)>& write) {
    const auto choice = dialogs.SaveFile(parent, "CSVSaveDialog", "Text CSV file (*.csv)|*.csv", suggested);
    if (!choice) return;
    const QString sep = QLocale::system().decimalPoint();
    try {
        // A system with a decimal comma passes ','; an empty separator falls back to '.'.
        write(EnsureExtension(choice->path, "csv").toStdString(), sep.isEmpty() ? '.' : sep.at(0).toLatin1());
    } catch (const std::exception& e) {
        dialogs.Error(parent, "File write error", QString::fromStdString(e.what()));
    }
}
