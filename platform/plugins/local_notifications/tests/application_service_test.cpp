// The program on the session bus: a notification pressed after the program ended starts it
// through the bus with what was pressed, a running program receives such a press instead of a
// second start, and what the bus hands in is read as bounded data or refused.

#include "platform/plugins/local_notifications/application_service.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingReply>

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/plugins/app_links/desktop_entry.h"
#include "platform/plugins/common/testing/private_bus.h"
#include "platform/plugins/local_notifications/freedesktop_notifications.h"
#include "platform/plugins/local_notifications/launch_details.h"
#include "platform/plugins/local_notifications/make_local_notifications.h"
#include "platform/plugins/local_notifications/notification_app_action.h"
#include "platform/plugins/local_notifications/testing/fake_gtk_notification_server.h"
#include "platform/plugins/local_notifications/testing/fake_notification_server.h"
#include "platform/toolkit/async/qt_executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/support/peer.h"

namespace korvel::plugins {
namespace {

using testing::application;
using testing::FakeGtkNotificationServer;
using testing::FakeNotificationServer;
using testing::PrivateBus;
using testing::pumpUntil;

// Where the program the bus starts in these tests writes what it received, one line each.
constexpr const char* kProbeLogVariable = "KORVEL_ACTIVATION_PROBE_LOG";
// SetUp passes this to the started binary as its test filter, so it has to match the suite and
// test name below letter for letter. With a mismatch the binary would run no test, and nothing
// would take the bus name.
constexpr const char* kProbeTest = "ActivatedProgram.DISABLED_ServesTheBusUntilItEnds";

const QString kBusName = QString::fromLatin1(kApplicationBusName.data(), kApplicationBusName.size());

// Both processes build their text with this: the started program writes the line and the test
// compares it with one made the same way. A missing response gives "launch none", and a response
// that has no launch text gives "?".
std::string lineFor(const char* what, const std::optional<NotificationResponse>& response) {
  return std::string(what) + " " + (response ? notificationLaunchText(*response).value_or("?") : "none");
}

// Pumps instead of blocking, because the side that answers may live in this very process and needs
// the event loop to do so. False stands for an error reply as well as for no reply in time.
bool replied(QDBusPendingCall& call) {
  if (!pumpUntil([&] { return call.isFinished(); })) return false;
  return !call.isError();
}

// Qt keeps connections in a process-wide table by name and returns the existing one when a name
// comes twice, so the counter makes each name new: "desktop-1", then "caller-2". Destroying the
// object does not close the connection; the fixtures pass its name to disconnectFromBus for that.
std::unique_ptr<QDBusConnection> connectTo(const QString& address, const char* name) {
  static std::atomic<int> counter{0};
  return std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(address, QStringLiteral("%1-%2").arg(name).arg(++counter)));
}

// ---- the program itself, started by the bus -------------------------------------------

// Not a test of its own: the program that the bus starts in the test below (this binary with
// this test selected). It makes the production notifications on the session bus it was started
// by and logs its start, the launch response and each later response, until the bus ends.
TEST(ActivatedProgram, DISABLED_ServesTheBusUntilItEnds) {
  const QString log = qEnvironmentVariable(kProbeLogVariable);
  // A run that includes disabled tests gets here as well. Without the log variable it skips at
  // once, instead of serving a bus for up to thirty seconds.
  if (log.isEmpty()) GTEST_SKIP() << "started by the activation test only";
  // The daemon tells a program it starts the address of its bus in DBUS_STARTER_ADDRESS. The copy
  // has to come before the first use of the session bus, since the address is read from the
  // environment when that connection is opened.
  qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_STARTER_ADDRESS"));
  // Opens and closes the file for each line, so the line is on disk when this returns and the test
  // that polls the file from the other process can see it.
  auto write = [&log](const std::string& line) {
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray::fromStdString(line + "\n"));
  };
  application();
  toolkit::async::QtExecutor executor;
  // Comes before the notifications are made, so the fixture can count the start and find the
  // process to end even if a later step fails.
  write("start " + std::to_string(::getpid()));
  std::shared_ptr<LocalNotifications> notifications = makeLocalNotifications(executor);
  // The listener is in place before the launch details are awaited, so a press that follows the
  // launch has somewhere to go and is logged as a tap.
  notifications->initialize({}, [&](const NotificationResponse& r) { write(lineFor("tap", r)); }).ignore();
  auto launch = notifications->launchDetails();
  ASSERT_TRUE(pumpUntil([&] { return launch.isReady(); }));
  write(lineFor("launch", launch.value()));
  // Bounds the life of the process in case neither the fixture's SIGTERM nor the end of the bus
  // stops it.
  QDeadlineTimer deadline(30000);
  while (QDBusConnection::sessionBus().isConnected() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
  }
}

// Sets up a private bus whose service file starts this same binary as the program, and a fake
// desktop that offers both notification services on one connection. The test and the started
// program are separate processes that share only the bus and the log file, so what the program
// received is read back from the log.
class NotificationActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    executor = std::make_unique<toolkit::async::QtExecutor>();
    ASSERT_TRUE(folder.isValid());
    log = folder.filePath("probe.log");
    services = folder.filePath("services");
    // A folder with a blank and a quote: the service file must keep the program one argument.
    const QString programDir = folder.filePath("it's the program");
    ASSERT_TRUE(QDir().mkpath(programDir));
    program = programDir + "/korvel_vpn";
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // With exec the program takes the place of the shell, so the pid it logs is the process the
    // daemon started and a signal to it hits the program itself. The link /proc/self/exe is
    // resolved here because inside the script it would name the shell.
    script.write(QByteArray::fromStdString("#!/bin/sh\nexec '" + std::filesystem::read_symlink("/proc/self/exe").string() +
                                           "' --gtest_also_run_disabled_tests --gtest_filter=" + kProbeTest + "\n"));
    // Linux refuses to execute a file that is still open for writing, so the script is closed, and
    // its buffered text written out, before the bus can start it.
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Has to be done before bus.start, which hands this folder to the daemon. The result is true
    // on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(installBusService(services.toStdString(), program.toStdString()));
    // The daemon inherits the environment of the moment it is started and passes it on to the
    // programs it starts. The variable is therefore set just around bus.start and removed before
    // the result is checked, so it does not stay behind in this process on either path.
    qputenv(kProbeLogVariable, log.toUtf8());
    const bool started = bus.start(services);
    qunsetenv(kProbeLogVariable);
    if (!started) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    host = connectTo(bus.address, "desktop");
    ASSERT_TRUE(host->isConnected());
    ASSERT_TRUE(server.start(*host));
    ASSERT_TRUE(gtk.start(*host));
  }
  // Ends each program the bus started, by the pid after the six characters of "start ": "start
  // 4711" gives 4711. The fakes stop before their connection is closed. GoogleTest runs this even
  // when SetUp gave up early, so host may still be null.
  void TearDown() override {
    for (const std::string& line : lines()) {
      if (line.starts_with("start ")) ::kill(std::stoi(line.substr(6)), SIGTERM);
    }
    gtk.stop();
    server.stop();
    if (host) QDBusConnection::disconnectFromBus(host->name());
  }

  // Reads the file afresh on each call, so it can be polled. A file that does not exist yet counts
  // as no lines, which is the state before the program starts. The last newline leaves an empty
  // piece, which is dropped: "start 1\nlaunch none\n" splits into three pieces and gives two
  // lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return all;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.isEmpty()) all.push_back(line.toStdString());
    }
    return all;
  }
  std::size_t starts() const {
    std::size_t n = 0;
    for (const std::string& line : lines()) n += line.starts_with("start ") ? 1 : 0;
    return n;
  }

  std::unique_ptr<toolkit::async::QtExecutor> executor;
  // Declared ahead of bus and therefore destroyed after it, so the service file, the script and
  // the log are still there while the bus goes down.
  QTemporaryDir folder;
  QString log;
  QString services;
  QString program;
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> host;
  FakeNotificationServer server;
  FakeGtkNotificationServer gtk;
};

TEST_F(NotificationActivationTest, APressAfterTheProgramEndedStartsItWithThePayloadAndTheRunningOneTakesTheNext) {
  // The program shows a renewal reminder with its button and a status notification, then ends.
  {
    // This process plays the first run. Leaving the block drops the last reference and with it the
    // bus name; while the name is held here, a press would reach this process and the bus would
    // have nothing to start.
    std::shared_ptr<LocalNotifications> shown = makeLocalNotifications(*executor, {.busAddress = bus.address.toStdString()});
    ASSERT_TRUE(shown);
    auto initialized = shown->initialize({}, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return initialized.isReady(); }));
    for (NotificationRequest request :
         {NotificationRequest{.id = 41001,
                              .title = "Renew",
                              .body = "Your service ends soon",
                              .payload = "reminder-owner:7|service_renewal:9",
                              .button = NotificationButton{"Pay", "service_renewal:9"}},
          NotificationRequest{.id = 92010, .title = "KorvelVPN", .body = "Connected", .payload = "vpn_status"}}) {
      auto done = shown->show(std::move(request));
      ASSERT_TRUE(pumpUntil([&] { return done.isReady(); }));
      ASSERT_FALSE(done.hasError());
    }
  }
  ASSERT_EQ(gtk.calls.size(), 2u);
  // One string serves as app id and as bus name, which is how the desktop can turn a press on a
  // stored notification into a call to the program.
  EXPECT_EQ(gtk.calls[0].appId, kBusName) << "the desktop entry's name";
  EXPECT_TRUE(server.calls.empty()) << "the desktop that keeps them takes them";

  // The user presses the button: the desktop starts the program with it.
  QDBusPendingCall pressed = gtk.press(kBusName, "41001", 0);
  // The bus holds the call until the program it started owns the name, so a good reply shows both
  // that the program came up and that it accepted the press.
  ASSERT_TRUE(replied(pressed)) << pressed.error().message().toStdString();
  const NotificationResponse button{41001, "service_renewal:9", "reminder-owner:7|service_renewal:9",
                                    NotificationResponseType::selectedAction};
  // The first line is the start with a pid this process cannot know, so only the second one, the
  // launch, is compared.
  ASSERT_TRUE(pumpUntil([&] { return lines().size() >= 2; }));
  EXPECT_EQ(lines()[1], lineFor("launch", button));

  // Refused by the running program: another action, and a payload beyond the bound.
  NotificationResponse huge{41001, std::nullopt, std::string(kMaxNotificationLaunchBytes, 'a')};
  // The payload alone fills the bound and the JSON around it adds 14 bytes, so this text is 14
  // bytes too long.
  const std::string hugeText = R"({"payload":")" + huge.payload + R"("})";
  // Carries the text of the button press the program has just accepted, so the action name is the
  // one thing left to refuse.
  QDBusPendingCall other = server.activateAction(kBusName, "quit", QString::fromStdString(*notificationLaunchText(button)));
  QDBusPendingCall oversized = server.activateAction(kBusName, "notification", QString::fromStdString(hugeText));
  // Both refusals are awaited before the next press, so a line they caused would stand ahead of
  // the tap or raise the total of three.
  EXPECT_FALSE(replied(other));
  EXPECT_FALSE(replied(oversized));

  // A click on the other one reaches the running program once, which is not started again.
  QDBusPendingCall clicked = gtk.press(kBusName, "92010");
  ASSERT_TRUE(replied(clicked)) << clicked.error().message().toStdString();
  ASSERT_TRUE(pumpUntil([&] { return lines().size() >= 3; }));
  EXPECT_EQ(lines()[2], lineFor("tap", NotificationResponse{92010, std::nullopt, "vpn_status"}));
  EXPECT_EQ(starts(), 1u);
  EXPECT_EQ(lines().size(), 3u) << "the refused calls reached nobody";
}

// ---- the service in this process --------------------------------------------------------

class ApplicationServiceTest : public ::testing::Test {
 protected:
  // The service under test and the desktop that calls it share this process and meet only over the
  // private bus. No service exists until a test calls claim, because each test picks its own
  // settings for it.
  void SetUp() override {
    application();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    caller = connectTo(bus.address, "caller");
    ASSERT_TRUE(caller->isConnected());
    ASSERT_TRUE(server.start(*caller));
  }
  // The service goes first, while the bus still stands to take its name back. The caller is null
  // when no private bus came up.
  void TearDown() override {
    service.reset();
    server.stop();
    if (caller) QDBusConnection::disconnectFromBus(caller->name());
  }

  // Fills in the bus address itself, so a test names only the settings it is about. The listener
  // gathers the presses that arrive while the program runs; the press that started it comes from
  // launchResponse instead.
  void claim(ApplicationServiceSettings settings = {}) {
    settings.busAddress = bus.address.toStdString();
    service = ApplicationService::claim(executor, std::move(settings));
    ASSERT_TRUE(service);
    service->setResponseListener([this](const NotificationResponse& r) { responses.push_back(r); });
  }

  // Runs the bus and the executor's ready work until done() holds.
  bool settle(const std::function<bool()>& done) {
    // Qt's event loop carries the bus, the executor runs on a virtual clock, and neither drives
    // the other, so each round has to turn both.
    return pumpUntil([&] {
      executor.runUntilIdle();
      return done();
    });
  }
  // The reply only tells whether the service took the call. Running the executor before returning
  // lets a response queued there come out, so a later check that responses is empty means
  // something.
  bool call(const QString& action, const QVariant& parameter) {
    QDBusPendingCall pending = server.activateAction(kBusName, action, parameter);
    const bool ok = replied(pending);
    executor.runUntilIdle();
    return ok;
  }
  // Builds the call by hand for what the fake desktop does not send: the other members of the
  // interface and arguments of the wrong type. Each argument goes out with the D-Bus type of its
  // QVariant, so a plain string stays a string where a list of variants is wanted.
  bool callMember(const char* member, const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kBusName, QString::fromStdString(applicationObjectPath(kApplicationBusName)),
        QString::fromLatin1(kApplicationInterface), QString::fromLatin1(member));
    message.setArguments(arguments);
    QDBusPendingCall pending = caller->asyncCall(message);
    const bool ok = replied(pending);
    executor.runUntilIdle();
    return ok;
  }

  // The order of these three matters: the executor refers to the clock and the scope to the
  // executor, and they are destroyed in reverse. The service is declared further down, so it is
  // gone before the executor it was given.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> caller;
  FakeNotificationServer server;
  std::shared_ptr<ApplicationService> service;
  std::vector<NotificationResponse> responses;
};

TEST_F(ApplicationServiceTest, WhatTheBusHandsInIsAResponseWithinTheBoundOrRefused) {
  claim();
  const std::string big(kMaxNotificationLaunchBytes, 'a');
  // Each row breaks one rule and keeps the others. The last row shows that the bound counts UTF-8
  // bytes and not characters: U+00E9 is one QChar but two bytes, so half the bound in characters
  // already fills it, and the 14 bytes of JSON push it over.
  struct Case {
    const char* what;
    QString action;
    QVariant parameter;
  } hostile[] = {
      {"another action", "quit", R"({"payload":"home"})"},
      {"no parameter", "notification", QVariant()},
      {"a number", "notification", 41001},
      {"not JSON", "notification", "home"},
      {"not an object", "notification", R"(["home"])"},
      {"no payload", "notification", R"({"id":41001})"},
      {"a dismissal", "notification", R"({"payload":"home","type":"dismissed"})"},
      {"beyond the bound", "notification", QString::fromStdString(R"({"payload":")" + big + R"("})")},
      {"beyond the bound in bytes", "notification",
       QStringLiteral("{\"payload\":\"") + QString(kMaxNotificationLaunchBytes / 2, QChar(0xe9)) + QStringLiteral("\"}")},
  };
  for (const Case& c : hostile) {
    EXPECT_FALSE(call(c.action, c.parameter)) << c.what;
  }
  EXPECT_FALSE(callMember("ActivateAction", {QStringLiteral("notification"), QStringLiteral("{\"payload\":\"home\"}"),
                                             QVariant::fromValue(QVariantMap())}))
      << "a parameter that is not a list of variants";
  EXPECT_TRUE(responses.empty());

  // The largest text within the bound, and a body click, are taken.
  const std::string fits = R"({"payload":")" + std::string(kMaxNotificationLaunchBytes - 14, 'a') + R"("})";
  // The opening {"payload":" takes 12 bytes and the closing quote and brace take 2, which is where
  // the 14 comes from. The text lands exactly on the bound, and the bound itself is still
  // accepted.
  ASSERT_EQ(fits.size(), kMaxNotificationLaunchBytes);
  EXPECT_TRUE(call("notification", QString::fromStdString(fits)));
  EXPECT_TRUE(call("notification", R"({"id":42000,"payload":"home"})"));
  ASSERT_TRUE(settle([&] { return responses.size() == 2; }));
  EXPECT_EQ(responses[0].payload.size(), kMaxNotificationLaunchBytes - 14);
  // The text names neither an action nor a type, which reads as a click on the body: no action,
  // and the default response type.
  EXPECT_EQ(responses[1], (NotificationResponse{42000, std::nullopt, "home"}));
}

TEST_F(ApplicationServiceTest, OpenHandsOnlyTheProgramsLinksOnAndActivateBringsTheProgramUp) {
  std::vector<std::string> links;
  int activations = 0;
  claim({.activate = [&activations] { ++activations; },
         .openLink = [&links](std::string link) { links.push_back(std::move(link)); }});
  // Links are dropped one by one and the call still succeeds. The scheme is compared without
  // regard to case and the link is passed on as written. The last one has the right scheme but is
  // ten bytes over the bound, the length of "korvelvpn:".
  EXPECT_TRUE(callMember("Open", {QStringList{"korvelvpn://connect?id=7", "file:///etc/passwd", "https://h.test/",
                                              "KORVELVPN://link", "korvelvpn:" + QString(kMaxOpenedLinkBytes, 'a')},
                                  QVariant::fromValue(QVariantMap())}));
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(callMember("Activate", {QVariant::fromValue(QVariantMap())}));
  // Refused for its argument type before it can count, so the total below stays at the one good
  // call.
  EXPECT_FALSE(callMember("Activate", {QStringLiteral("--exec")})) << "another signature";
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(links, (std::vector<std::string>{"korvelvpn://connect?id=7", "KORVELVPN://link"}));
  EXPECT_TRUE(responses.empty());
}

TEST_F(ApplicationServiceTest, TheLaunchIsTheFirstCallOnlyWhenTheBusStartedTheProgram) {
  const std::string pressed = R"({"id":41001,"action":"service_renewal:9","payload":"p","type":"action"})";
  const NotificationResponse response{41001, "service_renewal:9", "p", NotificationResponseType::selectedAction};
  // The function in before is what happens between the claim and the answer about the launch. The
  // row that was not started by the bus does nothing there, so its answer has to come without a
  // call and without time passing.
  struct Case {
    const char* what;
    bool startedByBus;
    std::function<void()> before;
    std::optional<NotificationResponse> launch;
  } cases[] = {
      {"started for a press", true, [&] { EXPECT_TRUE(call("notification", QString::fromStdString(pressed))); },
       response},
      {"started to come up", true, [this] { EXPECT_TRUE(callMember("Activate", {QVariant::fromValue(QVariantMap())})); },
       std::nullopt},
      {"started for nothing in time", true, [this] { executor.advance(std::chrono::seconds(5)); }, std::nullopt},
      {"started otherwise", false, [] {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    responses.clear();
    claim({.startedByBus = c.startedByBus});
    auto launch = service->launchResponse();
    if (c.startedByBus) {
      // At 4.9 seconds the service must still be waiting. The third row then adds 5 seconds
      // without a call, so the wait has to end between 4.9 and 9.9 seconds after the claim; the
      // first two rows end it earlier with a call.
      executor.advance(std::chrono::milliseconds(4900));
      EXPECT_FALSE(launch.isReady()) << "awaited while the bus may still deliver it";
    }
    c.before();
    ASSERT_TRUE(settle([&] { return launch.isReady(); }));
    EXPECT_EQ(launch.value(), c.launch);
    // The press that started the program is reported as the launch alone and not a second time to
    // the listener.
    EXPECT_TRUE(responses.empty());
    // Whatever comes later is a press while the program runs.
    EXPECT_TRUE(call("notification", QString::fromStdString(pressed)));
    ASSERT_TRUE(settle([&] { return responses.size() == 1; }));
    EXPECT_EQ(responses[0], response);
    // Gives the name up, since the claim of the next row would otherwise fail.
    service.reset();
  }
}

TEST_F(ApplicationServiceTest, TheNameHasOneOwner) {
  claim();
  EXPECT_FALSE(ApplicationService::claim(executor, {.busAddress = bus.address.toStdString()}));
  // The shared pointer holds the name: while it lives another claim returns null, and once the
  // last reference is gone the next claim succeeds.
  service.reset();
  EXPECT_TRUE(ApplicationService::claim(executor, {.busAddress = bus.address.toStdString()}));
}

}  // namespace
}  // namespace korvel::plugins
