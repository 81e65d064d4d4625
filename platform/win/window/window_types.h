#pragma once

// The vocabulary of the window system port: handles, rectangles, styles, show commands and
// the messages a window procedure receives.

#include <cstdint>
#include <functional>
#include <string>

namespace korvel::platform::win {

// A window of the window system; 0 is no window.
using WindowHandle = std::uint64_t;
using MessageResult = std::intptr_t;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Window style bits (the subset the runner uses; values are the system's).
namespace window_style {
inline constexpr std::uint32_t kBorder = 0x00800000;
inline constexpr std::uint32_t kDialogFrame = 0x00400000;
inline constexpr std::uint32_t kCaption = kBorder | kDialogFrame;
inline constexpr std::uint32_t kSystemMenu = 0x00080000;
inline constexpr std::uint32_t kSizingBorder = 0x00040000;
inline constexpr std::uint32_t kMinimizeBox = 0x00020000;
inline constexpr std::uint32_t kMaximizeBox = 0x00010000;
inline constexpr std::uint32_t kChild = 0x40000000;
inline constexpr std::uint32_t kVisible = 0x10000000;
}  // namespace window_style

enum class ShowCommand {
  hide,
  normal,    // show in the normal state
  restore,   // a minimised window is restored, a hidden one shown
  minimize,
};

enum class MessageKind {
  nonClientCreate,  // first message; createParam is the creation parameter
  create,
  destroy,          // the window is being destroyed
  size,             // the client area changed size
  activate,         // the window became active
  dpiChanged,       // wParam: the new DPI; suggested: the rectangle the system suggests
  themeChanged,     // the desktop's colourisation (light/dark) changed
  sessionEnd,       // wParam 1: the session really ends
  fontChange,
  other,
};

struct WindowMessage {
  MessageKind kind = MessageKind::other;
  std::uint64_t wParam = 0;
  Rect suggested;
  void* createParam = nullptr;
};

// A class's window procedure: every message of every window of the class.
using WindowProcedure = std::function<MessageResult(WindowHandle window, const WindowMessage& message)>;

struct WindowClass {
  std::string name;
  WindowProcedure procedure;
  std::uint32_t backgroundRgb = 0;  // 0xRRGGBB
  int iconResource = 0;
  bool redrawOnResize = false;
};

struct CreateWindowParams {
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  Rect rect;                   // the window rectangle
  WindowHandle parent = 0;
  void* createParam = nullptr;
};

struct MonitorInfo {
  std::uint64_t id = 0;
  Rect bounds;
  Rect workArea;
  unsigned dpi = 96;
  bool primary = false;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

// What the window system knows of one window.
struct WindowInfo {
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  Rect rect;
  bool visible = false;
  bool minimized = false;
  WindowHandle parent = 0;
  bool darkTitleBar = false;
  bool darkTitleBarSet = false;  // the attribute was ever set
};

}  // namespace korvel::platform::win
