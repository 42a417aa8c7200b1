#pragma once

// AddressSanitizer reserves terabytes of shadow address space and aborts when its
// allocator runs dry, so tests that run a process under a memory limit cannot run
// in the sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
