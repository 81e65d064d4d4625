// The fake app: the smallest library the engine can start.
//
// At its entry it
//  - answers on "korvel.test/app": "ping" -> "pong", "arguments" -> the entry arguments,
//    "runnerStatus" -> how the runner's "status" call on "com.korvelvpn.vpn" ended,
//    "entryOnUiThread" -> whether the entry ran on the executor's thread, "counters" -> the
//    probe's counters;
//  - calls the runner's "com.korvelvpn.vpn" method "status" once;
//  - starts a 1 s periodic timer and a post after 5 s (to show that none runs once the
//    engine stopped);
//  - shows one coloured box, so a first frame is drawn;
//  - with "--fake-app-control", starts the runner's control socket ("com.korvelvpn.cli"
//    "start") and echoes what a client writes back to it ("onData" -> "send").
// Every entry call starts a fresh run; the previous run's objects are dropped.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/channels/method_channel.h"
#include "platform/toolkit/engine/app_context.h"
#include "platform/toolkit/engine/app_entry.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "testing/fakes/app/fake_app_probe.h"

namespace {

using korvel::testing::fakes::FakeAppProbe;
namespace async = korvel::toolkit::async;
namespace channels = korvel::toolkit::channels;
namespace engine = korvel::toolkit::engine;
namespace ui = korvel::toolkit::ui;

using namespace std::chrono_literals;

FakeAppProbe& probe() {
  static FakeAppProbe* instance = new FakeAppProbe;  // read by tests until the process ends
  return *instance;
}

channels::EncodableValue describe(const channels::MethodOutcome& outcome) {
  switch (outcome.kind()) {
    case channels::MethodOutcome::Kind::success:
      return channels::EncodableMap{{"kind", "success"}, {"value", outcome.value()}};
    case channels::MethodOutcome::Kind::error:
      return channels::EncodableMap{{"kind", "error"}, {"code", outcome.errorCode()}};
    case channels::MethodOutcome::Kind::notImplemented:
      return channels::EncodableMap{{"kind", "notImplemented"}};
    case channels::MethodOutcome::Kind::noHandler:
      return channels::EncodableMap{{"kind", "noHandler"}};
  }
  return {};
}

class FakeApp {
 public:
  explicit FakeApp(engine::AppContext& context)
      : _arguments(context.arguments()),
        _onUiThread(context.executor().isCurrentThread()),
        _channel(korvel::testing::fakes::kFakeAppChannel, context.messenger()),
        _runner("com.korvelvpn.vpn", context.messenger()) {
    _channel.setMethodCallHandler([this](channels::MethodCall call, channels::MethodResult result) {
      probe().handlerCalls.fetch_add(1);
      answer(call, result);
    });
    _runner.invokeMethod("status").onComplete([this](const async::Future<channels::MethodOutcome>& done) {
      _runnerStatus = done.hasError() ? channels::EncodableMap{{"kind", "failed"}} : describe(done.value());
    });
    _ticker = async::Timer::periodic(context.executor(), 1s, [] { probe().periodicTicks.fetch_add(1); });
    context.executor().postAfter(5s, [] { probe().delayedRuns.fetch_add(1); });
    context.binding().attachRootWidget(ui::ColoredBox::create({.color = ui::Color(0xFF0B1730)}));
    const auto& args = _arguments;
    if (std::find(args.begin(), args.end(), korvel::testing::fakes::kFakeAppControlArgument) != args.end()) {
      startControlEcho(context);
    }
  }

 private:
  void answer(const channels::MethodCall& call, const channels::MethodResult& result) {
    if (call.method == "ping") {
      result.success("pong");
    } else if (call.method == "arguments") {
      channels::EncodableList list;
      for (const std::string& argument : _arguments) list.emplace_back(argument);
      result.success(list);
    } else if (call.method == "runnerStatus") {
      if (_runnerStatus) {
        result.success(*_runnerStatus);
      } else {
        result.error("PENDING", "the runner has not answered yet");
      }
    } else if (call.method == "entryOnUiThread") {
      result.success(_onUiThread);
    } else if (call.method == "counters") {
      result.success(channels::EncodableMap{{"ticks", probe().periodicTicks.load()},
                                            {"delayed", probe().delayedRuns.load()}});
    } else {
      result.notImplemented();
    }
  }

  void startControlEcho(engine::AppContext& context) {
    _control = std::make_unique<channels::MethodChannel>("com.korvelvpn.cli", context.messenger());
    _control->setMethodCallHandler([this](channels::MethodCall call, channels::MethodResult result) {
      if (call.method == "onData") {
        const channels::EncodableValue* connection = call.argument("connection");
        const channels::EncodableValue* bytes = call.argument("bytes");
        const auto* data = bytes ? bytes->getIf<channels::Bytes>() : nullptr;
        if (connection && data) {
          _control->invokeMethodWithoutReply(
              "send", channels::EncodableMap{{"connection", *connection},
                                             {"line", std::string(data->begin(), data->end())}});
        }
      }
      result.success();
    });
    _control->invokeMethodWithoutReply("start");
  }

  std::vector<std::string> _arguments;
  bool _onUiThread;
  std::unique_ptr<channels::MethodChannel> _control;
  channels::MethodChannel _channel;
  channels::MethodChannel _runner;
  std::optional<channels::EncodableValue> _runnerStatus;
  async::Timer _ticker;
};

std::unique_ptr<FakeApp>& currentRun() {
  // Never destroyed: at process exit the run's channels would reach into objects whose
  // static lifetime may already have ended.
  static auto* run = new std::unique_ptr<FakeApp>;
  return *run;
}

std::optional<int> requestedExit(const std::vector<std::string>& arguments) {
  const std::string prefix = korvel::testing::fakes::kFakeAppExitArgument;
  for (const std::string& argument : arguments) {
    if (argument.rfind(prefix, 0) == 0) return std::stoi(argument.substr(prefix.size()));
  }
  return std::nullopt;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FakeAppProbe* korvel_fake_app_probe() { return &probe(); }

extern "C" __attribute__((visibility("default"))) int korvel_app_entry(engine::AppContext* context) {
  probe().entries.fetch_add(1);
  currentRun().reset();
  probe().periodicTicks = 0;
  probe().delayedRuns = 0;
  probe().handlerCalls = 0;
  if (std::optional<int> code = requestedExit(context->arguments())) return *code;
  currentRun() = std::make_unique<FakeApp>(*context);
  return 0;
}
