#pragma once

// ScriptedNopayEngine: an engine for screen tests, whose view and location options the test
// sets and whose event log it reads. A start answers busy, turning on answers false, and
// refresh and turn off are done at once; an engine of a test derives from it for whatever
// else that test asks of an engine.
//
//   ScriptedNopayEngine engine;
//   engine.show(view);                         // listeners are told, as on a real change
//   EXPECT_EQ(engine.named("nopay_tap").size(), 1u);

#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::engine_testing {

struct Event {
  std::string name;
  json::Json props;
};

class ScriptedNopayEngine : public NopayEngine {
 public:
  NopayHomeView view() override { return shown; }
  std::vector<NopayLocationOption> locationOptions() override { return options; }
  toolkit::async::Future<NopayStartResult> start(std::string, bool) override {
    return toolkit::async::makeReadyFuture(NopayStartResult{.kind = NopayStartResultKind::busy});
  }
  toolkit::async::Future<void> refresh(bool) override { return toolkit::async::makeReadyFuture(); }
  toolkit::async::Future<bool> turnOn() override { return toolkit::async::makeReadyFuture(false); }
  toolkit::async::Future<void> turnOff() override { return toolkit::async::makeReadyFuture(); }
  NopayEventSink sink() override {
    return [this](std::string name, json::Json props) { events.push_back({std::move(name), std::move(props)}); };
  }

  // A new view, told to the listeners as the engine tells a change.
  void show(NopayHomeView view) {
    shown = std::move(view);
    notifyListeners();
  }
  std::vector<Event> named(const std::string& name) const {
    std::vector<Event> found;
    for (const Event& e : events) {
      if (e.name == name) found.push_back(e);
    }
    return found;
  }

  NopayHomeView shown = NopayHomeView::hidden();
  std::vector<NopayLocationOption> options;
  std::vector<Event> events;
};

}  // namespace korvel::app::engine_testing
