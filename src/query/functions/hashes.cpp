/*
 * Turns one simple or xsd:string literal into the lower-case hex digest of its bytes through
 * OpenSSL, and makes random version 4 UUIDs from the function context's generator.
 * call_hash_function sends the two UUID operators, which take no arguments, to random_uuid, and
 * sends every other operator to hash, which picks its algorithm through digest_of. A
 * language-tagged literal, a wrong argument count or a failed digest gives no result.
 */
#include <openssl/evp.h>

#include <array>
#include <memory>

#include "query/functions/families.hpp"
#include "query/functions/literals.hpp"

namespace query::functions {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Each byte gives two characters, high nibble first, so 0x3a appends "3a" and out grows by 2 ×
// size.
void append_hex(std::string& out, const unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kHexDigits[bytes[i] >> 4]);
    out.push_back(kHexDigits[bytes[i] & 0xF]);
  }
}

// Every operator other than the four named cases falls through to SHA-512.
const EVP_MD* digest_of(Operator op) {
  switch (op) {
    case Operator::Md5:
      return EVP_md5();
    case Operator::Sha1:
      return EVP_sha1();
    case Operator::Sha256:
      return EVP_sha256();
    case Operator::Sha384:
      return EVP_sha384();
    default:
      return EVP_sha512();
  }
}

Result hash(Operator op, Arguments args) {
  if (args.size() != 1) return std::nullopt;
  const auto text = plain_string(args[0]);
  if (!text) return std::nullopt;
  // The buffer fits the largest digest, and size receives the length actually written, so hex gets
  // exactly 2 × size characters.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text->data(), text->size(), digest.data(), &size, digest_of(op), nullptr) != 1) {
    return std::nullopt;
  }
  std::string hex;
  hex.reserve(size * 2);
  append_hex(hex, digest.data(), size);
  return rdf::Term::literal(std::move(hex));
}

// A version 4 (random) UUID in its lower-case text form.
std::string random_uuid(std::mt19937_64& random) {
  std::array<unsigned char, 16> bytes{};
  // Two 64-bit draws fill the 16 bytes, and each word is spread low byte first.
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const std::uint64_t word = random();
    for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
  }
  // The high nibble of byte 6 becomes 4 and the top two bits of byte 8 become 10, the version and
  // variant marks of a random UUID.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 hex digits, 36
    // characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    append_hex(text, &bytes[i], 1);
  }
  return text;
}

}  // namespace

Result call_hash_function(Operator op, Arguments args, FunctionContext& context) {
  switch (op) {
    case Operator::Uuid:
      if (!args.empty()) return std::nullopt;
      return rdf::Term::iri("urn:uuid:" + random_uuid(context.random()));
    case Operator::StrUuid:
      if (!args.empty()) return std::nullopt;
      return rdf::Term::literal(random_uuid(context.random()));
    default:
      return hash(op, args);
  }
}

}  // namespace query::functions
