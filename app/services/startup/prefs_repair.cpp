/*
 * Tries to open the preferences and, when that fails for a reason other than a time-out, sets the
 * main file aside and tries once more. The outcome becomes a short note, returned to the caller
 * and kept process-wide for later reading; no note means nothing to report.
 */
#include "app/services/startup/prefs_repair.h"

#include <chrono>

#include "app/services/preferences/preferences.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/failure_of.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using toolkit::async::typeNameOf;
using namespace std::chrono_literals;

namespace {

// Applies to each attempt separately, so two attempts can wait up to 6 s together.
constexpr time::Duration kLoadBound = 3s;

std::optional<std::string>& repairNote() {
  static auto* note = new std::optional<std::string>();  // process-wide, never freed
  return *note;
}

Future<std::shared_ptr<Preferences>> boundedInstance() {
  return toolkit::async::timeout(Preferences::getInstance(), kLoadBound);
}

using toolkit::async::isTimeout;

Task<std::optional<std::string>> repair() {
  const std::shared_ptr<AtomicPrefsStore> store = AtomicPrefsStore::installed();
  const std::exception_ptr first = co_await failureOf(boundedInstance());
  // Success can still carry a note, when the load restored a backup.
  if (!first) co_return store ? store->lastRecoveryNote() : std::nullopt;
  // Still loading: no repair; the load goes on and later users wait for it.
  if (isTimeout(first)) co_return std::nullopt;

  std::optional<std::string> note;
  std::exception_ptr repairError;
  try {
    if (!store) throw toolkit::async::StateError("no preferences store is installed");
    const std::string folder = store->folder();
    const std::string mainFile = joinPath(folder, std::string(AtomicPrefsStore::kMainName));
    if ((co_await store->files()->status(mainFile)).exists()) {
      // Renaming keeps the damaged text, for example as "preferences.json.corrupt-20261115081825",
      // and clears the main name before the second attempt.
      co_await store->files()->rename(mainFile, mainFile + ".corrupt-" + store->stamp());
      // Runs after the rename so that the new copy counts among those kept.
      co_await AtomicPrefsStore::pruneCorrupt(store->files(), folder);
      const std::exception_ptr second = co_await failureOf(boundedInstance());
      if (second) {
        // Names the second error, a time-out included; the other notes name the first.
        note = "prefs_reset_failed: " + typeNameOf(second);
      } else if (store->lastRecoveryNote()) {
        note = store->lastRecoveryNote();
      } else {
        note = "prefs_reset: " + typeNameOf(first);
      }
    } else {
      // With no file to set aside, no second attempt is made.
      note = "prefs_unreadable_no_file: " + typeNameOf(first);
    }
  } catch (...) {
    repairError = std::current_exception();
  }
  if (repairError) note = "prefs_repair_failed: " + typeNameOf(repairError);
  co_return note;
}

Task<std::optional<std::string>> run() {
  // Cleared first, so a reader during the run doesn't see the previous run's note.
  repairNote().reset();
  std::optional<std::string> note = co_await repair();
  repairNote() = note;
  co_return note;
}

}  // namespace

Future<std::optional<std::string>> PrefsRepair::ensureReadable() { return run(); }

const std::optional<std::string>& PrefsRepair::lastRepairNote() { return repairNote(); }

}  // namespace korvel::app
