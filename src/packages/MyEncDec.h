#pragma once

#include <QString>
#include <cstdint>

// Keyed byte scrambler with upper-case hexadecimal output, used for the office
// line of book documents and for the edited-office entry of packages.
QString ScrambleText(const QString &text, uint16_t key);
// Inverse of ScrambleText; accepts lower-case hexadecimal too. Throws
// QuillonError when a pair of characters is not hexadecimal.
QString UnscrambleText(const QString &text, uint16_t key);
