#include "app/services/api/frame/id_path_segment.h"

#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace {

bool safeUnchanged(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  if (id.find("..") != std::string_view::npos) return false;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
    if (c == '/' || c == '\\' || c == '?' || c == '#' || c == '%') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> idPathSegment(std::string_view id, IdSegment form) {
  if (form == IdSegment::encoded) {
    // Encoding makes any text one segment; only the dot segments would still move the path.
    if (id.empty() || id == "." || id == "..") return std::nullopt;
    return text::percentEncodeComponent(id);
  }
  if (!safeUnchanged(id)) return std::nullopt;
  return std::string(id);
}

std::optional<std::string> servicePath(std::string_view serviceId, std::string_view tail, IdSegment form) {
  std::optional<std::string> segment = idPathSegment(serviceId, form);
  if (!segment) return std::nullopt;
  return "/services/" + *segment + std::string(tail);
}

std::string invalidIdMessage(std::string_view name) { return std::string(name) + " is invalid"; }

std::optional<std::string> idArgumentRefusal(std::string_view id, std::string_view name, IdSegment form) {
  if (id.empty()) return std::string(name) + " is required";
  if (!idPathSegment(id, form)) return invalidIdMessage(name);
  return std::nullopt;
}

}  // namespace korvel::app
