#pragma once

// resealPlainFile: the one step that turns a plain cache file into a sealed one once a seal
// key exists. It reads the file (or takes the plain text the caller holds for it), seals the
// text with CacheSealer, writes it to "<file>.reseal.tmp" readable by the user alone and
// renames that over the file: the two steps of the durable replace, so that a crash leaves
// the plain file or the sealed one, never a mix.
//
//   const ResealOutcome done = co_await resealPlainFile({
//       .files = files, .path = path, .maxBytes = kMaxFileBytes,
//       .isContent = [](const std::string& text) { return isMyCache(text); },
//       .stillWanted = [this, serial] { return _serial == serial; }});
//
// A file that is missing, not a regular file, empty, larger than maxBytes, already sealed or
// not the cache's content is left as it is. Without a key nothing is written. stillWanted is
// asked before the temporary is written and again before it replaces the file, so a save or
// a clear that began meanwhile wins. A failure (read, write or rename) removes the
// temporary, leaves the file as it was and reaches the caller.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/utils/file_system.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

enum class ResealOutcome {
  sealed,         // the file now holds the sealed text
  alreadySealed,  // the file was sealed before
  leftAlone,      // missing, not a regular file, empty, over the bound or not cache content
  noKey,          // no seal key: nothing was written
  superseded,     // stillWanted said no: nothing was replaced
};

struct ResealRequest {
  std::shared_ptr<FileSystem> files;
  std::string path;
  // Files larger than this are not read.
  std::size_t maxBytes = 0;
  // The plain text to write sealed instead of the file's own (a record the caller holds
  // because it could not be written sealed before); the file need not exist.
  std::optional<std::string> text;
  // Whether a plain text is this cache's content; null: any non-empty text is.
  std::function<bool(const std::string&)> isContent;
  // Whether the reseal is still wanted; null: always.
  std::function<bool()> stillWanted;
};

inline constexpr std::string_view kResealTemporarySuffix = ".reseal.tmp";

toolkit::async::Future<ResealOutcome> resealPlainFile(ResealRequest request);

}  // namespace korvel::app
