#pragma once

// The picking page's small scheme of the route: you, the entry (a pair only), the exit and
// the internet, as round badges with a one-line label under each, joined by thin lines (the
// first one highlighted). A highlighted node has the accent border. The whole scheme reads out
// as one label. Only the picking page includes this header.
//
//   Scheme::create({.pick = view.pick, .label = npTr(texts, "pick_header")})

#include <string>

#include "app/features/nopay/events/feed/nopay_pick_view.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::nopay_picking {

struct NodeProps {
  toolkit::ui::KeyRef key;
  std::string label;
  // A flag of this country code, unless an icon is given.
  std::string country;
  std::optional<toolkit::ui::IconData> icon;
  bool highlighted = false;
};

class Node final : public toolkit::ui::PropsWidget<Node, toolkit::ui::StatelessWidget, NodeProps> {
 public:
  static constexpr double kBadge = 44;
  static constexpr double kWidth = 76;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct SchemeProps {
  toolkit::ui::KeyRef key;
  NopayPickView pick;
  // What the scheme reads out as.
  std::string label;
};

class Scheme final : public toolkit::ui::PropsWidget<Scheme, toolkit::ui::StatelessWidget, SchemeProps> {
 public:
  static constexpr const char* kKey = "nopay-pick-scheme";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::nopay_picking
