#pragma once

// BlockedOsText: the texts about the blocked-site history that the notifications side owns,
// in one UI language (English when it has none): the waiting text (history not there yet),
// the unavailable text, and the description of the blocked-site notifications switch.
//
//   BlockedOsText::History t = BlockedOsText::historyForLanguage("ar");

#include <string>

namespace korvel::app {

class BlockedOsText {
 public:
  struct History {
    std::string waiting;
    std::string unavailable;
    std::string notifySubtitle;
  };
  static History historyForLanguage(const std::string& languageCode);
};

}  // namespace korvel::app
