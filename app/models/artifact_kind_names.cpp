#include "app/models/artifact_kind_names.h"

namespace korvel::app {
namespace {

// The digits between "peer" and `suffix`, when the kind has that shape.
std::optional<std::string_view> peerDigits(std::string_view kind, std::string_view suffix) {
  constexpr std::string_view kPrefix = "peer";
  if (kind.size() < kPrefix.size() + suffix.size() || !kind.starts_with(kPrefix) || !kind.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string_view digits = kind.substr(kPrefix.size(), kind.size() - kPrefix.size() - suffix.size());
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return digits;
}

}  // namespace

bool isPeerConfKind(std::string_view kind) { return peerDigits(kind, "_conf").has_value(); }
bool isPeerPngKind(std::string_view kind) { return peerDigits(kind, "_png").has_value(); }

std::optional<std::string_view> peerConfNumber(std::string_view kind) {
  std::optional<std::string_view> digits = peerDigits(kind, "_conf");
  if (!digits || digits->empty()) return std::nullopt;
  return digits;
}

}  // namespace korvel::app
