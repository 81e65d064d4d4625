#pragma once

// VpnStatusDesignFlag: which design the home screen's connection status uses, as the
// server chooses it. The designs themselves belong to the home screen; here a design is its
// name, trimmed and lower case.
//
//   VpnStatusDesignFlag::applyServerDesign(info.vpnStatusDesign());
//   auto handle = VpnStatusDesignFlag::design().addScopedListener([] { redraw(); });

#include <string>
#include <string_view>

#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class VpnStatusDesignFlag {
 public:
  // Empty until the server chose one.
  static toolkit::async::ValueNotifier<std::string>& design();
  static std::string parse(std::string_view text);
  // A text blank after trimming changes nothing; listeners hear only of a real change.
  static void applyServerDesign(std::string_view text);
};

}  // namespace korvel::app
