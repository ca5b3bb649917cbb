/*
 * Edits five A-scan colours on a private working copy, so the caller's scheme stays untouched
 * until OK. SetColorScheme keeps the caller's pointer, copies the scheme in and fills the boxes; a
 * pick in a box then goes through FieldOf into the copy, and BitBtn4Click copies the whole back.
 * Closing the dialog clears the pointer, so SetColorScheme has to run before each showing whose OK
 * is to take effect. The scheme is not owned here and must outlive that showing.
 */
#include "gui/common/ColorSchemeSelectorForm.h"
#include "gui/common/StandardColours.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/settings/Language.h"
#include "paint/Paint.h"

namespace {

// Each entry carries its colour as a uint in the item data. SelectIn searches by that data and the
// index handler reads it back, so all three must keep to the same type.
QComboBox* MakeColorBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setIconSize(QSize(28, 14));
    box->setFixedSize(165, 24);
    for (const auto& c : StandardColours()) box->addItem(ColourSwatch(c.value), c.name, QVariant::fromValue<uint>(c.value));
    return box;
}

void SelectIn(QComboBox* box, calderix::TColor colour) {
    const auto c = static_cast<calderix::Colour>(colour);
    int i = box->findData(QVariant::fromValue<uint>(c));
    // A colour outside the list is appended with its hex value as text: 255 becomes "#0000FF". A
    // later search finds that entry, so the same colour is not added twice.
    if (i < 0) {
        box->addItem(ColourSwatch(c), QString("#%1").arg(c, 6, 16, QChar('0')).toUpper(), QVariant::fromValue<uint>(c));
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }

}  // namespace

TColorSchemeSelectorForm::TColorSchemeSelectorForm(QWidget* parent)
    : QDialog(parent), working_(std::make_unique<calderix::TColorScheme>()) {
    setObjectName("ColorSchemeSelectorForm");
    working_->SetDefaults();
    auto* lay = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    auto* page = new QWidget(pages_);
    page->setObjectName("AScanColors");
    pages_->addTab(page, "A-Scan");
    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(18);
    AScanColorBox = MakeColorBox(page, "AScanColorBox");
    AScanBackGroundColorBox = MakeColorBox(page, "AScanBackGroundColorBox");
    AScanGridColorBox = MakeColorBox(page, "AScanGridColorBox");
    AScanDimensionColorBox = MakeColorBox(page, "AScanDimensionColorBox");
    AScanDimensionBackgroundColorBox = MakeColorBox(page, "AScanDimensionBackgroundColorBox");
    // The order here is shared with cells, labels_ and the texts in showEvent; a change to one
    // needs the same change in the others.
    QComboBox* boxes[5] = {AScanColorBox, AScanBackGroundColorBox, AScanGridColorBox, AScanDimensionColorBox,
                           AScanDimensionBackgroundColorBox};
    // Row and column of each label, its box going one row below: {2, 1} puts the label in row 2
    // and the box in row 3. The last box takes row 5, which leaves row 6 to absorb spare height.
    const int cells[5][2] = {{0, 0}, {0, 1}, {2, 0}, {2, 1}, {4, 1}};
    for (int i = 0; i < 5; ++i) {
        labels_[i] = new QLabel(page);
        QFont f = labels_[i]->font();
        f.setBold(true);
        f.setPixelSize(13);
        labels_[i]->setFont(f);
        grid->addWidget(labels_[i], cells[i][0], cells[i][1]);
        grid->addWidget(boxes[i], cells[i][0] + 1, cells[i][1]);
        // The box pointer is captured by value because the local array is gone once the
        // constructor returns.
        connect(boxes[i], &QComboBox::currentIndexChanged, this, [this, box = boxes[i]](int index) {
            if (loading_ || index < 0) return;
            if (calderix::TColor* field = FieldOf(box)) *field = static_cast<calderix::TColor>(box->itemData(index).toUInt());
        });
    }
    grid->setRowStretch(6, 1);
    lay->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("BitBtn4");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("BitBtn5");
    connect(buttons, &QDialogButtonBox::accepted, this, &TColorSchemeSelectorForm::BitBtn4Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    resize(527, 251);
}

TColorSchemeSelectorForm::~TColorSchemeSelectorForm() = default;

calderix::TColor* TColorSchemeSelectorForm::FieldOf(QComboBox* box) {
    if (box == AScanColorBox) return &working_->AScanLine;
    if (box == AScanBackGroundColorBox) return &working_->AScanBackground;
    if (box == AScanGridColorBox) return &working_->AScanGrid;
    if (box == AScanDimensionColorBox) return &working_->AScanDimensionText;
    if (box == AScanDimensionBackgroundColorBox) return &working_->AScanDimensionBackground;
    return nullptr;
}

void TColorSchemeSelectorForm::SetColorScheme(calderix::TColorScheme* scheme) {
    if (!scheme) return;
    target_ = scheme;
    working_->CopyFrom(*scheme);
    Load();
}

void TColorSchemeSelectorForm::Load() {
    // Keeps the index changes made while filling the boxes from being written back into the copy
    // they are read from.
    loading_ = true;
    SelectIn(AScanColorBox, working_->AScanLine);
    SelectIn(AScanBackGroundColorBox, working_->AScanBackground);
    SelectIn(AScanGridColorBox, working_->AScanGrid);
    SelectIn(AScanDimensionColorBox, working_->AScanDimensionText);
    SelectIn(AScanDimensionBackgroundColorBox, working_->AScanDimensionBackground);
    loading_ = false;
}

bool TColorSchemeSelectorForm::SelectColor(const QString& boxName, calderix::TColor colour) {
    for (QComboBox* box : {AScanColorBox, AScanBackGroundColorBox, AScanGridColorBox, AScanDimensionColorBox,
                           AScanDimensionBackgroundColorBox})
        if (box->objectName() == boxName) {
            // loading_ is false here, so the index handler stores the colour in the working copy.
            SelectIn(box, colour);
            return true;
        }
    return false;
}

void TColorSchemeSelectorForm::showEvent(QShowEvent* event) {
    // Texts are fetched at every showing, so a language changed in between is picked up.
    setWindowTitle(L(121));
    pages_->setTabText(0, L(122));
    const int texts[5] = {124, 123, 125, 127, 126};
    for (int i = 0; i < 5; ++i) labels_[i]->setText(L(texts[i]));
    QDialog::showEvent(event);
}

void TColorSchemeSelectorForm::BitBtn4Click() {
    if (target_) target_->CopyFrom(*working_);
    accept();
}

void TColorSchemeSelectorForm::done(int result) {
    QDialog::done(result);
    // Cleared only after the base call, so slots directly connected to the dialog's closing
    // signals can still read Target().
    target_ = nullptr;
}
