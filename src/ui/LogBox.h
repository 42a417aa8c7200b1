#pragma once

class QPlainTextEdit;

// A read-only log of Persian lines: laid out right to left and every line aligned on the
// right, also a line that starts with a file name or a number.
QPlainTextEdit *RightToLeftLog(const char *name);
