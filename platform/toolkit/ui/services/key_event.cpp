#include "platform/toolkit/ui/services/key_event.h"

#include <cstdio>
#include <ostream>

#include "lib/text/utf8.h"
#include "platform/toolkit/ui/services/key_positions.h"

namespace korvel::toolkit::ui {
namespace {

std::string utf8(char32_t c) { return text::utf8FromCodePoint(c); }

std::string hex(const char* prefix, std::uint64_t value) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s0x%llx", prefix, static_cast<unsigned long long>(value));
  return buf;
}

KeyEvent make(KeyEventType type, LogicalKey key, time::MonoTime at, int modifiers) {
  KeyEvent e;
  e.type = type;
  e.logicalKey = key;
  e.physicalKey = usualPhysicalKey(key);
  if (type != KeyEventType::up) e.character = unmodifiedCharacter(key);
  e.modifiers = modifiers;
  e.timeStamp = at;
  return e;
}

}  // namespace

bool LogicalKey::isModifier() const {
  return *this == shiftLeft || *this == shiftRight || *this == controlLeft || *this == controlRight ||
         *this == altLeft || *this == altRight || *this == metaLeft || *this == metaRight;
}

std::string LogicalKey::debugName() const {
  if (!isValid()) return "None";
  if (*this == goBack) return "Go Back";
  if (*this == space) return "Space";
  if (isPrintable()) {
    char32_t c = char32_t(_id);
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    return utf8(c);
  }
  if (const auto* p = keyPositionForLogical(*this)) return p->name;
  return hex("Key ", _id);
}

std::string PhysicalKey::debugName() const {
  if (const auto* p = keyPositionForPhysical(*this)) return p->name;
  return hex("Usage ", _usage);
}

PhysicalKey usualPhysicalKey(LogicalKey key) {
  const auto* p = keyPositionForLogical(key);
  return p != nullptr ? p->physical : PhysicalKey();
}

std::optional<std::string> unmodifiedCharacter(LogicalKey key) {
  if (key.isPrintable()) return utf8(char32_t(key.id()));
  if (key.isNumpad() && key != LogicalKey::numpadEnter) return utf8(char32_t(key.id() & 0xFFFF'FFFFULL));
  return std::nullopt;
}

KeyEvent KeyEvent::down(LogicalKey key, time::MonoTime at, int modifiers) {
  return make(KeyEventType::down, key, at, modifiers);
}
KeyEvent KeyEvent::repeat(LogicalKey key, time::MonoTime at, int modifiers) {
  return make(KeyEventType::repeat, key, at, modifiers);
}
KeyEvent KeyEvent::up(LogicalKey key, time::MonoTime at, int modifiers) {
  return make(KeyEventType::up, key, at, modifiers);
}

const char* toString(KeyEventType type) {
  switch (type) {
    case KeyEventType::down: return "down";
    case KeyEventType::repeat: return "repeat";
    case KeyEventType::up: return "up";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, LogicalKey key) { return out << key.debugName(); }
std::ostream& operator<<(std::ostream& out, PhysicalKey key) { return out << key.debugName(); }

std::ostream& operator<<(std::ostream& out, const KeyEvent& event) {
  out << "KeyEvent(" << toString(event.type) << ", " << event.logicalKey << ", " << event.physicalKey;
  if (event.character) out << ", \"" << *event.character << '"';
  if (event.modifiers != 0) out << ", modifiers 0x" << std::hex << event.modifiers << std::dec;
  if (event.synthesized) out << ", synthesized";
  return out << ')';
}

}  // namespace korvel::toolkit::ui
