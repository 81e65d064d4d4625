/*
 * Shows split destinations in a modal bottom sheet and resolves a future with the value of the row
 * that was tapped. pickSplitDestination opens the sheet, and its builder hands the request to the
 * widget along with two callbacks that pop the route, one with a string and one with nothing. The
 * state holds the typed search text; each build filters the choices with it and turns every match
 * into a row. A row tap ends the sheet through onPicked, while a gear tap goes to the request's
 * onOpenSettings and pops nothing here.
 */
#include "app/widgets/split_pickers/split_destination_picker.h"

#include <memory>
#include <utility>

#include "app/localization/catalog_names.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/split_pickers/split_picker_style.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using split_pickers::face;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Picks the leading sign by precedence: warning, then danger, then service, then the choice's own
// icon. A service choice that carries a warning therefore shows the amber warning sign and not its
// flag, so reordering these tests changes what such a row tells the user.
ui::WidgetPtr rowSign(const SplitDestination& choice) {
  if (choice.warning) return ui::Icon::create({.icon = AppIcons::warning, .size = 22, .color = split_pickers::kAmber});
  if (choice.danger) {
    // The box is 22 + 4 = 26 wide and high, which leaves 5 around the 16-sized icon on each side.
    return ui::Container::create({
        .alignment = ui::AlignmentGeometry(ui::Alignment::center),
        .decoration = ui::BoxDecoration{.color = split_pickers::kDarkRed,
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(6))},
        .width = SplitDestinationPicker::kFlagSize + 4,
        .height = SplitDestinationPicker::kFlagSize + 4,
        .child = ui::Icon::create({.icon = choice.icon, .size = 16, .color = split_pickers::kRed}),
    });
  }
  // The flag needs the service to work out its country code, so this test must stay ahead of the
  // dereference; choices without a service fall through to the teal icon.
  if (choice.service) {
    return ServicePlaceFlag::create({.countryCode = splitDestinationFlagOf(*choice.service),
                                     .placeName = choice.label,
                                     .size = SplitDestinationPicker::kFlagSize});
  }
  return ui::Icon::create({.icon = choice.icon, .size = SplitDestinationPicker::kFlagSize, .color = split_pickers::kTeal});
}

class SplitDestinationPickerState final : public ui::State<SplitDestinationPicker> {
 public:
  // The state created the controller, so it also releases it here; the search field is only lent
  // it.
  void dispose() override { _query->dispose(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const SplitDestinationPickerProps& p = widget().props;
    ui::WidgetList column;
    column.push_back(ui::Row::create({.children = {
                                          ui::Expanded::create({.child = ui::Text::create(
                                                                    {.data = texts.tr("location_split_pick_destination"),
                                                                     .style = face(17, KorvelPalette::white, ui::FontWeight::w700),
                                                                     .maxLines = 1,
                                                                     .overflow = ui::TextOverflow::ellipsis})}),
                                          ui::IconButton::create({.key = key(SplitDestinationPicker::kCloseKey),
                                                                  .icon = ui::Icons::close,
                                                                  .onPressed = p.onClose,
                                                                  .iconSize = 22,
                                                                  .color = KorvelPalette::muted,
                                                                  .tooltip = texts.tr("location_split_close")}),
                                      }}));
    // Counts the full list, not the matches, so the field stays in place while typing narrows the
    // rows. Seven choices give no field, eight do.
    if (p.choices.size() > SplitDestinationPicker::kSearchAbove) {
      column.push_back(ui::SizedBox::create({.height = 8}));
      column.push_back(ui::SearchField::create({.key = key(SplitDestinationPicker::kSearchKey),
                                                .controller = _query,
                                                .hintText = texts.tr("location_split_search_destination"),
                                                .onChanged = [this](const std::string& typed) {
                                                  // A change can be reported after the state has left
                                                  // the tree, when setState must no longer be called.
                                                  if (!mounted()) return;
                                                  // The text is stored already lower-cased; the
                                                  // controller keeps what the user actually typed, so
                                                  // the field's display is unaffected. setState then
                                                  // triggers the build that filters again.
                                                  setState([&] { _search = lowerCasedName(typed); });
                                                }}));
    }
    column.push_back(ui::SizedBox::create({.height = 8}));
    ui::WidgetList rows;
    for (const SplitDestination& choice : splitDestinationsMatching(p.choices, _search)) rows.push_back(row(context, choice));
    // Expanded gives the list the height left below the header and the search field, so the rows
    // scroll inside the sheet's fixed height while those two stay put.
    column.push_back(ui::Expanded::create({.child = ui::ListView::create(
                                               {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = 16})),
                                                .children = std::move(rows)})}));
    return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(16, 12, 8, 0)),
                                .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                             .children = std::move(column)})});
  }

 private:
  // Builds a row from the inside out: labels, then the sign and optional check mark, then the
  // padded body, then a tappable or dimmed tile, and last the gear beside it. The body is moved
  // into exactly one of the two tile forms.
  ui::WidgetPtr row(ui::BuildContext& context, const SplitDestination& choice) {
    const auto& texts = ui::Localizations::of(context);
    const SplitDestinationPickerProps& p = widget().props;
    // Selection is judged by value alone. A value found in no choice marks no row, and an empty
    // value marks a choice whose own value is empty.
    const bool current = choice.value == p.value;
    ui::WidgetList labels = {ui::Text::create({.data = choice.label,
                                               .style = face(15, choice.danger ? split_pickers::kRed : KorvelPalette::white,
                                                             choice.danger ? ui::FontWeight::w700 : ui::FontWeight::w600),
                                               .maxLines = 1,
                                               .overflow = ui::TextOverflow::ellipsis})};
    // A warning takes the place of the hint, so a row has at most one second line: amber for a
    // warning, muted for a hint, and none when both are absent.
    const std::optional<std::string>& second = choice.warning ? choice.warning : choice.hint;
    if (second) {
      labels.push_back(ui::SizedBox::create({.height = 2}));
      labels.push_back(ui::Text::create({.data = *second,
                                         .style = face(12, choice.warning ? split_pickers::kAmber : KorvelPalette::muted),
                                         .maxLines = 2,
                                         .overflow = ui::TextOverflow::ellipsis}));
    }
    ui::WidgetList cells = {rowSign(choice), ui::SizedBox::create({.width = 12}),
                            ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                               .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                               .children = std::move(labels)})})};
    if (current) {
      cells.push_back(ui::SizedBox::create({.width = 8}));
      cells.push_back(ui::Icon::create({.icon = ui::Icons::check, .size = 18, .color = KorvelPalette::accent}));
    }
    // Rows that are not current get a colour with zero alpha, so they look unfilled while keeping
    // the same shape and padding as the tinted current row.
    ui::WidgetPtr body = ui::Container::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
        .decoration = ui::BoxDecoration{.color = current ? KorvelPalette::accent.withOpacity(0.16) : ui::Color(0x00000000),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
        .child = ui::Row::create({.children = std::move(cells)}),
    });
    // The tap handler runs after this build has returned, so it holds its own copies of the value
    // and the callback and not references to the choice or the props.
    const std::string value = choice.value;
    const std::function<void(const std::string&)> onPicked = p.onPicked;
    ui::WidgetPtr tile;
    // A disabled choice gets no gesture detector at all, which is what makes it untappable; the
    // opacity only shows it. Both forms use the same key, so a row is found under its value
    // whether enabled or not.
    if (choice.enabled) {
      tile = ui::GestureDetector::create({.key = key(SplitDestinationPicker::kRowKeyPrefix + value),
                                                            .onTap =
                                                                [onPicked, value] {
                                                                  // onPicked may be unset, and calling an empty
                                                                  // std::function throws.
                                                                  if (onPicked) onPicked(value);
                                                                },
                                                            .behavior = ui::HitTestBehavior::opaque,
                                                            .child = std::move(body)});
    } else {
      tile = ui::Opacity::create(
          {.key = key(SplitDestinationPicker::kRowKeyPrefix + value), .opacity = 0.45, .child = std::move(body)});
    }
    // The gear needs an enabled choice with a service that is not the one whose settings opened
    // the page. With settingsServiceId "a", the row valued "a" has no gear and the row valued "b"
    // keeps it. The comparison uses the row's value, so it relies on service rows carrying their
    // service id as value.
    const bool gear = choice.service && choice.enabled && (!p.settingsServiceId || choice.value != *p.settingsServiceId);
    if (!gear) return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 2})), .child = std::move(tile)});
    const ActiveServicePtr service = choice.service;
    const std::function<void(const ActiveServicePtr&)> onSettings = p.onOpenSettings;
    // The gear has its own detector and sits beside the tile, not inside it, so tapping it does
    // not also pick the row. The padding of 9 around the 22-sized image makes a touch area of 40
    // by 40, and opaque hit testing lets the padding take taps too.
    ui::WidgetPtr button = ui::Tooltip::create(
        {.message = texts.tr("vpn_sheet_settings"),
         .child = ui::GestureDetector::create(
             {.key = key(SplitDestinationPicker::kGearKeyPrefix + service->id()),
              .onTap =
                  [onSettings, service] {
                    if (onSettings) onSettings(service);
                  },
              .behavior = ui::HitTestBehavior::opaque,
              .child = ui::Padding::create(
                  {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(9)),
                   .child = assetImage(context, SplitDestinationPicker::kGearImage, {.width = 22, .height = 22})})})});
    // The tile takes the width left over by the gear, so long labels are cut with an ellipsis
    // before they can push the gear out of the row.
    return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 2})),
                                .child = ui::Row::create({.children = {ui::Expanded::create({.child = std::move(tile)}), std::move(button)}})});
  }

  // Kept in the state and not made in build, so the typed text survives the rebuild that each
  // keystroke causes.
  std::shared_ptr<ui::TextEditingController> _query = std::make_shared<ui::TextEditingController>();
  // The lower-cased filter text used by build; empty until the user types.
  std::string _search;
};

}  // namespace

std::shared_ptr<ui::StateBase> SplitDestinationPicker::createState() const {
  return std::make_shared<SplitDestinationPickerState>();
}

// The sheet reports its result as a std::any, and the last step turns that into an optional
// string.
toolkit::async::Future<std::optional<std::string>> pickSplitDestination(ui::BuildContext& context,
                                                                        SplitDestinationPickRequest request) {
  // Measured once from the opening context and captured by the builder: a window 800 high gives a
  // sheet of 600.
  const double height = ui::MediaQuery::sizeOf(context).height * SplitDestinationPicker::kHeightFraction;
  // The builder owns the request, so the caller's copy may go away while the sheet is open. It can
  // run more than once, so it copies the fields into each new picker; moving them out would leave
  // later runs with nothing to show.
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [request = std::move(request), height](ui::BuildContext& sheet) -> ui::WidgetPtr {
                  return ui::SizedBox::create(
                      {.height = height,
                       .child = SplitDestinationPicker::create(
                           {.choices = request.choices,
                            .value = request.value,
                            .onOpenSettings = request.onOpenSettings,
                            .settingsServiceId = request.settingsServiceId,
                            .onPicked = [&sheet](const std::string& picked) { ui::Navigator::of(sheet).pop(std::any(picked)); },
                            .onClose = [&sheet] { ui::Navigator::of(sheet).pop(); }})});
                },
                .isScrollControlled = true,
                .backgroundColor = KorvelPalette::darkSurface,
                .topCornerRadius = 24});
  // The type asked for here must match the std::string that onPicked wraps when popping. A picked
  // empty string still arrives as a filled std::any, which keeps it distinct from the close
  // button's pop without a result.
  return closed.then([](const std::any& result) { return ui::routeResultAs<std::string>(result); });
}

}  // namespace korvel::app
