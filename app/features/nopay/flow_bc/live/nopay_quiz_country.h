#pragma once

// NopayQuizCountry: one country the quiz's country chooser offers: its two-letter code (upper
// case), its name in the UI language and the names of its cities (empty for a country that
// only the test's exits supply).

#include <string>
#include <vector>

namespace korvel::app {

struct NopayQuizCountry {
  std::string code;
  std::string name;
  std::vector<std::string> cities;

  friend bool operator==(const NopayQuizCountry&, const NopayQuizCountry&) = default;
};

}  // namespace korvel::app
