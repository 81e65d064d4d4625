#pragma once

// ReconnectHoldHttpOverrides: the process-wide HTTP overrides that take a request's proxy
// from the reconnect hold. Until the reconnect hold exists, installing only marks the
// overrides as installed; HTTP clients keep the proxy choice they had before.

namespace korvel::app {

class ReconnectHoldHttpOverrides {
 public:
  // Once per process; a second call finds them installed and does nothing.
  static void install() { flag() = true; }
  static bool installed() { return flag(); }

 private:
  static bool& flag() {
    static bool installed = false;
    return installed;
  }
};

}  // namespace korvel::app
