/*
 * Grows a grid's volume by one acquisition per round, split in two by the window's completion
 * signal. AcquireAt picks the manifest, notes the position in pending_ and asks the window to
 * acquire; Completed takes the position back, saves the data and the manifest, and rebuilds the
 * volume. A completion that finds nothing pending is an ordinary acquisition and is left alone.
 * sources_ and records_ run in parallel, index for index, and belong to the grid named by
 * manifest_, so UseManifest replaces all three together.
 */
#include "gui/volume/VolumeGridSession.h"

#include <QDir>
#include <QFileInfo>

#include "core/tomography/CombinatDataCell.h"
#include "core/volume/VolumeManifest.h"
#include "gui/common/Dialogs.h"
#include "gui/common/ReadProblem.h"
#include "gui/tomography/CombinatControlForm.h"
#include "gui/volume/AcquireAtPositionForm.h"
#include "gui/volume/VolumeForm.h"
#include "gui/volume/VolumeTexts.h"
#include "gui/volume/VolumeWindows.h"

using namespace calderix;

VolumeGridSession::VolumeGridSession(TCombinatControlForm& window, DocumentHost& host)
    : QObject(&window), window_(window), host_(host) {
    setObjectName("VolumeGridSession");
    connect(&window_, &TCombinatControlForm::AcquisitionCompleted, this, [this] { Completed(); });
}

VolumeGridSession* VolumeGridSession::Of(TCombinatControlForm& window, DocumentHost& host) {
    // The name set in the constructor is the key of this search, so a second call for the same
    // window finds the first session.
    if (auto* s = window.findChild<VolumeGridSession*>("VolumeGridSession", Qt::FindDirectChildrenOnly)) return s;
    return new VolumeGridSession(window, host);
}

void VolumeGridSession::AcquireAtPositionClick() {
    if (pending_ || window_.Reconstructing()) return;
    TAcquireAtPositionForm form(&window_, host_.Shared().dialogs);
    form.SetChoice(nextX_, nextY_, manifest_);
    if (host_.Shared().dialogs->Exec(&form) != QDialog::Accepted) return;
    AcquireAt(form.X(), form.Y(), form.Manifest());
}

bool VolumeGridSession::UseManifest(const QString& manifest) {
    const QString path = QFileInfo(manifest).absoluteFilePath();
    if (path == manifest_) return true;
    std::vector<VolumeSource> sources;
    // A manifest that does not exist yet is an empty grid; Completed writes the file with its
    // first acquisition.
    if (QFileInfo::exists(path)) {
        try {
            for (const VolumeAcquisition& a : ReadVolumeManifest(path.toStdString())) sources.push_back(a.source);
        } catch (const std::exception& e) {
            host_.Shared().dialogs->Error(&window_, VolumeText(kTextAcquireAtPositionCaption), ReadProblemMessage(e));
            return false;
        }
    }
    // Reached only after a successful read, so a manifest that cannot be read leaves the current
    // grid as it was.
    manifest_ = path;
    sources_ = std::move(sources);
    records_.assign(sources_.size(), nullptr);
    // Only the pointer is dropped: the former grid's window stays open, and the next build opens
    // another.
    volume_.clear();
    return true;
}

bool VolumeGridSession::AcquireAt(double x, double y, const QString& manifest) {
    if (pending_ || manifest.isEmpty() || !UseManifest(manifest)) return false;
    // Must be set before the acquisition starts, because Completed ignores a completion with
    // nothing pending.
    pending_ = VolumeSource{std::string(), x, y};
    // The next position the form offers: one footprint on along x.
    nextX_ = x + 2 * VolumeFootprintHalfWidth();
    nextY_ = y;
    window_.ReGetDataBitBtnClick();
    return true;
}

void VolumeGridSession::Completed() {
    if (!pending_) return;
    VolumeSource s = *pending_;
    // Cleared before anything is saved, so an error below leaves the session ready for another
    // position.
    pending_.reset();
    // The acquisition beside the manifest: <stem>_<n>.gtf, a name not yet taken.
    const QFileInfo info(manifest_);
    QString file;
    // With two sources and grid.csv the first name tried is grid_3.gtf, then grid_4.gtf if that is
    // taken.
    for (std::size_t n = sources_.size() + 1;; ++n) {
        file = info.absoluteDir().filePath(QString("%1_%2.gtf").arg(info.completeBaseName()).arg(n));
        if (!QFileInfo::exists(file)) break;
    }
    auto record = std::make_shared<TCombinatDataCell>();
    try {
        record->CopyFrom(*window_.Record());
        window_.Record()->SaveSourceFile(file.toStdString());
        s.file = file.toStdString();
        // The manifest is written from a copy of the list; a failed save therefore leaves sources_
        // and records_ unchanged and of equal length.
        std::vector<VolumeSource> sources = sources_;
        sources.push_back(s);
        SaveVolumeManifest(manifest_.toStdString(), sources);
        sources_ = std::move(sources);
        records_.push_back(std::move(record));
    } catch (const std::exception& e) {
        host_.Shared().dialogs->Error(&window_, VolumeText(kTextAcquireAtPositionCaption), ReadProblemMessage(e));
        return;
    }
    // The grid's volume, built again with every acquisition so far.
    std::vector<VolumeAcquisition> acquisitions;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        VolumeAcquisition a;
        a.source = sources_[i];
        a.record = records_[i];
        acquisitions.push_back(std::move(a));
    }
    if (!volume_) volume_ = NewVolumeWindow(host_);
    volume_->Build(std::move(acquisitions), VolumeBuildOptions{});
}
