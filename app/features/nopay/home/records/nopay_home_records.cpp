/*
 * Turns a home page stage into UI event records and writes them to a sink. Small builders fix the
 * event names and properties, nopayStageRecords picks the screen and state for the stage, and
 * nopayWrite sends the records on in order. No state is kept here, so a caller that wants a stage
 * logged once has to remember it itself.
 */
#include "app/features/nopay/home/records/nopay_home_records.h"

#include <utility>

namespace korvel::app {

NopayUiRecord nopayScreenRecord(NpScreen screen, std::optional<std::string> state, std::optional<bool> compact) {
  json::Json props{{"screen", wireName(screen)}};
  if (state) props["state"] = *state;
  // Tests whether a value was given, not whether it is true: a compact of false is still written
  // as false.
  if (compact) props["compact"] = *compact;
  return {"nopay_screen_shown", std::move(props)};
}

NopayUiRecord nopayCtaRecord(std::string placement) {
  return {"nopay_cta_shown", json::Json{{"placement", std::move(placement)}}};
}

NopayUiRecord nopayTapRecord(std::string target) { return {"nopay_tap", json::Json{{"target", std::move(target)}}}; }

std::vector<NopayUiRecord> nopayStageRecords(const NopayHomeView& view, bool compact) {
  switch (view.stage) {
    case NopayHomeStage::hidden: return {};
    case NopayHomeStage::offer:
      return {nopayCtaRecord("home_card"), nopayScreenRecord(NpScreen::a1, view.signedIn ? "signed_in" : "guest")};
    case NopayHomeStage::picking: return {nopayScreenRecord(NpScreen::a3c)};
    case NopayHomeStage::running: {
      // Being signed in wins over the pair: a signed-in user's pair trial is a4e, and only a
      // guest's is a4b.
      const NpScreen screen = view.signedIn ? NpScreen::a4e : view.isPair() ? NpScreen::a4b : NpScreen::a4;
      return {nopayScreenRecord(screen, std::nullopt, compact)};
    }
    case NopayHomeStage::vpnOff: return {nopayScreenRecord(NpScreen::a4, "vpn_off")};
    case NopayHomeStage::failed: return {nopayScreenRecord(NpScreen::a10, view.pairTried ? "pair" : "single")};
    case NopayHomeStage::offline: return {nopayScreenRecord(NpScreen::a13, "offline")};
    case NopayHomeStage::apiDown: return {nopayScreenRecord(NpScreen::a13, "api_unreachable")};
    case NopayHomeStage::returnWindow: return {nopayScreenRecord(NpScreen::a1, "return_window")};
  }
  return {};
}

void nopayWrite(const NopayEventSink& sink, const std::vector<NopayUiRecord>& records) {
  if (!sink) return;
  for (const NopayUiRecord& record : records) {
    // The try sits inside the loop, so when the first of the offer's two records throws, the
    // second is still sent.
    try {
      sink(record.event, record.props);
    } catch (...) {
      // The log is best effort.
    }
  }
}

}  // namespace korvel::app
