/*
 * Builds one-value modal prompts on a shared frame of caption, editor, limits and buttons. Each
 * derived constructor creates its editor and registers it through AddEditor. Its Edit method then
 * loads the current value, calls Run to place and execute the dialog, and reads the editor back
 * only after acceptance. An empty optional means the user cancelled or, in the integer, list and
 * name dialogs, that the entry was not acceptable.
 */
#include "gui/config/EditParForms.h"

#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/Rounding.h"
#include "gui/common/Dialogs.h"

TEditParBaseForm::TEditParBaseForm(const QString& objectName, QWidget* parent) : QDialog(parent) {
    setObjectName(objectName);
    setModal(true);
    layout_ = new QVBoxLayout(this);
    ParamNameLabel = new QLabel(this);
    ParamNameLabel->setObjectName("ParamNameLabel");
    layout_->addWidget(ParamNameLabel);
    LimitsLabel = new QLabel(this);
    LimitsLabel->setObjectName("LimitsLabel");
    LimitsLabel->setEnabled(false);
    // Stays hidden unless SetLimits runs, so the list and name dialogs show no limits.
    LimitsLabel->hide();
    layout_->addWidget(LimitsLabel);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(QDialogButtonBox::Ok);
    OKButton->setObjectName("OKButton");
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    CancelButton->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout_->addWidget(buttons);
    // Ties the dialog to its size hint: it grows when the limits label appears, and the user
    // cannot resize it.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
}

void TEditParBaseForm::AddEditor(QWidget* editor) {
    // Index 1 is just below the caption, which pushes the limits and the buttons down. The
    // constructor must therefore have added the caption first.
    layout_->insertWidget(1, editor);
    editor_ = editor;
}

void TEditParBaseForm::SetLimits(QDoubleSpinBox* spin, double minimum, double maximum, double value, int decimals) {
    // The range comes before the value because setValue clamps to the current range. With limits 0
    // to 100 and a value of 120 the spin box accepts 0 to 120, while the label still reads 0 …
    // 100.
    spin->setRange(std::min(minimum, value), std::max(maximum, value));
    spin->setValue(value);
    const QString limits = QString("%1 \u2026 %2").arg(QString::number(minimum, 'f', decimals), QString::number(maximum, 'f', decimals));
    spin->setToolTip(limits);
    LimitsLabel->setText(limits);
    LimitsLabel->show();
}

bool TEditParBaseForm::Run(Dialogs& dialogs, const QString& caption) {
    ParamNameLabel->setText(caption);
    // The title says what is asked (a caller may have named the command);
    // typing goes into the field at once and replaces its value.
    if (windowTitle().isEmpty()) setWindowTitle(caption);
    if (editor_) {
        editor_->setFocus(Qt::OtherFocusReason);
        // Each cast yields null for the other kinds of editor; a combo box matches neither and
        // only gets the focus.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor_)) spin->selectAll();
        if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->selectAll();
    }
    // The caption and limits may have changed since the last run, so the size is brought up to
    // date before the position is computed from it.
    adjustSize();
    QRect r(QPoint(0, 0), sizeHint());
    r.moveCenter(QCursor::pos());
    if (const QScreen* s = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect a = s->availableGeometry();
        // Keeps the dialog on the pointer's screen. On a screen spanning 0 to 1919, a 300-pixel
        // dialog centred at 1900 would start near 1750 and is moved to 1619. The outer max wins
        // when the dialog is wider than the screen, so its left edge stays visible.
        r.moveLeft(std::max(a.left(), std::min(r.left(), a.right() - r.width())));
        r.moveTop(std::max(a.top(), std::min(r.top(), a.bottom() - r.height())));
    }
    move(r.topLeft());
    return dialogs.Exec(this) == QDialog::Accepted;
}

// ---- integer ----

TEditParForm::TEditParForm(QWidget* parent) : TEditParBaseForm("EditParForm", parent) {
    ParamAdjSpinEdit = new QDoubleSpinBox(this);
    ParamAdjSpinEdit->setObjectName("ParamAdjSpinEdit");
    ParamAdjSpinEdit->setDecimals(0);
    // A wide starting range in place of the spin box's default of 0 to 99.99; each Edit call
    // replaces it through SetLimits.
    ParamAdjSpinEdit->setRange(-1e9, 1e9);
    AddEditor(ParamAdjSpinEdit);
}

std::optional<int> TEditParForm::Edit(Dialogs& dialogs, const QString& caption, int minimum, int maximum, int value) {
    SetLimits(ParamAdjSpinEdit, minimum, maximum, value, 0);
    if (!Run(dialogs, caption)) return std::nullopt;
    const double v = ParamAdjSpinEdit->value();
    // SetLimits may have widened the range, so the real limits are tested here: confirming an
    // unchanged 120 with limits 0 to 100 returns nothing. The negated form also rejects NaN.
    if (!(v >= minimum && v <= maximum)) return std::nullopt;
    return static_cast<int>(calderix::RoundHalfEven(v));
}

// ---- fractional ----

TEditFloatParForm::TEditFloatParForm(QWidget* parent) : TEditParBaseForm("EditFloatParForm", parent) {
    ParamAdjSpinEdit = new QDoubleSpinBox(this);
    ParamAdjSpinEdit->setObjectName("ParamAdjSpinEdit");
    // The spin box rounds to this precision when a value is set, so 2.34 is shown and returned as
    // 2.3.
    ParamAdjSpinEdit->setDecimals(1);
    ParamAdjSpinEdit->setSingleStep(0.5);
    ParamAdjSpinEdit->setRange(-1e9, 1e9);
    AddEditor(ParamAdjSpinEdit);
}

std::optional<double> TEditFloatParForm::Edit(Dialogs& dialogs, const QString& caption, double minimum, double maximum,
                                              double value) {
    SetLimits(ParamAdjSpinEdit, minimum, maximum, value, 1);
    if (!Run(dialogs, caption)) return std::nullopt;
    // May lie outside the limits when the starting value did: with 0 to 10 and a start of 12,
    // anything up to 12 can come back.
    return ParamAdjSpinEdit->value();
}

// ---- list ----

TEditStrListForm::TEditStrListForm(QWidget* parent) : TEditParBaseForm("EditStrListForm", parent) {
    ParSelectComboBoxEx = new QComboBox(this);
    ParSelectComboBoxEx->setObjectName("ParSelectComboBoxEx");
    AddEditor(ParSelectComboBoxEx);
}

std::optional<int> TEditStrListForm::Edit(Dialogs& dialogs, const QString& caption, const QStringList& items, int index) {
    // The form can be reused, so the previous entries go first.
    ParSelectComboBoxEx->clear();
    ParSelectComboBoxEx->addItems(items);
    ParSelectComboBoxEx->setCurrentIndex(index);
    if (!Run(dialogs, caption)) return std::nullopt;
    const int chosen = ParSelectComboBoxEx->currentIndex();
    // The index is -1 when nothing is selected, as with an empty list.
    if (chosen < 0) return std::nullopt;
    return chosen;
}

// ---- name ----

TEditStrParForm::TEditStrParForm(QWidget* parent) : TEditParBaseForm("EditStrParForm", parent) {
    ParamAdjStrEdit = new QLineEdit(this);
    ParamAdjStrEdit->setObjectName("ParamAdjStrEdit");
    ParamAdjStrEdit->setMaxLength(kMaxLength);
    AddEditor(ParamAdjStrEdit);
    // textChanged also fires for setText, so the OK button follows the text that Edit loads as
    // well as typing. The direct call below covers the initial empty text, which disables OK.
    auto update = [this] { OKButton->setEnabled(TextAcceptable()); };
    connect(ParamAdjStrEdit, &QLineEdit::textChanged, this, update);
    update();
}

bool TEditStrParForm::TextAcceptable() const {
    const QString t = ParamAdjStrEdit->text();
    // The emptiness test must come first, since at(0) needs a character. "Weld 1" passes; "" and "
    // Weld" do not.
    return !t.isEmpty() && !t.at(0).isSpace() && t.size() <= kMaxLength;
}

std::optional<QString> TEditStrParForm::Edit(Dialogs& dialogs, const QString& caption, const QString& value) {
    ParamAdjStrEdit->setText(value.left(kMaxLength));
    if (!Run(dialogs, caption)) return std::nullopt;
    // The result comes from dialogs.Exec, so the text is checked again and not inferred from the
    // state of the OK button.
    if (!TextAcceptable()) return std::nullopt;
    return ParamAdjStrEdit->text();
}
