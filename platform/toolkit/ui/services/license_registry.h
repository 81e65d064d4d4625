#pragma once

// LicenseRegistry: the licences of what the app ships (fonts, libraries), for a licences
// page. A collector is registered at start and runs only when the page asks, so its text is
// read then and never at start.
//
//   LicenseRegistry::addLicense([] { return readLicence("Noto Sans Arabic", path); });
//   std::vector<LicenseEntry> all = co_await LicenseRegistry::licenses();
//
// Process-wide; registration and reading run on the app's event loop.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {

struct LicenseEntry {
  // The packages the text covers ("Noto Sans Arabic").
  std::vector<std::string> packages;
  std::string text;
};

class LicenseRegistry {
 public:
  using Collector = std::function<async::Future<std::vector<LicenseEntry>>()>;

  static void addLicense(Collector collector);
  // The entries of every collector, run now in registration order; a collector that fails
  // adds nothing.
  static async::Future<std::vector<LicenseEntry>> licenses();
  static std::size_t collectorCount();
  // Forgets every collector (tests, a new world).
  static void reset();
};

}  // namespace korvel::toolkit::ui
