// What the change-location page shows, from top to bottom: the top bar, the mode's hint, the
// free entry, the loading line, the picker inside the order plan view, the retry button, the
// main button, the busy indicator and the error line; and the view's own reactions: the main
// button of new-order mode, the free flow and the switch of a test drive's exit.

#include <memory>
#include <string>
#include <utility>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/utils/navigation/route_labels.h"
#include "app/pages/free_tier/free_vpn_page.h"
#include "app/pages/settings/change_location/best_entry/best_entry.h"
#include "app/pages/settings/change_location/move/change_location_move.h"
#include "app/pages/settings/change_location/orders/new_order_flow.h"
#include "app/pages/settings/change_location/orders/order_plan_view.h"
#include "app/pages/settings/change_location/picker/location_picker.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/pages/settings/change_location/view/change_location_keys.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/page_parts/free_activation_entry.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Below this height (less the on-screen keyboard) the page leaves its picture out.
constexpr double kCompactHeight = 650;
constexpr const char* kConnectivityPicture = "assets/images/buttons/server_settings/connectivity.png";

// Builds the same key type as the tests' key(), a ValueKey over std::string. Keys made apart from
// the same text are equal, which lets a finder locate the control.
ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr hint(const char* key, std::string text) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.vertical = 6}),
       .child = BodySimpleText::create({.key = keyed(key), .text = std::move(text), .color = KorvelPalette::muted})});
}

}  // namespace

std::shared_ptr<ui::StateBase> ChangeLocationPage::createState() const { return std::make_shared<ChangeLocationState>(); }

// Rebuilds the whole column from the state's fields, in screen order. Visibility is decided here
// alone, so the other methods only change fields inside rebuild() and leave the widgets to this
// one.
ui::WidgetPtr ChangeLocationState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ChangeLocationPageProps& args = props();
  const ui::MediaQueryData& media = ui::MediaQuery::of(context);
  // The bottom inset is what the keyboard covers. A window 800 high with a 200 inset leaves 600,
  // under 650, so it is compact; without the keyboard it is not.
  const bool compact = media.size.height - media.viewInsets.bottom < kCompactHeight;
  // The callbacks below can fire after the page has gone. They hold this weak pointer and ask
  // mountedPage() at the time of the call, so they neither keep the state alive nor touch an
  // unmounted one.
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();

  ui::WidgetList children;
  // The connectivity picture above an empty catalogue, on a window tall enough for it.
  if (!compact && countries.empty()) {
    children.push_back(ui::Center::create({.child = assetImage(context, kConnectivityPicture,
                                                               {.key = keyed(ChangeLocationKeys::kConnectivity),
                                                                .width = 92,
                                                                .height = 92})}));
  }
  if (isNopayMode()) {
    // A source may have nothing to say; then no line is added, not an empty one.
    if (std::optional<std::string> switches = args.nopaySource->hint(texts))
      children.push_back(hint(ChangeLocationKeys::kNopayHint, *switches));
  }
  // Shared-slot mode has its own hint below, so the two never appear together.
  if (args.slotOnly && !sharedSlotMode()) children.push_back(hint(ChangeLocationKeys::kSlotOnlyHint, texts.tr("subscription_slot_only_hint")));
  if (sharedSlotMode()) {
    // The mode can be on without addSharedSlot, and that case gets the other text.
    children.push_back(hint(ChangeLocationKeys::kSharedSlotHint,
                            texts.tr(args.addSharedSlot ? "shared_add_slot_hint" : "shared_slot_only_hint")));
  }
  // Called from one of two places below, depending on the placement, so the entry looks and acts
  // the same in both.
  auto freeEntry = [&] {
    std::function<void()> open;
    // While busy, the handler stays empty and the entry is created without an action, so it cannot
    // start the free flow over running work.
    if (!busy) {
      open = [weak] {
        if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak)) page->openFree().ignore();
      };
    }
    return FreeActivationEntry::create({.onPressed = std::move(open), .limits = args.freeLimits});
  };
  // Asked once, so both placements work from the same answer. "top" puts the entry above the
  // picker; another value, such as "bottom", puts it below.
  const bool freeShown = freeEntryShown();
  if (freeShown && args.freeEntryPlacement == "top") {
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(freeEntry());
  }
  // Independent of the picker: when countries are already there during a load, this line stands
  // above them.
  if (loading) {
    children.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::symmetric({.vertical = 12}),
         .child = ui::Row::create({.key = keyed(ChangeLocationKeys::kLoading),
                                   .mainAxisAlignment = ui::MainAxisAlignment::center,
                                   .children = {PrimaryLoading::create({.side = 20}), ui::SizedBox::create({.width = 10}),
                                                ui::Flexible::create({.child = BodySimpleText::create(
                                                                          {.text = texts.tr("please_wait_for_the_connection_data"),
                                                                           .color = KorvelPalette::muted})})}})}));
  }
  if (!countries.empty()) {
    // The picker gets a shared, constant copy of the list. The copy is replaced only when the
    // contents differ, so a rebuild that merely flips busy hands over the same pointer, and later
    // changes to countries don't alter what the picker holds.
    if (!shownCountries || *shownCountries != countries)
      shownCountries = std::make_shared<const std::vector<VpnCountry>>(countries);
    LocationPickerProps picker{
        .key = keyed(ChangeLocationKeys::kPicker),
        .countries = shownCountries,
        .selectedCountryId = selectedCountry ? std::optional<std::string>(selectedCountry->id) : std::nullopt,
        .selectedCityId = selectedCity ? std::optional<std::string>(selectedCity->id) : std::nullopt,
        .onPick =
            [weak](const VpnCountry& country, const VpnCity& city) {
              if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak)) page->onPick(country, city);
            },
        .bestResult = keptBest(*this),
        .onLatencyRefreshed =
            [weak] {
              // New measurements can change the selection, so it is applied inside rebuild() for
              // the picker to be given the new ids.
              if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak))
                page->rebuild([&] { page->applyMeasuredSelection(); });
            },
    };
    // Otherwise onFindBest stays unset.
    if (canFindBest()) {
      picker.onFindBest = [weak] {
        if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak)) openBest(*page).ignore();
      };
    }
    if (isNopayMode()) {
      // The label callback owns a share of the source, so it stays valid however long the picker
      // keeps it, without going through the page.
      std::shared_ptr<NopayLocationSource> source = args.nopaySource;
      picker.latencyLabel = [source](const VpnCountry& country, const VpnCity* city) {
        return source->latencyLabel(country, city);
      };
      picker.probeFactory = source->probeFactory();
    } else {
      picker.latencyLabel = [](const VpnCountry& country, const VpnCity* city) {
        return LocationRttLabel::forLocation(country, city);
      };
      picker.probeFactory = &PickerRttRefresher::stockProbe;
    }
    ui::WidgetPtr pickerWidget = LocationPicker::create(std::move(picker));
    // The plan's layout needs the space that is really left, known only at layout time. The
    // builder can therefore run later than this build, so it looks the page up again and falls
    // back to the bare picker when the page is gone.
    children.push_back(ui::Expanded::create(
        {.child = ui::LayoutBuilder::create({.builder = [weak, pickerWidget](ui::BuildContext&, const ui::BoxConstraints& area) {
           std::shared_ptr<ChangeLocationState> page = mountedPage(weak);
           return page ? withPlan(*page, area, pickerWidget) : pickerWidget;
         }})}));
  } else {
    // Takes the free height the picker would fill, which keeps the controls below at the bottom of
    // the page.
    children.push_back(ui::Spacer::create({}));
  }
  if (freeShown && args.freeEntryPlacement != "top") {
    children.push_back(ui::SizedBox::create({.height = 12}));
    children.push_back(freeEntry());
  }
  // Offered only when there is nothing to pick from. An error that arises while countries are
  // shown, such as a failed switch of exit, gets just the error line below.
  if (error && !loading && countries.empty()) {
    children.push_back(ui::SizedBox::create({.height = 12}));
    children.push_back(ui::Center::create({.child = TextByIconButton::create(
                                               {.key = keyed(ChangeLocationKeys::kRetry),
                                                .label = texts.tr("get_packages"),
                                                .onPressed =
                                                    [weak] {
                                                      if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak))
                                                        page->loadPackages().ignore();
                                                    },
                                                .height = 48,
                                                .leading = ui::Icon::create({.icon = ui::Icons::add, .size = 22,
                                                                             .color = KorvelPalette::white})})}));
  }
  // During a load or running work the button is left out altogether, not shown disabled.
  if (!loading && !busy) {
    // The new-order label and action are the default; the modes below replace one or both.
    std::string label = texts.tr("select");
    std::function<void()> action = [weak] {
      if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak)) page->selectLocationIntent().ignore();
    };
    if (isNopayMode() || isChangeLocationMode()) {
      label = texts.tr("change_location");
      // Fixed at build time, so the button does what its label said when it was drawn.
      const bool nopay = isNopayMode();
      action = [weak, nopay] {
        std::shared_ptr<ChangeLocationState> page = mountedPage(weak);
        if (!page) return;
        if (nopay) {
          page->applyNopayLocation().ignore();
        } else {
          submitChangeLocation(*page).ignore();
        }
      };
    } else if (plan && !picks.empty()) {
      // Only the label changes here; the action remains selectLocationIntent. The count is passed
      // twice: as a number that selects the plural form and as text for the placeholder, so three
      // picks give 3.0 and "3".
      label = texts.plural("order_several_button", static_cast<double>(picks.size()),
                           {{"count", std::to_string(picks.size())}});
    }
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(ui::Center::create({.child = PrimaryTextButton::create(
                                               {.key = keyed(ChangeLocationKeys::kMainButton),
                                                .label = std::move(label),
                                                .onPressed = std::move(action)})}));
  }
  // Takes the place of the main button, which the check above leaves out while busy.
  if (busy) {
    children.push_back(ui::SizedBox::create({.height = 16}));
    children.push_back(ui::Center::create({.child = PrimaryLoading::create({.key = keyed(ChangeLocationKeys::kBusy)})}));
  }
  // Not tied to an empty catalogue, so a failure can also be read below a filled picker.
  if (error) {
    children.push_back(ui::SizedBox::create({.height = 12}));
    children.push_back(BodySimpleText::create(
        {.key = keyed(ChangeLocationKeys::kError), .text = *error, .color = KorvelPalette::danger}));
  }
  children.push_back(ui::SizedBox::create({.height = 16}));

  return PrimaryBackground::create(
      {.child = ui::GestureDetector::create(
           {.onTap =
                [weak] {
                  // A tap on the page outside its controls drops the focus, and with it an
                  // on-screen keyboard. The translucent behaviour lets the detector take part in
                  // the hit test without hiding what lies behind it.
                  if (std::shared_ptr<ChangeLocationState> page = mountedPage(weak))
                    ui::FocusScope::of(page->context()).unfocus();
                },
            .behavior = ui::HitTestBehavior::translucent,
            .child = ui::Column::create(
                {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                 .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("choose_location")})}),
                              ui::Expanded::create({.child = ui::Padding::create(
                                                        {.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
                                                         .child = ui::Column::create(
                                                             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                              .children = std::move(children)})})})}})})});
}

// The main button's action in new-order mode: it checks that an order may start, then hands over
// to onSelectForNewOrder and waits for it.
toolkit::async::Task<void> ChangeLocationState::selectLocationIntent() {
  // A strong reference held in the coroutine frame, so the state outlives each suspension even if
  // the page is closed meanwhile. The other coroutines here do the same.
  std::shared_ptr<ChangeLocationState> page = self();
  // A press may come from a frame drawn before busy was set, so the missing button alone doesn't
  // prevent a second start.
  if (!page->consumerCurrent() || page->busy) co_return;
  toolkit::async::Task<void> ordering = onSelectForNewOrder(*page, 1);
  co_await ordering;
}

// Finds a package to open the free tab with, trying in turn the selected city's default, the same
// after loading an empty catalogue, and the first orderable location. If none has one, the page
// with only the free offer opens instead.
toolkit::async::Task<void> ChangeLocationState::openFree() {
  std::shared_ptr<ChangeLocationState> page = self();
  std::optional<VpnPackage> package = page->selectedCity ? page->selectedCity->defaultPackage() : std::nullopt;
  // A filled catalogue isn't loaded again: a selected city without a default package goes straight
  // to the fallback below.
  if (!package && page->countries.empty()) {
    toolkit::async::Task<void> loading = page->loadPackages();
    co_await loading;
    // The page may have been closed during the load; then there is no context to open anything
    // from.
    if (!page->mounted()) co_return;
    package = page->selectedCity ? page->selectedCity->defaultPackage() : std::nullopt;
  }
  // Stays empty when the package comes from the user's own selection. Filled, it tells the
  // subscription page that this location was a fallback nobody picked.
  std::optional<LocationPair> unchosen;
  if (!package) {
    unchosen = ChangeLocationPage::firstOrderableLocation(page->countries);
    if (unchosen) package = unchosen->city.defaultPackage();
  }
  // Reached when the catalogue is still empty after the load or offers no orderable package, so
  // the free offer doesn't depend on it.
  if (!package) {
    toolkit::async::Task<void> alone = page->openFreeOnlyPage();
    co_await alone;
    co_return;
  }
  page->newActionToken();
  toolkit::async::Task<void> subscribing =
      openSubscriptionPage(*page, *package, {.initialFreeTab = true, .unchosen = std::move(unchosen)});
  co_await subscribing;
}

// Opens the free page over this one, waits until it is closed, and then closes this page too if
// the free service was taken up.
toolkit::async::Task<void> ChangeLocationState::openFreeOnlyPage() {
  std::shared_ptr<ChangeLocationState> page = self();
  // Pushing the route uses the page's context, which needs a mounted page.
  if (!page->mounted()) co_return;
  ui::WidgetPtr freePage = FreeVpnPage::create({.placement = "location_picker"});
  toolkit::async::Future<std::optional<bool>> answered =
      MyNavigator::pushToRight<bool>(page->context(), RouteLabels::kFreeVpnRoute, std::move(freePage));
  const std::optional<bool> answer = co_await answered;
  if (!page->mounted()) co_return;
  // Read after the wait, so it shows what runs now and not what ran when the free page opened.
  const std::optional<std::string>& running = MyVPN::state().activeServiceId;
  // The answer is empty when the route closes without a result, and an empty optional doesn't
  // equal true. The running service then decides: an id such as "free:7" closes this page as well,
  // while "1001" or no service leaves it open.
  if (answer == true || (running && running->starts_with("free:"))) page->closePage(true);
}

// Switches the test drive to the selected exit. Success closes the page with true; failure leaves
// it open with the source's message in the error line.
toolkit::async::Task<void> ChangeLocationState::applyNopayLocation() {
  std::shared_ptr<ChangeLocationState> page = self();
  // An own share of the source, needed again after the wait for its failure message, whatever the
  // page's props hold by then.
  std::shared_ptr<NopayLocationSource> source = page->props().nopaySource;
  if (!source || page->busy) co_return;
  // The source translates the selection into its option id. Without one nothing happens: busy is
  // not set and an earlier error stays.
  const std::optional<std::string> exit = source->exitOf(page->selectedCountry, page->selectedCity);
  if (!exit) co_return;
  // Set before the wait: the rebuild swaps the main button for the busy indicator, and the check
  // above turns away a second call. The old error goes, so it can't be taken for this attempt's
  // result.
  page->rebuild([&] {
    page->busy = true;
    page->error.reset();
  });
  toolkit::async::Task<bool> applying = source->apply(*exit, page->context());
  const bool applied = co_await applying;
  // The switch may have finished after the page was closed; its result is then dropped, since
  // there is nothing to rebuild or close.
  if (!page->mounted()) co_return;
  // Cleared for both outcomes, so after a failure the main button returns and the user can try
  // again.
  page->rebuild([&] { page->busy = false; });
  if (applied) {
    page->closePage(true);
    co_return;
  }
  // The text is looked up through the page's context, which is possible here because the page was
  // found mounted after the wait.
  const std::string failure = source->failureMessage(ui::Localizations::of(page->context()));
  page->rebuild([&] { page->error = failure; });
}

}  // namespace korvel::app
