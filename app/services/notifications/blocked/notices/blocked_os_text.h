#pragma once

// BlockedOsText: the fixed texts of blocked-site notifications and of the blocked-site
// history, in the twelve app languages (English for any other). A language code's part
// before "_" or "-" decides ("pt_BR", "pt-BR": Portuguese).
//
//   BlockedOsText text = BlockedOsText::forSource(AppLocale::code(), event.source == "company");
//   std::string body = fillBlockedOsBody(text.body, host, rule);
//   BlockedOsText::History history = BlockedOsText::historyForLanguage("ar");
//
// The body templates are "{site}", a line feed and a second line; "{site}" stands for the
// blocked host and "{rule}" for the rule that matched.

#include <string>
#include <string_view>

namespace korvel::app {

struct BlockedOsText {
  std::string title;
  std::string body;
  std::string actionTitle;

  // The blocked-site history's texts: while it is awaited, when it is unavailable, and the
  // explanation under the blocked-site notifications switch.
  struct History {
    std::string waiting;
    std::string unavailable;
    std::string notifySubtitle;
  };

  static BlockedOsText forLanguage(std::string_view languageCode);
  // forLanguage, with the company's body for a company rule.
  static BlockedOsText forSource(std::string_view languageCode, bool company);
  static History historyForLanguage(std::string_view languageCode);
};

// The body template with every "{site}" replaced by the host, then every "{rule}" by the rule.
std::string fillBlockedOsBody(std::string_view bodyTemplate, std::string_view site, std::string_view rule);

}  // namespace korvel::app
