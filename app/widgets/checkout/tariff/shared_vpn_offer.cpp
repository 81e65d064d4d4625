/*
 * Builds a row of tariff tabs with a note line below it, from the props alone. Each tab takes its
 * look from the selected flag and from whether it has a tap action, so an empty function is the
 * one signal for "disabled". A tap only calls back to the caller; nothing here changes the
 * selection, which moves when the caller builds the widget again with new flags. The free flag
 * takes precedence over the shared flag in both the highlighting and the note.
 */
#include "app/widgets/checkout/tariff/shared_vpn_offer.h"

#include <utility>

#include "app/widgets/checkout/page_parts/part_text.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Makes one tab, with an optional badge after its label. The result is an Expanded, so it has to
// be placed directly in a Row, as build() does.
ui::WidgetPtr tab(const char* key, const std::string& label, bool selected, std::function<void()> onTap,
                  ui::WidgetPtr badge = nullptr) {
  // Read before `onTap` is moved into the gesture detector below; after that move the function can
  // no longer be tested.
  const bool enabled = static_cast<bool>(onTap);
  // Being selected outranks being disabled: a selected tab without an action is still white on the
  // accent face, and only unselected tabs differ by their action.
  const ui::Color color = selected ? KorvelPalette::white : (enabled ? KorvelPalette::muted : KorvelPalette::dimCaption);
  ui::WidgetList row{ui::Text::create({.data = label, .style = partText(color, 14, ui::FontWeight::w700)})};
  if (badge) {
    row.push_back(ui::SizedBox::create({.width = 6}));
    row.push_back(std::move(badge));
  }
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
       .decoration = ui::BoxDecoration{.color = selected ? KorvelPalette::accentFace : KorvelPalette::darkSurface,
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
       .child = ui::Center::create({.child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = std::move(row)})})});
  return ui::Expanded::create({.child = ui::GestureDetector::create(
                                   {.key = ui::ValueKey<std::string>::make(key), .onTap = std::move(onTap), .child = std::move(face)})});
}

}  // namespace

ui::WidgetPtr SharedVpnOffer::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Returns an empty function when there is no onTariff, which disables the tab. Otherwise the
  // handler holds its own copy of onTariff and not `this`, so it does not depend on this widget
  // object still existing at the time of the tap.
  auto choose = [this](bool shared) -> std::function<void()> {
    if (!props.onTariff) return {};
    std::function<void(bool, const std::string&)> onTariff = props.onTariff;
    return [onTariff, shared] { onTariff(shared, "checkout"); };
  };
  ui::WidgetPtr badge;
  // Depends only on a percentage being given: a value of 0 still makes a badge, and the badge
  // stays when the shared tab is disabled. For 30 the visible text is "−30%", while the
  // accessibility label gets the bare "30".
  if (props.discountPercent) {
    const std::string percent = std::to_string(*props.discountPercent);
    badge = ui::Semantics::create(
        {.label = texts.tr("shared_vpn_discount_accessibility", {{"percent", percent}}),
         .child = ui::Container::create(
             {.key = ui::ValueKey<std::string>::make(kDiscountKey),
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 2})),
              .decoration = ui::BoxDecoration{.color = KorvelPalette::accent,
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(6))},
              // A minus sign before the number in every language, also right to left.
              .child = ui::Directionality::create(
                  {.textDirection = ui::TextDirection::ltr,
                   .child = ui::Text::create({.data = "\u2212" + percent + "%",
                                              .style = partText(KorvelPalette::white, 11, ui::FontWeight::w700)})})})});
  }
  // With freeSelected set, neither PERSONAL nor SHARED is highlighted, whatever sharedSelected
  // says, so at most one tab looks selected.
  const bool personalSelected = !props.sharedSelected && !props.freeSelected;
  ui::WidgetList tabs{tab(kPersonalKey, "PERSONAL", personalSelected, choose(false)),
                      ui::SizedBox::create({.width = 8}),
                      tab(kSharedKey, "SHARED", props.sharedSelected && !props.freeSelected,
                          props.sharedSelectable ? choose(true) : std::function<void()>(), std::move(badge))};
  // freeSelected without onFree gives no FREE tab, yet it still takes the highlight from the other
  // two and picks the free note.
  if (props.onFree) {
    tabs.push_back(ui::SizedBox::create({.width = 8}));
    tabs.push_back(tab(kFreeKey, "FREE", props.freeSelected, props.onFree));
  }
  std::string note;
  // The order of the cases matters. With nothing selected and sharing not allowed, the note says
  // that sharing is unavailable instead of describing the personal tariff; once free is selected,
  // its subtitle wins over both.
  if (!props.sharedSelectable && !props.freeSelected) {
    note = texts.tr("shared_vpn_unavailable");
  } else if (props.freeSelected) {
    note = texts.tr("tariff_free_subtitle");
  } else {
    note = texts.tr(props.sharedSelected ? "tariff_shared_subtitle" : "tariff_personal_subtitle");
  }
  return ui::Column::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = ui::WidgetList{ui::Row::create({.children = std::move(tabs)}), ui::SizedBox::create({.height = 8}),
                                  ui::Text::create({.key = ui::ValueKey<std::string>::make(kNoteKey),
                                                    .data = std::move(note),
                                                    .style = partText(KorvelPalette::muted, 13)})}});
}

}  // namespace korvel::app
