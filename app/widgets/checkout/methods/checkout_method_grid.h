#pragma once

// CheckoutMethodGrid: the web payment methods as tiles, three to a row (gaps of 8), each a
// third of the width less the gaps and 76 high; the grid never scrolls by itself. A tile
// (key "web-method-<id>") shows the method's icon and its translated label under it; the
// selected one has a 2-wide border, a brighter face and white icon and label. A degraded
// method says "checkout_method_degraded" under its label (key "web-method-degraded-<id>");
// otherwise, with subtitles on, "stripe_card" and "cryptomus" carry their subtitles (key
// "web-method-subtitle-<id>"). A label with a second line under it takes one line, else up
// to two. A tap hands the method id to onSelected, a degraded method too; while busy no tile
// reacts. Every tile can be reached by key and remote-control focus.
//
//   CheckoutMethodGrid::create({.methods = {{"stripe_card", "checkout_method_card"}, ...},
//                               .degraded = {"paypal"}, .selected = "stripe_card",
//                               .onSelected = [](const std::string& id) { ... }});

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// A web payment method: its id and the text key of its label.
struct CheckoutMethod {
  std::string id;
  std::string labelKey;
};

struct CheckoutMethodGridProps {
  toolkit::ui::KeyRef key;
  std::vector<CheckoutMethod> methods;
  std::set<std::string> degraded;
  std::string selected;
  std::function<void(const std::string& methodId)> onSelected;
  bool busy = false;
  bool showSubtitles = false;
};

class CheckoutMethodGrid final
    : public toolkit::ui::PropsWidget<CheckoutMethodGrid, toolkit::ui::StatelessWidget, CheckoutMethodGridProps> {
 public:
  static constexpr double kGap = 8;
  static constexpr double kTileHeight = 76;
  static constexpr int kPerRow = 3;
  static constexpr const char* kTileKeyPrefix = "web-method-";
  static constexpr const char* kDegradedKeyPrefix = "web-method-degraded-";
  static constexpr const char* kSubtitleKeyPrefix = "web-method-subtitle-";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The width of one tile in a grid `width` wide.
  static double tileWidth(double width);
};

// The icon of a payment method by its id; "payment" for any other.
toolkit::ui::IconData methodIcon(std::string_view methodId);

}  // namespace korvel::app
