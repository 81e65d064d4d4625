#pragma once

// The request of "saveArtifact" and its checks: a file name, a media type and the bytes.

#include <string>
#include <string_view>
#include <variant>

#include "platform/toolkit/channels/encodable_value.h"
#include "windows/errors/channel_error.h"

namespace korvel::runner {

inline constexpr std::size_t kMaxArtifactFileNameBytes = 120;
inline constexpr std::size_t kMaxArtifactBytes = 10485760;  // 10 MiB

struct ArtifactRequest {
  std::string fileName;
  std::string mediaType;
  toolkit::channels::Bytes bytes;
};

// 1 to 120 bytes of ASCII letters, digits, " ", "-", "." and "_", not beginning or ending
// with "." or " ".
bool IsValidArtifactFileName(std::string_view name);
// type "/" subtype, each part at least one of the restricted-name characters.
bool IsValidArtifactMediaType(std::string_view mediaType);

// The checks in the order the channel answers them: arguments a map, the three keys
// present, their types and rules, the name convertible to UTF-16. A refused request gives
// the error the channel answers.
std::variant<ArtifactRequest, ChannelError> ReadArtifactRequest(
    const toolkit::channels::EncodableValue& arguments);

}  // namespace korvel::runner
