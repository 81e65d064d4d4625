#pragma once

// ConnectLabelVariant and ConnectLabelFlag: which connect status label the home screen
// shows under its ring (a line, a status line with a button, a card, or none). The variant
// is fixed for the whole process by a build-time setting (KORVEL_CONNECT_LABEL_VARIANT, empty
// in the delivered build, which gives b); nothing changes it afterwards.
//
//   if (ConnectLabelFlag::variant().value() == ConnectLabelVariant::c) ...

#include <string_view>

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

enum class ConnectLabelVariant { off, a, b, c };

// "ConnectLabelVariant." followed by the value's name.
std::string_view connectLabelVariantName(ConnectLabelVariant variant);

class ConnectLabelFlag {
 public:
  // Created on first use from the build-time setting.
  static toolkit::async::ValueNotifier<ConnectLabelVariant>& variant();
  // Trimmed and lower-cased: "a" is a, "c" is c, "off" or "0" is off; "b", "on", "true", "1"
  // and the empty text are b; anything else is off.
  static ConnectLabelVariant parse(std::string_view text);
};

}  // namespace korvel::app
