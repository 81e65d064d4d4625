#include "lib/netstack/buffer/streaming_copy.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace korvel::netstack {

void streamingCopy(std::byte* to, const std::byte* from, std::size_t n) {
#if defined(__x86_64__)
  // Below a few cache lines the fence costs more than the stores save.
  constexpr std::size_t kLeast = 256;
  constexpr std::size_t kLine = 64;
  const std::size_t lead = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
  if (n < kLeast) {
    std::memcpy(to, from, n);
    return;
  }
  // The streaming stores want 16-byte aligned destinations.
  std::memcpy(to, from, lead);
  to += lead;
  from += lead;
  n -= lead;
  for (; n >= kLine; n -= kLine, to += kLine, from += kLine) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
  }
  std::memcpy(to, from, n);
  // Streaming stores are weakly ordered: whoever is handed the bytes after this must see them.
  _mm_sfence();
#else
  std::memcpy(to, from, n);
#endif
}

}  // namespace korvel::netstack
