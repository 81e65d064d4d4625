#include "native/draxo/core/draxo2/client/family_dialer.h"

#include "lib/time/system_clock.h"
#include "native/draxo/core/draxo2/carrier/carrier_errors2.h"
#include "native/draxo/core/draxo2/carrier/dial_ssh.h"
#include "native/draxo/core/draxo2/client/client_errors.h"
#include "native/draxo/core/draxo2/handshake/session_error.h"

#include <algorithm>

namespace korvel::core::draxo2 {
namespace {

bool isFamily(const std::string& family) { return family == kFamilyV4 || family == kFamilyV6; }

std::string otherFamily(const std::string& family) { return family == kFamilyV6 ? kFamilyV4 : kFamilyV6; }

// The error is no news about the family's path: the node refused protocol 2 or the
// session, the device is refused for good, or the dial was called off. A passed deadline
// (anywhere in the error) is a path failure even when the steps it cut short were aborted.
bool saysNothingAboutPath(const runtime::Error& err) {
  if (runtime::is(err, ErrUnsupported()) || runtime::is(err, ErrSessionLost())) return true;
  if (sessionErrorOf(err) || terminal(err)) return true;
  return runtime::is(err, runtime::ErrorKind::cancelled) && !err.isTimeout();
}

time::Duration doubled(time::Duration backoff) { return std::min(backoff * 2, familyProbeMax); }

}  // namespace

const runtime::Error& errNoFamilyAddress() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "draxo2: no address in that family");
  return err;
}

time::MonoTime FamilyDialer::now() const { return Now ? Now() : time::SystemClock::instance().now(); }

const std::string& FamilyDialer::addressOf(const std::string& family) const {
  static const std::string none;
  if (family == kFamilyV4) return V4;
  if (family == kFamilyV6) return V6;
  return none;
}

std::string FamilyDialer::Choose(int slot) {
  const std::string preferred = slot % 2 == 1 ? kFamilyV6 : kFamilyV4;
  const std::string other = otherFamily(preferred);
  const std::lock_guard lock(mu);
  if (addressOf(preferred).empty()) return other;
  if (addressOf(other).empty()) return preferred;
  if (bad.contains(preferred) && !bad.contains(other)) return other;
  return preferred;
}

asio::awaitable<preDial> FamilyDialer::Dial(runtime::Runtime& rt, runtime::CancelToken ctx, int slot) {
  auto dialing = DialFamily(rt, std::move(ctx), Choose(slot));
  co_return co_await std::move(dialing);
}

asio::awaitable<preDial> FamilyDialer::DialFamily(runtime::Runtime& rt, runtime::CancelToken ctx,
                                                  std::string family) {
  preDial out;
  out.name = family;
  const std::string address = addressOf(family);
  if (address.empty()) {
    out.err = errNoFamilyAddress();
    co_return out;
  }
  draxo::SSHConfig cfg = Base;
  cfg.Address = address;
  cfg.AlternateAddress.clear();
  auto dialing = DialSSH(rt, std::move(ctx), std::move(cfg));
  runtime::Result<std::shared_ptr<SSHCarrier>> dialed = co_await std::move(dialing);
  if (dialed) {
    out.rwc = *dialed;
  } else {
    out.err = dialed.error();
  }
  co_return out;
}

void FamilyDialer::Report(const std::string& family, const runtime::Error& err) {
  if (!isFamily(family)) return;
  if (err && saysNothingAboutPath(err)) return;
  record(family, err);
  if (OnReport) OnReport(family, err);
}

void FamilyDialer::record(const std::string& family, const runtime::Error& err) {
  const std::lock_guard lock(mu);
  if (!err) {
    bad.erase(family);
    backoff.erase(family);
    return;
  }
  // The only family with an address is never avoided; a bad one keeps its re-probe time.
  if (addressOf(otherFamily(family)).empty() || bad.contains(family)) return;
  const auto known = backoff.find(family);
  const time::Duration next = known == backoff.end() ? familyProbeFirst : doubled(known->second);
  backoff[family] = next;
  bad[family] = now() + next;
}

void FamilyDialer::MarkOut(const std::string& family, time::Duration delay) {
  if (!isFamily(family)) return;
  const std::lock_guard lock(mu);
  if (V4.empty() || V6.empty()) return;
  // Both families are never marked out at once.
  if (!bad.empty()) return;
  backoff[family] = familyProbeFirst;
  bad[family] = now() + std::max(delay, time::Duration::zero());
}

std::optional<std::string> FamilyDialer::ProbeDue() {
  const std::lock_guard lock(mu);
  const time::MonoTime at = now();
  for (const auto& [family, due] : bad) {
    bool& underWay = probing[family];
    if (underWay || at < due) continue;
    underWay = true;
    return family;
  }
  return std::nullopt;
}

void FamilyDialer::ProbeDone(const std::string& family, const runtime::Error& err) {
  if (!isFamily(family)) return;
  {
    const std::lock_guard lock(mu);
    probing.erase(family);
    if (err && bad.contains(family)) {
      const time::Duration next = doubled(backoff[family]);
      backoff[family] = next;
      bad[family] = now() + next;
    }
  }
  Report(family, err);
}

std::vector<std::string> FamilyDialer::Bad() const {
  const std::lock_guard lock(mu);
  std::vector<std::string> out;
  out.reserve(bad.size());
  for (const auto& [family, due] : bad) out.push_back(family);
  return out;
}

}  // namespace korvel::core::draxo2
