/*
 * Builds a carrier, ends it and reports its state. The arrival time is kept as wall nanoseconds in
 * an atomic, so it can be stamped without a lock, and is turned into monotonic time only when
 * read. Statistics mix fields guarded by the session mutex, which the caller holds, with atomics
 * and the queue length, which takes qmu.
 */
#include "native/draxo/core/draxo2/session/carrier2.h"

#include <chrono>

#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

namespace {

// Truncates toward zero, so 1.9 ms reads as 1 and a sample under a millisecond reads as 0, the
// same as no sample.
std::int64_t millis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

carrier::carrier(Session& session, std::uint32_t id_, std::shared_ptr<runtime::Conn> rwc_, std::string name_,
                 bool standby_)
    : s(&session), id(id_), name(std::move(name_)), rwc(std::move(rwc_)), standby(standby_) {
  // The writer's stop ends with the session too, so one wait covers both.
  auto child = session.ctx.withCancel();
  stop = child.token;
  stopCancel = child.cancel;
}

std::shared_ptr<carrier> newCarrier(Session& s, std::uint32_t id, std::shared_ptr<runtime::Conn> rwc,
                                    std::string name, bool standby) {
  auto c = std::make_shared<carrier>(s, id, std::move(rwc), std::move(name), standby);
  c->joined = s.now();
  // Counts creation as an arrival, so lastRecvAt does not answer "never" before the first frame.
  c->markRecv();
  return c;
}

void carrier::close() {
  // Repeated or concurrent calls are harmless: one runs the body, and the others return once it
  // has finished.
  std::call_once(once, [this] {
    stopCancel();
    if (rwc) (void)rwc->close();
  });
}

void carrier::markRecv() { lastRecv.store(s->nowNanos(), std::memory_order_relaxed); }

time::MonoTime carrier::lastRecvAt() const {
  const std::int64_t ns = lastRecv.load(std::memory_order_relaxed);
  // 0 marks "never" and must not reach the clock conversion.
  return ns == 0 ? time::MonoTime{} : s->monoAt(ns);
}

CarrierStats carrier::carrierStats(time::MonoTime now) {
  CarrierStats st;
  st.id = id;
  st.name = name;
  st.state = std::string(healthText(state(now, s->cfg.ProbeInterval)));
  st.srtt_ms = millis(srtt);
  st.min_rtt_ms = millis(minrtt);
  st.rttvar_ms = millis(rttvar);
  st.cwnd = cwnd;
  st.inflight = inflight;
  st.queued = queued();
  // Bytes per second to kilobits per second: 1250000 * 8 / 1000 gives 10000.
  st.rate_kbps = static_cast<std::int64_t>(rateBps * 8 / 1000);
  st.sent = sentBytes.load(std::memory_order_relaxed);
  st.received = recvBytes.load(std::memory_order_relaxed);
  st.timeouts = timeouts;
  st.stalls = stalls;
  // Length of the stall still running, 0 outside one; stalledFor is reported separately below.
  st.stalled_ms = wasStalled ? millis(now - stallSince) : 0;
  st.stalled_for_ms = millis(stalledFor);
  st.expired_dgrams = expired.load(std::memory_order_relaxed);
  st.writer_drops = drops.load(std::memory_order_relaxed);
  st.age_s = std::chrono::duration_cast<std::chrono::seconds>(now - joined).count();
  st.draining = draining;
  if (standby) st.role = active ? "standby-active" : "standby";
  return st;
}

}  // namespace korvel::core::draxo2
