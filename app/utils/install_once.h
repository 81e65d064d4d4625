#pragma once

// InstallOnce: a process-wide "installed" mark for services whose install() has nothing to
// set up yet. Each class that derives from it (naming itself) has a mark of its own.
//
//   class SpeedTestScheduler : public InstallOnce<SpeedTestScheduler> {};
//   SpeedTestScheduler::install();   // later calls change nothing
//   SpeedTestScheduler::installed(); // true

namespace korvel::app {

template <class Self>
class InstallOnce {
 public:
  static void install() { mark() = true; }
  static bool installed() { return mark(); }

 private:
  static bool& mark() {
    static bool installed = false;
    return installed;
  }
};

}  // namespace korvel::app
