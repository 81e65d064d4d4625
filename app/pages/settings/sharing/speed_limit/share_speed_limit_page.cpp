/*
 * Shows and edits the limits of one share on one service, for the guests as a whole and for each
 * device. The state starts a load when it is created, and the answer lands in _data or _error,
 * from which the list is built. Editors get a save callback from saver; it runs saveTask, which
 * sends the limit, reports the outcome to analytics and puts the returned limits into _data.
 * Requests can outlast the page, so the coroutines hold it weakly and check that it is still
 * mounted before they change its state.
 */
#include "app/pages/settings/sharing/speed_limit/share_speed_limit_page.h"

#include <any>
#include <utility>

#include "app/models/share_speed_limit.h"
#include "app/pages/settings/sharing/elements/sharing_elements.h"
#include "app/services/api/my_api.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/speed_limits/share_speed_limit_calls.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/refresh_list_page.h"
#include "app/widgets/sharing/speed_limit_views.h"
#include "app/widgets/speed_limit/speed_limit_editor.h"
#include "app/widgets/speed_limit/speed_limit_texts.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;
using Texts = toolkit::l10n::Localizations;

// Works backwards from the text the user would see, since a failure carries no code here. The
// translations are looked up at the time of the call, so a text made in another language matches
// none of them and counts as "request_failed".
std::string speedLimitErrorCode(const std::optional<std::string>& failure) {
  if (!failure) return "unknown";
  if (*failure == MyAPI::tr("speed_limit_unavailable")) return "speed_limit_unavailable";
  if (*failure == MyAPI::tr("speed_limit_share_gone")) return "not_found";
  if (*failure == MyAPI::tr("speed_limit_invalid")) return "invalid";
  return "request_failed";
}

namespace {

// Sets the page's own texts in the same font as the shared sharing elements, whose helper is local
// to its source file and cannot be called from here.
ui::TextStyle textStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// The switch names every state it handles and has no default label, so a compiler with switch
// warnings on can point here when a state is added. Pending, none and a value outside the list all
// fall through to the neutral blue.
ui::Color stateColor(SpeedLimitState state) {
  switch (state) {
    case SpeedLimitState::applied:
      return sharing_colors::green;
    case SpeedLimitState::unsupported:
      return sharing_colors::amber;
    case SpeedLimitState::failed:
      return sharing_colors::red;
    case SpeedLimitState::pending:
    case SpeedLimitState::none:
      break;
  }
  return sharing_colors::mutedBlue;
}

// Closures and coroutines made here hold the Weak form, so a running request or an open sheet does
// not keep a closed page alive. They lock it to a Self just for the moment they use it.
class ShareSpeedLimitPageState final : public ui::State<ShareSpeedLimitPage> {
 public:
  using Weak = std::weak_ptr<ShareSpeedLimitPageState>;
  using Self = std::shared_ptr<ShareSpeedLimitPageState>;

  // Runs once for each opening of the page, so the event counts openings and not refreshes. The
  // future is dropped because the result arrives through setState in loadTask, not through a
  // return value.
  void initState() override {
    AppActionEvents::send("speed_limit_opened", {{"scope", "share_guest"},
                                                 {"surface", "app"},
                                                 {"share_id", widget().props.share.id},
                                                 {"service_id", widget().props.serviceId}});
    load().ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const Texts& texts = ui::Localizations::of(context);
    Weak weak = self();
    return buildRefreshListPage(context, {.pageKey = ShareSpeedLimitPage::kPageKey,
                                          .backKey = "share-speed-limit-back",
                                          .listKey = "share-speed-limit-list",
                                          .title = texts.tr("speed_limit_title"),
                                          .onRefresh = [weak]() -> Future<void> {
                                            // A page that is gone answers with a future that is
                                            // already complete, so whoever waits for the refresh
                                            // is released at once.
                                            Self me = weak.lock();
                                            if (!me || !me->mounted()) return toolkit::async::makeReadyFuture();
                                            return me->load();
                                          },
                                          .children = _body(texts)});
  }

  // Serves both the first load and pull to refresh. It does not set _loading again, so a refresh
  // leaves the current limits on screen until the new answer comes.
  Future<void> load() { return loadTask(self(), widget().props.share.id, widget().props.serviceId).future(); }

 private:
  // shared_from_this returns the base type, hence the cast. It needs an owning shared_ptr, so it
  // must not be called from a constructor.
  Self self() { return std::static_pointer_cast<ShareSpeedLimitPageState>(shared_from_this()); }

  // Treats a destroyed state and one that is merely unmounted alike, since neither may get a
  // setState. The returned strong pointer also keeps the state alive while the caller works with
  // it.
  static Self shown(const Weak& weak) {
    Self me = weak.lock();
    return me && me->mounted() ? me : nullptr;
  }

  // Static and with parameters by value on purpose: the coroutine frame then owns all it needs
  // while it waits, where a member coroutine would hold a bare this that could dangle once the
  // page closes.
  static Task<> loadTask(Weak weak, std::int64_t shareId, std::string serviceId) {
    Task<DataOrFailure<ShareSpeedLimit>> asking = getShareSpeedLimit({.shareId = shareId, .serviceId = serviceId});
    DataOrFailure<ShareSpeedLimit> answer = co_await asking;
    Self me = shown(weak);
    if (!me) co_return;
    me->setState([&] {
      me->_loading = false;
      // A failure leaves _data alone, so limits loaded earlier stay visible after a refresh that
      // fails. A success without data takes the failure branch too; if it has no message, _error
      // stays empty and _body falls back to its own text.
      if (answer.isSuccess() && answer.data()) {
        me->_data = *answer.data();
        me->_error.reset();
      } else {
        me->_error = answer.message();
      }
    });
  }

  // Gives the editor its answer: no value means saved, a text is the failure to show. Without a
  // deviceId the limit goes to the guests as a whole, with one to that device.
  static Task<std::optional<std::string>> saveTask(Weak weak, std::int64_t shareId, std::string serviceId, SpeedLimit limit,
                                                   std::optional<std::string> deviceId) {
    Task<DataOrFailure<ShareSpeedLimit>> putting =
        putShareSpeedLimit({.shareId = shareId, .limit = limit, .deviceId = deviceId, .serviceId = serviceId});
    DataOrFailure<ShareSpeedLimit> answer = co_await putting;
    // Built and sent before the page is looked up, so a save is reported even when the user has
    // left in the meantime. The error entry exists just for failures.
    json::Json props = {{"scope", deviceId ? "share_device" : "share_guest"},
                        {"mode", std::string(speedLimitModeName(limit.mode))},
                        {"ok", answer.isSuccess()},
                        {"share_id", shareId},
                        {"service_id", serviceId}};
    if (!answer.isSuccess()) props["error"] = speedLimitErrorCode(answer.message());
    AppActionEvents::send("speed_limit_submitted", props);
    // A failure without a message still needs a text, because an empty optional would tell the
    // editor that the save worked. Such a failure is reported as "unknown" and shown as the
    // translated "unexpected_error".
    if (!answer.isSuccess()) co_return answer.message().value_or(MyAPI::tr("unexpected_error"));
    // The answer replaces the whole set of limits, not just the edited one, so the device cards
    // also follow a change of the guests' limit. A success without data counts as saved but leaves
    // the old limits on screen.
    if (Self me = shown(weak); me && answer.data()) {
      me->setState([&] {
        me->_data = *answer.data();
        // Counted for device saves alone: it renews the keys of the device cards, while the guest
        // editor keeps its key and place.
        if (deviceId) ++me->_revision;
      });
    }
    co_return std::nullopt;
  }

  // Copies the ids into the callback instead of reading them at save time, so a save can still be
  // sent after the page is gone; just the update of the page is then skipped.
  std::function<Future<std::optional<std::string>>(SpeedLimit)> saver(std::optional<std::string> deviceId) {
    Weak weak = self();
    const std::int64_t shareId = widget().props.share.id;
    const std::string serviceId = widget().props.serviceId;
    return [weak, shareId, serviceId, deviceId](SpeedLimit limit) {
      return saveTask(weak, shareId, serviceId, limit, deviceId).future();
    };
  }

  // The re-create action: none without the opener's; closes the sheet when given one.
  std::function<void()> recreate(ui::NavigatorState* sheet) {
    if (!widget().props.onRecreate) return {};
    // Copied out of the props so that the returned action does not depend on this state, which may
    // be gone by the time it runs.
    std::function<void()> onRecreate = widget().props.onRecreate;
    const std::string serviceId = widget().props.serviceId;
    return [onRecreate, serviceId, sheet] {
      AppActionEvents::send("speed_limit_recreate_clicked", {{"service_id", serviceId}});
      // The sheet has to close first: pop removes the topmost route, so after onRecreate it could
      // take away a page that was just opened and leave the sheet behind.
      if (sheet != nullptr) sheet->pop();
      onRecreate();
    };
  }

  // Without the opener's action an empty onTap is passed on, so the hint can still explain the
  // state of the device. The sheet argument is null when the hint stands on the page itself.
  ui::WidgetPtr recreateHint(ui::NavigatorState* sheet) {
    return SpeedLimitRecreateHint::create({.key = sharingKey("speed-limit-recreate-hint"), .onTap = recreate(sheet)});
  }

  // With the label "Tablet" and the service "Oslo" this gives "Tablet · Oslo". With both empty it
  // gives just the translated name for an unnamed device, without a trailing dot.
  std::string deviceName(const Texts& texts, const ShareSpeedLimitDevice& device) const {
    std::string name = device.label.empty() ? texts.tr("speed_limit_device_unnamed") : device.label;
    if (!device.serviceName.empty()) name += " \u00B7 " + device.serviceName;
    return name;
  }

  // The fixed key is enough because _body shows at most one note, in place of the limits.
  ui::WidgetPtr note(std::string text, ui::Color color) { return noteBox(std::move(text), color, "speed-limit-note", 13); }

  // Yields one of three contents, tested in this order: the spinner before the first answer, a
  // note when there are no limits to edit, or the full list. The order matters, as _data is still
  // empty while the first load runs and would otherwise show as unavailable.
  ui::WidgetList _body(const Texts& texts) {
    if (_loading) {
      return {ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 48}),
                                   .child = ui::CircularProgressIndicator::create(
                                       {.key = sharingKey("speed-limit-loading"), .color = KorvelPalette::accent})})};
    }
    if (!_data || !_data->available) {
      // Red is kept for a load that failed with a message and left nothing to show. If the first
      // load fails with "No connection", that text appears in red; if it succeeds but available is
      // false, _error is empty and the translated "speed_limit_unavailable" appears in blue.
      const bool red = !_data && _error;
      return {vgap(12), note(_error.value_or(texts.tr("speed_limit_unavailable")), red ? sharing_colors::red : sharing_colors::mutedBlue)};
    }
    // The guest editor offers no inherit mode, because inheriting means taking the guests' limit,
    // which is the very value set here. Its constant key lets it keep its place when the page
    // rebuilds after a save or a refresh.
    ui::WidgetList blocks{vgap(12), _guestHeader(), vgap(12), SpeedLimitDraxoNote::create({}), vgap(8),
                          sectionTitle(texts.tr("speed_limit_guest_section")), hintText(texts.tr("speed_limit_guest_hint")),
                          SpeedLimitEditor::create({.key = sharingKey("speed-limit-guest-editor"),
                                                    .initial = _data->guest,
                                                    .modes = {SpeedLimitMode::unlimited, SpeedLimitMode::limit},
                                                    .save = saver(std::nullopt),
                                                    .keyPrefix = "speed-limit-guest"}),
                          vgap(8), sectionTitle(texts.tr("speed_limit_devices_title"))};
    if (_data->devices.empty()) {
      blocks.push_back(hintText(texts.tr("speed_limit_devices_empty"), "speed-limit-devices-empty"));
    }
    for (const ShareSpeedLimitDevice& device : _data->devices) blocks.push_back(_deviceCard(texts, device));
    return blocks;
  }

  // The service line is added only when the opener gave a name, so no blank line is left under the
  // address. Both lines are cut to one row each to keep the header's height steady.
  ui::WidgetPtr _guestHeader() {
    const ShareSpeedLimitPageProps& props = widget().props;
    ui::WidgetList lines{ui::Text::create({.data = props.share.granteeEmailMasked,
                                           .style = textStyle(16, KorvelPalette::white, ui::FontWeight::w700),
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis})};
    if (!props.serviceName.empty()) {
      lines.push_back(ui::Text::create({.key = sharingKey("speed-limit-vpn-name"),
                                        .data = props.serviceName,
                                        .style = textStyle(13, KorvelPalette::muted),
                                        .maxLines = 1,
                                        .overflow = ui::TextOverflow::ellipsis}));
    }
    // Expanded hands the column the width left beside the icon; without that bound a long address
    // could not be cut with an ellipsis.
    return ui::Row::create({.children = {ui::Icon::create({.icon = AppIcons::person, .size = 26, .color = KorvelPalette::caption}),
                                         ui::SizedBox::create({.width = 12}),
                                         ui::Expanded::create({.child = ui::Column::create(
                                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                    .children = std::move(lines)})})}});
  }

  // Dot and text take the same colour, and the text repeats the state in words, so the meaning
  // does not rest on colour alone. The device id in the key tells the rows of several devices
  // apart.
  ui::WidgetPtr _stateRow(const Texts& texts, const ShareSpeedLimitDevice& device) {
    const ui::Color color = stateColor(device.state);
    return ui::Row::create(
        {.children = {ui::Container::create({.decoration = ui::BoxDecoration{.color = color, .shape = ui::BoxShape::circle},
                                             .width = 7,
                                             .height = 7}),
                      ui::SizedBox::create({.width = 6}),
                      ui::Text::create({.key = sharingKey("speed-limit-device-state-" + device.deviceId),
                                        .data = speedLimitStateText(texts, device.state),
                                        .style = textStyle(12, color, ui::FontWeight::w600)})}});
  }

  // Shows two limits that can differ: the one set for the device, which may be to inherit, and
  // below it the effective download and upload values, present only when the answer includes them.
  ui::WidgetPtr _deviceCard(const Texts& texts, const ShareSpeedLimitDevice& device) {
    ui::WidgetList lines{ui::Text::create({.data = deviceName(texts, device),
                                           .style = textStyle(14.5, KorvelPalette::white, ui::FontWeight::w700),
                                           .maxLines = 1,
                                           .overflow = ui::TextOverflow::ellipsis}),
                         vgap(2),
                         ui::Text::create({.data = speedLimitSummary(texts, device.limit, texts.tr("speed_limit_mode_inherit_guest")),
                                           .style = textStyle(12.5, KorvelPalette::caption)})};
    if (device.effective) {
      lines.push_back(ui::Text::create(
          {.data = texts.tr("speed_limit_effective",
                            {{"value", speedLimitValueText(texts, device.effective->downloadKbps, device.effective->uploadKbps)}}),
           .style = textStyle(12, KorvelPalette::muted)}));
    }
    lines.push_back(vgap(4));
    lines.push_back(_stateRow(texts, device));
    if (device.state == SpeedLimitState::unsupported) {
      lines.push_back(vgap(6));
      // Null, because the card lies on the page and there is no sheet to close before the
      // re-creation starts.
      lines.push_back(recreateHint(nullptr));
    }
    Weak weak = self();
    // The parameter refers to an element of _data, which the next load or save replaces. The tap
    // comes later, so the callback must own a copy.
    const ShareSpeedLimitDevice shownDevice = device;
    // The revision in the key makes the framework treat the cards as new after a device save: for
    // the device "d1" the key goes from "0_d1" to "1_d1". The card inside keeps the stable key
    // "speed-limit-device-d1".
    return ui::Padding::create(
        {.key = sharingKey(std::to_string(_revision) + "_" + device.deviceId),
         .padding = ui::EdgeInsets::zero(),
         .child = pressable(
             {.onPressed = [weak, shownDevice] {
                if (Self me = shown(weak)) me->_editDevice(shownDevice);
              },
              .ringRadius = 16},
             sharingCard(
                 "speed-limit-device-" + device.deviceId,
                 {ui::Row::create(
                     {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                      .children = {ui::Icon::create({.icon = AppIcons::devices, .size = 24, .color = KorvelPalette::caption}),
                                   ui::SizedBox::create({.width = 12}),
                                   ui::Expanded::create({.child = ui::Column::create(
                                                             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                              .children = std::move(lines)})}),
                                   ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted})}})}))});
  }

  // Reports the opening with the scope "share_device", where initState uses "share_guest" for the
  // page. The sheet works on its own copy of the device, so a refresh of the page behind it does
  // not change the limit being edited.
  void _editDevice(const ShareSpeedLimitDevice& device) {
    const ShareSpeedLimitPageProps& props = widget().props;
    AppActionEvents::send("speed_limit_opened",
                          {{"scope", "share_device"}, {"surface", "app"}, {"share_id", props.share.id}, {"service_id", props.serviceId}});
    Weak weak = self();
    ui::showModalBottomSheet(
        context(),
        {.builder = [weak, device](ui::BuildContext& sheet) -> ui::WidgetPtr {
           // The builder can run again while the sheet is open, so it looks the page up each time
           // and gives an empty box once the state is gone.
           Self me = weak.lock();
           if (!me) return ui::SizedBox::create({});
           return me->_deviceSheet(sheet, device);
         },
         .isScrollControlled = true,
         .backgroundColor = KorvelPalette::darkSurface})
        .ignore();
  }

  // Looks everything up from the sheet's own context, so that the insets and the navigator are
  // those that apply to the sheet.
  ui::WidgetPtr _deviceSheet(ui::BuildContext& sheet, const ShareSpeedLimitDevice& device) {
    const Texts& texts = ui::Localizations::of(sheet);
    // Kept as a pointer for the re-creation hint, whose tap happens while the sheet is still open
    // and uses it to close the sheet.
    ui::NavigatorState* navigator = &ui::Navigator::of(sheet);
    ui::WidgetList children{sectionTitle(texts.tr("speed_limit_device_title")),
                            ui::Text::create({.data = deviceName(texts, device),
                                              .style = textStyle(14, KorvelPalette::white, ui::FontWeight::w600)}),
                            vgap(8)};
    if (device.state == SpeedLimitState::unsupported) {
      children.push_back(ui::Text::create({.data = speedLimitStateText(texts, device.state),
                                           .style = textStyle(12.5, sharing_colors::amber, ui::FontWeight::w600)}));
      children.push_back(vgap(4));
      children.push_back(recreateHint(navigator));
      children.push_back(vgap(8));
    }
    children.push_back(hintText(texts.tr("speed_limit_device_hint")));
    // Unlike the guest editor, this one also offers inherit, which returns the device to the
    // guests' limit. Passing the device id to saver is what directs the save to this device alone.
    children.push_back(SpeedLimitEditor::create({.key = sharingKey("speed-limit-device-editor"),
                                                 .initial = device.limit,
                                                 .modes = {SpeedLimitMode::inherit, SpeedLimitMode::unlimited, SpeedLimitMode::limit},
                                                 .inheritLabel = texts.tr("speed_limit_mode_inherit_guest"),
                                                 .save = saver(device.deviceId),
                                                 .keyPrefix = "speed-limit-device"}));
    children.push_back(vgap(10));
    children.push_back(SpeedLimitDraxoNote::create({}));
    // The bottom padding grows with the on-screen keyboard: with an inset of 300 it is 320, and
    // with the keyboard closed it is 20. The scroll view keeps the editor reachable when the
    // remaining height is too small for it.
    return ui::Padding::create(
        {.key = sharingKey("speed-limit-device-sheet"),
         .padding = ui::EdgeInsets::fromLTRB(20, 20, 20, 20 + ui::MediaQuery::viewInsetsOf(sheet).bottom),
         .child = ui::SingleChildScrollView::create(
             {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = std::move(children)})})});
  }

  // True until the first answer, good or bad, and never set again.
  bool _loading = true;
  // The message of the latest load if it failed; a successful load with data clears it. Failed
  // saves do not come here, as their text goes back to the editor.
  std::optional<std::string> _error;
  // The limits from the last successful load or save. Empty until one has brought data.
  std::optional<ShareSpeedLimit> _data;
  int _revision = 0;
};

}  // namespace

// make_shared is required and not just convenient, since self() relies on the state being owned by
// a shared_ptr.
std::shared_ptr<ui::StateBase> ShareSpeedLimitPage::createState() const { return std::make_shared<ShareSpeedLimitPageState>(); }

}  // namespace korvel::app
