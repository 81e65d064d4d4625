/*
 * Puts a tray icon on the D-Bus session bus as a status-notifier item and answers the desktop
 * host's questions about it. The setters only store state and, once registered, send a change
 * signal; the host then reads the new value back through the two exported objects. Calls from the
 * bus enter through BusObject, which passes them to the tray's item or menu handler, and clicks
 * leave as TrayEvents through the listener. Nothing appears on the bus before the first setIcon(),
 * which exports the objects, claims the name and announces it to the watcher, in that order. The
 * connect function at the end decides whether such a tray can exist at all.
 */
#include "platform/plugins/tray/status_notifier_tray_icon.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>
#include <QtGui/QImage>

#include <atomic>
#include <optional>
#include <unistd.h>

#include "platform/plugins/common/answer.h"
#include "platform/plugins/common/event_listener.h"

namespace korvel::plugins {
namespace {

// Both objects also receive Properties calls, so the handlers look at the interface before the
// member name.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";

// ---- wire types ----

// One icon image: width, height and ARGB32 pixels in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray pixels;
};
using SniPixmaps = QList<SniPixmap>;

// Goes out in this field order as (sa(iiay)ss), so reordering the writes changes the wire type.
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title;
  QString text;
};

// A menu node with its properties and, recursively, its children (each in a variant).
struct MenuNode {
  // Id 0 stands for the menu's root, which is no real item.
  int id = 0;
  QVariantMap properties;
  QList<MenuNode> children;
};

// One item's id and properties, as GetGroupProperties answers them.
struct MenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

}  // namespace
}  // namespace korvel::plugins

// These have to stand at global scope, which is why the namespaces are closed above and reopened
// below. They come before any QVariant::fromValue() on the types.
Q_DECLARE_METATYPE(korvel::plugins::SniPixmap)
Q_DECLARE_METATYPE(korvel::plugins::SniToolTip)
Q_DECLARE_METATYPE(korvel::plugins::MenuNode)
Q_DECLARE_METATYPE(korvel::plugins::MenuItemProperties)

namespace korvel::plugins {
namespace {

// Writes (iiay), the element type the introspection data gives for IconPixmap.
QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& p) {
  arg.beginStructure();
  arg << p.width << p.height << p.pixels;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& p) {
  arg.beginStructure();
  arg >> p.width >> p.height >> p.pixels;
  arg.endStructure();
  return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& t) {
  arg.beginStructure();
  arg << t.iconName << t.pixmaps << t.title << t.text;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& t) {
  arg.beginStructure();
  arg >> t.iconName >> t.pixmaps >> t.title >> t.text;
  arg.endStructure();
  return arg;
}
// Writes (ia{sv}av). A D-Bus signature cannot refer to itself, so each child is wrapped in a
// variant, and the recursion happens when that variant is marshalled through this same operator.
QDBusArgument& operator<<(QDBusArgument& arg, const MenuNode& node) {
  arg.beginStructure();
  arg << node.id << node.properties;
  // The element type is named up front so that a leaf with no children still sends a correctly
  // typed empty array.
  arg.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const MenuNode& child : node.children) arg << QDBusVariant(QVariant::fromValue(child));
  arg.endArray();
  arg.endStructure();
  return arg;
}
// Registration with Qt requires a reader next to the writer. This one steps over the children so
// that the structure ends at the right place, and leaves node.children as it was.
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuNode& node) {
  // The app only sends layouts; reading one is not needed.
  arg.beginStructure();
  arg >> node.id >> node.properties;
  arg.beginArray();
  while (!arg.atEnd()) {
    QDBusVariant ignored;
    arg >> ignored;
  }
  arg.endArray();
  arg.endStructure();
  return arg;
}
// Writes (ia{sv}), one element of the GetGroupProperties answer.
QDBusArgument& operator<<(QDBusArgument& arg, const MenuItemProperties& item) {
  arg.beginStructure();
  arg << item.id << item.properties;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuItemProperties& item) {
  arg.beginStructure();
  arg >> item.id >> item.properties;
  arg.endStructure();
  return arg;
}

// Has to run before any of these types is marshalled, so registerOnBus() calls it first. The
// static initialiser makes the work happen once per process, however many trays register.
void registerWireTypes() {
  static const bool registered = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    qDBusRegisterMetaType<MenuNode>();
    qDBusRegisterMetaType<MenuItemProperties>();
    qDBusRegisterMetaType<MenuItemPropertiesList>();
    return true;
  }();
  (void)registered;
}

// Renders the icon at several sizes so that the host can pick the nearest one. Each size is a
// bounding square: a 100x50 source becomes 16x8 for size 16. An image that failed to load is null
// and gives an empty list.
SniPixmaps pixmapsOf(const QImage& source) {
  SniPixmaps out;
  if (source.isNull()) return out;
  for (int size : {16, 22, 32, 48, 64}) {
    const QImage image = source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    SniPixmap p{image.width(), image.height(), QByteArray()};
    // Four bytes per pixel: a full 16x16 image takes 1024.
    p.pixels.reserve(image.width() * image.height() * 4);
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // QRgb is an integer in host byte order, so copying the line as it is would swap the
        // channels on little-endian machines. Appending alpha, red, green and blue one by one
        // gives network order everywhere: 0x80102030 becomes the bytes 80 10 20 30.
        const QRgb c = line[x];
        p.pixels.append(static_cast<char>(qAlpha(c)));
        p.pixels.append(static_cast<char>(qRed(c)));
        p.pixels.append(static_cast<char>(qGreen(c)));
        p.pixels.append(static_cast<char>(qBlue(c)));
      }
    }
    out.append(p);
  }
  return out;
}

// Builds the property map that GetLayout, GetGroupProperties and GetProperty share, so the three
// answers agree. A separator carries a type in place of a label and is reported as disabled
// whatever its enabled flag says.
QVariantMap propertiesOf(const TrayMenuItem& item) {
  QVariantMap props;
  if (item.separator) {
    props["type"] = QStringLiteral("separator");
  } else {
    props["label"] = QString::fromStdString(item.label);
  }
  props["enabled"] = item.enabled && !item.separator;
  props["visible"] = true;
  // Tells the host that the item opens a submenu; leaf items leave the property out.
  if (!item.submenu.empty()) props["children-display"] = QStringLiteral("submenu");
  return props;
}

// ---- the icon ----

class StatusNotifierTray;

// Answers the item's and the menu's calls on the bus by handing them to the tray.
class BusObject final : public QDBusVirtualObject {
 public:
  BusObject(StatusNotifierTray& tray, bool menu) : _tray(tray), _menu(menu) {}
  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  // The tray owns both BusObjects as members, so this reference lives as long as they do.
  StatusNotifierTray& _tray;
  // Chooses the menu's handler and introspection data when true, the item's when false.
  bool _menu;
};

// One tray icon and the state the host reads from it. Tooltip and menu may be set before the icon:
// they are kept and served once setIcon() has registered the item.
class StatusNotifierTray final : public TrayIcon {
 public:
  StatusNotifierTray(toolkit::async::Executor& executor, QDBusConnection bus, StatusNotifierSettings settings)
      : _executor(executor),
        _bus(std::move(bus)),
        _settings(std::move(settings)),
        _events(executor),
        _item(*this, false),
        _menuObject(*this, true),
        _watcher(QString::fromLatin1(kStatusNotifierWatcherService), _bus, QDBusServiceWatcher::WatchForRegistration) {
    // Shared by all trays in the process, so each gets its own bus name: process 4321 uses
    // org.kde.StatusNotifierItem-4321-1, then org.kde.StatusNotifierItem-4321-2.
    static std::atomic<int> counter{0};
    _service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++counter);
    // A watcher that starts (again, after a shell restart) learns of the item anew.
    QObject::connect(&_watcher, &QDBusServiceWatcher::serviceRegistered, &_watcher, [this](const QString&) {
      // Before the first setIcon() and after destroy() there is nothing to announce.
      if (_registered) announce();
    });
  }

  ~StatusNotifierTray() override { unregister(); }

  // The first call registers the item; later ones only tell the host to read the pixels again.
  // After destroy() it registers anew under the same bus name, with the tooltip and menu still
  // stored.
  toolkit::async::Future<void> setIcon(std::string iconPath) override {
    const QImage image(QString::fromStdString(iconPath));
    _pixmaps = pixmapsOf(image);
    if (!_registered) {
      if (!registerOnBus()) {
        // _registered stays false after a failure, so the next setIcon() tries the registration
        // again.
        return answerWithError<void>(_executor, std::runtime_error("the status-notifier item could not be registered"));
      }
    } else {
      signal(kItemInterface, "NewIcon");
    }
    return answerWith(_executor);
  }

  toolkit::async::Future<void> setToolTip(std::string toolTip) override {
    _toolTip = QString::fromStdString(toolTip);
    if (_registered) signal(kItemInterface, "NewToolTip");
    return answerWith(_executor);
  }

  // Replaces the whole menu. The revision grows even while unregistered, so a host that connects
  // later gets the number that belongs to the current menu: it starts at 1 and is 2 after the
  // first call.
  toolkit::async::Future<void> setContextMenu(std::vector<TrayMenuItem> menu) override {
    _menu = std::move(menu);
    ++_revision;
    if (_registered) {
      QDBusMessage updated = QDBusMessage::createSignal(QString::fromLatin1(kStatusNotifierMenuPath),
                                                        QString::fromLatin1(kMenuInterface), "LayoutUpdated");
      // The signal's signature is "ui", hence the cast to unsigned. The 0 names the root as the
      // changed parent, so the host fetches the whole tree again.
      updated << static_cast<uint>(_revision) << 0;
      _bus.send(updated);
    }
    return answerWith(_executor);
  }

  // The host shows the menu on its own when the user asks for it.
  toolkit::async::Future<void> popUpContextMenu() override { return answerWith(_executor); }

  // Answers none at once when unregistered; otherwise asks the watcher without blocking and
  // completes the future when the reply arrives.
  toolkit::async::Future<std::optional<TrayIconBounds>> bounds() override {
    toolkit::async::Completer<std::optional<TrayIconBounds>> done(_executor);
    if (!_registered) {
      done.complete(std::nullopt);
      return done.future();
    }
    // Shown while the watcher lists the item and a host that draws items is registered.
    QDBusMessage getAll = QDBusMessage::createMethodCall(QString::fromLatin1(kStatusNotifierWatcherService),
                                                         QString::fromLatin1(kStatusNotifierWatcherPath),
                                                         QString::fromLatin1(kPropertiesInterface), "GetAll");
    getAll << QString::fromLatin1(kStatusNotifierWatcherService);
    // The call is limited to 2000 ms. On a timeout or error the watcher object still emits
    // finished, so the future completes in those cases too.
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(getAll, 2000));
    // The handler takes copies and never touches this, because the tray may be destroyed before
    // the reply comes.
    const QString service = _service;
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                     [done, service](QDBusPendingCallWatcher* call) {
                       call->deleteLater();
                       const QDBusMessage reply = call->reply();
                       bool shown = false;
                       // An error reply or an empty one leaves shown false and so gives none.
                       if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                         // The reply holds a still marshalled a{sv}, which qdbus_cast turns into a
                         // map.
                         const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().first());
                         bool listed = false;
                         for (const QString& item : all.value("RegisteredStatusNotifierItems").toStringList()) {
                           // A watcher may list the bare bus name or the name followed by an
                           // object path. Comparing with the slash keeps a name ending in -1 from
                           // matching one ending in -12.
                           listed = listed || item == service || item.startsWith(service + "/");
                         }
                         // A watcher that does not offer this property is taken to have a host.
                         shown = listed && all.value("IsStatusNotifierHostRegistered", true).toBool();
                       }
                       std::optional<TrayIconBounds> where;
                       if (shown) where = TrayIconBounds{.x = 0, .y = 0, .width = 22, .height = 22};
                       done.tryComplete(where);
                     });
    return done.future();
  }

  // Takes the item off the bus but keeps icon, tooltip and menu. Calling it twice is harmless,
  // since unregister() returns early the second time.
  toolkit::async::Future<void> destroy() override {
    unregister();
    return answerWith(_executor);
  }

  bool supported() const override { return true; }
  void setListener(Listener listener) override { _events.set(std::move(listener)); }

  // ---- the bus's calls ----

  bool handleItem(const QDBusMessage& message) {
    // Returning false makes Qt answer the caller with a D-Bus error; returning true means that a
    // reply has been sent from here.
    const QString member = message.member();
    if (message.interface() == QLatin1String(kPropertiesInterface)) return handleProperties(message, false);
    if (member == "Activate") {
      // The host reports one finished activation, so it is turned into a press and release pair.
      // ContextMenu gives the same pair for the right button.
      publish(TrayEventKind::mouseDown);
      publish(TrayEventKind::mouseUp);
    } else if (member == "ContextMenu") {
      publish(TrayEventKind::rightMouseDown);
      publish(TrayEventKind::rightMouseUp);
    } else if (member != "SecondaryActivate" && member != "Scroll" && member != "ProvideXdgActivationToken") {
      return false;
    }
    _bus.send(message.createReply());
    return true;
  }

  bool handleMenu(const QDBusMessage& message) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    if (message.interface() == QLatin1String(kPropertiesInterface)) return handleProperties(message, true);
    if (member == "GetLayout" && args.size() >= 1) {
      // Only the parent id is read; the answer holds the full subtree with all properties,
      // whatever depth or property names the host asked for.
      const int parent = args[0].toInt();
      MenuNode root = layoutOf(parent);
      _bus.send(message.createReply({static_cast<uint>(_revision), QVariant::fromValue(root)}));
    } else if (member == "GetGroupProperties" && args.size() >= 1) {
      const QList<int> ids = qdbus_cast<QList<int>>(args[0]);
      MenuItemPropertiesList out;
      for (int id : ids) {
        // Unknown ids are left out, so the answer can be shorter than the request.
        if (const TrayMenuItem* item = find(_menu, id)) out.append({id, propertiesOf(*item)});
      }
      _bus.send(message.createReply(QVariant::fromValue(out)));
    } else if (member == "GetProperty" && args.size() >= 2) {
      const TrayMenuItem* item = find(_menu, args[0].toInt());
      const QVariantMap props = item ? propertiesOf(*item) : QVariantMap();
      _bus.send(message.createReply(QVariant::fromValue(QDBusVariant(props.value(args[1].toString())))));
    } else if (member == "Event" && args.size() >= 2) {
      // The result is ignored here: an Event for an unknown id still gets an empty reply, while
      // EventGroup reports such ids back.
      menuEvent(args[0].toInt(), args[1].toString());
      _bus.send(message.createReply());
    } else if (member == "EventGroup" && args.size() >= 1) {
      // The a(isvu) argument has no registered type, so it arrives still marshalled and is read by
      // hand.
      const QDBusArgument events = args[0].value<QDBusArgument>();
      QList<int> unknown;
      events.beginArray();
      while (!events.atEnd()) {
        int id = 0;
        QString eventId;
        QDBusVariant data;
        uint timestamp = 0;
        events.beginStructure();
        // All four fields are read, though only the first two are used, because the reader must
        // reach the end of each structure before the next one.
        events >> id >> eventId >> data >> timestamp;
        events.endStructure();
        if (!menuEvent(id, eventId)) unknown.append(id);
      }
      events.endArray();
      _bus.send(message.createReply(QVariant::fromValue(unknown)));
    } else if (member == "AboutToShow") {
      // False means that the menu needs no refresh before it opens; changes are signalled by
      // setContextMenu() as they happen.
      _bus.send(message.createReply(false));
    } else if (member == "AboutToShowGroup") {
      // Two empty lists: no menus that need an update, and no ids reported as unknown.
      _bus.send(message.createReply({QVariant::fromValue(QList<int>()), QVariant::fromValue(QList<int>())}));
    } else {
      return false;
    }
    return true;
  }

 private:
  // Exports both objects before claiming the name and announces last, so a host that reacts to the
  // announcement finds the item and its menu already answering. If a step fails, the exported
  // paths are withdrawn and false is returned.
  bool registerOnBus() {
    registerWireTypes();
    if (!_bus.registerVirtualObject(QString::fromLatin1(kStatusNotifierItemPath), &_item, QDBusConnection::SingleNode) ||
        !_bus.registerVirtualObject(QString::fromLatin1(kStatusNotifierMenuPath), &_menuObject,
                             QDBusConnection::SingleNode)) {
      _bus.unregisterObject(QString::fromLatin1(kStatusNotifierItemPath));
      return false;
    }
    if (!_bus.registerService(_service)) {
      _bus.unregisterObject(QString::fromLatin1(kStatusNotifierItemPath));
      _bus.unregisterObject(QString::fromLatin1(kStatusNotifierMenuPath));
      return false;
    }
    _registered = true;
    announce();
    return true;
  }

  // Tells the watcher about the item; its answer is not waited for (bounds() asks it).
  void announce() {
    // The watcher's service name doubles as its interface name, so the same constant is passed
    // twice. The argument is the item's bus name alone, without an object path.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kStatusNotifierWatcherService),
                                                       QString::fromLatin1(kStatusNotifierWatcherPath),
                                                       QString::fromLatin1(kStatusNotifierWatcherService),
                                                       "RegisterStatusNotifierItem");
    call << _service;
    _bus.asyncCall(call);
  }

  // Used by both destroy() and the destructor; the early return makes the second call do nothing.
  void unregister() {
    if (!_registered) return;
    _registered = false;
    _bus.unregisterObject(QString::fromLatin1(kStatusNotifierItemPath));
    _bus.unregisterObject(QString::fromLatin1(kStatusNotifierMenuPath));
    _bus.unregisterService(_service);  // the watcher drops the item when its name goes
  }

  // Sends a signal without arguments from the item's path. The host learns only that something
  // changed and reads the value through the properties.
  void signal(const char* interface, const char* name) {
    _bus.send(QDBusMessage::createSignal(QString::fromLatin1(kStatusNotifierItemPath), QString::fromLatin1(interface),
                                         QString::fromLatin1(name)));
  }

  void publish(TrayEventKind kind, std::string key = {}, int id = 0) { _events.publish({kind, std::move(key), id}); }

  // Returns whether the id is known, not whether an event was published. A "clicked" on a disabled
  // item, or another event id on any known item, returns true without telling the listener.
  bool menuEvent(int id, const QString& eventId) {
    const TrayMenuItem* item = find(_menu, id);
    if (item == nullptr) return false;
    if (eventId == "clicked" && item->enabled && !item->separator) {
      publish(TrayEventKind::menuItemClick, item->key, item->id);
    }
    return true;
  }

  // Searches depth first and returns the first match. Id 0 never matches, since it means the root
  // and items may carry it when no id was given. The pointer leads into the menu's own storage and
  // is valid only until setContextMenu() replaces it.
  static const TrayMenuItem* find(const std::vector<TrayMenuItem>& items, int id) {
    for (const TrayMenuItem& item : items) {
      if (item.id == id && id != 0) return &item;
      if (const TrayMenuItem* inner = find(item.submenu, id)) return inner;
    }
    return nullptr;
  }

  static MenuNode nodeOf(const TrayMenuItem& item) {
    MenuNode node{item.id, propertiesOf(item), {}};
    for (const TrayMenuItem& child : item.submenu) node.children.append(nodeOf(child));
    return node;
  }

  // Parent 0 gives a made-up root holding all top-level items, another known id gives that item
  // with its subtree, and an unknown id gives a root without children.
  MenuNode layoutOf(int parent) const {
    MenuNode root{0, {{"children-display", QStringLiteral("submenu")}}, {}};
    const std::vector<TrayMenuItem>* children = &_menu;
    if (parent != 0) {
      const TrayMenuItem* item = find(_menu, parent);
      if (item == nullptr) return root;
      root = nodeOf(*item);
      return root;
    }
    for (const TrayMenuItem& item : *children) root.children.append(nodeOf(item));
    return root;
  }

  // Serves Get, GetAll and Set for both objects. The interface named in the first argument is not
  // compared; the flag alone selects the map. Set is refused with an error reply, and that counts
  // as handled.
  bool handleProperties(const QDBusMessage& message, bool menu) {
    const QList<QVariant> args = message.arguments();
    const QVariantMap all = menu ? menuProperties() : itemProperties();
    if (message.member() == "Get" && args.size() >= 2) {
      const QString name = args[1].toString();
      if (!all.contains(name)) {
        _bus.send(message.createErrorReply(QDBusError::UnknownProperty, "no property " + name));
      } else {
        _bus.send(message.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
      }
      return true;
    }
    if (message.member() == "GetAll") {
      _bus.send(message.createReply(all));
      return true;
    }
    if (message.member() == "Set") {
      _bus.send(message.createErrorReply(QDBusError::PropertyReadOnly, "read-only"));
      return true;
    }
    return false;
  }

  // Built afresh on each read, so it reflects the latest icon and tooltip. The icon names stay
  // empty because the image travels as pixels in IconPixmap. ItemIsMenu is false so that the host
  // sends Activate for a primary click, and Menu points it to the exported menu object.
  QVariantMap itemProperties() const {
    const QString title = QString::fromStdString(_settings.title);
    return {
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Id", QString::fromStdString(_settings.id)},
        {"Title", title},
        {"Status", QStringLiteral("Active")},
        {"WindowId", 0},
        {"IconName", QString()},
        {"IconPixmap", QVariant::fromValue(_pixmaps)},
        {"OverlayIconName", QString()},
        {"OverlayIconPixmap", QVariant::fromValue(SniPixmaps())},
        {"AttentionIconName", QString()},
        {"AttentionIconPixmap", QVariant::fromValue(SniPixmaps())},
        {"AttentionMovieName", QString()},
        {"ToolTip", QVariant::fromValue(SniToolTip{QString(), {}, title, _toolTip})},
        {"ItemIsMenu", false},
        {"Menu", QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kStatusNotifierMenuPath)))},
    };
  }

  static QVariantMap menuProperties() {
    // Unsigned, to match the type "u" declared in the introspection data.
    return {{"Version", 3u},
            {"TextDirection", QStringLiteral("ltr")},
            {"Status", QStringLiteral("normal")},
            {"IconThemePath", QStringList()}};
  }

  toolkit::async::Executor& _executor;
  // Declared before _watcher, whose initialiser uses it; members are initialised in declaration
  // order.
  QDBusConnection _bus;
  StatusNotifierSettings _settings;
  EventListener<TrayEvent> _events;
  BusObject _item;
  BusObject _menuObject;
  QDBusServiceWatcher _watcher;
  QString _service;
  // True from a successful registerOnBus() until unregister(). It gates the change signals, the
  // repeated announcement and the bounds() query.
  bool _registered = false;
  SniPixmaps _pixmaps;
  QString _toolTip;
  std::vector<TrayMenuItem> _menu;
  int _revision = 1;
};

// The types given here must agree with what the handlers send: "(ia{sv}av)" is what the MenuNode
// operator writes, for example. A member added to a handler or a property map belongs here too.
QString BusObject::introspect(const QString&) const {
  if (_menu) {
    return QStringLiteral(
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
        "<arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
        "</method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
        "<arg type=\"ai\" direction=\"out\"/></method>"
        "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/><arg type=\"a(ias)\"/></signal>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
        "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/></signal>"
        "</interface>");
  }
  // The item's counterpart, whose property types mirror itemProperties(): "a(iiay)" is a
  // SniPixmaps list and "(sa(iiay)ss)" a SniToolTip.
  return QStringLiteral(
      "<interface name=\"org.kde.StatusNotifierItem\">"
      "<property name=\"Category\" type=\"s\" access=\"read\"/>"
      "<property name=\"Id\" type=\"s\" access=\"read\"/>"
      "<property name=\"Title\" type=\"s\" access=\"read\"/>"
      "<property name=\"Status\" type=\"s\" access=\"read\"/>"
      "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
      "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
      "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
      "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
      "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
      "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
      "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
      "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
      "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
      "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
      "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
      "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
      "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
      "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
      "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
      "</interface>");
}

bool BusObject::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  if (message.interface() == QLatin1String(kIntrospectableInterface)) return false;  // Qt answers from introspect()
  return _menu ? _tray.handleMenu(message) : _tray.handleItem(message);
}

// The session bus connection is shared within the process. For an explicit address a new
// connection is opened under a numbered name, because Qt hands back the existing connection when a
// name is already in use.
QDBusConnection busFor(const StatusNotifierSettings& settings) {
  if (settings.busAddress.empty()) return QDBusConnection::sessionBus();
  static std::atomic<int> counter{0};
  return QDBusConnection::connectToBus(QString::fromStdString(settings.busAddress),
                                       QStringLiteral("korvel-tray-%1").arg(++counter));
}

}  // namespace

// Each precondition is checked in turn and the first that fails gives null, so the caller can fall
// back to another tray. The returned tray is not on the bus yet; its first setIcon() does that.
std::shared_ptr<TrayIcon> connectStatusNotifierTray(toolkit::async::Executor& executor,
                                                    StatusNotifierSettings settings) {
  if (QCoreApplication::instance() == nullptr) return nullptr;
  // Only matters for the session bus; an explicit address skips the environment check.
  if (settings.busAddress.empty() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
  QDBusConnection bus = busFor(settings);
  if (!bus.isConnected()) return nullptr;
  // Asked once at registration, with a short bound: a bus that does not answer means no tray.
  QDBusMessage hasOwner = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "NameHasOwner");
  hasOwner << QString::fromLatin1(kStatusNotifierWatcherService);
  // Blocks the calling thread for up to 1000 ms.
  const QDBusMessage reply = bus.call(hasOwner, QDBus::Block, 1000);
  // A timeout or error is no ReplyMessage, and a missing argument reads as false, so both end as
  // null.
  if (reply.type() != QDBusMessage::ReplyMessage || !reply.arguments().value(0).toBool()) return nullptr;
  return std::make_shared<StatusNotifierTray>(executor, bus, std::move(settings));
}

}  // namespace korvel::plugins
