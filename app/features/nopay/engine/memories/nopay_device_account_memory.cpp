#include "app/features/nopay/engine/memories/nopay_device_account_memory.h"

#include <string>

#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

async::Task<std::optional<bool>> loadTask() {
  std::shared_ptr<Preferences> prefs;
  try {
    prefs = co_await Preferences::getInstance();
  } catch (...) {
    co_return std::nullopt;
  }
  if (std::optional<bool> seen = prefs->getBool(NopayDeviceAccountMemory::kKey)) co_return seen;
  // A device that ran the app before this mark existed may well have had an account.
  if (prefs->containsKey(NopayDeviceAccountMemory::kEarlierRunKey)) co_return std::nullopt;
  try {
    co_await prefs->setBool(std::string(NopayDeviceAccountMemory::kKey), false);
  } catch (...) {
    // The read stands: this is a first run, whether or not the mark reached the disk.
  }
  co_return false;
}

async::Task<void> markTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setBool(std::string(NopayDeviceAccountMemory::kKey), true);
  } catch (...) {
  }
}

}  // namespace

async::Future<std::optional<bool>> NopayDeviceAccountMemory::load() {
  return _queue->add([]() { return loadTask(); });
}

async::Future<void> NopayDeviceAccountMemory::markSeen() {
  return _queue->add([]() { return markTask(); });
}

}  // namespace korvel::app
