// The card contents of flows B and C: their own offer, flow B's route pick and pause, and
// flow C's offer of the second stage. Every other case is flow A's.

#include <utility>

#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/home/card/nopay_bc_home_texts.h"
#include "app/features/nopay/home/card/nopay_card_content.h"
#include "app/features/nopay/home/card/nopay_card_icons.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

using toolkit::l10n::Localizations;

namespace {

// The pick's exit country, else the view's.
std::string exitCountryName(const NopayHomeView& view) {
  // An exit with an empty country name counts as no exit. The fallback can be empty too, which
  // flowBPicking checks before it uses the name in its fallback text.
  if (view.pick.exit && !view.pick.exit->countryName.empty()) return view.pick.exit->countryName;
  return view.exit.countryName;
}

// Builds the busy card in three forms: a pair the user asked for, a single exit, and a pair used
// although it was not asked for. The last one alone takes the warning colour.
NopayCardContent flowBPicking(const NopayHomeView& view, const NopayBcView& bc, const Localizations& texts) {
  NopayCardContent c;
  c.busy = true;
  c.title = npBcTr(texts, "b7_title");
  c.statusColor = NopayAccent::normal;
  const NopayPickView& pick = view.pick;
  // Either sign is enough: the pick already holds a pair, or the B/C view says one is being tried.
  const bool pairChosen = pick.pair || bc.pairTrying;
  // Missing answers count as not having asked for an entry, so a pair then shows as the fallback.
  const bool askedEntry = bc.answers && bc.answers->entry == NopayQuizEntry::yes;
  if (askedEntry && pairChosen) {
    std::string entry;
    // The city is preferred and the country stands in when the city is empty. Without an entry the
    // placeholder is filled with an empty string.
    if (pick.entry) entry = pick.entry->cityName.empty() ? pick.entry->countryName : pick.entry->cityName;
    c.status = npBcTr(texts, "b7_pair_chosen", {{"entry", entry}, {"country", exitCountryName(view)}});
    return c;
  }
  if (!pairChosen) {
    if (pick.exit && !pick.exit->isEmpty()) {
      c.status = pick.exit->label();
    } else {
      // There is no status line yet, so the colour set above is taken back and the content carries
      // none for it.
      c.statusColor.reset();
    }
    return c;
  }
  const std::string country = exitCountryName(view);
  // The fallback text needs a country; with none known, flow A's pair titles serve as the status
  // line.
  c.status = !country.empty() ? npBcTr(texts, "b7_fallback", {{"country", country}})
                              : npTr(texts, view.entryHome ? "card_pair_title" : "card_pair_title_near");
  c.statusColor = NopayAccent::warning;
  return c;
}

// An empty result means flow B has nothing of its own for the stage, and nopayCardContent then
// takes flow A's card.
std::optional<NopayCardContent> flowB(const NopayHomeView& view, const NopayBcView& bc, const Localizations& texts) {
  NopayCardContent c;
  switch (view.stage) {
    case NopayHomeStage::offer:
      c.icon = NopayCardIcons::tune;
      c.title = npBcTr(texts, "b_start_title");
      c.detail = nopayBcStartCaption(view, texts);
      c.cta = npBcTr(texts, "b_cta_start");
      return c;
    case NopayHomeStage::picking: return flowBPicking(view, bc, texts);
    case NopayHomeStage::running:
      // A run that is not paused keeps flow A's running card with its countdown, checks and
      // warnings.
      if (!bc.paused) return std::nullopt;
      c.icon = NopayCardIcons::pause;
      c.title = npBcTr(texts, "b8_paused_title", {{"time", npCountdown(view.remainingSeconds.value_or(0))}});
      // Every cause other than signin gets the checkout wording.
      c.status = npBcTr(texts, bc.pauseCause == NopayPauseCause::signin ? "b8_paused_signin" : "b8_paused_checkout");
      c.statusColor = NopayAccent::good;
      c.cta = npTr(texts, "cta_keep");
      return c;
    default: return std::nullopt;
  }
}

std::optional<NopayCardContent> flowC(const NopayHomeView& view, const NopayBcView& bc, const Localizations& texts) {
  NopayCardContent c;
  if (view.stage == NopayHomeStage::offer) {
    c.icon = NopayCardIcons::route;
    c.title = npBcTr(texts, "c_start_title");
    c.detail = nopayCStartCaption(view, texts);
    c.cta = npBcTr(texts, "c_cta_start");
    return c;
  }
  // All three conditions must hold. A signed-in user, or a view without the second stage on offer,
  // gets flow A's return card instead.
  if (view.stage == NopayHomeStage::returnWindow && bc.stage2Offered && !view.signedIn) {
    c.icon = NopayCardIcons::pause;
    c.title = npBcTr(texts, "c_paused_title");
    c.detail = npBcTr(texts, "c_paused_detail", {{"m", std::to_string(bc.stage2Minutes)}});
    c.cta = npBcTr(texts, "c_paused_cta");
    return c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<NopayCardContent> nopayBcCardContent(const NopayHomeView& view, const Localizations& texts) {
  // The flow is read from the B/C view alone, so a view without one takes flow A's card even if
  // its own flow field says B or C.
  if (!view.bcView) return std::nullopt;
  switch (view.bcView->flow) {
    case NopayFlow::a: return std::nullopt;
    case NopayFlow::b: return flowB(view, *view.bcView, texts);
    case NopayFlow::c: return flowC(view, *view.bcView, texts);
  }
  return std::nullopt;
}

}  // namespace korvel::app
