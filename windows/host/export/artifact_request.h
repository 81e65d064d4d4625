#pragma once

// The request of "saveArtifact" and its checks: a file name, a media type and the bytes.

#include <string>
#include <string_view>
#include <variant>

#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::runner {

inline constexpr std::size_t kMaxArtifactFileNameBytes = 120;
inline constexpr std::size_t kMaxArtifactBytes = 10485760;  // 10 MiB

struct ArtifactRequest {
  std::string fileName;
  std::string mediaType;
  toolkit::channels::Bytes bytes;
};

// A refused request, as the channel answers it.
struct ArtifactRequestError {
  std::string code;
  std::string message;

  friend bool operator==(const ArtifactRequestError&, const ArtifactRequestError&) = default;
};

// 1 to 120 bytes of ASCII letters, digits, " ", "-", "." and "_", not beginning or ending
// with "." or " ".
bool IsValidArtifactFileName(std::string_view name);
// type "/" subtype, each part at least one of the restricted-name characters.
bool IsValidArtifactMediaType(std::string_view mediaType);

// The checks in the order the channel answers them: arguments a map, the three keys
// present, their types and rules, the name convertible to UTF-16.
std::variant<ArtifactRequest, ArtifactRequestError> ReadArtifactRequest(
    const toolkit::channels::EncodableValue& arguments);

}  // namespace korvel::runner
