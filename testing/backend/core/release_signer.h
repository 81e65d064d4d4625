#pragma once

// ReleaseSigner: a release key made for a run and detached signatures with it, through
// librnp, so that tests and the test backend sign manifests as the release build signs
// them, with a key whose private half lives only in the process's memory.
//
//   const ReleaseSigner& signer = ReleaseSigner::shared();     // RSA-3072, made once per run
//   std::string asc = signer.sign(manifestBytes, /*createdAt=*/1767225600);
//   signer.publicKey();                                         // armoured, for UpdateEndpoints

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel::testing::backend {

class ReleaseSigner {
 public:
  explicit ReleaseSigner(std::uint32_t bits = 3072, const char* algorithm = "RSA") {
    check(rnp_ffi_create(&_ffi, "GPG", "GPG"), "ffi");
    rnp_op_generate_t op = nullptr;
    check(rnp_op_generate_create(&op, _ffi, algorithm), "generate");
    if (std::string_view(algorithm) == "RSA") check(rnp_op_generate_set_bits(op, bits), "bits");
    check(rnp_op_generate_set_userid(op, "KorvelVPN test release key"), "userid");
    check(rnp_op_generate_add_usage(op, "sign"), "usage");
    check(rnp_op_generate_execute(op), "execute");
    check(rnp_op_generate_get_key(op, &_key), "key");
    rnp_op_generate_destroy(op);
    rnp_output_t out = nullptr;
    check(rnp_output_to_memory(&out, 0), "output");
    check(rnp_key_export(_key, out, RNP_KEY_EXPORT_ARMORED | RNP_KEY_EXPORT_PUBLIC), "export");
    _publicKey = taken(out);
  }
  ~ReleaseSigner() {
    rnp_key_handle_destroy(_key);
    rnp_ffi_destroy(_ffi);
  }
  ReleaseSigner(const ReleaseSigner&) = delete;
  ReleaseSigner& operator=(const ReleaseSigner&) = delete;

  static const ReleaseSigner& shared() {
    static auto* signer = new ReleaseSigner();
    return *signer;
  }

  const std::string& publicKey() const { return _publicKey; }
  // When the key was made (seconds since the Unix epoch): a signature may not be older, nor
  // lie in the future.
  std::uint32_t createdAt() const {
    std::uint32_t created = 0;
    check(rnp_key_get_creation(_key, &created), "creation");
    return created;
  }

  // An armoured detached signature of the bytes, made at `createdAt` (seconds since the Unix
  // epoch; 0: now).
  std::string sign(std::string_view bytes, std::uint32_t createdAt = 0, const char* hash = "SHA256",
                   bool armoured = true) const {
    rnp_input_t input = nullptr;
    check(rnp_input_from_memory(&input, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true),
          "input");
    rnp_output_t out = nullptr;
    check(rnp_output_to_memory(&out, 0), "output");
    rnp_op_sign_t op = nullptr;
    check(rnp_op_sign_detached_create(&op, _ffi, input, out), "sign");
    check(rnp_op_sign_add_signature(op, _key, nullptr), "signer");
    check(rnp_op_sign_set_armor(op, armoured), "armour");
    check(rnp_op_sign_set_hash(op, hash), "hash");
    if (createdAt != 0) check(rnp_op_sign_set_creation_time(op, createdAt), "time");
    check(rnp_op_sign_execute(op), "execute");
    rnp_op_sign_destroy(op);
    rnp_input_destroy(input);
    return taken(out);
  }

 private:
  static void check(rnp_result_t result, const char* what) {
    if (result != RNP_SUCCESS) throw std::runtime_error(std::string("librnp ") + what + " failed");
  }
  static std::string taken(rnp_output_t out) {
    std::uint8_t* buffer = nullptr;
    std::size_t length = 0;
    check(rnp_output_memory_get_buf(out, &buffer, &length, false), "buffer");
    std::string text(reinterpret_cast<const char*>(buffer), length);
    rnp_output_destroy(out);
    return text;
  }

  rnp_ffi_t _ffi = nullptr;
  rnp_key_handle_t _key = nullptr;
  std::string _publicKey;
};

}  // namespace korvel::testing::backend
