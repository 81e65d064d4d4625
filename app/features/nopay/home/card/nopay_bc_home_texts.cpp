/*
 * Picks the flow B and C wording for the home page from the view's flow, its B/C view and whether
 * the entry is in the home country. The start title and caption choose by nopayHomeFlowOf, so they
 * also work before a B/C view exists, while the row tail needs one. An empty result leaves the
 * wording to the caller.
 */
#include "app/features/nopay/home/card/nopay_bc_home_texts.h"

#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"

namespace korvel::app {

using toolkit::l10n::Localizations;

NopayFlow nopayHomeFlowOf(const NopayHomeView& view) { return view.bcView ? view.bcView->flow : view.flow; }

std::optional<std::string> nopayBcStartTitle(const NopayHomeView& view, const Localizations& texts) {
  switch (nopayHomeFlowOf(view)) {
    case NopayFlow::a: return std::nullopt;
    case NopayFlow::b: return npBcTr(texts, "b_start_title");
    case NopayFlow::c: return npBcTr(texts, "c_start_title");
  }
  return std::nullopt;
}

std::optional<std::string> nopayBcStartCaption(const NopayHomeView& view, const Localizations& texts) {
  switch (nopayHomeFlowOf(view)) {
    case NopayFlow::a: return std::nullopt;
    case NopayFlow::b: {
      // The entry wording needs both a shown pair and a home-country entry; a missing B/C view
      // gives the plain caption.
      const bool entry = view.bcView && view.bcView->pairShown && view.entryHome;
      return npBcTr(texts, entry ? "b_start_caption_entry" : "b_start_caption",
                    {{"minutes", std::to_string(view.minutes)}});
    }
    case NopayFlow::c: return nopayCStartCaption(view, texts);
  }
  return std::nullopt;
}

std::string nopayCStartCaption(const NopayHomeView& view, const Localizations& texts) {
  const NopayBcView* bc = view.bcView.get();
  const char* key = "c_start_caption";
  // A shown pair changes the key, and entryHome then decides between the home-country and the
  // nearby wording.
  if (bc && bc->pairShown) key = view.entryHome ? "c_start_caption_pair" : "c_start_caption_pair_near";
  return npBcTr(texts, key,
                {{"m1", std::to_string(bc ? bc->minutes : view.minutes)},
                 {"m2", std::to_string(bc ? bc->stage2Minutes : 25)}});
}

std::optional<std::string> nopayBcRowTail(const NopayHomeView& view, const Localizations& texts) {
  const NopayBcView* bc = view.bcView.get();
  // The null test comes first because the later tests read through bc.
  if (!bc || bc->flow != NopayFlow::b || view.stage != NopayHomeStage::running || !bc->paused) return std::nullopt;
  return npBcTr(texts, "b8_row_paused");
}

}  // namespace korvel::app
