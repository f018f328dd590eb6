/*
 * Signs and checks messages with Ed25519 keys and computes SHA-256 digests, all through OpenSSL.
 * SignedText builds bytes that Sign and Verify can take as their message, and its hash argument is
 * the raw digest as Sha256::Result returns it. Signing and key export raise an Exception on
 * failure, whereas Verify answers false. Keys and contexts live for one call; only a Sha256 object
 * carries state from call to call.
 */
#include "OXA_ModuleSignature.h"

#include "Exception.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace oxa::OXA_ModuleSignature {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct MdFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The memory BIO reads pem in place without copying it, so pem must outlive the BIO, as it does
// within this call.
Key readKey(const QByteArray& pem, bool privateKey) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  if (!bio) return {};
  Key key(privateKey ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                     : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  // An RSA key, say, parses well but is dropped here, so callers need only test for null.
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
  return key;
}

}  // namespace

QByteArray SignedText(const QString& kind, const QString& id, const QString& fileName, qint64 version, qint64 bytes,
                      const QByteArray& sha256) {
  // Existing signatures depend on every byte: version 3 and size 1024 give "3\n1024\n", and the
  // hash follows in lower-case hex.
  return QByteArrayLiteral("OXA-MODUL\n") + kind.toUtf8() + '\n' + id.toUtf8() + '\n' + fileName.toUtf8() + '\n' +
         QByteArray::number(version) + '\n' + QByteArray::number(bytes) + '\n' + sha256.toHex() + '\n';
}

QByteArray Sign(const QByteArray& privateKeyPem, const QByteArray& message) {
  const Key key = readKey(privateKeyPem, true);
  if (!key) throw Exception(QStringLiteral("Klarer ikke å lese den private nøkkelen (Ed25519, PEM)"));
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  size_t length = 0;
  // Ed25519 hashes internally, so no digest is named and the message goes in whole. The null
  // output buffer makes this first call only report the signature length, 64 bytes.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(message.constData()),
                     size_t(message.size())) != 1)
    throw Exception(QStringLiteral("Klarer ikke å signere modulen"));
  QByteArray signature(qsizetype(length), '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1)
    throw Exception(QStringLiteral("Klarer ikke å signere modulen"));
  signature.resize(qsizetype(length));
  return signature;
}

bool Verify(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature) {
  const Key key = readKey(publicKeyPem, false);
  if (!key || signature.isEmpty()) return false;
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // A mismatch gives 0 and some errors a negative number, so only exactly 1 may count as valid.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                          size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                          size_t(message.size())) == 1;
}

QByteArray PublicKeyOf(const QByteArray& privateKeyPem) {
  const Key key = readKey(privateKeyPem, true);
  if (!key) throw Exception(QStringLiteral("Klarer ikke å lese den private nøkkelen (Ed25519, PEM)"));
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1)
    throw Exception(QStringLiteral("Klarer ikke å lese den private nøkkelen (Ed25519, PEM)"));
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The data pointer belongs to the BIO; this constructor copies the bytes before the BIO is
  // freed.
  return QByteArray(data, qsizetype(size));
}

Sha256::Sha256() : m_ctx(EVP_MD_CTX_new()) {
  if (!m_ctx || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_ctx), EVP_sha256(), nullptr) != 1)
    throw Exception(QStringLiteral("SHA-256 er ikke tilgjengelig"));
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx)); }

void Sha256::Add(const char* data, qint64 size) {
  if (size > 0) EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_ctx), data, size_t(size));
}

// The buffer has room for OpenSSL's largest digest and is cut to the 32 bytes written. Nothing
// restarts the context afterwards, so one object serves one hash.
QByteArray Sha256::Result() {
  QByteArray digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_ctx), reinterpret_cast<unsigned char*>(digest.data()), &length);
  digest.resize(int(length));
  return digest;
}

}  // namespace oxa::OXA_ModuleSignature
