#pragma once

// NewServiceWatch: which of the account's services appeared recently and have not been
// offered yet, per token owner. Until the watch keeps its records, it records nothing and
// offers no candidate; its callers already tell it what it needs.
//
//   NewServiceWatch::instance().customerChose(owner);   // the user picked a service

#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

class NewServiceWatch {
 public:
  static NewServiceWatch& instance();

  // The customer chose a service: every service seen so far counts as seen for the owner.
  void customerChose(const std::string& owner);
  // The first id that appeared for the owner lately and was not offered yet; none for now.
  std::optional<std::string> candidate(const std::string& owner, const std::vector<std::string>& serviceIds) const;
};

}  // namespace korvel::app
