#include "testing/fakes/core/fake_core_control.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <future>
#include <thread>

#include "native/draxo/capi/export_names.h"

namespace korvel::testing::fakes {
namespace {

class FakeCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { handle = dlopen(KORVEL_FAKE_CORE_PATH, RTLD_NOW | RTLD_LOCAL); }
  void SetUp() override {
    ASSERT_NE(handle, nullptr) << dlerror();
    control.emplace(handle);
    control->reset();
  }

  template <class F>
  F resolve(const char* name) {
    return reinterpret_cast<F>(dlsym(handle, name));
  }

  static inline void* handle = nullptr;
  std::optional<FakeCoreControl> control;
};

TEST_F(FakeCoreTest, HasTheCoreExports) {
  for (std::string_view name : core::capi::kExportNames) {
    EXPECT_NE(dlsym(handle, std::string(name).c_str()), nullptr) << name;
  }
}

TEST_F(FakeCoreTest, ScriptedRepliesAndRecordedCalls) {
  auto prepare = resolve<char* (*)(const char*, const char*, int)>("DraxoPrepareStart");
  auto startPrepared = resolve<char* (*)(const char*, const char*, const char*, const char*, const char*)>("DraxoStartPrepared");
  auto state = resolve<int (*)()>("DraxoState");
  auto status = resolve<char* (*)()>("DraxoStatus");
  auto freeString = resolve<void (*)(char*)>("DraxoFreeString");

  char* reply = prepare("0123456789abcdef0123456789abcdef", nullptr, 1);
  EXPECT_STREQ(reply, "OK");
  freeString(reply);
  control->setReply("DraxoStartPrepared", "ERR OPERATION_CANCELLED: draxo: original owned operation canceled");
  reply = startPrepared("id", "env", "seed", "roots", nullptr);
  EXPECT_STREQ(reply, "ERR OPERATION_CANCELLED: draxo: original owned operation canceled");
  freeString(reply);
  EXPECT_EQ(state(), 0);
  control->setIntReply("DraxoState", 2);
  EXPECT_EQ(state(), 2);
  reply = status();
  EXPECT_STREQ(reply, R"({"error":"","running":false})");
  freeString(reply);

  EXPECT_EQ(control->calls("DraxoPrepareStart"), 1);
  EXPECT_EQ(control->arguments("DraxoPrepareStart", 0), R"(["0123456789abcdef0123456789abcdef",null,1])");
  EXPECT_EQ(control->arguments("DraxoStartPrepared", 0), R"(["id","env","seed","roots",null])");
  EXPECT_EQ(control->arguments("DraxoStartPrepared", 1), "");
  EXPECT_EQ(control->calls("DraxoState"), 2);
  EXPECT_EQ(control->calls("DraxoStopOwned"), 0);
}

TEST_F(FakeCoreTest, CountsStringsAndBadFrees) {
  auto status = resolve<char* (*)()>("DraxoStatus");
  auto quality = resolve<char* (*)()>("DraxoQualityMetrics");
  auto freeString = resolve<void (*)(char*)>("DraxoFreeString");
  char* a = status();
  char* b = quality();
  EXPECT_STREQ(b, R"({"live":false})");
  EXPECT_EQ(control->returnedStrings(), 2);
  EXPECT_EQ(control->outstandingStrings(), 2);
  freeString(a);
  EXPECT_EQ(control->outstandingStrings(), 1);
  freeString(a);  // double free: counted, not freed again
  freeString(nullptr);
  char unknown[] = "not ours";
  freeString(unknown);
  EXPECT_EQ(control->badFrees(), 2);
  freeString(b);
  EXPECT_EQ(control->outstandingStrings(), 0);
  EXPECT_EQ(control->badFrees(), 2);
}

TEST_F(FakeCoreTest, HeldStartsBlockUntilReleased) {
  auto start = resolve<char* (*)(const char*, const char*, const char*, const char*)>("DraxoStart");
  auto freeString = resolve<void (*)(char*)>("DraxoFreeString");
  control->holdStarts(true);
  auto pending = std::async(std::launch::async, [&] {
    char* reply = start("env", "seed", "roots", "");
    std::string copy(reply);
    freeString(reply);
    return copy;
  });
  while (control->heldStarts() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(control->calls("DraxoStart"), 1);
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  control->holdStarts(false);
  EXPECT_EQ(pending.get(), "OK carriers=");
  EXPECT_EQ(control->outstandingStrings(), 0);
}

}  // namespace
}  // namespace korvel::testing::fakes
