/*
 * Turns the home view and the end info of a finished test drive into the strings an ended page
 * shows. nopayEndSummary fills each field through one helper; the helpers read only their
 * arguments and share no state, so a page can rebuild the summary on each build. What is not known
 * leaves a gap instead of a placeholder: an empty optional for a price line, no entry in the
 * checked list. The main text alone has a plain sentence to fall back on.
 */
#include "app/features/nopay/screens/ended/nopay_end_summary.h"

#include <algorithm>

#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

namespace {

using toolkit::l10n::Localizations;

std::optional<std::string> keepLine(const Localizations& texts, const NopayHomeView& view, bool flowC) {
  if (!view.prices) return std::nullopt;
  const NopayPriceStrings& prices = *view.prices;
  std::optional<NopayPriceLine> line;
  // flowC matters for pairs only: a single route takes keepOne() on both kinds of page.
  if (view.isPair()) {
    line = flowC ? prices.keepPairShort() : prices.keepPair();
  } else {
    line = prices.keepOne();
  }
  if (!line) return std::nullopt;
  return npPrice(texts, *line);
}

std::optional<std::string> trialLine(const Localizations& texts, const NopayHomeView& view) {
  if (!view.prices) return std::nullopt;
  std::optional<NopayPriceLine> line;
  // A pair asks for its own trial first and takes the single route's when it has none, so the line
  // is missing only when both are.
  if (view.isPair()) line = view.prices->pairTrial();
  if (!line) line = view.prices->trial();
  if (!line) return std::nullopt;
  return npPrice(texts, *line);
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    // The separator depends on the text so far, not on an index: "a" and "b" give "a, b", and a
    // single part gets none.
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

std::vector<std::string> checkedLines(const Localizations& texts, const NopayHomeView& view,
                                      const NopayEndInfo& end, bool flowC) {
  std::vector<std::string> lines;
  if (!view.exit.isEmpty()) lines.push_back(view.exit.label());
  // A test drive whose tunnel time the server did not report (0) has nothing to say here.
  if (end.usedSeconds > 0) lines.push_back(npTr(texts, "end_in_vpn", {{"dur", npDuration(texts, end.usedSeconds)}}));

  const std::vector<NopayCheckCategory> opened = nopayOpenedCategories(view);
  const auto has = [&opened](NopayCheckCategory c) { return std::find(opened.begin(), opened.end(), c) != opened.end(); };
  // All four categories must be open for the short sentence; three of them are listed by name, and
  // none adds no line.
  if (has(NopayCheckCategory::foreign) && has(NopayCheckCategory::video) && has(NopayCheckCategory::social) &&
      has(NopayCheckCategory::messenger)) {
    lines.push_back(npTr(texts, "end_all_opened"));
  } else if (!opened.empty()) {
    std::vector<std::string> names;
    for (NopayCheckCategory c : opened) names.push_back(npCheckName(texts, c, view.homeCountryName));
    lines.push_back(npTr(texts, "end_opened", {{"list", joined(names, ", ")}}));
  }

  if (view.localDirect) lines.push_back(npTr(texts, "check_direct", {{"country", view.homeCountryName}}));
  // Reading entry relies on isPair() being true only when the view has one.
  if (view.isPair()) lines.push_back(npTr(texts, "end_via_entry", {{"place", view.entry->label()}}));
  if (flowC && view.bcView && view.bcView->mbps) {
    lines.push_back(npBcTr(texts, "c8_speed", {{"n", std::to_string(*view.bcView->mbps)}}));
  }
  return lines;
}

std::string mainText(const Localizations& texts, const NopayEndInfo& end) {
  // The cap is tested first, so a cap reached while the user was away still gets the cap text. The
  // away text needs the time of the end as well, since it quotes it.
  if (end.reason == "traffic_cap") return npTr(texts, "end_cap_text");
  if (end.unseen && end.endedAt) return npTr(texts, "end_away_text", {{"time", npClock(*end.endedAt)}});
  return npTr(texts, "end_text");
}

}  // namespace

std::vector<NopayCheckCategory> nopayOpenedCategories(const NopayHomeView& view) {
  std::vector<NopayCheckCategory> opened;
  for (const NopayChip& chip : view.chips) {
    if (chip.state != NopayChipState::ok || chip.category == NopayCheckCategory::localDirect) continue;
    opened.push_back(chip.category);
  }
  return opened;
}

NopayEndSummary nopayEndSummary(const Localizations& texts, const NopayHomeView& view, const NopayEndInfo& end,
                                NopayEndSummaryOptions options) {
  return NopayEndSummary{.keepLine = keepLine(texts, view, options.flowC),
                         .trialLine = trialLine(texts, view),
                         .checked = checkedLines(texts, view, end, options.flowC),
                         .mainText = mainText(texts, end)};
}

}  // namespace korvel::app
