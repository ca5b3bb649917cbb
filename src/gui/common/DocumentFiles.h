#pragma once
// The file dialogs of the document commands, shared by every kind: the name
// a dialog suggests, the extension rule, the question before a file is
// replaced, and Save, SEG-Y, binary and CSV writes with every failure
// reported.
#include <QString>
#include <functional>
#include <string>

class Dialogs;
class QWidget;

namespace calderix {
class TPetravoxConfigCell;
enum class SegyExportResult;
}

// "scan" -> "scan.dtf", "scan.dtf" stays, "scan.DTF" -> "scan.DTF.dtf",
// "scan.old" -> "scan.old.dtf"; only the file-name part is looked at.
QString EnsureExtension(const QString& name, const QString& ext);

// Asks before `path` is replaced (language text 104); true: go ahead (also
// when there is no such file).
bool AskOverwrite(Dialogs& dialogs, QWidget* parent, const QString& path);

// The name a dialog suggests for a record of kind text `kindText` ("Band"):
// its number (configuration number + 1, none when `numbered` is false) and
// configuration name. Empty without a configuration.
QString RecordFileName(int kindText, const calderix::TPetravoxConfigCell* config, bool numbered = true);

using FileWriter = std::function<void(const std::string& path)>;

// Save of a record window: asks for a file of record text `text` and
// extension `ext`, asks before replacing one, and writes only a record that
// holds data. `window` loses its unsaved mark once written. True when written.
bool SaveRecordFile(QWidget* window, Dialogs& dialogs, int text, const QString& ext, const QString& suggested,
                    bool holdsData, const FileWriter& save);

// The exports: ask for a .sgy, .lbv or .csv file, then write. There is no
// question before a file is replaced.
void ExportSegyFile(QWidget* parent, Dialogs& dialogs, const QString& suggested, const QString& programDir,
                    const std::function<calderix::SegyExportResult(const std::string& path, const std::string& programDir)>& write);
void ExportBinaryFile(QWidget* parent, Dialogs& dialogs, const QString& suggested, const FileWriter& write);
// The CSV writer gets the system's decimal separator.
void ExportCsvFile(QWidget* parent, Dialogs& dialogs, const QString& suggested,
                   const std::function<void(const std::string& path, char decimalSeparator)>& write);
