#pragma once

#include <QString>

#include <cstddef>

// The memory one process may spend on a page. A page that would need more is
// refused before its buffers are allocated, so that a small file declaring a
// huge picture, or one image processor per core, cannot exhaust the machine.
constexpr size_t kDefaultPageBudget = size_t(1) << 30;

// The budget in "config.ini" ([CONFIG] page_memory_mib); the default when the
// file or the key is missing or not a positive number.
size_t ReadPageMemoryBudget(const QString &iniFileName);

// What a width x height page costs beyond the decoder's own buffers: the page
// buffer with its spare row and column, the band of the quarter turn, and,
// when it is encoded, libjpeg's coefficients of the whole page (optimised
// Huffman tables need them) and the encoded result.
size_t PageBufferBytes(int width, int height, bool encoded);

// A fixed allowance for the libraries, samples and the reduced page.
constexpr size_t kPageFixedBytes = size_t(24) << 20;

// Throws TCodecError naming the size and the budget when `needed` is above it.
void CheckPageBudget(int width, int height, size_t needed, size_t budget);
