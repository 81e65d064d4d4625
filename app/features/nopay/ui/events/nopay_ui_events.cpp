/*
 * Turns what happens on the screens into named JSON events. The recorders fill an object and pass
 * it to record(), the one place where the sink is called and its exceptions stop. Optional values
 * that are absent are left out of the object, not written as null. The only state that changes is
 * the map of open sheets, which sheetOpened writes and sheetClosed reads and erases; it sits
 * behind a shared pointer, so const methods and copies work on one map.
 */
#include "app/features/nopay/ui/events/nopay_ui_events.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lib/time/system_clock.h"

namespace korvel::app {
namespace {

// Applied by ipv6 and pairToggled only; authResult, serviceSwitched and error pass their codes on
// at full length.
constexpr std::size_t kErrCodeMax = 40;

// Counts bytes: with a max of 40, a text of 52 bytes keeps its first 40 and one of exactly 40 is
// left as it is.
std::string cut(std::string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

// The cast drops the fraction and the max lifts negatives to zero: 1900 ms gives 1, minus 5 s
// gives 0.
std::int64_t wholeSeconds(time::Duration d) {
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

}  // namespace

// The map is made once here and then shared by copying the pointer. A recorder constructed
// separately has its own map and cannot time sheets opened through this one.
NopayUiEvents::NopayUiEvents(NopayEventSink sink, const time::Clock* clock)
    : _sink(std::move(sink)),
      _clock(clock),
      _openSheets(std::make_shared<std::map<std::string, time::WallTime, std::less<>>>()) {}

time::WallTime NopayUiEvents::_now() const {
  return _clock ? _clock->wallNow() : time::SystemClock::instance().wallNow();
}

// The sink runs inside this call, before it returns, so a slow sink holds up the caller even
// though a throwing one does not.
void NopayUiEvents::record(std::string name, json::Json props) const {
  if (!_sink) return;
  try {
    _sink(std::move(name), std::move(props));
  } catch (...) {
    // The event log never disturbs the screen that records into it.
  }
}

void NopayUiEvents::tap(NpTarget target, std::optional<std::int64_t> leftSec) const {
  json::Json p = json::Json::object();
  p["target"] = std::string(wireName(target));
  // The test is for presence, not value, so a left time of 0 is still written.
  if (leftSec) p["left_sec"] = *leftSec;
  record("nopay_tap", std::move(p));
}

void NopayUiEvents::stopTapped(std::optional<std::int64_t> leftSec) const {
  json::Json p = json::Json::object();
  if (leftSec) p["left_sec"] = *leftSec;
  record("nopay_stop_tapped", std::move(p));
}

void NopayUiEvents::screen(NpScreen screen, std::optional<std::string> state, std::optional<bool> compact) const {
  json::Json p = json::Json::object();
  p["screen"] = wireName(screen);
  if (state) p["state"] = std::move(*state);
  // A given false is written too, which keeps "not compact" apart from "not stated".
  if (compact) p["compact"] = *compact;
  record("nopay_screen_shown", std::move(p));
}

void NopayUiEvents::cta(std::string placement) const {
  record("nopay_cta_shown", json::Json{{"placement", std::move(placement)}});
}

void NopayUiEvents::sheetOpened(NpSheet sheet) const {
  // The wire word serves as both map key and event value, so sheetClosed finds the entry under the
  // same word. The time is noted before recording and does not depend on the sink, so it is kept
  // even when the sink is empty.
  const std::string word(wireName(sheet));
  (*_openSheets)[word] = _now();
  record("nopay_sheet_opened", json::Json{{"sheet", word}});
}

void NopayUiEvents::sheetClosed(NpSheet sheet, std::string action) const {
  const std::string word(wireName(sheet));
  json::Json p = json::Json::object();
  p["sheet"] = word;
  p["action"] = std::move(action);
  // A close without a noted opening is still recorded, just without open_ms. Erasing the entry
  // keeps a second close from reusing the old time. A sheet opened at 10.0 s and closed at 12.5 s
  // gives 2500.
  if (auto it = _openSheets->find(word); it != _openSheets->end()) {
    p["open_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(_now() - it->second).count();
    _openSheets->erase(it);
  }
  record("nopay_sheet_closed", std::move(p));
}

void NopayUiEvents::unavailable(NpUnavailable reason) const {
  record("nopay_unavailable_shown", json::Json{{"reason", std::string(wireName(reason))}});
}

void NopayUiEvents::snackbar(std::string kind) const {
  record("nopay_snackbar_shown", json::Json{{"kind", std::move(kind)}});
}

void NopayUiEvents::timerWarning(std::string where) const {
  json::Json p = json::Json::object();
  p["left_sec"] = "60";
  p["where"] = std::move(where);
  record("nopay_timer_warning_shown", std::move(p));
}

void NopayUiEvents::notificationShown(std::string kind, time::Duration delay) const {
  json::Json p = json::Json::object();
  p["kind"] = std::move(kind);
  p["delay_sec"] = wholeSeconds(delay);
  record("nopay_notification_shown", std::move(p));
}

// Carries the same properties as notificationShown, so a tap can be compared with its showing by
// kind and delay.
void NopayUiEvents::notificationTapped(std::string kind, time::Duration delay) const {
  json::Json p = json::Json::object();
  p["kind"] = std::move(kind);
  p["delay_sec"] = wholeSeconds(delay);
  record("nopay_notification_tapped", std::move(p));
}

void NopayUiEvents::disclosureShown(std::optional<json::Json> props) const {
  json::Json p = json::Json::object();
  // The default goes in first so that a given price_state replaces it: the properties of a cached
  // price turn "missing" into the cached word.
  p["price_state"] = "missing";
  // Anything but an object, such as a JSON null or array, is ignored, and the event goes out with
  // the default alone.
  if (props && props->is_object()) {
    for (auto it = props->begin(); it != props->end(); ++it) p[it.key()] = it.value();
  }
  record("nopay_disclosure_shown", std::move(p));
}

void NopayUiEvents::disclosureAccepted() const { record("nopay_disclosure_accepted", json::Json{{"read_ms", 0}}); }

void NopayUiEvents::registerShown(NpRegisterReason reason) const {
  record("nopay_register_shown", json::Json{{"reason", std::string(wireName(reason))}});
}

void NopayUiEvents::authAttempt(NopayAuthMethod method) const {
  record("nopay_auth_attempt", json::Json{{"method", std::string(wireName(method))}});
}

void NopayUiEvents::authResult(std::optional<std::string> errCode, NopayAuthMethod method, bool ok) const {
  json::Json p = json::Json::object();
  p["ok"] = ok;
  p["method"] = std::string(wireName(method));
  // Written whenever it is given, whatever ok says; the two are not checked against each other.
  if (errCode) p["err_code"] = std::move(*errCode);
  record("nopay_auth_result", std::move(p));
}

void NopayUiEvents::keepResult(std::string result, std::string reason, std::optional<std::string> detail) const {
  json::Json p = json::Json::object();
  p["result"] = std::move(result);
  p["reason"] = std::move(reason);
  // An empty detail counts as none here, whereas error() writes it.
  if (detail && !detail->empty()) p["error_detail"] = std::move(*detail);
  record("nopay_keep_result", std::move(p));
}

// mode and openMode are both plain strings next to each other, so the compiler does not notice
// when a caller swaps them.
void NopayUiEvents::checkoutShown(std::string mode, std::string openMode, std::optional<std::string> route,
                                  std::int64_t slots, std::optional<bool> priceShown) const {
  json::Json p = json::Json::object();
  p["mode"] = std::move(mode);
  p["slots"] = slots;
  if (route) p["route"] = std::move(*route);
  p["open_mode"] = std::move(openMode);
  if (priceShown) p["price_shown"] = *priceShown;
  record("nopay_checkout_shown", std::move(p));
}

void NopayUiEvents::checkoutStep(std::string step, std::optional<std::string> method,
                                 std::optional<std::string> invoiceId) const {
  json::Json p = json::Json::object();
  p["step"] = std::move(step);
  // The method and the invoice id are independent: a step may carry either, both or neither.
  if (method) p["method"] = std::move(*method);
  if (invoiceId) p["invoice_id"] = std::move(*invoiceId);
  record("nopay_checkout_step", std::move(p));
}

void NopayUiEvents::checkoutResult(std::string result, std::string openMode) const {
  json::Json p = json::Json::object();
  p["result"] = std::move(result);
  p["open_mode"] = std::move(openMode);
  record("nopay_checkout_result", std::move(p));
}

void NopayUiEvents::serviceSwitched(std::optional<std::string> errCode, std::int64_t ms, bool ok) const {
  json::Json p = json::Json::object();
  p["kind"] = "paid";
  p["ok"] = ok;
  p["ms"] = ms;
  if (errCode) p["err_code"] = std::move(*errCode);
  record("nopay_service_switched", std::move(p));
}

void NopayUiEvents::endShown(std::string reason, bool unseen) const {
  json::Json p = json::Json::object();
  p["reason"] = std::move(reason);
  p["unseen"] = unseen;
  record("nopay_end_shown", std::move(p));
}

void NopayUiEvents::endAction(NpEndAction action) const {
  record("nopay_end_action", json::Json{{"action", std::string(wireName(action))}});
}

void NopayUiEvents::error(std::string where, std::string errCode, std::optional<std::string> detail) const {
  json::Json p = json::Json::object();
  p["where"] = std::move(where);
  p["err_code"] = std::move(errCode);
  if (detail) p["error_detail"] = std::move(*detail);
  record("nopay_error", std::move(p));
}

void NopayUiEvents::ruDirect(std::string countryCode, bool on, std::string place) const {
  json::Json p = json::Json::object();
  p["on"] = on;
  // Only the length is checked. "DE" is written; "DEU" or an empty code drops the property, while
  // the event itself is still recorded.
  if (countryCode.size() == 2) p["direct_country"] = std::move(countryCode);
  p["place"] = std::move(place);
  record("nopay_ru_direct_toggled", std::move(p));
}

void NopayUiEvents::ipv6(bool available, std::string errCode, bool ok, bool on) const {
  json::Json p = json::Json::object();
  p["on"] = on;
  p["available"] = available;
  p["ok"] = ok;
  // An empty code means there is no error to report, so callers pass an empty string rather than
  // leaving the argument out.
  if (!errCode.empty()) p["err_code"] = cut(std::move(errCode), kErrCodeMax);
  p["place"] = "test_settings";
  record("nopay_ipv6_toggled", std::move(p));
}

// The three flags are told apart by position alone: pairToggled("DE", "", true, false, true)
// records home true, ok false and on true, with entry_country "DE" and no err_code.
void NopayUiEvents::pairToggled(std::string entryCountry, std::string errCode, bool home, bool ok, bool on) const {
  json::Json p = json::Json::object();
  p["on"] = on;
  p["ok"] = ok;
  if (entryCountry.size() == 2) p["entry_country"] = std::move(entryCountry);
  p["home"] = home;
  if (!errCode.empty()) p["err_code"] = cut(std::move(errCode), kErrCodeMax);
  p["place"] = "test_settings";
  record("nopay_pair_toggled", std::move(p));
}

}  // namespace korvel::app
