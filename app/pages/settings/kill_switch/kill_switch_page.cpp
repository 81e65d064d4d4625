/*
 * Shows the kill switch setting as one switch and stores its changes. The page begins with a
 * spinner, reads the stored value once and then builds the tile. A toggle changes the shown value
 * first and stores it afterwards; a failed store turns the shown value back, and a stored "on"
 * also asks MyVPN to connect. Both coroutines own the state through a shared pointer and check
 * mounted() before they call setState.
 */
#include "app/pages/settings/kill_switch/kill_switch_page.h"

#include <string>

#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400,
                   ui::KeyRef k = nullptr) {
  return ui::Text::create({.key = std::move(k),
                           .data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

// _enabled is what the switch shows, which may run ahead of what is stored: toggle writes it
// before the store has answered.
class KillSwitchPageState final : public ui::State<KillSwitchPage> {
 public:
  // The state is passed as a shared pointer so that it outlives the await in load. Nothing waits
  // for the task.
  void initState() override { load(std::static_pointer_cast<KillSwitchPageState>(shared_from_this())).ignore(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The switch is not built until the stored value is known, so the default of _enabled is not
    // seen and no toggle can come before the load has finished.
    const ui::WidgetPtr body = _loading ? ui::Center::create({.child = ui::CircularProgressIndicator::create({})})
                                        : content(texts);
    // A tap on the page outside its controls clears the focus.
    return PrimaryBackground::create(
        {.child = ui::GestureDetector::create(
             {.onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
              .behavior = ui::HitTestBehavior::translucent,
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create(
                                    {.title = AppBarTitleText::create({.text = texts.tr("kill_switch_nav_title")})}),
                                ui::Expanded::create({.child = body})}})})});
  }

 private:
  ui::WidgetPtr content(const toolkit::l10n::Localizations& texts) {
    // The tile and the switch inside it both lead to toggle. The tile passes the opposite of
    // _enabled, read at the moment of the tap, while the switch passes the new value it was given.
    ui::WidgetPtr tile = ui::GestureDetector::create(
        {.key = key("kill-switch-tile"),
         .onTap = [this] { toggle(!_enabled); },
         .child = ui::Container::create(
             {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 10}),
              .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                              .border = ui::Border::all({.color = ui::Color(0x33FFFFFF)}),
                                              .borderRadius = ui::BorderRadius::circular(14)},
              .child = ui::Row::create(
                  {.children = {ui::Expanded::create({.child = ui::Text::create(
                                                          {.data = texts.tr("kill_switch_toggle_label"),
                                                           .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                                  .fontSize = 15,
                                                                                  .fontWeight = ui::FontWeight::w500}})}),
                                ui::SizedBox::create({.width = 12}),
                                ui::Switch::create({.key = key("kill-switch-toggle"),
                                                    .value = _enabled,
                                                    .onChanged = [this](bool v) { toggle(v); },
                                                    .activeColor = KorvelPalette::accent})}})})});
    return ui::SingleChildScrollView::create(
        {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {text(texts.tr("kill_switch_nav_title"), KorvelPalette::white, 22, ui::FontWeight::w600),
                           ui::SizedBox::create({.height = 12}),
                           text(texts.tr("kill_switch_description"), KorvelPalette::muted, 14),
                           ui::SizedBox::create({.height = 20}),
                           std::move(tile),
                           ui::SizedBox::create({.height = 16}),
                           text(texts.tr("kill_switch_no_block_note"), KorvelPalette::dimCaption, 13,
                                ui::FontWeight::w400, key("kill-switch-no-block-note"))}})});
  }

  static Task<> load(std::shared_ptr<KillSwitchPageState> self) {
    const bool enabled = co_await KillSwitchSettings::isEnabled();
    // The page may have closed while the setting was read, and setState is for a mounted state.
    if (!self->mounted()) co_return;
    self->setState([&] {
      self->_enabled = enabled;
      self->_loading = false;
    });
  }

  void toggle(bool value) {
    // Shown at once, without waiting for the store, so the switch follows the finger.
    setState([&] { _enabled = value; });
    store(std::static_pointer_cast<KillSwitchPageState>(shared_from_this()), value).ignore();
  }

  static Task<> store(std::shared_ptr<KillSwitchPageState> self, bool value) {
    const bool stored = co_await KillSwitchSettings::setEnabled(value);
    // This branch comes before the mounted() check: a change that was stored counts even if the
    // page has closed, so the event is sent and the connection is asked for all the same.
    if (stored) {
      AppActionEvents::setting("kill_switch", value);
      // Turning it off stops nothing: the tunnel stays as it is.
      if (value) MyVPN::connectForOnDemand().ignore();
      co_return;
    }
    if (!self->mounted()) co_return;
    // Undoes what toggle showed. Turning the switch on from off shows true and stores true; if
    // that fails, !true puts false back. No event is sent in that case.
    self->setState([&] { self->_enabled = !value; });
  }

  // True until load has answered; nothing sets it again.
  bool _loading = true;
  bool _enabled = false;
};

}  // namespace

// make_shared gives the state the shared owner that shared_from_this needs in initState and
// toggle.
std::shared_ptr<ui::StateBase> KillSwitchPage::createState() const { return std::make_shared<KillSwitchPageState>(); }

}  // namespace korvel::app
