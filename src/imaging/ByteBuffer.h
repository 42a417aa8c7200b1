#pragma once

#include <cstddef>
#include <cstdint>

// A grow-only block of raw bytes kept from one page to the next. Touching a
// freshly mapped page-sized block costs more kernel time than decoding into
// one that is already mapped, so the block is never shrunk or zeroed.
class TByteBuffer {
public:
  TByteBuffer() = default;
  ~TByteBuffer();
  TByteBuffer(const TByteBuffer &) = delete;
  TByteBuffer &operator=(const TByteBuffer &) = delete;

  // Room for at least size bytes; the previous content is not kept.
  uint8_t *Reserve(size_t size);
  // Room for at least size bytes, keeping the first `keep` bytes.
  uint8_t *Grow(size_t size, size_t keep);
  void Release();
  // Only the first size bytes hold data: under AddressSanitizer a read of the
  // rest is reported, until the next Reserve or Grow.
  void MarkUsed(size_t size);

  uint8_t *data() const { return m_data; }
  size_t capacity() const { return m_capacity; }

private:
  uint8_t *m_data = nullptr;
  size_t m_capacity = 0;
};
