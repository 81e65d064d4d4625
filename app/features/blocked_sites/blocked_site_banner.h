#pragma once

// BlockedSiteBanner: the notice of a site that a block rule stopped. A card at most 520
// wide, centred, with a red block icon, the small title "blocked_banner_title" above the
// site's host (bold, one line, cut with an ellipsis), a teal text button
// "blocked_banner_open" and a close button (tooltip "location_split_close"). A tap anywhere
// on the card opens, as the open button does. Reported once seen (reason
// "site_blocked_by_rule", error, banner, the controller's active service), again for
// another site.
//
//   BlockedSiteBanner::create({.site = site, .onOpen = showList, .onClose = hide})

#include <functional>

#include "app/models/blocked_site.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct BlockedSiteBannerProps {
  toolkit::ui::KeyRef key;
  BlockedSite site;
  std::function<void()> onOpen;
  std::function<void()> onClose;
};

class BlockedSiteBanner final
    : public toolkit::ui::PropsWidget<BlockedSiteBanner, toolkit::ui::StatelessWidget, BlockedSiteBannerProps> {
 public:
  static constexpr double kMaxWidth = 520;
  static constexpr const char* kReason = "site_blocked_by_rule";
  static toolkit::ui::KeyRef cardKey();
  static toolkit::ui::KeyRef openKey();
  static toolkit::ui::KeyRef closeKey();

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
  // The card itself, without the impression report.
  toolkit::ui::WidgetPtr _buildContent(toolkit::ui::BuildContext& context) const;
};

}  // namespace korvel::app
