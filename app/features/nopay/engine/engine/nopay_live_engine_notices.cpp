// The live engine's part in the end notices and the return window: the local end time kept
// for the server's expiry, the return window looked up once per ended trial, the notices'
// taps and the user's answer to whether notices may be sent.

#include <algorithm>
#include <utility>

#include "app/features/nopay/engine/engine/nopay_engine_rules.h"
#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/notices/nopay_reminder_due.h"

namespace korvel::app {

namespace async = toolkit::async;

void NopayLiveEngine::_planNotices() {
  const NopayState& s = _parts.controller->state();
  if (s.expiresAt && s.expiresAt != _localEndFor) {
    _localEndFor = s.expiresAt;
    _localEnd = nopayLocalEnd(*s.expiresAt, _parts.clock->now(), _deviceNow());
  }
  _lookUpReturnWindow();
}

void NopayLiveEngine::_lookUpReturnWindow() {
  const NopayState& s = _parts.controller->state();
  if (_handedOver || _signedIn || s.phase != NopayPhase::ended || !s.trialId || s.trialId == _windowAskedFor) return;
  if (s.endReason != NopayEndReason::expired && s.endReason != NopayEndReason::stopped) return;
  const NopayOfferState* held = _offer();
  if (held && held->offer && held->offer->returnWindow.open) return;
  _windowAskedFor = s.trialId;
  returnWindowTask(shared_from_this(), *s.trialId).ignore();
}

async::Task<void> NopayLiveEngine::returnWindowTask(Self self, std::int64_t trialId) {
  try {
    if (trialId != self->_offerTrialId) {
      self->_offerTrialId = trialId;
      async::Future<void> forgetting = self->_parts.offers->forgetOffer();
      co_await forgetting;
    }
    async::Future<NopayOfferState> loading = self->_parts.offers->load(true);
    NopayOfferState state = co_await loading;
    // An answer for an account that is no longer the current one changes nothing.
    if (!self->_parts.offers->isCurrent(state)) co_return;
    self->_adopt(std::move(state));
  } catch (...) {
    // The card keeps what it showed.
  }
  self->_changed();
}

void NopayLiveEngine::noticeTapped(const std::string& kind) {
  _notices->tapped(kind);
  std::optional<time::WallTime> due;
  if (kind == "remind_2h" || kind == "remind_1d") {
    const NopayOfferState* held = _offer();
    if (held && held->offer && held->offer->returnWindow.endedAt) {
      due = nopayReminderDue(kind, *held->offer->returnWindow.endedAt);
    }
  } else if (_localEnd) {
    due = kind == "warn" ? *_localEnd - std::chrono::seconds(60) : *_localEnd;
  }
  std::int64_t delay = 0;
  if (due) {
    delay = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(_deviceNow() - *due).count());
  }
  json::Json props = json::Json::object();
  props["kind"] = kind;
  props["delay_sec"] = delay;
  if (NopayEventSink events = sink()) events("nopay_notification_tapped", std::move(props));
}

async::Future<bool> NopayLiveEngine::noticesAnswered(bool accepted) {
  return _notices->answered(_parts.controller->state(), accepted);
}

bool NopayLiveEngine::shouldAskNotices() const { return _notices->mayAsk(); }

}  // namespace korvel::app
