/*
 * Maps a home view to the texts, icon, colours and button of the home card, without keeping any
 * state between calls. nopayCardContent asks for flow B's or C's content first and falls back to
 * flow A's, which picks a builder by stage. Inside a builder the order of the tests is the
 * priority of the messages, since the first match returns. Fields left unset keep the defaults of
 * NopayCardContent, such as the normal accent and no button.
 */
#include "app/features/nopay/home/card/nopay_card_content.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/home/card/nopay_card_icons.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_palette.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::l10n::Localizations;

namespace {

constexpr ui::Color kWarning{0xFFFF9F43};

std::string countdown(const NopayHomeView& view) { return npCountdown(view.remainingSeconds.value_or(0)); }

// Three cards in order of priority: a denied permission, a known system extension issue, then the
// plain offer. The first two block the start, so they replace the offer and use the warning
// accent.
NopayCardContent offerContent(const NopayHomeView& view, const Localizations& texts) {
  NopayCardContent c;
  if (view.permissionDenied) {
    c.accent = NopayAccent::warning;
    c.icon = NopayCardIcons::shield;
    c.title = npTr(texts, "perm_card_title");
    c.status = npTr(texts, "perm_card_status");
    c.statusColor = NopayAccent::warning;
    c.detail = npTr(texts, "perm_card_detail");
    c.detailLink = true;
    c.linkLabel = npTr(texts, "perm_open_settings");
    c.cta = npTr(texts, "perm_allow");
    return c;
  }
  const std::optional<std::string>& issue = view.sysextIssue;
  // An empty optional equals no string, so a view without an issue fails both comparisons and goes
  // on to the plain offer.
  if (issue == wireName(NopaySysextIssue::approval) || issue == wireName(NopaySysextIssue::location)) {
    const bool approval = issue == wireName(NopaySysextIssue::approval);
    c.accent = NopayAccent::warning;
    c.icon = NopayCardIcons::extension;
    c.title = npTr(texts, approval ? "sysext_approval_title" : "sysext_location_title");
    c.detail = npTr(texts, approval ? "sysext_approval_text" : "sysext_location_text");
    // The settings link belongs to the approval case; the location case has just the retry button.
    if (approval) {
      c.detailLink = true;
      c.linkLabel = npTr(texts, "sysext_open_settings");
    }
    c.cta = npTr(texts, "sysext_retry");
    return c;
  }
  // An issue word this build does not know is no reason to hide the offer.
  c.icon = NopayCardIcons::bolt;
  c.title = npTr(texts, "start_button");
  c.detail = npTr(texts, view.signedIn ? "start_caption_signed_in" : "start_caption",
                  {{"minutes", std::to_string(view.minutes)}});
  c.cta = npTr(texts, "cta_try");
  return c;
}

// The card has a spinner and no button while a server is being picked. Before a pair is in the
// pick it counts probes, and afterwards it names the entry.
NopayCardContent pickingContent(const NopayHomeView& view, const Localizations& texts) {
  NopayCardContent c;
  c.busy = true;
  const NopayPickView& pick = view.pick;
  if (!pick.pair) {
    c.title = npTr(texts, "card_pick_title");
    // With no probes yet, a count would read as 0 of 0, so the status is left out.
    if (!pick.probes.empty()) {
      c.status = npTr(texts, "card_pick_status",
                      {{"done", std::to_string(pick.checked())}, {"total", std::to_string(pick.probes.size())}});
      c.statusColor = NopayAccent::normal;
    }
    return c;
  }
  c.title = npTr(texts, view.entryHome ? "card_pair_title" : "card_pair_title_near");
  if (pick.entry) {
    const std::string place = pick.entry->label();
    // The delay is added only once it has been measured; until then the place stands alone.
    c.status = pick.entryMs ? npTr(texts, "place_ms", {{"place", place}, {"ms", std::to_string(*pick.entryMs)}}) : place;
    c.statusColor = NopayAccent::good;
  }
  return c;
}

// The status is chosen in this order: a switch under way, the last two minutes, a failed check,
// check progress, then the general state. Moving a block changes which message wins.
NopayCardContent runningContent(const NopayHomeView& view, const Localizations& texts) {
  NopayCardContent c;
  c.icon = NopayCardIcons::timer;
  c.cta = npTr(texts, nopayKeepLabel(view));
  const std::string time = countdown(view);
  // A missing remaining time is shown as a countdown of 0, though it does not set off the
  // two-minute warning below.
  c.title = npTr(texts, view.signedIn ? "signed_title" : "card_free_left", {{"time", time}});
  if (view.switchingTo) {
    // This case returns before the time test, so a switch keeps its spinner even with under two
    // minutes left.
    c.icon.reset();
    c.busy = true;
    c.status = npTr(texts, "status_switching");
    c.statusColor = NopayAccent::normal;
    return c;
  }
  // The last two minutes outrank everything else the card could say.
  if (view.remainingSeconds && *view.remainingSeconds <= 120) {
    // The limit is inclusive: 120 seconds left gives the warning, 121 does not, and an unknown
    // time skips it.
    c.accent = NopayAccent::warning;
    // Replaces the signed-in title chosen above, so a signed-in user sees the time running out as
    // well.
    c.title = npTr(texts, "card_free_left", {{"time", time}});
    c.status = npTr(texts, "status_soon");
    c.statusColor = NopayAccent::warning;
    return c;
  }
  // A failure is named as soon as it is known, even while other checks are still running.
  if (const std::optional<NopayChip> failed = view.firstFailed()) {
    c.status = npTr(texts, "status_check_failed",
                    {{"category", npCheckName(texts, failed->category, view.homeCountryName)}});
    c.statusColor = NopayAccent::failure;
    return c;
  }
  if (!view.chips.empty()) {
    const std::string total = std::to_string(view.chips.size());
    // chipsDone returns an int, hence the cast of the size. With 3 of 5 chips done the card shows
    // progress; at 5 of 5 it turns to the ok count in the good colour.
    if (view.chipsDone() < static_cast<int>(view.chips.size())) {
      c.status = npTr(texts, "compact_checking", {{"done", std::to_string(view.chipsDone())}, {"total", total}});
      c.statusColor = NopayAccent::normal;
    } else {
      c.status = npTr(texts, "compact_ok", {{"done", std::to_string(view.chipsOk())}, {"total", total}});
      c.statusColor = NopayAccent::good;
    }
    return c;
  }
  if (view.signedIn) {
    c.status = npTr(texts, view.bonusGranted ? "signed_status" : "status_works");
  } else if (view.isPair()) {
    c.status = npTr(texts, view.entryHome ? "status_pair" : "status_pair_near");
  } else {
    c.status = npTr(texts, "status_works");
  }
  c.statusColor = NopayAccent::good;
  return c;
}

// The detail is built from up to two parts, a price and the bonus, and stays unset when neither
// applies.
NopayCardContent returnContent(const NopayHomeView& view, const Localizations& texts) {
  NopayCardContent c;
  c.icon = NopayCardIcons::history;
  c.title = npTr(texts, "return_title", {{"place", view.exit.label()}});
  if (view.usedSeconds) {
    c.status = npTr(texts, "return_status", {{"used", npDuration(texts, *view.usedSeconds)}});
    c.statusColor = NopayAccent::normal;
  }
  std::string detail;
  if (view.prices) {
    // The price matches what was used, a pair or a single server. The price line may itself be
    // missing, and the detail then goes without it.
    const std::optional<NopayPriceLine> line = view.isPair() ? view.prices->keepPair() : view.prices->keepOne();
    if (line) detail = npPrice(texts, *line);
  }
  if (view.bonusAvailable && !view.signedIn) {
    const std::string bonus = npTr(texts, "return_bonus");
    // The separator is added only after a price, so a bonus on its own does not begin with a full
    // stop.
    detail = detail.empty() ? bonus : detail + ". " + bonus;
  }
  if (!detail.empty()) c.detail = std::move(detail);
  c.cta = npTr(texts, nopayKeepLabel(view));
  return c;
}

}  // namespace

ui::Color nopayAccentColor(NopayAccent accent) {
  switch (accent) {
    case NopayAccent::normal: return KorvelPalette::accent;
    case NopayAccent::warning: return kWarning;
    case NopayAccent::failure: return nopay_kit::kFailure;
    case NopayAccent::good: return nopay_kit::kGood;
  }
  // Reached only for a value outside the enum; the normal accent is used then.
  return KorvelPalette::accent;
}

NopayCardContent nopayCardContent(const NopayHomeView& view, const Localizations& texts) {
  // bc is a local about to go away, so its strings are moved out instead of copied.
  if (std::optional<NopayCardContent> bc = nopayBcCardContent(view, texts)) return std::move(*bc);
  return nopayFlowACardContent(view, texts);
}

NopayCardContent nopayFlowACardContent(const NopayHomeView& view, const Localizations& texts) {
  NopayCardContent c;
  switch (view.stage) {
    // The hidden stage shares the offer's content, so a caller that asks for it still gets a
    // complete card.
    case NopayHomeStage::hidden:
    case NopayHomeStage::offer: return offerContent(view, texts);
    case NopayHomeStage::picking: return pickingContent(view, texts);
    case NopayHomeStage::running: return runningContent(view, texts);
    case NopayHomeStage::vpnOff:
      c.icon = NopayCardIcons::power;
      c.title = npTr(texts, "vpn_off_title", {{"time", countdown(view)}});
      c.status = npTr(texts, "vpn_off_status");
      c.statusColor = NopayAccent::normal;
      c.cta = npTr(texts, "cta_turn_on");
      return c;
    case NopayHomeStage::failed:
      c.accent = NopayAccent::failure;
      c.icon = NopayCardIcons::networkError;
      c.title = npTr(texts, "failed_title");
      // The wording depends on whether a pair was tried and, if so, where its entry was. The
      // number of single servers probed is passed in all three cases.
      c.detail = npTr(texts,
                      !view.pairTried     ? "failed_detail_single"
                      : view.entryHome    ? "failed_detail_pair"
                                          : "failed_detail_pair_near",
                      {{"n", std::to_string(view.singlesProbed)}});
      c.cta = npTr(texts, "cta_retry");
      return c;
    case NopayHomeStage::offline:
      c.icon = NopayCardIcons::wifiOff;
      c.title = npTr(texts, "offline_title");
      c.detail = npTr(texts, "offline_detail");
      c.cta = npTr(texts, "cta_repeat");
      return c;
    case NopayHomeStage::apiDown:
      c.icon = NopayCardIcons::cloudOff;
      c.title = npTr(texts, "api_title");
      c.detail = npTr(texts, "api_detail");
      c.cta = npTr(texts, "cta_repeat");
      return c;
    case NopayHomeStage::returnWindow: return returnContent(view, texts);
  }
  // A stage value outside the enum ends here with an empty card.
  return c;
}

std::vector<NopayCheckCategory> nopayChipOrder(bool localDirect) {
  // The order is part of the result; with localDirect set there are five categories, otherwise
  // four.
  std::vector<NopayCheckCategory> order = {NopayCheckCategory::foreign, NopayCheckCategory::video,
                                           NopayCheckCategory::social, NopayCheckCategory::messenger};
  if (localDirect) order.push_back(NopayCheckCategory::localDirect);
  return order;
}

// Returns a text key, not the text, so callers pass it through npTr.
std::string nopayKeepLabel(const NopayHomeView& view) {
  return TvDevice::isOn() && !view.signedIn ? "tv_keep" : "cta_keep";
}

}  // namespace korvel::app
