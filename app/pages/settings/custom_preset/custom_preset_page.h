#pragma once

// CustomPresetPage: creates or edits a custom preset of the location split, a named list of
// domains, addresses and networks. It changes nothing outside its own fields: it closes with
// the finished preset (save), with nothing (back), or, when editing and the opener gave a
// delete action, after calling that action (also without a result).
//
//   std::optional<TrafficPreset> result = co_await MyNavigator::pushToRight<TrafficPreset>(
//       context, CustomPresetPage::kRouteName,
//       CustomPresetPage::create({.preset = edited, .onDelete = [&] { deleteRequested = true; }}));
//
// A new preset's id is "custom:" followed by the current time in microseconds since the Unix
// epoch (the executor's clock); an edited one keeps its id. Targets are normalised and checked
// with the split target rules; the page never closes with an invalid preset.

#include <functional>
#include <optional>

#include "app/models/traffic_preset.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct CustomPresetPageProps {
  toolkit::ui::KeyRef key;
  // The preset to edit; none to create one.
  std::optional<TrafficPreset> preset;
  // Only when editing: asks the opener to delete the preset (the page then closes without a
  // result).
  std::function<void()> onDelete;
};

class CustomPresetPage final
    : public toolkit::ui::PropsWidget<CustomPresetPage, toolkit::ui::StatefulWidget, CustomPresetPageProps> {
 public:
  static constexpr const char* kRouteName = "Custom Preset Page";
  static constexpr const char* kDeleteKey = "custom-preset-delete-button";
  static constexpr const char* kNameFieldKey = "custom-preset-name";
  static constexpr const char* kTargetsFieldKey = "custom-preset-targets";
  static constexpr const char* kSaveKey = "custom-preset-save";
  static constexpr const char* kFormatHelpKey = "location-split-format-help";
  // Followed by the built-in preset's id.
  static constexpr const char* kChipKeyPrefix = "custom-preset-chip-";
  // Most targets one preset holds; most characters of its name.
  static constexpr int kMaxTargets = 4096;
  static constexpr int kMaxNameLength = 120;

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
