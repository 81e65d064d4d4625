#include "platform/toolkit/ui/backend/qt_input_method_bridge.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include "platform/toolkit/ui/foundation/qt_text.h"

namespace korvel::toolkit::ui {
namespace {

// The snapshot as the input method should see it: without the composing text.
struct Surrounding {
  QString text;
  int cursor = 0;
  int anchor = 0;
};

Surrounding surroundingOf(const TextInputSnapshot& s) {
  QString text = qStringFromUtf8(s.text);
  const auto clamp = [&](int v) { return std::clamp(v, 0, int(text.size())); };
  Surrounding out{text, clamp(s.cursor), clamp(s.anchor)};
  if (s.composing && !s.composing->isCollapsed()) {
    const int start = clamp(s.composing->start);
    const int end = clamp(s.composing->end);
    out.text.remove(start, end - start);
    const auto shift = [&](int v) { return v <= start ? v : (v >= end ? v - (end - start) : start); };
    // A collapsed selection stays collapsed at the composition's start.
    out.anchor = s.cursor == s.anchor ? start : shift(out.anchor);
    out.cursor = start;
  }
  return out;
}

Qt::EnterKeyType enterKeyFor(TextInputAction action) {
  switch (action) {
    case TextInputAction::none: return Qt::EnterKeyDefault;
    case TextInputAction::done: return Qt::EnterKeyDone;
    case TextInputAction::go: return Qt::EnterKeyGo;
    case TextInputAction::search: return Qt::EnterKeySearch;
    case TextInputAction::send: return Qt::EnterKeySend;
    case TextInputAction::next: return Qt::EnterKeyNext;
    case TextInputAction::previous: return Qt::EnterKeyPrevious;
    case TextInputAction::newline: return Qt::EnterKeyReturn;
  }
  return Qt::EnterKeyDefault;
}

}  // namespace

Qt::InputMethodHints inputMethodHintsFor(const TextInputConfiguration& c) {
  Qt::InputMethodHints hints = Qt::ImhNone;
  switch (c.inputType) {
    case TextInputType::text: break;
    case TextInputType::multiline: hints |= Qt::ImhMultiLine; break;
    case TextInputType::number: hints |= Qt::ImhDigitsOnly; break;
    case TextInputType::decimal: hints |= Qt::ImhFormattedNumbersOnly; break;
    case TextInputType::phone: hints |= Qt::ImhDialableCharactersOnly; break;
    case TextInputType::emailAddress: hints |= Qt::ImhEmailCharactersOnly; break;
    case TextInputType::url: hints |= Qt::ImhUrlCharactersOnly; break;
    case TextInputType::visiblePassword: hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText; break;
  }
  if (c.obscureText) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
  if (!c.enableSuggestions) hints |= Qt::ImhNoPredictiveText;
  if (!c.autocorrect) hints |= Qt::ImhNoAutoUppercase;
  return hints;
}

QtInputMethodBridge::QtInputMethodBridge() = default;

QtInputMethodBridge::~QtInputMethodBridge() = default;

void QtInputMethodBridge::attach(std::shared_ptr<TextInputClient> client) {
  auto previous = _client.lock();
  if (previous == client) {
    notifyInputMethod(Qt::ImQueryAll);
    return;
  }
  _client = client;
  if (previous) previous->connectionClosed();
  // The input method must drop a composition it was making for the previous client.
  if (previous && QGuiApplication::inputMethod() != nullptr) QGuiApplication::inputMethod()->reset();
  if (onFocusObjectChanged) onFocusObjectChanged();
  notifyInputMethod(Qt::ImQueryAll);
}

void QtInputMethodBridge::detach(const TextInputClient& client) {
  auto current = _client.lock();
  if (current.get() != &client) return;
  if (QGuiApplication::inputMethod() != nullptr) QGuiApplication::inputMethod()->reset();
  _client.reset();
  if (onFocusObjectChanged) onFocusObjectChanged();
}

void QtInputMethodBridge::updateState(const TextInputClient& client) {
  if (_client.lock().get() != &client) return;
  notifyInputMethod(Qt::ImQueryAll);
}

void QtInputMethodBridge::notifyInputMethod(Qt::InputMethodQueries queries) const {
  if (QGuiApplication::instance() == nullptr || QGuiApplication::focusObject() != this) return;
  QGuiApplication::inputMethod()->update(queries);
}

QVariant QtInputMethodBridge::query(Qt::InputMethodQuery query) const {
  const auto client = _client.lock();
  if (!client) return query == Qt::ImEnabled ? QVariant(false) : QVariant();
  const TextInputConfiguration config = client->configuration();
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImReadOnly: return false;
    case Qt::ImHints: return int(inputMethodHintsFor(config));
    case Qt::ImEnterKeyType: return int(enterKeyFor(config.inputAction));
    case Qt::ImMaximumTextLength: return config.maxLength ? QVariant(*config.maxLength) : QVariant();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
    case Qt::ImInputItemClipRectangle: {
      const Rect r = client->caretRect();
      return QRectF(r.left, r.top, r.width(), r.height());
    }
    default: break;
  }
  // Password text never leaves the field.
  const bool hideText = config.obscureText;
  const Surrounding s = surroundingOf(client->snapshot());
  switch (query) {
    case Qt::ImSurroundingText: return hideText ? QString() : s.text;
    case Qt::ImCursorPosition: return hideText ? 0 : s.cursor;
    case Qt::ImAnchorPosition: return hideText ? 0 : s.anchor;
    case Qt::ImAbsolutePosition: return hideText ? 0 : s.cursor;
    case Qt::ImCurrentSelection: {
      if (hideText) return QString();
      const int from = std::min(s.cursor, s.anchor);
      return s.text.mid(from, std::abs(s.cursor - s.anchor));
    }
    case Qt::ImTextBeforeCursor: return hideText ? QString() : s.text.left(s.cursor);
    case Qt::ImTextAfterCursor: return hideText ? QString() : s.text.mid(s.cursor);
    default: return {};
  }
}

void QtInputMethodBridge::handleQuery(QInputMethodQueryEvent& event) const {
  const Qt::InputMethodQueries asked = event.queries();
  for (unsigned bit = 1; bit != 0 && bit <= unsigned(Qt::ImQueryAll); bit <<= 1) {
    if ((asked & bit) == 0) continue;
    const auto q = Qt::InputMethodQuery(bit);
    event.setValue(q, query(q));
  }
  event.accept();
}

TextComposition QtInputMethodBridge::compositionFor(const QInputMethodEvent& event) {
  TextComposition c;
  c.commitText = utf8FromQString(event.commitString());
  c.replacementStart = event.replacementStart();
  c.replacementLength = event.replacementLength();
  c.preeditText = utf8FromQString(event.preeditString());
  for (const auto& attribute : event.attributes()) {
    // The Cursor attribute places the caret inside the preedit (length 0 hides it).
    if (attribute.type == QInputMethodEvent::Cursor && attribute.length > 0) c.preeditCursor = attribute.start;
  }
  return c;
}

bool QtInputMethodBridge::event(QEvent* event) {
  if (event->type() == QEvent::InputMethodQuery) {
    handleQuery(*static_cast<QInputMethodQueryEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::InputMethod) {
    const auto client = _client.lock();
    if (!client) return false;
    client->applyComposition(compositionFor(*static_cast<QInputMethodEvent*>(event)));
    event->accept();
    return true;
  }
  return QObject::event(event);
}

}  // namespace korvel::toolkit::ui
