/*
 * Turns the memos and the page handed over through SetPage into paper, a preview or a PDF. Each
 * output starts from CurrentPage, which merges the present memo texts into a copy of the stored
 * page; PaintOn draws that copy for the printer and the preview, while the PDF goes through
 * WriteReportPdf. Without a page these actions do nothing. showEvent resets the texts and the
 * preview flag, so each showing starts afresh, whereas the printer object is made once and kept.
 */
#include "gui/app/ReportFillPaperForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/settings/Language.h"
#include "gui/app/Dialogs.h"
#include "gui/app/MainForm.h"
#include "paint/Paint.h"

namespace {

// The text number is narrowed to 16 bits, so it must lie in 0..65535.
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }

// The result is UTF-8, with the memo's lines separated by newline characters.
std::string MemoText(const QPlainTextEdit* memo) { return memo->toPlainText().toStdString(); }

}  // namespace

// These window flags leave a title bar without a close button, so the user leaves through the
// form's own buttons or Escape. The Dialogs object is only borrowed and must outlive the form.
ReportFillPaperForm::ReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dialogs_(dialogs) {
    resize(677, 223);
    HeaderPromptLabel = new QLabel(this);
    HeaderPromptLabel->setObjectName("HeaderPromptLabel");
    ReportHeaderMemo = new QPlainTextEdit(this);
    ReportHeaderMemo->setObjectName("ReportHeaderMemo");
    // Room for two lines of text plus 12 pixels for frame and margins: a line spacing of 17 gives
    // 2 * 17 + 12 = 46 pixels.
    ReportHeaderMemo->setFixedHeight(2 * ReportHeaderMemo->fontMetrics().lineSpacing() + 12);
    NotesPromptLabel = new QLabel(this);
    NotesPromptLabel->setObjectName("NotesPromptLabel");
    ReportNotesMemo = new QPlainTextEdit(this);
    ReportNotesMemo->setObjectName("ReportNotesMemo");
    PrintImmediateReportBitBtn = new QPushButton(this);
    PrintImmediateReportBitBtn->setObjectName("PrintImmediateReportBitBtn");
    SaveReportAsPdfBitBtn = new QPushButton(this);
    SaveReportAsPdfBitBtn->setObjectName("SaveReportAsPdfBitBtn");
    PrintPreviewReportBitBtn = new QPushButton(this);
    PrintPreviewReportBitBtn->setObjectName("PrintPreviewReportBitBtn");
    CancelBitBtn = new QPushButton(this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them, for instance the one that prints at once.
    for (QPushButton* b : {PrintImmediateReportBitBtn, SaveReportAsPdfBitBtn, PrintPreviewReportBitBtn, CancelBitBtn})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HeaderPromptLabel);
    layout->addWidget(ReportHeaderMemo);
    layout->addWidget(NotesPromptLabel);
    // Only the notes memo has a stretch factor, so it takes the extra height when the dialog
    // grows.
    layout->addWidget(ReportNotesMemo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PrintImmediateReportBitBtn);
    buttons->addWidget(SaveReportAsPdfBitBtn);
    buttons->addWidget(PrintPreviewReportBitBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBitBtn);
    layout->addLayout(buttons);

    connect(PrintImmediateReportBitBtn, &QPushButton::clicked, this, &ReportFillPaperForm::PrintImmediateReportBitBtnClick);
    connect(PrintPreviewReportBitBtn, &QPushButton::clicked, this, &ReportFillPaperForm::PrintPreviewReportBitBtnClick);
    connect(SaveReportAsPdfBitBtn, &QPushButton::clicked, this, &ReportFillPaperForm::SaveReportAsPdfBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &ReportFillPaperForm::CancelBitBtnClick);
    // Comes last because it writes into the labels, buttons and memos created above.
    ApplyLocalizedStrings();
}

// Defined here because the header only forward-declares QPrinter, and deleting printer_ needs the
// complete type.
ReportFillPaperForm::~ReportFillPaperForm() = default;

void ReportFillPaperForm::ApplyLocalizedStrings() {
    setWindowTitle(L(259));
    HeaderPromptLabel->setText(L(257));
    NotesPromptLabel->setText(L(258));
    PrintPreviewReportBitBtn->setText(L(254));
    PrintImmediateReportBitBtn->setText(L(255));
    CancelBitBtn->setText(L(256));
    // No language text names this button; the PDF is a program's own addition.
    SaveReportAsPdfBitBtn->setText(tr("Save as PDF"));
    // Both memos go back to the language's default texts, so whatever the user typed is replaced
    // on every call, including the one made at each showing.
    ReportHeaderMemo->setPlainText(L(260));
    ReportNotesMemo->setPlainText(L(261));
}

void ReportFillPaperForm::showEvent(QShowEvent* event) {
    // Allows one preview again for this showing; previewsOpened_ keeps counting across showings.
    previewDone_ = false;
    ApplyLocalizedStrings();
    QDialog::showEvent(event);
}

// Made on first use and then shared by printing and preview, so page settings changed in a preview
// stay in force for later printing. A4 and portrait are therefore starting values, not reapplied
// on each call.
QPrinter& ReportFillPaperForm::Printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setPageOrientation(QPageLayout::Portrait);
        // Puts the painter's origin at the corner of the sheet instead of the printable area,
        // which the millimetre scale in PaintOn counts on.
        printer_->setFullPage(true);
        printer_->setDocName(windowTitle());
    }
    return *printer_;
}

// An empty optional takes the page away, after which printing, preview and saving return without
// effect.
void ReportFillPaperForm::SetPage(std::optional<calderix::ReportPage> page) { page_ = std::move(page); }

std::optional<calderix::ReportPage> ReportFillPaperForm::CurrentPage() const {
    if (!page_) return std::nullopt;
    // Works on a copy, so page_ stays as it was built and a later call picks up newer memo texts.
    calderix::ReportPage page = *page_;
    page.SetMemos(MemoText(ReportHeaderMemo), MemoText(ReportNotesMemo));
    return page;
}

void ReportFillPaperForm::PaintOn(QPrinter* printer) const {
    const auto page = CurrentPage();
    if (!page) return;
    QPainter p(printer);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Full page: the printer's device units per millimetre of the A4 sheet.
    const double dotsPerMm = printer->resolution() / 25.4;
    // At 600 dots per inch the scale is 600 / 25.4, about 23.62 units per millimetre, which makes
    // the 210 mm sheet about 4961 units wide.
    PaintReportPage(p, *page, dotsPerMm);
}

void ReportFillPaperForm::PrintImmediateReportBitBtnClick() {
    if (!page_) return;
    QPrinter& printer = Printer();
    // An output file name makes an installed printer unnecessary, so the error appears only when
    // both are absent. The form then stays open and the user can still choose the PDF.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        dialogs_->Error(this, "Print error", "No printer is installed. Save the report as PDF instead.");
        return;
    }
    PaintOn(&printer);
    accept();
}

void ReportFillPaperForm::PrintPreviewReportBitBtnClick() {
    if (previewDone_ || !page_) return;
    // Set before the preview runs, so a further click during this showing returns at the test
    // above.
    previewDone_ = true;
    ++previewsOpened_;
    // One preview window per showing, made afresh so it shows this page.
    QPrintPreviewDialog preview(&Printer(), this);
    preview.setObjectName("ReportPreviewDialog");
    // The preview asks for painting whenever it needs its pages again, and each request takes the
    // page anew from CurrentPage.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PaintOn(printer); });
    LocalizePreview(preview);
    dialogs_->Exec(&preview);
    // The form closes after the preview however that was left; its result is not looked at.
    accept();
}

void ReportFillPaperForm::SaveReportAsPdfBitBtnClick() {
    const auto page = CurrentPage();
    if (!page) return;
    // SuggestName may be unset, and calling an empty std::function throws, so an empty name is
    // passed in that case.
    const auto choice = dialogs_->SaveFile(this, "SaveReportDialog", "PDF|*.pdf", SuggestName ? SuggestName() : QString());
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "pdf");
    std::string error;
    // Only a successful write closes the form. After a cancelled file dialog or a failed write it
    // stays open with the memos intact, ready for another try.
    if (!WriteReportPdf(*page, path.toStdString(), MemoText(ReportHeaderMemo), &error)) {
        dialogs_->Error(this, "File write error", QString::fromStdString(error));
        return;
    }
    accept();
}

void ReportFillPaperForm::CancelBitBtnClick() { reject(); }

// The preview window speaks the program's language: its caption, the hints
// of its tool buttons, a Save button for the PDF and a Close button.
void ReportFillPaperForm::LocalizePreview(QPrintPreviewDialog& preview) {
    preview.setWindowTitle(L(231));
    struct Hint {
        const char* qtText;
        int text;
    };
    // Qt's own action texts, matched to the hints of the program's language.
    const Hint hints[] = {{"Fit page", 232}, {"Zoom in", 233}, {"Fit width", 234}, {"First page", 235},
                          {"Previous page", 236}, {"Next page", 237}, {"Last page", 238}, {"Page setup", 239},
                          {"Print", 240}};
    // Actions are recognised by their English text once the mnemonic mark is removed, so "&Print"
    // matches "Print" and gets text 240. An action that matches no entry keeps the hints it has.
    for (QAction* a : preview.findChildren<QAction*>()) {
        const QString text = a->text().remove('&');
        for (const Hint& h : hints)
            if (text == QLatin1String(h.qtText)) {
                a->setToolTip(L(h.text));
                a->setStatusTip(L(h.text));
            }
    }
    // Without a tool bar the preview simply lacks the two extra buttons.
    if (auto* bar = preview.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("PDF"));
        save->setObjectName("PreviewSaveAction");
        save->setToolTip(L(241));
        // The lambda holds the preview by reference. The action belongs to the preview's tool bar
        // and is destroyed with it, so the reference is not used after the preview has gone.
        // Unlike the form's own save button, saving here leaves both windows open.
        connect(save, &QAction::triggered, this, [this, &preview] {
            const auto page = CurrentPage();
            if (!page) return;
            const auto choice = dialogs_->SaveFile(&preview, "SaveReportDialog", "PDF|*.pdf", SuggestName ? SuggestName() : QString());
            if (!choice) return;
            std::string error;
            if (!WriteReportPdf(*page, EnsureExtension(choice->path, "pdf").toStdString(),
                                          MemoText(ReportHeaderMemo), &error))
                dialogs_->Error(&preview, "File write error", QString::fromStdString(error));
        });
        QAction* close = bar->addAction(L(244));
        close->setObjectName("PreviewCloseAction");
        close->setToolTip(L(245));
        if (auto* w = bar->widgetForAction(close)) w->setMinimumWidth(60);
        // Rejecting ends only the preview; PrintPreviewReportBitBtnClick then accepts the form.
        connect(close, &QAction::triggered, &preview, &QDialog::reject);
    }
    // The page counter.
    if (auto* edit = preview.findChild<QLineEdit*>()) edit->setToolTip(L(250));
}
