#include "windows/host/export/artifact_request.h"

#include <algorithm>
#include <cstring>

#include "platform/win/text/utf_conversion.h"

namespace korvel::runner {

namespace channels = toolkit::channels;

namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isFileNameByte(char c) { return isAsciiAlphanumeric(c) || c == ' ' || c == '-' || c == '.' || c == '_'; }

// RFC 6838's restricted-name characters, and the slash between type and subtype.
bool isMediaTypeByte(char c) { return isAsciiAlphanumeric(c) || (c != '\0' && std::strchr("!#$&+-./^_", c) != nullptr); }

}  // namespace

bool IsValidArtifactFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxArtifactFileNameBytes) {
    return false;
  }
  auto isEdge = [](char c) { return c == '.' || c == ' '; };
  if (isEdge(name.front()) || isEdge(name.back())) {
    return false;
  }
  return std::all_of(name.begin(), name.end(), isFileNameByte);
}

bool IsValidArtifactMediaType(std::string_view mediaType) {
  auto slash = mediaType.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= mediaType.size() ||
      mediaType.find('/', slash + 1) != std::string_view::npos) {
    return false;
  }
  return std::all_of(mediaType.begin(), mediaType.end(), isMediaTypeByte);
}

std::variant<ArtifactRequest, ChannelError> ReadArtifactRequest(const channels::EncodableValue& arguments) {
  const auto* map = arguments.getIf<channels::EncodableMap>();
  if (map == nullptr) {
    return channel_error::kExpectedMapArguments;
  }
  const channels::EncodableValue* fileName = map->find("fileName");
  const channels::EncodableValue* mediaType = map->find("mediaType");
  const channels::EncodableValue* bytes = map->find("bytes");
  if (fileName == nullptr || mediaType == nullptr || bytes == nullptr) {
    return channel_error::kArtifactMissing;
  }
  const auto* name = fileName->getIf<std::string>();
  const auto* type = mediaType->getIf<std::string>();
  const auto* content = bytes->getIf<channels::Bytes>();
  if (name == nullptr || type == nullptr || content == nullptr || !IsValidArtifactFileName(*name) ||
      !IsValidArtifactMediaType(*type) || content->empty() || content->size() > kMaxArtifactBytes) {
    return channel_error::kArtifactInvalid;
  }
  if (platform::win::strictUtf16FromUtf8(*name).empty()) {
    return channel_error::kArtifactNameNotUtf8;
  }
  return ArtifactRequest{*name, *type, *content};
}

}  // namespace korvel::runner
