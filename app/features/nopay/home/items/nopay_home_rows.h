#pragma once

// The test drive's rows in the home page's sheets:
// - NopayStartRow: a guest's offer, "try it for N minutes", tapped to start;
// - NopayTrialLocationRow: the tested place while the test drive holds the tunnel (flag,
//   country, city, the pair's entry, the end time), with a gear for its settings;
// - NopaySignedInHeading: the heading over that row in a signed-in user's services sheet.

#include <functional>
#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayStartRowProps {
  toolkit::ui::KeyRef key;
  std::int64_t minutes = 10;
  std::function<void()> onTap;
  // None: the row's own wording.
  std::optional<std::string> title;
  std::optional<std::string> caption;
  // An asset path; none: no icon.
  std::optional<std::string> icon;
};

class NopayStartRow final
    : public toolkit::ui::PropsWidget<NopayStartRow, toolkit::ui::StatelessWidget, NopayStartRowProps> {
 public:
  static constexpr const char* kKey = "nopay-start-row";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct NopayTrialLocationRowProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
  std::function<void()> onTap;
  std::function<void()> onGear;
};

class NopayTrialLocationRow final
    : public toolkit::ui::PropsWidget<NopayTrialLocationRow, toolkit::ui::StatelessWidget,
                                      NopayTrialLocationRowProps> {
 public:
  static constexpr const char* kKey = "nopay-trial-row";
  static constexpr const char* kGearAsset = "assets/images/buttons/home/settings.png";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct NopaySignedInHeadingProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
};

class NopaySignedInHeading final
    : public toolkit::ui::PropsWidget<NopaySignedInHeading, toolkit::ui::StatelessWidget, NopaySignedInHeadingProps> {
 public:
  static constexpr const char* kKey = "nopay-signed-in-heading";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
