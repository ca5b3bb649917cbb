// The frame's command states: Save, the exports and the copies follow the
// active window; the instrument's tool buttons follow the connection and the
// windows this version has; the status bar says whether an instrument is
// connected, and Reconnect runs the detection again. Switching the language
// relabels the open windows too.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <algorithm>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "core/common/Commands.h"
#include "core/device/PetravoxUSB.h"
#include "core/settings/Language.h"
#include "gui/common/DocumentKinds.h"
#include "gui/common/DocumentWindow.h"
#include "gui/common/Icons.h"
#include "gui/common/LangActions.h"
#include "gui/app/MainForm.h"
#include "gui/common/ReportingWindow.h"
#include "gui/ascan/DXBaseDrawForm.h"
#include "gui/band/BandControlForm.h"
#include "gui/device/FlashMarkupForm.h"
#include "gui/map/MapControlForm.h"
#include "gui/tomography/CombinatControlForm.h"

using namespace calderix;

namespace {

QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }

const char* const kInstrumentTitle = "&Instrument";
const char* const kReconnectText = "Reconnect instrument";
const char* const kReconnectHint = "Reconnect|Look for the instrument again without restarting the program";

// Status-bar texts of the connection.
QString ConnectedText() { return LangOr(383, "Instrument connected"); }
QString NotConnectedText() { return LangOr(384, "No instrument"); }
QString GoneText() { return LangOr(385, "The instrument stopped answering and is treated as unplugged."); }

void SetActionHint(QAction* a, const QString& hint) {
    const auto [tip, status] = SplitHint(hint);
    a->setToolTip(tip);
    a->setStatusTip(status);
}

}  // namespace

DocumentWindow* AsDocumentWindow(QMdiSubWindow* window) { return dynamic_cast<DocumentWindow*>(window); }

calderix::DocumentCommands CommandsOf(const QMdiSubWindow* window) {
    if (const auto* d = dynamic_cast<const DocumentWindow*>(window)) return d->Commands();
    return {};
}

// The Instrument menu: what the instrument's tool buttons offer, for the
// keyboard too. The record menus are the tool buttons' own drop-downs, so
// both show the same entries; the other entries follow their buttons' state.
void TMainForm::BuildInstrumentMenu(QAction* reconnect) {
    Instrument1 = new QMenu(kInstrumentTitle, this);
    Instrument1->setObjectName("Instrument1");
    menuBar()->insertMenu(windowMenu_->menuAction(), Instrument1);
    const struct {
        QToolButton* button;
        const char* title;
    } records[] = {{ConfigsToolButton, "Configurations"},
                   {AScansToolButton, "A-scans"},
                   {BandsToolButton, "Bands"},
                   {MapsToolButton, "Maps"}};
    for (const auto& r : records) {
        r.button->menu()->setTitle(r.title);
        Instrument1->addMenu(r.button->menu());
    }
    Instrument1->addSeparator();
    auto* array = Instrument1->addAction("Array acquisition");
    array->setObjectName("ArrayAcquisitionItem");
    array->setCheckable(true);
    connect(array, &QAction::triggered, this, [this] {
        ArrayCombinatoreToolButton->setChecked(!ArrayCombinatoreToolButton->isChecked());
        ArrayCombinatoreToolButtonClick();
    });
    auto* flash = Instrument1->addAction("Flash memory markup");
    flash->setObjectName("FlashMarkupItem");
    flash->setCheckable(true);
    connect(flash, &QAction::triggered, this, [this] { FlashMarkupExecute(); });
    Instrument1->addMenu(ApplyConfigsToolButton->menu())->setText("Apply configurations");
    Instrument1->addSeparator();
    MakeItem("ReconnectItem", reconnect, Instrument1);
    connect(Instrument1, &QMenu::aboutToShow, this, [this, array, flash] {
        for (QToolButton* b : {ConfigsToolButton, AScansToolButton, BandsToolButton, MapsToolButton, ApplyConfigsToolButton})
            b->menu()->menuAction()->setEnabled(b->isEnabled());
        array->setEnabled(ArrayCombinatoreToolButton->isEnabled());
        array->setChecked(ArrayCombinatoreToolButton->isChecked());
        flash->setEnabled(FlashMarkupToolButton->isEnabled());
        flash->setChecked(FlashMarkupToolButton->isChecked());
    });
}

// Qt words its standard Cancel button in English: every dialog of the program
// takes the language's word as it is shown.
class DialogButtonTexts : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched)) SetCancelTexts(dialog);
        return false;
    }
};

void SetCancelTexts(QWidget* root) {
    const QString cancel = LangOr(386, "Cancel");
    for (QDialogButtonBox* box : root->findChildren<QDialogButtonBox*>())
        if (QPushButton* b = box->button(QDialogButtonBox::Cancel)) b->setText(cancel);
}

void TMainForm::BuildInstrumentCommands() {
    qApp->installEventFilter(new DialogButtonTexts(this));
    auto* reconnect = MakeAction("ReconnectAction", kReconnectText, kReconnectHint);
    reconnect->setIcon(Icons::Reconnect());
    connect(reconnect, &QAction::triggered, this, &TMainForm::ReconnectExecute);
    BuildInstrumentMenu(reconnect);
    toolBar_->addSeparator();
    toolBar_->addAction(reconnect);
    if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(reconnect))) b->setObjectName("ReconnectToolButton");

    deviceStatus_ = new QLabel(this);
    deviceStatus_->setObjectName("DeviceStatusLabel");
    deviceStatus_->setContentsMargins(6, 0, 6, 0);
    statusBar()->addPermanentWidget(deviceStatus_);

    // Built-in hints of the tool buttons, replaced by the language's texts.
    for (QAction* a : toolBar_->actions())
        if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a)))
            if (b->toolTip().isEmpty() && !b->text().isEmpty()) b->setToolTip(b->text());

    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateCommands);
    connect(File1, &QMenu::aboutToShow, this, &TMainForm::UpdateCommands);
    UpdateCommands();
}

// What the active window serves: a DocumentWindow says so itself; the band,
// map and combination windows are served by the frame's own handlers.
static DocumentCommands ServedBy(QMdiSubWindow* w) {
    if (!w || dynamic_cast<const DocumentWindow*>(w)) return CommandsOf(w);
    DocumentCommands c;
    if (qobject_cast<TBandControlForm*>(w) || qobject_cast<TMapControlForm*>(w)) {
        c.save = c.exportSegy = c.exportBinary = true;
        c.copyImage = c.copyData = true;
    } else if (qobject_cast<TCombinatControlForm*>(w)) {
        c.save = true;
    }
    return c;
}

void TMainForm::UpdateCommands() {
    QMdiSubWindow* active = ActiveChild();
    // An A-scan window serves the commands once it holds samples: follow its redraws.
    if (auto* ascan = qobject_cast<TDXBaseDrawForm*>(active))
        connect(ascan, &TDXBaseDrawForm::Redrawn, this, &TMainForm::UpdateCommands, Qt::UniqueConnection);
    const DocumentCommands served = ServedBy(active);
    const FrameCommandStates s = FrameCommandStatesFor(active ? &served : nullptr);
    FileSave1->setEnabled(s.save);
    FileSaveAs1->setEnabled(s.save);
    FileClose1->setEnabled(active != nullptr);
    ExportToSEGY->setEnabled(s.exportSegy);
    ExporttoBinary->setEnabled(s.exportBinary);
    ExporttoBinaryReversed->setEnabled(s.exportBinary);
    ExportToExcelCSV->setEnabled(s.exportCsv);
    ExportData->setEnabled(s.exportMenu);
    CopyImageAction->setEnabled(s.copyImage);
    CopyDataAction->setEnabled(s.copyData);
    CopyToolButton->setEnabled(s.copyButton);
    const auto* reporting = dynamic_cast<const ReportingWindow*>(active);
    const bool report = reporting && reporting->CanReport();
    FilePrint1->setEnabled(report);
    FilePrintPreview1->setEnabled(report);
}

void TMainForm::UpdateConnectionStatus() {
    if (!deviceStatus_) return;
    deviceStatus_->setText(DevicePresent() ? ConnectedText() : NotConnectedText());
}

void TMainForm::ReconnectExecute() {
    if (!link_) return;
    // An open markup editor belongs to the old connection: it closes without writing.
    CloseFlashMarkupUnwritten();
    link_->Disconnect();
    RefreshDevice();
    statusBar()->showMessage(DevicePresent() ? ConnectedText() : NotConnectedText(), 5000);
}

bool TMainForm::CheckInstrumentAfter(std::uint8_t result) {
    if (!link_) return false;
    if (result == DeviceDone && link_->DevicePresent()) return true;
    // A failed transfer: ask the instrument whether it is still there.
    if (!link_->DevicePresent() || link_->USBStatus() == 0) {
        InstrumentLost();
        statusBar()->showMessage(GoneText());
        dialogs_->Error(this, kUsbErrorCaption, GoneText());
        return false;
    }
    return result == DeviceDone;
}

void TMainForm::FollowLinkAfter(std::uint8_t result) {
    if (!link_ || result != DeviceTransportFailure) return;
    // The download has said what failed; here only the connection state
    // follows the link when the instrument has gone.
    if (link_->DevicePresent() && link_->USBStatus() != 0) return;
    InstrumentLost();
    statusBar()->showMessage(GoneText());
}

// The shell's texts that came after the numbered table of the frame: each
// keeps its English words when the language file is older than it.
void TMainForm::ApplyShellTexts() {
    recentMenu_->setTitle(LangOr(380, "Recent files"));
    Instrument1->setTitle(LangOr(387, kInstrumentTitle));
    Instrument1->menuAction()->setStatusTip(SplitHint(LangOr(45, "Instrument|Commands of the connected instrument")).second);
    const struct {
        QToolButton* button;
        int text;
    } records[] = {{ConfigsToolButton, 77}, {AScansToolButton, 78}, {BandsToolButton, 79}, {MapsToolButton, 80}};
    for (const auto& r : records)
        if (!L(r.text).isEmpty()) r.button->menu()->setTitle(L(r.text));
    if (auto* a = findChild<QAction*>("ArrayAcquisitionItem")) a->setText(LangOr(402, "Array acquisition"));
    if (auto* a = findChild<QAction*>("FlashMarkupItem"); a && !L(84).isEmpty()) a->setText(L(84));
    ApplyConfigsToolButton->menu()->setTitle(LangOr(403, "Apply configurations"));
    for (const auto& k : DocumentKinds())
        if (k.relabelFileCommands) k.relabelFileCommands(File1);
    if (auto* reconnect = findChild<QAction*>("ReconnectAction")) {
        reconnect->setText(LangOr(381, kReconnectText));
        SetActionHint(reconnect, LangOr(382, kReconnectHint));
    }
    UpdateConnectionStatus();
}

// Every open window takes the new language's texts: a window offers an
// invokable ApplyLanguage() for that.
void TMainForm::RelabelWindows() {
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (w->metaObject()->indexOfMethod("ApplyLanguage()") >= 0) QMetaObject::invokeMethod(w, "ApplyLanguage");
        RelabelLanguageActions(w);
    }
    if (directory_ && DevicePresent()) FillRecordMenus();
}

void TMainForm::CascadeWindows() {
    const QRect area = mdiArea_->viewport()->rect();
    int offset = 0;
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (w->isMinimized() || !w->isVisible()) continue;
        if (w->isMaximized()) w->showNormal();
        const int step = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w) + 4;
        if (offset + 100 > area.width() || offset + 100 > area.height()) offset = 0;
        const QSize size(std::min(w->width(), area.width() - offset), std::min(w->height(), area.height() - offset));
        w->setGeometry(offset, offset, size.width(), size.height());
        w->raise();
        offset += step;
    }
    if (QMdiSubWindow* active = mdiArea_->activeSubWindow()) active->raise();
}
