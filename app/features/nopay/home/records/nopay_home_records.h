#pragma once

// What the home page writes into the test drive's UI event log: the screen it shows for a
// stage, the calls to action it shows, and the taps on its test-drive items.
//
//   for (const NopayUiRecord& r : nopayStageRecords(view, compact)) sink(r.event, r.props);
//   // running, guest, single: "nopay_screen_shown" {screen: "A4", compact: true}

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/sink/nopay_event_sink.h"
#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/models/enums/nopay_screen.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayUiRecord {
  std::string event;
  json::Json props;

  friend bool operator==(const NopayUiRecord&, const NopayUiRecord&) = default;
};

// "nopay_screen_shown" {screen, state when given, compact when given}.
NopayUiRecord nopayScreenRecord(NpScreen screen, std::optional<std::string> state = std::nullopt,
                                std::optional<bool> compact = std::nullopt);
// "nopay_cta_shown" {placement}.
NopayUiRecord nopayCtaRecord(std::string placement);
// "nopay_tap" {target}.
NopayUiRecord nopayTapRecord(std::string target);

// The records of the home page's stage as it first shows it (nothing for a hidden test drive).
std::vector<NopayUiRecord> nopayStageRecords(const NopayHomeView& view, bool compact);

// Writes each record; a failing sink is ignored (the log never stops the page).
void nopayWrite(const NopayEventSink& sink, const std::vector<NopayUiRecord>& records);

}  // namespace korvel::app
