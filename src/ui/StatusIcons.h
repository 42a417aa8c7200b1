#pragma once

#include <QPixmap>

// The seven 16×16 status icons: 0–2 green, yellow and red balls (page quality
// 1–3), 3–4 grey and green arrows (book not exported / exported in the book
// list), 5–6 grey and green check marks (the same in the statistics).
const QPixmap &StatusIcon(int index);
constexpr int kStatusIconCount = 7;
