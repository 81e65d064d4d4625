#pragma once

// HeadlessTextInput: the text input service of a view without a window. It keeps the
// attached client and lets the owner (the tester) play the input method: commit text,
// compose, press the action key.
//
//   HeadlessTextInput input;
//   binding.setService<TextInputService>(...);   // the headless view does this
//   input.compose({.preeditText = "ni"});        // composing text shown in the field
//   input.compose({.commitText = "你"});          // committed, composing ended
//   input.updateCount()                          // how often the client reported changes

#include <memory>

#include "platform/toolkit/ui/services/text_input_service.h"

namespace korvel::toolkit::ui {

class HeadlessTextInput final : public TextInputService {
 public:
  void attach(std::shared_ptr<TextInputClient> client) override;
  void detach(const TextInputClient& client) override;
  void updateState(const TextInputClient& client) override;
  std::shared_ptr<TextInputClient> client() const override { return _client.lock(); }

  // Hands a composition to the attached client; false without one.
  bool compose(const TextComposition& composition);
  bool performAction(TextInputAction action);
  int updateCount() const { return _updates; }

 private:
  std::weak_ptr<TextInputClient> _client;
  int _updates = 0;
};

}  // namespace korvel::toolkit::ui
