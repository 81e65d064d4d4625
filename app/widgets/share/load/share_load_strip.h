#pragma once

// ShareLoadStrip: the one-line share load under a shared service in the home screen's
// service sheet (key "share-load-strip", at most 300 wide): a people icon, "share_load_strip"
// with the load and the guests when measured (then the load bar, thickness 5, under the row),
// else "share_load_strip_measuring", and a chevron; in the zone's colour or, unmeasured, the
// muted blue. A tap anywhere calls the action (the service's settings).
//
//   ShareLoadStrip::create({.load = *service->shareLoad(), .onTap = open})

#include <functional>

#include "app/models/share_load.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ShareLoadStripProps {
  toolkit::ui::KeyRef key;
  ShareLoad load;
  std::function<void()> onTap;
};

class ShareLoadStrip final
    : public toolkit::ui::PropsWidget<ShareLoadStrip, toolkit::ui::StatelessWidget, ShareLoadStripProps> {
 public:
  static constexpr const char* kKey = "share-load-strip";
  static constexpr const char* kTextKey = "share-load-strip-text";
  static constexpr double kMaxWidth = 300;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
