/*
 * Turns the engine's inputs into one finished home view in a single pass, keeping nothing between
 * calls. Facts are mostly taken from the trial status first, then from the connect or start reply,
 * then from a default, so a view can be built with none of these present. The order of the steps
 * matters: the home-direct setting decides the chips, the stage decides the places, the used time
 * and the start problems, and the entry's home flag goes into the prices.
 */
#include <utility>

#include "app/features/nopay/engine/memories/nopay_end_shown_mark.h"
#include "app/features/nopay/engine/view/nopay_country_name.h"
#include "app/features/nopay/engine/view/nopay_view_inputs.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "app/features/nopay/offer/records/nopay_route_node.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

NopayPlace placeOf(const NopayRouteNode& node) { return {node.country, node.countryName, node.cityName}; }

// The screens' chip order: home direct last, and only while it is on.
std::vector<NopayCheckCategory> chipOrder(bool localDirect) {
  std::vector<NopayCheckCategory> order = {NopayCheckCategory::foreign, NopayCheckCategory::video,
                                           NopayCheckCategory::social, NopayCheckCategory::messenger};
  if (localDirect) order.push_back(NopayCheckCategory::localDirect);
  return order;
}

std::optional<std::string> endReasonText(NopayEndReason reason) {
  switch (reason) {
    case NopayEndReason::expired: return "expired";
    case NopayEndReason::stopped: return "stopped";
    case NopayEndReason::trafficCap: return "traffic_cap";
    case NopayEndReason::revoked: return "revoked";
    default: return std::nullopt;
  }
}

bool sameCountry(std::string_view a, std::string_view b) { return text::equalsIgnoringAsciiCase(a, b); }

}  // namespace

NopayHomeView buildNopayHomeView(const NopayViewInputs& in) {
  NopayHomeView v;
  const TrialStatus* status = in.state.status.get();
  const NopayStart* start = in.start;
  const NopayConnect* connect = in.connect;
  // A held offer state may carry no offer. A non-null offer also proves in.offer non-null, which
  // the stage step relies on when it reads the card.
  const NopayOffer* offer = in.offer != nullptr ? in.offer->offer.get() : nullptr;
  const bool running = in.state.phase == NopayPhase::active || in.state.phase == NopayPhase::paused;
  const std::string language = in.language.empty() ? std::string("en") : in.language;

  // 1-3: flow, home-direct country and setting.
  v.flow = offer && offer->flow ? *offer->flow : in.state.flow.value_or(NopayFlow::a);
  if (status && status->directCountry) {
    v.homeCountryCode = *status->directCountry;
  } else if (start && start->directCountry) {
    v.homeCountryCode = start->directCountry->code;
  }
  v.homeCountryName = start && start->directCountry && !start->directCountry->name.empty()
                          ? start->directCountry->name
                          : nopayCountryName(v.homeCountryCode, language);
  // The status outranks the connect reply here, while chipFlag below asks the connect reply first,
  // so the chip can be listed with its flag off.
  v.localDirect = status ? status->ruDirect : connect ? connect->ruDirect : false;

  // 4: chips. Home direct is "applied" when it is on and nothing could verify it yet.
  const bool chipFlag = !v.homeCountryCode.empty() && (connect ? connect->ruDirect : status ? status->ruDirect : false);
  const bool someResults = !in.checkResults.empty();
  for (NopayCheckCategory category : chipOrder(v.localDirect)) {
    NopayChip chip{category, NopayChipState::pending};
    if (auto found = in.checkResults.find(category); found != in.checkResults.end()) {
      chip.state = found->second;
    } else if (category == NopayCheckCategory::localDirect && (!in.localDirectTarget || someResults)) {
      // The chip has no result of its own here. With the flag on, a missing target or any other
      // result makes it applied. With the flag off it is unverified once results exist and pending
      // before. A known target without results skips this branch and stays pending.
      chip.state = chipFlag ? NopayChipState::applied
                            : someResults ? NopayChipState::unverified : NopayChipState::pending;
    }
    v.chips.push_back(chip);
  }

  // 5-7: picking, the exit and the pair entry nodes.
  const bool picking = in.busy == NopayBusy::starting || in.busy == NopayBusy::picking;
  const NopayRouteNode* exitNode = status && status->exit ? status->exit.get()
                                   : connect && connect->route.exit ? connect->route.exit.get()
                                                                    : nullptr;
  v.exit = exitNode ? placeOf(*exitNode) : NopayPlace{};
  // Once a status exists its mode alone decides: a status that is not a pair drops the connect
  // reply's entry, while a pair status without an entry still borrows it.
  const bool pairRoute = status ? status->mode == NopayMode::pair : connect && connect->mode == NopayMode::pair;
  const NopayRouteNode* entryNode = nullptr;
  if (pairRoute) {
    entryNode = status && status->entry ? status->entry.get()
                : connect && connect->route.entry ? connect->route.entry.get()
                                                  : nullptr;
  }

  // 8: stage and look.
  if (in.handedOver) {
    // Handover is tested first so that neither a pick nor a running trial can show; the look stays
    // idle.
    v.stage = NopayHomeStage::hidden;
  } else if (picking) {
    v.stage = NopayHomeStage::picking;
    v.look = NopayTunnelLook::connecting;
  } else if (running) {
    // Applying counts as running even with the tunnel still off, so turning on shows connecting
    // and not vpnOff.
    if (!in.tunnelOff || in.applying) {
      v.stage = NopayHomeStage::running;
      // A pending place outranks turning off: with both pendingPlace and turningOff set the look
      // is connecting.
      v.look = in.applying || in.pendingPlace ? NopayTunnelLook::connecting
               : in.turningOff                ? NopayTunnelLook::disconnecting
                                              : NopayTunnelLook::connected;
    } else {
      v.stage = NopayHomeStage::vpnOff;
      v.look = in.turningOff ? NopayTunnelLook::disconnecting : NopayTunnelLook::idle;
    }
  } else if (in.stageOverride) {
    // An override replaces the offer and the return window, but a pick or a running trial has
    // already won above.
    v.stage = *in.stageOverride;
  } else if (in.signedIn) {
    // The offer is for accounts without a service of their own: an account the home page
    // counts services for is not offered one, whatever audience the server's answer names.
    if (offer && offer->audience == NopayAudience::signedInNoService && offer->eligible && in.ownVpns <= 0 &&
        in.offer->card == NopayCardState::offer) {
      v.stage = NopayHomeStage::offer;
    } else if (in.keepCardDue) {
      // When signed in, only a due keep card opens the return window; a returnWindow card without
      // it leaves the stage hidden.
      v.stage = NopayHomeStage::returnWindow;
    }
  } else if (in.offer && (in.offer->card == NopayCardState::offer || in.offer->card == NopayCardState::busy)) {
    // Signed out, neither audience nor eligibility is asked, and a busy card keeps the offer on
    // screen.
    v.stage = NopayHomeStage::offer;
  } else if ((in.offer && in.offer->card == NopayCardState::returnWindow) || in.keepCardDue) {
    v.stage = NopayHomeStage::returnWindow;
  }

  // 10: the end, unless it was seen in this very form or is not the test drive's own.
  if (!in.handedOver && in.state.phase == NopayPhase::ended && status && in.state.trialId && !in.endSuppressed &&
      in.endShownMark != nopayEndShownMark(*in.state.trialId, in.state.sessionNo, status->bonusGranted) &&
      in.state.endReason) {
    if (std::optional<std::string> reason = endReasonText(*in.state.endReason)) {
      v.endInfo = NopayEndInfo{*reason, status->endedUnseen, in.state.endedAt, status->usedS};
    }
  }

  // 11-15: the user's country, the pick, the entry country and the pair switch.
  std::string userCountry;
  if (start && start->country && !start->country->code.empty()) {
    userCountry = start->country->code;
  } else if (status && status->pairSwitch) {
    userCountry = status->pairSwitch->country;
  }
  if (in.pickView) {
    v.pick = in.pickView(start && start->country ? start->country->code : std::string(),
                         start && start->country ? start->country->name : std::string());
  }
  std::string entryCountry;
  // In falling preference: the route's own entry, the entry being picked, the status's pair
  // switch, then the first entry of the start reply. One branch is chosen, so an entry node
  // without a country looks no further than the status's entryCountry.
  if (entryNode) {
    entryCountry = !entryNode->country.empty() ? entryNode->country
                   : status && status->entryCountry ? *status->entryCountry
                                                    : std::string();
  } else if (picking && v.pick.entry && !v.pick.entry->country.empty()) {
    entryCountry = v.pick.entry->country;
  } else if (status && status->pairSwitch) {
    entryCountry = status->pairSwitch->entryCountry;
  } else if (start && !start->entries.empty() && start->entries.front()) {
    entryCountry = start->entries.front()->country;
  }
  // Codes are compared only when the user's country is known; otherwise the server's flag stands.
  // Entry RU and user kz give false even if the server said home.
  if (userCountry.empty()) {
    v.entryHome = status && status->pairSwitch && status->pairSwitch->home;
  } else {
    v.entryHome = !entryCountry.empty() && sameCountry(entryCountry, userCountry);
  }
  if (status && status->pairSwitch && !status->pairSwitch->entryCountry.empty()) {
    const NopayPairSwitchRef& ps = *status->pairSwitch;
    v.pairSwitch = NopayPairSwitchView{
        ps.entryCountry,
        !ps.entryCountryName.empty() ? ps.entryCountryName : nopayCountryName(ps.entryCountry, language),
        userCountry.empty() ? ps.home : sameCountry(ps.entryCountry, userCountry)};
  }

  // 16-17: the local end and, for a return window, its places.
  v.endsAt = in.endsAt;
  const NopayReturnWindow* window = offer ? &offer->returnWindow : nullptr;
  if (v.stage == NopayHomeStage::returnWindow) {
    // A window that is not actionable or names no exit leaves the exit found from the status or
    // connect reply.
    if (window && window->actionable() && window->exit) v.exit = placeOf(*window->exit);
    // An engaged but empty place still tells a pair window from a single one, though isPair is
    // false for it.
    if (window && window->mode == NopayMode::pair) v.entry = window->entry ? placeOf(*window->entry) : NopayPlace{};
  } else if (entryNode) {
    v.entry = placeOf(*entryNode);
  }

  // 18: IPv6, only while the trial runs.
  if (running) v.ipv6 = in.ipv6;
  // An unset ipv6Profile does not compare equal to false, so an unknown profile is not pending.
  v.ipv6Pending = in.ipv6 && in.ipv6->available && in.ipv6->enabled && in.ipv6Profile == false;

  // 19-21: time used, bonus and switches.
  if (v.stage == NopayHomeStage::returnWindow) {
    // These come from the offer's window and not the status: a window with 420 seconds and a
    // status with 300 show 420.
    v.usedSeconds = window ? window->usedS : std::nullopt;
    v.bonusAvailable = window && window->bonusAvailable;
  } else {
    if (status) v.usedSeconds = status->usedS;
    v.bonusAvailable = status ? status->bonusAvailable : !in.signedIn;
  }
  v.bonusGranted = status && status->bonusGranted;
  v.switchesLeft = status ? status->switchesLeft : 2;
  v.switchesUnlimited = status && status->switchesUnlimited;
  v.switchWaitSeconds = in.switchWaitSeconds;

  // 22-24: prices, minutes and the view of flows B and C.
  if (in.offer) {
    // The home-direct country stands in for an unknown user country; the code is normalised first,
    // so kz is asked for as KZ.
    const std::string priceCountry =
        text::asciiUpper(text::trim(userCountry.empty() ? v.homeCountryCode : userCountry));
    if (std::optional<NopayPriceInputs> inputs = in.offer->priceInputs(in.store, priceCountry)) {
      v.prices = NopayPriceStrings{*inputs, v.entryHome};
    }
  }
  const std::optional<std::int64_t> minutes = offer && offer->minutes ? offer->minutes
                                              : start                 ? start->minutes
                                                                      : std::nullopt;
  v.minutes = minutes.value_or(10);
  // Passes the minutes as they were before the default of 10, so the callback can tell unknown
  // from ten. Flow a carries no such view.
  if (v.flow != NopayFlow::a && in.bcView) v.bcView = in.bcView(v.flow, minutes);

  // 25-26: the rest as the engine holds it.
  v.permissionDenied = in.permissionDenied && v.stage == NopayHomeStage::offer;
  if (in.sysextIssue && v.stage == NopayHomeStage::offer) v.sysextIssue = std::string(wireName(*in.sysextIssue));
  v.signedIn = in.signedIn;
  v.switchingTo = in.pendingPlace;
  v.pairTried = in.pairTried;
  v.singlesProbed = in.singlesProbed;
  v.remainingSeconds = in.remainingSeconds;
  return v;
}

}  // namespace korvel::app
