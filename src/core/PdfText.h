#pragma once

#include <QByteArray>

// Qt's PDF writer leaves Persian text hard to read back out of its files. It
// places every glyph with a move of its own, in the order the letters were
// typed, so a viewer that reads a page in drawing order copies one letter per
// line; and it maps each glyph back to text through the font's character
// table, which names a joined letter by its presentation form (U+FB50 to
// U+FEFF) instead of the letter itself, so a search for a word finds nothing.
//
// Returns pdf with an update appended (the original bytes stay as they are)
// in which every glyph of a joined letter maps to the letter, and the glyphs
// of each run of text stand from left to right in one string, the order
// viewers expect and turn back into reading order. A file written otherwise
// than by Qt's writer, or already updated, comes back unchanged.
QByteArray WithReadableText(const QByteArray &pdf);
