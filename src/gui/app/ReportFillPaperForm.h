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

#include "core/common/ReportPage.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QPrinter;
class QPrintPreviewDialog;
class Dialogs;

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
    // The page as it would print now (memos from the dialog), if any.
    std::optional<calderix::ReportPage> CurrentPage() const;
    int PreviewsOpened() const { return previewsOpened_; }
    // The file name the PDF dialog suggests (the main window names the record).
    std::function<QString()> SuggestName;

    QLabel* HeaderPromptLabel;
    QPlainTextEdit* ReportHeaderMemo;
    QLabel* NotesPromptLabel;
    QPlainTextEdit* ReportNotesMemo;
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
    void showEvent(QShowEvent* event) override;

private:
    void PaintOn(QPrinter* printer) const;
    void LocalizePreview(QPrintPreviewDialog& preview);
    Dialogs* dialogs_;
    std::optional<calderix::ReportPage> page_;
    std::unique_ptr<QPrinter> printer_;
    bool previewDone_ = false;
    int previewsOpened_ = 0;
};
