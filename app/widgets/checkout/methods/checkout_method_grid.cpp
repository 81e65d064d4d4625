/*
 * Turns a list of payment methods into a wrapping grid of pressable tiles. The work runs in two
 * stages: build() settles the texts first, pairing each method with its translated label and an
 * optional second line, and the layout callback then makes the tiles once the available width is
 * known. tileWidth() and methodIcon() depend on nothing but their arguments, so the callback can
 * use them freely. The grid keeps no state of its own: selection, busy and degraded come in
 * through the props, and a tap goes out through onSelected.
 */
#include "app/widgets/checkout/methods/checkout_method_grid.h"

#include <algorithm>
#include <optional>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kCornerRadius = 12;
constexpr double kIconSize = 22;
constexpr double kLabelSize = 12.5;
constexpr double kNoteSize = 10.5;
constexpr ui::Color kFace{0xFF141E33};
constexpr ui::Color kSelectedFace{0xFF2557D6};
constexpr ui::Color kBorder{0xFF2A3A5C};
constexpr ui::Color kSelectedBorder{0xFF7FA6FF};
constexpr ui::Color kLabel{0xFFC9D3E8};
constexpr ui::Color kNote{0xFF8A97B3};
constexpr ui::Color kDegradedNote{0xFFFFB86B};

// Keys compare by the string they hold, so a key made elsewhere from the same name finds the same
// widget.
ui::KeyRef keyOf(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Text that doesn't fit in maxLines ends in an ellipsis, which keeps long translations inside the
// fixed tile height. Labels pass no key; notes pass one so that they can be found.
ui::WidgetPtr line(std::string text, double size, ui::Color colour, ui::FontWeight weight, int maxLines,
                   ui::KeyRef k = nullptr) {
  return ui::Text::create({.key = std::move(k),
                           .data = std::move(text),
                           .style = ui::TextStyle{.color = colour,
                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                  .fontSize = size,
                                                  .fontWeight = weight,
                                                  .height = 1.15},
                           .textAlign = ui::TextAlign::center,
                           .maxLines = maxLines,
                           .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

// Three tiles share the width with two gaps: 368 gives (368 - 16) / 3, about 117.33. Below 16 the
// difference turns negative, so the result is held at 0.
double CheckoutMethodGrid::tileWidth(double width) {
  return std::max(0.0, (width - kGap * (kPerRow - 1)) / kPerRow);
}

// Translation happens here because the callback below ignores its own context and works from the
// finished strings.
ui::WidgetPtr CheckoutMethodGrid::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const CheckoutMethodGridProps p = props;
  // Each entry is a method with its optional note; the bool in the note is true for a degraded
  // warning and false for a subtitle, and later picks the colour and the key.
  std::vector<std::pair<CheckoutMethod, std::optional<std::pair<std::string, bool>>>> tiles;
  for (const CheckoutMethod& method : p.methods) {
    // The second line: the degraded note wins over a subtitle.
    std::optional<std::pair<std::string, bool>> note;
    // The warning doesn't depend on showSubtitles, so it appears with subtitles off too.
    if (p.degraded.contains(method.id)) {
      note = std::pair{texts.tr("checkout_method_degraded"), true};
    } else if (p.showSubtitles && (method.id == "stripe_card" || method.id == "cryptomus")) {
      // The text key is built from the id, for example "checkout_method_subtitle_cryptomus"; an id
      // added to this condition needs a text under that name.
      note = std::pair{texts.tr("checkout_method_subtitle_" + method.id), false};
    }
    // From here on labelKey holds the translated label, not the key, so it must not be translated
    // again.
    tiles.emplace_back(CheckoutMethod{method.id, texts.tr(method.labelKey)}, std::move(note));
  }
  // The callback owns copies of the props and tiles, so it refers neither to this widget nor to
  // locals of build().
  return ui::LayoutBuilder::create({.builder = [p, tiles](ui::BuildContext&, const ui::BoxConstraints& constraints) {
    const double width = tileWidth(constraints.maxWidth);
    ui::WidgetList children;
    for (const auto& [method, note] : tiles) {
      // When no id equals the selected one, no tile is highlighted.
      const bool selected = method.id == p.selected;
      const ui::Color ink = selected ? KorvelPalette::white : kLabel;
      ui::WidgetList rows{ui::Icon::create({.icon = methodIcon(method.id), .size = kIconSize, .color = ink}),
                          ui::SizedBox::create({.height = 4}),
                          line(method.labelKey, kLabelSize, ink, ui::FontWeight::w600, note ? 1 : 2)};
      if (note) {
        const bool degraded = note->second;
        rows.push_back(ui::SizedBox::create({.height = 2}));
        // The warning keeps its own colour on a selected tile, while a subtitle turns white there
        // with the label.
        rows.push_back(line(note->first, kNoteSize, degraded ? kDegradedNote : (selected ? KorvelPalette::white : kNote),
                            ui::FontWeight::w500, 1,
                            keyOf((degraded ? kDegradedKeyPrefix : kSubtitleKeyPrefix) + method.id)));
      }
      // Width and height are fixed from outside, so the thicker border of the selected tile
      // doesn't push its neighbours.
      ui::WidgetPtr face = ui::Container::create({
          .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 6})),
          .decoration = ui::BoxDecoration{.color = selected ? kSelectedFace : kFace,
                                          .border = ui::Border::all(ui::BorderSide{
                                              .color = selected ? kSelectedBorder : kBorder, .width = selected ? 2.0 : 1.0}),
                                          .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCornerRadius))},
          .width = width,
          .height = kTileHeight,
          .child = ui::Column::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                       .mainAxisSize = ui::MainAxisSize::max,
                                       .children = std::move(rows)}),
      });
      std::function<void()> tap;
      // An empty callback is what makes a tile inert, either while busy or when no handler was
      // given. The id is copied into the closure because a tap comes after this loop has ended.
      if (!p.busy && p.onSelected) tap = [onSelected = p.onSelected, id = method.id] { onSelected(id); };
      children.push_back(ui::KeyedSubtree::create(
          {.key = keyOf(kTileKeyPrefix + method.id),
           .child = pressable({.onPressed = std::move(tap), .ringRadius = kCornerRadius}, std::move(face))}));
    }
    // The row break follows from the widths: three tiles and two gaps fill the line, so a fourth
    // tile starts 84 lower, at 76 plus the gap of 8.
    return ui::Wrap::create({.spacing = kGap, .runSpacing = kGap, .children = std::move(children)});
  }});
}

// Ids are matched exactly, case included, so "STRIPE_CARD" gets the fallback glyph. Some methods
// share a glyph, which means an icon alone doesn't identify a method.
ui::IconData methodIcon(std::string_view id) {
  // The icon font has one style: the outlined forms are drawn with the filled glyphs.
  if (id == "stripe_applepay") return {0xea80};         // apple
  if (id == "stripe_card") return {0xe870};             // credit_card
  if (id == "cryptomus") return {0xebc5};               // currency_bitcoin
  if (id == "paypal") return {0xe850};                  // account_balance_wallet
  if (id == "payssion_bankcard_ru") return {0xe870};    // credit_card
  if (id == "payssion_yoomoney_ru") return {0xe84f};    // account_balance
  if (id == "payssion_sberpay_ru") return {0xe2eb};     // savings
  if (id == "payssion_tbank_ru") return {0xe84f};       // account_balance
  if (id == "payssion_sbp_ru") return {0xe00a};         // qr_code_2
  if (id == "googlepay") return {0xf1cc};               // shopping_bag
  return {0xe8a1};                                      // payment
}

}  // namespace korvel::app
