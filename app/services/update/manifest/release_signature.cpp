/*
 * Loads the trusted key into a new librnp ring, counts its primary keys, runs the detached
 * verification over two memory inputs and then judges the single signature that comes out. The
 * handles the caller must release go straight into a unique_ptr with the matching destroy
 * function, so an early return at any point frees what was made so far. A step that fails ends in
 * nullopt; only a key that does not load or a wrong key count is also logged. The ring is local to
 * one call of verify, so nothing carries over to the next.
 */
#include "app/services/update/manifest/release_signature.h"

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <array>
#include <memory>
#include <string>

#include "lib/log/log.h"

namespace korvel::app {

namespace {

// The deleters here are not called for a null pointer, since unique_ptr skips them then.
struct FfiFree {
  void operator()(rnp_ffi_st* p) const { rnp_ffi_destroy(p); }
};
struct InputFree {
  void operator()(rnp_input_st* p) const { rnp_input_destroy(p); }
};
struct VerifyFree {
  void operator()(rnp_op_verify_st* p) const { rnp_op_verify_destroy(p); }
};
struct KeyFree {
  void operator()(rnp_key_handle_st* p) const { rnp_key_handle_destroy(p); }
};
struct SignatureFree {
  void operator()(rnp_signature_handle_st* p) const { rnp_signature_handle_destroy(p); }
};
struct IteratorFree {
  void operator()(rnp_identifier_iterator_st* p) const { rnp_identifier_iterator_destroy(p); }
};
using Ffi = std::unique_ptr<rnp_ffi_st, FfiFree>;
using Input = std::unique_ptr<rnp_input_st, InputFree>;

// A text librnp hands out, copied and freed.
std::string taken(char* text) {
  // The copy must come before the free. A null text becomes an empty string, which matches none of
  // the names judge compares with and is refused there.
  std::string out = text != nullptr ? std::string(text) : std::string();
  rnp_buffer_destroy(text);
  return out;
}

Input memoryInput(std::string_view bytes) {
  rnp_input_t input = nullptr;
  // The false tells librnp not to copy: the input reads the caller's bytes in place, so they must
  // outlive it.
  if (rnp_input_from_memory(&input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false) !=
      RNP_SUCCESS) {
    return nullptr;
  }
  return Input(input);
}

// The primary keys in the ring (subkeys belong to their primary and do not count); none
// when the ring cannot be walked.
std::optional<std::size_t> primaryKeyCount(rnp_ffi_t ffi) {
  rnp_identifier_iterator_t raw = nullptr;
  if (rnp_identifier_iterator_create(ffi, &raw, "fingerprint") != RNP_SUCCESS) return std::nullopt;
  std::unique_ptr<rnp_identifier_iterator_st, IteratorFree> it(raw);
  std::size_t primaries = 0;
  for (;;) {
    const char* fingerprint = nullptr;
    // The end of the walk is a success with a null fingerprint. An error midway gives nullopt and
    // not the count so far, which might happen to be 1.
    if (rnp_identifier_iterator_next(raw, &fingerprint) != RNP_SUCCESS) return std::nullopt;
    if (fingerprint == nullptr) return primaries;
    rnp_key_handle_t keyRaw = nullptr;
    if (rnp_locate_key(ffi, "fingerprint", fingerprint, &keyRaw) != RNP_SUCCESS || keyRaw == nullptr) {
      return std::nullopt;
    }
    std::unique_ptr<rnp_key_handle_st, KeyFree> key(keyRaw);
    bool primary = false;
    if (rnp_key_is_primary(keyRaw, &primary) != RNP_SUCCESS) return std::nullopt;
    // A primary key with two subkeys takes three rounds and adds 1.
    if (primary) ++primaries;
  }
}

bool acceptedHash(const std::string& hash) { return hash == "SHA256" || hash == "SHA384" || hash == "SHA512"; }

// The one signature's checks beyond its validity: type, algorithms and key.
std::optional<ReleaseSignature::Verified> judge(rnp_op_verify_signature_t verified) {
  if (rnp_op_verify_signature_get_status(verified) != RNP_SUCCESS) return std::nullopt;
  rnp_signature_handle_t raw = nullptr;
  if (rnp_op_verify_signature_get_handle(verified, &raw) != RNP_SUCCESS) return std::nullopt;
  std::unique_ptr<rnp_signature_handle_st, SignatureFree> signature(raw);
  char* type = nullptr;
  char* alg = nullptr;
  char* hash = nullptr;
  std::uint32_t created = 0;
  // The getter runs first and || stops on its failure, so taken only sees a text that was handed
  // out and frees it once.
  if (rnp_signature_get_type(raw, &type) != RNP_SUCCESS || taken(type) != "binary") return std::nullopt;
  if (rnp_signature_get_alg(raw, &alg) != RNP_SUCCESS || taken(alg) != "RSA") return std::nullopt;
  if (rnp_signature_get_hash_alg(raw, &hash) != RNP_SUCCESS || !acceptedHash(taken(hash))) return std::nullopt;
  if (rnp_signature_get_creation(raw, &created) != RNP_SUCCESS) return std::nullopt;
  rnp_key_handle_t keyRaw = nullptr;
  if (rnp_op_verify_signature_get_key(verified, &keyRaw) != RNP_SUCCESS || keyRaw == nullptr) return std::nullopt;
  std::unique_ptr<rnp_key_handle_st, KeyFree> key(keyRaw);
  char* keyAlg = nullptr;
  std::uint32_t bits = 0;
  if (rnp_key_get_alg(keyRaw, &keyAlg) != RNP_SUCCESS || taken(keyAlg) != "RSA") return std::nullopt;
  // The limit is inclusive: 3072 bits pass, 2048 do not.
  if (rnp_key_get_bits(keyRaw, &bits) != RNP_SUCCESS || bits < ReleaseSignature::kMinRsaBits) return std::nullopt;
  return ReleaseSignature::Verified{.signedAt = created};
}

}  // namespace

std::optional<ReleaseSignature::Verified> ReleaseSignature::verify(std::string_view manifest, std::string_view signature,
                                                                   std::string_view trustedPublicKey) {
  // The size limits are inclusive too: a manifest of 1048576 bytes goes on, one byte more ends
  // here, before librnp is called.
  if (manifest.size() > kMaxManifestBytes || signature.empty() || signature.size() > kMaxSignatureBytes ||
      trustedPublicKey.empty() || trustedPublicKey.size() > kMaxPublicKeyBytes) {
    return std::nullopt;
  }
  rnp_ffi_t rawFfi = nullptr;
  if (rnp_ffi_create(&rawFfi, "GPG", "GPG") != RNP_SUCCESS) return std::nullopt;
  // Declared first and so destroyed last, after the inputs and the operation that work with this
  // ring.
  Ffi ffi(rawFfi);
  // One key in the ring: a signature by anything else finds no key and does not verify. A
  // key text that holds more keys (in one armoured block or in several) trusts none of them.
  Input keyInput = memoryInput(trustedPublicKey);
  if (!keyInput || rnp_import_keys(rawFfi, keyInput.get(), RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr) != RNP_SUCCESS) {
    log::warning("update", "the trusted release key does not load");
    return std::nullopt;
  }
  const std::optional<std::size_t> primaries = primaryKeyCount(rawFfi);
  // One comparison covers both cases: nullopt differs from 1 just as 0 or 2 does.
  if (primaries != std::size_t{1}) {
    log::warning("update", "the trusted release key text holds " +
                               (primaries ? std::to_string(*primaries) : std::string("an unknown number of")) +
                               " keys instead of one; no manifest is accepted");
    return std::nullopt;
  }
  Input data = memoryInput(manifest);
  Input sig = memoryInput(signature);
  if (!data || !sig) return std::nullopt;
  rnp_op_verify_t rawOp = nullptr;
  if (rnp_op_verify_detached_create(&rawOp, rawFfi, data.get(), sig.get()) != RNP_SUCCESS) return std::nullopt;
  std::unique_ptr<rnp_op_verify_st, VerifyFree> op(rawOp);
  if (rnp_op_verify_execute(rawOp) != RNP_SUCCESS) return std::nullopt;
  std::size_t count = 0;
  // Two signatures are refused even when both are valid, so judge has no choice to make between
  // them.
  if (rnp_op_verify_get_signature_count(rawOp, &count) != RNP_SUCCESS || count != 1) return std::nullopt;
  // Borrowed from the operation and not freed here; it is usable while op lives, and judge returns
  // a plain value.
  rnp_op_verify_signature_t only = nullptr;
  if (rnp_op_verify_get_signature_at(rawOp, 0, &only) != RNP_SUCCESS) return std::nullopt;
  return judge(only);
}

}  // namespace korvel::app
