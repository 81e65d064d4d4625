#pragma once

// The control side of the fake tunnel core. The fake exports the core's 21 functions and,
// beside them, these FakeCore* functions; a test resolves them from the loaded library
// with FakeCoreControl, so that it scripts and inspects the very instance its code under
// test loaded:
//
//   void* handle = dlopen(KORVEL_FAKE_CORE_PATH, RTLD_NOW);
//   FakeCoreControl fake(handle);
//   fake.setReply("DraxoStartPrepared", "ERR draxo: start tunnel: refused");
//   ... code under test ...
//   EXPECT_EQ(fake.calls("DraxoStopOwned"), 1);
//   EXPECT_EQ(fake.arguments("DraxoStopOwned", 0), R"(["0123..."])");
//   EXPECT_EQ(fake.outstandingStrings(), 0);
//
// Default replies are the real core's replies with no tunnel: "OK" for the reservations,
// renewals and stops, "OK carriers=" for the starts, {"error":"","running":false} for the
// status, {"live":false} for the quality, "" for the diagnostics, "[]" for the blocked
// events, "OK stored (no tunnel yet)" for the routes, "off" for their status, the
// unsupported block-notice reply, and 0 for DraxoState and DraxoIsRunning.

#include <dlfcn.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#define FAKE_CORE_API __attribute__((visibility("default")))

extern "C" {
// Back to the default replies, no recorded calls, counters at zero, starts not held
// (strings handed out before stay outstanding until released).
FAKE_CORE_API void FakeCoreReset(void);
// The reply of a text export (a later call replaces it).
FAKE_CORE_API void FakeCoreSetReply(const char* exportName, const char* reply);
// The reply of DraxoState or DraxoIsRunning.
FAKE_CORE_API void FakeCoreSetIntReply(const char* exportName, int value);
// While held, DraxoStartPrepared and DraxoStart block (after recording the call) until the
// hold is released.
FAKE_CORE_API void FakeCoreHoldStarts(int hold);
// How many starts are blocked on the hold right now.
FAKE_CORE_API int FakeCoreHeldStarts(void);
FAKE_CORE_API int FakeCoreCallCount(const char* exportName);
// The arguments of call `index` (from 0) as a compact JSON array (texts, null for a null
// pointer, integers for the flags), copied NUL-terminated into `buffer` when it has room.
// Answers the text's length, or -1 when there is no such call.
FAKE_CORE_API long FakeCoreCallArguments(const char* exportName, int index, char* buffer, std::size_t size);
// Strings handed out and not yet released with DraxoFreeString.
FAKE_CORE_API long FakeCoreOutstandingStrings(void);
// DraxoFreeString calls with a pointer it never handed out or had already taken back
// (such pointers are not freed).
FAKE_CORE_API long FakeCoreBadFrees(void);
// Strings handed out in all.
FAKE_CORE_API long FakeCoreReturnedStrings(void);
}

namespace korvel::testing::fakes {

class FakeCoreControl {
 public:
  explicit FakeCoreControl(void* handle) {
    bind(_reset, handle, "FakeCoreReset");
    bind(_setReply, handle, "FakeCoreSetReply");
    bind(_setIntReply, handle, "FakeCoreSetIntReply");
    bind(_holdStarts, handle, "FakeCoreHoldStarts");
    bind(_heldStarts, handle, "FakeCoreHeldStarts");
    bind(_callCount, handle, "FakeCoreCallCount");
    bind(_callArguments, handle, "FakeCoreCallArguments");
    bind(_outstanding, handle, "FakeCoreOutstandingStrings");
    bind(_badFrees, handle, "FakeCoreBadFrees");
    bind(_returned, handle, "FakeCoreReturnedStrings");
  }

  void reset() const { _reset(); }
  void setReply(const std::string& exportName, const std::string& reply) const {
    _setReply(exportName.c_str(), reply.c_str());
  }
  void setIntReply(const std::string& exportName, int value) const { _setIntReply(exportName.c_str(), value); }
  void holdStarts(bool hold) const { _holdStarts(hold ? 1 : 0); }
  int heldStarts() const { return _heldStarts(); }
  int calls(const std::string& exportName) const { return _callCount(exportName.c_str()); }
  // The arguments of one call as a JSON array text; empty when there is no such call.
  std::string arguments(const std::string& exportName, int index) const {
    long length = _callArguments(exportName.c_str(), index, nullptr, 0);
    if (length < 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    _callArguments(exportName.c_str(), index, text.data(), text.size());
    text.resize(static_cast<std::size_t>(length));
    return text;
  }
  long outstandingStrings() const { return _outstanding(); }
  long badFrees() const { return _badFrees(); }
  long returnedStrings() const { return _returned(); }

 private:
  template <class F>
  static void bind(F& fn, void* handle, const char* name) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    if (fn == nullptr) throw std::runtime_error(std::string("fake core lacks ") + name);
  }

  void (*_reset)() = nullptr;
  void (*_setReply)(const char*, const char*) = nullptr;
  void (*_setIntReply)(const char*, int) = nullptr;
  void (*_holdStarts)(int) = nullptr;
  int (*_heldStarts)() = nullptr;
  int (*_callCount)(const char*) = nullptr;
  long (*_callArguments)(const char*, int, char*, std::size_t) = nullptr;
  long (*_outstanding)() = nullptr;
  long (*_badFrees)() = nullptr;
  long (*_returned)() = nullptr;
};

}  // namespace korvel::testing::fakes
