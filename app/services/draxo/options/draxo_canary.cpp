/*
 * Remembers in memory which connection mode was last asked for and for which service, and forwards
 * the settings calls to DraxoDiagnosticSettings. That class's modeFor asks back here through
 * connectionModeFor, so a recorded mode outranks the stored one. There is a single record for the
 * whole process, so a start of another service displaces it.
 */
#include "app/services/draxo/options/draxo_canary.h"

#include <utility>

#include "app/services/draxo/options/draxo_diagnostic_settings.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

struct Record {
  std::string serviceId;
  std::string mode;
};

// Created on first use; callers replace or clear the record through the returned reference.
std::optional<Record>& lastStart() {
  static std::optional<Record> record;
  return record;
}

}  // namespace

std::optional<std::string> DraxoCanary::modeFromCli(std::string_view text) {
  const std::string word = text::trimmedAsciiLower(text);
  if (word.empty() || word == "auto") return "auto";
  if (word == "1" || word == "d1") return "d1";
  if (word == "2" || word == "d2") return "d2";
  return std::nullopt;
}

// After a record for "a" and then one for "b", asking for "a" gives none.
std::optional<std::string> DraxoCanary::connectionModeFor(const std::string& serviceId) {
  const std::optional<Record>& record = lastStart();
  if (!record || record->serviceId != serviceId) return std::nullopt;
  return record->mode;
}

// Stores the pair as given; unlike setConnectionMode it checks neither the id nor the mode.
void DraxoCanary::recordStart(std::string serviceId, std::string mode) {
  lastStart() = Record{std::move(serviceId), std::move(mode)};
}

// An unusable request also clears a record that belongs to another service, so no earlier mode
// outlives it.
void DraxoCanary::setConnectionMode(const std::string& serviceId, const std::optional<std::string>& mode) {
  if (!serviceId.empty() && mode && (*mode == "auto" || *mode == "d1" || *mode == "d2")) {
    lastStart() = Record{serviceId, *mode};
  } else {
    lastStart().reset();
  }
}

void DraxoCanary::reset() { lastStart().reset(); }

void DraxoCanary::setFetchGrant(DraxoStartOptions::FetchGrant fetchGrant) {
  // configure replaces the whole configuration, so the current storage is passed along; without
  // it, stored grants and settings could no longer be read.
  DraxoStartOptions::configure({.storage = DraxoStartOptions::storage(), .fetchGrant = std::move(fetchGrant)});
}

toolkit::async::Future<std::string> DraxoCanary::diagnosticMode() { return DraxoDiagnosticSettings::diagnosticMode(); }

toolkit::async::Future<void> DraxoCanary::setDiagnosticMode(std::string mode) {
  return DraxoDiagnosticSettings::setDiagnosticMode(std::move(mode));
}

toolkit::async::Future<bool> DraxoCanary::batterySaver() { return DraxoDiagnosticSettings::batterySaver(); }

toolkit::async::Future<bool> DraxoCanary::setBatterySaver(bool on) { return DraxoDiagnosticSettings::setBatterySaver(on); }

std::string DraxoCanary::modeFor(const std::string& serviceId, const std::string& storedMode) {
  return DraxoDiagnosticSettings::modeFor(serviceId, storedMode);
}

}  // namespace korvel::app
