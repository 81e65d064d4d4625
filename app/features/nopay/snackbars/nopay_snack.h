#pragma once

// NopaySnack: one short message of the test drive: its id (recorded when shown), its text key
// with the text's arguments, and how long it stays. The builders pick the wording:
// `home` tells whether the pair's entry lies in the user's own country (else near it),
// country arguments are country names, `wanted` the country the user asked for. A message
// with an action key carries a button under that text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

struct NopaySnack {
  std::string id;
  std::string key;
  toolkit::l10n::Args args;
  std::chrono::milliseconds duration = std::chrono::seconds(4);
  // The text key of the message's button; empty: no button.
  std::string actionKey;

  static NopaySnack pairConnected(bool home);
  static NopaySnack pairFailedSingle(std::string country, bool home, std::optional<std::string> wanted);
  static NopaySnack exitChanged(std::string country, std::string wanted);
  static NopaySnack keepFailed();
  static NopaySnack keepBusy();
  static NopaySnack permissionDenied();
  // Seconds left as "MM:SS" (whole minutes, then seconds; negative counts as none).
  static NopaySnack restored(std::optional<std::int64_t> secondsLeft);
  // The test drive ended because the signed-in account has a VPN service of its own; its
  // button turns that service on.
  static NopaySnack ownService();

  static std::string clockText(std::int64_t seconds);
};

}  // namespace korvel::app
