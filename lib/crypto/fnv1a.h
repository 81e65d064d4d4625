#pragma once

// FNV-1a over bytes, 32 bits: a fast hash that is the same in every run and build, for
// names, buckets and seeds that must not change (not for anything an attacker may choose
// to collide). The start value and multiplier are FNV's own unless a caller needs a second,
// independent run over the same bytes.
//
//   fnv1a32("KorvelVPN") == fnv1a32("KorvelVPN")      always, everywhere

#include <cstdint>
#include <string_view>

namespace korvel::crypto {

inline constexpr std::uint32_t kFnv1a32OffsetBasis = 2166136261u;
inline constexpr std::uint32_t kFnv1a32Prime = 16777619u;

constexpr std::uint32_t fnv1a32(std::string_view bytes, std::uint32_t start = kFnv1a32OffsetBasis,
                                std::uint32_t multiplier = kFnv1a32Prime) {
  std::uint32_t hash = start;
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= multiplier;
  }
  return hash;
}

}  // namespace korvel::crypto
