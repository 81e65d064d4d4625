#pragma once

// SplitPresetPicker: the bottom sheet that lists the presets a new location split rule can
// route, with a search field (focused at opening) over each preset's name, its translated
// names and its id. A custom preset ("custom:" id) can always be picked; a catalogue preset
// only when it has networks. It closes with the preset's id, or with nothing when dismissed.
//
//   std::optional<std::string> id = co_await pickSplitPreset(context, unusedPresets);

#include <optional>
#include <string>
#include <vector>

#include "app/models/traffic_preset.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SplitPresetPickerProps {
  toolkit::ui::KeyRef key;
  std::vector<TrafficPreset> presets;
  std::function<void(const std::string&)> onPicked;
};

class SplitPresetPicker final
    : public toolkit::ui::PropsWidget<SplitPresetPicker, toolkit::ui::StatefulWidget, SplitPresetPickerProps> {
 public:
  static constexpr double kHeightFraction = 0.75;
  static constexpr const char* kSearchKey = "split-preset-search";
  // A row: this followed by the preset id.
  static constexpr const char* kRowKeyPrefix = "split-preset-row-";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The preset is a custom one (its id begins "custom:").
bool isCustomSplitPreset(const TrafficPreset& preset);
// The preset can be picked: custom, or a catalogue preset with at least one network.
bool splitPresetPickable(const TrafficPreset& preset);
// The presets whose name, translated names and id (lower-cased, blank-joined) contain the
// lower-cased search text, in order.
std::vector<TrafficPreset> splitPresetsMatching(const std::vector<TrafficPreset>& presets, const std::string& search);

// Opens the picker as a scroll-controlled dark sheet; none when dismissed.
toolkit::async::Future<std::optional<std::string>> pickSplitPreset(toolkit::ui::BuildContext& context,
                                                                   std::vector<TrafficPreset> presets);

}  // namespace korvel::app
