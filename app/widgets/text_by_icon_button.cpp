#include "app/widgets/text_by_icon_button.h"

#include "app/widgets/asset_image.h"
#include <algorithm>
#include <numbers>

#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/animation/animation_controller.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/animation/ticker_provider_state.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/animation/transitions.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::WidgetPtr iconAsset(const ui::BuildContext& context, const std::string& asset) {
  return ui::SizedBox::square(TextByIconButton::kIconSide,
                              assetImage(context, asset, {.width = TextByIconButton::kIconSide,
                                                       .height = TextByIconButton::kIconSide,
                                                       .fit = ui::BoxFit::contain}));
}

}  // namespace

ui::WidgetPtr TextByIconButton::build(ui::BuildContext& context) const {
  const bool on = enabled();
  const ui::Color background = on ? props.backgroundColor : props.backgroundColor.scaleAlpha(0.55);
  const ui::Color labelColor = on ? props.labelColor : props.labelColor.scaleAlpha(0.45);
  const bool hasTrailing = props.trailingAsset.has_value();

  ui::WidgetPtr label = ui::Text::create({
      .data = props.label,
      .style = ui::TextStyle{.color = labelColor, .fontFamily = props.fontFamily, .fontSize = props.fontSize,
                             .fontWeight = ui::FontWeight::w600},
      .textAlign = hasTrailing ? ui::TextAlign::start : ui::TextAlign::center,
      .softWrap = props.fit ? std::optional(false) : std::nullopt,
      .maxLines = props.fit ? std::optional(2) : std::nullopt,
  });
  if (props.fit) {
    label = ui::FittedBox::create({.fit = ui::BoxFit::scaleDown,
                                   .alignment = hasTrailing ? ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart)
                                                            : ui::AlignmentGeometry(ui::Alignment::center),
                                   .child = std::move(label)});
  }

  ui::WidgetList row;
  if (props.leading) {
    row.push_back(props.leading);
  } else if (props.leadingAsset) {
    row.push_back(iconAsset(context, *props.leadingAsset));
  }
  const bool hasLeading = !row.empty();
  if (hasLeading) row.push_back(ui::SizedBox::create({.width = props.gap}));
  row.push_back(props.width || hasTrailing ? ui::WidgetPtr(ui::Expanded::create({.child = std::move(label)}))
                                           : ui::WidgetPtr(ui::Flexible::create({.child = std::move(label)})));
  if (hasTrailing) {
    row.push_back(iconAsset(context, *props.trailingAsset));
  } else if (hasLeading) {
    // A centred label is centred on the button, not on what the icon leaves: the icon's slot
    // and gap are matched at the far end, so the label keeps its place whether the icon
    // shows or its slot stays empty.
    row.push_back(ui::SizedBox::create({.width = kIconSide + props.gap}));
  }

  const double radius = props.height / 2;
  ui::WidgetPtr body = ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 20})),
      .decoration = ui::BoxDecoration{.color = background,
                                      .border = ui::Border::all(ui::BorderSide{.color = props.borderColor, .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(radius))},
      .width = props.width,
      .height = props.height,
      .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                .mainAxisSize = props.width ? ui::MainAxisSize::max : ui::MainAxisSize::min,
                                .children = std::move(row)}),
  });
  ui::WidgetPtr button = pressable({.onPressed = props.onPressed,
                                    .ringRadius = radius,
                                    .semanticLabel = props.label,
                                    .tvAutofocus = props.tvAutofocus},
                                   std::move(body));
  if (!props.liveAnnouncement) return button;
  // Announced beside the button's own node, which keeps its label.
  return ui::Semantics::create({.container = true,
                                .explicitChildNodes = true,
                                .label = *props.liveAnnouncement,
                                .liveRegion = true,
                                .child = std::move(button)});
}

double serverListReloadButtonWidth(bool hasLabel, double textScale, double screenWidth) {
  const double base = hasLabel ? 260 : 210;
  return std::clamp(base * textScale, 210.0, std::max(210.0, screenWidth - 32));
}

namespace {

class ServerListReloadButtonState final : public ui::TickerProviderState<ServerListReloadButton> {
 public:
  void initState() override {
    _turn = std::make_shared<ui::AnimationController>(
        *this, ui::AnimationControllerOptions{.duration = std::chrono::milliseconds(900),
                                              .behavior = ui::AnimationBehavior::preserve,
                                              .debugLabel = "reload turn"});
    if (widget().props.loading) _turn->repeat();
  }

  void didUpdateWidget(const ServerListReloadButton& old) override {
    if (old.props.loading == widget().props.loading) return;
    if (widget().props.loading) {
      _turn->repeat();
    } else {
      _turn->stop();
      _turn->setValue(0);
    }
  }

  void dispose() override {
    _turn->dispose();
    TickerProviderState::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const ServerListReloadButtonProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ui::MediaQueryData& media = ui::MediaQuery::of(context);
    ui::WidgetPtr image = ui::SizedBox::square(
        TextByIconButton::kIconSide,
        assetImage(context, ServerListReloadButton::kRefreshAsset,
                         {.width = TextByIconButton::kIconSide, .height = TextByIconButton::kIconSide}));
    ui::WidgetPtr turning = ui::AnimationBuilder::create({
        .animation = _turn,
        .builder = [](ui::BuildContext&, double value, const ui::WidgetPtr& child) -> ui::WidgetPtr {
          return ui::TransformBox::rotate({.angle = value * 2 * std::numbers::pi, .child = child});
        },
        .child = std::move(image),
    });
    return TextByIconButton::create({
        .label = p.label.value_or(texts.tr("reload")),
        .onPressed = p.loading ? nullptr : p.onPressed,
        .width = serverListReloadButtonWidth(p.label.has_value(), media.textScaleFactor, media.size.width),
        .height = p.height,
        .fontSize = 16,
        .gap = 12,
        .leading = std::move(turning),
        .backgroundColor = KorvelPalette::darkSurface,
        .borderColor = KorvelPalette::muted,
        .labelColor = KorvelPalette::white,
        .tvAutofocus = false,
        .fit = false,
        .liveAnnouncement = p.loading ? std::optional(texts.tr("loading")) : std::nullopt,
    });
  }

 private:
  std::shared_ptr<ui::AnimationController> _turn;
};

}  // namespace

std::shared_ptr<ui::StateBase> ServerListReloadButton::createState() const {
  return std::make_shared<ServerListReloadButtonState>();
}

}  // namespace korvel::app
