// The list of what plugs into the frame: every kind of document, in the
// order of the frame's record tool buttons, and the frame's tools that are no
// kind of record. A new kind adds its row here (its folder holds the rest).
#include "gui/common/DocumentKinds.h"

#include "gui/ascan/AScanDocumentKind.h"
#include "gui/band/BandDocumentKind.h"
#include "gui/config/ConfigDocumentKind.h"
#include "gui/device/FlashMarkupTool.h"
#include "gui/map/MapDocumentKind.h"
#include "gui/plugins/PluginFailureMessages.h"
#include "gui/tomography/ArrayDocumentKinds.h"
#include "gui/velocity/VelocityTools.h"
#if defined(CALDERIX_HAVE_VOLUME)
#include "gui/volume/VolumeDocumentKind.h"
#endif

const std::vector<DocumentKind>& DocumentKinds() {
    static const std::vector<DocumentKind> kinds = [] {
        std::vector<DocumentKind> k;
        k.push_back(ConfigDocumentKind());
        k.push_back(AScanDocumentKind());
        k.push_back(BandDocumentKind());
        k.push_back(MapDocumentKind());
        k.push_back(ArraySourceDocumentKind());
        k.push_back(TomogramDocumentKind());
#if defined(CALDERIX_HAVE_VOLUME)
        k.push_back(VolumeDocumentKind());
#endif
        return k;
    }();
    return kinds;
}

const std::vector<FrameTool>& FrameTools() {
    static const std::vector<FrameTool> tools = {FlashMarkupFrameTool(), VelocityFrameTool(), PluginFailureFrameTool()};
    return tools;
}
