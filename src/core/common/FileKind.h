#pragma once
// The six kinds of record file the program reads and writes, and the one rule
// that names a file's kind from its extension. Drop, command-line open,
// recent files and the open dialog's "All Calderix files" entry all go
// through FileKindOfPath; the open dialog's other entries name a kind
// outright and the extension only raises a question.
#include <array>
#include <string>
#include <string_view>

namespace calderix {

enum class FileKind { None, AScan, Band, Configuration, Map, ArraySource, Tomogram };

// The kinds in the order of the open dialog's entries 1 to 6.
inline constexpr std::array<FileKind, 6> kRecordFileKinds = {FileKind::AScan,       FileKind::Band,
                                                             FileKind::Configuration, FileKind::Map,
                                                             FileKind::ArraySource, FileKind::Tomogram};

// "dtf", "btf", "ctf", "mtf", "gtf", "rtf"; empty for None.
std::string_view FileKindExtension(FileKind kind);
// "A-scan", "band", "configuration", "map", "array source", "tomogram"; empty for None.
std::string_view FileKindName(FileKind kind);
// The name with its indefinite article: "an A-scan", "a band".
std::string FileKindWithArticle(FileKind kind);

// The kind that the extension of `path` names, compared without regard to
// case ("scan.DTF" is an A-scan file); None for any other extension, for no
// extension and for a name that is only an extension (".dtf").
FileKind FileKindOfPath(std::string_view path);

// The open dialog's entry (1-based) of a kind and back; None / 0 outside 1..6.
FileKind FileKindOfFilterIndex(int index);
int FilterIndexOfFileKind(FileKind kind);

// The question asked when the open dialog's entry names another kind than the
// file's extension: "bands.btf is a band file. Open it as a band file, as its
// name says, or as an A-scan file?"
std::string KindMismatchQuestion(std::string_view fileName, FileKind named, FileKind chosen);
// Its two answers, the file's own kind first (the default answer):
// "Open as a band", "Open as an A-scan".
std::array<std::string, 2> KindMismatchAnswers(FileKind named, FileKind chosen);

// The open dialog's last entry: every record-file pattern, separated by spaces.
inline constexpr std::string_view kAllRecordFilesText = "All Calderix files";
std::string AllRecordFilesPatterns();

// The name a save dialog suggests for a record: its kind and number and the
// name of its configuration, "Band 3 - Bridge deck" (no configuration name:
// "Band 3"). Characters that file systems refuse or treat specially (path
// separators, : * ? " < > |, control characters) become '_', runs of spaces
// one space, and leading dots and trailing dots or spaces go, so the result
// is always a plain file name in the current folder; no extension.
std::string SuggestedFileName(std::string_view kindText, int number, std::string_view configName);

}  // namespace calderix
