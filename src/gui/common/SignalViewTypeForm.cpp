/*
 * Builds a small tool dialog whose three radio buttons stand for display modes, and writes a
 * clicked button's id straight into the configuration cell it was given. That cell is only
 * borrowed, so it has to outlive its use here; until one is set, no item is checked and a click
 * changes nothing. Each showing refreshes the texts and the checked item from the cell, and the
 * first one also tries to load the envelope plug-in, so the envelope call is empty before that.
 */
#include "gui/common/SignalViewTypeForm.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/config/PetravoxConfigCell.h"
#include "core/plugins/HostedFilter.h"
#include "core/plugins/PluginFolder.h"
#include "core/settings/Language.h"

namespace {
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }
}

TSignalViewTypeForm::TSignalViewTypeForm(QWidget* parent, const QString& programDir)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), programDir_(programDir) {
    setObjectName("SignalViewTypeForm");
    auto* lay = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    auto* page = new QWidget(pages_);
    page->setObjectName("SignalRepresentTabSheet");
    pages_->addTab(page, "Signal");
    auto* pl = new QVBoxLayout(page);
    SignalViewRadioGroup = new QGroupBox(page);
    SignalViewRadioGroup->setObjectName("SignalViewRadioGroup");
    auto* gl = new QVBoxLayout(SignalViewRadioGroup);
    buttons_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        items_[i] = new QRadioButton(SignalViewRadioGroup);
        items_[i]->setObjectName(QString("SignalViewItem%1").arg(i));
        // The group id is the very value stored in GEN_SIGNAL_TYPE, so the order of the items must
        // match the modes and the texts in showEvent.
        buttons_->addButton(items_[i], i);
        gl->addWidget(items_[i]);
    }
    pl->addWidget(SignalViewRadioGroup);
    lay->addWidget(pages_, 1);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok->button(QDialogButtonBox::Ok)->setObjectName("BitBtn1");
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    lay->addWidget(ok);
    // idClicked follows clicks, including click() from code, but not setChecked, so showEvent can
    // reset the items without writing to the configuration.
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) {
        if (target_) target_->GEN_SIGNAL_TYPE = static_cast<std::uint8_t>(id);
    });
    resize(259, 180);
}

void TSignalViewTypeForm::SetViewTarget(calderix::TPetravoxConfigCell* config) {
    if (config) target_ = config;
}

void TSignalViewTypeForm::ClickItem(int i) {
    if (i < 0 || i > 2) return;
    items_[i]->click();
}

void TSignalViewTypeForm::showEvent(QShowEvent* event) {
    setWindowTitle(L(129));
    pages_->setTabText(0, L(131));
    const int texts[3] = {116, 117, 118};
    // An exclusive group will not let its checked button be unchecked. Lifting the rule clears all
    // three, so a target in mode 3 does not keep showing the item of an earlier target.
    buttons_->setExclusive(false);
    for (int i = 0; i < 3; ++i) {
        items_[i]->setText(L(texts[i]));
        items_[i]->setChecked(false);
    }
    buttons_->setExclusive(true);
    // Mode 3 (the envelope) has no item; it stays until another item is clicked.
    if (target_ && target_->GEN_SIGNAL_TYPE < 3) items_[target_->GEN_SIGNAL_TYPE]->setChecked(true);
    if (!loaded_) {
        // Set before the attempt, so a plug-in that is missing or fails to load is not tried again
        // at later showings.
        loaded_ = true;
        const QString path = programDir_ + "/Lib/Single/Envela" + calderix::DynamicLibrary::Suffix();
        if (library_.Load(path.toStdString())) {
            // The function must be found in the library even when the call then goes through the
            // host process. Without one, envelope_ wraps the function itself, which is why the
            // library is kept in a member.
            if (auto* f = library_.Function<calderix::TFilterFunction>("FilterFunction"))
                envelope_ = calderix::HostedFilter::Available()
                                ? calderix::FilterCall(std::make_shared<calderix::HostedFilter>(
                                      path.toStdString(), calderix::PluginKind::Single))
                                : calderix::FilterCall(f);
        }
    }
    // At least the dialog's own size; wider when the language's texts need it.
    adjustSize();
    resize(std::max(width(), 259), std::max(height(), 180));
    QDialog::showEvent(event);
}
