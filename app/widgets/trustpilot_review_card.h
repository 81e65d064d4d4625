#pragma once

// TrustpilotReviewCard: a bordered card 320 wide with a title, a description and a
// full-width outlined button (open-in-new icon and label) that opens the product's public
// page on the review site in the external browser. When the built-in address does not
// parse, the launcher fails or reports that nothing was opened, and the card is still shown,
// a snack bar shows the failure text; a successful open shows nothing.
//
//   TrustpilotReviewCard::create({.title = tr("about_trustpilot_title"),
//                                 .description = tr("about_trustpilot_description"),
//                                 .buttonLabel = tr("about_trustpilot_action"),
//                                 .failureText = tr("about_trustpilot_unavailable")})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct TrustpilotReviewCardProps {
  toolkit::ui::KeyRef key;
  std::string title;
  std::string description;
  std::string buttonLabel;
  std::string failureText;
};

class TrustpilotReviewCard final
    : public toolkit::ui::PropsWidget<TrustpilotReviewCard, toolkit::ui::StatelessWidget, TrustpilotReviewCardProps> {
 public:
  // The built-in address of the product's page on the review site.
  static constexpr const char* kDefaultReviewAddress = "https://www.trustpilot.com/review/korvelvpn.test";
  using Opener = std::function<toolkit::async::Future<bool>(std::string url)>;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The address parsed at the first press (an absolute https address with a host), or none.
  static const std::optional<std::string>& reviewAddress();
  // For tests: another built-in address (parsed again at the next press) and another
  // opener than the outbound-link launcher; empty arguments restore the defaults.
  static void setForTesting(std::optional<std::string> address, Opener opener);
};

}  // namespace korvel::app
