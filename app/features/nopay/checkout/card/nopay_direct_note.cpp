/*
 * Shows the home-direct setting as a tinted row with a flag, a sentence and a switch, and lets the
 * user flip it. The value itself lives in the checkout context's notifier, not in the widget. A
 * tap on the row or on the switch goes through setDirect, which updates the notifier, reports the
 * change and calls the context's callback. The notifier's listener then rebuilds the row with the
 * new text and colours.
 */
#include "app/features/nopay/checkout/card/nopay_direct_note.h"

#include <utility>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kGreen{0xFF3DDC84};
constexpr double kFlagSize = 24;

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The carried-over direct country's code, empty when the plan carries none.
std::string directCode(const NopayCheckoutContext& checkout) {
  if (!checkout.plan || !checkout.plan->direct) return {};
  return checkout.plan->direct->country;
}

// Without a notifier there is nothing to change, so no event is sent and no callback runs.
// Otherwise the value is stored first, so the callback already finds the new setting in the
// context.
void setDirect(const std::shared_ptr<NopayCheckoutContext>& checkout, bool on) {
  if (!checkout->homeDirect) return;
  checkout->homeDirect->setValue(on);
  // With no engine the events go to a default-made sink, which spares the call below a separate
  // branch.
  const NopayUiEvents events(checkout->engine ? checkout->engine->sink() : NopayEventSink());
  events.ruDirect(directCode(*checkout), on, "checkout");
  if (checkout->onHomeDirectChanged) checkout->onHomeDirectChanged(on);
}

class DirectNoteState final : public ui::State<DirectNote> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const DirectNote& old) override {
    // The notifier belongs to the context, so only another context calls for a new subscription;
    // the old one is removed before its id is overwritten.
    if (old.props.context == widget().props.context) return;
    stopListening();
    listen();
  }
  void dispose() override { stopListening(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // A copy of the pointer, not a reference into the props: the callbacks below capture it and
    // must keep the context alive on their own.
    const std::shared_ptr<NopayCheckoutContext> checkout = widget().props.context;
    if (!checkout) return nullptr;
    const bool on = checkout->homeDirectOn();
    const std::string code = directCode(*checkout);

    ui::WidgetList row;
    // Without a two-letter code the flag and its gap are both left out, and the sentence starts at
    // the row's edge.
    if (code.size() == 2) {
      row.push_back(npFlag(code, kFlagSize));
      row.push_back(ui::SizedBox::create({.width = 10}));
    }
    row.push_back(ui::Expanded::create(
        {.child = ui::Text::create({.data = texts.tr(on ? "best_location_home_note" : "best_location_home_note_off",
                                                     {{"country", widget().props.countryName}}),
                                    .style = partText(on ? KorvelPalette::white : KorvelPalette::muted, 14,
                                                      on ? ui::FontWeight::w600 : ui::FontWeight::w500)})}));
    row.push_back(ui::SizedBox::create({.width = 8}));
    // The switch hands over the value it wants, which is passed on unchanged.
    row.push_back(ui::Switch::create({.key = keyed(DirectNote::kSwitchKey),
                                      .value = on,
                                      .onChanged = [checkout](bool value) { setDirect(checkout, value); },
                                      .activeColor = kGreen}));
    // A tap elsewhere on the row has no value of its own, so it inverts the setting as it is at
    // the tap, not the one captured at build. Opaque hit testing makes the gaps and padding
    // respond too.
    return ui::GestureDetector::create(
        {.key = keyed(DirectNote::kKey),
         .onTap = [checkout] { setDirect(checkout, !checkout->homeDirectOn()); },
         .behavior = ui::HitTestBehavior::opaque,
         .child = ui::AnimatedContainer::create(
             {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 8})),
              .decoration =
                  ui::BoxDecoration{.color = on ? kGreen.withOpacity(0.14) : KorvelPalette::white.withOpacity(0.03),
                                    .border = ui::Border::all({.color = on ? kGreen.withOpacity(0.6)
                                                                           : KorvelPalette::white.withOpacity(0.12)}),
                                    .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
              .duration = DirectNote::kTintChange,
              .child = ui::Row::create({.children = std::move(row)})})});
  }

 private:
  // The callback holds the state weakly, so the notifier, which can outlive this row, does not
  // keep it alive. Only a rebuild is requested, as build() reads the value itself.
  void listen() {
    const std::shared_ptr<NopayCheckoutContext>& checkout = widget().props.context;
    if (!checkout || !checkout->homeDirect) return;
    _notifier = checkout->homeDirect;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = _notifier->addListener([weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState([] {});
    });
  }
  // May run without a subscription, and resetting the pointer makes a second call harmless.
  void stopListening() {
    if (_notifier) _notifier->removeListener(_listener);
    _notifier.reset();
  }

  // Kept so that removal reaches the notifier that issued the id below, even after the widget has
  // moved to another context.
  std::shared_ptr<toolkit::async::ValueNotifier<bool>> _notifier;
  toolkit::async::ChangeNotifier::ListenerId _listener{};
};

}  // namespace

std::shared_ptr<ui::StateBase> DirectNote::createState() const { return std::make_shared<DirectNoteState>(); }

}  // namespace korvel::app::detail
