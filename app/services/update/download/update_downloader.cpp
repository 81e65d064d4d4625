/*
 * Fetches the signed manifest and then an installer, walking the candidate addresses in order and
 * moving on when one fails. The installer gathers in a part file whose bytes pass from one
 * candidate to the next after a network failure, and it takes its final name only after its length
 * and digest match. Disk errors end the walk at once, since every candidate writes to the same
 * folder; otherwise the last failure seen is the one reported. Hashing runs on the object's worker
 * pool, away from the coroutines.
 */
#include "app/services/update/download/update_downloader.h"

#include <filesystem>
#include <fstream>

#include "app/services/preferences/preferences.h"
#include "app/services/update/manifest/release_signature.h"
#include "app/services/update/failure/update_failure.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/log/log.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(UpdateFailureKind kind, std::string reason) {
  throw UpdateFailureError(UpdateFailure{.kind = kind, .reason = std::move(reason)});
}

// A missing or unreadable file gives -1, which can never equal an expected size; the resume code
// clamps it to 0.
std::int64_t lengthOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

void removeQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::string digestOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  crypto::Sha256 hasher;
  // Reading in blocks of 65536 bytes keeps memory use flat for a large installer. The last, short
  // read puts the stream in a failed state but gcount still tells what arrived, so a file of
  // 100000 bytes is hashed as 65536 and then 34464.
  std::string buffer(1 << 16, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    if (got > 0) hasher.update(crypto::asBytes(std::string_view(buffer.data(), static_cast<std::size_t>(got))));
  }
  const crypto::Sha256Digest digest = hasher.finish();
  return crypto::hexEncode(digest);
}

// An exception_ptr does not show its type, so the error is thrown again here and sorted by the
// handlers.
bool cancelledTransfer(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const toolkit::http::HttpException& e) {
    return e.kind() == toolkit::http::FailureKind::cancelled;
  } catch (...) {
    return false;
  }
}

toolkit::async::Task<std::optional<std::int64_t>> newestSignedAt() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_return prefs->getInt(UpdateDownloader::kSignedAtKey);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

toolkit::async::Task<> rememberSignedAt(std::int64_t signedAt) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::int64_t> stored = prefs->getInt(UpdateDownloader::kSignedAtKey);
    // The stored time only moves forward: with 200 stored, 150 changes nothing and 250 replaces
    // it. It is read again here because another fetch may have stored a newer one while this fetch
    // was waiting. A failed write is only logged, as the manifest in hand is still good.
    if (!stored || *stored < signedAt) {
      const toolkit::async::Future<bool> written = prefs->setInt(UpdateDownloader::kSignedAtKey, signedAt);
      co_await written;
    }
  } catch (const std::exception& e) {
    log::debug("update", std::string("signature time not stored: ") + e.what());
  }
}

}  // namespace

UpdateDownloader::UpdateDownloader(Context context) : _context(std::move(context)) {}

UpdateEndpoints UpdateDownloader::endpoints() const {
  return _context.endpoints ? _context.endpoints() : UpdateEndpoints::current();
}

// A version "1.0 (beta)" becomes "1.0-beta-", the space and bracket sharing one dash. The digest
// part keeps two builds of the same version apart, so the partial file of one is not resumed for
// the other.
std::string UpdateDownloader::fileNameFor(const ReleaseFile& file) {
  std::string version;
  bool inRun = false;
  for (char c : file.version) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    if (kept) {
      version.push_back(c);
      inRun = false;
    } else if (!inRun) {
      version.push_back('-');
      inRun = true;
    }
  }
  return version + "-" + file.sha256.substr(0, 12) + "-" + file.key;
}

toolkit::async::Task<SignedManifest> UpdateDownloader::fetchSignedManifest(bool preferMirror) const {
  // Taken once per fetch, so the candidate list, the key and the source name all come from the
  // same answer.
  const UpdateEndpoints where = endpoints();
  const std::optional<std::int64_t> newest = co_await newestSignedAt();
  bool metBad = false;
  bool metReplay = false;
  for (const std::string& candidate : where.candidates({where.manifestUri()}, preferMirror)) {
    std::string bytes;
    std::string signature;
    // The manifest and its signature come from the same candidate; if either cannot be fetched,
    // the pair is dropped and the next address is tried.
    try {
      const toolkit::async::Future<std::string> manifestBytes = _context.transport->getBytes(candidate);
      bytes = co_await manifestBytes;
      const toolkit::async::Future<std::string> signatureBytes = _context.transport->getBytes(candidate + ".asc");
      signature = co_await signatureBytes;
    } catch (const std::exception& e) {
      log::debug("update", "manifest unreachable at " + candidate + ": " + e.what());
      continue;
    }
    // The signature is checked over the bytes exactly as received, and JSON is parsed only after
    // it verifies. A bad signature, invalid UTF-8, unreadable JSON and a document the manifest
    // parser refuses all leave the manifest unset and count as bad.
    const std::optional<ReleaseSignature::Verified> verified =
        ReleaseSignature::verify(bytes, text::validUtf8(signature), where.publicKey());
    std::optional<ReleaseManifest> manifest;
    if (verified && text::isValidUtf8(bytes)) {
      if (std::optional<json::Json> document = json::readBounded(bytes, ReleaseSignature::kMaxManifestBytes)) {
        manifest = ReleaseManifest::tryParse(*document);
      }
    }
    if (!manifest) {
      log::warning("update", "manifest at " + candidate + " is not signed by the release key or not valid");
      metBad = true;
      continue;
    }
    // Strictly older, so the current manifest can be fetched again: with 1000 stored, 1000 passes
    // and 999 is refused.
    if (newest && verified->signedAt < *newest) {
      log::warning("update", "manifest at " + candidate + " is older than one accepted before");
      metReplay = true;
      continue;
    }
    // Stored only once the manifest has passed every check, so a refused one cannot raise the bar
    // for later fetches.
    const toolkit::async::Future<void> remembered = rememberSignedAt(verified->signedAt).future();
    co_await remembered;
    co_return SignedManifest{.manifest = *manifest, .source = where.sourceOf(candidate), .signedAt = verified->signedAt};
  }
  // A refusal says more than a dead address, so it is reported first: one unreachable candidate
  // and one outdated manifest end as "replayed", not as a network failure.
  if (metBad) fail(UpdateFailureKind::integrity, "signature");
  if (metReplay) fail(UpdateFailureKind::integrity, "replayed");
  fail(UpdateFailureKind::network, "manifest_unreachable");
}

toolkit::async::Future<std::string> UpdateDownloader::sha256Of(std::string path) const {
  // The path is copied into the job, which may run after this call has returned.
  return _workers->run([path] { return digestOfFile(path); });
}

toolkit::async::Task<bool> UpdateDownloader::matches(std::string path, std::int64_t bytes, std::string sha256) const {
  // The cheap length test spares hashing a file that cannot match. The digest comparison below is
  // exact, so the expected value must be in lower case, as the manifest parser leaves it.
  if (lengthOf(path) != bytes) co_return false;
  try {
    const toolkit::async::Future<std::string> digested = sha256Of(path);
    const std::string digest = co_await digested;
    co_return digest == sha256;
  } catch (const std::exception&) {
    co_return false;
  }
}

toolkit::async::Task<std::string> UpdateDownloader::download(ReleaseFile file, UpdateCancel cancel, Progress progress,
                                                             bool preferMirror) const {
  const fs::path folder(_context.folder());
  std::error_code made;
  fs::create_directories(folder, made);
  if (made || !fs::is_directory(folder)) fail(UpdateFailureKind::disk, "mkdir");
  const fs::path finalPath = folder / fileNameFor(file);
  const fs::path partPath = fs::path(finalPath.string() + ".part");

  // A finished file from an earlier run is hashed again and reused without a request. One of the
  // right length but the wrong content is deleted; one of another length stays until the rename
  // replaces it.
  if (lengthOf(finalPath) == file.bytes) {
    const toolkit::async::Future<bool> kept = matches(finalPath.string(), file.bytes, file.sha256).future();
    if (co_await kept) {
      if (progress) progress(file.bytes, file.bytes);
      co_return finalPath.string();
    }
    removeQuietly(finalPath);
  }

  const UpdateEndpoints where = endpoints();
  std::optional<UpdateFailure> last;
  for (const std::string& candidate : where.candidates(file.urls(), preferMirror)) {
    if (cancel.cancelled()) break;
    // Measured anew for each candidate, so bytes left by a failed one are not fetched twice. For a
    // file of 1000 bytes, a part of 400 resumes at 400, while a part of 1000 is deleted and starts
    // at 0, because the transport refuses an offset that reaches the total.
    std::int64_t offset = std::max<std::int64_t>(lengthOf(partPath), 0);
    if (offset >= file.bytes) {
      removeQuietly(partPath);
      offset = 0;
    }
    std::exception_ptr transferFailure;
    bool tooLong = false;
    try {
      const std::int64_t total = file.bytes;
      const std::function<void(std::int64_t)> onProgress = [progress, total](std::int64_t received) {
        if (progress) progress(received, total);
      };
      const toolkit::async::Future<void> transferred =
          _context.transport->download(candidate, partPath.string(), cancel, offset, total, onProgress).future();
      co_await transferred;
    } catch (const UpdateFileError&) {
      // Thrown from inside a handler, this leaves the whole try; the catch-all below does not see
      // it.
      fail(UpdateFailureKind::disk, "write");
    } catch (const UpdateOversizeError& e) {
      log::warning("update", "installer at " + candidate + " is not the signed size: " + e.what());
      tooLong = true;
    } catch (...) {
      transferFailure = std::current_exception();
    }
    if (tooLong) {
      // What the longer answer left is not the signed file's start either.
      removeQuietly(partPath);
      last = UpdateFailure{.kind = UpdateFailureKind::integrity, .reason = "size"};
      continue;
    }
    if (transferFailure) {
      // A cancel ends the walk instead of trying the next address. For a plain network failure the
      // part file stays, and the next candidate continues it.
      if (cancel.cancelled() || cancelledTransfer(transferFailure)) break;
      last = UpdateFailure{.kind = UpdateFailureKind::network, .reason = "download"};
      continue;
    }
    const std::int64_t length = lengthOf(partPath);
    if (length != file.bytes) {
      // A body can end early without an error. The short part is kept for the next candidate to
      // extend; only one that is too long is deleted.
      if (length > file.bytes) removeQuietly(partPath);
      last = UpdateFailure{.kind = UpdateFailureKind::integrity, .reason = "size"};
      continue;
    }
    std::string digest;
    // A read failure is swallowed on purpose: digest then keeps its initial value, which is not 64
    // digits long, and the mismatch branch below handles it.
    try {
      const toolkit::async::Future<std::string> digested = sha256Of(partPath.string());
      digest = co_await digested;
    } catch (const std::exception&) {
    }
    if (digest == file.sha256) {
      std::error_code moved;
      fs::rename(partPath, finalPath, moved);
      if (moved) fail(UpdateFailureKind::disk, "rename");
      co_return finalPath.string();
    }
    // Unlike a short part, wrong content must go, or the next candidate would build on it.
    removeQuietly(partPath);
    last = UpdateFailure{.kind = UpdateFailureKind::integrity, .reason = "sha256"};
  }
  if (cancel.cancelled()) fail(UpdateFailureKind::network, "cancelled");
  throw UpdateFailureError(last.value_or(UpdateFailure{.kind = UpdateFailureKind::network, .reason = "download"}));
}

// The name to keep is compared with bare file names, so pass what fileNameFor returns, not the
// path from download. Subfolders are removed with their contents.
void UpdateDownloader::prune(std::optional<std::string> keep) const {
  std::error_code error;
  const fs::path folder(_context.folder());
  if (!fs::is_directory(folder, error)) return;
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (keep && (name == *keep || name == *keep + ".part")) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace korvel::app
