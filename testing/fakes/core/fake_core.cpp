// The fake tunnel core: the core's exports answering scripted replies, recording their
// calls and counting the strings they hand out.

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "native/draxo/capi/exports/draxo_core.h"
#include "testing/fakes/core/fake_core_control.h"

namespace {

using korvel::json::Json;

constexpr const char* kUnsupportedNotice =
    R"({"schema_version":1,"supported":false,"events":[],"native_notice_producer":false})";

std::map<std::string, std::string> defaultReplies() {
  return {
      {"DraxoPrepareStart", "OK"},
      {"DraxoPrepareStartWithBlockNotice", "OK"},
      {"DraxoStartPrepared", "OK carriers="},
      {"DraxoStopOwned", "OK"},
      {"DraxoRenewOwned", "OK"},
      {"DraxoBlockNotice", kUnsupportedNotice},
      {"DraxoStatus", R"({"error":"","running":false})"},
      {"DraxoQualityMetrics", R"({"live":false})"},
      {"DraxoDiagnostics", ""},
      {"DraxoBlockedEvents", "[]"},
      {"DraxoSetAppRoutes", "OK stored (no tunnel yet)"},
      {"DraxoAppRoutesStatus", "off"},
      {"DraxoStart", "OK carriers="},
      {"DraxoRenew", "OK"},
  };
}

struct FakeState {
  std::mutex mu;
  std::condition_variable released;
  std::map<std::string, std::string> replies = defaultReplies();
  std::map<std::string, int> intReplies{{"DraxoState", 0}, {"DraxoIsRunning", 0}};
  std::map<std::string, std::vector<Json>> calls;
  std::unordered_set<void*> live;
  long returned = 0;
  long badFrees = 0;
  bool holdStarts = false;
  int heldStarts = 0;
};

FakeState& fake() {
  static FakeState* state = new FakeState();
  return *state;
}

Json text(const char* s) { return s == nullptr ? Json(nullptr) : Json(std::string(s)); }

void record(const char* name, Json arguments) {
  std::lock_guard lock(fake().mu);
  fake().calls[name].push_back(std::move(arguments));
}

char* answer(const char* name) {
  FakeState& f = fake();
  std::lock_guard lock(f.mu);
  const std::string& reply = f.replies[name];
  auto* out = static_cast<char*>(std::malloc(reply.size() + 1));
  if (out == nullptr) std::abort();
  std::memcpy(out, reply.c_str(), reply.size() + 1);
  f.live.insert(out);
  ++f.returned;
  return out;
}

char* textCall(const char* name, Json arguments) {
  record(name, std::move(arguments));
  return answer(name);
}

void waitWhileHeld() {
  FakeState& f = fake();
  std::unique_lock lock(f.mu);
  if (!f.holdStarts) return;
  ++f.heldStarts;
  f.released.wait(lock, [&] { return !f.holdStarts; });
  --f.heldStarts;
}

int intCall(const char* name) {
  record(name, Json::array());
  std::lock_guard lock(fake().mu);
  return fake().intReplies[name];
}

}  // namespace

char* DraxoPrepareStart(const char* id, const char* features, int forceV1) {
  return textCall("DraxoPrepareStart", Json::array({text(id), text(features), forceV1}));
}

char* DraxoPrepareStartWithBlockNotice(const char* id, const char* features, int forceV1, const char* configuration) {
  return textCall("DraxoPrepareStartWithBlockNotice",
                  Json::array({text(id), text(features), forceV1, text(configuration)}));
}

char* DraxoStartPrepared(const char* id, const char* envelope, const char* seed, const char* roots,
                         const char* adapter) {
  record("DraxoStartPrepared", Json::array({text(id), text(envelope), text(seed), text(roots), text(adapter)}));
  waitWhileHeld();
  return answer("DraxoStartPrepared");
}

char* DraxoStopOwned(const char* id) { return textCall("DraxoStopOwned", Json::array({text(id)})); }

char* DraxoRenewOwned(const char* id, const char* envelope, const char* roots, const char* features, int forceV1) {
  return textCall("DraxoRenewOwned", Json::array({text(id), text(envelope), text(roots), text(features), forceV1}));
}

char* DraxoBlockNotice(const char* id, const char* request) {
  return textCall("DraxoBlockNotice", Json::array({text(id), text(request)}));
}

int DraxoState(void) { return intCall("DraxoState"); }
int DraxoIsRunning(void) { return intCall("DraxoIsRunning"); }
char* DraxoStatus(void) { return textCall("DraxoStatus", Json::array()); }
char* DraxoQualityMetrics(void) { return textCall("DraxoQualityMetrics", Json::array()); }
char* DraxoDiagnostics(void) { return textCall("DraxoDiagnostics", Json::array()); }
void DraxoClearDiagnostics(void) { record("DraxoClearDiagnostics", Json::array()); }
char* DraxoBlockedEvents(void) { return textCall("DraxoBlockedEvents", Json::array()); }
void DraxoClearBlockedEvents(void) { record("DraxoClearBlockedEvents", Json::array()); }
char* DraxoSetAppRoutes(const char* routes) { return textCall("DraxoSetAppRoutes", Json::array({text(routes)})); }
char* DraxoAppRoutesStatus(void) { return textCall("DraxoAppRoutesStatus", Json::array()); }
void DraxoSetFeatures(const char* features, int forceV1) {
  record("DraxoSetFeatures", Json::array({text(features), forceV1}));
}

char* DraxoStart(const char* envelope, const char* seed, const char* roots, const char* adapter) {
  record("DraxoStart", Json::array({text(envelope), text(seed), text(roots), text(adapter)}));
  waitWhileHeld();
  return answer("DraxoStart");
}

char* DraxoRenew(const char* envelope, const char* roots) {
  return textCall("DraxoRenew", Json::array({text(envelope), text(roots)}));
}

void DraxoStop(void) { record("DraxoStop", Json::array()); }

void DraxoFreeString(char* s) {
  if (s == nullptr) return;
  FakeState& f = fake();
  std::lock_guard lock(f.mu);
  if (f.live.erase(s) == 0) {
    ++f.badFrees;
    return;
  }
  std::free(s);
}

void FakeCoreReset(void) {
  FakeState& f = fake();
  std::lock_guard lock(f.mu);
  f.replies = defaultReplies();
  f.intReplies = {{"DraxoState", 0}, {"DraxoIsRunning", 0}};
  f.calls.clear();
  // Strings handed out before the reset stay outstanding until they are released.
  f.returned = 0;
  f.badFrees = 0;
  f.holdStarts = false;
  f.released.notify_all();
}

void FakeCoreSetReply(const char* exportName, const char* reply) {
  std::lock_guard lock(fake().mu);
  fake().replies[exportName == nullptr ? "" : exportName] = reply == nullptr ? "" : reply;
}

void FakeCoreSetIntReply(const char* exportName, int value) {
  std::lock_guard lock(fake().mu);
  fake().intReplies[exportName == nullptr ? "" : exportName] = value;
}

void FakeCoreHoldStarts(int hold) {
  std::lock_guard lock(fake().mu);
  fake().holdStarts = hold != 0;
  fake().released.notify_all();
}

int FakeCoreHeldStarts(void) {
  std::lock_guard lock(fake().mu);
  return fake().heldStarts;
}

int FakeCoreCallCount(const char* exportName) {
  std::lock_guard lock(fake().mu);
  auto found = fake().calls.find(exportName == nullptr ? "" : exportName);
  return found == fake().calls.end() ? 0 : static_cast<int>(found->second.size());
}

long FakeCoreCallArguments(const char* exportName, int index, char* buffer, std::size_t size) {
  std::string textOut;
  {
    std::lock_guard lock(fake().mu);
    auto found = fake().calls.find(exportName == nullptr ? "" : exportName);
    if (found == fake().calls.end() || index < 0 || static_cast<std::size_t>(index) >= found->second.size()) {
      return -1;
    }
    auto written = korvel::json::writeCompact(found->second[static_cast<std::size_t>(index)],
                                              korvel::json::Utf8Policy::ReplaceInvalid);
    textOut = written ? *written : std::string("[]");
  }
  if (buffer != nullptr && size > textOut.size()) std::memcpy(buffer, textOut.c_str(), textOut.size() + 1);
  return static_cast<long>(textOut.size());
}

long FakeCoreOutstandingStrings(void) {
  std::lock_guard lock(fake().mu);
  return static_cast<long>(fake().live.size());
}

long FakeCoreBadFrees(void) {
  std::lock_guard lock(fake().mu);
  return fake().badFrees;
}

long FakeCoreReturnedStrings(void) {
  std::lock_guard lock(fake().mu);
  return fake().returned;
}
