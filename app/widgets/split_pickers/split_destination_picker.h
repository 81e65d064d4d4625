#pragma once

// SplitDestinationPicker: the bottom sheet that lists the possible split destinations, with a
// search field once there are more than seven, and a gear beside each enabled service (except
// the one whose settings opened the page). It closes with the chosen value, or with nothing
// when dismissed.
//
//   std::optional<std::string> picked = co_await pickSplitDestination(context, {.choices = rows,
//       .value = current, .onOpenSettings = open, .settingsServiceId = id});

#include <functional>
#include <optional>
#include <string>

#include "app/widgets/split_pickers/split_destination.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SplitDestinationPickerProps {
  toolkit::ui::KeyRef key;
  SplitDestinationList choices;
  std::string value;
  std::function<void(const ActiveServicePtr&)> onOpenSettings;
  std::optional<std::string> settingsServiceId;
  // A tapped enabled row; the sheet closes with its value.
  std::function<void(const std::string&)> onPicked;
  // The close button.
  std::function<void()> onClose;
};

class SplitDestinationPicker final
    : public toolkit::ui::PropsWidget<SplitDestinationPicker, toolkit::ui::StatefulWidget, SplitDestinationPickerProps> {
 public:
  // Above this many choices the picker offers a search field.
  static constexpr std::size_t kSearchAbove = 7;
  static constexpr double kHeightFraction = 0.75;
  static constexpr double kFlagSize = 22;
  static constexpr const char* kSearchKey = "split-destination-search";
  static constexpr const char* kCloseKey = "split-destination-close";
  // A row: this followed by its value ("split-destination-row-direct").
  static constexpr const char* kRowKeyPrefix = "split-destination-row-";
  // The gear of a service row: this followed by the service id.
  static constexpr const char* kGearKeyPrefix = "split-exit-gear-";
  static constexpr const char* kGearImage = "assets/images/buttons/home/settings.png";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct SplitDestinationPickRequest {
  SplitDestinationList choices;
  std::string value;
  std::function<void(const ActiveServicePtr&)> onOpenSettings;
  std::optional<std::string> settingsServiceId;
};

// Opens the picker as a scroll-controlled sheet (top corners of 24) in the context's theme;
// none when dismissed.
toolkit::async::Future<std::optional<std::string>> pickSplitDestination(toolkit::ui::BuildContext& context,
                                                                        SplitDestinationPickRequest request);

}  // namespace korvel::app
