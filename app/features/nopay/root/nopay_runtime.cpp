/*
 * Builds the live engine on first demand and gives later callers the same future. `ensure` numbers
 * a build and remembers its future; `ensureTask` awaits `_build`, then either makes the new engine
 * current in Nopay or logs, forgets the future and answers with the engine already held. `_build`
 * works from the context set beforehand and creates parts in the order they need one another:
 * client information, stored state and door pins, transport and API, events and feed, checks and
 * picker, then controller, offers and engine. The finished set is kept in the runtime state, since
 * parts refer to one another by raw pointer.
 */
#include "app/features/nopay/root/nopay_runtime.h"

#include <optional>
#include <utility>
#include <vector>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/race/nopay_api_race.h"
#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/features/nopay/boot/nopay_boot.h"
#include "app/features/nopay/checks/http_nopay_head_probe.h"
#include "app/features/nopay/checks/nopay_checks.h"
#include "app/features/nopay/checks/nopay_post_end_net.h"
#include "app/features/nopay/checks/nopay_speed_probe.h"
#include "app/features/nopay/doors/dns/nopay_door_txt_resolver.h"
#include "app/features/nopay/events/feed/nopay_feed.h"
#include "app/features/nopay/events/outbox/nopay_events.h"
#include "app/features/nopay/events/outbox/nopay_events_background_flush.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_live.h"
#include "app/features/nopay/keys/draxo_nopay_key_provider.h"
#include "app/features/nopay/models/json/nopay_text.h"
#include "app/features/nopay/native/native_nopay_tunnel_starter.h"
#include "app/features/nopay/native/nopay_platform_parts.h"
#include "app/features/nopay/offer/nopay_offer_service.h"
#include "app/features/nopay/pick/picker/nopay_pick_lifecycle.h"
#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "app/features/nopay/pick/ports/nopay_observed_pick_api.h"
#include "app/features/nopay/pick/ports/nopay_pick_checks.h"
#include "app/features/nopay/pick/ports/nopay_pick_probe.h"
#include "app/features/nopay/root/nopay.h"
#include "app/features/nopay/root/nopay_api_offer_source.h"
#include "app/features/nopay/root/nopay_http_doh_transport.h"
#include "app/features/nopay/state/controller/nopay_controller.h"
#include "app/features/nopay/state/controller/ports/nopay_controller_api.h"
#include "app/features/nopay/state/controller/ports/nopay_door_sink.h"
#include "app/features/nopay/state/controller/ports/nopay_pick_runner.h"
#include "app/features/nopay/state/controller/ports/nopay_route_checks.h"
#include "app/features/nopay/store/nopay_store_prices.h"
#include "app/services/local_stores/install_channel.h"
#include "app/services/network_events/other_vpn_detector.h"
#include "lib/log/log.h"
#include "platform/toolkit/io/os_version.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

constexpr std::string_view kTag = "nopay_runtime";
// The backend takes at most this much of the OS version text.
constexpr std::size_t kMaxOsVersionBytes = 32;

// Everything one successful build made; the engine reaches most of it only through raw
// references, so the whole set is kept for the process.
struct Built {
  // The order of members matters when a build throws midway: they are released from last to first,
  // so the picker goes before the probe, the checks and the starter it points to. Add a part below
  // those it refers to.
  std::shared_ptr<const NopayHttpClient> transport;
  std::shared_ptr<NopayApiRace> race;
  std::shared_ptr<NopayApi> api;
  std::shared_ptr<NopayEvents> events;
  std::shared_ptr<NopayEventsBackgroundFlush> backgroundFlush;
  std::shared_ptr<NopayFeed> feed;
  std::shared_ptr<NopayNative> native;
  std::shared_ptr<NativeNopayTunnelStarter> starter;
  std::shared_ptr<NopayChecks> checks;
  std::shared_ptr<NopayRouteChecksForPick> pickChecks;
  std::shared_ptr<NopaySshBannerPickProbe> probe;
  std::shared_ptr<NopayObservedPickApi<NopayApi>> pickApi;
  std::shared_ptr<NopayPicker> picker;
  std::shared_ptr<NopayPickLifecycle> pickLifecycle;
  std::shared_ptr<NopayPostEndNet> postEnd;
  std::shared_ptr<OtherVpnDetector> otherVpn;
  std::shared_ptr<NopayDoorTxtResolver> txt;
  std::shared_ptr<NopayController> controller;
  std::shared_ptr<NopayOfferService> offers;
  std::shared_ptr<NopayLiveEngine> engine;
};

struct RuntimeState {
  NopayRuntimeContext context;
  // Set while a build runs and after it has succeeded. When empty, the next `ensure` starts a
  // build.
  std::optional<async::Future<std::shared_ptr<NopayEngine>>> memo;
  // Each build's number; a build that fails before `ensure` has stored its memo (a
  // failure without any wait) must not leave that memo behind.
  std::uint64_t builds = 0;
  // Zero until a build fails; builds count from 1, so zero matches none of them.
  std::uint64_t lastFailed = 0;
  // Grows by one set per successful build. A reset leaves it alone, so an engine from an earlier
  // build keeps its parts.
  std::vector<std::shared_ptr<Built>> kept;
};

RuntimeState& runtime() {
  // Deliberately left without a destructor run: the kept engines aren't torn down during static
  // destruction at exit.
  static RuntimeState* s = new RuntimeState();
  return *s;
}

std::string installWord(InstallChannel channel) {
  // There is no default label, so a compiler that warns about unhandled enumerators points here
  // when a channel is added. Until it has a word of its own it would be reported as "unknown".
  switch (channel) {
    case InstallChannel::appStore: return "appstore";
    case InstallChannel::testflight: return "testflight";
    case InstallChannel::developerId: return "dmg";
    case InstallChannel::play: return "play";
    case InstallChannel::sideload: return "apk";
    case InstallChannel::unknown: break;
  }
  return "unknown";
}

// The native side's state, asked by the checks and the other-VPN detector; a failure of
// the question answers `onFailure`.
async::Task<bool> askTunnel(std::shared_ptr<NopayNative> native, bool wantConnected, bool onFailure) {
  // The call is inside the try as well as the wait, so a throw before any future exists is
  // answered the same way as a failed one.
  try {
    async::Future<NopayTunnelState> asking = native->trialState();
    const NopayTunnelState state = co_await asking;
    // Connected and active are separate states: the checks ask for the first, the other-VPN
    // detector for the second.
    co_return wantConnected ? state.connected : state.active;
  } catch (...) {
    // The callers choose opposite answers: a failed question counts as connected for the checks,
    // but as no tunnel of our own for the detector.
    co_return onFailure;
  }
}

async::Future<NopayEventsResult> postBatch(std::shared_ptr<NopayApi> api, std::string deviceId, json::Json events) {
  std::vector<json::Json> batch;
  // Anything but an array leaves the batch empty, and the empty batch is still posted.
  if (events.is_array()) {
    batch.reserve(events.size());
    // The elements can be moved out because `events` was taken by value and isn't read again.
    for (json::Json& event : events) batch.push_back(std::move(event));
  }
  return api->postEvents(std::move(deviceId), std::move(batch));
}

}  // namespace

// Set this before the first `ensure`. A build copies the context when it starts, so a later change
// reaches just the builds begun after it.
void NopayRuntime::setContext(NopayRuntimeContext context) { runtime().context = std::move(context); }

// The reference is to the live state, so the next `setContext` changes what it shows.
const NopayRuntimeContext& NopayRuntime::context() { return runtime().context; }

// True during a build too, so it doesn't tell whether the live engine is ready.
bool NopayRuntime::memoHeld() { return runtime().memo.has_value(); }

// Forgets the future and nothing else. A build that is under way carries on and still sets its
// engine if it succeeds, and the engine that Nopay holds stays.
void NopayRuntime::reset() { runtime().memo.reset(); }

// `lang` counts just for the call that starts a build; a later call with another language gets the
// remembered answer.
async::Future<std::shared_ptr<NopayEngine>> NopayRuntime::ensure(std::string lang) {
  RuntimeState& s = runtime();
  if (s.memo) return *s.memo;
  // Numbered before the task is created, because the task may already have failed by the time it
  // returns.
  const std::uint64_t build = ++s.builds;
  async::Future<std::shared_ptr<NopayEngine>> answer = ensureTask(std::move(lang), build).future();
  // With no context set, build 1 throws before its first wait and sets `lastFailed` to 1 before
  // this line runs. The numbers match, so the finished failure isn't remembered and the next call
  // starts build 2.
  if (s.lastFailed != build) s.memo = answer;
  return answer;
}

// Failures of `_build` stop here: callers get an engine in either case and don't have to handle a
// build's exception.
async::Task<std::shared_ptr<NopayEngine>> NopayRuntime::ensureTask(std::string lang, std::uint64_t build) {
  std::shared_ptr<NopayLiveEngine> built;
  try {
    async::Task<std::shared_ptr<NopayLiveEngine>> building = _build(std::move(lang));
    built = co_await building;
  } catch (const std::exception& failure) {
    log::warning(kTag, std::string("build failed: ") + failure.what());
  } catch (...) {
    log::warning(kTag, "build failed");
  }
  // Still null when `_build` threw, whichever handler caught it.
  if (!built) {
    RuntimeState& s = runtime();
    s.lastFailed = build;
    // A newer build may own the memo by now. If build 1 fails after a reset and a second `ensure`,
    // `builds` is 2, so the memo of build 2 is left in place.
    if (s.builds == build) s.memo.reset();
    // The off engine if no build has succeeded, else the one that was set last.
    co_return Nopay::engine();
  }
  // Done before the future completes, so whoever awaits it finds the same engine through Nopay as
  // well.
  Nopay::setEngine(built);
  co_return built;
}

async::Task<std::shared_ptr<NopayLiveEngine>> NopayRuntime::_build(std::string lang) {
  // A copy, because `setContext` may replace the shared one during the waits below.
  const NopayRuntimeContext context = runtime().context;
  // Checked before anything is created. The throw ends in `ensureTask`, which logs the text and
  // answers with the current engine.
  if (context.executor == nullptr || context.messenger == nullptr || !context.packageInfo) {
    throw std::logic_error("the test drive's runtime has no executor, messenger or package information");
  }
  // Until the end this coroutine owns the set, so a throw on the way doesn't leave a half-built
  // one in the runtime state.
  auto made = std::make_shared<Built>();

  // 1-3: who is calling.
  async::Future<PackageInfo> reading = context.packageInfo();
  const PackageInfo package = co_await reading;
  const InstallChannel channel = InstallChannelService::current();
  // One clock, driven by the executor's, is handed to the parts below so that they agree on the
  // time.
  auto clock = std::make_shared<NopayClock>(NopayClock::sourcesOf(context.executor->clock()));
  NopayPlatformParts platform = NopayPlatformParts::of(*context.executor, *context.messenger);
  const std::string os = context.osVersion ? context.osVersion() : toolkit::io::operatingSystemVersionText();
  // Version and build number are joined with a plus: "1.4.0" and "27" make "1.4.0+27". The offer
  // service below gets its build number by parsing the version text again, so the form has to stay
  // readable to that parser.
  NopayClientInfo info = NopayClientInfo::make(package.version + "+" + package.buildNumber, installWord(channel),
                                               lang, nopayClipBytes(os, kMaxOsVersionBytes));
  // Has to be set before the API and the controller receive `info`.
  info.platform = platform.platform;

  // 4: start-up's shared pieces; the transport needs the door pins as loaded.
  NopayBoot::install();
  std::shared_ptr<NopayTrialStore> store = NopayBoot::trialStore();
  std::shared_ptr<NopayDoorList> doors = NopayBoot::doorList();
  std::shared_ptr<NopayEndpoints> endpoints = NopayBoot::endpoints();
  async::Future<void> loadingDoors = doors->load();
  co_await loadingDoors;

  // 5-9: transport, API, outbox, feed.
  std::shared_ptr<NopayDoorPins> pins = doors->pins();
  // The lambda shares ownership of the pins, so they live as long as the transport's lookup does.
  made->transport = NopayHttpClient::create([pins](const std::string& host) { return pins->pinFor(host); });
  made->race = std::make_shared<NopayApiRace>(made->transport, clock);
  NopayApiWiring wiring;
  wiring.send = [transport = made->transport](NopayHttpRequest request) { return transport->send(std::move(request)); };
  wiring.race = [race = made->race](std::vector<NopayBase> bases) { return race->run(std::move(bases)); };
  // Passed as a function, like the credentials below, so that a call reads the current candidates
  // instead of those known at build time.
  wiring.candidates = [endpoints] { return endpoints->candidates(); };
  wiring.clock = clock;
  wiring.credentials = [store] { return store->credentials(); };
  made->api = std::make_shared<NopayApi>(std::move(wiring), info);

  // The outbox holds the API strongly, since it posts its batches through it. References back from
  // the API must therefore be weak.
  made->events = NopayEvents::create({.clock = clock,
                                      .postEvents = [api = made->api](std::string deviceId, json::Json events) {
                                        return postBatch(api, std::move(deviceId), std::move(events));
                                      }});
  // The outbox is loaded before the flush, the feed and the controller are given it.
  async::Future<void> loadingEvents = made->events->load();
  co_await loadingEvents;
  // Weak, so the background flush doesn't keep the outbox alive. Once that is gone, both questions
  // answer with a finished future, and a caller waiting on them isn't held up.
  std::weak_ptr<NopayEvents> outbox = made->events;
  made->backgroundFlush = std::make_shared<NopayEventsBackgroundFlush>(NopayEventsBackgroundFlush::Deps{
      .flushNow = [outbox] {
        std::shared_ptr<NopayEvents> held = outbox.lock();
        return held ? held->flushNow() : async::makeReadyFuture();
      },
      .pendingWrites = [outbox] {
        std::shared_ptr<NopayEvents> held = outbox.lock();
        return held ? held->pendingWrites() : async::makeReadyFuture();
      }});
  // May still be null. Then neither the background flush nor the pick lifecycle is attached, and
  // the engine takes the app to be in the foreground.
  toolkit::ui::WidgetsBinding* binding = context.binding ? context.binding : toolkit::ui::WidgetsBinding::current();
  if (binding != nullptr) made->backgroundFlush->attach(*binding);

  made->feed = std::make_shared<NopayFeed>(made->events);
  // The API's observers reach the feed, the feed holds the outbox and the outbox holds the API. A
  // strong pointer here would close that ring and keep the three alive for good.
  std::weak_ptr<NopayFeed> feed = made->feed;
  // Copied into the checks, the picker, the post-end check and the speed probe. Events logged
  // after the feed is gone are dropped.
  auto logToFeed = [feed](const std::string& event, const json::Json& props) {
    if (std::shared_ptr<NopayFeed> held = feed.lock()) held->log(event, props);
  };
  made->api->observe({.onStart = [feed](const NopayStart& start) {
                         if (std::shared_ptr<NopayFeed> held = feed.lock()) held->onStart(start);
                       },
                       .onConnect = [feed](const NopayConnect& connect) {
                         if (std::shared_ptr<NopayFeed> held = feed.lock()) held->onConnect(connect);
                       }});

  // 10-17: native side, checks, probes, picker, post-end check, other-VPN detector.
  made->native = platform.native;
  // Passed by reference, so neither the native side nor the clock may be null here, and both must
  // outlive the starter.
  made->starter = std::make_shared<NativeNopayTunnelStarter>(*made->native, *clock);
  // One probe object is shared by the checks, the post-end check and the speed probe.
  auto head = std::make_shared<HttpNopayHeadProbe>(std::function<time::Duration()>(), context.checkTransport);
  std::shared_ptr<NopayNative> native = made->native;
  made->checks = std::make_shared<NopayChecks>(
      NopayChecksDeps{.log = logToFeed,
                      .probe = head,
                      .tunnelConnected = [native] { return askTunnel(native, true, true).future(); },
                      .targets = context.checkTargets});
  // Wraps the checks by reference and has to go before them, as the order of members sees to.
  made->pickChecks = std::make_shared<NopayRouteChecksForPick>(*made->checks);
  made->probe = std::make_shared<NopaySshBannerPickProbe>(SshBannerProbeRunner(
      context.executor->clock(),
      {.lookUp = context.lookUp ? context.lookUp : SshBannerProbeRunner::systemLookUp()}));
  // The picker gets this wrapper instead of the plain API.
  made->pickApi = std::make_shared<NopayObservedPickApi<NopayApi>>(*made->api);
  // These are raw pointers, with no ownership. The objects behind them have to be kept elsewhere
  // for as long as the picker lives, which is one reason why the whole set is stored.
  made->picker = std::make_shared<NopayPicker>(NopayPicker::Deps{.api = made->pickApi.get(),
                                                                 .checks = made->pickChecks.get(),
                                                                 .clock = clock.get(),
                                                                 .log = logToFeed,
                                                                 .probe = made->probe.get(),
                                                                 .tunnel = made->starter.get()});
  made->pickLifecycle = std::make_shared<NopayPickLifecycle>(*made->picker);
  if (binding != nullptr) made->pickLifecycle->attach(binding);
  // Built like the checks above but without the question about the tunnel.
  made->postEnd = std::make_shared<NopayPostEndNet>(
      NopayChecksDeps{.log = logToFeed, .probe = head, .targets = context.checkTargets});
  made->otherVpn = std::make_shared<OtherVpnDetector>(
      OtherVpnDetector::Sources{.ownTunnelActive = [native] { return askTunnel(native, false, false).future(); }});

  // 18: the door TXT record, over this transport.
  const NopayDoorSettings& doorSettings = NopayBoot::doorSettings();
  // Needs the transport from step 5 and feeds the controller's door sink below.
  made->txt = std::make_shared<NopayDoorTxtResolver>(std::make_shared<NopayHttpDohTransport>(made->transport),
                                                     doorSettings.txtRecordName, doorSettings.resolvers);

  // 19-22: controller, offers, engine.
  const std::shared_ptr<NopayKeyProvider> keys = std::make_shared<DraxoNopayKeyProvider>();
  // The store, clock, keys and native side given here are the same objects that the engine gets
  // below, so the two work on one shared state. Handing either of them a new instance would split
  // it.
  made->controller = NopayController::create({
      .api = std::make_shared<ObservedNopayControllerApi>(made->api),
      .picker = std::make_shared<PickerNopayPickRunner>(made->picker),
      .events = made->events,
      .store = store,
      .native = made->native,
      .clock = clock,
      .keys = keys,
      .checks = std::make_shared<AppNopayRouteChecks>(made->checks, made->postEnd),
      .doors = std::make_shared<DoorListNopayDoorSink>(doors, made->txt),
      .otherVpn = made->otherVpn,
      .clientInfo = info,
  });
  // The feed is reached weakly here too, and the account key is asked for through NopayBoot on a
  // call instead of being fixed now.
  made->offers = std::make_shared<NopayOfferService>(NopayOfferService::Parts{
      .api = std::make_shared<NopayApiOfferSource>(made->api),
      .cache = NopayBoot::offerCache(),
      .feed = [feed](std::string event, json::Json props) {
        if (std::shared_ptr<NopayFeed> held = feed.lock()) held->log(std::move(event), std::move(props));
      },
      .storePrices = liveNopayStorePrices(clock),
      .accountKey = [] { return NopayBoot::accountKey(); },
      .build = NopayClientInfo::parseBuild(info.version)});
  // `language` answers with the language held by the client information of this build, so it
  // doesn't follow a later change of language. The API is captured strongly by the functions
  // below.
  made->engine = NopayLiveEngine::create({.controller = made->controller,
                                          .offers = made->offers,
                                          .feed = made->feed,
                                          .native = made->native,
                                          .clock = clock,
                                          .store = platform.storeName,
                                          .language = [lang = info.lang] { return lang; },
                                          .starter = made->starter,
                                          .checks = made->checks,
                                          .trialStore = store,
                                          .keys = keys,
                                          .switchRoute =
                                              [api = made->api](NopaySwitchRequest request, time::Duration limit) {
                                                return api->switchRoute(std::move(request), limit);
                                              },
                                          .confirm =
                                              [api = made->api](NopayConfirmRequest request) {
                                                return api->confirm(std::move(request));
                                              },
                                          .bc = {.make = &NopayBcLive::create,
                                                 .heartbeat =
                                                     [api = made->api](NopayHeartbeatPhase phase, NopayPauseCause cause) {
                                                       return api->heartbeat(phase, cause);
                                                     },
                                                 .connect =
                                                     [api = made->api](NopayConnectRequest request) {
                                                       return api->connect(std::move(request));
                                                     },
                                                 .isForeground =
                                                     [binding] {
                                                       // Without a binding the lifecycle is unknown and the
                                                       // app counts as being in the foreground; with one,
                                                       // just `resumed` does. The pointer is captured raw,
                                                       // so the binding has to outlive the engine.
                                                       return binding == nullptr ||
                                                              binding->lifecycleState() ==
                                                                  toolkit::ui::AppLifecycleState::resumed;
                                                     },
                                                 .measureSpeed =
                                                     [speed = std::make_shared<NopaySpeedProbe>(
                                                          NopayChecksDeps{.log = logToFeed,
                                                                          .probe = head,
                                                                          .targets = context.checkTargets})] {
                                                       // The speed probe isn't part of the kept set; this
                                                       // function is what owns it. A call starts a new
                                                       // measurement on that same probe.
                                                       return toolkit::async::Future<std::optional<std::int64_t>>(
                                                           speed->measure());
                                                     }}});
  // Stored as the last step, so the list holds finished sets. It must happen before the return:
  // `made` ends with this coroutine, and the picker's raw pointers would then have nothing to keep
  // their targets alive.
  runtime().kept.push_back(made);
  co_return made->engine;
}

}  // namespace korvel::app
