#include "platform/toolkit/ui/backend/headless_text_input.h"

namespace korvel::toolkit::ui {

void HeadlessTextInput::attach(std::shared_ptr<TextInputClient> client) {
  auto previous = _client.lock();
  _client = client;
  if (previous && previous != client) previous->connectionClosed();
}

void HeadlessTextInput::detach(const TextInputClient& client) {
  if (_client.lock().get() == &client) _client.reset();
}

void HeadlessTextInput::updateState(const TextInputClient& client) {
  if (_client.lock().get() == &client) ++_updates;
}

bool HeadlessTextInput::compose(const TextComposition& composition) {
  const auto c = _client.lock();
  if (!c) return false;
  c->applyComposition(composition);
  return true;
}

bool HeadlessTextInput::performAction(TextInputAction action) {
  const auto c = _client.lock();
  if (!c) return false;
  c->performAction(action);
  return true;
}

}  // namespace korvel::toolkit::ui
