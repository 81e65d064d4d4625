#pragma once

// QtInputMethodBridge: the path by which Qt's input method reaches the attached text
// input client of a bare QWindow.
//
// Qt talks to an input method through the focus window's focusObject(): it asks that
// object QInputMethodQueryEvents (enabled? surrounding text? cursor rectangle? hints?)
// and sends it QInputMethodEvents (commit and preedit). A QWindow without widgets has no
// such object, so the window returns this bridge as its focus object while a client is
// attached; the bridge answers the queries from the client's snapshot and configuration
// and turns each input method event into one TextComposition for the client.
//
//   QtInputMethodBridge bridge;
//   bridge.onFocusObjectChanged = [&] { emit window.focusObjectChanged(window.focusObject()); };
//   bridge.attach(field);               // TextInputService
//   QObject* ViewWindow::focusObject() const { return bridge.client() ? &bridge : this; }
//
// The surrounding text given to the input method leaves out the composing text (the input
// method owns that part), with the cursor at the composition's start, as Qt's own editors
// report it.

#include <functional>
#include <memory>

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QObject>

#include "platform/toolkit/ui/services/text_input_service.h"

namespace korvel::toolkit::ui {

class QtInputMethodBridge final : public QObject, public TextInputService {
 public:
  QtInputMethodBridge();
  ~QtInputMethodBridge() override;

  void attach(std::shared_ptr<TextInputClient> client) override;
  void detach(const TextInputClient& client) override;
  void updateState(const TextInputClient& client) override;
  std::shared_ptr<TextInputClient> client() const override { return _client.lock(); }

  // Called when attaching or detaching changes whether the bridge is the focus object.
  std::function<void()> onFocusObjectChanged;

  // The answer to one query (exposed for tests and for the window's own queries).
  QVariant query(Qt::InputMethodQuery query) const;
  // The composition an input method event means.
  static TextComposition compositionFor(const QInputMethodEvent& event);

  bool event(QEvent* event) override;

 private:
  void handleQuery(QInputMethodQueryEvent& event) const;
  void notifyInputMethod(Qt::InputMethodQueries queries) const;

  std::weak_ptr<TextInputClient> _client;
};

// Qt's hints for a configuration (digits only, e-mail characters, hidden text, ...).
Qt::InputMethodHints inputMethodHintsFor(const TextInputConfiguration& configuration);

}  // namespace korvel::toolkit::ui
