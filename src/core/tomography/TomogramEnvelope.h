#pragma once
// The tomogram's envelope as a view that can be switched back: showing it
// keeps the picture as it was reconstructed (its values and presentation) and
// puts the envelope in its place; hiding it puts the picture back, bit for
// bit. A new reconstruction while the envelope is shown takes its envelope
// in turn.
#include <cstdint>
#include <string>
#include <vector>

namespace calderix {

class TCombinatDataCell;

class TomogramEnvelopeView {
public:
    bool Shown() const { return shown_; }
    // Keeps the record's image and presentation and puts the envelope of the
    // image (through the 2-D envelope library) in its place, presentation 3.
    // False, with the record as it was, when the library cannot be used.
    bool Show(TCombinatDataCell& rec, const std::string& libraryPath, std::string* error = nullptr);
    // Puts the kept image and presentation back.
    void Hide(TCombinatDataCell& rec);
    // The record has a new image (a reconstruction): it becomes the one
    // kept, and its envelope is shown when the view is on.
    bool Refresh(TCombinatDataCell& rec, const std::string& libraryPath, std::string* error = nullptr);
    // The kept image no longer belongs to the record (another record loaded).
    void Forget();

private:
    bool shown_ = false;
    std::vector<double> image_;
    std::uint8_t presentation_ = 0;
};

}  // namespace calderix
