/*
 * Swaps a record's ResultData for its envelope and back; the kept image and presentation count
 * only while shown_ is true.
 */
#include "core/tomography/TomogramEnvelope.h"

#include "core/tomography/CombinatDataCell.h"

namespace calderix {

bool TomogramEnvelopeView::Show(TCombinatDataCell& rec, const std::string& libraryPath, std::string* error) {
    if (shown_) return true;
    // Copied before the envelope replaces it, and stored in image_ only on success.
    std::vector<double> image = rec.ResultData;
    if (!rec.ApplyEnvelope(libraryPath, error)) return false;
    image_ = std::move(image);
    presentation_ = rec.Config ? rec.Config->GEN_SIGNAL_TYPE : 0;
    if (rec.Config) rec.Config->GEN_SIGNAL_TYPE = 3;
    shown_ = true;
    return true;
}

void TomogramEnvelopeView::Hide(TCombinatDataCell& rec) {
    if (!shown_) return;
    // If the size has changed, the current data stays, but the presentation is still put back.
    if (image_.size() == rec.ResultData.size()) rec.ResultData = image_;
    if (rec.Config) rec.Config->GEN_SIGNAL_TYPE = presentation_;
    shown_ = false;
    image_.clear();
}

bool TomogramEnvelopeView::Refresh(TCombinatDataCell& rec, const std::string& libraryPath, std::string* error) {
    if (!shown_) return true;
    // The new image is the one to keep; its presentation stays the kept one.
    const std::uint8_t presentation = presentation_;
    // With shown_ still true, Show would return at once and leave the new image without its
    // envelope.
    shown_ = false;
    image_.clear();
    if (rec.Config) rec.Config->GEN_SIGNAL_TYPE = presentation;
    if (!Show(rec, libraryPath, error)) return false;
    // Without a Config, Show has just stored 0 here.
    presentation_ = presentation;
    return true;
}

void TomogramEnvelopeView::Forget() {
    shown_ = false;
    image_.clear();
}

}  // namespace calderix
