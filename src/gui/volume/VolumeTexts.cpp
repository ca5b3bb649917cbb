/*
 * Resolves a text id in two steps: the language table is asked first, and an empty answer falls
 * through to the English wording in the switch. Nothing is kept between calls, so a caller that
 * stores the result must ask again after a change of language.
 */
#include "gui/volume/VolumeTexts.h"

#include "core/settings/Language.h"

QString VolumeText(int id) {
    // The ids of VolumeTextId run from 480 to 571 and fit the 16 bits of the cast.
    const std::string t = calderix::LangText(static_cast<std::uint16_t>(id));
    // Empty counts as missing, so a language file cannot blank a text out.
    if (!t.empty()) return QString::fromStdString(t);
    switch (id) {
        case kTextVolume: return "Volume";
        case kTextAmplitude: return "Amplitude";
        case kTextPlanAt: return "Plan at";
        case kTextSectionXZ: return "Section x-z at";
        case kTextSectionYZ: return "Section y-z at";
        case kTextAcquisitions: return "Acquisitions";
        case kTextVolumeTitle: return "Tomography volume";
        case kTextNewFromGrid: return "New volume from grid...";
        // Two texts in one, a short one before the bar and a longer one after it. The string is
        // returned whole, bar included.
        case kTextNewFromGridHint: return "New volume from grid|Build a volume from acquisitions at their probe positions";
        // Written in the form of a Qt file filter, with the pattern in parentheses; a translation
        // has to keep that part unchanged.
        case kTextVolumeFiles: return "Tomography volumes (*.vti)";
        case kTextVolumeButton: return "Volume";
        case kTextBuilding: return "Building the volume...";
        case kTextThreshold: return "3-D threshold";
        case kTextSlicesOnly: return "Slices only";
        case kTextReport: return "Report...";
        case kTextExportSegy: return "Export to SEG-Y...";
        case kTextSaveVolume: return "Save...";
        case kTextManifests: return "Grid manifests (*.csv)";
        case kTextAddAcquisitions: return "Add acquisition...";
        case kTextLoadManifest: return "Load manifest...";
        case kTextRemove: return "Remove";
        case kTextStep: return "Step, mm";
        case kTextDepth: return "Depth, mm (0: down to the back wall)";
        case kTextSaveManifest: return "Save manifest...";
        case kTextCancel: return "Cancel";
        case kTextNeedsOpenGl: return "The 3-D view needs OpenGL.";
        case kTextGridCaption: return "New volume from grid";
        case kTextWeighting: return "Coherence weighting";
        case kTextWeightingNone: return "None";
        case kTextWeightingSign: return "Sign coherence";
        case kTextWeightingPhase: return "Phase coherence";
        case kTextEnvelope: return "Envelope";
        case kTextAcquireAtPosition: return "Acquire at position...";
        case kTextAcquireAtPositionCaption: return "Acquire at position";
        case kTextProbeX: return "Probe centre x, mm";
        case kTextProbeY: return "Probe centre y, mm";
        case kTextGridManifest: return "Grid manifest";
        case kTextChoose: return "Choose...";
        case kTextAcquireAtPositionHint:
            return "Acquire the A-scans with the probe's centre at a position and add them to a grid's volume";
        // An id without a case gives a null string and no error, so a new id needs its English
        // text added above.
        default: return {};
    }
}
