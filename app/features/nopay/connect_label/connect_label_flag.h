#pragma once

// ConnectLabelFlag: which connect status label (ConnectLabelVariant) the home screen shows
// under its ring. The variant is fixed for the whole process by a build-time setting
// (KORVEL_CONNECT_LABEL_VARIANT, empty in the delivered build, which gives b); nothing
// changes it afterwards.
//
//   if (ConnectLabelFlag::variant().value() == ConnectLabelVariant::c) ...

#include <string_view>

#include "app/models/connect_label.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class ConnectLabelFlag {
 public:
  // Created on first use from the build-time setting.
  static toolkit::async::ValueNotifier<ConnectLabelVariant>& variant();
  // Trimmed and lower-cased: "a" is a, "c" is c, "off" or "0" is off; "b", "on", "true", "1"
  // and the empty text are b; anything else is off.
  static ConnectLabelVariant parse(std::string_view text);
};

}  // namespace korvel::app
