#include "app/services/connection/new_service_watch.h"

namespace korvel::app {

NewServiceWatch& NewServiceWatch::instance() {
  static NewServiceWatch watch;
  return watch;
}

void NewServiceWatch::customerChose(const std::string&) {}

std::optional<std::string> NewServiceWatch::candidate(const std::string&, const std::vector<std::string>&) const {
  return std::nullopt;
}

}  // namespace korvel::app
