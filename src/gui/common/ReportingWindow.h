#pragma once
// A document window that prints a one-page report of its record. The main
// window's File > Print... and File > Print preview... act on the active
// window through this; the window's own menu entry shows the same dialog.
class ReportFillPaperForm;

class ReportingWindow {
public:
    virtual ~ReportingWindow() = default;
    // Fills the window's report dialog with its record and returns it, or
    // null after telling the user why no report can be made.
    virtual ReportFillPaperForm* PrepareReport() = 0;
    // Whether the window holds what a report needs, for enabling the commands.
    virtual bool CanReport() const = 0;
};
