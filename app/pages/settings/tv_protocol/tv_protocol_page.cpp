#include "app/pages/settings/tv_protocol/tv_protocol_page.h"

#include <any>
#include <string>
#include <utility>

#include "app/widgets/buttons.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_focusable.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using ui::WidgetPtr;

const ui::IconData kWarningIcon{0xe002};
constexpr ui::Color kWarningColor{0xFFFFC266};

ui::TextStyle textStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

WidgetPtr label(std::string text, ui::TextStyle style) {
  return ui::Text::create({.data = std::move(text), .style = std::move(style)});
}

class TvProtocolPageState final : public ui::State<TvProtocolPage> {
 public:
  void initState() override {
    _automaticFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "tv-protocol-automatic"});
    makeProtocolFocus();
    if (ui::WidgetsBinding* binding = ui::WidgetsBinding::current()) {
      std::weak_ptr<ui::StateBase> weak = weak_from_this();
      binding->addPostFrameCallback([weak](time::MonoTime) {
        if (auto self = std::static_pointer_cast<TvProtocolPageState>(weak.lock()); self && self->mounted()) {
          self->initialFocus()->requestFocus();
        }
      });
    }
  }

  void didUpdateWidget(const TvProtocolPage& oldWidget) override {
    if (oldWidget.props.protocols == widget().props.protocols) return;
    disposeProtocolFocus();
    makeProtocolFocus();
  }

  void dispose() override {
    _automaticFocus->dispose();
    disposeProtocolFocus();
  }

  WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const TvProtocolPageProps& props = widget().props;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();

    ui::WidgetList rows;
    rows.push_back(warningBox(texts.tr("tv_protocol_switch_warning")));
    rows.push_back(gap(16));
    const std::string automaticTitle = texts.tr("tv_protocol_automatic");
    rows.push_back(row(TvProtocolPage::automaticRowKey(), _automaticFocus, props.automatic, automaticTitle,
                       ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::start, .children = {
                           label(automaticTitle, textStyle(16, KorvelPalette::white, ui::FontWeight::w700)),
                           gap(4),
                           label(texts.tr("tv_protocol_automatic_hint",
                                          {{"protocol", std::string(displayName(props.current))}}),
                                 textStyle(13, KorvelPalette::muted)),
                       }}),
                       std::nullopt));
    rows.push_back(gap(20));
    rows.push_back(label(texts.tr("tv_protocol_manual_section"),
                         textStyle(13, KorvelPalette::muted, ui::FontWeight::w700)));
    rows.push_back(gap(10));
    for (std::size_t i = 0; i < props.protocols.size(); ++i) {
      const VPNProtocolType type = props.protocols[i];
      WidgetPtr name = props.labelBuilder
                           ? props.labelBuilder(context, type)
                           : label(std::string(displayName(type)), textStyle(16, KorvelPalette::white));
      rows.push_back(row(TvProtocolPage::protocolRowKey(type), _protocolFocus[i],
                         !props.automatic && type == props.current, std::string(displayName(type)), std::move(name),
                         type));
      rows.push_back(gap(8));
    }

    // The top bar keeps clear of the top inset itself.
    return PrimaryBackground::create({
        .type = BgType::simple,
        .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = {
            KorvelAppBar::create({
                .leading = PrimaryIconButton::create({.icon = ui::Icons::arrowBack,
                                                      .onPressed =
                                                          [weak] {
                                                            if (auto self = weak.lock(); self && self->mounted()) {
                                                              ui::Navigator::of(self->context()).pop();
                                                            }
                                                          }}),
                .title = AppBarTitleText::create({.text = texts.tr("vpn_protocol")}),
            }),
            ui::Expanded::create({.child = ui::ListView::create({
                .padding = ui::EdgeInsets::fromLTRB(16, 12, 16, 16 + TvShell::bottomInset(context)),
                .children = std::move(rows),
            })}),
        }}),
    });
  }

 private:
  // One node per protocol row, in the rows' order.
  void makeProtocolFocus() {
    for (VPNProtocolType type : widget().props.protocols) {
      _protocolFocus.push_back(std::make_shared<ui::FocusNode>(
          ui::FocusNode::Options{.debugLabel = "tv-protocol-" + std::string(vpnProtocolTypeName(type))}));
    }
  }
  void disposeProtocolFocus() {
    for (const ui::FocusNodePtr& node : _protocolFocus) node->dispose();
    _protocolFocus.clear();
  }

  // The row the focus starts on: automatic while it is on, else the current protocol's row,
  // else (the current protocol has none) automatic.
  const ui::FocusNodePtr& initialFocus() const {
    const TvProtocolPageProps& props = widget().props;
    if (!props.automatic) {
      for (std::size_t i = 0; i < props.protocols.size(); ++i) {
        if (props.protocols[i] == props.current) return _protocolFocus[i];
      }
    }
    return _automaticFocus;
  }

  WidgetPtr warningBox(std::string text) const {
    return ui::Container::create({
        .padding = ui::EdgeInsets::all(14),
        .decoration = ui::BoxDecoration{.color = ui::Color(0x26FFC266),
                                        .border = ui::Border::all({.color = ui::Color(0x66FFC266)}),
                                        .borderRadius = ui::BorderRadius::circular(TvProtocolPage::kRowRadius)},
        .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = {
            ui::Icon::create({.icon = kWarningIcon, .size = 20, .color = kWarningColor}),
            ui::SizedBox::create({.width = 10}),
            ui::Expanded::create({.child = label(std::move(text), textStyle(14, KorvelPalette::white))}),
        }}),
    });
  }

  WidgetPtr row(ui::KeyRef key, const ui::FocusNodePtr& focus, bool marked, std::string semantic, WidgetPtr content,
                std::optional<VPNProtocolType> protocol) {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const std::function<void()> choose = [weak, protocol] {
      if (auto self = std::static_pointer_cast<TvProtocolPageState>(weak.lock()); self && self->mounted()) {
        self->choose(protocol);
      }
    };
    ui::WidgetList children{ui::Expanded::create({.child = std::move(content)})};
    if (marked) children.push_back(ui::Icon::create({.icon = ui::Icons::check, .size = 22, .color = KorvelPalette::white}));
    return TvFocusable::create({
        .key = std::move(key),
        .onTap = choose,
        .borderRadius = TvProtocolPage::kRowRadius,
        .focusNode = focus,
        .semanticLabel = std::move(semantic),
        .child = ui::GestureDetector::create({
            .onTap = choose,
            .child = ui::Container::create({
                .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 14}),
                .decoration = ui::BoxDecoration{
                    .color = marked ? ui::Color(0x33FFFFFF) : ui::Color(0x14FFFFFF),
                    .borderRadius = ui::BorderRadius::circular(TvProtocolPage::kRowRadius)},
                .constraints = ui::BoxConstraints{.minHeight = 56},
                .child = ui::Row::create({.children = std::move(children)}),
            }),
        }),
    });
  }

  // A choice of what is already in force changes nothing; any other, while connected, is
  // confirmed first.
  void choose(std::optional<VPNProtocolType> protocol) {
    if (_asking) return;
    const TvProtocolPageProps& props = widget().props;
    const bool inForce = protocol ? (!props.automatic && *protocol == props.current) : props.automatic;
    if (inForce) {
      ui::Navigator::of(context()).pop();
      return;
    }
    const TvProtocolChoice choice{protocol};
    if (!props.connected) {
      ui::Navigator::of(context()).pop(std::any(choice));
      return;
    }
    _asking = true;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    confirmSwitch(context()).onComplete([weak, choice](const async::Future<std::any>& done) {
      auto self = std::static_pointer_cast<TvProtocolPageState>(weak.lock());
      if (!self || !self->mounted()) return;
      self->_asking = false;
      const bool yes = !done.hasError() && ui::routeResultAs<bool>(done.value()).value_or(false);
      if (yes) ui::Navigator::of(self->context()).pop(std::any(choice));
    });
  }

  static async::Future<std::any> confirmSwitch(ui::BuildContext& context) {
    return ui::showDialog(context, {.builder = [](ui::BuildContext& dialog) -> WidgetPtr {
      const auto& texts = ui::Localizations::of(dialog);
      auto answer = [&dialog](bool value) {
        return [&dialog, value] { ui::Navigator::of(dialog).pop(std::any(value)); };
      };
      return ui::AlertDialog::create({
          .title = label(texts.tr("tv_protocol_switch_confirm_title"),
                         textStyle(18, KorvelPalette::white, ui::FontWeight::w700)),
          .content = label(texts.tr("tv_protocol_switch_confirm_body"), textStyle(14, KorvelPalette::muted)),
          .actions = {TvFocusRing::create({.borderRadius = 18, .child = ui::TextButton::create({
                          .key = TvProtocolPage::cancelSwitchKey(),
                          .onPressed = answer(false),
                          .style = {.foregroundColor = KorvelPalette::muted},
                          .child = label(texts.tr("cancel"), textStyle(14, KorvelPalette::muted)),
                      })}),
                      TvFocusRing::create({.borderRadius = 18, .child = ui::FilledButton::create({
                          .key = TvProtocolPage::confirmSwitchKey(),
                          .onPressed = answer(true),
                          .style = {.backgroundColor = KorvelPalette::accent},
                          .autofocus = true,
                          .child = label(texts.tr("tv_protocol_switch_confirm_action"),
                                         textStyle(14, KorvelPalette::white, ui::FontWeight::w700)),
                      })})},
          .backgroundColor = KorvelPalette::darkSurface,
      });
    }});
  }

  ui::FocusNodePtr _automaticFocus;
  std::vector<ui::FocusNodePtr> _protocolFocus;
  bool _asking = false;
};

}  // namespace

ui::KeyRef TvProtocolPage::automaticRowKey() { return ui::ValueKey<std::string>::make("tv-protocol-automatic"); }
ui::KeyRef TvProtocolPage::protocolRowKey(VPNProtocolType type) {
  return ui::ValueKey<std::string>::make("tv-protocol-" + std::string(vpnProtocolTypeName(type)));
}
ui::KeyRef TvProtocolPage::confirmSwitchKey() { return ui::ValueKey<std::string>::make("tv-protocol-switch-confirm"); }
ui::KeyRef TvProtocolPage::cancelSwitchKey() { return ui::ValueKey<std::string>::make("tv-protocol-switch-cancel"); }

std::shared_ptr<ui::PageRoute> TvProtocolPage::route(TvProtocolPageProps props) {
  auto shared = std::make_shared<const TvProtocolPageProps>(std::move(props));
  return ui::PageRoute::make({.settings = {.name = kRouteName},
                              .builder = [shared](ui::BuildContext&) { return TvProtocolPage::create(*shared); }});
}

std::shared_ptr<ui::StateBase> TvProtocolPage::createState() const { return std::make_shared<TvProtocolPageState>(); }

}  // namespace korvel::app
