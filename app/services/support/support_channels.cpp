/*
 * Holds the process-wide support contact settings and builds prefilled links from the parts passed
 * in.
 */
#include "app/services/support/support_channels.h"

#include "lib/text/percent_encoding.h"

namespace korvel::app {

SupportChannelSettings& supportChannelSettings() {
  // Callers share this one object, so a change through the reference stays until it is set back.
  static SupportChannelSettings settings;
  return settings;
}

std::string supportEmailLink(std::string_view address, std::string_view subject, std::string_view body) {
  return "mailto:" + std::string(address) + "?subject=" + text::percentEncodeComponent(subject) +
         "&body=" + text::percentEncodeComponent(body);
}

std::string supportBotLink(std::string_view botLink, std::string_view text) {
  // `botLink` must not have a query of its own, as "?text=" is simply appended.
  return std::string(botLink) + "?text=" + text::percentEncodeComponent(text);
}

}  // namespace korvel::app
