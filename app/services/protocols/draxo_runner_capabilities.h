#pragma once

// DraxoRunnerCapabilities: the runner's answer to "capabilities" on the Draxo channel, read
// by one rule for every reader (the engine check, the connect, the native start, the
// renewal), so that a connect asks once and every step decides the same way.
//
//   std::optional<DraxoRunnerCapabilities> caps = co_await askDraxoRunnerCapabilities(messenger);
//   if (caps && caps->engineFits()) ...        // wire 1, the packet adapter, the engine bound
//   op->learnOwned(caps && caps->ownedOperations);
//
// The rule: "wire_major" and "owned_operations" count only as integers (a flag is no
// number), "packet_adapter" only as true; "abi_available" true or absent (or null) is a
// bound engine, false an engine the runner could not bind, anything else unfit.

#include <optional>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_outcome.h"

namespace korvel::app {

struct DraxoRunnerCapabilities {
  bool wireMajorOne = false;     // "wire_major" is the integer 1
  bool packetAdapter = false;    // "packet_adapter" is true
  bool abiBound = true;          // "abi_available" is true, absent or null
  bool abiRefused = false;       // "abi_available" is false
  bool ownedOperations = false;  // "owned_operations" is the integer 1: every operation is named

  // Any value reads: a value that is no map has none of the capabilities.
  static DraxoRunnerCapabilities of(const toolkit::channels::EncodableValue& answer);
  // The native engine the app can start: wire 1, the packet adapter and a bound engine.
  bool engineFits() const { return wireMajorOne && packetAdapter && abiBound; }

  friend bool operator==(const DraxoRunnerCapabilities&, const DraxoRunnerCapabilities&) = default;
};

// The runner's answer to one "capabilities" call; none when the call could not be made.
toolkit::async::Task<std::optional<toolkit::channels::MethodOutcome>> askDraxoRunnerCapabilities(
    toolkit::channels::BinaryMessenger* messenger);

// The capabilities of a successful answer; none for any other outcome.
std::optional<DraxoRunnerCapabilities> draxoRunnerCapabilitiesOf(
    const std::optional<toolkit::channels::MethodOutcome>& answer);

}  // namespace korvel::app
