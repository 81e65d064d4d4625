/*
 * Shows a searchable list in a modal bottom sheet and resolves to the key of the row the user
 * taps. pickSheet opens the sheet and hands the request to PickSheet, whose state keeps the typed
 * text and filters the items by it on each build. A tap runs from the row through onPicked to the
 * navigator, which closes the sheet with the key as its result; pickSheet turns that result back
 * into an optional string for the caller.
 */
#include "app/features/best_location/pair/pick_sheet.h"

#include <memory>
#include <utility>

#include "app/features/best_location/pair/location_flag.h"
#include "app/localization/catalog_names.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The right text's colour when an item names none.
constexpr ui::Color kMutedBlue{0xFF789BDD};

ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Draws one item: flag, label with an optional note under it, optional text on the right, and a
// check mark when it is the current choice. The labels take the remaining width and are shortened
// first.
ui::WidgetPtr itemRow(const PickSheetItem& item, bool current, const std::function<void(const std::string&)>& onPicked) {
  ui::WidgetList labels = {ui::Text::create({.data = item.label,
                                             .style = face(15, KorvelPalette::white, ui::FontWeight::w600),
                                             .maxLines = 1,
                                             .overflow = ui::TextOverflow::ellipsis})};
  if (item.note) {
    labels.push_back(ui::SizedBox::create({.height = 2}));
    labels.push_back(ui::Text::create({.data = *item.note,
                                       .style = face(12, KorvelPalette::muted),
                                       .maxLines = 1,
                                       .overflow = ui::TextOverflow::ellipsis}));
  }
  ui::WidgetList row = {
      LocationFlag::create({.code = item.flag, .size = PickSheet::kFlagSize, .globe = true}),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                         .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                         .children = std::move(labels)})}),
  };
  if (item.right) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    // An item may bring a right text without a colour, in which case the muted blue is used.
    row.push_back(ui::Text::create({.data = *item.right,
                                    .style = face(13, item.rightColor.value_or(kMutedBlue), ui::FontWeight::w700),
                                    .maxLines = 1}));
  }
  if (current) {
    row.push_back(ui::SizedBox::create({.width = 8}));
    row.push_back(ui::Icon::create({.icon = ui::Icons::check, .size = 18, .color = KorvelPalette::accent}));
  }
  // A copy, because item refers to an element of the filtered list, which is local to build and
  // gone by the time a tap arrives.
  const std::string picked = item.key;
  // Opaque hit testing lets the whole row take the tap, including the gaps between its texts. The
  // background of a row that is not current is fully transparent.
  return ui::GestureDetector::create({
      .key = key(PickSheet::kItemKeyPrefix + item.key),
      .onTap = [onPicked, picked] {
        if (onPicked) onPicked(picked);
      },
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
          .decoration = ui::BoxDecoration{.color = current ? KorvelPalette::accent.withOpacity(0.16)
                                                           : ui::Color(0x00000000),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
          .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 2})),
          .child = ui::Row::create({.children = std::move(row)}),
      }),
  });
}

// Holds the search text in two places: _query belongs to the text field, and _text is the copy
// that build filters by. Only a change of _text through setState makes the list follow the typing.
class PickSheetState final : public ui::State<PickSheet> {
 public:
  // The state creates the text controller itself, so it also has to release it.
  void dispose() override { _query->dispose(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const PickSheetRequest& request = widget().props.request;
    // Filtered afresh from the full request each time, so deleting characters brings rows back.
    const std::vector<PickSheetItem> shown = filterPickItems(request.items, _text);
    ui::WidgetPtr list;
    // Reached when the search matches nothing, and also when the request had no items at all.
    if (shown.empty()) {
      list = ui::Center::create({.child = ui::Text::create({.data = texts.tr("best_location_custom_nothing"),
                                                            .style = face(14, KorvelPalette::muted),
                                                            .textAlign = ui::TextAlign::center})});
    } else {
      ui::WidgetList rows;
      for (const PickSheetItem& item : shown) {
        // With no current key, or one the search has filtered out, no row is marked.
        rows.push_back(itemRow(item, request.currentKey && *request.currentKey == item.key, widget().props.onPicked));
      }
      list = ui::ListView::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 16})),
                                   .children = std::move(rows)});
    }
    // The list is expanded within the column and therefore needs a bounded height from outside;
    // pickSheet provides it with its fixed-height box.
    return ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 0, 16, 0)),
        .child = ui::Column::create({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {
                ui::Center::create({.child = ui::Container::create({
                    .decoration = ui::BoxDecoration{.color = KorvelPalette::muted.withOpacity(0.5),
                                                    .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
                    .width = 36,
                    .height = 4,
                    .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 10})),
                })}),
                ui::Text::create({.data = request.title,
                                  .style = face(17, KorvelPalette::white, ui::FontWeight::w700),
                                  .maxLines = 1,
                                  .overflow = ui::TextOverflow::ellipsis}),
                ui::SizedBox::create({.height = 12}),
                ui::SearchField::create({.key = key(PickSheet::kSearchKey),
                                         .controller = _query,
                                         .hintText = request.hint,
                                         .onChanged = [this](const std::string& text) {
                                           // A change reported after the sheet has left the tree
                                           // is dropped, since setState is meant for a mounted
                                           // state.
                                           if (!mounted()) return;
                                           setState([&] { _text = text; });
                                         }}),
                ui::SizedBox::create({.height = 8}),
                ui::Expanded::create({.child = std::move(list)}),
            },
        }),
    });
  }

 private:
  std::shared_ptr<ui::TextEditingController> _query = std::make_shared<ui::TextEditingController>();
  // Empty at first, which matches every item, so the sheet opens with the full list.
  std::string _text;
};

}  // namespace

// Case is ignored by putting both sides through lowerCasedName. Label, note and key are searched
// as one string: label "Paris", note "Owned" and key "p7" become "paris owned p7", so "owned",
// "P7" and even "paris ow" match. The text on the right is not searched.
bool pickItemMatches(const PickSheetItem& item, std::string_view query) {
  const std::string wanted = lowerCasedName(text::trimUnicodeSpace(query));
  // A query of nothing but spaces counts as no search, because it is trimmed first.
  if (wanted.empty()) return true;
  const std::string haystack = lowerCasedName(item.label + " " + item.note.value_or("") + " " + item.key);
  return haystack.find(wanted) != std::string::npos;
}

// Keeps the order of the request and returns copies, so the result does not depend on the list
// passed in.
std::vector<PickSheetItem> filterPickItems(const std::vector<PickSheetItem>& items, std::string_view query) {
  std::vector<PickSheetItem> shown;
  for (const PickSheetItem& item : items) {
    if (pickItemMatches(item, query)) shown.push_back(item);
  }
  return shown;
}

toolkit::async::Future<std::optional<std::string>> pickSheet(ui::BuildContext& context, PickSheetRequest request) {
  // Taken once from the caller's screen when the sheet opens. The height thus stays the same while
  // the search shortens the list.
  const double height = ui::MediaQuery::sizeOf(context).height * PickSheet::kHeightFraction;
  // The builder owns the request and copies it into the PickSheet instead of moving it, so it can
  // run again, for instance when the keyboard appears.
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [request = std::move(request), height](ui::BuildContext& sheet) -> ui::WidgetPtr {
                  // Read from the sheet's own context inside the builder, so that the padding
                  // follows the keyboard and lifts the list and the search field above it.
                  const double keyboard = ui::MediaQuery::viewInsetsOf(sheet).bottom;
                  return ui::Padding::create({
                      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = keyboard})),
                      .child = ui::SizedBox::create({
                          .height = height,
                          .child = PickSheet::create({.request = request,
                                                      .onPicked = [&sheet](const std::string& picked) {
                                                        // The result is wrapped as a std::string, the type
                                                        // routeResultAs asks for below. The two must be
                                                        // changed together, or a pick would not be
                                                        // recognised.
                                                        ui::Navigator::of(sheet).pop(std::any(picked));
                                                      }}),
                      }),
                  });
                },
                .isScrollControlled = true,
                .backgroundColor = KorvelPalette::darkSurface});
  return closed.then([](const std::any& result) { return ui::routeResultAs<std::string>(result); });
}

std::shared_ptr<ui::StateBase> PickSheet::createState() const { return std::make_shared<PickSheetState>(); }

}  // namespace korvel::app
