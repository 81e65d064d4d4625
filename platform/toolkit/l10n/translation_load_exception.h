#pragma once

#include <string>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::toolkit::l10n {

// Why a language's translation file gave no texts. Travels through the loaders' futures;
// start-up logs it by its type name, "TranslationLoadException".
class TranslationLoadException : public async::AppException {
 public:
  enum class Kind {
    missingFile,  // no file for the language in the asset folder
    unreadable,   // the file exists but could not be read
    tooLarge,     // larger than any translation file of ours may be
    notJson,      // not JSON text (syntax, invalid UTF-8)
    notObject,    // JSON, but its top level is not an object
  };

  TranslationLoadException(Kind kind, std::string message)
      : AppException("TranslationLoadException", std::move(message)), _kind(kind) {}
  Kind kind() const { return _kind; }

 private:
  Kind _kind;
};

}  // namespace korvel::toolkit::l10n
