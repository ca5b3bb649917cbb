// Array sources (.gtf) and tomograms (.rtf) in combination windows, and the
// live acquisition's tool button and Instrument menu entry.
#include "gui/tomography/ArrayDocumentKinds.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/settings/Language.h"
#include "core/tomography/CombinatDataCell.h"
#include "core/tomography/CombinatWindow.h"
#include "gui/common/Dialogs.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/common/ReadProblem.h"
#include "gui/tomography/ArrayAcquisition.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/tomography/TomogramReportFillPaperForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

void FileProblem(DocumentHost& host, const QString& path, const std::exception& e) {
    host.Shared().dialogs->Error(host.DialogParent(), "File read error",
                                 ReadProblemMessage(e, ReadOutcome::NothingOpened, path));
}

// Reads into a scratch record first, so a file that fails to load opens no window. The window then
// takes the samples through SetCombination, while `scratch` is still alive.
bool OpenSourceFile(const QString& path, DocumentHost& host) {
    const std::string file = path.toStdString();
    TCombinatDataCell scratch;
    scratch.CreateAScans();
    scratch.EnsureConfig(nullptr);
    try {
        // A nonzero code and a short file are turned into exceptions, so they reach the user
        // through the same message as a read that throws.
        if (scratch.LoadSourceFile(file) != 0) throw std::runtime_error("its configuration cannot be read");
        if (!SourceFileComplete(file))
            throw std::runtime_error("it ends before the last of its 631 A-scans (the file is incomplete)");
    } catch (const std::exception& e) {
        FileProblem(host, path, e);
        return false;
    }
    // Values the window cannot take are named with their lines, not changed unseen.
    const std::string note = WindowParameterNote(scratch, file);
    auto* w = new TFileCombinatControlForm(host.Shared());
    // Set before SetCombination, which ends in UpdateCaption: the source window writes this name
    // into its title there.
    w->FileName = path;
    host.AddWindow(w);
    w->SetCombination(&scratch, host.Scheme());
    w->RefreshWindow();
    // Shown after the window has been added and drawn, so the user reads the note with the opened
    // file in view.
    if (!note.empty()) host.Shared().dialogs->Error(host.DialogParent(), "Open", QString::fromStdString(note));
    return true;
}

// Here the window itself reads the file, so it exists before the read and has to be deleted by
// hand when that fails. It joins the frame only after a successful read.
bool OpenTomogramFile(const QString& path, DocumentHost& host) {
    TCombinatDataCell scratch;
    scratch.CreateAScans();
    scratch.EnsureConfig(nullptr);
    auto* w = new TFileTomoResultForm(host.Shared());
    w->FileName = path;
    // The blank scratch record serves to hand over the colour scheme, without which DrawTomogram
    // returns at once; LoadResult replaces the record afterwards.
    w->SetCombination(&scratch, host.Scheme());
    try {
        w->LoadResult(path);
    } catch (const std::exception& e) {
        delete w;
        FileProblem(host, path, e);
        return false;
    }
    host.AddWindow(w);
    w->DrawTomogram();
    return true;
}

// The live acquisition: its tool button and the Instrument menu's "Array acquisition".
void AddAcquisitionCommands(DocumentHost& host, InstrumentPhase phase, const InstrumentPlace& place) {
    // The hook is called with a phase, and this kind adds its tools in the Acquisition phase
    // alone.
    if (phase != InstrumentPhase::Acquisition) return;
    QToolButton* b =
        AddInstrumentButton(place, "ArrayCombinatoreToolButton", Icons::ArrayCombinatore(), "Array", ToolWindow::Array);
    auto* acquisition = new ArrayAcquisition(host, b);
    auto* item = new QAction("Array acquisition", place.menu);
    item->setObjectName("ArrayAcquisitionItem");
    item->setCheckable(true);
    place.menu->insertAction(place.menuBefore, item);
    QObject::connect(item, &QAction::triggered, b, [b, acquisition] {
        // The click handler expects the button as a user's click leaves it, already toggled. The
        // menu entry therefore flips the check mark first; the handler corrects it when no window
        // opens.
        b->setChecked(!b->isChecked());
        acquisition->ArrayCombinatoreToolButtonClick();
    });
    // The entry copies the button's state just before the menu shows, so the two agree even when
    // closing the window released the button.
    QObject::connect(place.menu, &QMenu::aboutToShow, b, [b, item] {
        item->setEnabled(b->isEnabled());
        item->setChecked(b->isChecked());
    });
}

void RelabelAcquisitionCommands(QWidget* frame) {
    SetLangHint(frame->findChild<QToolButton*>("ArrayCombinatoreToolButton"), 162);
    if (auto* a = frame->findChild<QAction*>("ArrayAcquisitionItem")) a->setText(LangOr(402, "Array acquisition"));
}

}  // namespace

// Null when the shared forms hold no form of that name; PrepareReport tests for it.
TTomogramReportFillPaperForm* TomogramReportOf(const SharedForms& shared) {
    return shared.Find<TTomogramReportFillPaperForm>("TomogramReportFillPaperForm");
}

// The hooks for the report form, the instrument tools and their relabelling sit on this row and
// not on the tomogram's, so they are set up once.
DocumentKind ArraySourceDocumentKind() {
    DocumentKind k;
    k.name = "source";
    k.fileKind = FileKind::ArraySource;
    k.extension = "gtf";
    // Without a language file the open dialog offers only the first four kinds.
    k.filterText = [](bool withLanguage) { return withLanguage ? L(163) + "(*.gtf)" : QString(); };
    k.open = &OpenSourceFile;
    k.makeSharedForms = [](const SharedForms& s) {
        MakeReportForm<TTomogramReportFillPaperForm>(s);
    };
    k.addInstrumentTools = &AddAcquisitionCommands;
    k.relabel = &RelabelAcquisitionCommands;
    return k;
}

DocumentKind TomogramDocumentKind() {
    DocumentKind k;
    k.name = "tomogram";
    k.fileKind = FileKind::Tomogram;
    k.extension = "rtf";
    // As with the source kind, the empty text without a language file keeps this entry out of the
    // open dialog.
    k.filterText = [](bool withLanguage) { return withLanguage ? L(192) + "(*.rtf)" : QString(); };
    k.open = &OpenTomogramFile;
    return k;
}
