#pragma once

// NopayUiEvents: the recorders of the test drive's UI events. Each builds the event's
// properties and hands name and properties to the sink it was made over (the engine's event
// sink; an empty sink drops everything). Recording never fails its caller: whatever the sink
// throws is swallowed.
//
//   NopayUiEvents events(engine->sink(), clock);
//   events.tap(NpTarget::start);                          // "nopay_tap" {target: "start"}
//   events.sheetOpened(NpSheet::unavailable);
//   events.sheetClosed(NpSheet::unavailable, "retry");    // ... {sheet, action, open_ms}
//
// Copies share the sink and the open sheets, so a sheet opened through one copy is timed
// when it closes through another.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/auth/nopay_auth_method.h"
#include "app/features/nopay/engine/sink/nopay_event_sink.h"
#include "app/features/nopay/models/enums/nopay_screen.h"
#include "app/features/nopay/models/enums/nopay_ui_words.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {


class NopayUiEvents {
 public:
  // `clock` times the open sheets; it must outlive every copy. Without one the system's
  // wall clock is read.
  explicit NopayUiEvents(NopayEventSink sink = {}, const time::Clock* clock = nullptr);

  // "nopay_tap" {target, left_sec if given}.
  void tap(NpTarget target, std::optional<std::int64_t> leftSec = std::nullopt) const;
  // "nopay_stop_tapped" {left_sec if given}.
  void stopTapped(std::optional<std::int64_t> leftSec) const;
  // "nopay_screen_shown" {screen, state if given, compact if given}.
  void screen(NpScreen screen, std::optional<std::string> state = std::nullopt,
              std::optional<bool> compact = std::nullopt) const;
  // "nopay_cta_shown" {placement: "home_card" or "banner"}.
  void cta(std::string placement) const;
  // "nopay_sheet_opened" {sheet}; notes the open time (replacing an earlier one).
  void sheetOpened(NpSheet sheet) const;
  // "nopay_sheet_closed" {sheet, action, open_ms when an open time was noted (it is removed)}.
  void sheetClosed(NpSheet sheet, std::string action) const;
  // "nopay_unavailable_shown" {reason}.
  void unavailable(NpUnavailable reason) const;
  // "nopay_snackbar_shown" {kind}.
  void snackbar(std::string kind) const;
  // "nopay_timer_warning_shown" {left_sec: "60", where: "sheet" or "notification"}.
  void timerWarning(std::string where) const;
  // "nopay_notification_shown" / "nopay_notification_tapped" {kind, delay_sec: whole
  // seconds, 0 when negative}.
  void notificationShown(std::string kind, time::Duration delay) const;
  void notificationTapped(std::string kind, time::Duration delay) const;
  // "nopay_disclosure_shown" {price_state: "missing", then the given properties over it}.
  void disclosureShown(std::optional<json::Json> props) const;
  // "nopay_disclosure_accepted" {read_ms: 0}.
  void disclosureAccepted() const;
  // "nopay_register_shown" {reason}.
  void registerShown(NpRegisterReason reason) const;
  // "nopay_auth_attempt" {method}.
  void authAttempt(NopayAuthMethod method) const;
  // "nopay_auth_result" {ok, method, err_code if given}.
  void authResult(std::optional<std::string> errCode, NopayAuthMethod method, bool ok) const;
  // "nopay_keep_result" {result, reason, error_detail only when given and not empty}.
  void keepResult(std::string result, std::string reason, std::optional<std::string> detail = std::nullopt) const;
  // "nopay_checkout_shown" {mode, slots, route if given, open_mode, price_shown if given}.
  void checkoutShown(std::string mode, std::string openMode, std::optional<std::string> route, std::int64_t slots,
                     std::optional<bool> priceShown = std::nullopt) const;
  // "nopay_checkout_step" {step, method if given, invoice_id if given}.
  void checkoutStep(std::string step, std::optional<std::string> method = std::nullopt,
                    std::optional<std::string> invoiceId = std::nullopt) const;
  // "nopay_checkout_result" {result, open_mode}.
  void checkoutResult(std::string result, std::string openMode) const;
  // "nopay_service_switched" {kind: "paid", ok, ms, err_code if given}.
  void serviceSwitched(std::optional<std::string> errCode, std::int64_t ms, bool ok) const;
  // "nopay_end_shown" {reason, unseen}.
  void endShown(std::string reason, bool unseen) const;
  // "nopay_end_action" {action}.
  void endAction(NpEndAction action) const;
  // "nopay_error" {where, err_code, error_detail whenever a detail is given, even empty}.
  void error(std::string where, std::string errCode, std::optional<std::string> detail = std::nullopt) const;
  // "nopay_ru_direct_toggled" {on, direct_country only when exactly 2 characters, place}.
  void ruDirect(std::string countryCode, bool on, std::string place = "test_settings") const;
  // "nopay_ipv6_toggled" {on, available, ok, err_code only when not empty (first 40
  // characters), place: "test_settings"}.
  void ipv6(bool available, std::string errCode, bool ok, bool on) const;
  // "nopay_pair_toggled" {on, ok, entry_country only when exactly 2 characters, home,
  // err_code only when not empty (first 40 characters), place: "test_settings"}.
  void pairToggled(std::string entryCountry, std::string errCode, bool home, bool ok, bool on) const;

  // Writes any event through the same sink, swallowing the sink's failures.
  void record(std::string name, json::Json props) const;

  const NopayEventSink& sink() const { return _sink; }

 private:
  time::WallTime _now() const;

  NopayEventSink _sink;
  const time::Clock* _clock;
  // Open sheets by wire word, with the wall-clock time each was opened.
  std::shared_ptr<std::map<std::string, time::WallTime, std::less<>>> _openSheets;
};

}  // namespace korvel::app
