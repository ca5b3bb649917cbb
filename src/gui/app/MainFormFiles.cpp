// File open and save, the numbered records of file windows, the exports and
// the clipboard commands of the frame.
#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>

#include "core/ascan/SingleAScanDataCell.h"
#include "core/common/Errors.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/plugins/SegyLibrary.h"
#include "core/settings/Language.h"
#include "gui/app/GuiNotifier.h"
#include "gui/app/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/config/ConfigTableForm.h"
#include "gui/map/MapControlForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

// The message of a file that could not be read as its format says.
QString ReadProblem(const std::exception& e) {
    if (const auto* c = dynamic_cast<const ConversionError*>(&e))
        return QString("The file %1 is damaged at line %2: \"%3\" is not a valid number.\nThe window shows what could be read.")
            .arg(QString::fromStdString(c->file()))
            .arg(c->line())
            .arg(QString::fromStdString(c->text()));
    return QString::fromStdString(e.what());
}

}  // namespace

void TMainForm::FileOpen1Execute() {
    QString filter;
    if (!LanguageFileName.isEmpty() && QFileInfo::exists(LanguageFileName))
        filter = L(101) + " (*.dtf)|*.dtf" + "|" + L(102) + " (*.btf)|*.btf" + "|" + L(100) + " (*.ctf)|*.ctf" + "|" +
                 L(103) + " (*.mtf)|*.mtf" + "|" + L(163) + "(*.gtf)|*.gtf" + "|" + L(192) + "(*.rtf)|*.rtf";
    else
        filter = "Single A-Scan files (*.dtf)|*.dtf|Band data files(*.btf)|*.btf|Configuration (*.ctf)|*.ctf|Map data "
                 "files(*.mtf)|*.mtf";
    const auto choice = dialogs_->OpenFile(this, "OpenDataDialog", filter);
    if (!choice) return;
    OpenFile(choice->path, choice->filterIndex);
}

bool TMainForm::OpenFileByExtension(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    const int index = ext == "dtf" ? 1 : ext == "btf" ? 2 : ext == "ctf" ? 3 : ext == "mtf" ? 4 : ext == "gtf" ? 5 : ext == "rtf" ? 6 : 0;
    if (index == 0) {
        dialogs_->Error(this, "Open", QString("%1 is not a record file of this program.").arg(path));
        return false;
    }
    OpenFile(path, index);
    return true;
}

void TMainForm::OpenFile(const QString& path, int filterIndex) {
    const std::string file = path.toStdString();
    if (!QFileInfo(path).isFile()) {
        dialogs_->Error(this, "File read error", QString("The file %1 cannot be opened.").arg(path));
        return;
    }
    if (OpenArrayFile(path, filterIndex)) return;
    if (filterIndex == 1) {
        TSingleAScanDataCell scratch;
        scratch.AttachConfig(nullptr);
        try {
            scratch.LoadFromFile(file);
        } catch (const ConversionError& e) {
            dialogs_->Error(this, "File read error", ReadProblem(e));
        } catch (const std::exception& e) {
            dialogs_->Error(this, "File read error", ReadProblem(e));
            return;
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
    } else if (filterIndex == 3) {
        TSingleAScanDataCell scratch;
        scratch.AttachConfig(nullptr);
        try {
            scratch.Config->LoadFromFile(file);
        } catch (const ConversionError& e) {
            dialogs_->Error(this, "File read error", ReadProblem(e));
        } catch (const std::exception& e) {
            dialogs_->Error(this, "File read error", ReadProblem(e));
            return;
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
    } else if (filterIndex == 2) {
        OpenFileBand(path);
    } else if (filterIndex == 4) {
        OpenMapFile(path);
    } else {
        dialogs_->Error(this, "Open",
                        QString("%1: band, map and array files are not shown by this version of the program.").arg(path));
    }
}

void TMainForm::ShowFileAScan(TDXBaseDrawForm* w, const QString& fileName, int n) {
    if (!w) return;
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
    if (SaveArrayWindow()) return;
    if (auto* w = qobject_cast<TDXBaseDrawForm*>(ActiveChild())) {
        const auto choice = dialogs_->SaveFile(this, "SaveDataDialog", L(101) + " (*.dtf)|*.dtf");
        if (!choice) return;
        const QString path = EnsureExtension(choice->path, "dtf");
        if (!AskOverwrite(path)) return;
        if (!w->HasSamples()) return;
        try {
            w->Record()->SaveToFile(path.toStdString());
        } catch (const std::exception& e) {
            dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
        }
        return;
    }
    if (!SaveBandWindow()) SaveActiveMap();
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
    TDXBaseDrawForm* w = ExportableAScan(ActiveChild());
    if (!w) {
        if (!ExportBandWindow(BandExportKind::Segy)) ExportActiveMap(0);
        return;
    }
    const auto choice = dialogs_->SaveFile(this, "ExportSaveDialog", "SEGY files (*.sgy)|*.sgy");
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "sgy");
    try {
        switch (w->Record()->ExportSegy(path.toStdString(), programDir_.toStdString())) {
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

void TMainForm::ExportBinary(bool reversed) {
    TDXBaseDrawForm* w = ExportableAScan(ActiveChild());
    if (!w) {
        if (!ExportBandWindow(reversed ? BandExportKind::BinaryReversed : BandExportKind::Binary))
            ExportActiveMap(reversed ? 2 : 1);
        return;
    }
    const auto choice = dialogs_->SaveFile(this, "BinaryExportSaveDialog", "Binary files (*.lbv)|*.lbv");
    if (!choice) return;
    try {
        w->Record()->ExportBinary(EnsureExtension(choice->path, "lbv").toStdString(), reversed);
    } catch (const std::exception& e) {
        dialogs_->Error(this, "File write error", QString::fromStdString(e.what()));
    }
}

void TMainForm::ExporttoBinaryClick() { ExportBinary(false); }

void TMainForm::ExporttoBinaryReversedClick() { ExportBinary(true); }

void TMainForm::ExportToExcelCSVClick() {
    TDXBaseDrawForm* w = ExportableAScan(ActiveChild());
    if (!w) return;
    const auto choice = dialogs_->SaveFile(this, "CSVSaveDialog", "Text CSV file (*.csv)|*.csv");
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
    for (const char* name : {"CopyImageAction", "CopyDataAction"})
        if (auto* a = findChild<QAction*>(name)) a->setEnabled(on);
}

void TMainForm::CopyImageActionExecute() {
    if (auto* w = qobject_cast<TDXBaseDrawForm*>(ActiveChild())) w->CopyAScanImageClick();
    else if (!CopyBandWindow(true)) CopyActiveMap(true);
}

void TMainForm::CopyDataActionExecute() {
    if (auto* w = qobject_cast<TDXBaseDrawForm*>(ActiveChild())) w->CopyAScanDataClick();
    else if (!CopyBandWindow(false)) CopyActiveMap(false);
}
