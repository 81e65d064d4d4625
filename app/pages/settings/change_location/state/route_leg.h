#pragma once

// RouteLeg: one location of an order as the order flows name it: the city's label, the
// country's label and the country's flag code in lower case.

#include <string>

namespace korvel::app {

struct RouteLeg {
  std::string city;
  std::string country;
  std::string flag;

  friend bool operator==(const RouteLeg&, const RouteLeg&) = default;
};

}  // namespace korvel::app
