#pragma once

#include <QString>
#include <cstdint>

struct TKeys;

// Keyed byte scrambler with upper-case hexadecimal output, used for the office
// line of book documents and for the edited-office entry of packages. key is
// the starting key of the text's kind; keys give the step between bytes.
QString ScrambleText(const QString &text, uint16_t key, const TKeys &keys);
// Inverse of ScrambleText; accepts lower-case hexadecimal too. Throws
// QuillonError when a pair of characters is not hexadecimal.
QString UnscrambleText(const QString &text, uint16_t key, const TKeys &keys);
