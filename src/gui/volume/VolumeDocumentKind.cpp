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
#include "gui/common/ReadProblem.h"
#include "gui/volume/NewVolumeGridForm.h"
#include "gui/volume/VolumeForm.h"
#include "gui/volume/VolumeTexts.h"

using namespace calderix;

namespace {

TVolumeForm* NewWindow(const DocumentKindContext& c) {
    auto* w = new TVolumeForm(c.shared, c.scheme);
    if (c.area) {
        c.area->addSubWindow(w);
        // As large as its usual size, but within the frame's area.
        const QSize room = c.area->viewport()->size();
        w->resize(std::min(w->width(), room.width()), std::min(w->height(), room.height()));
        w->show();
        c.area->setActiveSubWindow(w);
    } else {
        w->show();
    }
    return w;
}

bool OpenVolume(const QString& path, const DocumentKindContext& c) {
    TomographyVolume v;
    try {
        v = LoadVolumeFile(path.toStdString());
    } catch (const std::exception& e) {
        c.shared.dialogs->Error(c.parent, "File read error", ReadProblemText(e));
        return false;
    }
    NewWindow(c)->SetVolume(std::move(v), path);
    return true;
}

void NewVolumeFromGrid(const DocumentKindContext& c) {
    TNewVolumeGridForm form(c.parent, c.shared.dialogs);
    if (c.shared.dialogs->Exec(&form) != QDialog::Accepted) return;
    std::vector<VolumeAcquisition> acq;
    if (!form.Acquisitions(acq)) return;
    NewWindow(c)->Build(std::move(acq), form.Options());
}

void LabelNewFromGrid(QAction* a) {
    a->setText(VolumeText(kTextNewFromGrid));
    a->setStatusTip(VolumeText(kTextNewFromGridHint).section('|', 1));
}

}  // namespace

DocumentKind VolumeDocumentKind() {
    DocumentKind k;
    k.extension = "vti";
    k.filterText = [] { return VolumeText(kTextVolumeFiles); };
    k.open = &OpenVolume;
    k.addFileCommands = [](QMenu* menu, std::function<DocumentKindContext()> context) {
        QAction* a = menu->addAction(QString());
        a->setObjectName("NewVolumeFromGridItem");
        LabelNewFromGrid(a);
        QObject::connect(a, &QAction::triggered, menu, [context] { NewVolumeFromGrid(context()); });
    };
    k.relabelFileCommands = [](QMenu* menu) {
        if (auto* a = menu->findChild<QAction*>("NewVolumeFromGridItem")) LabelNewFromGrid(a);
    };
    k.acquisitionButtonName = "VolumeBitBtn";
    k.acquisitionButtonText = [] { return VolumeText(kTextVolumeButton); };
    k.openFromAcquisition = [](const TCombinatDataCell& record, const QString& fileName, const DocumentKindContext& c) {
        // The window's own copy, with the parameters the combination window has now.
        auto copy = std::make_shared<TCombinatDataCell>();
        copy->CopyFrom(record);
        VolumeAcquisition a;
        a.record = std::move(copy);
        a.source.file = fileName.toStdString();
        NewWindow(c)->Build({std::move(a)}, VolumeBuildOptions{});
    };
    return k;
}
