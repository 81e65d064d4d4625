/*
 * Builds the full-screen trial welcome as one scrolling column and reports its first appearance to
 * the caller. The state object keeps only the flag for that report; the rest is rebuilt from the
 * widget's props, and presses go straight to the caller's callbacks. One test on the offer,
 * cryptoOnly(), chooses between the two forms, and content() consults the result wherever they
 * differ. The terms box is a separate widget fed with the same offer, so its lines and the cancel
 * note under the primary button describe one and the same trial.
 */
#include "app/widgets/checkout/trial/trial_welcome_banner.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/services/checkout/trial/trial_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/crypto_how_to.h"
#include "app/widgets/checkout/page_parts/crypto_only_note.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/checkout/trial/trial_buttons.h"
#include "app/widgets/indicators.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The name is copied into a std::string, so the key carries the text and not the pointer: two
// calls with the same name give keys of equal value.
ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Only the height is set; the column that receives the gap stretches its children across, so a
// width would have no effect.
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// Centres inside the text box. The columns here stretch their children to full width, so the box
// already fills the row and each wrapped line has to be centred within it.
ui::WidgetPtr centred(std::string text, ui::TextStyle style) {
  return ui::Text::create({.data = std::move(text), .style = std::move(style), .textAlign = ui::TextAlign::center});
}

// Aligned to the start so the icon stays beside the first line when the text wraps. Expanded gives
// the text a bounded width to wrap in: in a banner 560 wide, the outer padding leaves 520, the box
// padding takes 28, icon and spacer another 28, and about 464 remain for the text.
ui::WidgetPtr termRow(ui::IconData icon, std::string text) {
  return ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Icon::create({.icon = icon, .size = 18, .color = KorvelPalette::caption}),
                    ui::SizedBox::create({.width = 10}),
                    ui::Expanded::create({.child = ui::Text::create(
                                              {.data = std::move(text), .style = partText(KorvelPalette::white, 13)})})}});
}

// The fixed parts take 36 + 12 + 20 = 68, so at the full inner width of 520 the text wraps at 452.
// Because the text expands over all that remains, the check marks of the three rows line up at the
// right edge however short the texts are.
ui::WidgetPtr benefitRow(ui::IconData icon, std::string text) {
  return ui::Row::create(
      {.children = {ui::Container::create(
                        {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                         .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.16),
                                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
                         .width = 36,
                         .height = 36,
                         .child = ui::Icon::create({.icon = icon, .size = 20, .color = KorvelPalette::caption})}),
                    ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create(
                        {.child = ui::Text::create({.data = std::move(text), .style = partText(KorvelPalette::white, 14)})}),
                    ui::Icon::create({.icon = AppIcons::checkCircle, .size = 20, .color = KorvelPalette::accent})}});
}

// Stateful only for the sake of onShown: build can run many times while the banner is mounted, but
// the report belongs to the mounting and not to a build.
class TrialWelcomeBannerState final : public ui::State<TrialWelcomeBanner> {
 public:
  // The report waits for the end of the frame, when the banner has been laid out, instead of being
  // made while the tree is still being built. Without a binding there is no frame to wait for, and
  // onShown is not called at all.
  void initState() override {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    if (binding == nullptr) return;
    // The binding holds the callback until the frame ends, and the state may be gone by then. A
    // weak pointer lets it go instead of keeping it alive for the report.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    binding->addPostFrameCallback([weak](time::MonoTime) {
      auto self = std::static_pointer_cast<TrialWelcomeBannerState>(weak.lock());
      // Covers a banner that was destroyed or taken out of the tree before its first frame ended:
      // it does not count as shown.
      if (!self || !self->mounted() || self->_shown) return;
      // Set before the call, so that anything onShown sets off already finds the report marked as
      // done.
      self->_shown = true;
      // The props are read now and not in initState, so if the parent has rebuilt the banner in
      // the meantime, its newer callback is the one called.
      if (self->widget().props.onShown) self->widget().props.onShown();
    });
  }

  // The props are copied into the builder because it runs during layout, after this method has
  // returned, and possibly again on a resize.
  ui::WidgetPtr build(ui::BuildContext&) override {
    const TrialWelcomeBannerProps& p = widget().props;
    return ui::Container::create(
        {.color = KorvelPalette::base,
         .child = ui::LayoutBuilder::create({.builder = [p](ui::BuildContext& inner, const ui::BoxConstraints& constraints) {
           // Makes short content fill the screen. A height of 800 gives a minimum of 766; a height
           // of 20 would give -14 and is raised to 0. An unbounded height also gives 0, since an
           // infinite minimum cannot be laid out.
           const double minHeight =
               std::isfinite(constraints.maxHeight) ? std::max(0.0, constraints.maxHeight - 34) : 0.0;
           // Align loosens the width it receives, which lets maxWidth take effect: in a window
           // 1000 wide the column is 560 wide with 220 free on either side. Without it the column
           // would be forced to the full width.
           return ui::SingleChildScrollView::create(
               {.child = ui::Align::create(
                    {.alignment = ui::Alignment::topCenter,
                     .child = ui::ConstrainedBox::create(
                         {.constraints = ui::BoxConstraints{.maxWidth = TrialWelcomeBanner::kMaxWidth, .minHeight = minHeight},
                          .child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, 16, 20, 24),
                                                        .child = content(inner, p)})})})});
         }})});
  }

 private:
  // Static, so it depends on its arguments alone. The entries are pushed in their order on the
  // screen, top to bottom, and each optional entry brings its own gap so that leaving it out
  // leaves no double space.
  static ui::WidgetPtr content(ui::BuildContext& context, const TrialWelcomeBannerProps& p) {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Asked once, so badge, title, terms, button label, note and the buy-once choice cannot
    // disagree within a build.
    const bool crypto = p.offer.cryptoOnly();
    ui::WidgetList column;
    // Expanded pushes the close button to the right edge. The button shows only an icon, so the
    // same text is also given as its semantic label for screen readers.
    column.push_back(ui::Row::create(
        {.children = {ui::Expanded::create({.child = ui::Text::create(
                                                {.data = TrialWelcomeBanner::kProductWord,
                                                 .style = partText(KorvelPalette::white, 15, ui::FontWeight::w800)})}),
                      ui::IconButton::create({.key = keyOf(TrialWelcomeBanner::kCloseKey),
                                              .icon = ui::Icons::close,
                                              .onPressed = p.onClose,
                                              .iconSize = 20,
                                              .size = 36,
                                              .color = KorvelPalette::white,
                                              .backgroundColor = KorvelPalette::darkSurface,
                                              .tooltip = texts.tr("trial_welcome_close"),
                                              .semanticLabel = texts.tr("trial_welcome_close")})}}));
    column.push_back(gap(12));
    // Center is needed because the column stretches its children: placed in it directly, the
    // circle would be forced to the full width and lose its 94 by 94 shape.
    column.push_back(ui::Center::create({.child = ui::Container::create(
                                             {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                                              .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                                                              .shape = ui::BoxShape::circle},
                                              .width = 94,
                                              .height = 94,
                                              .child = AppLogo::create({.height = 56})})}));
    column.push_back(gap(16));
    // Centred for the same reason: the badge keeps the width of its text plus 12 on each side.
    column.push_back(ui::Center::create(
        {.child = ui::Container::create(
             {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 4})),
              .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.18),
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
              .child = ui::Text::create({.data = texts.tr(crypto ? "crypto_only_badge" : "trial_welcome_badge"),
                                         .style = partText(KorvelPalette::caption, 12, ui::FontWeight::w700)})})}));
    column.push_back(gap(10));
    column.push_back(centred(texts.tr(crypto ? "crypto_only_welcome_title" : "trial_welcome_title"),
                             partText(KorvelPalette::white, 26, ui::FontWeight::w700)));
    column.push_back(gap(16));
    if (crypto) {
      column.push_back(CryptoOnlyNote::create({}));
    } else {
      column.push_back(TrialTerms::create({.offer = p.offer}));
    }
    column.push_back(gap(16));
    column.push_back(benefitRow(AppIcons::globe, texts.tr("trial_welcome_locations")));
    column.push_back(gap(10));
    column.push_back(benefitRow(AppIcons::shield, texts.tr("trial_welcome_privacy")));
    column.push_back(gap(10));
    column.push_back(benefitRow(AppIcons::workspacePremium, texts.tr("trial_welcome_features")));
    column.push_back(gap(20));
    // Both forms pass on the same onPrimary and differ only in the label, so the caller has to
    // consult the offer to know which action was chosen.
    column.push_back(trialPrimaryButton(TrialWelcomeBanner::kPrimaryKey,
                                        texts.tr(crypto ? "crypto_only_pay_once" : "store_try_free"), p.onPrimary));
    column.push_back(gap(10));
    if (crypto) {
      column.push_back(CryptoHowTo::create({}));
    } else {
      column.push_back(centred(trialCancelText(texts, p.offer), partText(KorvelPalette::muted, 12)));
    }
    // The widget is placed as given, and its gap is added only along with it.
    if (p.extraAction) {
      column.push_back(gap(10));
      column.push_back(p.extraAction);
    }
    column.push_back(ui::Divider::create({.height = 28, .color = KorvelPalette::muted.withOpacity(0.3)}));
    // The block ends with its own gap, so in the crypto-only form the last choice follows the
    // divider directly.
    if (!crypto) {
      column.push_back(centred(texts.tr("trial_welcome_onetime_hint"), partText(KorvelPalette::muted, 13)));
      column.push_back(gap(8));
      column.push_back(trialOutlinedChoice(TrialWelcomeBanner::kBuyOnceKey, texts.tr("trial_welcome_onetime_cta"),
                                           p.onBuyOnce, KorvelPalette::white, KorvelPalette::mutedBlue));
      column.push_back(gap(10));
    }
    column.push_back(trialOutlinedChoice(TrialWelcomeBanner::kLaterKey, texts.tr("trial_welcome_later"), p.onLater,
                                         KorvelPalette::muted, KorvelPalette::muted.withOpacity(0.4)));
    // Inside the scroll view the height is unbounded, so the column must take just the height of
    // its children; stretching is what makes the buttons and boxes full width.
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(column)});
  }

  // Goes from false to true and never back. A banner mounted anew gets a new state and reports
  // again.
  bool _shown = false;
};

}  // namespace

// The state has to be owned by a shared_ptr, since initState calls weak_from_this.
std::shared_ptr<ui::StateBase> TrialWelcomeBanner::createState() const { return std::make_shared<TrialWelcomeBannerState>(); }

// kKey sits on the box inside, apart from the key in the props, so the box can be found by it even
// when the creator passes no key, as the banner does. The first line is a fixed text; the second
// is worked out from the offer.
ui::WidgetPtr TrialTerms::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Container::create(
      {.key = keyOf(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::muted.withOpacity(0.3)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {termRow(AppIcons::checkCircle, texts.tr("trial_terms_cancel_gateway")), gap(10),
                         termRow(AppIcons::schedule, trialTermsThenText(texts, props.offer))}})});
}

}  // namespace korvel::app
