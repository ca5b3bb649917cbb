// File open and save, the numbered records of file windows, the exports and
// the clipboard commands of the frame.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"
#include "core/common/FileKind.h"
#include "core/config/RecordFileExtent.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/Language.h"
#include "gui/app/DocumentKinds.h"
#include "gui/app/DocumentWindow.h"
#include "gui/app/RecordChange.h"
#include "gui/app/GuiNotifier.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/app/ReportFillPaperForm.h"
#include "gui/app/ReportingWindow.h"
#include "gui/app/ReadProblem.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/map/MapControlForm.h"
#include "gui/tomography/CombinatControlForm.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/band/BandDataCell.h"
#include "core/map/MapDataCell.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The message of a file that could not be read as its format says.
QString ReadProblem(const std::exception& e) {
    if (dynamic_cast<const ConversionError*>(&e)) return ReadProblemText(e) + "\nThe window shows what could be read.";
    return ReadProblemText(e);
}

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
    auto pattern = [](FileKind k) { return "*." + Q(FileKindExtension(k)); };
    if (withLanguage) {
        const int texts[] = {101, 102, 100, 103, 163, 192};
        const char* spaces[] = {" ", " ", " ", " ", "", ""};
        for (std::size_t i = 0; i < kRecordFileKinds.size(); ++i) {
            const FileKind k = kRecordFileKinds[i];
            add(L(texts[i]) + spaces[i] + "(" + pattern(k) + ")", pattern(k), k);
        }
    } else {
        add("Single A-Scan files (*.dtf)", "*.dtf", FileKind::AScan);
        add("Band data files(*.btf)", "*.btf", FileKind::Band);
        add("Configuration (*.ctf)", "*.ctf", FileKind::Configuration);
        add("Map data files(*.mtf)", "*.mtf", FileKind::Map);
    }
    // The kinds with folders of their own come after the record files; their
    // entries read by extension like "All Calderix files".
    QString all = Q(AllRecordFilesPatterns());
    for (const auto& k : DocumentKinds()) {
        add(k.filterText(), "*." + k.extension, FileKind::None);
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
    if (const DocumentKind* k = DocumentKindOfPath(path)) {
        if (!k->open(path, DocumentContext())) return false;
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
    openingFileLines_ = extent.lines;
    openingFileCut_ = !incomplete.empty();
    cutRecordRefused_ = false;
    const auto windowsBefore = mdiArea_->subWindowList().size();
    // One case per kind; each reader reports its own problems and opens its
    // window only when there is something to show.
    switch (kind) {
        case FileKind::AScan:
            OpenAScanFile(path);
            break;
        case FileKind::Configuration:
            OpenConfigFile(path);
            break;
        case FileKind::Band:
            OpenFileBand(path);
            break;
        case FileKind::Map:
            OpenMapFile(path);
            break;
        case FileKind::ArraySource:
        case FileKind::Tomogram:
            OpenArrayFile(path, FilterIndexOfFileKind(kind));
            break;
        case FileKind::None:
            dialogs_->Error(this, "Open", QString("%1 is not a record file of this program.").arg(shown));
            break;
    }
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

bool TMainForm::OpenAScanFile(const QString& path) {
    const std::string file = path.toStdString();
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    try {
        scratch.LoadFromFile(file);
    } catch (const ConversionError& e) {
        ReportReadProblem(e);
    } catch (const std::exception& e) {
        ReportReadProblem(e);
        return false;
    }
    if (!scratch.Config) scratch.AttachConfig(nullptr);
    auto* w = new TFileDXBaseDrawFormBaseDraw(shared_);
    w->FileName = path;
    AddWindow(w);
    w->SetRecord(&scratch, scheme_.get());
    w->Redraw(false);
    int count = 0;
    try {
        count = scratch.CountFileRecords(file);
    } catch (const std::exception&) {
        count = 0;
    }
    QMenu* m = w->AScanPopupMenu();
    m->addSeparator();
    if (count > 1)
        for (int n = 1; n <= count; ++n)
            connect(AddLangAction(m, 81, n), &QAction::triggered, this,
                    [this, w, path, n] { ShowFileAScan(w, path, n); });
    AddFixedAScanEntries(w);
    return true;
}

bool TMainForm::OpenConfigFile(const QString& path) {
    const std::string file = path.toStdString();
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    try {
        scratch.Config->LoadFromFile(file);
    } catch (const ConversionError& e) {
        ReportReadProblem(e);
    } catch (const std::exception& e) {
        ReportReadProblem(e);
        return false;
    }
    auto* w = new TFileConfigTableForm;
    w->FileName = path;
    w->SetRecord(scratch.Config.get());
    int count = 0;
    try {
        count = TPetravoxConfigCell::CountFileRecords(file);
    } catch (const std::exception&) {
        count = 0;
    }
    w->BackLoadConfigs()->clear();
    if (count > 1)
        for (int n = 1; n <= count; ++n)
            connect(AddLangAction(w->BackLoadConfigs(), 76, n), &QAction::triggered, this,
                    [this, w, path, n] { ShowFileConfig(w, path, n); });
    AddWindow(w);
    return true;
}

void TMainForm::ShowFileAScan(TDXBaseDrawForm* w, const QString& fileName, int n) {
    if (!w) return;
    if (!MayReplace(w, L(81) + " " + QString::number(n))) return;
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    try {
        scratch.LoadFileRecord(fileName.toStdString(), static_cast<std::uint8_t>(n));
    } catch (const ConversionError& e) {
        dialogs_->Error(this, "File read error", ReadProblem(e));
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File read error", ReadProblem(e));
        return;
    }
    if (!scratch.Config) scratch.AttachConfig(nullptr);
    w->SetRecord(&scratch, scheme_.get());
    w->Redraw(false);
}

void TMainForm::ShowFileConfig(TConfigTableForm* w, const QString& fileName, int n) {
    if (!w) return;
    TSingleAScanDataCell scratch;
    scratch.AttachConfig(nullptr);
    try {
        scratch.Config->LoadFileRecord(fileName.toStdString(), static_cast<std::uint8_t>(n));
    } catch (const ConversionError& e) {
        dialogs_->Error(this, "File read error", ReadProblem(e));
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File read error", ReadProblem(e));
        return;
    }
    w->SetRecord(scratch.Config.get());
}

void TMainForm::FileSave1Execute() {
    if (auto* d = AsDocumentWindow(ActiveChild()); d && d->SaveDocument()) return;
    if (SaveArrayWindow()) return;
    if (auto* w = qobject_cast<TDXBaseDrawForm*>(ActiveChild())) {
        SaveRecordFile(101, "dtf", w->HasSamples(), [w](const std::string& path) { w->Record()->SaveToFile(path); });
        return;
    }
    if (!SaveBandWindow()) SaveActiveMap();
}

// ---- printing ----

void TMainForm::FilePrint1Execute() {
    auto* w = dynamic_cast<ReportingWindow*>(ActiveChild());
    if (!w) return;
    if (ReportFillPaperForm* form = w->PrepareReport()) dialogs_->Exec(form);
}

// The preview goes through the fill-in dialog too, its Preview button the
// default: the header, notes, object and operator can be filled in first.
void TMainForm::FilePrintPreview1Execute() {
    auto* w = dynamic_cast<ReportingWindow*>(ActiveChild());
    if (!w) return;
    ReportFillPaperForm* form = w->PrepareReport();
    if (!form) return;
    form->PrintPreviewReportBitBtn->setDefault(true);
    dialogs_->Exec(form);
    form->PrintPreviewReportBitBtn->setDefault(false);
}

// ---- exports ----

namespace {
// The A-scan window that an export or copy command works on: a record with a
// configuration and samples.
TDXBaseDrawForm* ExportableAScan(QMdiSubWindow* child) {
    auto* w = qobject_cast<TDXBaseDrawForm*>(child);
    return w && w->HasSamples() ? w : nullptr;
}
}  // namespace

void TMainForm::ExportToSEGYClick() {
    if (auto* d = AsDocumentWindow(ActiveChild()); d && d->ExportDocumentSegy()) return;
    TDXBaseDrawForm* w = ExportableAScan(ActiveChild());
    if (!w) {
        if (!ExportBandWindow(BandExportKind::Segy) && !ExportActiveMap(0)) ExportArrayWindow(0);
        return;
    }
    ExportSegyFile([w](const std::string& path, const std::string& programDir) {
        return w->Record()->ExportSegy(path, programDir);
    });
}

QString TMainForm::SuggestedName(QMdiSubWindow* w) const {
    const TPetravoxConfigCell* config = nullptr;
    int kindText = 0;
    if (auto* a = qobject_cast<TDXBaseDrawForm*>(w); a && a->Record()) {
        config = a->Record()->Config.get();
        kindText = 81;
    } else if (auto* b = qobject_cast<TBandControlForm*>(w); b && b->Band()) {
        config = b->Band()->Config.get();
        kindText = 82;
    } else if (auto* m = qobject_cast<TMapControlForm*>(w); m && m->Map()) {
        config = m->Map()->Config.get();
        kindText = 83;
    } else if (auto* c = qobject_cast<TCombinatControlForm*>(w); c && c->Record()) {
        config = c->Record()->Config.get();
        kindText = 167;
    }
    if (!config) return {};
    const int number = kindText == 167 ? 0 : config->ConfigNumber + 1;
    return QString::fromStdString(SuggestedFileName(LangTextOr(static_cast<std::uint16_t>(kindText), "Record"), number,
                                                    config->NameUtf8()));
}

// The window holds a record as it came: downloaded or acquired and not yet
// saved (unsaved), or just saved. Either way it holds no changes of its own.
void TMainForm::MarkUnsaved(QWidget* w, bool unsaved) {
    if (!w) return;
    w->setProperty("unsavedRecord", unsaved);
    if (RecordChanged(w)) MarkRecordChanged(w, false);
}

QList<QMdiSubWindow*> TMainForm::UnsavedWindows() const {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : mdiArea_->subWindowList())
        if (w->property("unsavedRecord").toBool() || RecordChanged(w)) out << w;
    return out;
}

void TMainForm::SaveRecordFile(int text, const QString& ext, bool holdsData, const FileWriter& save) {
    QMdiSubWindow* window = ActiveChild();
    const auto choice = dialogs_->SaveFile(this, "SaveDataDialog", L(text) + QString(" (*.%1)|*.%1").arg(ext),
                                           SuggestedName(window));
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, ext);
    if (!AskOverwrite(path)) return;
    if (!holdsData) return;  // an empty record is never written
    try {
        save(path.toStdString());
        MarkUnsaved(window, false);
        RememberRecentFile(QFileInfo(path).absoluteFilePath());  // saved files are recent files too
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

void TMainForm::ExportSegyFile(
    const std::function<SegyExportResult(const std::string& path, const std::string& programDir)>& write) {
    const auto choice = dialogs_->SaveFile(this, "ExportSaveDialog", "SEGY files (*.sgy)|*.sgy", SuggestedName(ActiveChild()));
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "sgy");
    try {
        switch (write(path.toStdString(), programDir_.toStdString())) {
            case SegyExportResult::Written:
                break;
            case SegyExportResult::NotLoaded:
            case SegyExportResult::ExportMissing:
                dialogs_->Error(this, SegyLibrary::kNotFoundCaption, SegyLibrary::kLoadErrorText);
                break;
            case SegyExportResult::Failed:
                dialogs_->Error(this, "File write error", QString("The SEG-Y file %1 could not be written.").arg(path));
                break;
        }
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

void TMainForm::ExportBinaryFile(const FileWriter& write) {
    const auto choice =
        dialogs_->SaveFile(this, "BinaryExportSaveDialog", "Binary files (*.lbv)|*.lbv", SuggestedName(ActiveChild()));
    if (!choice) return;
    try {
        write(EnsureExtension(choice->path, "lbv").toStdString());
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

void TMainForm::ExportBinary(bool reversed) {
    TDXBaseDrawForm* w = ExportableAScan(ActiveChild());
    if (!w) {
        if (!ExportBandWindow(reversed ? BandExportKind::BinaryReversed : BandExportKind::Binary) &&
            !ExportActiveMap(reversed ? 2 : 1))
            ExportArrayWindow(reversed ? 2 : 1);
        return;
    }
    ExportBinaryFile([w, reversed](const std::string& path) { w->Record()->ExportBinary(path, reversed); });
}

void TMainForm::ExporttoBinaryClick() { ExportBinary(false); }

void TMainForm::ExporttoBinaryReversedClick() { ExportBinary(true); }

void TMainForm::ExportToExcelCSVClick() {
    TDXBaseDrawForm* w = ExportableAScan(ActiveChild());
    if (!w) return;
    const auto choice =
        dialogs_->SaveFile(this, "CSVSaveDialog", "Text CSV file (*.csv)|*.csv", SuggestedName(ActiveChild()));
    if (!choice) return;
    const QString sep = QLocale::system().decimalPoint();
    try {
        w->Record()->ExportCsv(EnsureExtension(choice->path, "csv").toStdString(),
                               sep.isEmpty() ? '.' : sep.at(0).toLatin1());
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

// ---- clipboard ----

void TMainForm::CopyPopupMenuPopup() {
    const bool on = qobject_cast<TDXBaseDrawForm*>(ActiveChild()) != nullptr ||
                    qobject_cast<TBandControlForm*>(ActiveChild()) != nullptr ||
                    qobject_cast<TMapControlForm*>(ActiveChild()) != nullptr;
    CopyImageAction->setEnabled(on);
    CopyDataAction->setEnabled(on);
}

void TMainForm::CopyImageActionExecute() {
    if (auto* d = AsDocumentWindow(ActiveChild()); d && d->CopyDocumentImage()) return;
    if (auto* w = qobject_cast<TDXBaseDrawForm*>(ActiveChild())) w->CopyAScanImageClick();
    else if (!CopyBandWindow(true)) CopyActiveMap(true);
}

void TMainForm::CopyDataActionExecute() {
    if (auto* d = AsDocumentWindow(ActiveChild()); d && d->CopyDocumentData()) return;
    if (auto* w = qobject_cast<TDXBaseDrawForm*>(ActiveChild())) w->CopyAScanDataClick();
    else if (!CopyBandWindow(false)) CopyActiveMap(false);
}
