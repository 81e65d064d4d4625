#include "app/features/nopay/connect_label/connect_label_flag.h"

#include <string>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

#ifndef KORVEL_CONNECT_LABEL_VARIANT
#define KORVEL_CONNECT_LABEL_VARIANT ""
#endif

namespace korvel::app {

toolkit::async::ValueNotifier<ConnectLabelVariant>& ConnectLabelFlag::variant() {
  static auto* variant = new toolkit::async::ValueNotifier<ConnectLabelVariant>(parse(KORVEL_CONNECT_LABEL_VARIANT));
  return *variant;
}

ConnectLabelVariant ConnectLabelFlag::parse(std::string_view text) {
  const std::string key = text::trimmedAsciiLower(text);
  if (key == "a") return ConnectLabelVariant::a;
  if (key == "c") return ConnectLabelVariant::c;
  if (key.empty() || key == "b" || key == "on" || key == "true" || key == "1") return ConnectLabelVariant::b;
  return ConnectLabelVariant::off;
}

}  // namespace korvel::app
