// The choice page's build: the top bar, the lead text and the trial's end, a card per offered
// kind, the message of a failed order, and the pay button at the bottom.

#include <memory>
#include <optional>
#include <string>

#include "app/features/pair_entry/pair_entry_pill_button.h"
#include "app/pages/pair_entry/order/pair_entry_order.h"
#include "app/pages/pair_entry/order/pair_entry_submit.h"
#include "app/pages/pair_entry/state/pair_entry_choice_state.h"
#include "app/pages/pair_entry/view/pair_entry_option_card.h"
#include "app/utils/dates/service_dates.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The widest the texts, the cards and the pay button get; a narrower window gives them its own
// width less the padding.
constexpr double kColumnWidth = 520;

ui::KeyRef keyed(const std::string& key) { return ui::ValueKey<std::string>::make(key); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// Used for the scrolled column and for the pay button, so both keep the same edges on a wide
// window. The centring lets the child be narrower than its parent, which a stretching column would
// otherwise not allow.
ui::WidgetPtr limited(ui::WidgetPtr child) {
  return ui::Center::create(
      {.child = ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxWidth = kColumnWidth}, .child = std::move(child)})});
}

// The order of the checks matters. Free comes first, because a free entry is activated and not
// bought, even in a store install. A store install then names no amount. Only after that is the
// price shown, the promo's when one is applied: 199 RUB for a list price of 399. Without a chosen
// option the price in the text is empty.
std::string payLabel(const PairEntryChoiceState& page, const toolkit::l10n::Localizations& texts) {
  if (page._kind == EntryKind::free) return texts.tr("pe_free_activate");
  if (page.widget().props.storeInstall) return texts.tr("pe_store_buy");
  const std::optional<EntryOption> option = page._option();
  const std::optional<EntryMoney> price = option ? effectivePrice(*option) : std::nullopt;
  return texts.tr("pe_pay_button", {{"price", price ? price->label() : std::string()}});
}

}  // namespace

// Reads the state and changes nothing in it. Taps go back through the state or the submit code,
// and a later build shows the outcome.
ui::WidgetPtr PairEntryChoiceState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The handlers below outlive this call. A weak pointer keeps them from holding the state alive,
  // and each asks mountedPage for the page before touching it.
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const EntryOptions& offered = options();

  ui::WidgetList column{ui::Text::create({.data = texts.tr("pe_choice_lead"), .style = style(KorvelPalette::caption, 15)})};
  // A current entry need not be a trial, so both levels are checked before the date is read.
  if (offered.currentEntry && offered.currentEntry->trial) {
    column.push_back(ui::SizedBox::create({.height = 10}));
    column.push_back(ui::Text::create(
        {.key = keyed(PairEntryChoicePage::kTrialKey),
         .data = texts.tr("pe_choice_trial_until",
                          {{"date", formatServiceDate(offered.currentEntry->trial->until, serviceDateLocale(texts))}}),
         .style = style(KorvelPalette::white, 15, ui::FontWeight::w700)}));
  }
  // The order of the cards is fixed here, whatever order the options arrive in. A kind that is not
  // in this list gets no card.
  for (EntryKind kind : {EntryKind::personal, EntryKind::shared, EntryKind::free}) {
    const std::optional<EntryOption> option = offered.option(kind);
    if (!option) continue;
    // Stays empty for an unavailable option, which is how the card learns that it takes no tap.
    std::function<void()> onTap;
    if (option->available) {
      // The kind is copied, so each card keeps its own after the loop has moved on.
      onTap = [weak, kind] {
        if (std::shared_ptr<PairEntryChoiceState> page = mountedPage(weak)) page->choose(kind);
      };
    }
    column.push_back(ui::SizedBox::create({.height = 12}));
    // At most one card is selected, as each kind appears once. The selected one can still be
    // unavailable, when nothing better was there to preselect.
    column.push_back(EntryOptionCard::create({.option = *option,
                                              .selected = kind == _kind,
                                              .language = texts.languageCode(),
                                              .storeInstall = widget().props.storeInstall,
                                              .onTap = std::move(onTap)}));
  }
  if (error) {
    column.push_back(ui::SizedBox::create({.height = 12}));
    column.push_back(ui::Text::create(
        {.key = keyed(PairEntryChoicePage::kErrorKey), .data = *error, .style = style(KorvelPalette::warning, 14, ui::FontWeight::w600)}));
  }

  // An empty handler is what disables the button. While a free order runs _canPay is false, so a
  // second press finds nothing to call and no second order is sent.
  std::function<void()> onPay;
  if (_canPay()) {
    onPay = [weak] {
      // The same call serves the free and the paid kinds; the chosen kind decides whether an order
      // is sent or the subscription page opens.
      if (std::shared_ptr<PairEntryChoiceState> page = mountedPage(weak)) pairEntrySubmit(page);
    };
  }
  // Only the middle part scrolls. The bar and the pay button stay outside it, so the button
  // remains in view however many cards there are.
  ui::WidgetPtr body = ui::Column::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
       .children = {
           KorvelAppBar::create({.leading = PrimaryIconButton::create({.key = keyed(PairEntryChoicePage::kBackKey),
                                                                       .icon = ui::Icons::arrowBack,
                                                                       .onPressed =
                                                                           [weak] {
                                                                             if (std::shared_ptr<PairEntryChoiceState> page =
                                                                                     mountedPage(weak)) {
                                                                               // Pops without a value, which tells the opener that
                                                                               // no entry was obtained. The navigator is looked up
                                                                               // from the page's context at the time of the tap,
                                                                               // not from the context of this build.
                                                                               ui::Navigator::of(page->context()).pop();
                                                                             }
                                                                           }}),
                                 .title = AppBarTitleText::create({.text = texts.tr("pe_choice_title")})}),
           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                     {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 12})),
                                      .child = limited(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                           .children = std::move(column)}))})}),
           ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 20),
                                .child = limited(PairEntryPillButton::create({.key = keyed(PairEntryChoicePage::kPayKey),
                                                                              .label = payLabel(*this, texts),
                                                                              .onPressed = std::move(onPay),
                                                                              .height = 52}))})}});
  return PrimaryBackground::create({.key = keyed(PairEntryChoicePage::kPageKey), .child = std::move(body)});
}

}  // namespace korvel::app
