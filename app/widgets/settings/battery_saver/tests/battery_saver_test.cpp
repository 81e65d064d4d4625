// The battery saver entry and sheet over a page that holds the controller, as the settings
// page does: what loading shows, what a change stores and applies to the running tunnel and
// which note it leaves, what a refused store reverts, and that nothing is taken while a
// change is applying. Secure storage is the fake one with its real failures; the tunnel is
// the controller's own apply with its status and reconnect answered by the test.

#include "app/widgets/settings/battery_saver/battery_saver.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/draxo/options/draxo_diagnostic_settings.h"
#include "app/services/draxo/options/draxo_start_options.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using Apply = MyVPN::DraxoSettingApply;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Every text shows as its key, so a finder names what the user would read.
std::shared_ptr<const toolkit::l10n::Localizations> keyTexts() {
  return widget_testing::texts({{"battery_saver_title", "battery_saver_title"},
                                {"battery_saver_subtitle", "battery_saver_subtitle"},
                                {"battery_saver_applying", "battery_saver_applying"},
                                {"battery_saver_reconnected", "battery_saver_reconnected"},
                                {"battery_saver_reconnected_off", "battery_saver_reconnected_off"},
                                {"battery_saver_next_connect", "battery_saver_next_connect"},
                                {"battery_saver_info_idle", "idle"},
                                {"battery_saver_info_wake", "wake"},
                                {"battery_saver_info_tradeoff", "tradeoff"},
                                {"battery_saver_info_note", "note"},
                                {"close", "close"}});
}

// What the test's page reports and how the tunnel answers.
struct PageWorld {
  std::vector<std::string> errors;
  MyVPN::DraxoStartSettingOptions apply;
};

struct HostProps {
  ui::KeyRef key;
  PageWorld* world = nullptr;
};

class Host;

class HostState final : public ui::State<Host> {
 public:
  void initState() override;
  void dispose() override { controller->dispose(); }
  ui::WidgetPtr build(ui::BuildContext&) override {
    return ui::Column::create({.children = {controller->entry()}});
  }
  std::unique_ptr<BatterySaverController> controller;
};

class Host final : public ui::PropsWidget<Host, ui::StatefulWidget, HostProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override { return std::make_shared<HostState>(); }
};

void HostState::initState() {
  PageWorld* world = widget().props.world;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  controller = std::make_unique<BatterySaverController>(BatterySaverControllerProps{
      .mounted = [weak] {
        const auto self = weak.lock();
        return self && self->mounted();
      },
      .context = [weak]() -> ui::BuildContext* {
        const auto self = weak.lock();
        return self && self->mounted() ? &self->context() : nullptr;
      },
      .onError = [world](const std::string& error) { world->errors.push_back(error); },
      .apply = world->apply});
  controller->load().ignore();
}

class BatterySaverTest : public ::testing::Test {
 protected:
  BatterySaverTest() { DraxoStartOptions::configure({.storage = storage}); }
  ~BatterySaverTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    DraxoStartOptions::reset();
  }

  void show() {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = keyTexts(),
         .child = ui::SnackBarMessenger::create({.child = ui::Navigator::create(
                                                     {.routes = {{"/", [this](ui::BuildContext&) {
                                                                    return Host::create({.world = &world});
                                                                  }}}})})}));
    settle();
  }
  void settle() {
    tester.idle();
    tester.pump();
  }
  const ui::Switch& toggle(const std::string& name) { return tester.widget<ui::Switch>(find::descendant(find::byKey(key(name)), find::byType<ui::Switch>())); }
  bool entryOn() { return toggle(BatterySaverController::kToggleKey).props.value; }
  bool entryEnabled() { return toggle(BatterySaverController::kToggleKey).props.onChanged != nullptr; }
  HostState& host() { return tester.state<HostState>(find::byType<Host>()); }
  void flip() {
    tester.tap(find::byKey(key(BatterySaverController::kToggleKey)));
    settle();
  }

  testing::ScopedConnectionState connection;
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(tester.executor());
  PageWorld world;
  widget_testing::Reports reports;
};

TEST_F(BatterySaverTest, LoadingShowsTheStoredSetting) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    bool failReads;
    bool on;
  };
  const Case cases[] = {
      {"stored on", "1", false, true},
      {"nothing stored", std::nullopt, false, false},
      {"another value", "true", false, false},
      {"unreadable storage", "1", true, false},
  };
  for (const Case& c : cases) {
    storage->clearFaults();
    if (c.stored) storage->seed(DraxoDiagnosticSettings::kBatterySaverKey, *c.stored);
    if (c.failReads) storage->setFaults({.failReads = true});
    show();
    EXPECT_EQ(entryOn(), c.on) << c.name;
    EXPECT_TRUE(entryEnabled()) << c.name;
    EXPECT_TRUE(find::text("battery_saver_subtitle").exists()) << c.name;
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    storage = std::make_shared<plugins::FakeSecureStorage>(tester.executor());
    DraxoStartOptions::configure({.storage = storage});
  }
}

TEST_F(BatterySaverTest, AChangeIsStoredAppliedToTheTunnelAndNoted) {
  struct Case {
    const char* name;
    bool turnOn;
    bool draxoActive;
    ConnectionStatus status;
    bool split;
    bool reconnectAnswer;
    bool reconnectThrows;
    std::optional<std::string> note;
    bool reconnects;
  };
  const Case cases[] = {
      {"on without a tunnel", true, true, ConnectionStatus::disconnected, false, true, false, std::nullopt, false},
      {"on over another protocol", true, false, ConnectionStatus::connected, false, true, false, std::nullopt, false},
      {"off with a connected tunnel", false, true, ConnectionStatus::connected, false, true, false,
       "battery_saver_reconnected_off", true},
      {"on with a connected tunnel", true, true, ConnectionStatus::connected, false, true, false,
       "battery_saver_reconnected", true},
      {"on while connecting", true, true, ConnectionStatus::connecting, false, true, false,
       "battery_saver_next_connect", false},
      {"on with a split-tunnel connect", true, true, ConnectionStatus::connected, true, true, false,
       "battery_saver_next_connect", false},
      {"a reconnect that failed", true, true, ConnectionStatus::connected, false, false, false,
       "battery_saver_next_connect", true},
      {"a reconnect that threw", true, true, ConnectionStatus::connected, false, true, true,
       "battery_saver_next_connect", true},
  };
  for (const Case& c : cases) {
    connection.renew();
    MyVPN::state().activeServiceId = "svc-7";
    MyVPN::state().splitTunnelActive = c.split;
    if (!c.turnOn) storage->seed(DraxoDiagnosticSettings::kBatterySaverKey, "1");
    std::vector<std::string> reconnected;
    world.apply = {.readStatus = [&c] { return toolkit::async::makeReadyFuture(c.status); },
                   .reconnect =
                       [&](std::string id) -> toolkit::async::Future<bool> {
                     reconnected.push_back(id);
                     if (c.reconnectThrows) {
                       return toolkit::async::makeFailedFuture<bool>(
                           std::make_exception_ptr(std::runtime_error("reconnect failed")));
                     }
                     return toolkit::async::makeReadyFuture(c.reconnectAnswer);
                   },
                   .draxoActive = c.draxoActive};
    reports.notices.clear();
    show();
    ASSERT_EQ(entryOn(), !c.turnOn) << c.name;

    flip();
    EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey),
              c.turnOn ? std::optional<std::string>("1") : std::nullopt)
        << c.name;
    EXPECT_EQ(entryOn(), c.turnOn) << c.name;
    EXPECT_TRUE(entryEnabled()) << c.name;
    EXPECT_EQ(reconnected, c.reconnects ? std::vector<std::string>{"svc-7"} : std::vector<std::string>{}) << c.name;
    const BatterySaverState state = host().controller->batterySaver()->value();
    EXPECT_EQ(state.note, c.note) << c.name;
    EXPECT_FALSE(state.applying) << c.name;
    EXPECT_TRUE(world.errors.empty()) << c.name;

    // The note is shown once in a snack bar, and its impression reported as a snack bar's.
    tester.pump(std::chrono::milliseconds(300));
    EXPECT_EQ(find::byKey(key(BatterySaverController::kSnackBarKey)).exists(), c.note.has_value()) << c.name;
    if (c.note) {
      EXPECT_TRUE(find::text(*c.note).exists()) << c.name;
      ASSERT_EQ(reports.notices.size(), 1u) << c.name;
      EXPECT_EQ(reports.notices[0].reason, "snackbar_message");
      EXPECT_EQ(reports.notices[0].severity, "info");
      EXPECT_EQ(reports.notices[0].presentation, "snackbar");
    } else {
      EXPECT_TRUE(reports.notices.empty()) << c.name;
    }
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    storage = std::make_shared<plugins::FakeSecureStorage>(tester.executor());
    DraxoStartOptions::configure({.storage = storage});
  }
}

TEST_F(BatterySaverTest, ARefusedStoreReturnsTheSwitchAndAppliesNothing) {
  storage->seed(DraxoDiagnosticSettings::kBatterySaverKey, "1");
  int reconnects = 0;
  world.apply = {.readStatus = [] { return toolkit::async::makeReadyFuture(ConnectionStatus::connected); },
                 .reconnect =
                     [&](std::string) {
                       ++reconnects;
                       return toolkit::async::makeReadyFuture(true);
                     },
                 .draxoActive = true};
  MyVPN::state().activeServiceId = "svc-7";
  show();
  ASSERT_TRUE(entryOn());

  // Turning off deletes the key; turning on writes it: both refused.
  storage->setFaults({.refuseWrites = true, .refuseDeletes = true});
  flip();
  EXPECT_TRUE(entryOn());
  EXPECT_EQ(world.errors, std::vector<std::string>{"unexpected_error"});
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey), "1");
  EXPECT_EQ(reconnects, 0);
  EXPECT_EQ(host().controller->batterySaver()->value(),
            (BatterySaverState{.enabled = true, .applying = false, .note = std::nullopt}));
  tester.pump(std::chrono::milliseconds(300));
  EXPECT_FALSE(find::byKey(key(BatterySaverController::kSnackBarKey)).exists());
}

TEST_F(BatterySaverTest, WhileApplyingBothSwitchesAreDisabledAndFurtherChangesIgnored) {
  toolkit::async::Completer<bool> reconnect;
  int reconnects = 0;
  world.apply = {.readStatus = [] { return toolkit::async::makeReadyFuture(ConnectionStatus::connected); },
                 .reconnect =
                     [&](std::string) {
                       ++reconnects;
                       return reconnect.future();
                     },
                 .draxoActive = true};
  MyVPN::state().activeServiceId = "svc-7";
  show();

  flip();
  EXPECT_TRUE(entryOn());
  EXPECT_FALSE(entryEnabled());
  EXPECT_TRUE(find::text("battery_saver_applying").exists());

  // The sheet shows the same state: its switch disabled, its row saying so, a tap ignored.
  tester.tap(find::text("battery_saver_title").first());
  tester.pumpAndSettle();
  ASSERT_TRUE(find::byKey(key(BatterySaverSheet::kKey)).exists());
  EXPECT_TRUE(toggle(BatterySaverSheet::kToggleKey).props.value);
  EXPECT_EQ(toggle(BatterySaverSheet::kToggleKey).props.onChanged, nullptr);
  tester.tap(find::byKey(key(BatterySaverSheet::kRowKey)));
  settle();
  host().controller->onChanged(false).ignore();
  settle();
  EXPECT_EQ(reconnects, 1);
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey), "1");

  // The reconnect ends: the note appears under the sheet's title and the row works again.
  reconnect.complete(true);
  settle();
  EXPECT_EQ(tester.widget<ui::Text>(find::byKey(key(BatterySaverSheet::kNoteKey))).props.data,
            "battery_saver_reconnected");
  ASSERT_NE(toggle(BatterySaverSheet::kToggleKey).props.onChanged, nullptr);
  tester.tap(find::byKey(key(BatterySaverSheet::kRowKey)));
  settle();
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey), std::nullopt);
  EXPECT_FALSE(toggle(BatterySaverSheet::kToggleKey).props.value);

  tester.tap(find::byKey(key(BatterySaverSheet::kCloseKey)));
  tester.pumpAndSettle();
  EXPECT_FALSE(find::byKey(key(BatterySaverSheet::kKey)).exists());
  EXPECT_FALSE(entryOn());
}

// Secure storage whose writes wait until the test lets them through.
class HeldWrites final : public plugins::SecureStorage {
 public:
  explicit HeldWrites(std::shared_ptr<plugins::FakeSecureStorage> inner) : _inner(std::move(inner)) {}
  toolkit::async::Future<std::optional<std::string>> read(std::string key) override { return _inner->read(std::move(key)); }
  toolkit::async::Future<void> write(std::string key, std::string value) override {
    _pending.emplace_back(std::move(key), std::move(value));
    return _gate.future();
  }
  toolkit::async::Future<void> deleteKey(std::string key) override { return _inner->deleteKey(std::move(key)); }
  toolkit::async::Future<bool> containsKey(std::string key) override { return _inner->containsKey(std::move(key)); }
  toolkit::async::Future<std::map<std::string, std::string>> readAll() override { return _inner->readAll(); }
  void letThrough() {
    for (auto& [key, value] : _pending) _inner->seed(key, value);
    _pending.clear();
    _gate.complete();
  }

 private:
  std::shared_ptr<plugins::FakeSecureStorage> _inner;
  std::vector<std::pair<std::string, std::string>> _pending;
  toolkit::async::Completer<void> _gate;
};

TEST_F(BatterySaverTest, APageClosedWhileStoringAppliesNothing) {
  auto held = std::make_shared<HeldWrites>(storage);
  DraxoStartOptions::configure({.storage = held});
  int reconnects = 0;
  world.apply = {.readStatus = [] { return toolkit::async::makeReadyFuture(ConnectionStatus::connected); },
                 .reconnect =
                     [&](std::string) {
                       ++reconnects;
                       return toolkit::async::makeReadyFuture(true);
                     },
                 .draxoActive = true};
  MyVPN::state().activeServiceId = "svc-7";
  show();
  tester.tap(find::byKey(key(BatterySaverController::kToggleKey)));
  tester.idle();
  // The page goes before the storage answers.
  tester.pumpWidget(ui::SizedBox::create({}));
  held->letThrough();
  tester.idle();
  EXPECT_EQ(storage->stored(DraxoDiagnosticSettings::kBatterySaverKey), "1");
  EXPECT_EQ(reconnects, 0);
  EXPECT_TRUE(world.errors.empty());
}

}  // namespace
}  // namespace korvel::app
