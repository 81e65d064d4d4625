#pragma once

// TextInputService: where a focused editable text connects to the platform's input
// method. The window back end implements it over Qt's input method; the tester has one
// that lets a test compose text.
//
//   service.attach(client);        // the field gained focus
//   service.updateState(*client);  // its text, selection or caret moved
//   service.detach(*client);       // it lost focus (a detach of another client is ignored)
//
// One client is attached at a time; attaching another replaces it (the previous one gets
// connectionClosed()). The service keeps the client weakly: a client that is gone counts
// as detached.

#include <memory>

#include "platform/toolkit/ui/services/text_input_client.h"

namespace korvel::toolkit::ui {

class TextInputService {
 public:
  virtual ~TextInputService() = default;

  virtual void attach(std::shared_ptr<TextInputClient> client) = 0;
  virtual void detach(const TextInputClient& client) = 0;
  // The attached client's text, selection, caret or configuration changed.
  virtual void updateState(const TextInputClient& client) = 0;
  // Null when none (or when it is gone).
  virtual std::shared_ptr<TextInputClient> client() const = 0;
};

}  // namespace korvel::toolkit::ui
