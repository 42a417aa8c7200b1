#pragma once

class QPrinter;
class QPrintPreviewDialog;

// Points printer at the system's default printer when there is one, so the
// print dialog offers it first rather than printing to a file.
void UseDefaultPrinter(QPrinter &printer);

// Opens the preview on the whole first page rather than fitted to the page
// width, which shows a blank stretch of the page's middle on most screens.
void ShowWholeFirstPage(QPrintPreviewDialog &preview);
