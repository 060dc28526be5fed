#pragma once

#include <QByteArray>
#include <QString>

// Signed update files. Whatever the main program or the updater downloads in order to run it (the update
// descriptor, the updater program, the updater's update list and the files it names) is trusted only when
// it carries a good Ed25519 signature by the key configured in Orvinta.ini:
//
// - The public key: [product] updatekey = the Base64 of the 32 raw bytes of an Ed25519 public key. Empty by
//   default; without a usable key nothing is fetched and nothing is installed.
// - The signature of a file is a detached file at the file's address with ".sig" appended to its path
//   (query and fragment unchanged): "https://h/update/ov3baseupdate.inf?r=1" is signed by
//   "https://h/update/ov3baseupdate.inf.sig?r=1". It holds the Base64 of the 64-byte Ed25519 signature
//   (RFC 8032, pure Ed25519, no pre-hash, no context) over the signed file's exact bytes as served;
//   blanks and line breaks around the Base64 are ignored, nothing else is.
// - Only https:// addresses are fetched (IsHttpsAddress), for the signed files and their signatures alike.
//
// Signing a file with OpenSSL (key.pem holds the private key):
//     openssl pkeyutl -sign -rawin -inkey key.pem -in ov3baseupdate.inf | base64 -w0 > ov3baseupdate.inf.sig
// and the value of updatekey:
//     openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64

inline constexpr int Ed25519PublicKeyBytes = 32;
inline constexpr int Ed25519SignatureBytes = 64;

// Whether the signature (64 bytes) is a good Ed25519 signature of message by publicKey (32 bytes). False
// for keys or signatures of another length and for every error.
bool VerifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// The 32 key bytes of an updatekey value (Base64, blanks around it ignored); empty when the value is empty,
// not Base64 or not 32 bytes long.
QByteArray DecodeUpdateKey(const QString &base64);

// The 64 signature bytes of a ".sig" file's content; empty when it is not Base64 of exactly 64 bytes.
QByteArray DecodeDetachedSignature(const QByteArray &sigFile);

// Whether the bytes carry a good signature by the key, the signature given as the ".sig" file's content.
bool VerifySignedFile(const QByteArray &publicKey, const QByteArray &bytes, const QByteArray &sigFile);

// The address of the detached signature of the file at url: ".sig" appended to its path, before any query
// or fragment. An address without a path gets "/.sig".
QString DetachedSignatureUrl(const QString &url);

// Whether the address is an https:// address with a host (the scheme in any case).
bool IsHttpsAddress(const QString &url);
