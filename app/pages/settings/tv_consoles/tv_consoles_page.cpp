/*
 * Draws the two cards and runs the asynchronous work behind them. The state reads the proxy's
 * status at once, then loadTask fetches the remembered choices and may start a bind by itself.
 * Button and switch callbacks hold the state weakly, while the load, bind and proxy tasks hold it
 * strongly, so these check mounted() after a wait before they use the context or call setState.
 * Binding and the recording of setting changes go through tvConsolesBackend(), where they can be
 * replaced; the proxy service is called directly.
 */
#include "app/pages/settings/tv_consoles/tv_consoles_page.h"

#include <functional>
#include <optional>
#include <string>

#include "app/pages/settings/tv_consoles/address_row.h"
#include "app/pages/settings/tv_consoles/smart_dns.h"
#include "app/pages/settings/tv_consoles/tv_consoles_backend.h"
#include "app/services/lan_proxy/lan_proxy_hotspot_service.h"
#include "app/services/preferences/preferences.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

constexpr ui::Color kCard{0xFF141E33};
constexpr ui::Color kSuccess{0xFF4CAF50};
// Glyphs of the icon font: a TV and a game pad.
const ui::IconData kTvIcon{0xe333};
const ui::IconData kGamepadIcon{0xea28};

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400,
                   ui::KeyRef key = nullptr) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight}});
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

ui::WidgetPtr cardTitle(const ui::IconData& icon, std::string title) {
  return ui::Row::create({.children = {
      ui::Icon::create({.icon = icon, .size = 26, .color = KorvelPalette::white}),
      ui::SizedBox::create({.width = 12}),
      ui::Expanded::create({.child = text(std::move(title), KorvelPalette::white, 18, ui::FontWeight::w700)}),
  }});
}

// The expanded column takes the width the switch leaves, so long texts do not push the switch out
// of the row. The key sits on the switch itself, so a lookup by key finds the control and not the
// row.
ui::WidgetPtr switchRow(ui::KeyRef key, std::string title, std::string subtitle, bool value,
                        std::function<void(bool)> onChanged) {
  return ui::Row::create({.children = {
      ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                         .children = {
          text(std::move(title), KorvelPalette::white, 15, ui::FontWeight::w500),
          gap(2),
          text(std::move(subtitle), KorvelPalette::muted, 12),
      }})}),
      ui::SizedBox::create({.width = 12}),
      TvFocusRing::create({.borderRadius = TvConsolesPage::kSwitchRingRadius,
                           .child = ui::Switch::create({.key = std::move(key),
                                                        .value = value,
                                                        .onChanged = std::move(onChanged),
                                                        .activeColor = KorvelPalette::accent})}),
  }});
}

ui::WidgetPtr card(ui::WidgetList children) {
  return ui::Card::create({.color = kCard, .elevation = 0, .margin = ui::EdgeInsets::all(0),
                           .child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                                         .child = ui::Column::create(
                                                             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                              .children = std::move(children)})})});
}

// The fields at the end hold what the cards show. After initState they change only inside
// setState, so a change to them also rebuilds the page.
class TvConsolesPageState final : public ui::State<TvConsolesPage> {
 public:
  void initState() override {
    // Read at once so that the first build already shows a proxy left running from an earlier
    // visit; loadTask reads both values again later.
    _proxyRunning = LanProxyHotspotService::isRunning();
    _proxyAddress = LanProxyHotspotService::proxyAddress();
    loadTask(self()).ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The app bar stays in place while the cards scroll: Expanded gives the scroll view the height
    // the bar leaves. The bottom padding is 24 plus the TV shell's inset, so the last card can
    // scroll clear of it.
    return PrimaryBackground::create(
        {.type = BgType::simple,
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {
                  KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("tv_consoles_nav_title")})}),
                  ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                            {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24 + TvShell::bottomInset(context)),
                                             .child = ui::Column::create(
                                                 {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                  .children = {smartDnsCard(texts), gap(16), proxyCard(texts)}})})}),
              }})});
  }

 private:
  // shared_from_this() works only on an object a shared_ptr already owns, which createState()
  // provides with make_shared. Calling this from a constructor would throw.
  std::shared_ptr<TvConsolesPageState> self() {
    return std::static_pointer_cast<TvConsolesPageState>(shared_from_this());
  }

  ui::WidgetPtr smartDnsCard(const toolkit::l10n::Localizations& texts) {
    // The callbacks end up in the widget tree, so they hold the state weakly: a strong pointer
    // would let the tree keep alive the state that built it. A press that comes after the state is
    // gone does nothing.
    std::weak_ptr<TvConsolesPageState> weak = self();
    ui::WidgetList children{
        cardTitle(kTvIcon, texts.tr("smartdns_section_title")),
        gap(8),
        text(texts.tr("smartdns_section_description"), KorvelPalette::muted, 13),
        gap(12),
        addressRow(TvConsolesPage::kDns1Label, std::string(SmartDnsServers::primary)),
        addressRow(TvConsolesPage::kDns2Label, std::string(SmartDnsServers::secondary)),
    };
    // The bound address and the message each bring their own gap, so the card leaves no empty
    // space when either is absent.
    if (_boundIp) {
      children.push_back(gap(8));
      children.push_back(text(texts.tr("smartdns_bound_ip_label") + ": " + *_boundIp, KorvelPalette::caption, 13));
    }
    if (_message) {
      children.push_back(gap(8));
      children.push_back(text(*_message, _messageIsSuccess ? kSuccess : KorvelPalette::danger, 13,
                              ui::FontWeight::w400, TvConsolesPage::messageKey()));
    }
    children.push_back(gap(12));
    // While a bind runs the button gets an empty callback. The auto-bind switch stays live
    // meanwhile, and for that path the check at the top of bind() prevents a second run.
    children.push_back(TvFocusRing::create(
        {.borderRadius = TvConsolesPage::kButtonRingRadius,
         .child = ui::FilledButton::create(
             {.key = TvConsolesPage::bindButtonKey(),
              .onPressed = _binding ? std::function<void()>()
                                    : [weak] {
                                        if (auto s = weak.lock()) s->bind(false);
                                      },
              .style = {.backgroundColor = KorvelPalette::accent,
                        .foregroundColor = KorvelPalette::white,
                        .cornerRadius = TvConsolesPage::kButtonRingRadius,
                        .minHeight = 2 * TvConsolesPage::kButtonRingRadius},
              .child = ui::Text::create({.data = texts.tr("smartdns_bind_button")})})}));
    children.push_back(gap(12));
    children.push_back(switchRow(TvConsolesPage::autoBindSwitchKey(), texts.tr("smartdns_auto_wifi_title"),
                                 texts.tr("smartdns_auto_wifi_subtitle"), _autoBind, [weak](bool value) {
                                   if (auto s = weak.lock()) s->setAutoBind(value);
                                 }));
    return card(std::move(children));
  }

  // The switch is drawn from `_proxyRunning`, which proxyTask sets only once the service has
  // answered. Its value therefore does not change at the press, and a start that returns false
  // leaves it off.
  ui::WidgetPtr proxyCard(const toolkit::l10n::Localizations& texts) {
    std::weak_ptr<TvConsolesPageState> weak = self();
    ui::WidgetList children{
        cardTitle(kGamepadIcon, texts.tr("lan_proxy_section_title")),
        gap(8),
        text(texts.tr("lan_proxy_section_description"), KorvelPalette::muted, 13),
        gap(12),
        switchRow(TvConsolesPage::proxySwitchKey(), texts.tr("lan_proxy_toggle_title"),
                  texts.tr("lan_proxy_toggle_subtitle"), _proxyRunning,
                  [weak](bool value) {
                    if (auto s = weak.lock()) s->setProxy(value);
                  }),
        gap(8),
    };
    // Both branches use the same key, so the row can be found either way; only a real address gets
    // a copy action.
    if (_proxyAddress) {
      children.push_back(addressRow(TvConsolesPage::kProxyLabel, *_proxyAddress, TvConsolesPage::proxyRowKey()));
    } else {
      // No address devices could reach: say so rather than show one that would not work.
      children.push_back(detail::AddressRow::create({.key = TvConsolesPage::proxyRowKey(),
                                                     .label = TvConsolesPage::kProxyLabel,
                                                     .value = texts.tr("lan_proxy_no_address")}));
    }
    children.push_back(gap(12));
    children.push_back(text(texts.tr("lan_proxy_instructions"), KorvelPalette::muted, 13));
    return card(std::move(children));
  }

  ui::WidgetPtr addressRow(std::string label, std::string value, ui::KeyRef key = nullptr) {
    std::weak_ptr<TvConsolesPageState> weak = self();
    // The value is copied into the row, not moved, because the callback captures it just after.
    // The button thus copies the text its row was built with, even if the state has changed since.
    return detail::AddressRow::create({.key = std::move(key),
                                       .label = std::move(label),
                                       .value = value,
                                       .onCopy = [weak, value] {
                                         if (auto s = weak.lock()) s->copy(value);
                                       }});
  }

  void copy(const std::string& value) {
    // The context is needed for both the clipboard and the messenger, so nothing can be done once
    // the page is gone. With no messenger above the page the value is still copied and only the
    // notice is left out.
    if (!mounted()) return;
    ui::clipboardOf(ui::WidgetsBinding::of(context())).setText(value);
    if (auto* messenger = ui::SnackBarMessenger::maybeOf(context())) {
      messenger->showSnackBar(
          {.content = ui::Text::create({.data = ui::Localizations::of(context()).tr("copied_to_clipboard")})})
          .ignore();
    }
  }

  // `quiet` marks binds that did not come from the button: the one after loading and the one from
  // turning auto-bind on. A quiet bind leaves the earlier message on screen until its own result
  // replaces it; a pressed one clears it first. Both show their result in the end.
  void bind(bool quiet) {
    if (_binding) return;
    setState([&] {
      // Set before the task starts, so that another call made during the wait returns at the check
      // above.
      _binding = true;
      if (!quiet) _message.reset();
    });
    bindTask(self()).ignore();
  }

  // The switch moves at once and the saving runs on its own. Turning it on binds right away, even
  // when an address is already known; turning it off leaves the stored address as it is.
  void setAutoBind(bool value) {
    setState([&] { _autoBind = value; });
    saveBool(TvConsolesPage::kAutoBindKey, value).ignore();
    tvConsolesBackend().recordSetting("smartdns_auto_wifi", value);
    if (value) bind(true);
  }

  void setProxy(bool on) { proxyTask(self(), on).ignore(); }

  // Needs no state, so the write does not depend on the page staying open. The key is taken by
  // value because a reference could dangle once the coroutine suspends.
  static Task<> saveBool(std::string key, bool value) {
    try {
      std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
      co_await prefs->setBool(std::move(key), value);
    } catch (...) {
      // The switch shows the choice; it is only not kept for the next visit.
    }
  }

  // Collects the stored values in locals and applies them in a single setState after the waits. A
  // switch value that was never stored counts as off.
  static Task<> loadTask(std::shared_ptr<TvConsolesPageState> self) {
    bool autoBind = false;
    std::optional<std::string> boundIp;
    try {
      std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
      autoBind = prefs->getBool(TvConsolesPage::kAutoBindKey).value_or(false);
      boundIp = prefs->getString(TvConsolesPage::kBoundIpKey);
    } catch (...) {
      // Without preferences the page starts with nothing remembered.
    }
    // Awaited before proxyAddress() is read again below, so the row shows the address as it stands
    // after detection.
    co_await LanProxyHotspotService::detectLanIp();
    if (!self->mounted()) co_return;
    self->setState([&] {
      self->_autoBind = autoBind;
      self->_boundIp = boundIp;
      self->_proxyRunning = LanProxyHotspotService::isRunning();
      self->_proxyAddress = LanProxyHotspotService::proxyAddress();
    });
    // A remembered address is enough to skip the automatic bind, so opening the page again does
    // not repeat it. bindTask stores only non-empty addresses, which is why testing for presence
    // suffices here.
    if (autoBind && !boundIp) self->bind(true);
  }

  // Turns the backend's answer into a message, an optional address and the end of `_binding`, all
  // applied in one setState so that the button and the message change together.
  static Task<> bindTask(std::shared_ptr<TvConsolesPageState> self) {
    DataOrFailure<json::Json> result = co_await tvConsolesBackend().bind();
    if (!self->mounted()) co_return;
    // The texts are looked up and the message is built before the next wait, since the page may be
    // closed after it.
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(self->context());
    std::string message;
    bool success = result.isSuccess();
    std::string address;
    if (success) {
      // A success without data is read as an empty object. If no address comes out, the success
      // message still appears and `_boundIp` keeps its earlier value.
      address = smartDnsBoundAddress(result.data().value_or(json::Json::object()));
      message = texts.tr("smartdns_bind_success");
    } else {
      // A failure with no message, or with an empty one, falls back to the general error text, so
      // the user does not see a blank line.
      message = result.message().value_or("");
      if (message.empty()) message = texts.tr("unexpected_error");
    }
    if (!address.empty()) {
      try {
        std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
        prefs->setString(TvConsolesPage::kBoundIpKey, address).ignore();
      } catch (...) {
        // Shown now; remembered next time it binds.
      }
      // Waiting for the preferences gave the page another chance to close.
      if (!self->mounted()) co_return;
    }
    self->setState([&] {
      if (!address.empty()) self->_boundIp = address;
      self->_message = message;
      self->_messageIsSuccess = success;
      self->_binding = false;
    });
  }

  static Task<> proxyTask(std::shared_ptr<TvConsolesPageState> self, bool on) {
    // Stays false when turning off and takes the answer of start() when turning on. The event and
    // the switch thus tell what happened, not what was asked: asking for on with a start that
    // returns false records false.
    bool running = false;
    if (on) {
      running = co_await LanProxyHotspotService::start();
    } else {
      co_await LanProxyHotspotService::stop();
    }
    // Recorded before the mounted() check, so leaving the page during the wait does not lose the
    // event.
    tvConsolesBackend().recordSetting("lan_proxy_hotspot", running);
    if (!self->mounted()) co_return;
    self->setState([&] {
      self->_proxyRunning = running;
      self->_proxyAddress = LanProxyHotspotService::proxyAddress();
    });
  }

  // True from bind() until bindTask applies its result.
  bool _binding = false;
  bool _autoBind = false;
  // Loaded from the preferences or set by a bind; while empty, its line is left out of the card.
  std::optional<std::string> _boundIp;
  std::optional<std::string> _message;
  // Set together with `_message` and read only while there is one, so the initial value does not
  // show.
  bool _messageIsSuccess = true;
  bool _proxyRunning = false;
  std::optional<std::string> _proxyAddress;
};

}  // namespace

// The keys are built from fixed strings that must differ from one another, or a lookup would find
// two parts of the page.
ui::KeyRef TvConsolesPage::bindButtonKey() { return ui::ValueKey<std::string>::make("smartdns_bind_button"); }
ui::KeyRef TvConsolesPage::autoBindSwitchKey() { return ui::ValueKey<std::string>::make("smartdns_auto_wifi_title"); }
ui::KeyRef TvConsolesPage::proxySwitchKey() { return ui::ValueKey<std::string>::make("lan_proxy_toggle_title"); }
ui::KeyRef TvConsolesPage::proxyRowKey() { return ui::ValueKey<std::string>::make("lan_proxy_address_row"); }
ui::KeyRef TvConsolesPage::messageKey() { return ui::ValueKey<std::string>::make("smartdns_message"); }

std::shared_ptr<ui::StateBase> TvConsolesPage::createState() const { return std::make_shared<TvConsolesPageState>(); }

}  // namespace korvel::app
