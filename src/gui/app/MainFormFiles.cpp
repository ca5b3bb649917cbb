// File open through the kinds' rows, and the document commands of the frame:
// Save, Save As, the exports, the copies and the report of the active window.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>

#include "core/common/Errors.h"
#include "core/common/FileKind.h"
#include "core/config/RecordFileExtent.h"
#include "core/settings/Language.h"
#include <QMdiSubWindow>

#include "gui/app/MainForm.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/LangActions.h"
#include "gui/common/ReadProblem.h"
#include "gui/common/RecordChange.h"

using namespace calderix;

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The message of a file that could not be read as its format says.
QString ReadProblem(const std::exception& e) { return ReadProblemMessage(e, ReadOutcome::ShowsWhatWasRead); }

// The open dialog's entries: the six kinds (only the first four, with built-in
// texts, without a language file), then "All Calderix files". Entry i + 1 of
// the dialog opens kinds[i]; FileKind::None is the "All" entry.
struct OpenEntries {
    QString filter;
    std::vector<FileKind> kinds;
};

OpenEntries OpenDialogEntries(bool withLanguage) {
    OpenEntries e;
    auto add = [&e](const QString& text, const QString& pattern, FileKind kind) {
        if (!e.filter.isEmpty()) e.filter += "|";
        e.filter += text + "|" + pattern;
        e.kinds.push_back(kind);
    };
    // The six record kinds in core's order, each from its row.
    for (const FileKind kind : kRecordFileKinds)
        if (const DocumentKind* k = DocumentKindOf(kind))
            if (const QString text = k->filterText(withLanguage); !text.isEmpty()) add(text, "*." + k->extension, kind);
    // The kinds with files of their own come after the record files; their
    // entries read by extension like "All Calderix files".
    QString all = Q(AllRecordFilesPatterns());
    for (const auto& k : DocumentKinds()) {
        if (k.fileKind != FileKind::None) continue;
        add(k.filterText(withLanguage), "*." + k.extension, FileKind::None);
        all += " *." + k.extension;
    }
    add(LangOr(393, kAllRecordFilesText.data()), all, FileKind::None);
    return e;
}

}  // namespace

void TMainForm::FileOpen1Execute() {
    const bool withLanguage = !LanguageFileName.isEmpty() && QFileInfo::exists(LanguageFileName);
    const OpenEntries entries = OpenDialogEntries(withLanguage);
    const auto choice = dialogs_->OpenFile(this, "OpenDataDialog", entries.filter);
    if (!choice) return;
    const std::size_t entry = static_cast<std::size_t>(std::max(choice->filterIndex, 1) - 1);
    const FileKind chosen = entry < entries.kinds.size() ? entries.kinds[entry] : FileKind::None;
    if (chosen == FileKind::None) {
        // "All Calderix files": the extension picks the reader.
        OpenFileByExtension(choice->path);
        return;
    }
    // The chosen entry picks the reader. A file whose extension names another
    // kind gets a question whose default is the file's own kind: the entry
    // left on another kind from the last open must not read a file as
    // something it is not.
    const FileKind named = FileKindOfPath(choice->path.toStdString());
    FileKind kind = chosen;
    if (named != FileKind::None && named != chosen) {
        const auto answers = KindMismatchAnswers(named, chosen);
        const auto answer = dialogs_->Choose(
            this, "Open", QString::fromStdString(KindMismatchQuestion(choice->path.toStdString(), named, chosen)),
            {QString::fromStdString(answers[0]), QString::fromStdString(answers[1])}, 0);
        if (!answer) return;
        kind = *answer == 0 ? named : chosen;
    }
    OpenPath(choice->path, kind);
}

bool TMainForm::OpenFileByExtension(const QString& path) {
    if (const DocumentKind* k = DocumentKindOfPath(path); k && k->fileKind == FileKind::None) {
        if (!k->open(path, *this)) return false;
        RememberRecentFile(path);
        QTimer::singleShot(0, this, &TMainForm::UpdateCommands);
        return true;
    }
    const FileKind kind = FileKindOfPath(path.toStdString());
    if (kind == FileKind::None && !QFileInfo(path).isDir()) {
        dialogs_->Error(this, "Open",
                        QString("%1 is not a record file of this program (%2).")
                            .arg(QDir::toNativeSeparators(path), Q(AllRecordFilesPatterns())));
        return false;
    }
    return OpenPath(path, kind);
}

void TMainForm::OpenFile(const QString& path, int filterIndex) { OpenPath(path, FileKindOfFilterIndex(filterIndex)); }

bool TMainForm::OpenPath(const QString& path, FileKind kind) {
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (info.isDir()) {
        dialogs_->Error(this, "Open", QString("%1 is a folder, not a record file.").arg(shown));
        return false;
    }
    if (!info.exists()) {
        dialogs_->Error(this, "File read error",
                        QString("The file %1 cannot be opened: %2.").arg(shown, LangOr(401, "it does not exist")));
        return false;
    }
    if (!info.isFile() || !info.isReadable()) {
        // Say why: a file the user may not read is the usual case.
        const QString why = info.isFile() ? LangOr(394, "permission denied") : LangOr(388, "it is not a regular file");
        dialogs_->Error(this, "File read error", QString("The file %1 cannot be opened: %2.").arg(shown, why));
        return false;
    }
    // How far the file reaches decides the message about an empty or cut
    // file, and keeps the readers' "not a number" past its end from showing.
    RecordFileExtent extent;
    try {
        extent = MeasureRecordFile(path.toStdString(), kind);
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File read error", ReadProblem(e));
        return false;
    }
    // A file opens as what it holds: one whose records do not fill it as the
    // kind asked but do as another kind is named as that kind, with the offer
    // to open it so; one that fits no kind opens nothing and says why.
    const RecordFileVerdict verdict = JudgeRecordFile(path.toStdString(), kind, extent);
    // (The kind its name says was offered already when the user chose another.)
    const FileKind named = FileKindOfPath(path.toStdString());
    if (!extent.Whole() && kind != FileKind::None) {
        if (const FileKind other = OtherKindThatFits(path.toStdString(), kind);
            other != FileKind::None && other != named) {
            const auto answer =
                dialogs_->Choose(this, "Open", Q(OtherKindQuestion(path.toStdString(), other, kind)),
                                 {Q("Open as " + FileKindWithArticle(other))}, 0);
            return answer && OpenPath(path, other);
        }
    }
    if (!verdict.opens) {
        dialogs_->Error(this, "Open", Q(verdict.problem));
        return false;
    }
    const std::string incomplete = verdict.problem;
    const DocumentKind* row = DocumentKindOf(kind);
    openingFileLines_ = extent.lines;
    openingFileCut_ = !incomplete.empty();
    cutRecordRefused_ = false;
    const auto windowsBefore = mdiArea_->subWindowList().size();
    // The kind's row reads the file; it reports its own problems and opens
    // its window only when there is something to show.
    if (row)
        row->open(path, *this);
    else
        dialogs_->Error(this, "Open", QString("%1 is not a record file of this program.").arg(shown));
    openingFileLines_ = -1;
    openingFileCut_ = false;
    if (mdiArea_->subWindowList().size() <= windowsBefore) {
        // The reader refused the record the file ends inside: say where it ends.
        if (cutRecordRefused_) dialogs_->Error(this, "Incomplete file", QString::fromStdString(incomplete));
        return false;
    }
    if (!incomplete.empty()) dialogs_->Error(this, "Incomplete file", QString::fromStdString(incomplete));
    // Reopened later by its extension, so only a file whose extension names
    // the kind it was opened as goes into the list.
    if (FileKindOfPath(path.toStdString()) == kind) RememberRecentFile(info.absoluteFilePath());
    return true;
}

void TMainForm::ReportReadProblem(const std::exception& e) {
    // A value expected past the file's last line: the message about the cut
    // file says it better.
    if (const auto* c = dynamic_cast<const ConversionError*>(&e); c && openingFileLines_ >= 0 && c->line() > openingFileLines_)
        return;
    // A record that claims more lines than the cut file still holds is
    // refused whole; the message about the cut file says why.
    if (openingFileCut_ && dynamic_cast<const FormatError*>(&e)) {
        cutRecordRefused_ = true;
        return;
    }
    dialogs_->Error(this, "File read error", ReadProblem(e));
}

// ---- the document commands: one call each on the active window ----

void TMainForm::FileSave1Execute() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->SaveDocument();
}

void TMainForm::FileSaveAs1Execute() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->SaveDocumentAs();
}

void TMainForm::FilePrint1Execute() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) PrintDocument(*d, *dialogs_, false);
}

void TMainForm::FilePrintPreview1Execute() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) PrintDocument(*d, *dialogs_, true);
}

void TMainForm::ExportToSEGYClick() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->ExportDocumentSegy();
}

void TMainForm::ExporttoBinaryClick() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->ExportDocumentBinary(false);
}

void TMainForm::ExporttoBinaryReversedClick() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->ExportDocumentBinary(true);
}

void TMainForm::ExportToExcelCSVClick() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->ExportDocumentCsv();
}

void TMainForm::CopyImageActionExecute() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->CopyDocumentImage();
}

void TMainForm::CopyDataActionExecute() {
    if (DocumentWindow* d = AsDocumentWindow(ActiveChild())) d->CopyDocumentData();
}

QList<QMdiSubWindow*> TMainForm::UnsavedWindows() const {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (MarkedUnsaved(w) || RecordChanged(w)) out << w;
    return out;
}
