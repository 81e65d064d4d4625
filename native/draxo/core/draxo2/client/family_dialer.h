#pragma once

// Dialling protocol 2 carriers over IPv4 and IPv6: the slots are spread over both
// families, a family that failed is avoided until it succeeds again, and it is re-probed
// with a growing back-off (30 s, 60 s, ... up to 300 s).
//
//   auto families = std::make_shared<FamilyDialer>();
//   families->Base = cfg;
//   const FamilyAddressPair addresses = FamilyAddresses(cfg);
//   families->V4 = addresses.V4;
//   families->V6 = addresses.V6;
//   preDial dialed = co_await families->Dial(rt, ctx, slot);   // dialed.name: "v4" or "v6"
//   ... the handshake on dialed.rwc ...
//   families->Report(dialed.name, handshakeErr);

#include "lib/runtime/cancel_token.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/client/pre_dial.h"
#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include <asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::core::draxo2 {

// The family names; every operation that takes a family ignores any other text.
inline constexpr const char* kFamilyV4 = "v4";
inline constexpr const char* kFamilyV6 = "v6";

// The first re-probe back-off of a bad family, and the largest.
inline constexpr time::Duration familyProbeFirst = std::chrono::seconds(30);
inline constexpr time::Duration familyProbeMax = std::chrono::seconds(300);

// DialFamily of a family without an address: "draxo2: no address in that family".
const runtime::Error& errNoFamilyAddress();

// Lives as long as its owner keeps it (shared by the client's tasks); it runs no task of
// its own. Set the public fields before first use; the family state is guarded by `mu`.
class FamilyDialer {
 public:
  // The SSH configuration of every dial; each dial replaces its Address and empties its
  // AlternateAddress.
  draxo::SSHConfig Base;
  // The carrier addresses, host and port; empty when the node has none in that family.
  std::string V4;
  std::string V6;
  // Told of every outcome that counts (family, error; no error for a success), after it
  // was recorded and outside the mutex, so it may call back into the dialer.
  std::function<void(const std::string& family, const runtime::Error& err)> OnReport;

 private:
  mutable std::mutex mu;
  // A family is in `bad` and `backoff` together or in neither; `bad` holds the time from
  // which its re-probe is due.
  std::map<std::string, time::MonoTime> bad;
  std::map<std::string, time::Duration> backoff;
  std::map<std::string, bool> probing;

 public:
  // The clock; the system's monotonic clock when empty.
  std::function<time::MonoTime()> Now;

  // The family slot `slot` should dial: "v6" for an odd slot and "v4" for an even one,
  // unless that family has no address, or is bad while the other is not.
  std::string Choose(int slot);
  // DialFamily of Choose(slot): the client's carrier dial.
  asio::awaitable<preDial> Dial(runtime::Runtime& rt, runtime::CancelToken ctx, int slot);
  // A carrier to the family's address within `ctx`, named by the family; errNoFamilyAddress
  // when it has none (as for a text that is no family), else the dial's error.
  asio::awaitable<preDial> DialFamily(runtime::Runtime& rt, runtime::CancelToken ctx, std::string family);

  // The outcome of a dial or handshake in `family` (no error: a success). Errors that say
  // nothing about the family's path are ignored: the node not offering protocol 2, a lost
  // session, any session error, a terminal refusal, and a cancelled dial (a passed
  // deadline does count).
  void Report(const std::string& family, const runtime::Error& err);
  // Marks `family` bad from outside, its first re-probe due after `delay` (a negative one
  // counts as zero). Only with both addresses, and never while either family is bad.
  void MarkOut(const std::string& family, time::Duration delay);
  // A bad family whose re-probe is due and not under way; it is now under way.
  std::optional<std::string> ProbeDue();
  // The outcome of the re-probe ProbeDue handed out: a failure doubles the back-off (up to
  // 300 s) from now; then it is reported as by Report.
  void ProbeDone(const std::string& family, const runtime::Error& err);
  // The families marked bad, in no fixed order.
  std::vector<std::string> Bad() const;

 private:
  time::MonoTime now() const;
  // The family's address; empty for a family without one and for any other text.
  const std::string& addressOf(const std::string& family) const;
  void record(const std::string& family, const runtime::Error& err);
};

}  // namespace korvel::core::draxo2
