#pragma once

// How a protocol 2 client is set up: the number of carrier slots, the limits every hello
// offers, the session's configuration, how one carrier is dialled, and the supervision
// timings. A zero field means its default; Dial fills the defaults in on its own copy.

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/client/family_dialer.h"
#include "native/draxo/core/draxo2/client/pre_dial.h"
#include "native/draxo/core/draxo2/handshake/limits.h"
#include "native/draxo/core/draxo2/session/config.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace korvel::core::draxo2 {

// Dials one carrier for a slot (from 0) within the token. A stream it returns belongs to
// the caller; the name is what the family dialer is told the outcome under ("v4" or "v6"
// when the family dialer is the dialer).
using CarrierDialer = std::function<asio::awaitable<preDial>(runtime::CancelToken ctx, int slot)>;

// Dials one connection of the path racer: a plain connection to the node that only proves
// the path works (it is closed at once).
using RacerDialer =
    std::function<asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>>(runtime::CancelToken ctx)>;

// The defaults Dial fills in.
inline constexpr int defaultCarriers = 4;
inline constexpr time::Duration defaultStallReplace = std::chrono::seconds(8);
inline constexpr time::Duration defaultAllDownGrace = std::chrono::seconds(25);
inline constexpr time::Duration defaultStagger = std::chrono::milliseconds(150);

struct ClientConfig {
  // Regular carrier slots; 4 when zero or negative.
  int Carriers = 0;
  // Offered in every hello; DefaultLimits when MaxChunk is 0 (keeping RoutingRevision).
  draxo2::Limits Limits;
  // Handed to the new session (which fills its own defaults in).
  Config Session;
  // Dials one carrier; the family dialer's Dial when empty and Families is set.
  CarrierDialer Dial;
  // How long a carrier may stay stalled before it is replaced; 8 s.
  time::Duration StallReplace{};
  // Age after which a slot's carrier is replaced by a fresh one; zero: never.
  time::Duration CarrierRefresh{};
  // How long the session may have no carrier before it fails; 25 s.
  time::Duration AllDownGrace{};
  // Spacing of the slots' dials; 150 ms.
  time::Duration Stagger{};
  // IPv4/IPv6 choice, failure reports and re-probes; may be empty.
  std::shared_ptr<FamilyDialer> Families;
  // Ask for a standby carrier.
  bool Standby = false;
  // The path racer's dial (empty: a TCP connection to the family dialer's address for the
  // standby slot, when there is one) and its cadence (zero: the racer's default).
  RacerDialer Racer;
  time::Duration RacerCadence{};
  // Called on a task of its own whenever the client itself lifts a park; may be empty.
  std::function<void()> OnParkLifted;
};

// The limits a client offers unless configured otherwise: features "m4", "dgram-dup",
// "resume" and "credit", chunks of 16384, datagrams of 65507, a 4 MiB stream and 8 MiB
// connection window, 8192 flows, UDP idle 60 s, idle probe 15 s.
draxo2::Limits DefaultLimits();

// "draxo2: no carrier dialer".
const runtime::Error& errNoDialer();

// The configuration with Dial's defaults filled in, the family dialer's Dial as the dialer
// when none is set, and "standby" among the features when a standby carrier is asked for.
// Refuses a configuration without a dialer, and one whose session record names a routing
// revision the 32-bit offer cannot carry or that differs from the offer (never cut short).
runtime::Result<ClientConfig> withDefaults(runtime::Runtime& rt, ClientConfig cfg);

}  // namespace korvel::core::draxo2
