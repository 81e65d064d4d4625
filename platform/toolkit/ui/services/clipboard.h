#pragma once

// Clipboard: where copy, cut and paste of editable texts go. The binding holds one as a
// service; without one installed, an in-memory clipboard is made on first use (tests, the
// headless back end). The window back end installs one over the system clipboard.
//
//   binding.setService<Clipboard>(std::make_shared<InMemoryClipboard>());
//   Clipboard& clip = clipboardOf(binding);   // widgets/text/editable_text.h; the in-memory one
//                                             // is installed when missing
//   clip.setText("secret");  clip.text();     // std::optional<std::string>
//   if (!clip.trySetText(config)) showRefusal();  // where a refusal must be reported

#include <optional>
#include <string>
#include <utility>

namespace korvel::toolkit::ui {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(std::string text) = 0;
  // Puts the text on the clipboard and answers whether the clipboard took it; a system
  // clipboard answers false when it refused the text (no owner, held by another program).
  // A clipboard that cannot refuse answers true.
  virtual bool trySetText(std::string text) {
    setText(std::move(text));
    return true;
  }
  // None when the clipboard holds no text.
  virtual std::optional<std::string> text() const = 0;
};

class InMemoryClipboard final : public Clipboard {
 public:
  void setText(std::string text) override { _text = std::move(text); }
  std::optional<std::string> text() const override { return _text; }

 private:
  std::optional<std::string> _text;
};

}  // namespace korvel::toolkit::ui
