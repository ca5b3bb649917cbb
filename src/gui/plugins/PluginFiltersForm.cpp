/*
 * Shows the filter libraries of one plug-in folder as a list to tick and reorder, and hands the
 * ticked ones to the derived dialog on OK. The library table holds what was found, choice_ holds
 * the user's order and ticks, and the list widget is only a picture of choice_, rebuilt by
 * ShowChoice. Each showing sets the texts, searches the folder if the table is empty, and takes
 * the ticks from the names the derived class reports. List positions and library indexes differ
 * once entries have moved, so LibraryAt must translate between them.
 */
#include "gui/plugins/PluginFiltersForm.h"

#include "gui/common/LangActions.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace calderix;

namespace {
// The library file name of a list entry (its text adds the description).
constexpr int kFileNameRole = Qt::UserRole + 1;
}  // namespace

// Builds an empty dialog. Texts, libraries and ticks wait for showEvent, because SetTexts and
// ChosenNames are virtual and a call from here would not reach the derived class.
TPluginFiltersForm::TPluginFiltersForm(QWidget* parent, const QString& programDir, PluginKind kind, const char* name,
                                       const char* groupName, QSize clientSize, bool tickIsClick)
    : QDialog(parent, Qt::Tool), programDir_(programDir), kind_(kind), clientSize_(clientSize), tickIsClick_(tickIsClick) {
    setObjectName(name);
    auto* lay = new QVBoxLayout(this);
    group_ = new QGroupBox(this);
    group_->setObjectName(groupName);
    auto* gl = new QVBoxLayout(group_);
    FiltersCheckListBox = new QListWidget(group_);
    FiltersCheckListBox->setObjectName("FiltersCheckListBox");
    QFont f = FiltersCheckListBox->font();
    f.setBold(true);
    f.setPixelSize(13);
    FiltersCheckListBox->setFont(f);
    gl->addWidget(FiltersCheckListBox);
    lay->addWidget(group_, 1);
    buttonsPanel_ = new QWidget(this);
    buttonsPanel_->setObjectName("ModalButtonsPanel");
    auto* bl = new QHBoxLayout(buttonsPanel_);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addStretch(1);
    BitBtn1 = new QPushButton("OK", buttonsPanel_);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    bl->addWidget(BitBtn1);
    // Cancel leaves the filters as they were.
    CancelBitBtn = new QPushButton(LangOr(386, "Cancel"), buttonsPanel_);
    CancelBitBtn->setObjectName("CancelBitBtn");
    bl->addWidget(CancelBitBtn);
    lay->addWidget(buttonsPanel_);
    connect(BitBtn1, &QPushButton::clicked, this, &TPluginFiltersForm::BitBtn1Click);
    connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A tick by the user goes straight into choice_, which OK reads. Changes made from code come
    // with ticking_ set and are ignored.
    connect(FiltersCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (ticking_) return;
        const int row = FiltersCheckListBox->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < choice_.Count())
            choice_.SetTicked(static_cast<std::size_t>(row), item->checkState() == Qt::Checked);
        // Where a tick is not a click, the click of this press moves nothing.
        if (!tickIsClick_) item->setData(Qt::UserRole, true);
    });
    connect(FiltersCheckListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item->data(Qt::UserRole).toBool()) {
            item->setData(Qt::UserRole, false);
            return;
        }
        const int i = FiltersCheckListBox->row(item);
        // The first row has nowhere to go up. ShowChoice deletes the list's items, so the row is
        // read beforehand and item must not be used afterwards; a moved entry from row 2 is
        // current again at row 1.
        if (i > 0 && choice_.Click(static_cast<std::size_t>(i))) {
            ShowChoice();
            FiltersCheckListBox->setCurrentRow(i - 1);
        }
    });
    resize(clientSize_);
}

void TPluginFiltersForm::Discover() {
    // A filled table is kept, and with it the user's order, since Reset is not reached again. If
    // nothing was found, the next showing searches once more.
    if (libraries_.Count() > 0) return;
    FiltersCheckListBox->clear();
    libraries_.Discover((programDir_ + "/" + PluginFolderName(kind_)).toStdString(), PluginExportName(kind_));
    choice_.Reset(libraries_.Count());
}

// The range is tested first, so -1 or a position equal to the count gives false without a lookup.
bool TPluginFiltersForm::Tickable(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < choice_.Count() &&
           libraries_.Entry(choice_.LibraryAt(static_cast<std::size_t>(i))).Callable();
}

void TPluginFiltersForm::ShowChoice() {
    // Each item joins the list when constructed, so every later setting on it emits itemChanged.
    // Without this flag the handler would see the item still without a check state, read that as
    // unticked and clear the tick in choice_ before it is drawn.
    ticking_ = true;
    FiltersCheckListBox->clear();
    for (std::size_t i = 0; i < choice_.Count(); ++i) {
        const auto& e = libraries_.Entry(choice_.LibraryAt(i));
        // The file name, and beside it what the library says it does.
        const QString name = QString::fromStdString(e.fileName);
        const QString description = QString::fromStdString(e.description);
        auto* item = new QListWidgetItem(description.isEmpty() ? name : name + "  \u2013  " + description,
                                         FiltersCheckListBox);
        item->setData(kFileNameRole, name);
        // The whole entry as its tool tip: a narrow list cuts the description.
        if (!description.isEmpty()) item->setToolTip(name + " \u2013 " + description);
        item->setSizeHint(QSize(0, 16));
        if (e.Callable()) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(choice_.Ticked(i) ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setFlags(Qt::NoItemFlags);  // greyed out: never ticked, never called
            // Takes the place of the description set above, so the tool tip tells why the entry is
            // greyed out.
            item->setToolTip(QString::fromStdString(e.Problem()));
        }
    }
    ticking_ = false;
}

void TPluginFiltersForm::showEvent(QShowEvent* event) {
    SetTexts();
    CancelBitBtn->setText(LangOr(386, "Cancel"));
    Discover();
    std::vector<std::string> names;
    for (const auto& e : libraries_.Entries()) names.push_back(e.fileName);
    // Ticks are matched by library file name, so they do not depend on the order of the list. The
    // loop below then unticks libraries that cannot be called, even if the map names them.
    choice_.TickByNames(names, ChosenNames());
    for (std::size_t i = 0; i < choice_.Count(); ++i)
        if (!Tickable(static_cast<int>(i))) choice_.SetTicked(i, false);
    ShowChoice();
    // At least the dialog's own size; wider when the language's texts need it.
    adjustSize();
    // Each dimension is taken separately: texts needing 300 x 150 in a dialog of 259 x 180 give
    // 300 x 180.
    resize(std::max(width(), clientSize_.width()), std::max(height(), clientSize_.height()));
    QDialog::showEvent(event);
}

QStringList TPluginFiltersForm::ListedNames() const {
    QStringList names;
    for (int i = 0; i < FiltersCheckListBox->count(); ++i)
        names << FiltersCheckListBox->item(i)->data(kFileNameRole).toString();
    return names;
}

QString TPluginFiltersForm::EntryText(int i) const {
    // QListWidget returns null for a row outside the list, which becomes an empty text.
    const QListWidgetItem* item = FiltersCheckListBox->item(i);
    return item ? item->text() : QString();
}

bool TPluginFiltersForm::IsTicked(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < choice_.Count() && choice_.Ticked(static_cast<std::size_t>(i));
}

// Changes choice_ and the visible row together; an entry that cannot be ticked is left alone.
// ticking_ keeps the handler from answering the change made here.
void TPluginFiltersForm::SetTicked(int i, bool on) {
    if (!Tickable(i)) return;
    choice_.SetTicked(static_cast<std::size_t>(i), on);
    ticking_ = true;
    FiltersCheckListBox->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    ticking_ = false;
}

void TPluginFiltersForm::ClickEntry(int i) {
    if (!Tickable(i)) return;
    // Where a tick counts as a click, the entry is toggled first and then offered for moving. Row
    // 0 can be toggled in this way but never moves.
    if (tickIsClick_) SetTicked(i, !IsTicked(i));
    if (i <= 0 || !choice_.Click(static_cast<std::size_t>(i))) return;
    ShowChoice();
    FiltersCheckListBox->setCurrentRow(i - 1);
}

// The only place where the choice leaves the dialog, so Cancel has nothing to restore. It is
// stored before accept, so that whoever waits for the dialog finds the new filters in place.
void TPluginFiltersForm::BitBtn1Click() {
    std::vector<FilterChoice::Chosen> chosen;
    for (const auto& c : choice_.TickedInOrder())
        if (libraries_.Entry(c.library).Callable()) chosen.push_back(c);
    StoreChosen(chosen);
    accept();
}
