#pragma once
// Signatures of stored program and package files. A stored version carries an Ed25519 signature
// over a short text that names the module, its version, its size and the SHA-256 of the inflated
// file; the program verifies it with the public key built into it before the file replaces
// anything. The private half never enters the program: the administrator names a key file when
// storing versions.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace oxa::OXA_ModuleSignature {

// The text that is signed: kind ("app" or "pkg"), id, the file name it is written under, version,
// size and hash, one a line, so that a signature made for one module, version or file cannot be
// used for another (the id is the name in upper case, which alone would let a stored row write the
// signed file under another spelling of its name).
QByteArray SignedText(const QString& kind, const QString& id, const QString& fileName, qint64 version, qint64 bytes,
                      const QByteArray& sha256);

// Signs with a private key in PEM form; a key that cannot be read raises an error.
QByteArray Sign(const QByteArray& privateKeyPem, const QByteArray& message);
// True only when the signature was made over the message by the private half of the key.
bool Verify(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature);
// The public half of a private key in PEM form; raises an error when the key cannot be read.
QByteArray PublicKeyOf(const QByteArray& privateKeyPem);

// The public key this program was built with.
QByteArray BuiltInPublicKey();

// SHA-256, fed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(const char* data, qint64 size);
  QByteArray Result();  // 32 bytes; ends the hash

 private:
  void* m_ctx;
};

}  // namespace oxa::OXA_ModuleSignature
