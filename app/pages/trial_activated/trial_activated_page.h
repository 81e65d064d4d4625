#pragma once

// TrialActivatedPage: the confirmation that a trial subscription has started, pushed after a
// purchase that started a trial. A full screen without an app bar on a dark background, its
// content centred and scrolling when it does not fit: a check mark in a circle, the title
// "trial_welcome_success", the body "trial_welcome_success_body", the primary button
// "trial_welcome_start" ("trial-activated-start", closes the page), the text button
// "store_manage_subscription" ("trial-activated-manage", manageTrialSubscription of the
// offer) and the note trialCancelText of the offer.
//
//   navigator.push(TrialActivatedPage::route({.offer = boughtOffer}));

#include <optional>

#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TrialActivatedPageProps {
  toolkit::ui::KeyRef key;
  // None: the trial came from the store without a gateway offer.
  std::optional<TrialOffer> offer;
};

class TrialActivatedPage final
    : public toolkit::ui::PropsWidget<TrialActivatedPage, toolkit::ui::StatelessWidget, TrialActivatedPageProps> {
 public:
  static constexpr const char* kStartKey = "trial-activated-start";
  static constexpr const char* kManageKey = "trial-activated-manage";
  static constexpr const char* kNoteKey = "trial-activated-note";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
