/*
 * Collects the header, notes, object and operator of a report and prints the page, previews it or
 * saves it as PDF. The caller hands over the page with SetPage; each output then asks CurrentPage
 * for a copy completed with the typed texts and a footer. Object and operator are loaded at each
 * showing and remembered at each closing, while the header and notes start again from the language
 * texts. Printing and preview share one QPrinter, and the preview is Qt's own dialog with its tool
 * bar relabelled and extended.
 */
#include "gui/common/ReportFillPaperForm.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/settings/Language.h"
#include "core/common/ReportLayout.h"
#include "gui/common/Dialogs.h"
#include "gui/common/DocumentFiles.h"
#include "paint/Paint.h"

namespace {

// The text as LangText gives it, without the built-in English that LangOr falls back on.
QString L(int n) { return QString::fromStdString(calderix::LangText(static_cast<std::uint16_t>(n))); }

std::string MemoText(const QPlainTextEdit* memo) { return memo->toPlainText().toStdString(); }

// Where the fields typed last are kept.
constexpr const char* kObjectSetting = "ReportObject";
constexpr const char* kOperatorSetting = "ReportOperator";

}  // namespace

ReportFillPaperForm::ReportFillPaperForm(QWidget* parent, Dialogs* dialogs)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dialogs_(dialogs) {
    resize(677, 223);
    HeaderPromptLabel = new QLabel(this);
    HeaderPromptLabel->setObjectName("HeaderPromptLabel");
    ReportHeaderMemo = new QPlainTextEdit(this);
    ReportHeaderMemo->setObjectName("ReportHeaderMemo");
    SetHeaderLines(2);
    NotesPromptLabel = new QLabel(this);
    NotesPromptLabel->setObjectName("NotesPromptLabel");
    ReportNotesMemo = new QPlainTextEdit(this);
    ReportNotesMemo->setObjectName("ReportNotesMemo");
    ObjectPromptLabel = new QLabel(this);
    ObjectPromptLabel->setObjectName("ObjectPromptLabel");
    ReportObjectEdit = new QLineEdit(this);
    ReportObjectEdit->setObjectName("ReportObjectEdit");
    OperatorPromptLabel = new QLabel(this);
    OperatorPromptLabel->setObjectName("OperatorPromptLabel");
    ReportOperatorEdit = new QLineEdit(this);
    ReportOperatorEdit->setObjectName("ReportOperatorEdit");
    ObjectPromptLabel->setBuddy(ReportObjectEdit);
    OperatorPromptLabel->setBuddy(ReportOperatorEdit);
    PrintImmediateReportBitBtn = new QPushButton(this);
    PrintImmediateReportBitBtn->setObjectName("PrintImmediateReportBitBtn");
    SaveReportAsPdfBitBtn = new QPushButton(this);
    SaveReportAsPdfBitBtn->setObjectName("SaveReportAsPdfBitBtn");
    PrintPreviewReportBitBtn = new QPushButton(this);
    PrintPreviewReportBitBtn->setObjectName("PrintPreviewReportBitBtn");
    CancelBitBtn = new QPushButton(this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the object or
    // operator field could press one and start a print.
    for (QPushButton* b : {PrintImmediateReportBitBtn, SaveReportAsPdfBitBtn, PrintPreviewReportBitBtn, CancelBitBtn})
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HeaderPromptLabel);
    layout->addWidget(ReportHeaderMemo);
    layout->addWidget(NotesPromptLabel);
    layout->addWidget(ReportNotesMemo, 1);
    auto* fields = new QHBoxLayout;
    fields->addWidget(ObjectPromptLabel);
    fields->addWidget(ReportObjectEdit, 1);
    fields->addSpacing(12);
    fields->addWidget(OperatorPromptLabel);
    fields->addWidget(ReportOperatorEdit, 1);
    layout->addLayout(fields);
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
    // Comes last because it writes into the labels, buttons and memos made above.
    ApplyLocalizedStrings();
}

ReportFillPaperForm::~ReportFillPaperForm() = default;

void ReportFillPaperForm::ApplyLocalizedStrings() {
    setWindowTitle(L(259));
    HeaderPromptLabel->setText(L(257));
    NotesPromptLabel->setText(L(258));
    PrintPreviewReportBitBtn->setText(L(254));
    PrintImmediateReportBitBtn->setText(L(255));
    CancelBitBtn->setText(L(256));
    SaveReportAsPdfBitBtn->setText(L(343));
    ObjectPromptLabel->setText(L(340));
    OperatorPromptLabel->setText(L(341));
    // This replaces whatever was typed in the two memos. As showEvent calls this method, an edited
    // header or note lasts for one showing only.
    ReportHeaderMemo->setPlainText(L(260));
    ReportNotesMemo->setPlainText(L(261));
}

void ReportFillPaperForm::SetHeaderLines(int lines) {
    // The height is the text lines plus 12 pixels for the frame and margins: with a line spacing
    // of 16, two lines give 44. A single line does not wrap, since a wrapped second row would be
    // out of sight.
    ReportHeaderMemo->setFixedHeight(lines * ReportHeaderMemo->fontMetrics().lineSpacing() + 12);
    ReportHeaderMemo->setLineWrapMode(lines == 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

namespace {
// The object and operator typed last in any report of this run, kept on the
// window that owns the report forms: every kind of report has a form of its
// own, and each shows what was typed last.
constexpr const char* kLastObject = "lastReportObject";
constexpr const char* kLastOperator = "lastReportOperator";
}  // namespace

// Fills the fields at once, so they are right even before the first showing.
void ReportFillPaperForm::SetSettings(calderix::SettingsStore* settings) {
    settings_ = settings;
    LoadFields();
}

void ReportFillPaperForm::LoadFields() {
    const QObject* owner = parent();
    // What was typed in this run wins over the stored settings. The test is for a valid property,
    // not for text, so a field that was deliberately emptied stays empty. Testing the object is
    // enough because RememberFields writes both together. With neither source the fields keep
    // their contents.
    if (owner && owner->property(kLastObject).isValid()) {
        ReportObjectEdit->setText(owner->property(kLastObject).toString());
        ReportOperatorEdit->setText(owner->property(kLastOperator).toString());
    } else if (settings_) {
        ReportObjectEdit->setText(QString::fromStdString(settings_->ReadString(kObjectSetting).value_or("")));
        ReportOperatorEdit->setText(QString::fromStdString(settings_->ReadString(kOperatorSetting).value_or("")));
    }
}

void ReportFillPaperForm::RememberFields() {
    if (QObject* owner = parent()) {
        owner->setProperty(kLastObject, ReportObjectEdit->text());
        owner->setProperty(kLastOperator, ReportOperatorEdit->text());
    }
    // Without a settings store the values live only on the owner window and end with it.
    if (!settings_) return;
    settings_->WriteString(kObjectSetting, ReportObjectEdit->text().toStdString());
    settings_->WriteString(kOperatorSetting, ReportOperatorEdit->text().toStdString());
}

void ReportFillPaperForm::showEvent(QShowEvent* event) {
    // Allows one preview again for this showing; PrintPreviewReportBitBtnClick sets the flag.
    previewDone_ = false;
    // Another form with the same owner may have changed the object and operator since this one was
    // last open.
    LoadFields();
    ApplyLocalizedStrings();
    QDialog::showEvent(event);
}

// Whatever the way out, the object and operator stay for the next report.
void ReportFillPaperForm::done(int result) {
    // accept() and reject() both end in done(), so printing, saving and cancelling alike pass
    // here.
    RememberFields();
    QDialog::done(result);
}

calderix::ReportFooter ReportFillPaperForm::Footer() const {
    calderix::ReportFooter f;
    f.object = ReportObjectEdit->text().toStdString();
    f.operatorName = ReportOperatorEdit->text().toStdString();
    // Unless a fixed text is set, the clock is read at every call, so a preview and a PDF saved
    // from it some minutes later can carry different times.
    f.dateTime = (fixedDateTime_.isEmpty() ? QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm") : fixedDateTime_)
                     .toStdString();
    f.source = source_.toStdString();
    return f;
}
// Made at the first need and then kept, so a printer or page setup chosen in the preview also
// holds for a later direct print from this form.
QPrinter& ReportFillPaperForm::Printer() {
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageSize(QPageSize(QPageSize::A4));
        printer_->setPageOrientation(QPageLayout::Portrait);
        // Puts the origin at the corner of the sheet instead of the printable area; PaintOn relies
        // on this when it scales from millimetres of paper.
        printer_->setFullPage(true);
        printer_->setDocName(windowTitle());
    }
    return *printer_;
}

void ReportFillPaperForm::SetPage(std::optional<calderix::ReportPage> page) { page_ = std::move(page); }

std::optional<calderix::ReportPage> ReportFillPaperForm::CurrentPage() const {
    if (!page_) return std::nullopt;
    // Works on a copy, so page_ never holds memos or a footer and repeated calls cannot add a
    // second footer. The preview needs this, as it asks for the page each time it paints.
    calderix::ReportPage page = *page_;
    page.SetMemos(MemoText(ReportHeaderMemo), MemoText(ReportNotesMemo));
    calderix::AddReportFooter(page, Footer());
    return page;
}

void ReportFillPaperForm::PaintOn(QPrinter* printer) const {
    const auto page = CurrentPage();
    // Leaves before the painter exists, because opening a QPainter on a printer already begins a
    // print job.
    if (!page) return;
    QPainter p(printer);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Full page: the printer's device units per millimetre of the A4 sheet.
    const double dotsPerMm = printer->resolution() / 25.4;
    PaintReportPage(p, *page, dotsPerMm);
}

void ReportFillPaperForm::PrintImmediateReportBitBtnClick() {
    if (!page_) return;
    QPrinter& printer = Printer();
    // A printer object with an output file name writes to that file and needs no installed device.
    // After the error the form stays open, so the user can still choose PDF.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty()) {
        dialogs_->Error(this, "Print error", "No printer is installed. Save the report as PDF instead.");
        return;
    }
    PaintOn(&printer);
    accept();
}

void ReportFillPaperForm::PrintPreviewReportBitBtnClick() {
    if (previewDone_ || !page_) return;
    // Set before the preview opens, so another click during the same showing does nothing.
    previewDone_ = true;
    OpenPreview();
    // The form closes along with the preview, whichever way the preview was left.
    accept();
}

void ReportFillPaperForm::OpenPreview() {
    ++previewsOpened_;
    // One preview window per showing, made afresh so it shows this page.
    QPrintPreviewDialog preview(&Printer(), this);
    preview.setObjectName("ReportPreviewDialog");
    LocalizePreview(preview);
    // The preview emits this when it opens and again whenever its pages must be redrawn, such as
    // after a page setup change. The status label is tested because LocalizePreview makes none
    // when it finds no tool bar.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        if (previewStatus_) previewStatus_->setText(L(247));
        PaintOn(printer);
        if (previewStatus_) previewStatus_->setText(L(248));
    });
    dialogs_->Exec(&preview);
    // The label belongs to the preview's tool bar and is destroyed with the preview at the end of
    // this method, so the pointer must not outlive it.
    previewStatus_ = nullptr;
}

void ReportFillPaperForm::SaveReportAsPdfBitBtnClick() { SavePdfFrom(this); }

// Serves both the form's button and the preview's save action; `parent` is the window that the
// file and error dialogs belong to.
void ReportFillPaperForm::SavePdfFrom(QWidget* parent) {
    // The page is completed before the file dialog opens, so the footer time is that of the click
    // and not of the chosen file name.
    const auto page = CurrentPage();
    if (!page) return;
    const auto choice = dialogs_->SaveFile(parent, "SaveReportDialog", "PDF|*.pdf", SuggestName ? SuggestName() : QString());
    if (!choice) return;
    const QString path = EnsureExtension(choice->path, "pdf");
    std::string error;
    if (!WriteReportPdf(*page, path.toStdString(), MemoText(ReportHeaderMemo), &error)) {
        dialogs_->Error(parent, "File write error", QString::fromStdString(error));
        return;
    }
    // A save from the form finishes it. A save from the preview leaves both windows open, so the
    // user can go on to print.
    if (parent == this) accept();
}

void ReportFillPaperForm::CancelBitBtnClick() { reject(); }

// The preview window speaks the program's language: its caption, the hints
// of its tool buttons (found by the names Qt gives its actions, so a Qt
// translation changes nothing), a Save and an Open button for PDF files, a
// Close button, the page label and a status text.
void ReportFillPaperForm::LocalizePreview(QPrintPreviewDialog& preview) {
    preview.setWindowTitle(L(231));
    // Qt names only some of its actions; the others are known by the groups
    // it makes them in: navigation (next, previous, first, last), zoom (in,
    // out) and printer (print, page setup), zoom's pair before the printer's.
    // They are given names here so everything below finds them alike.
    QActionGroup* nav = nullptr;
    std::vector<QActionGroup*> pairs;
    for (QActionGroup* g : preview.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) {
        const auto acts = g->actions();
        if (acts.size() == 4) nav = g;
        // Groups of two checkable actions, such as the fit modes, are left out; otherwise they
        // would be taken for the zoom or printer pair.
        if (acts.size() == 2 && !acts[0]->isCheckable()) pairs.push_back(g);
    }
    // Names an action only if it has no name yet, so names given by Qt stay. A missing group or an
    // index past its end is passed over.
    auto name = [](QActionGroup* g, int i, const char* objectName) {
        if (g && i < g->actions().size() && g->actions()[i]->objectName().isEmpty())
            g->actions()[i]->setObjectName(objectName);
    };
    name(nav, 0, "nextPageAction");
    name(nav, 1, "prevPageAction");
    name(nav, 2, "firstPageAction");
    name(nav, 3, "lastPageAction");
    // With fewer than two pairs, zoom and printer cannot be told apart, so neither gets names and
    // the hints below skip what they do not find.
    if (pairs.size() >= 2) {
        name(pairs.front(), 0, "zoomInAction");
        name(pairs.front(), 1, "zoomOutAction");
        name(pairs.back(), 0, "printAction");
        name(pairs.back(), 1, "pageSetupAction");
    }
    struct Hint {
        const char* action;
        int text;
    };
    const Hint hints[] = {{"fitPageAction", 232},  {"zoomInAction", 233},   {"fitWidthAction", 234},
                          {"firstPageAction", 235}, {"prevPageAction", 236}, {"nextPageAction", 237},
                          {"lastPageAction", 238},  {"pageSetupAction", 239}, {"printAction", 240}};
    for (const Hint& h : hints)
        if (auto* a = preview.findChild<QAction*>(QLatin1String(h.action))) {
            a->setToolTip(L(h.text));
            a->setStatusTip(L(h.text));
        }
    // Found by the name given above, so this has to come after the naming. The status changes on
    // the click itself.
    if (auto* print = preview.findChild<QAction*>(QStringLiteral("printAction")))
        connect(print, &QAction::triggered, this, [this] {
            if (previewStatus_) previewStatus_->setText(L(249));
        });
    auto* bar = preview.findChild<QToolBar*>();
    // Without a tool bar the preview still works with Qt's own controls, and previewStatus_ stays
    // null, which its users test for.
    if (!bar) return;
    bar->addSeparator();
    QAction* save = bar->addAction(L(343));
    save->setObjectName("PreviewSaveAction");
    save->setToolTip(L(241));
    // The reference to the preview is captured for an action on the preview's own tool bar, so the
    // two go together.
    connect(save, &QAction::triggered, this, [this, &preview] { SavePdfFrom(&preview); });
    QAction* open = bar->addAction(L(252));
    open->setObjectName("PreviewOpenAction");
    open->setToolTip(L(242));
    connect(open, &QAction::triggered, this, [this, &preview] {
        // A report saved earlier, shown by the desktop's own PDF viewer.
        const auto choice = dialogs_->OpenFile(&preview, "OpenReportDialog", "PDF|*.pdf");
        // Nothing is opened when the file choice was cancelled.
        if (choice) QDesktopServices::openUrl(QUrl::fromLocalFile(choice->path));
    });
    QAction* close = bar->addAction(L(244));
    close->setObjectName("PreviewCloseAction");
    close->setToolTip(L(243));
    close->setStatusTip(L(245));
    if (auto* w = bar->widgetForAction(close)) w->setMinimumWidth(60);
    // Ends the preview's dialog loop; control returns to OpenPreview, after which the form is
    // accepted.
    connect(close, &QAction::triggered, &preview, &QDialog::reject);
    // The page number: a caption before Qt's page field, and a status text
    // that names the page shown and what the preview is doing.
    QLineEdit* edit = nullptr;
    for (QLineEdit* e : preview.findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(e->parentWidget())) edit = e;  // not the zoom box's own field
    if (edit) {
        edit->setToolTip(L(250));
        // The caption goes on the tool bar just before Qt's page field.
        for (QAction* a : bar->actions())
            if (QWidget* w = bar->widgetForAction(a); w && w->isAncestorOf(edit)) {
                // Qt's field sits inside a container widget on the bar, so the search is for the
                // bar entry that encloses it. The caption is inserted before that entry, and the
                // loop stops there so only one is added.
                auto* caption = new QLabel(L(250), bar);
                caption->setObjectName("PreviewPageCaption");
                caption->setContentsMargins(4, 0, 2, 0);
                bar->insertWidget(a, caption);
                break;
            }
    }
    bar->addSeparator();
    // Starts with the text that also follows each finished painting; the paint and print handlers
    // change it through previewStatus_.
    previewStatus_ = new QLabel(L(248), bar);
    previewStatus_->setObjectName("PreviewStatusLabel");
    previewStatus_->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(previewStatus_);
    auto* pageLabel = new QLabel(bar);
    pageLabel->setObjectName("PreviewPageLabel");
    bar->addWidget(pageLabel);
    if (auto* view = preview.findChild<QPrintPreviewWidget*>()) {
        // Joins text 246 and the page number, so page 3 shows that text followed by 3.
        auto show = [pageLabel, view] { pageLabel->setText(L(246) + QString::number(view->currentPage())); };
        // The label is the context object, so the connection ends when the label is destroyed and
        // a late signal cannot reach it.
        connect(view, &QPrintPreviewWidget::previewChanged, pageLabel, show);
        // Called once by hand, since the signal comes only with the next change and the label
        // would be blank until then.
        show();
    }
}
