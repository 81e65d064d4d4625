/*
 * Keeps the diagnostic mode and the battery saver as short texts in the secure storage that
 * DraxoStartOptions holds. Small coroutines read, write and delete a key and turn a missing
 * storage or an exception into none or false, so the settings code above them handles no errors.
 * Default values are stored as absence: "auto" and off delete their key. modeFor alone reads no
 * storage; it asks DraxoCanary for a recorded mode.
 */
#include "app/services/draxo/options/draxo_diagnostic_settings.h"

#include <exception>
#include <memory>

#include "app/services/draxo/options/draxo_start_options.h"
#include "app/services/draxo/options/draxo_canary.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

// The stored text of a key; none when absent, unconfigured or on a failure.
Task<std::optional<std::string>> readKey(std::string key) {
  // The copied pointer keeps this storage alive through the wait, even if the configuration is
  // replaced meanwhile.
  const std::shared_ptr<plugins::SecureStorage> storage = DraxoStartOptions::storage();
  if (!storage) co_return std::nullopt;
  try {
    Future<std::optional<std::string>> reading = storage->read(std::move(key));
    std::optional<std::string> value = co_await reading;
    co_return value;
  } catch (...) {
    co_return std::nullopt;
  }
}

// Deletes a key; answers whether the storage took it.
Task<bool> deleteKey(std::string key) {
  const std::shared_ptr<plugins::SecureStorage> storage = DraxoStartOptions::storage();
  if (!storage) co_return false;
  try {
    Future<void> deleting = storage->deleteKey(std::move(key));
    co_await deleting;
    co_return true;
  } catch (...) {
    co_return false;
  }
}

// A missing storage and a failed write both answer false; the caller cannot tell them apart.
Task<bool> writeKey(std::string key, std::string value) {
  const std::shared_ptr<plugins::SecureStorage> storage = DraxoStartOptions::storage();
  if (!storage) co_return false;
  try {
    Future<void> writing = storage->write(std::move(key), std::move(value));
    co_await writing;
    co_return true;
  } catch (...) {
    co_return false;
  }
}

Task<std::string> modeTask() {
  Future<std::optional<std::string>> reading = readKey(DraxoDiagnosticSettings::kModeKey).future();
  const std::optional<std::string> stored = co_await reading;
  // A stored text that is no known mode counts as absent and falls through to the older key,
  // whereas a stored "auto" ends the search.
  if (stored && DraxoDiagnosticSettings::isMode(*stored)) co_return *stored;
  Future<std::optional<std::string>> readingLegacy = readKey(DraxoDiagnosticSettings::kLegacyForceKey).future();
  const std::optional<std::string> legacy = co_await readingLegacy;
  co_return legacy == "1" ? std::string("d1") : std::string("auto");
}

Task<> setModeTask(std::string mode) {
  // The older key goes first and is removed for every mode. If it stayed, choosing "auto", which
  // deletes the mode key, would let an old "1" read as "d1" again.
  Future<bool> legacyGone = deleteKey(DraxoDiagnosticSettings::kLegacyForceKey).future();
  co_await legacyGone;
  // Anything but "d1" and "d2" deletes the key, unknown words included. The outcome is awaited but
  // not reported.
  Future<bool> stored = (mode == "d1" || mode == "d2") ? writeKey(DraxoDiagnosticSettings::kModeKey, mode).future()
                                                       : deleteKey(DraxoDiagnosticSettings::kModeKey).future();
  co_await stored;
}

Task<bool> batterySaverTask() {
  Future<std::optional<std::string>> reading = readKey(DraxoDiagnosticSettings::kBatterySaverKey).future();
  const std::optional<std::string> stored = co_await reading;
  // An empty optional or a text other than "1" compares unequal and reads as off.
  co_return stored == "1";
}

Task<bool> setBatterySaverTask(bool on) {
  Future<bool> stored = on ? writeKey(DraxoDiagnosticSettings::kBatterySaverKey, "1").future()
                          : deleteKey(DraxoDiagnosticSettings::kBatterySaverKey).future();
  // Tells whether the write or the delete went through, not whether the saver is on: turning it
  // off successfully answers true.
  const bool kept = co_await stored;
  co_return kept;
}

}  // namespace

Future<std::string> DraxoDiagnosticSettings::diagnosticMode() { return modeTask().future(); }

Future<void> DraxoDiagnosticSettings::setDiagnosticMode(std::string mode) { return setModeTask(std::move(mode)).future(); }

Future<bool> DraxoDiagnosticSettings::batterySaver() { return batterySaverTask().future(); }

Future<bool> DraxoDiagnosticSettings::setBatterySaver(bool on) { return setBatterySaverTask(on).future(); }

std::string DraxoDiagnosticSettings::modeFor(const std::string& serviceId, const std::string& storedMode) {
  // A recorded "auto" counts as well: with "auto" recorded for "a" and "d1" stored, "a" gets
  // "auto" and "b" gets "d1".
  if (std::optional<std::string> mode = DraxoCanary::connectionModeFor(serviceId)) return *mode;
  return storedMode;
}

}  // namespace korvel::app
