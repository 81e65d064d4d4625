#pragma once

// The physical network's DNS settings as the local network router reads them.

#include <string>
#include <vector>

namespace korvel::core::physnet {

// Each a comma-separated list without spaces; empty when nothing is known.
struct LocalDNS {
  std::string servers;
  std::string suffixes;
  friend bool operator==(const LocalDNS&, const LocalDNS&) = default;
};

// servers joined with ","; the adapter's suffixes then the system's, joined with ",". No
// de-duplication and no length limit (the router filters).
LocalDNS Compose(const std::vector<std::string>& servers, const std::vector<std::string>& adapterSuffixes,
                 const std::vector<std::string>& systemSuffixes);

}  // namespace korvel::core::physnet
