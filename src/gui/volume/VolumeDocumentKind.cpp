// The volume as a kind of document of the main window: .vti files in File >
// Open, File > New volume from grid, and "Volume" in the combination window.
#include <QAction>
#include <algorithm>
#include <QMdiArea>
#include <QMenu>

#include "core/tomography/CombinatDataCell.h"
#include "core/volume/VolumeFile.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DocumentKinds.h"
#include "gui/volume/VolumeDocumentKind.h"
#include "gui/common/ReadProblem.h"
#include "gui/volume/NewVolumeGridForm.h"
#include "gui/volume/VolumeForm.h"
#include "gui/volume/VolumeGridSession.h"
#include "gui/volume/VolumeTexts.h"
#include "gui/volume/VolumeWindows.h"

using namespace calderix;

// The window goes to the host before it is sized, because mdiArea() returns null until the window
// sits in an MDI area. Without an area it keeps its own size.
TVolumeForm* NewVolumeWindow(DocumentHost& host) {
    auto* w = new TVolumeForm(host.Shared(), host.Scheme());
    host.AddWindow(w);
    // As large as its usual size, but within the frame's area.
    if (QMdiArea* area = w->mdiArea()) {
        const QSize room = area->viewport()->size();
        // std::min can only shrink: a window of 1100 x 760 in a viewport of 900 x 800 becomes 900
        // x 760.
        w->resize(std::min(w->width(), room.width()), std::min(w->height(), room.height()));
    }
    return w;
}

namespace {

TVolumeForm* NewWindow(DocumentHost& host) { return NewVolumeWindow(host); }

bool OpenVolume(const QString& path, DocumentHost& host) {
    TomographyVolume v;
    try {
        // The file is read before a window is made, so a failed read shows its message and leaves
        // no empty window behind.
        v = LoadVolumeFile(path.toStdString());
    } catch (const std::exception& e) {
        host.Shared().dialogs->Error(host.DialogParent(), "File read error", ReadProblemMessage(e));
        return false;
    }
    NewWindow(host)->SetVolume(std::move(v), path);
    return true;
}

void NewVolumeFromGrid(DocumentHost& host) {
    TNewVolumeGridForm form(host.DialogParent(), host.Shared().dialogs);
    if (host.Shared().dialogs->Exec(&form) != QDialog::Accepted) return;
    std::vector<VolumeAcquisition> acq;
    // The form is a local that outlives its dialog, so its entries can still be read here. If it
    // delivers no acquisitions, the command ends before a window is made.
    if (!form.Acquisitions(acq)) return;
    NewWindow(host)->Build(std::move(acq), form.Options());
}

void LabelNewFromGrid(QAction* a) {
    a->setText(VolumeText(kTextNewFromGrid));
    // Everything after the first '|' becomes the status tip: "short|long" gives "long", and a hint
    // without a bar gives an empty tip.
    a->setStatusTip(VolumeText(kTextNewFromGridHint).section('|', 1));
}

}  // namespace

DocumentKind VolumeDocumentKind() {
    DocumentKind k;
    k.name = "volume";
    k.extension = "vti";
    k.filterText = [](bool) { return VolumeText(kTextVolumeFiles); };
    k.open = &OpenVolume;
    k.addFileCommands = [](QMenu* menu, DocumentHost& host) {
        QAction* a = menu->addAction(QString());
        // The object name is the key by which relabel finds this action again, so both places must
        // use the same string.
        a->setObjectName("NewVolumeFromGridItem");
        LabelNewFromGrid(a);
        // The menu is the connection's context, so the connection ends with it. The host is
        // captured by reference and must live as long as the menu can trigger the action.
        QObject::connect(a, &QAction::triggered, menu, [&host] { NewVolumeFromGrid(host); });
    };
    k.relabel = [](QWidget* frame) {
        if (auto* a = frame->findChild<QAction*>("NewVolumeFromGridItem")) LabelNewFromGrid(a);
    };
    k.acquisitionButtonName = "VolumeBitBtn";
    k.acquisitionButtonText = [] { return VolumeText(kTextVolumeButton); };
    k.openFromAcquisition = [](const TCombinatDataCell& record, const QString& fileName, DocumentHost& host) {
        // The window's own copy, with the parameters the combination window has now.
        auto copy = std::make_shared<TCombinatDataCell>();
        copy->CopyFrom(record);
        VolumeAcquisition a;
        a.record = std::move(copy);
        a.source.file = fileName.toStdString();
        NewWindow(host)->Build({std::move(a)}, VolumeBuildOptions{});
    };
    k.liveAcquisitionButtonName = "AcquireAtPositionBitBtn";
    k.liveAcquisitionButtonText = [] { return VolumeText(kTextAcquireAtPosition); };
    k.liveAcquisitionCommand = [](TCombinatControlForm& window, DocumentHost& host) {
        VolumeGridSession::Of(window, host)->AcquireAtPositionClick();
    };
    return k;
}
