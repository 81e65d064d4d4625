#include "platform/toolkit/ui/services/license_registry.h"

#include <utility>

#include "platform/toolkit/async/task.h"

namespace korvel::toolkit::ui {

namespace {

std::vector<LicenseRegistry::Collector>& collectors() {
  static auto* all = new std::vector<LicenseRegistry::Collector>;  // process-wide, never freed
  return *all;
}

async::Task<std::vector<LicenseEntry>> collect(std::vector<LicenseRegistry::Collector> sources) {
  std::vector<LicenseEntry> entries;
  for (const LicenseRegistry::Collector& source : sources) {
    std::vector<LicenseEntry> found;
    try {
      found = co_await source();
    } catch (...) {
      continue;  // an unreadable licence leaves the others
    }
    for (LicenseEntry& entry : found) entries.push_back(std::move(entry));
  }
  co_return entries;
}

}  // namespace

void LicenseRegistry::addLicense(Collector collector) {
  if (collector) collectors().push_back(std::move(collector));
}

async::Future<std::vector<LicenseEntry>> LicenseRegistry::licenses() { return collect(collectors()).future(); }

std::size_t LicenseRegistry::collectorCount() { return collectors().size(); }

void LicenseRegistry::reset() { collectors().clear(); }

}  // namespace korvel::toolkit::ui
