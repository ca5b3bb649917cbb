/*
 * Shows a slider for the smoothing level, and the slider itself is the only place the level is
 * kept. A caller sets the target and the level before showing the dialog, since the title is
 * chosen in showEvent, and reads the level after it closes. Both OK and Escape end in accept, so
 * neither discards the slider's position.
 */
#include "gui/common/SmoothControlForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "core/settings/Language.h"
#include "gui/common/LangActions.h"

namespace {
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }
}

TSmoothControlForm::TSmoothControlForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("SmoothControlForm");
    auto* lay = new QVBoxLayout(this);
    SmoothRateGroupBox = new QGroupBox(this);
    SmoothRateGroupBox->setObjectName("SmoothRateGroupBox");
    auto* gl = new QHBoxLayout(SmoothRateGroupBox);
    NoSmoothLabel = new QLabel(SmoothRateGroupBox);
    NoSmoothLabel->setObjectName("NoSmoothLabel");
    SmoothTrackBar = new QSlider(Qt::Horizontal, SmoothRateGroupBox);
    SmoothTrackBar->setObjectName("SmoothTrackBar");
    SmoothTrackBar->setRange(0, MaxSmoothRate);
    // A slider's default page step is 10, which would jump from one end of this 0..5 range to the
    // other.
    SmoothTrackBar->setPageStep(1);
    SmoothTrackBar->setSingleStep(1);
    SmoothTrackBar->setTickInterval(1);
    SmoothTrackBar->setTickPosition(QSlider::TicksBothSides);
    MaxSmoothLabel = new QLabel(SmoothRateGroupBox);
    MaxSmoothLabel->setObjectName("MaxSmoothLabel");
    gl->addWidget(NoSmoothLabel);
    gl->addWidget(SmoothTrackBar, 1);
    gl->addWidget(MaxSmoothLabel);
    lay->addWidget(SmoothRateGroupBox, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName("ModalButtonsPanel");
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    BitBtn1 = new QPushButton("OK", panel);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    pl->addStretch(1);
    pl->addWidget(BitBtn1);
    pl->addStretch(1);
    lay->addWidget(panel);
    // Accepting hides the dialog but leaves the slider as it is, so SmoothRate still gives the
    // chosen level afterwards.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    resize(328, 121);
}

// For example, 9 becomes 5 and -1 becomes 0.
void TSmoothControlForm::SetSmoothRate(int rate) { SmoothTrackBar->setValue(std::clamp(rate, 0, MaxSmoothRate)); }

int TSmoothControlForm::SmoothRate() const { return SmoothTrackBar->value(); }

void TSmoothControlForm::showEvent(QShowEvent* event) {
    // The target stays from one showing to the next and starts as Map, so a caller for a band must
    // set it, and a later caller for a map must set it back.
    setWindowTitle(target_ == Target::Map ? L(142) : LangOr(396, "Band smoothing"));
    SmoothRateGroupBox->setTitle(L(143));
    NoSmoothLabel->setText(L(144));
    MaxSmoothLabel->setText(L(145));
    // At least the dialog's own size; wider when the language's texts need it.
    adjustSize();
    // A layout that needs 400 by 100 gives 400 by 121: each side is compared on its own.
    resize(std::max(width(), 328), std::max(height(), 121));
    QDialog::showEvent(event);
}

void TSmoothControlForm::keyPressEvent(QKeyEvent* event) {
    // Escape would reject: the dialog only closes through OK, keeping the chosen level.
    if (event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    // The other keys keep their usual dialog meaning, so Enter presses the default button, OK.
    QDialog::keyPressEvent(event);
}
