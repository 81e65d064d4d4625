#pragma once

// FreeLocationSelector<T>: the free tier's picker for one value out of a short list of places
// (the direct country, the exit city). A full-width button shows the current choice with its
// country flag; a tap opens a bottom sheet listing every choice, and picking a row calls
// `onChanged` with its value (also when it is the current one). The selector keeps no state:
// the caller rebuilds it with the new value.
//
//   FreeLocationSelector<std::int64_t>::create({
//       .value = state.exitCityId,
//       .fieldLabel = tr("free_exit_city"),
//       .items = {{101, "Frankfurt"}, {102, "Helsinki"}},
//       .onChanged = [state](const std::int64_t& id) { chooseExit(state, id); },
//       .flagCodes = {{101, "de"}, {102, "fi"}}})
//
// The label shown is that of the first entry whose value equals the current choice (`value`,
// else `initialValue`); without one, `fieldLabel`, else `hint`, else nothing. Without
// `onChanged` the button is faded and cannot be opened. Closing the sheet without a choice
// calls nothing, and neither does a choice made after the selector left the screen.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

template <typename T>
struct FreeLocationEntry {
  T value;
  std::string label;
};

template <typename T>
struct FreeLocationSelectorProps {
  toolkit::ui::KeyRef key;
  std::optional<T> value;
  // The current choice when `value` is absent.
  std::optional<T> initialValue;
  // Shown when no entry matches and no field label is given.
  std::optional<std::string> hint;
  // Shown when no entry matches the current choice.
  std::optional<std::string> fieldLabel;
  std::vector<FreeLocationEntry<T>> items;
  // Absent: the selector is disabled.
  std::function<void(const T&)> onChanged;
  // The two-letter country code whose flag a value shows; a value without one, or with an
  // empty one, shows no flag. The first pair whose value equals counts.
  std::vector<std::pair<T, std::string>> flagCodes;
};

// What the button and its sheet show, with the values already compared: the type-free half of
// the selector.
struct FreeLocationChoices {
  struct Row {
    std::string label;
    // Empty: no flag.
    std::string flagCode;
    bool current = false;
  };
  std::string shownLabel;
  std::string shownFlagCode;
  std::vector<Row> rows;
  // Called with the index of the picked row; absent: disabled.
  std::function<void(std::size_t)> onPicked;
};

struct FreeLocationSelectorButtonProps {
  toolkit::ui::KeyRef key;
  FreeLocationChoices choices;
};

// The button (52 high, label 14 up to two lines, a 24 x 18 flag before it and
// "assets/images/buttons/arrow_right.png" at its end) and the sheet it opens on the plain page
// background: one 55-high row per choice (label 16) with its flag and, at the end,
// "assets/images/buttons/checkmark_fill.png" for the current choice or
// "assets/images/buttons/tick.png", 8 apart.
class FreeLocationSelectorButton final
    : public toolkit::ui::PropsWidget<FreeLocationSelectorButton, toolkit::ui::StatefulWidget,
                                      FreeLocationSelectorButtonProps> {
 public:
  static constexpr const char* kButtonKey = "free-location-selector";
  // Rows carry this prefix followed by their index.
  static constexpr const char* kRowKeyPrefix = "free-location-option-";
  static constexpr const char* kArrowAsset = "assets/images/buttons/arrow_right.png";
  static constexpr const char* kCheckedAsset = "assets/images/buttons/checkmark_fill.png";
  static constexpr const char* kUncheckedAsset = "assets/images/buttons/tick.png";
  static constexpr double kButtonHeight = 52;
  static constexpr double kRowHeight = 55;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

template <typename T>
class FreeLocationSelector {
 public:
  static FreeLocationChoices choicesOf(const FreeLocationSelectorProps<T>& props) {
    FreeLocationChoices choices;
    const std::optional<T>& current = props.value ? props.value : props.initialValue;
    auto flagOf = [&props](const T& value) -> std::string {
      for (const auto& [candidate, code] : props.flagCodes) {
        if (candidate == value) return code;
      }
      return {};
    };
    bool matched = false;
    for (const FreeLocationEntry<T>& entry : props.items) {
      const bool isCurrent = current.has_value() && entry.value == *current;
      if (isCurrent && !matched) {
        matched = true;
        choices.shownLabel = entry.label;
      }
      choices.rows.push_back({.label = entry.label, .flagCode = flagOf(entry.value), .current = isCurrent});
    }
    if (!matched) choices.shownLabel = props.fieldLabel ? *props.fieldLabel : props.hint.value_or("");
    if (current) choices.shownFlagCode = flagOf(*current);
    if (props.onChanged) {
      std::vector<T> values;
      values.reserve(props.items.size());
      for (const FreeLocationEntry<T>& entry : props.items) values.push_back(entry.value);
      choices.onPicked = [values = std::move(values), onChanged = props.onChanged](std::size_t index) {
        if (index < values.size()) onChanged(values[index]);
      };
    }
    return choices;
  }

  static toolkit::ui::WidgetPtr create(FreeLocationSelectorProps<T> props) {
    return FreeLocationSelectorButton::create({.key = props.key, .choices = choicesOf(props)});
  }
};

}  // namespace korvel::app
