/*
 * Keeps one block of memory that is replaced only when a larger one is asked for. Sizes from
 * OsUtils::kLargeBlock up come from the large-block allocator and smaller ones from malloc, and
 * the capacity decides again which of the two frees the block. Under AddressSanitizer the unused
 * tail can be marked off, and each method that hands out, replaces or frees the block lifts that
 * mark first.
 */
#include "imaging/ByteBuffer.h"

#include "core/OsUtils.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef QUILLON_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace {
uint8_t *Allocate(size_t size) {
  if (size >= OsUtils::kLargeBlock)
    return static_cast<uint8_t *>(OsUtils::AllocateLargeBlock(size));
  void *p = std::malloc(size);
  if (!p)
    throw std::bad_alloc();
  return static_cast<uint8_t *>(p);
}

// Needs the size given to Allocate, as it picks the matching way to free.
void Free(uint8_t *p, size_t size) {
  if (!p)
    return;
  if (size >= OsUtils::kLargeBlock) {
    OsUtils::FreeLargeBlock(p, size);
    return;
  }
  std::free(p);
}

// The buffer is larger than what it holds, so a parser reading past the end
// of its input would otherwise go unnoticed by the sanitizer.
void Poison(uint8_t *p, size_t size) {
#ifdef QUILLON_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(p, size);
#else
  (void)p;
  (void)size;
#endif
}

void Unpoison(uint8_t *p, size_t size) {
#ifdef QUILLON_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(p, size);
#else
  (void)p;
  (void)size;
#endif
}

// Below the large-block limit, 1600 bytes become 1700; from the limit up the result is a whole
// multiple of kLargeBlock.
size_t RoundedSize(size_t size) {
  // A little headroom, so that a slightly larger next page still fits.
  size_t wanted = size + size / 16;
  if (wanted >= OsUtils::kLargeBlock)
    wanted = (wanted + OsUtils::kLargeBlock - 1) / OsUtils::kLargeBlock * OsUtils::kLargeBlock;
  return wanted;
}
} // namespace

TByteBuffer::~TByteBuffer() {
  Release();
}

uint8_t *TByteBuffer::Reserve(size_t size) {
  Unpoison(m_data, m_capacity);
  if (size <= m_capacity)
    return m_data;
  // Freed before the new allocation, so the two blocks never exist together; if that allocation
  // throws, the buffer is left empty.
  Release();
  const size_t capacity = RoundedSize(size);
  m_data = Allocate(capacity);
  m_capacity = capacity;
  return m_data;
}

uint8_t *TByteBuffer::Grow(size_t size, size_t keep) {
  Unpoison(m_data, m_capacity);
  if (size <= m_capacity)
    return m_data;
  const size_t capacity = RoundedSize(size);
  // Allocated while the old block still stands, since its content is copied; a throw here leaves
  // that content in place.
  uint8_t *grown = Allocate(capacity);
  if (keep > 0)
    std::memcpy(grown, m_data, keep < m_capacity ? keep : m_capacity);
  Free(m_data, m_capacity);
  m_data = grown;
  m_capacity = capacity;
  return m_data;
}

void TByteBuffer::Release() {
  Unpoison(m_data, m_capacity);
  Free(m_data, m_capacity);
  m_data = nullptr;
  m_capacity = 0;
}

void TByteBuffer::MarkUsed(size_t size) {
  if (size < m_capacity)
    Poison(m_data + size, m_capacity - size);
}
