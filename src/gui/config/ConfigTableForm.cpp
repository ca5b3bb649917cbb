/*
 * Turns one configuration cell into label and value texts and shows them in a fixed-height,
 * read-only MDI window. The window keeps its own cell: SetRecord copies into it and then rebuilds
 * the texts and title from that copy, so a null argument only refreshes them, for instance after a
 * language change. The file variant reads a record into a temporary cell and passes it through the
 * same SetRecord. Save As writes the window's own cell, not the source it was copied from.
 */
#include "gui/config/ConfigTableForm.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QTableWidget>

#include "gui/common/DocumentFiles.h"
#include "gui/common/Icons.h"

#include "core/common/FileKind.h"
#include "core/config/PetravoxConfigCell.h"
#include "core/settings/Language.h"

using namespace calderix;

namespace {
QString L(int n) { return QString::fromStdString(LangText(static_cast<std::uint16_t>(n))); }
}

// Element r of the result becomes table row r. The constructor creates the cell items and the
// window height for 13 rows, so a new row here needs a larger count there too; SetRecord would
// otherwise dereference a missing item.
std::vector<ConfigTableRow> ConfigTableRows(const TPetravoxConfigCell& c) {
    auto num = [](long long v) { return QString::number(v); };
    // A value with its unit (kHz, µs, m/s, V, Hz) when the language file has that text.
    auto unit = [](const QString& value, int text) {
        // Either part may be empty: "5" with unit text "V" gives "5 V", without unit text it stays
        // "5", and an empty value never shows a lone unit.
        const QString u = L(text);
        return u.isEmpty() || value.isEmpty() ? value : value + " " + u;
    };
    // The table of sweep ranges covers ranges 0..4; others have no text.
    const QString sweep = c.GEN_INDEX_MARK_MKS >= 0 && c.GEN_INDEX_MARK_MKS < static_cast<int>(SweepRangeTable.size())
                              ? QString(SweepRangeTable[static_cast<std::size_t>(c.GEN_INDEX_MARK_MKS)])
                              : QString("-");
    // Two-way settings treat any nonzero value as the second choice: PRB_TYPE 0 shows text 52, 1
    // or 7 shows text 53. The periods use the system locale, so 1.5 may appear as "1,5", while the
    // other numbers do not depend on it.
    return {
        {L(76) + " " + num(c.ConfigNumber), QString::fromStdString(c.NameUtf8())},
        {L(51), c.PRB_TYPE != 0 ? L(53) : L(52)},
        {L(54), unit(QString::fromStdString(ProbeFrequencyText(c.PRB_FREQ_INDEX)), 67)},
        {L(55), unit(num(c.PRB_DELAY), 58)},
        {L(56), unit(num(c.OBJ_USONIC_VELOCITY), 68)},
        {L(57), c.ASCAN_SCALE_DIMENSION != 0 ? L(59) : L(58)},
        {L(216) + ", " + L(108), num(c.ANL_ATTENUATOR_COUNT1)},
        {L(217), sweep},
        {L(60), unit(num(PulseVoltageAt(c.ANL_ZONDER_VOLTAGE_INDEX)), 69)},
        {L(61), QLocale::system().toString(c.ANL_ZONDER_PERIODS_QUANT, 'f', 1)},
        {L(62), unit(num(c.SYS_REFRESH_FREQ), 70)},
        {L(66), num(AveragingAt(c.ANL_AVERAGER_INDEX))},
        {L(63), c.ANL_FILTER_BAND_INDEX != 0 ? L(65) : L(64)},
    };
}

TConfigTableForm::TConfigTableForm(QWidget* parent, Dialogs* dialogs)
    : QMdiSubWindow(parent), config_(std::make_unique<TPetravoxConfigCell>()), dialogs_(dialogs) {
    setObjectName("ConfigTableForm");
    setAttribute(Qt::WA_DeleteOnClose);
    // Gives the cell defined contents, because the SetRecord(nullptr) at the end of the
    // constructor already displays it.
    config_->SetDefaults(0);
    ConfigParamsValueListEditor = new QTableWidget(13, 2, this);
    auto* t = ConfigParamsValueListEditor;
    t->setObjectName("ConfigParamsValueListEditor");
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setHighlightSections(false);
    t->setAlternatingRowColors(true);
    t->setWordWrap(false);
    // All items must exist before SetRecord runs, since it writes through item(r, col) without a
    // null check.
    for (int r = 0; r < 13; ++r)
        for (int col = 0; col < 2; ++col) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (col == 0) {
                QFont f = item->font();
                f.setBold(r == 0);
                item->setFont(f);
            }
            t->setItem(r, col, item);
        }
    setWidget(t);
    menu_ = new QMenu(this);
    menu_->setObjectName("BackLoadConfigs");
    // A scroll area receives its mouse, context menu and resize events on the viewport, so the
    // filter has to sit there and not on the table.
    t->viewport()->installEventFilter(this);
    setWindowIcon(Icons::Configs());
    // Exactly the thirteen rows and the header, no empty space below.
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // 13 * 22 must agree with the row count and the section size set above: with both scroll bars
    // off, nothing would hint at a row that is cut off.
    resize(440, 13 * 22 + t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth() + title + 2 * frame);
    SetRecord(nullptr);
}

// Defined here because the header only forward-declares the cell type, and unique_ptr needs the
// complete type to delete it.
TConfigTableForm::~TConfigTableForm() = default;

void TConfigTableForm::SetRecord(const TPetravoxConfigCell* config) {
    // The pointer is not kept; everything below reads config_.
    if (config) config_->CopyFrom(*config);
    ConfigParamsValueListEditor->setHorizontalHeaderLabels({L(218), L(219)});
    const auto rows = ConfigTableRows(*config_);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        ConfigParamsValueListEditor->item(r, 0)->setText(rows[static_cast<std::size_t>(r)].label);
        ConfigParamsValueListEditor->item(r, 1)->setText(rows[static_cast<std::size_t>(r)].value);
    }
    setWindowTitle(L(76) + " " + QString::number(config_->ConfigNumber) + ":" + QString::fromStdString(config_->NameUtf8()));
}

QString TConfigTableForm::Label(int r) const { return ConfigParamsValueListEditor->item(r, 0)->text(); }
QString TConfigTableForm::Value(int r) const { return ConfigParamsValueListEditor->item(r, 1)->text(); }

void TConfigTableForm::FitColumns() {
    const int w = ConfigParamsValueListEditor->viewport()->width();
    // The second column takes the remainder instead of w / 3, so integer division leaves no gap: a
    // width of 436 splits into 290 and 146.
    ConfigParamsValueListEditor->setColumnWidth(0, w * 2 / 3);
    ConfigParamsValueListEditor->setColumnWidth(1, w - w * 2 / 3);
}

void TConfigTableForm::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    FitColumns();
}

bool TConfigTableForm::eventFilter(QObject* watched, QEvent* event) {
    // With an empty menu the event goes on to the base class, so no blank popup appears.
    if (event->type() == QEvent::ContextMenu && !menu_->isEmpty()) {
        menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // The viewport can change size after the window's own resizeEvent, so the columns are fitted
    // again here.
    if (event->type() == QEvent::Resize) FitColumns();
    return QMdiSubWindow::eventFilter(watched, event);
}

TFileConfigTableForm::TFileConfigTableForm(QWidget* parent, Dialogs* dialogs) : TConfigTableForm(parent, dialogs) {
    setObjectName("FileConfigTableForm");
}

// FileName must be set first. n is narrowed to a byte, so it has to lie in 0..255; 256 would
// select record 0. SetRecord comes last, so an exception while reading leaves the shown
// configuration as it was.
void TFileConfigTableForm::LoadFileRecord(int n) {
    TPetravoxConfigCell scratch;
    scratch.SetDefaults(0);
    scratch.LoadFileRecord(FileName.toStdString(), static_cast<std::uint8_t>(n));
    SetRecord(&scratch);
}

DocumentCommands TConfigTableForm::Commands() const {
    DocumentCommands c;
    c.saveAs = dialogs_ != nullptr;
    return c;
}

void TConfigTableForm::SaveDocumentAs() {
    // Same condition as in Commands, repeated because this method can be called directly.
    if (!dialogs_) return;
    SaveRecordFile(this, *dialogs_, 100, "ctf", SuggestedFileName(), true,
                   [this](const std::string& path) { config_->SaveToFile(path); });
}

QString TConfigTableForm::SuggestedFileName() const {
    // Configurations are numbered by their slot (0: the working configuration).
    return QString::fromStdString(calderix::SuggestedFileName(LangTextOr(76, "Configuration"), config_->ConfigNumber, config_->NameUtf8()));
}
