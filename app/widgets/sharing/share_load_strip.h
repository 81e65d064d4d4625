#pragma once

// ShareLoadStrip: the strip under a shared service that tells how loaded the share is and opens
// its load settings when tapped. The load record's members are the sharing pages' to read;
// until they exist the strip shows its title and the tap.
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
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
