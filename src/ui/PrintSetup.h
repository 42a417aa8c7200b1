#pragma once

class QPrinter;
class QPrintPreviewDialog;
class TQcReport;

// Points printer at the system's default printer when there is one, so the
// print dialog offers it first rather than printing to a file.
void UseDefaultPrinter(QPrinter &printer);

// Opens the preview on the whole first page rather than fitted to the page
// width, which shows a blank stretch of the page's middle on most screens.
void ShowWholeFirstPage(QPrintPreviewDialog &preview);

// A printer told to print into a PDF file: the file the dialog named, when it is one.
bool PrintsIntoPdfFile(const QPrinter &printer);

// Prints report on printer. Printed into a PDF file, the report is written as the saved
// one is, so that its text can be searched and copied as typed; printed on paper, it is
// painted. Throws QuillonError when the file cannot be written.
void PrintQcReport(const TQcReport &report, QPrinter &printer);
