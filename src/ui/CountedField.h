#pragma once

class QLineEdit;
class QWidget;

// A field for an office name or a head's name, beside a count of its characters against
// the limit the catalogue and the package documents keep (kOfficeTextMaxLength). The field
// keeps whatever is typed or pasted; the count turns red above the limit, and the dialog's
// confirmation refuses such a name rather than cutting it mid-word. Returns the row holding
// both; the count's object name is the field's followed by "Count".
QWidget *CountedField(QLineEdit *field);
