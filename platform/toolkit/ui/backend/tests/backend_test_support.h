#pragma once

// What the back-end tests share: the offscreen QGuiApplication (the painting tests'
// helper, made on first use) and a fake text input client.

#include <string>
#include <vector>

#include "platform/toolkit/ui/services/text_input_client.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"

namespace korvel::toolkit::ui::backend_testing {

inline void ensureGui() { text_testing::ensureGuiApplication(); }

// A text input client that records what the input method did.
class FakeTextInputClient final : public TextInputClient {
 public:
  TextInputConfiguration configuration() const override { return config; }
  TextInputSnapshot snapshot() const override { return state; }
  Rect caretRect() const override { return caret; }
  void applyComposition(const TextComposition& composition) override { compositions.push_back(composition); }
  void connectionClosed() override { ++closed; }

  TextInputConfiguration config;
  TextInputSnapshot state;
  Rect caret = Rect::fromLTWH(10, 20, 2, 16);
  std::vector<TextComposition> compositions;
  int closed = 0;
};

}  // namespace korvel::toolkit::ui::backend_testing
