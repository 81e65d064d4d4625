#pragma once

// TableWindowSystem: the window system logic that the sim and the Linux implementation
// share. Windows are records in a WindowTable (the sim shares one table between every
// runner instance on a SimHost; the Linux program has one of its own); classes belong to
// the port object, as window classes belong to a process. Subclasses give the monitors,
// the message queue and loop, and what happens to adopted native content.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/win/window/window_system.h"

namespace korvel::platform::win {

struct WindowRecord {
  WindowHandle handle = 0;
  WindowInfo info;
  WindowProcedure procedure;  // empty for adopted content
  void* userData = nullptr;
  void* native = nullptr;     // adopted content
  unsigned dpi = 96;
};

class WindowTable {
 public:
  std::shared_ptr<WindowRecord> find(WindowHandle handle) const;
  std::vector<std::shared_ptr<WindowRecord>> all() const;
  std::shared_ptr<WindowRecord> add(WindowRecord record);
  void remove(WindowHandle handle);

  WindowHandle foreground() const;
  void setForeground(WindowHandle handle);
  WindowHandle focus() const;
  void setFocus(WindowHandle handle);

 private:
  mutable std::mutex _mutex;
  WindowHandle _next = 0x10;
  std::map<WindowHandle, std::shared_ptr<WindowRecord>> _windows;
  WindowHandle _foreground = 0;
  WindowHandle _focus = 0;
};

class TableWindowSystem : public WindowSystem {
 public:
  explicit TableWindowSystem(WindowTable& table) : _table(table) {}

  bool registerClass(const WindowClass& windowClass) override;
  bool unregisterClass(const std::string& name) override;
  bool isClassRegistered(const std::string& name) const override;
  WindowHandle createWindow(const CreateWindowParams& params) override;
  bool destroyWindow(WindowHandle window) override;
  bool isWindow(WindowHandle window) const override;
  MessageResult sendMessage(WindowHandle window, const WindowMessage& message) override;
  MessageResult defaultProcedure(WindowHandle window, const WindowMessage& message) override;
  void setUserData(WindowHandle window, void* data) override;
  void* userData(WindowHandle window) const override;
  bool showWindow(WindowHandle window, ShowCommand command) override;
  bool setForeground(WindowHandle window) override;
  WindowHandle foreground() const override;
  bool setFocus(WindowHandle window) override;
  WindowHandle focus() const override;
  WindowHandle findWindow(const std::string& className, const std::string& title) const override;
  std::optional<WindowInfo> windowInfo(WindowHandle window) const override;
  std::optional<Rect> clientRect(WindowHandle window) const override;
  bool moveWindow(WindowHandle window, const Rect& rect, bool repaint) override;
  bool setParent(WindowHandle child, WindowHandle parent) override;
  WindowHandle adoptContent(void* nativeContent) override;
  Rect adjustWindowRectForDpi(const Rect& client, std::uint32_t style, unsigned dpi) const override;
  bool setDarkTitleBar(WindowHandle window, bool dark) override;

 protected:
  WindowTable& table() { return _table; }
  const WindowTable& table() const { return _table; }

  // Hooks for adopted native content (Linux moves the Qt window; the sim does nothing).
  virtual void nativeShow(const WindowRecord&, ShowCommand) {}
  virtual void nativeMove(const WindowRecord&, const Rect& /*screenRect*/) {}
  virtual void nativeFocus(const WindowRecord&) {}
  virtual void nativeTitle(const WindowRecord&, const std::string& /*title*/) {}

  // The screen rectangle of a window's client area.
  std::optional<Rect> clientScreenRect(WindowHandle window) const;

 private:
  std::vector<std::shared_ptr<WindowRecord>> childrenOf(WindowHandle parent) const;
  void placeNativeChild(const WindowRecord& child);

  WindowTable& _table;
  mutable std::mutex _classMutex;
  std::map<std::string, WindowClass> _classes;
  // Windows this port created, destroyed with it.
  std::set<WindowHandle> _own;
};

}  // namespace korvel::platform::win
