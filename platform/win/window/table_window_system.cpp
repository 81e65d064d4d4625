/*
 * Implements windows as records in a table, with messages delivered by direct calls to the
 * window's procedure. The public methods look up a record by handle, change it, and then call the
 * native hooks for adopted content, either the window's own or that of its direct children. Class
 * registration is kept per object in _classes, and _own remembers which records this object added
 * to a table that others may share. Subclasses supply the monitors that DPI values come from.
 * Unknown handles are answered with false, 0, null or an empty optional.
 */
#include "platform/win/window/table_window_system.h"

#include "platform/win/window/window_metrics.h"

namespace korvel::platform::win {

// The returned pointer shares ownership, so a caller can go on using the record after remove() has
// taken it out of the table. The mutex covers the table's own members; record fields are accessed
// outside it.
std::shared_ptr<WindowRecord> WindowTable::find(WindowHandle handle) const {
  std::lock_guard lock(_mutex);
  const auto it = _windows.find(handle);
  return it == _windows.end() ? nullptr : it->second;
}

// Gives a snapshot in handle order, which is also creation order, so callers may add or destroy
// windows while they walk it.
std::vector<std::shared_ptr<WindowRecord>> WindowTable::all() const {
  std::lock_guard lock(_mutex);
  std::vector<std::shared_ptr<WindowRecord>> out;
  for (const auto& [handle, record] : _windows) out.push_back(record);
  return out;
}

std::shared_ptr<WindowRecord> WindowTable::add(WindowRecord record) {
  std::lock_guard lock(_mutex);
  // Handles count up from 0x10 and a removed one is not handed out again, so a late message for a
  // destroyed window cannot reach a newer one. The value 0 stays free to mean no window.
  record.handle = _next++;
  auto made = std::make_shared<WindowRecord>(std::move(record));
  _windows.emplace(made->handle, made);
  return made;
}

void WindowTable::remove(WindowHandle handle) {
  std::lock_guard lock(_mutex);
  _windows.erase(handle);
  // Clears both roles, so neither query reports a window that has left the table.
  if (_foreground == handle) _foreground = 0;
  if (_focus == handle) _focus = 0;
}

WindowHandle WindowTable::foreground() const {
  std::lock_guard lock(_mutex);
  return _foreground;
}

void WindowTable::setForeground(WindowHandle handle) {
  std::lock_guard lock(_mutex);
  _foreground = handle;
}

WindowHandle WindowTable::focus() const {
  std::lock_guard lock(_mutex);
  return _focus;
}

void WindowTable::setFocus(WindowHandle handle) {
  std::lock_guard lock(_mutex);
  _focus = handle;
}

bool TableWindowSystem::registerClass(const WindowClass& windowClass) {
  std::lock_guard lock(_classMutex);
  if (windowClass.name.empty() || !windowClass.procedure) return false;
  // emplace leaves an existing entry alone, so registering a name twice answers false and keeps
  // the first procedure.
  return _classes.emplace(windowClass.name, windowClass).second;
}

bool TableWindowSystem::unregisterClass(const std::string& name) {
  {
    std::lock_guard lock(_classMutex);
    if (!_classes.count(name)) return false;
  }
  // A class with live windows of this port stays registered, as on Windows.
  for (const auto handle : _own) {
    const auto record = _table.find(handle);
    if (record && record->info.className == name) return false;
  }
  std::lock_guard lock(_classMutex);
  return _classes.erase(name) == 1;
}

bool TableWindowSystem::isClassRegistered(const std::string& name) const {
  std::lock_guard lock(_classMutex);
  return _classes.count(name) == 1;
}

// Adds the record first and then lets the procedure see nonClientCreate and create, in that order.
// Answers 0 for an unregistered class, for a parent that does not exist, or when the procedure
// refuses the create message.
WindowHandle TableWindowSystem::createWindow(const CreateWindowParams& params) {
  WindowProcedure procedure;
  {
    std::lock_guard lock(_classMutex);
    const auto it = _classes.find(params.className);
    if (it == _classes.end()) return 0;
    // Copies the procedure so that the class lock is free again before any message is sent; the
    // procedure may itself call methods that take this lock.
    procedure = it->second.procedure;
  }
  if (params.parent && !_table.find(params.parent)) return 0;
  WindowRecord record;
  record.info.className = params.className;
  record.info.title = params.title;
  record.info.style = params.style;
  record.info.rect = params.rect;
  record.info.visible = (params.style & window_style::kVisible) != 0;
  record.info.parent = params.parent;
  record.procedure = procedure;
  // The DPI is that of the monitor at the rectangle's centre: a window at 100, 100 of 800 x 600 is
  // looked up at 500, 400.
  record.dpi = monitorFromPoint({params.rect.left + params.rect.width() / 2,
                                 params.rect.top + params.rect.height() / 2})
                   .dpi;
  const auto made = _table.add(std::move(record));
  _own.insert(made->handle);

  WindowMessage nonClient;
  nonClient.kind = MessageKind::nonClientCreate;
  nonClient.createParam = params.createParam;
  sendMessage(made->handle, nonClient);
  WindowMessage create;
  create.kind = MessageKind::create;
  create.createParam = params.createParam;
  // Only the create message can cancel, by answering -1. The window then goes through the normal
  // destroyWindow path, so its procedure also receives destroy.
  if (sendMessage(made->handle, create) == -1) {
    destroyWindow(made->handle);
    return 0;
  }
  return made->handle;
}

// Works from the leaves up: children go first, then this window's content is hidden, then the
// procedure gets destroy. The record is removed only after that, so the procedure can still read
// its user data and window info while handling the message.
bool TableWindowSystem::destroyWindow(WindowHandle window) {
  const auto record = _table.find(window);
  if (!record) return false;
  for (const auto& child : childrenOf(window)) {
    destroyWindow(child->handle);
  }
  if (record->info.visible && record->native) nativeShow(*record, ShowCommand::hide);
  WindowMessage destroy;
  destroy.kind = MessageKind::destroy;
  sendMessage(window, destroy);
  _table.remove(window);
  _own.erase(window);
  return true;
}

bool TableWindowSystem::isWindow(WindowHandle window) const { return _table.find(window) != nullptr; }

// Runs the procedure synchronously on the calling thread and returns its result. A missing window
// answers 0, and a record without a procedure falls back to defaultProcedure.
MessageResult TableWindowSystem::sendMessage(WindowHandle window, const WindowMessage& message) {
  const auto record = _table.find(window);
  if (!record) return 0;
  if (!record->procedure) return defaultProcedure(window, message);
  const auto procedure = record->procedure;  // the record may go while it runs
  return procedure(window, message);
}

MessageResult TableWindowSystem::defaultProcedure(WindowHandle, const WindowMessage&) {
  // Nothing the runner leaves to the system needs an answer other than 0 here: a session
  // end that nobody handles lets the session end, a DPI change that nobody handles keeps
  // the window as it is.
  return 0;
}

void TableWindowSystem::setUserData(WindowHandle window, void* data) {
  if (const auto record = _table.find(window)) record->userData = data;
}

void* TableWindowSystem::userData(WindowHandle window) const {
  const auto record = _table.find(window);
  return record ? record->userData : nullptr;
}

// Returns whether the window was visible before, not whether the call succeeded, so false can mean
// either a hidden or an unknown window.
bool TableWindowSystem::showWindow(WindowHandle window, ShowCommand command) {
  const auto record = _table.find(window);
  if (!record) return false;
  const bool wasVisible = record->info.visible;
  switch (command) {
    case ShowCommand::hide:
      // Leaves minimized untouched; only normal and restore clear it.
      record->info.visible = false;
      break;
    case ShowCommand::normal:
    case ShowCommand::restore:
      record->info.visible = true;
      record->info.minimized = false;
      break;
    case ShowCommand::minimize:
      record->info.visible = true;
      record->info.minimized = true;
      break;
  }
  if (record->native) nativeShow(*record, command);
  // Passes the command on to adopted content directly below this window. The children's own
  // visible and minimized fields are not changed.
  for (const auto& child : childrenOf(window)) {
    if (child->native) nativeShow(*child, command);
  }
  return wasVisible;
}

bool TableWindowSystem::setForeground(WindowHandle window) {
  const auto record = _table.find(window);
  // Only top-level windows can be in the foreground.
  if (!record || record->info.parent) return false;
  // Recorded before the activate message goes out, so a procedure that asks for foreground() while
  // handling it gets this window.
  _table.setForeground(window);
  for (const auto& child : childrenOf(window)) {
    if (child->native) nativeFocus(*child);
  }
  WindowMessage activate;
  activate.kind = MessageKind::activate;
  activate.wParam = 1;
  sendMessage(window, activate);
  return true;
}

WindowHandle TableWindowSystem::foreground() const { return _table.foreground(); }

// Unlike setForeground, this accepts child windows, sends no message and touches only the window's
// own native content.
bool TableWindowSystem::setFocus(WindowHandle window) {
  const auto record = _table.find(window);
  if (!record) return false;
  _table.setFocus(window);
  if (record->native) nativeFocus(*record);
  return true;
}

WindowHandle TableWindowSystem::focus() const { return _table.focus(); }

// Both strings must match exactly and children are skipped. Among several matches the lowest
// handle, the oldest window, wins; in a shared table it may belong to another system.
WindowHandle TableWindowSystem::findWindow(const std::string& className, const std::string& title) const {
  for (const auto& record : _table.all()) {
    if (!record->info.parent && record->info.className == className && record->info.title == title) {
      return record->handle;
    }
  }
  return 0;
}

std::optional<WindowInfo> TableWindowSystem::windowInfo(WindowHandle window) const {
  const auto record = _table.find(window);
  if (!record) return std::nullopt;
  return record->info;
}

std::optional<Rect> TableWindowSystem::clientRect(WindowHandle window) const {
  const auto record = _table.find(window);
  if (!record) return std::nullopt;
  // The insets depend on style and DPI, so the client area can change size while the outer
  // rectangle stays the same. The result has its origin at 0, 0 and carries only the size.
  const auto client = shrinkByInsets(record->info.rect, nonClientInsets(record->info.style, record->dpi));
  return Rect{0, 0, client.width(), client.height()};
}

std::optional<Rect> TableWindowSystem::clientScreenRect(WindowHandle window) const {
  const auto record = _table.find(window);
  if (!record) return std::nullopt;
  auto client = shrinkByInsets(record->info.rect, nonClientInsets(record->info.style, record->dpi));
  // A child's rectangle is relative to its parent's client area, so the parent's screen position
  // is added, recursively up to the top-level window. With a parent client area at 108, 131, a
  // child client area at 10, 20 lands at 118, 151. If the parent is gone, the rectangle stays
  // unshifted.
  if (record->info.parent) {
    if (const auto parent = clientScreenRect(record->info.parent)) {
      client = {parent->left + client.left, parent->top + client.top, parent->left + client.right,
                parent->top + client.bottom};
    }
  }
  return client;
}

bool TableWindowSystem::moveWindow(WindowHandle window, const Rect& rect, bool /*repaint*/) {
  const auto record = _table.find(window);
  if (!record) return false;
  // Must be measured before rect and dpi are overwritten, since clientRect derives its answer from
  // both.
  const auto before = clientRect(window);
  record->info.rect = rect;
  // Only a top-level rectangle is in screen coordinates and can be matched to a monitor.
  if (!record->info.parent) {
    record->dpi = monitorFromPoint({rect.left + rect.width() / 2, rect.top + rect.height() / 2}).dpi;
  }
  if (record->native) placeNativeChild(*record);
  // The children's rectangles do not change, but their screen positions depend on this window, so
  // their native content has to be placed again.
  for (const auto& child : childrenOf(window)) {
    if (child->native) placeNativeChild(*child);
  }
  const auto after = clientRect(window);
  // clientRect ignores position, so a plain move from 0, 0 to 50, 50 at the same size and DPI
  // sends nothing. A new DPI can trigger the message even at the same outer size.
  if (before != after) {
    WindowMessage size;
    size.kind = MessageKind::size;
    sendMessage(window, size);
  }
  return true;
}

// A parent of 0 detaches the window and clears the child style; a non-zero parent must exist.
bool TableWindowSystem::setParent(WindowHandle child, WindowHandle parent) {
  const auto record = _table.find(child);
  const auto parentRecord = parent ? _table.find(parent) : nullptr;
  if (!record || (parent && !parentRecord)) return false;
  // Parent and style are set before placeNativeChild, because the screen rectangle is computed
  // from both.
  record->info.parent = parent;
  if (parent) {
    record->info.style |= window_style::kChild;
    if (record->native) {
      nativeTitle(*record, parentRecord->info.title);
      placeNativeChild(*record);
      // Content put under a hidden parent is not shown here; a later showWindow on the parent does
      // that.
      if (parentRecord->info.visible) {
        nativeShow(*record, parentRecord->info.minimized ? ShowCommand::minimize : ShowCommand::normal);
      }
    }
  } else {
    record->info.style &= ~window_style::kChild;
  }
  return true;
}

// The record gets no procedure, parent or create messages; setParent attaches it to a window
// later. The pointer is only stored, so its ownership does not pass to the table.
WindowHandle TableWindowSystem::adoptContent(void* nativeContent) {
  WindowRecord record;
  record.info.className = "KorvelVPNContent";
  record.info.style = window_style::kChild;
  record.native = nativeContent;
  const auto made = _table.add(std::move(record));
  _own.insert(made->handle);
  return made->handle;
}

Rect TableWindowSystem::adjustWindowRectForDpi(const Rect& client, std::uint32_t style, unsigned dpi) const {
  // Grows by the insets that clientRect takes away for the same style and DPI.
  return growByInsets(client, nonClientInsets(style, dpi));
}

bool TableWindowSystem::setDarkTitleBar(WindowHandle window, bool dark) {
  const auto record = _table.find(window);
  if (!record) return false;
  record->info.darkTitleBar = dark;
  // Records that a choice was made, which tells an explicit false apart from a value nobody has
  // set.
  record->info.darkTitleBarSet = true;
  return true;
}

// Lists direct children only, so destroyWindow has to recurse to reach deeper levels. The result
// is a snapshot that stays valid while those children are destroyed.
std::vector<std::shared_ptr<WindowRecord>> TableWindowSystem::childrenOf(WindowHandle parent) const {
  std::vector<std::shared_ptr<WindowRecord>> out;
  for (const auto& record : _table.all()) {
    if (record->info.parent == parent) out.push_back(record);
  }
  return out;
}

void TableWindowSystem::placeNativeChild(const WindowRecord& child) {
  // nativeMove expects screen coordinates, not the parent-relative rectangle in the record. If the
  // child has already left the table, nothing is moved.
  if (const auto rect = clientScreenRect(child.handle)) nativeMove(child, *rect);
}

}  // namespace korvel::platform::win
