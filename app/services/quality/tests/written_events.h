#pragma once

// WrittenEvents: what the diagnostics recorded while signed out, read back from the
// journal's anonymous queue once everything recorded before the read is written: the read
// records a marker event first and waits for it, and everything recorded before it went
// through the same serial writer.
//
//   testing::WrittenEvents written(executor);      // signed out, journal and context reset
//   std::vector<json::Json> taps = written.events("ui_interaction");

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/api/my_api.h"
#include "app/services/api_base/api_bases.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/api_endpoint_context.h"
#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/tests/recorded_events.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app::testing {

class WrittenEvents {
 public:
  explicit WrittenEvents(toolkit::async::VirtualExecutor& executor) : _executor(executor) {
    MyAPI::reset();  // signed out: every event goes to the anonymous queue
    // A delivery that comes due finds every API host closed on the loopback and leaves the
    // events in the journal.
    ApiEndpointContext closed;
    closed.executor = &executor;
    for (const std::string& base : BuiltInBases::from(closed.hosts).all()) {
      closed.curl.connectTo.push_back(hostOf(base) + ":443:127.0.0.1:9");
    }
    ApiEndpoint::setContext(std::move(closed));
    resetDiagnosticContextForTest();
    ClientDiagnostics::reset();
  }
  ~WrittenEvents() {
    resetDiagnosticContextForTest();
    ClientDiagnostics::reset();
    MyAPI::dropHttpClient();
    ApiEndpoint::setContext({});
  }
  WrittenEvents(const WrittenEvents&) = delete;
  WrittenEvents& operator=(const WrittenEvents&) = delete;

  std::vector<json::Json> events() {
    const std::string marker = "marker_" + std::to_string(++_markers);
    ClientDiagnostics::recordEvent(marker, json::Json::object());
    std::vector<json::Json> found;
    const bool written = _executor.pumpUntil(
        [&] {
          found = _recorded.all("anonymous");
          return !found.empty() && found.back()["name"] == marker;
        },
        std::chrono::milliseconds(5000));
    EXPECT_TRUE(written) << "the marker event reached the journal";
    std::vector<json::Json> out;
    for (const json::Json& e : found) {
      if (e["name"].get<std::string>().rfind("marker_", 0) != 0) out.push_back(e);
    }
    return out;
  }
  std::vector<json::Json> events(const std::string& name) {
    std::vector<json::Json> out;
    for (const json::Json& e : events()) {
      if (e["name"] == name) out.push_back(e);
    }
    return out;
  }

 private:
  toolkit::async::VirtualExecutor& _executor;
  RecordedEvents _recorded;
  int _markers = 0;
};

}  // namespace korvel::app::testing
