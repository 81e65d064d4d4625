/*
 * Runs a connection check from a widget's state and draws its progress and result. initState
 * starts the coroutine _run, which resets the fields, hands the probes to ConnectionCheck::run and
 * records each step's result in _steps; when the check ends, it builds the support report and
 * stores it with the result. build draws from those fields: the step rows, and below them either
 * the running line or _resultArea. A run number, weak pointers and mounted() checks keep late
 * callbacks away from a closed page or a newer run. The static functions at the end turn enum
 * values into translation keys, where an empty key means that nothing is shown.
 */
#include "app/pages/connection_check/connection_check_page.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/localization/catalog_names.h"
#include "app/services/api/client_identity.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;
using async::Task;

namespace {

constexpr ui::Color kPassedGreen{0xFF43C46B};
constexpr ui::Color kFailedRed{0xFFE5484D};
// The spinner, the icons and both dashes are all given this side, so a row's title does not shift
// when its result arrives.
constexpr double kMark = 20;

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Picks the sign in front of a step. A result wins over `running`, so finished steps show theirs
// while the others still spin; without a result, `running` decides between the spinner and a plain
// dash.
ui::WidgetPtr mark(std::optional<StepResult> result, bool running) {
  if (!result && running) {
    return ui::SizedBox::create({.width = kMark, .height = kMark, .child = PrimaryLoading::create({.side = kMark})});
  }
  // The run is over and this step never reported: a bare dash of 10 by 2, distinct from the
  // circled one that marks a skipped step.
  if (!result) {
    return ui::SizedBox::create(
        {.width = kMark,
         .height = kMark,
         .child = ui::Center::create({.child = ui::Container::create({.color = KorvelPalette::dimCaption, .width = 10, .height = 2})})});
  }
  switch (*result) {
    case StepResult::passed:
      return ui::Icon::create({.icon = ui::Icons::check, .size = kMark, .color = kPassedGreen});
    case StepResult::failed:
      return ui::Icon::create({.icon = ui::Icons::close, .size = kMark, .color = kFailedRed});
    // Leaves the switch to reach the circled dash below; the other two cases have returned.
    case StepResult::skipped:
      break;
  }
  // A grey dash in a grey circle.
  return ui::Container::create(
      {.alignment = ui::Alignment::center,
       .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = KorvelPalette::dimCaption, .width = 1.5}),
                                       .shape = ui::BoxShape::circle},
       .width = kMark,
       .height = kMark,
       .child = ui::Container::create({.color = KorvelPalette::dimCaption, .width = 8, .height = 2})});
}

ui::WidgetPtr text(std::string data, ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400,
                   ui::TextAlign align = ui::TextAlign::start, ui::KeyRef key = {}) {
  return ui::Text::create({.key = std::move(key),
                           .data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = align});
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

class ConnectionCheckPageState final : public ui::State<ConnectionCheckPage> {
 public:
  void initState() override {
    // The controller has to exist before the run, because the end of _run writes the report into
    // it.
    _reportText = std::make_shared<ui::TextEditingController>();
    _run(std::static_pointer_cast<ConnectionCheckPageState>(shared_from_this())).ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList body;
    ui::WidgetList rows;
    // Rows come from the fixed list of steps and not from _steps, so their order holds and a step
    // without a result has its row too.
    for (ConnectionCheckStep step : kConnectionCheckSteps) rows.push_back(_stepRow(texts, step));
    body.push_back(ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(rows)})}));
    body.push_back(gap(20));
    // A new run sets _running and empties _result in the same reset, and its end turns both round
    // in one setState, so an old verdict is not drawn beside a running check.
    if (_running) {
      body.push_back(text(texts.tr("connection_check_running"), KorvelPalette::muted, 14, ui::FontWeight::w400,
                          ui::TextAlign::center));
    } else if (_result) {
      _resultArea(texts, body);
    }
    // Expanded gives the scroll view the height left under the app bar, so a long report scrolls
    // while the bar stays in place.
    return PrimaryBackground::create(
        {.type = BgType::simple,
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("connection_check")})}),
                           ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                     {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                                      .child = ui::Column::create(
                                                          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(body)})})})}})});
  }

 private:
  using Self = std::shared_ptr<ConnectionCheckPageState>;

  // Carries one run from reset to result. It is static and takes the state by value, so the
  // coroutine owns the state across every co_await even when the page closes meanwhile. Being
  // alive is not being shown, hence the mounted() check before the last setState.
  static Task<> _run(Self self) {
    // Read only before the first co_await; keep it so, because the page may close or get another
    // widget while the check runs.
    const ConnectionCheckPageProps& p = self->widget().props;
    // Puts back what belongs to one run. _reportText keeps its old text until the next result,
    // which is not drawn while _result is empty.
    const auto reset = [&] {
      self->_running = true;
      self->_copied = false;
      self->_reportShown = false;
      self->_result.reset();
      self->_report.clear();
      self->_steps.clear();
    };
    // The first run starts while the page is being built: nothing to redraw yet.
    if (self->_runNumber == 0) {
      reset();
    } else {
      self->setState(reset);
    }
    // The step callback below holds the state weakly, so a check that keeps the callback does not
    // keep the page's state alive through it.
    const std::weak_ptr<ui::StateBase> weak = self->weak_from_this();
    // Incremented only after the test for 0 above, which tells the first run from a repeat. The
    // first run gets 1 and a repeat gets 2; a step callback of run 1 that arrives then compares 2
    // with its own 1 and returns.
    const int runNumber = ++self->_runNumber;
    ConnectionCheckRunOptions options{
        .expectedExitIps = p.expectedExitIps,
        .location = p.location,
        .locationChangeOffered = p.locationChangeOffered,
        .onStep =
            [weak, runNumber](ConnectionCheckStep step, StepResult result) {
              auto page = std::static_pointer_cast<ConnectionCheckPageState>(weak.lock());
              // Drops the report when the state is gone, when the page has closed or when a newer
              // run has begun. The null test must come first, since the other two read through
              // `page`.
              if (!page || !page->mounted() || page->_runNumber != runNumber) return;
              page->setState([&] { page->_steps[step] = result; });
            },
        .readConnectResult = p.readConnectResult,
        .relayEnabled = p.relayEnabled,
        .draxoOffered = p.draxoOffered,
        .usingDraxo = p.usingDraxo,
        .vpnSelected = p.vpnSelected,
    };
    const async::Future<ConnectionCheckResult> checking =
        ConnectionCheck::run(false, p.probes, p.protocol, p.serviceId, std::move(options));
    const ConnectionCheckResult result = co_await checking;
    // Stays "unknown" when the detection throws, so the report can be built either way.
    std::string network = "unknown";
    try {
      const async::Future<std::string> detecting = VpnDiagnostics::detectNetworkType();
      network = co_await detecting;
    } catch (...) {
      // The network type is only a line of the report.
    }
    // Stays empty when the read fails; the run goes on to the report all the same.
    std::string channel;
    try {
      const async::Future<std::string> reading = ConnectionCheck::installChannel();
      channel = co_await reading;
    } catch (...) {
    }
    std::string report = buildSupportReport(result, ClientIdentity::version(), channel, network);
    // Stands before the mounted() check, so the event is raised for a finished check even when its
    // page has closed. The try covers a throw from the call itself, and ignore() leaves its future
    // unawaited.
    try {
      ConnectionEvents::connectionCheckCompleted(result, network).ignore();
    } catch (...) {
    }
    // The user may have closed the page during the awaits above; the result is then dropped
    // without touching the widgets.
    if (!self->mounted() || self->_runNumber != runNumber) co_return;
    self->setState([&] {
      self->_running = false;
      self->_result = result;
      // `report` is moved from here, so the controller on the next line has to be filled from
      // _report.
      self->_report = std::move(report);
      self->_reportText->setText(self->_report);
    });
  }

  // Puts the whole report on the clipboard, whether it is unfolded or not, and marks it as copied,
  // which changes the button's label until the next run resets the flag. Does nothing while the
  // report is empty, as it is during a run.
  void _copy() {
    if (_report.empty()) return;
    ui::clipboardOf(ui::WidgetsBinding::of(context())).setText(_report);
    if (!mounted()) return;
    setState([&] { _copied = true; });
  }

  // Closes the page, then runs the action.
  void _closeThen(std::function<void()> action) {
    // With no navigator around the page nothing is popped and the action still runs. `action` is
    // this call's own copy, so it does not depend on the widget that the pop removes.
    if (ui::NavigatorState* navigator = ui::Navigator::maybeOf(context())) navigator->pop();
    if (action) action();
  }

  ui::WidgetPtr _stepRow(const toolkit::l10n::Localizations& texts, ConnectionCheckStep step) const {
    // Looks the step up without inserting: a missing entry means "no result yet" and must not turn
    // into some StepResult.
    const auto found = _steps.find(step);
    const std::optional<StepResult> result = found == _steps.end() ? std::nullopt : std::optional(found->second);
    // An empty optional compares unequal to skipped, so a step that is still waiting keeps its
    // white title and gets no "not checked" note.
    const bool skipped = result == StepResult::skipped;
    ui::WidgetList children{mark(result, _running), ui::SizedBox::create({.width = 12}),
                            ui::Expanded::create({.child = text(texts.tr(ConnectionCheckPage::stepTitleKey(step)),
                                                                skipped ? KorvelPalette::dimCaption : KorvelPalette::white, 15)})};
    if (skipped) children.push_back(text(texts.tr("connection_check_not_checked"), KorvelPalette::dimCaption, 12));
    return ui::KeyedSubtree::create(
        {.key = keyOf(std::string(ConnectionCheckPage::kStepKeyPrefix) + std::string(toString(step))),
         .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.vertical = 10}),
                                       .child = ui::Row::create({.children = std::move(children)})})});
  }

  // Appends the verdict, the advice, the exit line and the buttons to `body`, in the order they
  // appear on screen. It dereferences _result without a test, so call it only when _result is set,
  // as build does.
  void _resultArea(const toolkit::l10n::Localizations& texts, ui::WidgetList& body) {
    const ConnectionCheckResult& result = *_result;
    const ConnectionCheckAdvice advice = result.outcome.advice;
    body.push_back(text(texts.tr(ConnectionCheckPage::verdictKey(result.outcome.verdict)), KorvelPalette::white, 20,
                        ui::FontWeight::w700, ui::TextAlign::center));
    // The recovery text is shown for this verdict alone, while autofixHelps refuses on the same
    // key whatever the verdict.
    if (result.outcome.verdict == ConnectionVerdict::tunnelNotUp) {
      if (const std::optional<std::string> key = result.facts.localRecoveryKey()) {
        body.push_back(gap(10));
        body.push_back(text(texts.tr(*key), KorvelPalette::caption, 14, ui::FontWeight::w400, ui::TextAlign::center,
                            keyOf(ConnectionCheckPage::kLocalRecoveryKey)));
      }
    }
    // The key functions return "" and not null for "no text", so the first character is what gets
    // tested.
    if (const char* adviceKey = ConnectionCheckPage::adviceTextKey(advice); *adviceKey != '\0') {
      body.push_back(gap(10));
      body.push_back(text(texts.tr(adviceKey), KorvelPalette::muted, 14, ui::FontWeight::w400, ui::TextAlign::center));
    }
    if (!result.exitIp.empty()) {
      std::string exit = texts.tr("connection_check_exit_ip", {{"ip", result.exitIp}});
      // The country by its name; a code that names no country (the trace's "XX") is left out.
      if (const std::optional<std::string> country = countryNameForCode(result.exitCountry, texts.languageCode())) {
        // For example, the code "NL" in English makes the line end in " (Netherlands)".
        exit += " (" + *country + ")";
      }
      body.push_back(gap(10));
      body.push_back(text(std::move(exit), KorvelPalette::dimCaption, 13, ui::FontWeight::w400, ui::TextAlign::center));
    }
    const ConnectionCheckPageProps& p = widget().props;
    // The button callbacks outlive this call, so each locks the weak pointer when pressed and does
    // nothing if the state is gone by then.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const auto page = [weak] { return std::static_pointer_cast<ConnectionCheckPageState>(weak.lock()); };
    body.push_back(gap(20));
    // Needs both: a trouble-shooter handed in by the opener and a result it may help with.
    if (p.onAutofix && ConnectionCheckPage::autofixHelps(result)) {
      body.push_back(_centred(PrimaryTextButton::create({.key = keyOf(ConnectionCheckPage::kAutofixKey),
                                                         .label = texts.tr("autofix_fix_automatically"),
                                                         .onPressed = [page] {
                                                           if (auto self = page()) self->_closeThen(self->widget().props.onAutofix);
                                                         }})));
      body.push_back(gap(12));
    }
    // An advice can have a text without an action, such as contactSupport; then the text above
    // stands alone and no button follows.
    if (const char* actionKey = ConnectionCheckPage::adviceActionKey(advice); *actionKey != '\0' && p.onAdvice) {
      body.push_back(_centred(PrimaryTextButton::create(
          {.key = keyOf(std::string(ConnectionCheckPage::kAdviceKeyPrefix) + std::string(toString(advice))),
           .label = texts.tr(actionKey),
           .onPressed = [page, advice] {
             if (auto self = page()) {
               // The callback is copied out of the widget before _closeThen pops the page, so the
               // inner lambda needs neither the state nor its widget.
               std::function<void(ConnectionCheckAdvice)> apply = self->widget().props.onAdvice;
               self->_closeThen([apply, advice] { apply(advice); });
             }
           }})));
      body.push_back(gap(12));
    }
    body.push_back(_centred(TriplyTextButton::create({.key = keyOf(ConnectionCheckPage::kSendToSupportKey),
                                                      .label = texts.tr("connection_check_send_to_support"),
                                                      .onPressed = [page] {
                                                        auto self = page();
                                                        if (!self) return;
                                                        std::function<void(std::string)> send = self->widget().props.onSendToSupport;
                                                        // Copied before the page closes, since the lambda
                                                        // runs after the pop. The report goes along whole
                                                        // even when it is folded away.
                                                        std::string report = self->_report;
                                                        self->_closeThen([send, report] {
                                                          if (send) send(report);
                                                        });
                                                      }})));
    body.push_back(_centred(SecondaryTextButton::create(
        {.key = keyOf(ConnectionCheckPage::kCopyKey),
         .label = texts.tr(_copied ? "connection_check_copied" : "connection_check_copy"),
         .onPressed = [page] {
           if (auto self = page()) self->_copy();
         }})));
    body.push_back(_centred(SecondaryTextButton::create({.key = keyOf(ConnectionCheckPage::kRepeatKey),
                                                         .label = texts.tr("connection_check_repeat"),
                                                         .onPressed = [page] {
                                                           // _run sets _running before it first waits, so a
                                                           // second press that arrives before the button is
                                                           // redrawn starts no second check.
                                                           if (auto self = page(); self && !self->_running) {
                                                             _run(self).ignore();
                                                           }
                                                         }})));
    body.push_back(_centred(SecondaryTextButton::create(
        {.key = keyOf(ConnectionCheckPage::kReportToggleKey),
         .label = texts.tr(_reportShown ? "connection_check_hide_report" : "connection_check_show_report"),
         .onPressed = [page] {
           if (auto self = page()) self->setState([&] { self->_reportShown = !self->_reportShown; });
         }})));
    // Whatever is appended below this line shows only while the report is unfolded; anything meant
    // to be seen after every run belongs above it.
    if (!_reportShown) return;
    body.push_back(gap(16));
    // The field cannot be edited and runs left to right also in a right-to-left language. It grows
    // with its text from 1 line up to 64.
    body.push_back(ui::Container::create(
        {.padding = ui::EdgeInsets::all(12),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(8)},
         .child = ui::EditableText::create({.key = keyOf(ConnectionCheckPage::kReportKey),
                                            .controller = _reportText,
                                            .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 11},
                                            .textDirection = ui::TextDirection::ltr,
                                            .minLines = 1,
                                            .maxLines = 64,
                                            .readOnly = true})}));
  }

  static ui::WidgetPtr _centred(ui::WidgetPtr child) { return ui::Center::create({.child = std::move(child)}); }

  // Results of the current run only; a step without an entry has not reported.
  std::map<ConnectionCheckStep, StepResult> _steps;
  bool _running = false;
  // Empty from the start of a run until its end; build uses it to decide whether there is a result
  // area.
  std::optional<ConnectionCheckResult> _result;
  std::string _report;
  bool _copied = false;
  bool _reportShown = false;
  // A newer run makes the older one's late step reports and result go unseen.
  int _runNumber = 0;
  // Created once in initState and shared with the text field, so folding the report away and
  // unfolding it again keeps the text.
  std::shared_ptr<ui::TextEditingController> _reportText;
};

}  // namespace

std::shared_ptr<ui::StateBase> ConnectionCheckPage::createState() const {
  return std::make_shared<ConnectionCheckPageState>();
}

async::Future<std::any> ConnectionCheckPage::open(ui::NavigatorState& navigator, ConnectionCheckPageProps props) {
  // The returned future is that of the pushed route, so an opener can wait for the page to close.
  return navigator.push(MyNavigator::rightRoute(kRouteName, ConnectionCheckPage::create(std::move(props))));
}

const char* ConnectionCheckPage::stepTitleKey(ConnectionCheckStep step) {
  // Every step is listed and there is no default, so a compiler that warns about switches can
  // point to a newly added one. The return after the switch covers values outside the enum.
  switch (step) {
    case ConnectionCheckStep::withoutVpn: return "connection_check_step_without_vpn";
    case ConnectionCheckStep::tunnel: return "connection_check_step_tunnel";
    case ConnectionCheckStep::dns: return "connection_check_step_dns";
    case ConnectionCheckStep::egress: return "connection_check_step_egress";
  }
  return "connection_check_step_without_vpn";
}

const char* ConnectionCheckPage::verdictKey(ConnectionVerdict verdict) {
  switch (verdict) {
    case ConnectionVerdict::working: return "connection_check_verdict_working";
    case ConnectionVerdict::noDeviceInternet: return "connection_check_verdict_no_device_internet";
    case ConnectionVerdict::networkRestricted: return "connection_check_verdict_network_restricted";
    // The tunnel did not come up for this check; the home screen's text for a recovery that
    // failed after the VPN had been up is another situation with its own words.
    case ConnectionVerdict::tunnelNotUp: return "connection_check_verdict_tunnel_failed";
    case ConnectionVerdict::dnsBlocked: return "connection_check_verdict_dns_blocked";
    case ConnectionVerdict::noEgress: return "connection_check_verdict_no_egress";
    case ConnectionVerdict::trafficBypassesVpn: return "connection_check_verdict_traffic_bypasses_vpn";
    case ConnectionVerdict::splitSendsOthersDirect: return "connection_check_verdict_split_others_direct";
    case ConnectionVerdict::inconclusive: return "connection_check_verdict_inconclusive";
    case ConnectionVerdict::tunnelAdapterNotReady: return "connection_check_verdict_adapter_not_ready";
    case ConnectionVerdict::noVpnSelected: return "connection_check_verdict_no_vpn_selected";
  }
  // A value outside the enum reads as inconclusive, which claims neither a working nor a broken
  // connection.
  return "connection_check_verdict_inconclusive";
}

const char* ConnectionCheckPage::adviceTextKey(ConnectionCheckAdvice advice) {
  switch (advice) {
    // The empty key makes _resultArea leave out the advice line together with the gap above it.
    case ConnectionCheckAdvice::none: return "";
    case ConnectionCheckAdvice::checkDeviceNetwork: return "connection_check_advice_check_device_network";
    case ConnectionCheckAdvice::connect: return "connection_check_advice_connect";
    case ConnectionCheckAdvice::switchToDraxo: return "connection_check_advice_switch_to_draxo";
    case ConnectionCheckAdvice::changeLocation: return "connection_check_advice_change_location";
    case ConnectionCheckAdvice::contactSupport: return "connection_check_advice_contact_support";
    case ConnectionCheckAdvice::reconnect: return "connection_check_advice_reconnect";
    case ConnectionCheckAdvice::fixSplitTunneling: return "connection_check_advice_fix_split";
    case ConnectionCheckAdvice::chooseVpn: return "connection_check_advice_choose_vpn";
  }
  return "";
}

const char* ConnectionCheckPage::adviceActionKey(ConnectionCheckAdvice advice) {
  switch (advice) {
    case ConnectionCheckAdvice::switchToDraxo: return "connection_check_action_switch_to_draxo";
    case ConnectionCheckAdvice::changeLocation: return "connection_check_action_change_location";
    case ConnectionCheckAdvice::reconnect: return "connection_check_action_reconnect";
    case ConnectionCheckAdvice::fixSplitTunneling: return "connection_check_action_fix_split";
    case ConnectionCheckAdvice::chooseVpn: return "connection_check_action_choose_vpn";
    // These have nothing for a button to apply, so they fall to the empty key. Three of them still
    // have a text in adviceTextKey; only `none` has neither.
    case ConnectionCheckAdvice::none:
    case ConnectionCheckAdvice::checkDeviceNetwork:
    case ConnectionCheckAdvice::connect:
    case ConnectionCheckAdvice::contactSupport:
      break;
  }
  return "";
}

// A result that names a local recovery is refused first, before its verdict counts. For example,
// tunnelNotUp after a failed connect gives true without a recovery key and false with one.
bool ConnectionCheckPage::autofixHelps(const ConnectionCheckResult& result) {
  if (result.facts.localRecoveryKey()) return false;
  switch (result.outcome.verdict) {
    case ConnectionVerdict::noEgress:
    case ConnectionVerdict::dnsBlocked:
    case ConnectionVerdict::trafficBypassesVpn:
    case ConnectionVerdict::networkRestricted:
      return true;
    case ConnectionVerdict::tunnelNotUp:
      // The tunnel being down is not enough by itself: the facts must also say that connecting
      // failed.
      return result.facts.connectFailed();
    // A verdict added to the enum lands here and gets no trouble-shooter button until it is listed
    // above.
    default:
      return false;
  }
}

}  // namespace korvel::app
