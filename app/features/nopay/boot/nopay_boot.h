#pragma once

// NopayBoot: the free test drive's start-up hook. The first call installs the test drive's
// start-up services; until they exist it only marks itself installed. Later calls do
// nothing.

namespace korvel::app {

class NopayBoot {
 public:
  static void install() { flag() = true; }
  static bool installed() { return flag(); }

 private:
  static bool& flag() {
    static bool installed = false;
    return installed;
  }
};

}  // namespace korvel::app
