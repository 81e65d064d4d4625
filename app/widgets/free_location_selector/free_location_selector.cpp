/*
 * Draws the button of the selector and the bottom sheet with its rows, and carries a pick back to
 * the caller. Both work from ready-made choices, in which values have already been compared, so
 * rows are known here only by their index. A tap on the button copies the choices and opens the
 * sheet; a tap on a row pops the sheet with that row's index, and the completed future hands it to
 * `onPicked`. That last step happens only while the button's state is still mounted.
 */
#include "app/widgets/free_location_selector/free_location_selector.h"

#include <any>
#include <memory>

#include "app/widgets/flags/flag_image.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/text_by_icon_button.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kFlagWidth = 24;
constexpr double kFlagHeight = 18;
constexpr double kFlagRadius = 3;
constexpr double kSheetMargin = 24;
constexpr double kRowGap = 8;

// The flag of a country code, 24 x 18 with rounded corners; none for an empty code, and an
// empty box of that size where no asset bundle is at hand.
ui::WidgetPtr flagOf(ui::BuildContext& context, const std::string& code) {
  // A null widget leaves the button's `leading` unset, so no room is kept for a flag.
  if (code.empty()) return nullptr;
  const ui::AssetBundleRef& bundle = ui::ImageServices::of(context).assetBundle();
  if (!bundle) return ui::SizedBox::create({.width = kFlagWidth, .height = kFlagHeight});
  const ui::MediaQueryData* media = ui::MediaQuery::maybeOf(context);
  // Without media data above this context the flag is made for a pixel ratio of 1.
  const double ratio = media ? media->devicePixelRatio : 1.0;
  // The code is lowercased first, so "FI" and "fi" ask for the same flag. A picture of other
  // proportions than 24 x 18 is cropped to fill the box, not stretched.
  return ui::ClipRRect::create({
      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kFlagRadius)),
      .child = ui::Image::create({
          .image = FlagImage::make(bundle, text::asciiLower(code), kFlagWidth, ratio),
          .width = kFlagWidth,
          .height = kFlagHeight,
          .fit = ui::BoxFit::cover,
          .filterQuality = ui::FilterQuality::medium,
      }),
  });
}

ui::WidgetPtr sheetOf(ui::BuildContext& sheet, const FreeLocationChoices& choices) {
  ui::WidgetList rows;
  for (std::size_t index = 0; index < choices.rows.size(); ++index) {
    const FreeLocationChoices::Row& row = choices.rows[index];
    // The gap goes before each row but the first: three rows take 3 x 55 + 2 x 8 = 181, and 229
    // with the margins.
    if (index > 0) rows.push_back(ui::SizedBox::create({.height = kRowGap}));
    // The index is popped as a `std::size_t`, and `_open` asks for exactly that type. `std::any`
    // does not convert, so the two places must change together.
    rows.push_back(TextByIconButton::create({
        .key = ui::ValueKey<std::string>::make(FreeLocationSelectorButton::kRowKeyPrefix + std::to_string(index)),
        .label = row.label,
        .onPressed = [&sheet, index] { ui::Navigator::of(sheet).pop(std::any(index)); },
        .height = FreeLocationSelectorButton::kRowHeight,
        .fontSize = 16,
        .leading = flagOf(sheet, row.flagCode),
        .trailingAsset = row.current ? FreeLocationSelectorButton::kCheckedAsset
                                     : FreeLocationSelectorButton::kUncheckedAsset,
        .backgroundColor = KorvelPalette::darkSurface,
        .borderColor = row.current ? KorvelPalette::accent : KorvelPalette::darkSurface,
    }));
  }
  return PrimaryBackground::create({
      .type = BgType::simple,
      .child = ui::SingleChildScrollView::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(kSheetMargin)),
          .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                       .children = std::move(rows)}),
      }),
  });
}

class FreeLocationSelectorButtonState final : public ui::State<FreeLocationSelectorButton> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const FreeLocationChoices& choices = widget().props.choices;
    std::function<void()> open;
    // Without `onPicked` the callback stays empty, which is what disables the button.
    if (choices.onPicked) open = [this] { _open(); };
    return TextByIconButton::create({
        .key = ui::ValueKey<std::string>::make(FreeLocationSelectorButton::kButtonKey),
        .label = choices.shownLabel,
        .onPressed = std::move(open),
        .height = FreeLocationSelectorButton::kButtonHeight,
        .fontSize = 14,
        .leading = flagOf(context, choices.shownFlagCode),
        .trailingAsset = FreeLocationSelectorButton::kArrowAsset,
        .backgroundColor = KorvelPalette::darkSurface,
        .borderColor = KorvelPalette::caption.withOpacity(0.25),
    });
  }

 private:
  void _open() {
    // The rows and the action of the selector as it was when opened: the row picked is one
    // of these.
    const FreeLocationChoices choices = widget().props.choices;
    // The sheet can outlast this state. A weak pointer lets the completion find that out without
    // keeping the state alive.
    std::weak_ptr<ui::StateBase> alive = weak_from_this();
    // The sheet's own background is transparent because `sheetOf` paints the page background
    // itself.
    toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
        context(), {.builder = [choices](ui::BuildContext& sheet) { return sheetOf(sheet, choices); },
                    .isScrollControlled = true,
                    .backgroundColor = ui::Color(0x00000000)});
    closed.onComplete([alive, onPicked = choices.onPicked](const toolkit::async::Future<std::any>& popped) {
      if (popped.hasError()) return;
      std::shared_ptr<ui::StateBase> state = alive.lock();
      // Both checks count: the state may be destroyed, or still be held by someone after it left
      // the tree.
      if (!state || !state->mounted()) return;
      // A sheet dismissed without a pick yields no index, so nothing is called. An index that does
      // arrive fits `onPicked`, as both come from the same copy of the choices.
      if (std::optional<std::size_t> index = ui::routeResultAs<std::size_t>(popped.value())) onPicked(*index);
    });
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> FreeLocationSelectorButton::createState() const {
  return std::make_shared<FreeLocationSelectorButtonState>();
}

}  // namespace korvel::app
