#include "platform/toolkit/ui/backend/qt_key_translation.h"

#include <map>

#include "lib/text/utf8.h"
#include "platform/toolkit/ui/foundation/qt_text.h"
#include "platform/toolkit/ui/services/key_positions.h"

namespace korvel::toolkit::ui {
namespace {

using L = LogicalKey;

// Linux scan codes are evdev codes shifted by the X11 keycode offset.
constexpr int kXkbKeycodeOffset = 8;

const std::map<int, LogicalKey>& namedKeys() {
  static const std::map<int, LogicalKey> keys = {
      {Qt::Key_Up, L::arrowUp},         {Qt::Key_Down, L::arrowDown},
      {Qt::Key_Left, L::arrowLeft},     {Qt::Key_Right, L::arrowRight},
      {Qt::Key_Tab, L::tab},            {Qt::Key_Backtab, L::tab},
      {Qt::Key_Return, L::enter},       {Qt::Key_Enter, L::numpadEnter},
      {Qt::Key_Escape, L::escape},      {Qt::Key_Backspace, L::backspace},
      {Qt::Key_Delete, L::del},         {Qt::Key_Insert, L::insert},
      {Qt::Key_Home, L::home},          {Qt::Key_End, L::end},
      {Qt::Key_PageUp, L::pageUp},      {Qt::Key_PageDown, L::pageDown},
      {Qt::Key_Select, L::select},      {Qt::Key_Menu, L::contextMenu},
      {Qt::Key_Back, L::goBack},        {Qt::Key_Space, L::space},
      {Qt::Key_Shift, L::shiftLeft},    {Qt::Key_Control, L::controlLeft},
      {Qt::Key_Alt, L::altLeft},        {Qt::Key_AltGr, L::altRight},
      {Qt::Key_Meta, L::metaLeft},      {Qt::Key_Super_L, L::metaLeft},
      {Qt::Key_Super_R, L::metaRight},  {Qt::Key_CapsLock, L::capsLock},
      {Qt::Key_NumLock, L::numLock},    {Qt::Key_ScrollLock, L::scrollLock},
      {Qt::Key_Print, L::printScreen},  {Qt::Key_Pause, L::pause},
      {Qt::Key_F1, L::f1},              {Qt::Key_F2, L::f2},
      {Qt::Key_F3, L::f3},              {Qt::Key_F4, L::f4},
      {Qt::Key_F5, L::f5},              {Qt::Key_F6, L::f6},
      {Qt::Key_F7, L::f7},              {Qt::Key_F8, L::f8},
      {Qt::Key_F9, L::f9},              {Qt::Key_F10, L::f10},
      {Qt::Key_F11, L::f11},            {Qt::Key_F12, L::f12},
  };
  return keys;
}

// Keys that the keypad types while num lock is on.
const std::map<int, LogicalKey>& numpadKeys() {
  static const std::map<int, LogicalKey> keys = {
      {Qt::Key_0, L::numpad0},        {Qt::Key_1, L::numpad1},        {Qt::Key_2, L::numpad2},
      {Qt::Key_3, L::numpad3},        {Qt::Key_4, L::numpad4},        {Qt::Key_5, L::numpad5},
      {Qt::Key_6, L::numpad6},        {Qt::Key_7, L::numpad7},        {Qt::Key_8, L::numpad8},
      {Qt::Key_9, L::numpad9},        {Qt::Key_Plus, L::numpadAdd},   {Qt::Key_Minus, L::numpadSubtract},
      {Qt::Key_Asterisk, L::numpadMultiply}, {Qt::Key_Slash, L::numpadDivide},
      {Qt::Key_Period, L::numpadDecimal},    {Qt::Key_Comma, L::numpadDecimal},
      {Qt::Key_Equal, L::numpadEqual},       {Qt::Key_Enter, L::numpadEnter},
  };
  return keys;
}

bool isModifierKey(int qtKey) {
  return qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt || qtKey == Qt::Key_Meta;
}

// The text a key event types, when it is printable.
std::optional<std::string> typedText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  for (QChar c : text) {
    if (c.category() == QChar::Other_Control) return std::nullopt;
  }
  return utf8FromQString(text);
}

LogicalKey characterKey(char32_t c) {
  return LogicalKey::character(char32_t(QChar::toLower(c)));
}

}  // namespace

int modifiersFromQt(Qt::KeyboardModifiers modifiers) {
  int bits = 0;
  if (modifiers & Qt::ShiftModifier) bits |= kShiftModifier;
  if (modifiers & Qt::ControlModifier) bits |= kControlModifier;
  if (modifiers & Qt::AltModifier) bits |= kAltModifier;
  if (modifiers & Qt::MetaModifier) bits |= kMetaModifier;
  return bits;
}

PhysicalKey physicalKeyForNativeScanCode(quint32 nativeScanCode) {
  if (nativeScanCode <= quint32(kXkbKeycodeOffset)) return {};
  const auto* p = keyPositionForEvdev(int(nativeScanCode) - kXkbKeycodeOffset);
  return p != nullptr ? p->physical : PhysicalKey();
}

LogicalKey logicalKeyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
  if ((modifiers & Qt::KeypadModifier) != 0) {
    if (const auto it = numpadKeys().find(qtKey); it != numpadKeys().end()) return it->second;
  }
  if (isModifierKey(qtKey)) {
    // Qt does not tell left from right; the scan code does.
    if (const auto* p = keyPositionForPhysical(physicalKeyForNativeScanCode(nativeScanCode));
        p != nullptr && p->logical.isModifier()) {
      return p->logical;
    }
  }
  if (const auto it = namedKeys().find(qtKey); it != namedKeys().end()) return it->second;
  // Qt's codes below its private range are the key's character (upper-cased letters).
  if (qtKey > 0 && qtKey < 0x0100'0000) return characterKey(char32_t(qtKey));
  return {};
}

std::optional<KeyEvent> translateQtKeyEvent(const QKeyEvent& event, time::MonoTime at) {
  KeyEvent out;
  if (event.type() == QEvent::KeyRelease) {
    if (event.isAutoRepeat()) return std::nullopt;
    out.type = KeyEventType::up;
  } else if (event.type() == QEvent::KeyPress) {
    out.type = event.isAutoRepeat() ? KeyEventType::repeat : KeyEventType::down;
  } else {
    return std::nullopt;
  }
  out.timeStamp = at;
  out.modifiers = modifiersFromQt(event.modifiers());
  out.physicalKey = physicalKeyForNativeScanCode(event.nativeScanCode());
  out.logicalKey = logicalKeyForQtKey(event.key(), event.modifiers(), event.nativeScanCode());
  const auto text = typedText(event.text());
  if (!out.logicalKey.isValid() && text) {
    out.logicalKey = characterKey(text::decodeUtf8(*text, 0).codePoint);
  }
  if (!out.logicalKey.isValid()) {
    if (const auto* p = keyPositionForPhysical(out.physicalKey)) out.logicalKey = p->logical;
  }
  if (!out.logicalKey.isValid()) return std::nullopt;
  if (!out.physicalKey.isValid()) out.physicalKey = usualPhysicalKey(out.logicalKey);
  if (out.type != KeyEventType::up) out.character = text;
  return out;
}

}  // namespace korvel::toolkit::ui
