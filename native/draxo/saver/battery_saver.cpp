#include "native/draxo/saver/battery_saver.h"

#include "lib/log/log.h"
#include "lib/runtime/select.h"
#include "lib/runtime/timer.h"
#include "lib/time/duration_text.h"

#include <chrono>

namespace korvel::core::saver {
namespace {

constexpr std::string_view kLogTag = "draxo";

std::int64_t nanosOf(time::MonoTime t) { return t.time_since_epoch().count(); }

}  // namespace

BatterySaver::BatterySaver(PrivateTag, runtime::Runtime& rt, std::shared_ptr<pools::Parkable> target, SaverConfig cfg)
    : _rt(rt), _target(std::move(target)), _cfg(cfg) {}

std::shared_ptr<BatterySaver> BatterySaver::newBatterySaver(runtime::Runtime& rt,
                                                            std::shared_ptr<pools::Parkable> target, SaverConfig cfg) {
  if (!target) return nullptr;
  auto saver = std::make_shared<BatterySaver>(PrivateTag{}, rt, target, cfg);
  const time::MonoTime now = rt.now();
  saver->_lastUnpark.store(nanosOf(now));
  saver->_samples.push_back({now, 0});
  target->attachSaver(saver);
  return saver;
}

asio::awaitable<void> BatterySaver::run(std::shared_ptr<BatterySaver> self, runtime::CancelToken ctx) {
  time::MonoTime next = self->_rt.now() + self->_cfg.check;
  for (;;) {
    runtime::Select select;
    auto& ended = select.done(ctx);
    select.at(self->_rt, next);
    co_await select.wait();
    if (ended.fired() || ctx.isDone()) co_return;
    self->check(next);
    next += self->_cfg.check;
  }
}

std::int64_t BatterySaver::nowNanos() const { return nanosOf(_rt.now()); }

void BatterySaver::note(std::int64_t bytes) {
  if (bytes <= 0) return;
  const auto n = static_cast<std::uint64_t>(bytes);
  _total.fetch_add(n, std::memory_order_relaxed);
  if (!_parked.load(std::memory_order_acquire)) return;
  const std::int64_t now = nowNanos();
  std::int64_t start = _winStart.load(std::memory_order_acquire);
  const std::int64_t window = _cfg.wakeWindow.count();
  const std::int64_t elapsed = now - start;
  if (elapsed >= window && _winStart.compare_exchange_strong(start, now, std::memory_order_acq_rel)) {
    // The old window counts only when it ended less than one window ago.
    _winPrev.store(elapsed < 2 * window ? _winCur.load(std::memory_order_acquire) : 0, std::memory_order_release);
    _winCur.store(0, std::memory_order_release);
  }
  const std::uint64_t current = _winCur.fetch_add(n, std::memory_order_acq_rel) + n;
  if (current > _cfg.wakeBytes && _winPrev.load(std::memory_order_acquire) > _cfg.wakeBytes) unpark("traffic");
}

void BatterySaver::check(time::MonoTime now) {
  const std::uint64_t total = _total.load(std::memory_order_acquire);
  _samples.push_back({now, total});
  if (parked()) {
    _samples.erase(_samples.begin(), _samples.end() - 1);
    // Carriers added meanwhile are parked too.
    sync();
    return;
  }
  const time::MonoTime cutoff = now - _cfg.parkAfter + _cfg.check / 2;
  std::size_t base = _samples.size();
  for (std::size_t i = _samples.size(); i-- > 0;) {
    if (_samples[i].at <= cutoff) {
      base = i;
      break;
    }
  }
  if (base == _samples.size()) return;
  _samples.erase(_samples.begin(), _samples.begin() + static_cast<std::ptrdiff_t>(base));
  if (nanosOf(now) - _lastUnpark.load(std::memory_order_acquire) < _cfg.parkAfter.count()) return;
  if (total - _samples.front().total <= _cfg.idleBytes) park(now);
}

void BatterySaver::park(time::MonoTime now) {
  if (parked()) return;
  _winStart.store(nanosOf(now), std::memory_order_release);
  _winCur.store(0, std::memory_order_release);
  _winPrev.store(0, std::memory_order_release);
  bool expected = false;
  if (!_parked.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return;
  _parks.fetch_add(1);
  log::info(kLogTag, "battery saver: idle for " + time::durationText(std::chrono::duration_cast<std::chrono::milliseconds>(_cfg.parkAfter)) + ": parking all but one carrier");
  sync();
}

bool BatterySaver::unparkFor(std::string_view reason) {
  bool expected = true;
  if (!_parked.compare_exchange_strong(expected, false, std::memory_order_acq_rel)) return false;
  _unparks.fetch_add(1);
  _lastUnpark.store(nowNanos(), std::memory_order_release);
  {
    std::lock_guard lock(_reasonMu);
    _reason = std::string(reason);
  }
  log::info(kLogTag, "battery saver: unparking (" + std::string(reason) + ")");
  syncLater();
  return true;
}

void BatterySaver::unpark(std::string_view reason) { (void)unparkFor(reason); }

void BatterySaver::lifted() {
  // Only the lift that ends the park counts: a lift racing another unpark counts nothing.
  if (unparkFor("lifted")) _lifts.fetch_add(1);
}

void BatterySaver::sync() {
  std::lock_guard lock(_applyMu);
  _target->SetParked(parked());
}

void BatterySaver::syncLater() {
  std::weak_ptr<BatterySaver> weak = weak_from_this();
  _rt.post([weak] {
    if (auto self = weak.lock()) self->sync();
  });
}

json::Json SaverSnapshot::toJson() const {
  json::Json out = json::Json::object();
  out["on"] = true;
  out["parked"] = parked;
  out["parks"] = parks;
  out["unparks"] = unparks;
  out["lifts"] = lifts;
  if (!lastUnpark.empty()) out["last_unpark"] = lastUnpark;
  return out;
}

SaverSnapshot BatterySaver::snapshot() const {
  SaverSnapshot out;
  out.parked = parked();
  out.parks = _parks.load();
  out.unparks = _unparks.load();
  out.lifts = _lifts.load();
  std::lock_guard lock(_reasonMu);
  out.lastUnpark = _reason;
  return out;
}

std::string BatterySaver::status() const {
  const SaverSnapshot s = snapshot();
  return " saver=on parked=" + std::string(s.parked ? "1" : "0") + " parks=" + std::to_string(s.parks) +
         " unparks=" + std::to_string(s.unparks) + " lifts=" + std::to_string(s.lifts);
}

std::shared_ptr<BatterySaver> startBatterySaver(runtime::Runtime& rt, runtime::CancelToken tunnelCtx,
                                                std::shared_ptr<pools::Parkable> target, SaverConfig cfg) {
  auto saver = BatterySaver::newBatterySaver(rt, std::move(target), cfg);
  if (saver) rt.spawn(BatterySaver::run(saver, std::move(tunnelCtx)));
  return saver;
}

}  // namespace korvel::core::saver
