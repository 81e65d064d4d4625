// One connection check against fake probes on virtual time: the steps as they are reported,
// the facts and verdicts for the tunnel unknown, down and up, the exit address remembered
// from a check with the tunnel down, probes that hang or fail (6 s each, a debug line), and
// the offline decision.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/services/api_base/api_endpoint.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/quality/connection_check/connection_check.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;
using S = StepResult;


// Drives the connection check and its helper probes with scripted answers, so that verdicts,
// reported steps and time limits can be compared exactly. A test sets the answer fields, builds
// the probe set from them and starts a run; the run pushes its steps into a vector, and the
// executor moves virtual time forward until the future is ready. The later tests call the link,
// trace and offline functions directly and feed them through the static configuration. That
// configuration and the remembered exit address are shared by the whole process, so they are set
// before each test and cleared after it.
class ConnectionCheckRunTest : public ::testing::Test {
 protected:
  // The configuration has to be in place before the host list is read, and before a test starts a
  // run.
  void SetUp() override {
    // The API client's reachability probes meet a fake that answers nothing useful.
    ApiEndpoint::setContext({.executor = &executor, .makeTransport = [this](async::Executor&) -> TransportPtr {
                               return fake->transport();
                             }});
    ConnectionCheckSettings settings;
    settings.publicDnsHosts = {"public-a.test", "public-b.test"};
    // With no trace hosts configured, an exit address can come only from the trace probe a test
    // passes in; tests of the real trace set their own hosts.
    settings.traceHosts = {};
    ConnectionCheck::configure({.settings = settings});
    ConnectionCheck::_setDirectExitIp("");
    own = ConnectionCheck::dnsHosts();
    // An empty list would make resolveAll(own, ...) do nothing, and the tests that depend on the
    // own names would then prove nothing.
    ASSERT_FALSE(own.empty()) << "the API client's built-in bases name hosts";
  }
  // The transport factories and lookups given to the static settings hold pointers into this
  // fixture, so they are dropped before the fixture is destroyed.
  void TearDown() override {
    ConnectionCheck::configure({});
    ConnectionCheck::_setDirectExitIp("");
    ApiEndpoint::setContext({});
  }

  // The probes with the test's answers; a member left empty is a question not asked.
  ConnectionProbes probes() {
    // The lambdas hold this and read the fields when they are called, so a field changed after
    // probes() still affects the run. The routes, split and adapter probes are left unset here;
    // tests that need them add them to the returned object.
    ConnectionProbes p;
    p.tunnelUp = [this]() -> async::Future<std::optional<bool>> {
      ++tunnelAsks;
      // The front answer is removed only while another one follows, so the last answer repeats.
      // For example, {true, false} gives true, then false on the second and every later ask, while
      // an empty list gives unknown.
      std::optional<bool> answer = upAnswers.empty() ? std::nullopt : upAnswers.front();
      if (upAnswers.size() > 1) upAnswers.erase(upAnswers.begin());
      return async::makeReadyFuture(answer);
    };
    p.resolves = [this](std::string host) -> async::Future<bool> {
      asked.push_back(host);
      auto it = resolving.find(host);
      // A host with no entry hangs, while an entry of false answers at once that the name does not
      // resolve. The two take different paths: the first costs the time limit, the second costs no
      // time.
      if (it == resolving.end()) return this->never<bool>();
      return async::makeReadyFuture(it->second);
    };
    p.apiReachable = [this] {
      ++apiAsks;
      return async::makeReadyFuture(api);
    };
    p.trace = [this]() -> async::Future<std::optional<ConnectionTrace>> {
      // A hanging trace is different from an unset one: without the flag, an unset trace is a
      // ready answer that holds no address.
      if (traceHangs) return this->never<std::optional<ConnectionTrace>>();
      return async::makeReadyFuture(trace);
    };
    p.deviceLinkUp = [this] {
      ++linkAsks;
      return async::makeReadyFuture(link);
    };
    return p;
  }

  ConnectionCheckResult run(ConnectionProbes p, ConnectionCheckRunOptions options = {}) {
    // This replaces any onStep the caller put in the options. Steps are appended, so a test that
    // runs twice and compares them must clear the vector in between.
    options.onStep = [this](ConnectionCheckStep step, StepResult result) {
      steps.emplace_back(step, result);
    };
    // The first argument is the hint that connecting failed. It is always false here, so the test
    // of the hint calls the check itself.
    async::Future<ConnectionCheckResult> f = ConnectionCheck::run(false, std::move(p), "korvelDraxo", "svc-1", options);
    // The 120 s are virtual and serve only as a stop for a run that never ends; they lie far above
    // the 12 s that the slowest run here takes.
    executor.advanceUntil([&] { return f.isReady(); }, 120s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  }

  // Only the listed hosts get an answer; any other host keeps hanging.
  void resolveAll(const std::vector<std::string>& hosts, bool answer) {
    for (const std::string& h : hosts) resolving[h] = answer;
  }

  // Members are built in this order and destroyed in reverse: the executor needs the clock, and
  // the scope needs the executor. Moving them would leave one using another that is not yet built
  // or already gone.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  // The completers of answers that never come (a dropped completer fails its future); they
  // go before the executor.
  std::vector<std::any> hanging;
  // Gives a future that stays pending for the whole test. The vector holds std::any because the
  // completers have different result types.
  template <class T>
  async::Future<T> never() {
    async::Completer<T> answer;
    hanging.emplace_back(answer);
    return answer.future();
  }
  std::shared_ptr<http::FakeHttpAdapter> fake = http::FakeHttpAdapter::create(executor);
  std::vector<std::string> own;
  // Must list the same names as the public DNS hosts set in SetUp, or the runs would ask for hosts
  // that have no scripted answer.
  const std::vector<std::string> publicHosts = {"public-a.test", "public-b.test"};

  // The tunnel is up unless a test says otherwise.
  std::vector<std::optional<bool>> upAnswers{true};
  std::map<std::string, bool> resolving;
  std::optional<std::string> api;
  std::optional<ConnectionTrace> trace;
  bool traceHangs = false;
  bool link = true;
  int tunnelAsks = 0;
  int apiAsks = 0;
  int linkAsks = 0;
  std::vector<std::string> asked;
  std::vector<std::pair<ConnectionCheckStep, StepResult>> steps;
};

using Steps = std::vector<std::pair<ConnectionCheckStep, StepResult>>;

TEST_F(ConnectionCheckRunTest, AnUnknownTunnelSkipsEveryStep) {
  upAnswers = {std::nullopt};
  const ConnectionCheckResult r = run(probes());
  EXPECT_EQ(steps, (Steps{{ConnectionCheckStep::withoutVpn, S::skipped},
                          {ConnectionCheckStep::tunnel, S::skipped},
                          {ConnectionCheckStep::dns, S::skipped},
                          {ConnectionCheckStep::egress, S::skipped}}));
  EXPECT_EQ(r.outcome, (ConnectionCheckOutcome{ConnectionVerdict::inconclusive, ConnectionCheckAdvice::contactSupport}));
  EXPECT_EQ(r.dnsScope, DnsScope::unknown);
  EXPECT_EQ(r.facts.leak, LeakStatus::unknown);
  // Skipped means not asked at all: no name was looked up and no API request was made.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(apiAsks, 0);

  steps.clear();
  // The tunnel is still unknown here, so the missing selection alone changes the verdict from
  // inconclusive.
  const ConnectionCheckResult none = run(probes(), {.vpnSelected = false});
  EXPECT_EQ(none.outcome, (ConnectionCheckOutcome{ConnectionVerdict::noVpnSelected, ConnectionCheckAdvice::chooseVpn}));
}

TEST_F(ConnectionCheckRunTest, ATunnelDownAfterATimeoutAdvisesDraxoAndRemembersTheDirectExit) {
  upAnswers = {false};
  api = "api.korvelvpn.test";
  trace = ConnectionTrace{.ip = "198.51.100.7", .country = "DE"};
  // The advice rests on the tunnel being down, a connect result of timeout and the offer flag
  // together.
  const ConnectionCheckResult r =
      run(probes(), {.readConnectResult = [] { return std::optional(ConnectResult{ConnectResultReason::timeout, "slow"}); },
                     .draxoOffered = true});
  // Once the tunnel is found down the run ends there, and the DNS and egress steps are not
  // reported even as skipped.
  EXPECT_EQ(steps, (Steps{{ConnectionCheckStep::withoutVpn, S::passed}, {ConnectionCheckStep::tunnel, S::failed}}));
  EXPECT_EQ(r.outcome, (ConnectionCheckOutcome{ConnectionVerdict::tunnelNotUp, ConnectionCheckAdvice::switchToDraxo}));
  EXPECT_EQ(connectionCheckFailedStep(r.facts), "tunnel");
  EXPECT_EQ(r.apiHost, "api.korvelvpn.test");
  EXPECT_EQ(r.exitIp, "198.51.100.7");
  EXPECT_EQ(linkAsks, 0) << "the link is asked only when the internet failed";
  EXPECT_EQ(ConnectionCheck::_directExitIp(), "198.51.100.7");

  // The next check with the tunnel up leaves from the same address: the traffic bypasses it.
  steps.clear();
  upAnswers = {true};
  resolveAll(own, true);
  resolveAll(publicHosts, true);
  const ConnectionCheckResult up = run(probes(), {.expectedExitIps = {"203.0.113.10"}});
  EXPECT_EQ(up.facts.leak, LeakStatus::detected);
  EXPECT_EQ(up.leakReason, LeakReason::exitIsDirectIp);
  EXPECT_EQ(up.outcome.verdict, ConnectionVerdict::trafficBypassesVpn);
  EXPECT_EQ(ConnectionCheck::_directExitIp(), "198.51.100.7") << "only a check with the tunnel down sets it";

  // An exit among the service's own addresses is no leak.
  trace = ConnectionTrace{.ip = "203.0.113.10", .country = "NL"};
  // From here to the end of the test, own is this result and hides the fixture's host list of the
  // same name.
  const ConnectionCheckResult own = run(probes(), {.expectedExitIps = {"203.0.113.10"}});
  EXPECT_EQ(own.facts.leak, LeakStatus::none);
  EXPECT_EQ(own.outcome, kCheckWorking);
  EXPECT_EQ(own.dnsScope, DnsScope::full);
}

TEST_F(ConnectionCheckRunTest, NothingReachableWithoutALinkIsTheDevicesOwnNetwork) {
  upAnswers = {false};
  link = false;
  // Neither the API nor the trace has an answer, so the step without the tunnel fails and the link
  // probe is asked to tell a dead device network from a restricted one.
  const ConnectionCheckResult r = run(probes());
  EXPECT_EQ(linkAsks, 1);
  EXPECT_EQ(r.facts.withoutVpn, S::failed);
  EXPECT_EQ(r.outcome, kCheckNoDeviceInternet);

  // Only the link changes: with the device connected, the same silence is put down to the network.
  link = true;
  const ConnectionCheckResult restricted = run(probes());
  EXPECT_EQ(restricted.outcome,
            (ConnectionCheckOutcome{ConnectionVerdict::networkRestricted, ConnectionCheckAdvice::connect}));
}

TEST_F(ConnectionCheckRunTest, OnlyTheOwnNamesResolvingIsBlockedDns) {
  resolveAll(own, true);
  resolveAll(publicHosts, false);
  trace = ConnectionTrace{.ip = "203.0.113.10", .country = ""};
  api = "api.korvelvpn.test";
  const ConnectionCheckResult r = run(probes());
  EXPECT_EQ(steps, (Steps{{ConnectionCheckStep::withoutVpn, S::skipped},
                          {ConnectionCheckStep::tunnel, S::passed},
                          {ConnectionCheckStep::dns, S::failed},
                          {ConnectionCheckStep::egress, S::passed}}));
  // The own names resolve and the public ones do not. That mix gives ownOnly and fails the DNS
  // step, even though the egress step passes.
  EXPECT_EQ(r.dnsScope, DnsScope::ownOnly);
  EXPECT_EQ(r.outcome, (ConnectionCheckOutcome{ConnectionVerdict::dnsBlocked, ConnectionCheckAdvice::reconnect}));
  EXPECT_EQ(r.apiHost, "api.korvelvpn.test") << "the own names resolved: the API was asked too";
  // Shows that the failure comes from public names that were really looked up and not from a
  // lookup that was left out.
  for (const std::string& host : publicHosts) {
    EXPECT_NE(std::find(asked.begin(), asked.end(), host), asked.end()) << host;
  }
}

TEST_F(ConnectionCheckRunTest, RoutesNotCapturedAreALeakWithANote) {
  resolveAll(own, true);
  resolveAll(publicHosts, true);
  trace = ConnectionTrace{.ip = "203.0.113.10", .country = "NL"};
  ConnectionProbes p = probes();
  // The answer is a definite false; an empty optional would mean unknown.
  p.routesCaptured = [] { return async::makeReadyFuture(std::optional<bool>(false)); };
  p.tunnelAdapter = [] { return async::makeReadyFuture(TunnelAdapterState::ready); };
  // The exit address is on the expected list, which alone counts as no leak, so the leak found
  // here can come only from the routes answer.
  const ConnectionCheckResult r = run(std::move(p), {.expectedExitIps = {"203.0.113.10"}});
  EXPECT_EQ(r.facts.leak, LeakStatus::detected);
  EXPECT_EQ(r.leakReason, LeakReason::routes);
  EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::trafficBypassesVpn);
  EXPECT_EQ(r.notes, std::vector<std::string>{"routes: bypass"});
  EXPECT_EQ(r.facts.adapter, TunnelAdapterState::ready);
}

TEST_F(ConnectionCheckRunTest, HangingAndFailingProbesAreBoundedAndLogged) {
  // Nothing resolves in time, the trace hangs, the split probe and the adapter fail.
  traceHangs = true;
  ConnectionProbes p = probes();
  // This probe throws before it returns a future, while the adapter probe below returns a future
  // that has already failed. The run has to survive both forms.
  p.splitOthersDirect = []() -> async::Future<bool> { throw std::runtime_error("split unreadable"); };
  p.tunnelAdapter = [] { return async::makeFailedFuture<TunnelAdapterState>(std::make_exception_ptr(std::runtime_error("no channel"))); };
  // The capture must exist before the run starts, or the lines logged for the failing probes would
  // be missed.
  log::ScopedLogCapture logs;
  const time::MonoTime start = clock.now();
  const ConnectionCheckResult r = run(std::move(p));
  // The adapter fails at once; both host sets (in parallel) and the trace each take the bound.
  EXPECT_EQ(clock.now() - start, 12s);
  EXPECT_EQ(r.tookMs, 12000);
  EXPECT_EQ(r.facts.dns, S::failed);
  EXPECT_EQ(r.dnsScope, DnsScope::none);
  EXPECT_EQ(r.facts.egress, S::failed);
  EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::noEgress);
  // A split probe that fails counts as false, so an unreadable setting does not end the run.
  EXPECT_FALSE(r.facts.splitOthersDirect);
  int failures = 0;
  bool splitLine = false;
  for (const std::string& line : logs.formatted()) {
    if (!line.starts_with("[ConnectionCheck] probe failed: ")) continue;
    ++failures;
    splitLine = splitLine || line.find("split unreadable") != std::string::npos;
  }
  EXPECT_TRUE(splitLine);
  // Each probe logs one line, whether it timed out or threw. The two public hosts and the three
  // other probes make 5 lines, plus one for each own host.
  EXPECT_EQ(failures, static_cast<int>(own.size() + publicHosts.size()) + 3) << "every host, the trace, adapter, split";
}

TEST_F(ConnectionCheckRunTest, ATunnelThatWentDownDuringTheCheckFailsItsStep) {
  // The first ask finds the tunnel up and the second finds it down.
  upAnswers = {true, false};
  resolveAll(own, true);
  resolveAll(publicHosts, true);
  const ConnectionCheckResult r = run(probes());
  EXPECT_EQ(tunnelAsks, 2);
  ASSERT_FALSE(steps.empty());
  // The loss is reported as a further tunnel step at the very end, so a listener must accept a
  // later result for a step; the verdict follows that last answer.
  EXPECT_EQ(steps.back(), std::make_pair(ConnectionCheckStep::tunnel, S::failed));
  EXPECT_EQ(r.facts.tunnel, S::failed);
  EXPECT_EQ(r.outcome.verdict, ConnectionVerdict::tunnelNotUp);
}

TEST_F(ConnectionCheckRunTest, AnAdapterWithoutAddressFailsDns) {
  resolveAll(own, true);
  resolveAll(publicHosts, true);
  trace = ConnectionTrace{.ip = "203.0.113.10", .country = "NL"};
  ConnectionProbes p = probes();
  // Names resolve and the trace has an address, so the adapter state alone fails the DNS step. The
  // failed step is then named after the adapter and not after DNS.
  p.tunnelAdapter = [] { return async::makeReadyFuture(TunnelAdapterState::noAddress); };
  const ConnectionCheckResult r = run(std::move(p));
  EXPECT_EQ(r.facts.dns, S::failed);
  EXPECT_EQ(r.outcome, kCheckAdapterNotReady);
  EXPECT_EQ(connectionCheckFailedStep(r.facts), "adapter_ipv4");
}

TEST_F(ConnectionCheckRunTest, TheHintCountsOnlyWithoutAConnectResultReader) {
  upAnswers = {false};
  api = "api.korvelvpn.test";
  // No reader is given, so the hint of true is believed and the advice is to change location.
  async::Future<ConnectionCheckResult> hinted = ConnectionCheck::run(true, probes(), "korvelDraxo", "svc-1");
  executor.advanceUntil([&] { return hinted.isReady(); }, 60s);
  EXPECT_TRUE(hinted.value().facts.connectFailed());
  EXPECT_EQ(hinted.value().outcome.advice, ConnectionCheckAdvice::changeLocation);

  // A reader is given and has no result to report. That overrides the hint, so the connect does
  // not count as failed and the advice is just to connect.
  async::Future<ConnectionCheckResult> read = ConnectionCheck::run(
      true, probes(), "korvelDraxo", "svc-1", {.readConnectResult = [] { return std::optional<ConnectResult>(); }});
  executor.advanceUntil([&] { return read.isReady(); }, 60s);
  EXPECT_FALSE(read.value().facts.connectFailed());
  EXPECT_EQ(read.value().outcome.advice, ConnectionCheckAdvice::connect);
}

TEST_F(ConnectionCheckRunTest, DeviceLinkStatusFromTheNamesWithin6s) {
  const auto status = [this](std::function<async::Future<std::vector<std::string>>()> names) {
    async::Future<std::optional<bool>> f = ConnectionCheck::deviceLinkStatus(std::move(names));
    // The 20 s limit lies above the 6 s bound, so a result after 6 s comes from the function's own
    // limit and not from this loop giving up.
    executor.advanceUntil([&] { return f.isReady(); }, 20s);
    return f.value();
  };
  EXPECT_EQ(status([] { return async::makeReadyFuture(std::vector<std::string>{"lo", "eth0"}); }), true);
  // Neither lo nor wg0 counts as a link of the device, so a list with only these two gives false.
  EXPECT_EQ(status([] { return async::makeReadyFuture(std::vector<std::string>{"lo", "wg0"}); }), false);
  const time::MonoTime start = clock.now();
  // A list that never arrives gives no value, which callers must keep apart from a definite false.
  EXPECT_EQ(status([this] { return never<std::vector<std::string>>(); }), std::nullopt);
  EXPECT_EQ(clock.now() - start, 6s);
}

TEST_F(ConnectionCheckRunTest, TheExitTraceTakesTheFirstTraceOfItsHosts) {
  ConnectionCheckSettings settings;
  settings.traceHosts = {"192.0.2.1", "192.0.2.2"};
  // Replaces the settings from SetUp, whose empty host list would leave nothing to trace.
  ConnectionCheck::configure({.traceTransport = [this] { return fake->transport(); }, .settings = settings});
  const auto traced = [this] {
    async::Future<std::optional<ConnectionTrace>> f = ConnectionCheck::traceExit();
    executor.advanceUntil([&] { return f.isReady(); }, 30s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  };
  const std::string first = "https://192.0.2.1/cdn-cgi/trace";
  const std::string second = "https://192.0.2.2/cdn-cgi/trace";
  // The first host answers after 2 s and the second after 1 s, so the order of arrival decides and
  // not the order in the list.
  fake->on("GET", first, http::FakeReply::text(200, "fl=1\nip=198.51.100.9\nloc=SE\n").after(2s));
  fake->on("GET", second, http::FakeReply::text(200, "ip=198.51.100.8\nloc=NO\n").after(1s));
  EXPECT_EQ(traced(), (ConnectionTrace{.ip = "198.51.100.8", .country = "NO"})) << "the quicker one";

  // A refusal, a body without an address and an error give nothing; the probe waits for both.
  fake->on("GET", second, http::FakeReply::text(403, "ip=198.51.100.8\n"));
  fake->on("GET", first, http::FakeReply::text(200, "loc=SE\n"));
  EXPECT_EQ(traced(), std::nullopt);
  // The first host fails at once, but the probe still waits the 3 s for the second. An early
  // failure must not end it while another host can answer.
  fake->on("GET", first, http::FakeReply::failure(http::FailureKind::connectionError));
  fake->on("GET", second, http::FakeReply::text(200, "ip=198.51.100.8\n").after(3s));
  EXPECT_EQ(traced(), (ConnectionTrace{.ip = "198.51.100.8", .country = ""}));

  // Silent hosts end the probe after 6 s.
  fake->on("GET", first, http::FakeReply::text(200, "ip=198.51.100.9\n").after(60s));
  fake->on("GET", second, http::FakeReply::text(200, "ip=198.51.100.8\n").after(60s));
  const time::MonoTime start = clock.now();
  EXPECT_EQ(traced(), std::nullopt);
  EXPECT_EQ(clock.now() - start, 6s);
  for (const http::FakeRequest& request : fake->requests()) {
    EXPECT_EQ(request.method, "GET");
  }
}

TEST_F(ConnectionCheckRunTest, DefinitelyOfflineOnlyWithoutALinkOrWithNothingAnswering) {
  const auto offline = [this] {
    async::Future<bool> f = ConnectionCheck::definitelyOffline();
    executor.advanceUntil([&] { return f.isReady(); }, 20s);
    EXPECT_TRUE(f.isReady());
    return f.value();
  };
  // The configured lambdas hold names and lookups by reference, so each stage below changes the
  // answers without configuring again.
  std::vector<std::string> names = {"lo"};
  std::map<std::string, bool> lookups;
  ConnectionCheckSettings settings;
  settings.traceHosts = {"192.0.2.1"};
  // A 404 gives no trace, so the trace host never speaks for being online and the outcome rests on
  // the link and the lookups.
  fake->on("GET", "https://192.0.2.1/cdn-cgi/trace", http::FakeReply::text(404, ""));
  ConnectionCheck::configure({
      .lookup = [this, &lookups](std::string host) -> async::Future<std::vector<std::string>> {
        auto it = lookups.find(host);
        if (it == lookups.end()) return never<std::vector<std::string>>();
        if (!it->second) {
          return async::makeFailedFuture<std::vector<std::string>>(std::make_exception_ptr(std::runtime_error("no such name")));
        }
        return async::makeReadyFuture(std::vector<std::string>{"192.0.2.1"});
      },
      .interfaceNames = [&names] { return names; },
      .traceTransport = [this] { return fake->transport(); },
      .settings = settings,
  });
  // No lookup has an answer yet and all would hang, but a device with only lo is offline without
  // them.
  EXPECT_TRUE(offline()) << "no link";

  names = {"lo", "eth0"};
  const ApiHostSettings hosts;
  // The mirror domain still has no entry and hangs; one name that resolves is enough to rule out
  // offline.
  lookups[hosts.primaryHost] = true;
  EXPECT_FALSE(offline()) << "the API host resolves";

  // Every probe says no: offline.
  lookups[hosts.primaryHost] = false;
  lookups[hosts.siteMirrorDomain] = false;
  EXPECT_TRUE(offline());

  // A probe that never answers: no decision within 6 s is not offline.
  lookups.erase(hosts.siteMirrorDomain);
  const time::MonoTime start = clock.now();
  EXPECT_FALSE(offline());
  EXPECT_EQ(clock.now() - start, 6s);
}

TEST_F(ConnectionCheckRunTest, AHostConnectedToASetAddressResolvesWithoutANameService) {
  // A run told where its backend is reaches the built-in hosts without any name lookup: with
  // that backend down, the names still "resolve", so the device is not taken for offline.
  ConnectionCheckSettings settings;
  settings.traceHosts = {"192.0.2.1"};
  fake->on("GET", "https://192.0.2.1/cdn-cgi/trace", http::FakeReply::text(404, ""));
  const ApiHostSettings hosts;
  ConnectionCheck::configure({
      .lookup = [](std::string) {
        return async::makeFailedFuture<std::vector<std::string>>(std::make_exception_ptr(std::runtime_error("no such name")));
      },
      .fixedAddresses = {{hosts.primaryHost, "10.200.0.1"}},
      .interfaceNames = [] { return std::vector<std::string>{"lo", "eth0"}; },
      .traceTransport = [this] { return fake->transport(); },
      .settings = settings,
  });
  async::Future<bool> f = ConnectionCheck::definitelyOffline();
  executor.advanceUntil([&] { return f.isReady(); }, 20s);
  ASSERT_TRUE(f.isReady());
  // In the test above, the same failed lookups without a fixed address gave true.
  EXPECT_FALSE(f.value());
}

}  // namespace
}  // namespace korvel::app
