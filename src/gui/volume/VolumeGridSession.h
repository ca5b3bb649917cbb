#pragma once
// A grid built in the combination window one acquisition at a time:
// "Acquire at position..." asks where the probe's centre stands and which
// grid (manifest) the acquisition joins, acquires, saves the acquisition
// beside the manifest, adds its line to the manifest (the one the command
// line reads) and builds the grid's volume again in its window, so the
// volume grows as the probe walks over the slab.
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "core/volume/TomographyVolume.h"
#include "gui/common/DocumentKinds.h"

class TCombinatControlForm;
class TVolumeForm;

class VolumeGridSession : public QObject {
    Q_OBJECT
public:
    // The session of a live combination window, made on first use (a child of the window).
    static VolumeGridSession* Of(TCombinatControlForm& window, DocumentHost& host);

    // The dialog, then the acquisition at the position chosen.
    void AcquireAtPositionClick();
    // Acquires at (x, y) mm into the grid of `manifest` (read first when it
    // is another grid that exists already).
    bool AcquireAt(double x, double y, const QString& manifest);

    const QString& Manifest() const { return manifest_; }
    const std::vector<calderix::VolumeSource>& Sources() const { return sources_; }
    TVolumeForm* VolumeWindow() const { return volume_; }
    bool Pending() const { return pending_.has_value(); }

private:
    VolumeGridSession(TCombinatControlForm& window, DocumentHost& host);
    void Completed();
    bool UseManifest(const QString& manifest);

    TCombinatControlForm& window_;
    DocumentHost& host_;
    QString manifest_;
    std::vector<calderix::VolumeSource> sources_;
    // The records of the acquisitions made in this session (null for those read from the manifest).
    std::vector<std::shared_ptr<const calderix::TCombinatDataCell>> records_;
    std::optional<calderix::VolumeSource> pending_;
    QPointer<TVolumeForm> volume_;
    double nextX_ = 0, nextY_ = 0;
};
