#pragma once
// The note in a document window's status bar that its record is filtered.
#include <QLabel>
#include <QStatusBar>
#include <string>
#include <vector>

#include "core/plugins/PluginFolder.h"
#include "gui/common/StatusPanel.h"

// Shows (or hides, for a record without filters) the note at the right end
// of `bar`; the label is made on first use.
inline void ShowFilterStatus(QStatusBar* bar, const std::vector<std::string>& fileNames) {
    auto* label = bar->findChild<QLabel*>("FilterStatusLabel");
    const QString text = QString::fromStdString(calderix::FilteredStatusText(fileNames));
    if (!label) {
        if (text.isEmpty()) return;
        label = new StatusPanel(bar, "FilterStatusLabel", 0);
        label->setStyleSheet("color: #0000a0;");
        bar->addPermanentWidget(label);
    }
    label->setText(text);
    label->setToolTip(text);
    label->setVisible(!text.isEmpty());
}
