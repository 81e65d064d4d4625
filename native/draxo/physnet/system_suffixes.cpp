#include "native/draxo/physnet/system_suffixes.h"

namespace korvel::core::physnet {

namespace {

void appendPieces(std::string_view value, std::vector<std::string>& out) {
  std::size_t start = 0;
  while (start <= value.size()) {
    const auto end = value.find_first_of(", ;", start);
    const auto piece = value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty()) out.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> SystemSuffixes(const RegistryReader& read) {
  std::vector<std::string> out;
  for (const auto& key : SystemKeys) {
    for (const auto name : key.values) {
      if (const auto value = read(key.path, name)) appendPieces(*value, out);
    }
  }
  return out;
}

}  // namespace korvel::core::physnet
