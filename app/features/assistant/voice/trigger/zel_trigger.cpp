/*
 * Draws the button that opens and closes the assistant's panel and shows what the assistant is
 * doing. The state listens to both the panel's controller and the voice engine; a change in either
 * one first brings the pulse in line and then rebuilds. The build reads both sources afresh and
 * derives the label, icon, face and badge from them, so the state keeps no copy that could go
 * stale. A press toggles the panel, records an opening, and loads the conversation if that is
 * still to be done.
 */
#include "app/features/assistant/voice/trigger/zel_trigger.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/features/assistant/voice/trigger/zel_trigger_conversation.h"
#include "app/features/assistant/voice/trigger/zel_unread_badge.h"
#include "app/features/assistant/voice/engine/zel_voice.h"
#include "app/features/assistant/voice/controls/zel_voice_icons.h"
#include "app/features/assistant/voice/controls/zel_voice_look.h"
#include "app/features/assistant/voice/controls/zel_voice_texts.h"
#include "app/features/assistant/zel_controller.h"
#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/logos/zel_avatar/zel_avatar.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace look = zel_voice_look;
namespace conversation = zel_trigger_conversation;

namespace {

// Several conditions can hold at once, but the face shows one: listening wins over speaking, and
// speaking over thinking.
enum class Mood { idle, listen, think, speak };

// The assistant's face at the trigger's size, moving with its mood.
ui::WidgetPtr face(Mood mood) {
  const ZelOrbitState state = mood == Mood::listen  ? ZelOrbitState::listen
                              : mood == Mood::speak ? ZelOrbitState::speak
                              : mood == Mood::think ? ZelOrbitState::think
                                                    : ZelOrbitState::idle;
  return ZelAvatar::create({.size = 32, .animate = true, .state = state});
}

// The name of the root navigator's top route ("home" for a route without one).
std::string currentScreen() {
  ui::NavigatorState* navigator = zelNavigatorKey()->currentState<ui::NavigatorState>();
  // A missing navigator counts as no route, so an early press reports "home" instead of failing.
  const ui::RoutePtr top = navigator ? navigator->currentRoute() : nullptr;
  if (!top || top->settings().name.empty() || top->settings().name == "/") return "home";
  return top->settings().name;
}

class ZelTriggerState final : public ui::TickerProviderState<ZelTrigger> {
 public:
  void initState() override {
    _pulse = std::make_shared<ui::AnimationController>(*this, ui::AnimationControllerOptions{.duration = ZelTrigger::kPulse});
    // The listener holds the state weakly: a strong pointer, kept by a registration that the state
    // itself owns, would keep the state alive.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto changed = [weak] {
      auto self = std::static_pointer_cast<ZelTriggerState>(weak.lock());
      // A state can outlive its place in the tree while something still holds it, and setState
      // must not run then.
      if (!self || !self->mounted()) return;
      self->_syncPulse();
      self->setState([] {});
    };
    _controller = ZelController::instance().addScopedListener(changed);
    _voice = zelVoiceEngine().addScopedListener(changed);
    // Listeners hear of later changes only, so a dictation or reading already running when the
    // trigger appears needs this first call.
    _syncPulse();
  }
  void dispose() override {
    // Both registrations end before the pulse is disposed, so no notification can reach
    // _syncPulse() with a dead controller. The base class goes last because it provides the
    // pulse's ticker.
    _controller.reset();
    _voice.reset();
    _pulse->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ZelController& zel = ZelController::instance();
    const bool listening = zelVoiceListening();
    // Listening takes precedence, so the label, icon and face agree even if both flags were set.
    const bool speaking = !listening && zelVoiceReading();
    const bool open = conversation::isOpen(zel);
    // An open panel counts as read: zero removes both the badge and the "New replies" status.
    const int unread = open ? 0 : conversation::unreadCount(zel);

    // One status at most is spoken. With 3 unread replies during a dictation the label says that
    // Zel is listening, while the badge still shows 3.
    std::optional<std::string> status;
    if (listening) {
      status = zelTriggerLabel(texts, "zel_badge_listening", "Zel is listening…");
    } else if (speaking) {
      status = zelTriggerLabel(texts, "zel_badge_speaking", "Zel is speaking…");
    } else if (unread >= 1) {
      status = zelTriggerLabel(texts, "zel_badge_unread", "New replies from Zel");
    }
    const ui::IconData icon = listening ? zel_voice_icons::mic
                              : speaking ? zel_voice_icons::equaliser
                              : open     ? zel_voice_icons::chevronUp
                                         : zel_voice_icons::sparkle;
    const char* iconName = listening ? "mic" : speaking ? "equaliser" : open ? "chevron_up" : "sparkle";
    // Thinking appears in the face alone; the icon and the spoken status have no case for it.
    const Mood mood = listening ? Mood::listen : speaking ? Mood::speak : conversation::busy(zel) ? Mood::think : Mood::idle;
    const std::string ask = zelTriggerLabel(texts, "zel_ask", "Ask Zel");

    // The builder runs again on each tick, after build() has returned, so it captures by value.
    // Just the icon is rebuilt then, not the whole pill.
    ui::WidgetPtr pulsing = ui::AnimationBuilder::create(
        {.animation = _pulse,
         .builder = [listening, speaking, icon, iconName](ui::BuildContext&, double pulse, const ui::WidgetPtr&) {
           // At pulse 0 the colour is the plain red or accent, at 1 it is 60% of the way to white.
           // At rest the pulse has no influence.
           const ui::Color colour = listening ? ui::Color::lerp(look::listeningRed, look::white, 0.6 * pulse)
                                    : speaking ? ui::Color::lerp(look::accent, look::white, 0.6 * pulse)
                                               : look::accent;
           // The key changes with the icon's name, which is how a test can tell the states apart.
           return ui::Icon::create({.key = ui::ValueKey<std::string>::make(std::string("zel_trigger_") + iconName),
                                    .icon = icon,
                                    .size = listening || speaking ? 17.0 : 15.0,
                                    .color = colour});
         }});

    // The gradient fades to 45% of the tint's own opacity: from 0.8 to 0.36 while listening, from
    // 0.55 to about 0.25 otherwise.
    const ui::Color tint = listening ? look::listeningRed.withOpacity(0.8) : look::blueGrey.withOpacity(0.55);
    ui::WidgetPtr pill = ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 14}),
         .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = tint, .width = 1}),
                                         .borderRadius = ui::BorderRadius::circular(24),
                                         .gradient = ui::LinearGradient{.colors = {tint, tint.withOpacity(tint.opacity() * 0.45)}}},
         .height = 48,
         .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {face(mood), ui::SizedBox::create({.width = 10}),
                                                ui::Text::create({.data = ask,
                                                                  .style = ui::TextStyle{.color = look::white,
                                                                                         .fontSize = 15,
                                                                                         .fontWeight = ui::FontWeight::w700}}),
                                                ui::SizedBox::create({.width = 8}), std::move(pulsing)}})});

    ui::WidgetList layers{pill};
    if (unread > 0) {
      // The negative offsets put the badge partly outside the pill, which is why the stack below
      // must not clip.
      layers.push_back(ui::PositionedDirectional::create({.top = -5, .end = -3, .child = ZelUnreadBadge::create({.count = unread})}));
    }
    ui::WidgetPtr button = ui::TextButton::create(
        {.key = ui::ValueKey<std::string>::make(ZelTrigger::kKey),
         .onPressed = [] { _press(); },
         .style = {.cornerRadius = 24, .padding = ui::EdgeInsets::all(0), .minWidth = 0, .minHeight = 48},
         .child = ui::Stack::create({.clipBehavior = ui::Clip::none, .children = std::move(layers)})});
    // The child's semantics are excluded, so the label, the button role and the tap have to be
    // given again here; without onTap a screen reader could not press it.
    return ui::Semantics::create(
        {.container = true,
         .excludeSemantics = true,
         .label = status ? ask + ". " + *status : ask,
         .button = true,
         .onTap = [] { _press(); },
         .child = TvFocusRing::create({.borderRadius = 24, .child = std::move(button)})});
  }

 private:
  // Static, so the callbacks stored in the widgets hold no pointer to this state.
  static void _press() {
    ZelController& zel = ZelController::instance();
    conversation::toggle(zel);
    // Asked after the toggle: true means that this press opened the panel, so a closing press
    // sends no event.
    if (conversation::isOpen(zel)) {
      AppActionEvents::send("zel_opened", json::Json{{"via", "button"}, {"screen", currentScreen()}});
    }
    // Runs after a closing press too, and until the conversation counts as loaded each press may
    // ask for it again.
    if (MyAPI::auth() && !conversation::loaded(zel)) conversation::load(zel);
  }

  // Called on every notification from either source, many of which leave the voice state as it
  // was. The isAnimating() checks keep a running pulse from being restarted, for example when an
  // unread reply arrives during a reading.
  void _syncPulse() {
    const bool active = zelVoiceListening() || zelVoiceReading();
    if (active && !_pulse->isAnimating()) {
      _pulse->repeat({.reverse = true}).ignore();
    } else if (!active && _pulse->isAnimating()) {
      _pulse->stop();
      // Stopping alone would leave the value where it was, say 0.7, and the icon would begin its
      // next pulse already pale.
      _pulse->setValue(0);
    }
  }

  std::shared_ptr<ui::AnimationController> _pulse;
  toolkit::async::ListenerHandle _controller;
  toolkit::async::ListenerHandle _voice;
};

}  // namespace

// The state must be owned by a shared_ptr, because initState() calls weak_from_this().
std::shared_ptr<ui::StateBase> ZelTrigger::createState() const { return std::make_shared<ZelTriggerState>(); }

}  // namespace korvel::app
