#pragma once

// The outside contact channels of support: the support e-mail address and the messenger
// support bot, each opened with the user's message as prefilled text. The addresses are
// settings (a test or a branded build sets its own).
//
//   supportEmailLink("help@korvel.test", "Support", "Billing: hi")
//       == "mailto:help@korvel.test?subject=Support&body=Billing%3A%20hi"
//   supportBotLink("https://t.me/bot", "a b") == "https://t.me/bot?text=a%20b"

#include <string>
#include <string_view>

namespace korvel::app {

struct SupportChannelSettings {
  std::string email = "support@korvelvpn.com";
  // A web link to the messenger bot; it takes the prefilled text in its "text" parameter.
  std::string botLink = "https://t.me/korvelvpn_support_bot";
};

// The settings in use; tests and the entry may replace them.
SupportChannelSettings& supportChannelSettings();

// A "mailto" link with subject and body, both percent-encoded as URI components.
std::string supportEmailLink(std::string_view address, std::string_view subject, std::string_view body);
// The bot link followed by "?text=" and the percent-encoded text.
std::string supportBotLink(std::string_view botLink, std::string_view text);

}  // namespace korvel::app
