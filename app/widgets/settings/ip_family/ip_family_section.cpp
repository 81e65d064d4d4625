/*
 * Drives the card from one state object whose fields `build` turns into widgets, while two
 * coroutines, `load` and `toggle`, change those fields through `setState`. `load` fills the
 * preference and arms a timer for itself on failure. `toggle` tests a flip locally, writes it,
 * then hands over to `confirmApplied`, which polls until the outcome is known. Both check
 * `mounted()` after each await, because the section can go while a request is out. Results that
 * were loaded or confirmed also land in a process-wide map, from which the next section for the
 * same service starts.
 */
#include "app/widgets/settings/ip_family/ip_family_section.h"

#include <map>
#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/settings/settings_colors.h"
#include "app/widgets/settings/settings_tiles.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/theme/colors.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/app_lifecycle_listener.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// These name the flipped family in `toggle` and `_pending`, and go out as the setting's name in
// `AppActionEvents::setting`, so a new spelling also changes what is reported there.
constexpr const char* kIpv4 = "ipv4";
constexpr const char* kIpv6 = "ipv6";

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

ui::TextStyle style(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The preference last loaded or confirmed per service, for every section of the process.
std::map<std::string, IpFamilyPreference>& lastKnownMap() {
  // Allocated once on first use and never freed, so no destructor runs at process exit while
  // something might still hold the reference.
  static auto* known = new std::map<std::string, IpFamilyPreference>();
  return *known;
}

// The local test of a wished change against what the server said it can do: the refusal's
// code, or none when the change may be sent.
std::optional<std::string> refusalOf(const IpFamilyPreference& known, bool ipv4, bool ipv6) {
  // The order decides which refusal is named. With IPv6 off and IPv4 being switched off, both
  // wishes are false and this answer wins, even if `ipv4DisableAvailable` is false too.
  if (!ipv4 && !ipv6) return "at_least_one_family_required";
  // IPv4 alone needs neither capability, so switching IPv6 off with IPv4 on passes whatever the
  // server offers. Past this line `ipv6` is true, which is why the last test needs to look at
  // `ipv6Available` only.
  if (ipv4 && !ipv6) return std::nullopt;
  if (!ipv4 && !known.ipv4DisableAvailable) return "ipv4_disable_unsupported";
  if (!known.ipv6Available) return "ipv6_not_available";
  return std::nullopt;
}

// Maps a code from `refusalOf` to its text key. A code added there needs a line here, or the user
// sees the general error.
std::string refusalKey(const std::string& code) {
  if (code == "at_least_one_family_required") return "ip_family_error_at_least_one_required";
  if (code == "ipv4_disable_unsupported") return "ip_family_error_ipv4_disable_unsupported";
  if (code == "ipv6_not_available") return "ip_family_error_ipv6_not_available";
  return "unexpected_error";
}

// `toggle` moves this from none to applying once the write succeeded, then to applied on
// confirmation or back to none when that fails. Applied stays on screen until the next change is
// sent.
enum class ApplyPhase { none, applying, applied };

// What the confirmation reads found.
struct Confirmation {
  // With both flags false the reads ran out or the section was unmounted; `latest` may still hold
  // the last successful read.
  bool matched = false;
  // The server stopped applying without the change taking effect.
  bool finishedWithoutApplying = false;
  std::optional<IpFamilyPreference> latest;
};

class IpFamilySectionState final : public ui::State<IpFamilySection> {
 public:
  void initState() override {
    // Kept so that later timers and delays run on the executor that was current when the section
    // started.
    _executor = async::Executor::current();
    // A remembered preference skips the loading indicator: the switches are usable at once while
    // the load below refreshes them.
    if (auto known = IpFamilySection::lastKnown(props().serviceId)) _preference = *known;
    _loading = !_preference;
    if (ui::WidgetsBinding* binding = bindingOfContext()) {
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      // The state owns the listener, so the callback holds only a weak pointer; a strong one would
      // form a cycle and keep both alive.
      _lifecycle = std::make_unique<ui::AppLifecycleListener>(*binding, ui::AppLifecycleCallbacks{.onResume = [weak] {
                                                                if (auto self = mountedSelf(weak)) self->resumed();
                                                              }});
    }
    load(self(), false).ignore();
  }

  void dispose() override {
    if (_lifecycle) _lifecycle->dispose();
    _lifecycle.reset();
    // An armed retry must not fire for a section that is gone. Requests already out are not
    // stopped here; their coroutines end at the next `mounted()` check.
    _retryTimer.cancel();
    ui::State<IpFamilySection>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Only the visible part goes. The state stays mounted with its retry timer and lifecycle
    // listener, so a later successful load brings the card back.
    if (props().shared && !_loading && _loadFailed && !_preference) {
      return ui::SizedBox::create({.key = key(IpFamilySection::kHiddenKey)});
    }
    ui::WidgetList children{header(texts)};
    if (_loading) {
      children.push_back(ui::SizedBox::create({.height = 16}));
      children.push_back(ui::Center::create({.child = ui::SizedBox::create(
                                                 {.key = key(IpFamilySection::kLoadingKey),
                                                  .width = 28,
                                                  .height = 28,
                                                  .child = ui::CircularProgressIndicator::create(
                                                      {.color = KorvelPalette::accent, .strokeWidth = 3})})}));
    } else {
      const IpFamilyPreference shown = shownPreference();
      // A pending change locks both switches, not just its own, because each write carries both
      // families and a second one would start from a preference about to change. Locking works by
      // passing an empty handler.
      const bool locked = _unavailable || _pending.has_value();
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      // The IPv4 tile is left out for a shared service, but `toggle` still sends the known IPv4
      // value along with an IPv6 change.
      if (!props().shared) {
        children.push_back(ui::SizedBox::create({.height = 12}));
        children.push_back(IpFamilyTile::create({
            .key = key(IpFamilySection::kIpv4TileKey),
            .label = "IPv4",
            .value = shown.ipv4Enabled,
            .onChanged = locked || !shown.ipv4DisableAvailable ? std::function<void(bool)>()
                                                                : [weak](bool on) { flip(weak, kIpv4, on); },
            .busy = _pending == kIpv4,
            .hint = !_unavailable && !shown.ipv4DisableAvailable
                        ? std::optional<std::string>(texts.tr("ip_family_ipv4_required_hint"))
                        : std::nullopt,
        }));
      }
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(IpFamilyTile::create({
          .key = key(IpFamilySection::kIpv6TileKey),
          .label = "IPv6",
          .value = shown.ipv6Active.value_or(shown.ipv6Enabled),
          .onChanged = locked || !shown.ipv6Available ? std::function<void(bool)>()
                                                      : [weak](bool on) { flip(weak, kIpv6, on); },
          .busy = _pending == kIpv6,
          .hint = !_unavailable && !shown.ipv6Available
                      ? std::optional<std::string>(texts.tr("ip_family_ipv6_unavailable_hint"))
                      : std::nullopt,
      }));
      if (_phase != ApplyPhase::none) {
        children.push_back(ui::SizedBox::create({.height = 12}));
        children.push_back(applyStatus(texts));
      }
      if (_error) {
        children.push_back(ui::SizedBox::create({.height = 12}));
        children.push_back(BodySimpleText::create({.key = key(IpFamilySection::kErrorKey),
                                                   .text = *_error,
                                                   .color = ui::Colors::redAccent,
                                                   .fontSize = 13,
                                                   .textAlign = ui::TextAlign::start}));
      }
    }
    return SettingsSectionCard::create({.key = key(IpFamilySection::kSectionKey), .children = std::move(children)});
  }

 private:
  const IpFamilySectionProps& props() const { return widget().props; }
  std::shared_ptr<IpFamilySectionState> self() {
    return std::static_pointer_cast<IpFamilySectionState>(shared_from_this());
  }
  // Gives null both when the state is destroyed and when it is merely unmounted, so callbacks need
  // one test. The cast is unchecked: pass only weak pointers taken from this class.
  static std::shared_ptr<IpFamilySectionState> mountedSelf(const std::weak_ptr<ui::StateBase>& weak) {
    auto state = std::static_pointer_cast<IpFamilySectionState>(weak.lock());
    return state && state->mounted() ? state : nullptr;
  }
  ui::WidgetsBinding* bindingOfContext() {
    // Falls back to the current binding when the context has none. That may be null, in which case
    // `initState` goes without the listener and a return to the foreground restarts no loads.
    try {
      return &ui::WidgetsBinding::of(context());
    } catch (const std::logic_error&) {
      return ui::WidgetsBinding::current();
    }
  }
  async::Executor& executor() const { return _executor ? *_executor : *async::Executor::current(); }

  // The known preference, else the placeholder built from the initial IPv6 flag.
  IpFamilyPreference shownPreference() const {
    // The false capabilities of the placeholder lock the switches; they are no statement of the
    // server, which is why `build` hides the hints while `_unavailable` is set.
    if (_preference) return *_preference;
    IpFamilyPreference placeholder;
    placeholder.ipv4Enabled = true;
    placeholder.ipv6Enabled = props().initialIpv6;
    placeholder.ipv6Available = false;
    placeholder.ipv4DisableAvailable = false;
    placeholder.ipFamilyApplying = false;
    return placeholder;
  }

  ui::WidgetPtr header(const toolkit::l10n::Localizations& texts) const {
    return ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {SettingsIconBadge::create({.icon = AppIcons::router, .color = SettingsColors::blue}),
                      ui::SizedBox::create({.width = 12}),
                      ui::Expanded::create({.child = ui::Column::create(
                                                {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                 .children = {ui::Text::create({.data = texts.tr("ip_family_title"),
                                                                                .style = style(KorvelPalette::white, 16,
                                                                                               ui::FontWeight::w600)}),
                                                              ui::SizedBox::create({.height = 4}),
                                                              ui::Text::create(
                                                                  {.data = texts.tr("ip_family_description"),
                                                                   .style = style(KorvelPalette::muted, 13)})}})})}});
  }

  std::string applyStatusText(const toolkit::l10n::Localizations& texts) const {
    // Called only while the phase is not none, so everything other than applying means applied.
    // `_applyingValue` is the value the user asked for, not the one the switch shows.
    const char* keyName = _phase == ApplyPhase::applying ? (_applyingValue ? "ip_family_applying_on" : "ip_family_applying_off")
                                                         : (_applyingValue ? "ip_family_applied_on" : "ip_family_applied_off");
    return texts.tr(keyName, {{"family", _familyLabel}});
  }

  ui::WidgetPtr applyStatus(const toolkit::l10n::Localizations& texts) const {
    const bool applying = _phase == ApplyPhase::applying;
    ui::WidgetPtr mark =
        applying ? ui::WidgetPtr(ui::SizedBox::create({.width = 16,
                                         .height = 16,
                                         .child = ui::CircularProgressIndicator::create(
                                             {.color = KorvelPalette::accent, .strokeWidth = 2})}))
                 : ui::WidgetPtr(ui::Icon::create({.icon = AppIcons::checkCircle, .size = 18, .color = SettingsColors::green}));
    return ui::Row::create(
        {.key = key(IpFamilySection::kApplyStatusKey),
         .children = {std::move(mark), ui::SizedBox::create({.width = 8}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.key = key(applying ? IpFamilySection::kApplyingKey
                                                                     : IpFamilySection::kAppliedKey),
                                                 .data = applyStatusText(texts),
                                                 .style = style(applying ? KorvelPalette::caption : SettingsColors::green,
                                                                13)})})}});
  }

  // ---- loads

  static async::Task<> load(std::shared_ptr<IpFamilySectionState> self, bool silent) {
    // Runs the first load, each retry and the reload on resume. `self` is held by value in the
    // coroutine, so the state outlives the await even if the section is removed meanwhile. A
    // silent load never brings the loading indicator back.
    if (!silent && !self->_preference) self->setState([&] { self->_loading = true; });
    const std::weak_ptr<ui::StateBase> weak = self->weak_from_this();
    async::Task<DataOrFailure<IpFamilyPreference>> reading = self->props().read(
        {.serviceId = self->props().serviceId, .isCurrent = [weak] { return mountedSelf(weak) != nullptr; }});
    const DataOrFailure<IpFamilyPreference> read = co_await reading;
    if (!self->mounted()) co_return;
    // A success without data counts as a failure.
    if (!read.isSuccess() || !read.data()) {
      self->setState([&] {
        self->_loading = false;
        self->_loadFailed = true;
        // Only a section that knows nothing gets locked. With a remembered preference the switches
        // stay usable while retries go on in the background.
        self->_unavailable = !self->_preference;
      });
      self->scheduleRetry();
      co_return;
    }
    self->_retryTimer.cancel();
    // Stored before `onChanged` runs, so a callback that asks `lastKnown` already gets this value.
    lastKnownMap()[self->props().serviceId] = *read.data();
    self->setState([&] {
      self->_loading = false;
      self->_loadFailed = false;
      self->_unavailable = false;
      self->_preference = *read.data();
    });
    if (self->props().onChanged) self->props().onChanged(*read.data());
  }

  void scheduleRetry() {
    // With the defaults, five retries wait 6, 12, 18, 24 and 30 s, 90 s in all; the sixth failure
    // ends here. A limit of 0 means no retry.
    if (_retryCount >= props().loadRetryLimit) return;
    // Counted before the delay is computed, so the first retry waits one base delay and not zero.
    ++_retryCount;
    _retryTimer.cancel();
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _retryTimer = async::Timer(executor(), props().loadRetryBaseDelay * _retryCount, [weak] {
      if (auto self = mountedSelf(weak)) load(self, true).ignore();
    });
  }

  // Back in the foreground after a failed load: the retries start over.
  void resumed() {
    // After a successful load there is nothing to repeat, so returning to the app sends no
    // request. Otherwise the reset count gives the full series of retries again.
    if (!_loadFailed) return;
    _retryCount = 0;
    load(self(), true).ignore();
  }

  // ---- changes

  static void flip(const std::weak_ptr<ui::StateBase>& weak, const char* family, bool value) {
    // Entry point of the tiles' handlers. A tap that arrives after the section is gone does
    // nothing.
    if (auto self = mountedSelf(weak)) toggle(self, family, value).ignore();
  }

  // The write turns the server's three known refusals into their texts (in the API client's
  // translation); any other failure is the general text.
  std::string saveFailureText(const std::optional<std::string>& message) const {
    // The failure is recognised by its translated text: it is compared with the API client's
    // wording, then shown in the wording of this widget's localizations. A refusal missing from
    // the list gets the general text.
    if (message) {
      for (const char* k : {"ip_family_error_at_least_one_required", "ip_family_error_ipv4_disable_unsupported",
                            "ip_family_error_ipv6_not_available"}) {
        if (*message == MyAPI::tr(k)) return texts().tr(k);
      }
    }
    return texts().tr("ip_family_save_failed");
  }
  const toolkit::l10n::Localizations& texts() const { return ui::Localizations::of(context()); }

  static async::Task<> toggle(std::shared_ptr<IpFamilySectionState> self, std::string family, bool value) {
    // Drops a tap when there is no real preference to start from or a change is still running.
    // Nothing is awaited between this test and setting `_pending`, so two quick taps cannot both
    // get through.
    if (!self->_preference || self->_unavailable || self->_pending) co_return;
    const IpFamilyPreference before = *self->_preference;
    const bool ipv6Change = family == kIpv6;
    // Changes one family and keeps the other. From IPv4 on and IPv6 off, switching IPv6 on gives
    // on/on, and both values are written.
    const IpFamilyPreference wished =
        ipv6Change ? before.copyWith({.ipv6Enabled = value}) : before.copyWith({.ipv4Enabled = value});
    // A refusal ends here without a request, and `_preference` is untouched, so the switch keeps
    // its position.
    if (std::optional<std::string> refused = refusalOf(before, wished.ipv4Enabled, wished.ipv6Enabled)) {
      self->setState([&] { self->_error = self->texts().tr(refusalKey(*refused)); });
      co_return;
    }
    self->setState([&] {
      self->_pending = family;
      self->_error.reset();
      self->_phase = ApplyPhase::none;
    });
    // Copied once, so that the write, the event, the reconnect and the map entry name the same
    // service across the awaits.
    const std::string serviceId = self->props().serviceId;
    async::Task<DataOrFailure<IpFamilyPreference>> writing =
        self->props().write({.serviceId = serviceId, .ipv4Enabled = wished.ipv4Enabled, .ipv6Enabled = wished.ipv6Enabled});
    const DataOrFailure<IpFamilyPreference> written = co_await writing;
    if (!self->mounted()) co_return;
    // `_preference` was never changed, so clearing `_pending` is enough to unlock the switches at
    // their old values.
    if (!written.isSuccess()) {
      self->setState([&] {
        self->_pending.reset();
        self->_error = self->saveFailureText(written.message());
      });
      co_return;
    }
    // Reported once the server accepted the write, so a change whose confirmation later times out
    // is included.
    AppActionEvents::setting(family, value, {.serviceId = serviceId});
    const std::string label = ipv6Change ? "IPv6" : "IPv4";
    // `_preference` still holds the old value: while applying, the switch shows the previous state
    // and the status row shows the wished one.
    self->setState([&] {
      self->_phase = ApplyPhase::applying;
      self->_familyLabel = label;
      self->_applyingValue = value;
    });
    // Without IPv6 the running tunnel's IPv6 route is dead at once: it is rebuilt without
    // waiting for the server's confirmation.
    const bool reconnectedEarly = ipv6Change && !value;
    if (reconnectedEarly) MyVPN::reconnectIfActive(serviceId).ignore();

    async::Task<Confirmation> confirming = confirmApplied(self, wished.ipv4Enabled, wished.ipv6Enabled);
    const Confirmation confirmation = co_await confirming;
    if (!self->mounted()) co_return;
    // Only a confirmed preference goes to the map and to `onChanged`.
    if (confirmation.matched && confirmation.latest) {
      const IpFamilyPreference confirmed = *confirmation.latest;
      self->setState([&] {
        self->_pending.reset();
        self->_error.reset();
        self->_preference = confirmed;
        self->_phase = ApplyPhase::applied;
      });
      lastKnownMap()[serviceId] = confirmed;
      // Skipped when the tunnel was already rebuilt above, so one change causes one reconnect. For
      // IPv6 going on, or any IPv4 change, it has to wait until here for the server to have
      // applied the new state.
      if (!reconnectedEarly) MyVPN::reconnectIfActive(serviceId).ignore();
      if (self->props().onChanged) self->props().onChanged(confirmed);
      co_return;
    }
    // Only IPv6 switched on and then not live gets the specific text. A change that ended
    // unapplied in any other way, or ran out of reads, gets the time-out text for its direction.
    const bool ipv6NeverCame = confirmation.finishedWithoutApplying && ipv6Change && value;
    const std::string error =
        ipv6NeverCame ? self->texts().tr("ip_family_error_ipv6_not_available")
                      : self->texts().tr(value ? "ip_family_verify_timeout_enable" : "ip_family_verify_timeout_disable",
                                         {{"family", label}});
    self->setState([&] {
      self->_pending.reset();
      self->_phase = ApplyPhase::none;
      // Shows the last state read, or the one before the change if every read failed. Neither the
      // map nor `onChanged` hears of it, so a reopened section starts from the last loaded or
      // confirmed preference.
      self->_preference = confirmation.latest.value_or(before);
      self->_error = error;
    });
  }

  // Reads the preference until the server reports the wished families applied, at most
  // confirmLimit reads confirmInterval apart.
  static async::Task<Confirmation> confirmApplied(std::shared_ptr<IpFamilySectionState> self, bool ipv4, bool ipv6) {
    // A failed read uses up one attempt and is otherwise ignored. With the defaults, 60 reads have
    // 59 pauses of 3 s between them, so giving up takes at least 177 s. A limit of 0 returns an
    // empty answer at once.
    Confirmation answer;
    bool sawApplying = false;
    const int limit = self->props().confirmLimit;
    const time::Duration interval = self->props().confirmInterval;
    const std::string serviceId = self->props().serviceId;
    for (int read = 1; read <= limit; ++read) {
      const std::weak_ptr<ui::StateBase> weak = self->weak_from_this();
      async::Task<DataOrFailure<IpFamilyPreference>> reading =
          self->props().read({.serviceId = serviceId, .isCurrent = [weak] { return mountedSelf(weak) != nullptr; }});
      const DataOrFailure<IpFamilyPreference> result = co_await reading;
      if (!self->mounted()) co_return answer;
      if (result.isSuccess() && result.data()) {
        const IpFamilyPreference& seen = *result.data();
        const bool matches = seen.ipv4Enabled == ipv4 && seen.ipv6Enabled == ipv6;
        // A server that does not report `ipv6Active` counts as live, since there is nothing to
        // compare.
        const bool live = !seen.ipv6Active || *seen.ipv6Active == seen.ipv6Enabled;
        if (matches && !seen.ipFamilyApplying && live) co_return Confirmation{.matched = true, .latest = seen};
        // Matching, idle but not live is final only after an applying state was seen; before that
        // the server may not have begun. For IPv6 on: a read with applying true sets
        // `sawApplying`, and a later one with enabled true, applying false and active false ends
        // here. Without the earlier read, polling goes on.
        if (matches && !seen.ipFamilyApplying && sawApplying) {
          co_return Confirmation{.finishedWithoutApplying = true, .latest = seen};
        }
        sawApplying = sawApplying || seen.ipFamilyApplying;
        answer.latest = seen;
      }
      // No pause after the last read, so the time-out shows without a useless wait.
      if (read < limit) co_await async::delay(interval, self->executor());
      if (!self->mounted()) co_return answer;
    }
    co_return answer;
  }

  // Borrowed, not owned.
  async::Executor* _executor = nullptr;
  std::unique_ptr<ui::AppLifecycleListener> _lifecycle;
  bool _loading = true;
  // Empty until a load succeeds or the map knows the service; while empty, `toggle` refuses to
  // run.
  std::optional<IpFamilyPreference> _preference;
  bool _loadFailed = false;
  // True only while a load has failed and no preference is known.
  bool _unavailable = false;
  int _retryCount = 0;
  async::Timer _retryTimer;
  // The family being changed, from before the write until the confirmation ends. `build` compares
  // it with `kIpv4` and `kIpv6` by content, not by pointer.
  std::optional<std::string> _pending;
  std::optional<std::string> _error;
  ApplyPhase _phase = ApplyPhase::none;
  std::string _familyLabel = "IPv6";
  bool _applyingValue = false;
};

}  // namespace

// Has to be a shared pointer from the start: `initState` already calls `weak_from_this` and
// `shared_from_this`.
std::shared_ptr<ui::StateBase> IpFamilySection::createState() const { return std::make_shared<IpFamilySectionState>(); }

std::optional<IpFamilyPreference> IpFamilySection::lastKnown(const std::string& serviceId) {
  // Uses `find` because indexing would insert a default preference, and a service never loaded
  // would then look known. The caller gets a copy.
  auto it = lastKnownMap().find(serviceId);
  if (it == lastKnownMap().end()) return std::nullopt;
  return it->second;
}

ui::WidgetPtr IpFamilyTile::build(ui::BuildContext&) const {
  ui::WidgetList label{ui::Text::create({.data = props.label, .style = style(KorvelPalette::white, 15, ui::FontWeight::w500)})};
  if (props.hint) {
    label.push_back(ui::SizedBox::create({.height = 2}));
    label.push_back(ui::Text::create({.data = *props.hint, .style = style(KorvelPalette::muted, 12)}));
  }
  // The expanded label column takes the free width, which keeps the progress indicator and the
  // switch at the end of the row.
  ui::WidgetList row{ui::Expanded::create({.child = ui::Column::create(
                                               {.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(label)})})};
  if (props.busy) {
    row.push_back(ui::SizedBox::create(
        {.width = 16,
         .height = 16,
         .child = ui::CircularProgressIndicator::create({.color = KorvelPalette::accent, .strokeWidth = 2})}));
    row.push_back(ui::SizedBox::create({.width = 8}));
  }
  // Busy overrides a given handler, so a caller that sets both still gets a disabled switch.
  row.push_back(ui::Switch::create({.value = props.value,
                                    .onChanged = props.busy ? std::function<void(bool)>() : props.onChanged,
                                    .activeColor = SettingsColors::green}));
  return ui::Container::create(
      {.key = props.key,
       .padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 8}),
       .decoration = ui::BoxDecoration{.color = SettingsColors::badgeFill,
                                       .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create({.children = std::move(row)})});
}

}  // namespace korvel::app
