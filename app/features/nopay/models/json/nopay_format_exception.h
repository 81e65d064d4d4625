#pragma once

// NopayFormatException: a test-drive record that cannot be read (a required member missing
// or of the wrong kind). The API client turns it into the error bad_response with this text
// as the error's message.
//
//   throw NopayFormatException("trial_id: integer expected");
//   e.what() == "NopayFormatException: trial_id: integer expected"

#include <stdexcept>
#include <string>

namespace korvel::app {

class NopayFormatException final : public std::runtime_error {
 public:
  explicit NopayFormatException(std::string text)
      : std::runtime_error("NopayFormatException: " + text), _text(std::move(text)) {}

  // The text without the type name.
  const std::string& text() const { return _text; }

 private:
  std::string _text;
};

}  // namespace korvel::app
