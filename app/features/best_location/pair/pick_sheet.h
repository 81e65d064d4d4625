#pragma once

// The searchable pick sheet of the best-location page: a sheet from the bottom, 72 % of the
// screen high and lifted by the on-screen keyboard, with a drag handle, a title, a search
// field (key "best-location-pick-search") and the list of items. The route legs and the
// custom exit rules choose a country or a location through it.
//
//   std::optional<std::string> key = co_await pickSheet(context(), {
//       .items = items, .hint = texts.tr("best_location_custom_search_exit"),
//       .currentKey = row.exitPackageId, .title = texts.tr("best_location_custom_pick_exit")});
//
// A tap on an item (key "best-location-pick-" followed by its key) closes the sheet with the
// item's key; a dismissal answers none. The current key's row is highlighted and checked.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// One row of the sheet.
struct PickSheetItem {
  // Country code of the flag; a globe dot when it is not two letters.
  std::optional<std::string> flag;
  // What a pick of this row answers; also searched, though not shown.
  std::string key;
  std::string label;
  // Muted second line.
  std::optional<std::string> note;
  // Bold text on the right, in rightColor (muted blue when none).
  std::optional<std::string> right;
  std::optional<toolkit::ui::Color> rightColor;
};

struct PickSheetRequest {
  std::vector<PickSheetItem> items;
  // The search field's hint.
  std::string hint;
  // The key of the present choice, none when nothing is chosen.
  std::optional<std::string> currentKey;
  std::string title;
};

// Whether `item` is shown for the search text: the text trimmed and lower-cased, found in
// the lower-cased "<label> <note> <key>". An empty query shows every item.
bool pickItemMatches(const PickSheetItem& item, std::string_view query);

// The items shown for the search text, in their order.
std::vector<PickSheetItem> filterPickItems(const std::vector<PickSheetItem>& items, std::string_view query);

// Opens the sheet over the page of `context`: the picked key, or none when dismissed.
toolkit::async::Future<std::optional<std::string>> pickSheet(toolkit::ui::BuildContext& context,
                                                             PickSheetRequest request);

// The sheet's content (title, search field, filtered list); `onPicked` runs with the key of
// a tapped row. pickSheet shows it inside the modal sheet; tests may show it on its own.
struct PickSheetProps {
  toolkit::ui::KeyRef key;
  PickSheetRequest request;
  std::function<void(const std::string&)> onPicked;
};

class PickSheet final : public toolkit::ui::PropsWidget<PickSheet, toolkit::ui::StatefulWidget, PickSheetProps> {
 public:
  static constexpr const char* kSearchKey = "best-location-pick-search";
  static constexpr const char* kItemKeyPrefix = "best-location-pick-";
  // The sheet's share of the screen height.
  static constexpr double kHeightFraction = 0.72;
  static constexpr double kFlagSize = 22;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
