#include "app/services/update/version_label.h"

namespace korvel::app {

std::string versionLabel(std::string_view version) {
  const std::size_t plus = version.find('+', 1);
  if (plus == std::string_view::npos || plus + 1 >= version.size()) return std::string(version);
  return std::string(version.substr(0, plus)) + " (" + std::string(version.substr(plus + 1)) + ")";
}

}  // namespace korvel::app
