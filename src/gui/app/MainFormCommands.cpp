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

// The record tool buttons of the kinds the instrument stores, their commands
// and the Instrument menu; then the kinds' and tools' own instrument commands:
// those of an acquisition, those that write to the instrument.
void TMainForm::BuildInstrumentTools() {
    Instrument1 = new QMenu(kInstrumentTitle, this);
    Instrument1->setObjectName("Instrument1");
    menuBar()->insertMenu(windowMenu_->menuAction(), Instrument1);
    for (const DocumentKind& k : DocumentKinds()) {
        if (!k.records) continue;
        const InstrumentRecords& r = *k.records;
        RecordButton b;
        b.kind = &k;
        b.button = MakeToolButton(r.buttonName, nullptr, r.menuName, QToolButton::MenuButtonPopup);
        b.button->setIcon(r.icon());
        b.button->setText(r.buttonText);
        b.button->setCheckable(true);
        b.command = MakeAction(r.commandName, r.menuTitle);
        b.button->menu()->setTitle(r.menuTitle);
        Instrument1->addMenu(b.button->menu());
        recordButtons_.push_back(std::move(b));
    }
    for (RecordButton& b : recordButtons_) {
        const auto click = b.kind->records->click;
        connect(b.button, &QToolButton::clicked, this, [this, click] { click(*this); });
        connect(b.command, &QAction::triggered, this, [this, click] { click(*this); });
    }
    toolBar_->addSeparator();
    Instrument1->addSeparator();
    for (const InstrumentPhase phase : {InstrumentPhase::Acquisition, InstrumentPhase::Writing}) {
        if (phase == InstrumentPhase::Writing) toolBar_->addSeparator();
        InstrumentPlace place{toolBar_, Instrument1, nullptr};
        const auto before = Instrument1->actions().size();
        for (const FrameTool& t : FrameTools())
            if (t.addInstrumentTools) t.addInstrumentTools(*this, phase, place);
        // The kinds' entries come before the tools' in the menu (the tool
        // bar has the tools first).
        if (const auto after = Instrument1->actions(); after.size() > before) place.menuBefore = after[before];
        for (const DocumentKind& k : DocumentKinds())
            if (k.addInstrumentTools) k.addInstrumentTools(*this, phase, place);
    }
    connect(Instrument1, &QMenu::aboutToShow, this, [this] {
        for (const RecordButton& b : recordButtons_) b.button->menu()->menuAction()->setEnabled(b.button->isEnabled());
    });
    instrumentCommands_.clear();
    for (QObject* o : toolBar_->findChildren<QObject*>())
        if (InstrumentCommandTool(o)) instrumentCommands_ << o;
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
    Instrument1->addSeparator();
    MakeItem("ReconnectItem", reconnect, Instrument1);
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

void TMainForm::UpdateCommands() {
    QMdiSubWindow* active = ActiveChild();
    const DocumentCommands served = CommandsOf(active);
    const FrameCommandStates s = FrameCommandStatesFor(active ? &served : nullptr);
    FileSave1->setEnabled(s.save);
    FileSaveAs1->setEnabled(s.saveAs);
    FileClose1->setEnabled(active != nullptr);
    ExportToSEGY->setEnabled(s.exportSegy);
    ExporttoBinary->setEnabled(s.exportBinary);
    ExporttoBinaryReversed->setEnabled(s.exportBinary);
    ExportToExcelCSV->setEnabled(s.exportCsv);
    ExportData->setEnabled(s.exportMenu);
    CopyImageAction->setEnabled(s.copyImage);
    CopyDataAction->setEnabled(s.copyData);
    CopyToolButton->setEnabled(s.copyButton);
    const DocumentWindow* document = AsDocumentWindow(active);
    const bool report = document && document->CanReport();
    FilePrint1->setEnabled(report);
    FilePrintPreview1->setEnabled(report);
}

QString TMainForm::ConnectionText() const {
    if (DevicePresent()) return ConnectedText();
    // Why, when the transport library itself cannot be used (missing, built
    // for another system, lacking an export), as the command line says it.
    const std::string why = link_ ? link_->LibraryError() : std::string();
    return why.empty() ? NotConnectedText() : NotConnectedText() + " (" + QString::fromStdString(why) + ")";
}

void TMainForm::UpdateConnectionStatus() {
    if (!deviceStatus_) return;
    deviceStatus_->setText(ConnectionText());
}

void TMainForm::ReconnectExecute() {
    if (!link_) return;
    // What belongs to the old connection (an open markup editor) closes without writing.
    StopInstrumentTools();
    link_->Disconnect();
    RefreshDevice();
    statusBar()->showMessage(ConnectionText(), 5000);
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
    for (const RecordButton& b : recordButtons_)
        if (const QString title = L(b.kind->records->menuTitleText); !title.isEmpty()) b.button->menu()->setTitle(title);
    for (const auto& k : DocumentKinds())
        if (k.relabel) k.relabel(this);
    for (const auto& t : FrameTools())
        if (t.relabel) t.relabel(this);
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
