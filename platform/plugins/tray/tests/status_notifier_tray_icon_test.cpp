/*
 * Runs the tray against a private message bus on which the test plays the desktop. The fixture
 * opens a second connection, the host, and publishes a FakeWatcher on it. The tray joins the same
 * bus by address and registers there, and the test then calls back into the item as a shell would.
 * Both sides live in one process, so waits go through pumpUntil instead of blocking. The watcher
 * has to be up before connectTray, because connecting without one yields no tray.
 */
#include "platform/plugins/tray/status_notifier_tray_icon.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QImage>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/plugins/common/testing/private_bus.h"
#include "platform/toolkit/async/qt_executor.h"
#include "testing/support/peer.h"

namespace korvel::plugins {
namespace {

using testing::application;
using testing::PrivateBus;
using testing::pumpUntil;

// The desktop's side: a status-notifier watcher that lists what registers with it.
class FakeWatcher final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  // Calls are matched by member name alone, whatever their interface. Returning false leaves it to
  // QtDBus to answer the caller with an error.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == "RegisterStatusNotifierItem") {
      // Listed before the reply goes out, so a caller that has its answer is already in the list.
      items.append(message.arguments().value(0).toString());
      connection.send(message.createReply());
      return true;
    }
    // The map is built from the fields at the time of the call, so a test changes what the tray
    // reads by assigning to them.
    if (message.member() == "GetAll") {
      const QVariantMap all{{"RegisteredStatusNotifierItems", items},
                            {"IsStatusNotifierHostRegistered", hostRegistered},
                            {"ProtocolVersion", 0}};
      connection.send(message.createReply(all));
      return true;
    }
    return false;
  }
  QStringList items;
  // False stands for a watcher that runs while no shell draws its items.
  bool hostRegistered = true;
};

struct Node {
  int id = 0;
  QVariantMap properties;
  std::vector<Node> children;
};

// Reads follow the wire order, since each extraction moves the argument's cursor: id, properties,
// then the children. Each child arrives wrapped in a variant and must be unwrapped to a
// QDBusArgument of its own before the recursion, which ends at a node with an empty array.
Node readNode(const QDBusArgument& arg) {
  Node node;
  arg.beginStructure();
  arg >> node.id >> node.properties;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant child;
    arg >> child;
    node.children.push_back(readNode(child.variant().value<QDBusArgument>()));
  }
  arg.endArray();
  arg.endStructure();
  return node;
}

class StatusNotifierTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    executor = std::make_unique<toolkit::async::QtExecutor>();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start a private bus");
    // Qt looks connections up by name and would hand back an existing one for a repeated name, so
    // each fixture takes a new one: fake-host-1, then fake-host-2.
    static std::atomic<int> counter{0};
    host = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(bus.address, QStringLiteral("fake-host-%1").arg(++counter)));
    ASSERT_TRUE(host->isConnected());
    icons.reset(new QTemporaryDir);
    iconPath = icons->filePath("connected.png").toStdString();
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(qRgba(46, 184, 106, 255));
    ASSERT_TRUE(image.save(QString::fromStdString(iconPath)));
  }
  void TearDown() override {
    // The fixture lets go of the tray while the executor, the host and the watcher still exist.
    tray.reset();
    // TearDown also runs when SetUp ended early, before the host was created.
    if (host) {
      host->unregisterService(kStatusNotifierWatcherService);
      host->unregisterObject(kStatusNotifierWatcherPath);
      QDBusConnection::disconnectFromBus(host->name());
    }
    pumpUntil([] { return true; });
  }

  // The object is published before the name is claimed, so a client that sees the service appear
  // finds the object behind it. A failed ASSERT ends this helper, not the calling test.
  void startWatcher() {
    ASSERT_TRUE(host->registerVirtualObject(kStatusNotifierWatcherPath, &watcher, QDBusConnection::SingleNode));
    ASSERT_TRUE(host->registerService(kStatusNotifierWatcherService));
  }

  void connectTray() {
    tray = connectStatusNotifierTray(*executor, {.busAddress = bus.address.toStdString()});
    ASSERT_TRUE(tray);
    // The listener captures the fixture, which must therefore outlive the tray's use of it.
    tray->setListener([this](const TrayEvent& e) { events.push_back(e); });
  }

  template <class T>
  T wait(toolkit::async::Future<T> f) {
    // A timeout is recorded as a failure but does not stop here; value() is still called.
    EXPECT_TRUE(pumpUntil([&] { return f.isReady(); }));
    return f.value();
  }
  void wait(toolkit::async::Future<void> f) {
    EXPECT_TRUE(pumpUntil([&] { return f.isReady(); }));
    f.value();
  }

  // A call from the host to the item's owner; answers the reply.
  QDBusMessage call(const char* path, const char* interface, const char* member, QList<QVariant> args = {}) {
    // The destination is the name the item registered under, so a test must see watcher.items
    // filled before it calls.
    QDBusMessage m = QDBusMessage::createMethodCall(watcher.items.value(0), path, interface, member);
    m.setArguments(args);
    // The item is served by this same process, so the call is asynchronous and events are pumped
    // until it finishes. After 5000 ms without an answer the reply is an error.
    QDBusPendingCall pending = host->asyncCall(m, 5000);
    EXPECT_TRUE(pumpUntil([&] { return pending.isFinished(); }));
    return pending.reply();
  }

  // Declared first and so destroyed last, after the tray that was built on it.
  std::unique_ptr<toolkit::async::QtExecutor> executor;
  PrivateBus bus;
  std::unique_ptr<QDBusConnection> host;
  FakeWatcher watcher;
  std::unique_ptr<QTemporaryDir> icons;
  std::string iconPath;
  std::shared_ptr<TrayIcon> tray;
  std::vector<TrayEvent> events;
};

TEST_F(StatusNotifierTrayTest, NoWatcherOrNoBusNoTray) {
  // The bus is up, but startWatcher was not called.
  EXPECT_FALSE(connectStatusNotifierTray(*executor, {.busAddress = bus.address.toStdString()}));
  // A socket path inside the fresh temporary directory, where nothing listens.
  const std::string nowhere = "unix:path=" + icons->filePath("no-bus").toStdString();
  EXPECT_FALSE(connectStatusNotifierTray(*executor, {.busAddress = nowhere}));
}

TEST_F(StatusNotifierTrayTest, TheIconRegistersWithTheWatcherAndShowsItsToolTip) {
  startWatcher();
  connectTray();
  EXPECT_FALSE(wait(tray->bounds()).has_value()) << "no icon set yet";
  wait(tray->setIcon(iconPath));
  // Waited for separately, as the end of setIcon does not by itself prove that the watcher has the
  // item.
  ASSERT_TRUE(pumpUntil([&] { return !watcher.items.isEmpty(); }));
  EXPECT_TRUE(watcher.items.first().startsWith("org.kde.StatusNotifierItem-"));
  const std::optional<TrayIconBounds> where = wait(tray->bounds());
  ASSERT_TRUE(where.has_value());
  EXPECT_GT(where->width, 0);

  wait(tray->setToolTip("KorvelVPN \u00B7 Connected"));
  QDBusMessage reply = call(kStatusNotifierItemPath, "org.freedesktop.DBus.Properties", "Get",
                            {QString("org.kde.StatusNotifierItem"), QString("ToolTip")});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // Get answers a variant. Its content is a structure Qt has no registered type for here, so it
  // stays a QDBusArgument to be read by hand.
  const QDBusArgument tip = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
  QString iconName, title, text;
  tip.beginStructure();
  tip >> iconName;
  tip.beginArray();
  // The pixmaps are not checked, but they must be read through to reach the title and text behind
  // them.
  while (!tip.atEnd()) {
    tip.beginStructure();
    int w = 0, h = 0;
    QByteArray px;
    tip >> w >> h >> px;
    tip.endStructure();
  }
  tip.endArray();
  tip >> title >> text;
  tip.endStructure();
  // The title is the part of the tooltip before the middle dot, while the text keeps the whole
  // string.
  EXPECT_EQ(title.toStdString(), "KorvelVPN");
  EXPECT_EQ(text.toStdString(), "KorvelVPN \u00B7 Connected");

  reply = call(kStatusNotifierItemPath, "org.freedesktop.DBus.Properties", "Get",
               {QString("org.kde.StatusNotifierItem"), QString("Menu")});
  // A shell finds the menu through this property, so it must name the path where the menu is
  // served.
  EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path().toStdString(),
            kStatusNotifierMenuPath);
}

TEST_F(StatusNotifierTrayTest, TheMenuGoesOverTheBusAndClicksComeBackWithIdAndKey) {
  startWatcher();
  connectTray();
  wait(tray->setIcon(iconPath));
  wait(tray->setContextMenu({{.id = 11, .key = "", .label = "KorvelVPN", .enabled = false},
                             {.id = 12, .enabled = false, .separator = true},
                             {.id = 13, .key = "vpn_connect", .label = "Connect"},
                             {.id = 14, .key = "quit", .label = "Quit"}}));
  ASSERT_TRUE(pumpUntil([&] { return !watcher.items.isEmpty(); }));

  // Asks for the tree from the root (0) at full depth (-1), with an empty name list for all
  // properties.
  QDBusMessage reply = call(kStatusNotifierMenuPath, "com.canonical.dbusmenu", "GetLayout",
                            {0, -1, QStringList()});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // Argument 0 is the layout's revision; the tree is argument 1.
  const Node root = readNode(reply.arguments().value(1).value<QDBusArgument>());
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[0].properties.value("label").toString().toStdString(), "KorvelVPN");
  EXPECT_FALSE(root.children[0].properties.value("enabled").toBool());
  EXPECT_EQ(root.children[1].properties.value("type").toString().toStdString(), "separator");
  EXPECT_EQ(root.children[2].id, 13);
  // A missing property would read as false, so this also shows that the enabled state is sent
  // explicitly.
  EXPECT_TRUE(root.children[2].properties.value("enabled").toBool());

  call(kStatusNotifierMenuPath, "com.canonical.dbusmenu", "Event",
       {13, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  call(kStatusNotifierMenuPath, "com.canonical.dbusmenu", "Event",
       {11, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});  // disabled: nothing
  // One Activate is expected as a left press and release, one ContextMenu as the right-button
  // pair.
  call(kStatusNotifierItemPath, "org.kde.StatusNotifierItem", "Activate", {0, 0});
  call(kStatusNotifierItemPath, "org.kde.StatusNotifierItem", "ContextMenu", {0, 0});
  // One menu click plus two pairs makes five. An event from the disabled item would land in second
  // place and fail the comparison.
  ASSERT_TRUE(pumpUntil([&] { return events.size() >= 5; }));
  EXPECT_EQ(events, (std::vector<TrayEvent>{{TrayEventKind::menuItemClick, "vpn_connect", 13},
                                            {TrayEventKind::mouseDown, "", 0},
                                            {TrayEventKind::mouseUp, "", 0},
                                            {TrayEventKind::rightMouseDown, "", 0},
                                            {TrayEventKind::rightMouseUp, "", 0}}));
}

TEST_F(StatusNotifierTrayTest, ADestroyedIconHasNoBoundsAndARestartedWatcherLearnsOfTheIconAgain) {
  startWatcher();
  connectTray();
  wait(tray->setIcon(iconPath));
  ASSERT_TRUE(pumpUntil([&] { return !watcher.items.isEmpty(); }));

  // The shell restarts: a new watcher knows nothing until the item announces itself again.
  host->unregisterService(kStatusNotifierWatcherService);
  // Emptied while the name is gone, so a later entry can only be a new registration. The object
  // itself stays published throughout.
  watcher.items.clear();
  ASSERT_TRUE(host->registerService(kStatusNotifierWatcherService));
  ASSERT_TRUE(pumpUntil([&] { return !watcher.items.isEmpty(); }));
  EXPECT_TRUE(wait(tray->bounds()).has_value());
  // The name stays owned, so the tray has to take this from the watcher's properties.
  watcher.hostRegistered = false;
  EXPECT_FALSE(wait(tray->bounds()).has_value()) << "no host draws the items";
  watcher.hostRegistered = true;

  wait(tray->destroy());
  // FakeWatcher never removes an entry, so its list still holds the item; the empty answer cannot
  // come from there.
  EXPECT_FALSE(wait(tray->bounds()).has_value());
  watcher.items.clear();
  wait(tray->setIcon(iconPath));  // set again: registered anew
  ASSERT_TRUE(pumpUntil([&] { return !watcher.items.isEmpty(); }));
  EXPECT_TRUE(wait(tray->bounds()).has_value());
}

}  // namespace
}  // namespace korvel::plugins
