#include "unattended/password_hash.h"

#include <argon2.h>

#include "wire/fail_fast.h"
#include "wire/secure_random.h"

namespace varno::unattended {
namespace {

constexpr std::uint32_t passes = 3;
constexpr std::uint32_t memory_kib = 65536;
constexpr std::uint32_t lanes = 1;
constexpr std::size_t output_bytes = 32;

}  // namespace

PasswordSalt new_password_salt() {
  PasswordSalt salt{};
  if (!wire::secure_random(salt)) wire::fail_fast("the system's random generator failed");
  return salt;
}

std::optional<std::string> hash_password(std::string_view password, const PasswordSalt& salt) {
  std::string encoded(argon2_encodedlen(passes, memory_kib, lanes, salt.size(), output_bytes, Argon2_id), '\0');
  if (argon2id_hash_encoded(passes, memory_kib, lanes, password.data(), password.size(), salt.data(), salt.size(),
                            output_bytes, encoded.data(), encoded.size()) != ARGON2_OK) {
    return std::nullopt;
  }
  encoded.resize(encoded.find('\0'));
  return encoded;
}

bool password_matches(std::string_view password, const std::string& phc) {
  // The library reads the variant from the string but still wants to be told it; the prefix says which.
  argon2_type type;
  if (phc.starts_with("$argon2id$")) type = Argon2_id;
  else if (phc.starts_with("$argon2i$")) type = Argon2_i;
  else if (phc.starts_with("$argon2d$")) type = Argon2_d;
  else return false;
  return argon2_verify(phc.c_str(), password.data(), password.size(), type) == ARGON2_OK;
}

}  // namespace varno::unattended
