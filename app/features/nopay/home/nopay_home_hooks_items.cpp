// The hooks' interface items: what the home page shows of the test drive in its card place,
// below the ring, in the banner area and in its sheets, and the test cart's purchase entry.

#include <optional>
#include <utility>

#include "app/features/nopay/home/card/nopay_bc_home_texts.h"
#include "app/features/nopay/home/card/nopay_card_icons.h"
#include "app/features/nopay/home/items/nopay_banner_action.h"
#include "app/features/nopay/home/items/nopay_home_rows.h"
#include "app/features/nopay/home/items/nopay_measured.h"
#include "app/features/nopay/home/items/nopay_protocol_pill.h"
#include "app/features/nopay/home/items/nopay_trial_card.h"
#include "app/features/nopay/home/nopay_home_hooks.h"
#include "app/features/nopay/home/records/nopay_home_records.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// True for the three stages in which the pill and the trial row are shown. The others, such as
// offer and failed, give false, so a stage added later gets neither until it is named here.
bool ownsTunnel(NopayHomeStage stage) {
  return stage == NopayHomeStage::picking || stage == NopayHomeStage::running || stage == NopayHomeStage::vpnOff;
}

// A tap handed to the screens' flow; an empty entry takes the tap and does nothing.
std::function<void()> flowTap(const std::function<void()>& entry) {
  // The entry is copied into the tap, which touches no member of the hooks and so needs no alive
  // flag. A widget already built therefore keeps the entry it was built with.
  return [entry] {
    if (entry) entry();
  };
}

}  // namespace

ui::WidgetPtr NopayHomeHooks::card(ui::BuildContext&, std::optional<double>) {
  if (!cardVisible()) return nullptr;
  // Runs before _compact is read below, so a change it makes to the flag shows in this card and
  // not only in the next.
  markCompact();
  // The callback holds its own share of the flag, so a size report that comes after the hooks are
  // gone can still check it before touching this.
  const std::shared_ptr<bool> alive = _alive;
  const NopayHomeFlow& flow = _in.flow;
  ui::WidgetPtr card = NopayTrialCard::create({.view = view(),
                                               .compact = _compact,
                                               .onAction = flowTap(flow.ctaTapped),
                                               .onChangePlace = flowTap(flow.changeCountry),
                                               .onPlace = flowTap(flow.changeCountry)});
  return NopayMeasured::create({.onSize =
                                    [this, alive](ui::Size size) {
                                      if (*alive) cardMeasured(size.height);
                                    },
                                .child = std::move(card)});
}

ui::WidgetPtr NopayHomeHooks::protocolPill() {
  const NopayHomeView v = view();
  if (!ownsTunnel(v.stage)) return nullptr;
  // A place switch counts as busy by itself: with switchingTo set the pill is busy even when look
  // is neither connecting nor disconnecting.
  const bool busy =
      v.look == NopayTunnelLook::connecting || v.look == NopayTunnelLook::disconnecting || v.switchingTo.has_value();
  const std::shared_ptr<bool> alive = _alive;
  return NopayProtocolPill::create({.busy = busy, .onTap = [this, alive] {
                                      if (*alive) NopayUiEvents(_sink()).tap(NpTarget::protocolPill);
                                    }});
}

ui::WidgetPtr NopayHomeHooks::bannerAction(ui::BuildContext&) {
  const NopayHomeView v = view();
  if (v.stage != NopayHomeStage::offer || !v.signedIn) return nullptr;
  // The page may ask for the banner again on a rebuild; the flag, which nothing in this method
  // clears, keeps the two records to the first banner built.
  if (!_bannerLogged) {
    _bannerLogged = true;
    const NopayUiEvents events(_sink());
    events.cta("banner");
    events.screen(NpScreen::a1b, "signed_in");
  }
  const std::shared_ptr<bool> alive = _alive;
  return NopayBannerAction::create({.minutes = v.minutes, .onTap = [this, alive] {
                                      // startTapped is looked up when the tap comes, unlike the
                                      // entries flowTap copies. Its future is ignored, so a failed
                                      // start is not reported here.
                                      if (*alive && _in.flow.startTapped) _in.flow.startTapped("banner").ignore();
                                    }});
}

ui::WidgetPtr NopayHomeHooks::guestRow(ui::BuildContext& context) {
  const NopayHomeView v = view();
  ui::WidgetPtr row;
  // A guest's offer gives the start row, the ownsTunnel stages give the trial row. The second case
  // does not look at signedIn, so a signed-in user's running trial gets a row from here too.
  if (v.stage == NopayHomeStage::offer && !v.signedIn) {
    const std::shared_ptr<bool> alive = _alive;
    // Flows B and C word the row their own way and give it their icon; flow A keeps the row's own.
    const auto& texts = ui::Localizations::of(context);
    std::optional<ui::IconData> icon;
    switch (nopayHomeFlowOf(v)) {
      case NopayFlow::b: icon = NopayCardIcons::tune; break;
      case NopayFlow::c: icon = NopayCardIcons::route; break;
      default: break;
    }
    row = NopayStartRow::create({.minutes = v.minutes,
                                 .onTap =
                                     [this, alive] {
                                       if (*alive && _in.flow.startTapped) _in.flow.startTapped("row").ignore();
                                     },
                                 .title = nopayBcStartTitle(v, texts),
                                 .caption = nopayBcStartCaption(v, texts),
                                 .icon = icon});
  } else if (ownsTunnel(v.stage)) {
    row = trialRow(context);
  }
  if (!row) return nullptr;
  const std::shared_ptr<bool> alive = _alive;
  return NopayMeasured::create({.onSize =
                                    [this, alive](ui::Size size) {
                                      if (*alive) guestRowMeasured(size.height);
                                    },
                                .child = std::move(row)});
}

// Makes no stage check of its own: both callers test ownsTunnel first, and a new caller has to do
// the same to keep the row out of other stages.
ui::WidgetPtr NopayHomeHooks::trialRow(ui::BuildContext&) {
  return NopayTrialLocationRow::create(
      {.view = view(), .onTap = flowTap(_in.flow.rowTapped), .onGear = flowTap(_in.flow.gearTapped)});
}

// Tests the stage but not signedIn, and returns the trial row without the measuring wrapper, so
// guestRowMeasured hears nothing of this one.
ui::WidgetList NopayHomeHooks::signedInRows(ui::BuildContext& context) {
  const NopayHomeView v = view();
  if (!ownsTunnel(v.stage)) return {};
  return {NopaySignedInHeading::create({.view = v}), ui::SizedBox::create({.height = 4}), trialRow(context)};
}

async::Future<bool> NopayHomeHooks::openTestCart(NopayTestCartEntry entry) {
  if (!_in.openTestCart) return async::makeReadyFuture(false);
  // Overwrites whatever the caller put in the field, so the cart gets the answer as of this call.
  // Without the callback the account counts as having no free service.
  entry.hasFreeService = _in.callbacks.hasFreeService && _in.callbacks.hasFreeService();
  return _in.openTestCart(std::move(entry));
}

}  // namespace korvel::app
