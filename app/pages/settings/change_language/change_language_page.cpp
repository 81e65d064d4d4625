/*
 * Builds the language page as a stateless tree of a heading and language buttons in a scrolling
 * column of limited width below the app bar. Every build reads the texts and the language in use
 * from the ambient localizations, and nothing is stored here, so the check moves when a locale
 * change rebuilds the page. A press hands the pressed code and the language in use at build time
 * to switchAppLanguage and does not wait for the result.
 */
#include "app/pages/settings/change_language/change_language_page.h"

#include <string>

#include "app/localization/app_language.h"
#include "app/pages/settings/change_language/language_switch.h"
#include "app/widgets/badges.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kFlagSide = 22;
constexpr double kMaxContentWidth = 420;

ui::WidgetPtr languageButton(const AppLanguage& language, const std::string& inUse) {
  // The press callback copies this string and inUse, so it does not depend on the references
  // passed to this function.
  const std::string code = language.code;
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::only({.bottom = 10}),
       .child = TextByIconButton::create(
           {.key = ui::ValueKey<std::string>::make("language_" + code),
            .label = language.nativeName,
            .onPressed = [code, inUse] { switchAppLanguage(code, inUse).ignore(); },
            .height = 52,
            .leading = ServicePlaceFlag::create(
                {.countryCode = language.flagCountry, .placeName = language.nativeName, .size = kFlagSide}),
            .trailingAsset = std::string(code == inUse ? ChangeLanguagePage::kInUseAsset : ChangeLanguagePage::kOtherAsset),
            .backgroundColor = KorvelPalette::darkSurface,
            .borderColor = code == inUse ? KorvelPalette::accent : ui::Color(0x33FFFFFF)})});
}

}  // namespace

ui::WidgetPtr ChangeLanguagePage::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string title = texts.tr("change_language");
  // languageButton compares codes by plain string equality, so the locale's language is brought to
  // its canonical form first; a different spelling would leave every button with the tick.
  const std::string inUse = toolkit::l10n::canonicalLanguageCode(texts.locale().language());
  ui::WidgetList items{BodyTitleText::create({.key = ui::ValueKey<std::string>::make("change-language-heading"),
                                              .text = title,
                                              .fontSize = 26}),
                       ui::SizedBox::create({.height = 24})};
  for (const AppLanguage& language : AppLanguage::alphabetical()) items.push_back(languageButton(language, inUse));
  // On a screen 400 wide the padding leaves 400 - 24 - 24 = 352, below the limit, so the buttons
  // fill it. A width of 600 leaves 552, and the column stays at 420 in the centre.
  ui::WidgetPtr list = ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsets::fromLTRB(24, 8, 24, 24),
       .child = ui::Center::create(
           {.child = ui::ConstrainedBox::create(
                {.constraints = ui::BoxConstraints{.maxWidth = kMaxContentWidth},
                 .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                              .children = std::move(items)})})})});
  // The tap callback keeps the address of the build context, so it must not run after this page's
  // element is gone. The detector that holds it belongs to that element's own subtree.
  ui::BuildContext* at = &context;
  return PrimaryBackground::create(
      {.child = ui::GestureDetector::create(
           {.onTap = [at] { ui::FocusScope::of(*at).unfocus(); },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = title})}),
                              ui::Expanded::create({.child = std::move(list)})}})})});
}

}  // namespace korvel::app
