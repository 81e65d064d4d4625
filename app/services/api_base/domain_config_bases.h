#pragma once

// DomainConfigBases: what base selection reads of the signed domain configuration: the
// API bases it announces and the demotion of bases whose host it marks blocked. The domain
// configuration implements it; until it is installed, no bases are announced and nothing
// is demoted.

#include <string>
#include <vector>

namespace korvel::app {

class DomainConfigBases {
 public:
  virtual ~DomainConfigBases() = default;

  // The announced bases, in the configuration's order.
  virtual std::vector<std::string> apiBases() const = 0;
  // The same bases with those whose host is marked blocked moved behind all others, each
  // group keeping its order.
  virtual std::vector<std::string> demoteBlocked(std::vector<std::string> bases) const = 0;
};

}  // namespace korvel::app
