#include "lib/ssh/public_key_openssl.h"
#include "lib/crypto/openssl_lifetime.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace korvel::ssh {

namespace {

struct FreeBn {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, FreeBn>;

struct FreeMdCtx {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct FreePkeyCtx {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct FreeParamBld {
  void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct FreeParams {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct FreeEcdsaSig {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};

BnPtr toBn(ByteView magnitude) {
  return BnPtr(BN_bin2bn(magnitude.data(), static_cast<int>(magnitude.size()), nullptr));
}

Bytes fromBn(const BIGNUM* bn) {
  Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, out.data());
  return out;
}

EvpPkeyPtr fromParams(const char* type, OSSL_PARAM* params) {
  crypto::keepOpenSslUntilProcessEnd();
  std::unique_ptr<EVP_PKEY_CTX, FreePkeyCtx> ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    return nullptr;
  }
  return EvpPkeyPtr(key);
}

}  // namespace

void FreeEvpPkey::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

EvpPkeyPtr rsaPublicKey(const RsaPublicNumbers& numbers) {
  BnPtr n = toBn(numbers.n);
  BnPtr e = toBn(numbers.e);
  std::unique_ptr<OSSL_PARAM_BLD, FreeParamBld> bld(OSSL_PARAM_BLD_new());
  if (!n || !e || !bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, FreeParams> params(OSSL_PARAM_BLD_to_param(bld.get()));
  if (!params) return nullptr;
  return fromParams("RSA", params.get());
}

EvpPkeyPtr ecdsaP256PublicKey(ByteView uncompressedPoint) {
  if (uncompressedPoint.size() != 65 || uncompressedPoint[0] != 0x04) return nullptr;
  // The point is checked against the curve here: OpenSSL decodes it into a point object,
  // which refuses coordinates off the curve.
  std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1),
                                                            &EC_GROUP_free);
  std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)> point(group ? EC_POINT_new(group.get()) : nullptr,
                                                            &EC_POINT_free);
  if (!point || EC_POINT_oct2point(group.get(), point.get(), uncompressedPoint.data(), uncompressedPoint.size(),
                                   nullptr) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM_BLD, FreeParamBld> bld(OSSL_PARAM_BLD_new());
  if (!bld || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, uncompressedPoint.data(),
                                       uncompressedPoint.size()) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, FreeParams> params(OSSL_PARAM_BLD_to_param(bld.get()));
  if (!params) return nullptr;
  return fromParams("EC", params.get());
}

bool verifyDigestSignature(evp_pkey_st* key, const evp_md_st* md, ByteView data, ByteView signature) {
  std::unique_ptr<EVP_MD_CTX, FreeMdCtx> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key) != 1) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
}

std::optional<Bytes> signDigest(evp_pkey_st* key, const evp_md_st* md, ByteView data) {
  std::unique_ptr<EVP_MD_CTX, FreeMdCtx> ctx(EVP_MD_CTX_new());
  std::size_t size = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, data.data(), data.size()) != 1) {
    return std::nullopt;
  }
  Bytes out(size);
  if (EVP_DigestSign(ctx.get(), out.data(), &size, data.data(), data.size()) != 1) return std::nullopt;
  out.resize(size);
  return out;
}

Bytes ecdsaSignatureToDer(ByteView r, ByteView s) {
  std::unique_ptr<ECDSA_SIG, FreeEcdsaSig> sig(ECDSA_SIG_new());
  BnPtr rBn = toBn(r);
  BnPtr sBn = toBn(s);
  if (!sig || !rBn || !sBn || ECDSA_SIG_set0(sig.get(), rBn.get(), sBn.get()) != 1) return {};
  rBn.release();
  sBn.release();
  const int size = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (size <= 0) return {};
  Bytes der(static_cast<std::size_t>(size));
  unsigned char* out = der.data();
  i2d_ECDSA_SIG(sig.get(), &out);
  return der;
}

bool ecdsaSignatureFromDer(ByteView der, Bytes& r, Bytes& s) {
  const unsigned char* in = der.data();
  std::unique_ptr<ECDSA_SIG, FreeEcdsaSig> sig(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der.size())));
  if (!sig) return false;
  r = fromBn(ECDSA_SIG_get0_r(sig.get()));
  s = fromBn(ECDSA_SIG_get0_s(sig.get()));
  return true;
}

std::optional<RsaPublicNumbers> rsaPublicNumbers(evp_pkey_st* key) {
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
      EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
    BN_free(n);
    BN_free(e);
    return std::nullopt;
  }
  BnPtr nOwned(n);
  BnPtr eOwned(e);
  return RsaPublicNumbers{fromBn(e), fromBn(n)};
}

std::optional<Bytes> ecdsaP256PublicPoint(evp_pkey_st* key) {
  Bytes point(65);
  std::size_t size = 0;
  if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &size) != 1 ||
      size != 65 || point[0] != 0x04) {
    return std::nullopt;
  }
  return point;
}

}  // namespace korvel::ssh
