#include "app/widgets/home/vpn_gear_status.h"

#include <chrono>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_align.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/tween_animation_builder.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::Color gearStatusColour(ConnectLabelPhase phase) {
  switch (phase) {
    case ConnectLabelPhase::on: return VpnGearStatus::kOnColour;
    case ConnectLabelPhase::off: return VpnGearStatus::kOffColour;
    case ConnectLabelPhase::connecting:
    case ConnectLabelPhase::disconnecting: return VpnGearStatus::kBusyColour;
  }
  return VpnGearStatus::kOffColour;
}

namespace {

constexpr ui::Color kVpnWordColour{0xD9B4C4E4};  // #B4C4E4 at 85 %
constexpr auto kSwitchMove = std::chrono::milliseconds(250);
constexpr auto kPressMove = std::chrono::milliseconds(120);

}  // namespace

ui::WidgetPtr gearMiniSwitch(ConnectLabelPhase phase, ui::Color colour) {
  const bool on = phase == ConnectLabelPhase::on;
  const ui::AlignmentGeometry knobAt = on ? ui::AlignmentGeometry(ui::AlignmentDirectional::centerEnd)
                                          : isBusyPhase(phase) ? ui::AlignmentGeometry(ui::Alignment::center)
                                                               : ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart);
  std::vector<ui::BoxShadow> glow;
  if (on) glow.push_back(ui::BoxShadow{.color = colour.withOpacity(0.35), .blurRadius = 8});
  return ui::AnimatedContainer::create(
      {.padding = ui::EdgeInsets::all(2),
       .decoration = ui::BoxDecoration{.color = colour.withOpacity(on ? 0.30 : 0.16),
                                       .border = ui::Border::all({.color = colour.withOpacity(0.65)}),
                                       .borderRadius = ui::BorderRadius::circular(10),
                                       .boxShadow = std::move(glow)},
       .width = 36,
       .height = 20,
       .duration = kSwitchMove,
       .child = ui::AnimatedAlign::create(
           {.alignment = knobAt,
            .duration = kSwitchMove,
            .curve = ui::Curves::easeInOut,
            .child = ui::Container::create(
                {.decoration = ui::BoxDecoration{.color = colour, .shape = ui::BoxShape::circle},
                 .width = 14,
                 .height = 14})})});
}

namespace {

class VpnGearStatusState final : public ui::State<VpnGearStatus> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnGearStatusProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::string& language = texts.languageCode();
    const ui::Color colour = gearStatusColour(p.phase);
    const bool keepCase = statusKeepsCase(language);
    const bool busy = isBusyPhase(p.phase);
    std::string busyText = texts.tr(statusBusyTextKey(p.phase));
    if (!keepCase) busyText = upperCased(busyText, language);
    const VpnStatusDesign look = p.design == VpnStatusDesign::gearA || p.design == VpnStatusDesign::gearB
                                     ? p.design
                                     : VpnStatusDesign::gearC;
    const std::optional<double> spacing =
        keepCase ? std::nullopt : std::optional<double>(look == VpnStatusDesign::gearB ? 3.2 : 1.8);
    ui::TextStyle style = statusTextStyle(colour);
    style.letterSpacing = spacing;
    ui::WidgetPtr marker = busy ? statusSpinner(colour) : statusDot(colour, 8);
    std::string spoken;
    ui::WidgetPtr content;
    // The phase's words in the user's language, upper-cased as the busy text is.
    const auto said = [&](const char* key) {
      std::string text = texts.tr(key);
      return keepCase ? text : upperCased(text, language);
    };
    if (look == VpnStatusDesign::gearC) {
      std::string word = p.phase == ConnectLabelPhase::on    ? said("vpn_status_word_on")
                         : p.phase == ConnectLabelPhase::off ? said("vpn_status_word_off")
                                                             : busyText;
      const std::string vpn = said("vpn_status_word_vpn");
      spoken = busy ? word : vpn + " " + word;
      ui::TextStyle vpnStyle = statusTextStyle(kVpnWordColour, 13);
      vpnStyle.letterSpacing = spacing;
      content = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {ui::Text::create({.data = vpn, .style = vpnStyle}),
                                              ui::SizedBox::create({.width = 8}), gearMiniSwitch(p.phase, colour),
                                              ui::SizedBox::create({.width = 8}),
                                              ui::Text::create({.data = word, .style = style})}});
    } else {
      spoken = p.phase == ConnectLabelPhase::on    ? said("vpn_status_on")
               : p.phase == ConnectLabelPhase::off ? said("vpn_status_off")
                                                   : busyText;
      if (look == VpnStatusDesign::gearB) {
        style.shadows = std::vector<ui::TextShadow>{
            ui::TextShadow{.color = colour.withOpacity(p.phase == ConnectLabelPhase::on ? 0.65 : 0.30), .blurRadius = 10}};
      }
      content = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                 .children = {std::move(marker), ui::SizedBox::create({.width = 8}),
                                              ui::Text::create({.data = spoken, .style = style})}});
      if (look == VpnStatusDesign::gearA) {
        content = ui::AnimatedContainer::create(
            {.padding = ui::EdgeInsets::symmetric({.horizontal = 12}),
             .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.15),
                                             .border = ui::Border::all({.color = colour.withOpacity(0.55)}),
                                             .borderRadius = ui::BorderRadius::circular(13)},
             .height = 26,
             .duration = kSwitchMove,
             .child = ui::Center::create({.widthFactor = 1, .child = std::move(content)})});
      }
    }
    const bool enabled = static_cast<bool>(p.onTap);
    const bool pressed = _pressed && enabled;
    content = ui::TweenAnimationBuilder<double>::create(
        {.tween = ui::Tween<double>(pressed ? 1.0 : 0.0, pressed ? 1.0 : 0.0),
         .duration = kPressMove,
         .builder = [colour](ui::BuildContext&, const double& t, const ui::WidgetPtr& child) {
           return ui::TransformBox::scale(
               {.scale = 1.0 - 0.06 * t,
                .child = ui::Container::create(
                    {.padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 6}),
                     .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.16 * t),
                                                     .borderRadius = ui::BorderRadius::circular(18)},
                     .child = child})});
         },
         .child = std::move(content)});
    content = ui::ConstrainedBox::create(
        {.constraints = ui::BoxConstraints{.minWidth = 44, .minHeight = 44},
         .child = ui::Center::create({.widthFactor = 1, .heightFactor = 1, .child = std::move(content)})});
    if (enabled) {
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      auto press = [weak](bool down) {
        auto self = std::static_pointer_cast<VpnGearStatusState>(weak.lock());
        if (self && self->mounted()) self->setState([&] { self->_pressed = down; });
      };
      content = ui::GestureDetector::create({.onTapDown = [press](const ui::TapDownDetails&) { press(true); },
                                             .onTapUp = [press](const ui::TapUpDetails&) { press(false); },
                                             .onTap = p.onTap,
                                             .onTapCancel = [press] { press(false); },
                                             .behavior = ui::HitTestBehavior::opaque,
                                             .child = std::move(content)});
    }
    return ui::Semantics::create({.container = true,
                                  .label = spoken,
                                  .hint = texts.tr(p.phase == ConnectLabelPhase::on ? "tv_disconnect" : "tv_connect"),
                                  .button = true,
                                  .liveRegion = true,
                                  .enabled = enabled,
                                  .onTap = p.onTap,
                                  .child = ui::ExcludeSemantics::create({.child = std::move(content)})});
  }

 private:
  bool _pressed = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnGearStatus::createState() const { return std::make_shared<VpnGearStatusState>(); }

}  // namespace korvel::app
