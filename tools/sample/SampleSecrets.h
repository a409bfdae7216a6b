#pragma once

#include <QString>

namespace qv::sample {

// Letters and digits drawn from the system's cryptographic source.
QString randomText(int length);

// The Ed25519 key that signs update files: loaded from its PEM file, or made and written there owner-only
// when the file does not exist. Returns the public key as lower-case hex. Throws qv::Error.
QString loadOrCreateSigningKey(const QString &pemPath);

} // namespace qv::sample
