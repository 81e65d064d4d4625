#include "native/draxo/physnet/compose.h"

namespace korvel::core::physnet {

namespace {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  return out;
}

}  // namespace

LocalDNS Compose(const std::vector<std::string>& servers, const std::vector<std::string>& adapterSuffixes,
                 const std::vector<std::string>& systemSuffixes) {
  std::vector<std::string> suffixes = adapterSuffixes;
  suffixes.insert(suffixes.end(), systemSuffixes.begin(), systemSuffixes.end());
  return {.servers = joined(servers), .suffixes = joined(suffixes)};
}

}  // namespace korvel::core::physnet
