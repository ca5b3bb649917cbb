#include "gui/common/DocumentKinds.h"

#include <QFileInfo>

#if defined(CALDERIX_HAVE_VOLUME)
DocumentKind VolumeDocumentKind();  // gui/volume
#endif

const std::vector<DocumentKind>& DocumentKinds() {
    static const std::vector<DocumentKind> kinds = [] {
        std::vector<DocumentKind> k;
#if defined(CALDERIX_HAVE_VOLUME)
        k.push_back(VolumeDocumentKind());
#endif
        return k;
    }();
    return kinds;
}

const DocumentKind* DocumentKindOfPath(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty()) return nullptr;
    for (const auto& k : DocumentKinds())
        if (k.extension == ext) return &k;
    return nullptr;
}
