#include "app/features/nopay/home/nopay_home_hooks.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/home/flow/nopay_flow_hold.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/root/nopay_runtime.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

bool ownsTunnel(NopayHomeStage stage) {
  return stage == NopayHomeStage::picking || stage == NopayHomeStage::running || stage == NopayHomeStage::vpnOff;
}

// A layout report that differs by half a pixel or less is the same height.
bool heightChanged(const std::optional<double>& cached, double height) {
  return !cached || std::abs(*cached - height) > 0.5;
}

}  // namespace

NopayHomeHooks::NopayHomeHooks() : NopayHomeHooks(Inputs{}) {}

NopayHomeHooks::NopayHomeHooks(Inputs inputs) : _in(std::move(inputs)) { _bindFlow(); }

void NopayHomeHooks::_bindFlow() {
  NopayHomeFlow& taps = _in.flow;
  if (taps.ringTapped && taps.startTapped && taps.ctaTapped && taps.changeCountry && taps.rowTapped &&
      taps.gearTapped && _in.openTestCart) {
    _hold.reset();
    return;
  }
  const std::weak_ptr<bool> alive = _alive;
  _hold = std::make_shared<NopayFlowHold>(NopayFlowHold::Inputs{
      .engine = [this, alive]() -> std::shared_ptr<NopayEngine> {
        const std::shared_ptr<bool> live = alive.lock();
        return live && *live ? _engine() : nullptr;
      },
      .callbacks = _in.callbacks,
      .page = [this, alive]() -> toolkit::ui::BuildContext* {
        const std::shared_ptr<bool> live = alive.lock();
        return live && *live && _mounted() ? _context() : nullptr;
      },
  });
  NopayHomeFlow made = _hold->taps();
  if (!taps.ringTapped) taps.ringTapped = std::move(made.ringTapped);
  if (!taps.startTapped) taps.startTapped = std::move(made.startTapped);
  if (!taps.ctaTapped) taps.ctaTapped = std::move(made.ctaTapped);
  if (!taps.changeCountry) taps.changeCountry = std::move(made.changeCountry);
  if (!taps.rowTapped) taps.rowTapped = std::move(made.rowTapped);
  if (!taps.gearTapped) taps.gearTapped = std::move(made.gearTapped);
  if (!_in.openTestCart) {
    _in.openTestCart = [hold = std::weak_ptr<NopayFlowHold>(_hold)](NopayTestCartEntry entry) {
      const std::shared_ptr<NopayFlowHold> self = hold.lock();
      if (!self) return async::makeReadyFuture(false);
      std::function<void()> fallback = std::move(entry.fallback);
      return self->openTestCart({
          .source = std::move(entry.source),
          .fallback = [fallback]() {
            if (fallback) fallback();
            return async::makeReadyFuture();
          },
          .oneTime = entry.oneTime,
          .shared = entry.shared,
          .trial = entry.trial,
          .trialOffer = entry.trial,
          .hasFreeService = entry.hasFreeService,
      });
    };
  }
}

std::shared_ptr<NopayFlowA> NopayHomeHooks::flow() { return _hold ? _hold->flow() : nullptr; }

NopayHomeHooks::~NopayHomeHooks() {
  detach();
  *_alive = false;
}

std::shared_ptr<NopayEngine> NopayHomeHooks::_engine() const {
  std::shared_ptr<NopayEngine> engine = _in.engine ? _in.engine() : Nopay::engine();
  return engine ? engine : Nopay::engine();
}

toolkit::ui::BuildContext* NopayHomeHooks::_context() const { return _in.context ? _in.context() : nullptr; }

NopayEventSink NopayHomeHooks::_sink() const { return _engine()->sink(); }

bool NopayHomeHooks::_signedIn() const { return _in.signedIn && _in.signedIn(); }
bool NopayHomeHooks::_mounted() const { return _in.mounted && _in.mounted(); }
void NopayHomeHooks::_rebuild() const {
  if (_in.rebuild) _in.rebuild();
}
int NopayHomeHooks::_ownCount() const {
  return _in.callbacks.ownServiceCount ? _in.callbacks.ownServiceCount() : 0;
}

NopayHomeView NopayHomeHooks::view() const {
  // The page's services may have arrived since the engine last heard of them, and whether
  // the account has its own decides what the test drive may offer it.
  const std::shared_ptr<NopayEngine> engine = _engine();
  if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(engine)) live->setOwnVpns(_ownCount(), {});
  return engine->view();
}

bool NopayHomeHooks::active() const { return ownsTunnel(view().stage); }

std::optional<NopayTunnelLook> NopayHomeHooks::ringLook() const {
  const NopayHomeView v = view();
  if (ownsTunnel(v.stage)) return v.look;
  if (_checkingOffer) return NopayTunnelLook::connecting;
  return std::nullopt;
}

bool NopayHomeHooks::ringTapped() {
  const NopayHomeStage stage = view().stage;
  const bool takes = ownsTunnel(stage) || stage == NopayHomeStage::failed || stage == NopayHomeStage::offline ||
                     stage == NopayHomeStage::apiDown || (stage == NopayHomeStage::offer && !_signedIn());
  if (!takes) return false;
  if (_mounted() && _in.flow.ringTapped) _in.flow.ringTapped();
  return true;
}

async::Future<void> NopayHomeHooks::guestRing() { return _guestRingTask(this); }

async::Task<void> NopayHomeHooks::_guestRingTask(NopayHomeHooks* self) {
  if (self->_ringBusy || self->ringTapped() || self->_signedIn() || !self->_mounted()) co_return;
  const std::shared_ptr<bool> alive = self->_alive;
  const std::shared_ptr<NopayEngine> engine = self->_engine();
  const std::shared_ptr<NopayLiveEngine> live = std::dynamic_pointer_cast<NopayLiveEngine>(engine);
  self->_ringBusy = true;
  self->_checkingOffer = true;
  self->_rebuild();

  bool offer = false;
  std::exception_ptr failure;
  if (live) {
    try {
      const async::Future<bool> available = live->offerAvailable();
      offer = co_await available;
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (!*alive) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  self->_checkingOffer = false;
  self->_rebuild();
  if (failure) {
    self->_ringBusy = false;
    std::rethrow_exception(failure);
  }
  if (!self->_mounted()) {
    self->_ringBusy = false;
    co_return;
  }
  try {
    if (offer) {
      if (self->_in.flow.startTapped) {
        const async::Future<void> started = self->_in.flow.startTapped("ring");
        co_await started;
      }
    } else if (self->_in.callbacks.openSignIn) {
      self->_in.callbacks.openSignIn(true);
    }
  } catch (...) {
    if (*alive) self->_ringBusy = false;
    throw;
  }
  if (*alive) self->_ringBusy = false;
}

bool NopayHomeHooks::cardVisible() const {
  const NopayHomeView v = view();
  if (v.stage == NopayHomeStage::hidden) return false;
  // A guest's plain offer lives in the guest row, not in a card.
  if (v.stage == NopayHomeStage::offer && !v.signedIn && !v.permissionDenied && !v.sysextIssue) return false;
  return true;
}

bool NopayHomeHooks::takesAutofixRoom() const { return cardVisible() && view().stage != NopayHomeStage::offer; }

bool NopayHomeHooks::connectingLine(std::optional<double> room) const {
  if (_checkingOffer && !active()) return false;
  return !(cardVisible() && room && *room <= 120);
}

std::optional<double> NopayHomeHooks::guestRowHeight() const {
  const NopayHomeView v = view();
  const bool guestOffer = v.stage == NopayHomeStage::offer && !v.signedIn;
  if (!guestOffer && !ownsTunnel(v.stage)) return std::nullopt;
  if (_guestRowHeight) return _guestRowHeight;
  if (guestOffer) return 56.0;
  return v.localDirect ? 58.0 : 55.0;
}

std::optional<NopayGuestSheet> NopayHomeHooks::guestSheet(double actionsHeight, double bottomPadding,
                                                          double maxHeight, double tvInset, double) const {
  const std::optional<double> row = guestRowHeight();
  if (!row || maxHeight <= 0) return std::nullopt;
  const double h = *row;
  const bool compact = maxHeight < 700;
  const double gap = compact ? 8 : 12;
  const double base = compact ? 10 : 14;
  const double g = std::max(bottomPadding, base + h + gap);
  const double fraction = std::clamp((2.7 + g + actionsHeight + bottomPadding + tvInset) / maxHeight, 0.12, 1.0);
  return NopayGuestSheet{.fraction = fraction, .top = g - h - gap, .bottom = bottomPadding, .gap = gap};
}

void NopayHomeHooks::guestRowMeasured(double height) {
  if (!heightChanged(_guestRowHeight, height)) return;
  _guestRowHeight = height;
  _rebuild();
}

void NopayHomeHooks::cardMeasured(double height) {
  const auto cached = _cardHeights.find(_compact);
  const std::optional<double> old = cached == _cardHeights.end() ? std::nullopt : std::optional(cached->second);
  if (!heightChanged(old, height)) return;
  _cardHeights[_compact] = height;
  _rebuild();
}

std::optional<NopayTrayLines> NopayHomeHooks::trayLines() const {
  const std::shared_ptr<NopayEngine> engine = _engine();
  std::shared_ptr<const toolkit::l10n::Localizations> texts = _in.texts ? _in.texts() : nullptr;
  static const toolkit::l10n::Localizations none = toolkit::l10n::Localizations::empty(toolkit::l10n::Locale("en"));
  NopayTurnOff turnOff = [engine] { return engine->turnOff(); };
  return nopayTrayLines(engine->view(), std::move(turnOff), texts ? *texts : none);
}

async::Future<void> NopayHomeHooks::refresh() {
  const std::shared_ptr<NopayEngine> engine = _engine();
  if (auto live = std::dynamic_pointer_cast<NopayLiveEngine>(engine)) live->setOwnVpns(_ownCount(), {});
  return _refreshTask(engine, _signedIn());
}

async::Task<void> NopayHomeHooks::_refreshTask(std::shared_ptr<NopayEngine> engine, bool signedIn) {
  const async::Future<void> refreshed = engine->refresh(signedIn);
  co_await refreshed;
}

void NopayHomeHooks::resumed() { refresh().ignore(); }

void NopayHomeHooks::bind(Inputs inputs) {
  if (_attached) return;
  _in = std::move(inputs);
  _bindFlow();
}

void NopayHomeHooks::attach() {
  if (_attached) return;
  _attached = true;
  NopayTraySource::attach([this] { return trayLines(); });
  // Purchase entries elsewhere in the app offer the test cart through these hooks while the
  // home page is shown.
  NopayTestCartLink::setHandler([this, alive = std::weak_ptr<bool>(_alive)](NopayTestCartRequest request) {
    const std::shared_ptr<bool> live = alive.lock();
    if (!live || !*live) return async::makeReadyFuture(false);
    std::function<async::Future<void>()> fallback = request.fallback;
    return openTestCart({.source = std::move(request.source),
                         .fallback = [fallback] {
                           if (fallback) fallback().ignore();
                         },
                         .oneTime = request.oneTime,
                         .shared = request.shared,
                         .trial = request.trial || request.trialOffer});
  });
  _holderListener = Nopay::changes().addListener([this] { _engineReplaced(); });
  _listen();
  if (_in.afterFrame) {
    const std::shared_ptr<bool> alive = _alive;
    _in.afterFrame([this, alive] {
      if (*alive) _startTestDrive();
    });
  } else {
    _startTestDrive();
  }
}

// The test drive is built on the home page's first frame, then the engine is refreshed.
void NopayHomeHooks::_startTestDrive() {
  if (!_attached || !_mounted()) return;
  std::string lang = _in.language ? _in.language() : std::string();
  if (lang.empty()) lang = "en";
  _startTask(this, std::move(lang)).future().ignore();
}

async::Task<void> NopayHomeHooks::_startTask(NopayHomeHooks* self, std::string lang) {
  const std::shared_ptr<bool> alive = self->_alive;
  const async::Future<std::shared_ptr<NopayEngine>> built =
      self->_in.ensure ? self->_in.ensure(lang) : NopayRuntime::ensure(lang);
  co_await built;
  if (!*alive || !self->_attached) co_return;
  const async::Future<void> refreshed = self->refresh();
  co_await refreshed;
}

void NopayHomeHooks::_listen() {
  _listened = _engine();
  _listener = _listened->addListener([this] { _changed(); });
}

void NopayHomeHooks::_stopListening() {
  if (_listened) _listened->removeListener(_listener);
  _listened.reset();
  _listener = 0;
}

// The holder took another engine (the live one once it is built): follow it.
void NopayHomeHooks::_engineReplaced() {
  if (!_attached || _engine() == _listened) return;
  _stopListening();
  _listen();
  _changed();
}

void NopayHomeHooks::detach() {
  if (!_attached) return;
  _attached = false;
  NopayTraySource::detach();
  NopayTestCartLink::setHandler({});
  Nopay::changes().removeListener(_holderListener);
  _holderListener = 0;
  _stopListening();
}

}  // namespace korvel::app
