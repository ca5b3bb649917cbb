#pragma once
// The fill-in dialog every report shares: the user types a header and notes,
// then prints the page at once, previews it (once per showing), saves it as
// a PDF, or cancels. The page itself is built by core when the dialog
// receives its record; the dialog only sets the two memos into it and hands
// it to the painter, for the printer, the preview and the PDF alike.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "core/common/ReportLayout.h"
#include "core/common/ReportPage.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QPrinter;
class QPrintPreviewDialog;
class Dialogs;
namespace calderix {
class SettingsStore;
}

class ReportFillPaperForm : public QDialog {
    Q_OBJECT
public:
    ReportFillPaperForm(QWidget* parent, Dialogs* dialogs);
    ~ReportFillPaperForm() override;

    // Texts of the dialog (and of the page's captions, which core takes
    // from the current language when the page is built).
    void ApplyLocalizedStrings();

    // The printer that Print uses; tests may point it at a file.
    QPrinter& Printer();
    // The page as it would print now (memos, object, operator and footer from
    // the dialog), if any.
    std::optional<calderix::ReportPage> CurrentPage() const;
    int PreviewsOpened() const { return previewsOpened_; }
    // The file name the PDF dialog suggests (the main window names the record).
    std::function<QString()> SuggestName;

    // Where the object and operator typed last are kept between reports
    // (and program runs); null: not kept.
    void SetSettings(calderix::SettingsStore* settings);
    // The record the page shows, named in the page's footer (a file name or
    // the window's caption).
    void SetSource(const QString& source) { source_ = source; }
    // The footer's date and time; a test fixes it, otherwise the time of printing.
    void SetFixedDateTime(const QString& text) { fixedDateTime_ = text; }
    calderix::ReportFooter Footer() const;

    QLabel* HeaderPromptLabel;
    QPlainTextEdit* ReportHeaderMemo;
    QLabel* NotesPromptLabel;
    QPlainTextEdit* ReportNotesMemo;
    QLabel* ObjectPromptLabel;
    QLineEdit* ReportObjectEdit;
    QLabel* OperatorPromptLabel;
    QLineEdit* ReportOperatorEdit;
    QPushButton* PrintImmediateReportBitBtn;
    QPushButton* SaveReportAsPdfBitBtn;
    QPushButton* PrintPreviewReportBitBtn;
    QPushButton* CancelBitBtn;

public slots:
    void PrintImmediateReportBitBtnClick();
    void PrintPreviewReportBitBtnClick();
    void SaveReportAsPdfBitBtnClick();
    void CancelBitBtnClick();

protected:
    // The subclass's page, built from its record; the memos are set here.
    void SetPage(std::optional<calderix::ReportPage> page);
    // Lines of the header memo (the band and map reports take two, the A-scan one).
    void SetHeaderLines(int lines);
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void PaintOn(QPrinter* printer) const;
    void LocalizePreview(QPrintPreviewDialog& preview);
    void OpenPreview();
    void SavePdfFrom(QWidget* parent);
    void RememberFields();
    // Shows the object and operator typed last (in any report), or the stored ones.
    void LoadFields();
    calderix::SettingsStore* settings_ = nullptr;
    QString source_, fixedDateTime_;
    QLabel* previewStatus_ = nullptr;
    Dialogs* dialogs_;
    std::optional<calderix::ReportPage> page_;
    std::unique_ptr<QPrinter> printer_;
    bool previewDone_ = false;
    int previewsOpened_ = 0;
};

// A kind's report dialog as a single instance of the shared forms: a child of
// their owner, keeping the object and operator fields in their settings.
template <class Report, class Shared>
Report* MakeReportForm(const Shared& shared) {
    auto* report = new Report(shared.owner, shared.dialogs);
    report->SetSettings(shared.settings);
    return report;
}
