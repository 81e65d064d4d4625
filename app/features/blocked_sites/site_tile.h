#pragma once

// The blocked sites list's views: one tile per site and the pill chips under it.
//
// detail::SiteTile: a red block icon; the host (bold, one line) with the age text at its
// end; "blocked_sites_rule" with the rule (one line); then the chips: "blocked_sites_page_shown"
// in teal when the block page was shown, else "blocked_sites_reset" in red, and, for a site
// blocked more than once, "blocked_sites_times" with the count in grey.
// detail::Chip: the label in its colour, bold, on the same colour at 12 % opacity.
//
//   detail::SiteTile::create({.site = site, .age = "5 min ago"})

#include <string>

#include "app/models/blocked_site.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct ChipProps {
  toolkit::ui::KeyRef key;
  std::string label;
  toolkit::ui::Color colour;
};

class Chip final : public toolkit::ui::PropsWidget<Chip, toolkit::ui::StatelessWidget, ChipProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SiteTileProps {
  toolkit::ui::KeyRef key;
  BlockedSite site;
  // The site's age, as the list words it ("5 min ago").
  std::string age;
};

class SiteTile final : public toolkit::ui::PropsWidget<SiteTile, toolkit::ui::StatelessWidget, SiteTileProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
