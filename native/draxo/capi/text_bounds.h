#pragma once

// How much of each text argument the interface reads. A text longer than its bound is read
// as its first bound + 1 bytes, so that the owner of the text still sees it as too long
// and refuses it with its own error; nothing reads past that.

#include <cstddef>

#include "native/draxo/core/profile/profile.h"
#include "native/draxo/start/profile_verify.h"

namespace korvel::core::capi {

inline constexpr std::size_t kMaxEnvelopeBytes = draxo::kMaxEnvelopeBytes;  // 16 MiB
inline constexpr std::size_t kMaxRootsBytes = start::kMaxRootsBytes;       // 16 KiB
// An operation id has 32 characters; anything longer is refused as it stands.
inline constexpr std::size_t kMaxIDBytes = 64;
// The start options: a feature grant is read only up to this size.
inline constexpr std::size_t kMaxFeaturesBytes = 16384;
// The base64 of a 32-byte seed has 44 characters.
inline constexpr std::size_t kMaxSeedBytes = 1024;
inline constexpr std::size_t kMaxAdapterNameBytes = 256;
inline constexpr std::size_t kMaxAppRoutesBytes = 65536;
inline constexpr std::size_t kMaxNoticeRequestBytes = 8192;
inline constexpr std::size_t kMaxNoticeConfigurationBytes = 65536;

}  // namespace korvel::core::capi
