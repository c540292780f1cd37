// minisign signatures, as the update packages carry them: Ed25519 over the
// BLAKE2b-512 hash of the file (the prehashed form, algorithm "ED"), with
// a second Ed25519 signature over the first and the trusted comment, so
// that neither the file nor the comment can change unnoticed. Checked with
// OpenSSL; the older form that signs the file itself ("Ed") is refused.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "orvel_base/result.h"

namespace orvel_update::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key from any of: the key line itself (Base64 of 42 bytes),
// the text of a `.pub` file (a comment line, then the key line), or the
// Base64 text of such a file (how the build is given it). Fails with a
// sentence.
orvel_base::Result<PublicKey> read_public_key(const std::string& text);

// Checks `signature` (the text of a `.minisig` file, or the Base64 text of
// one) against the file at `path`, read in pieces. Fails with a sentence
// naming what did not match; success means the file is exactly what the
// key's owner signed.
orvel_base::Status verify_file(const PublicKey& key, const std::string& signature,
                               const std::filesystem::path& path);

}  // namespace orvel_update::minisign
