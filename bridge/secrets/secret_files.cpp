#include "secrets/secret_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "transport/unique_fd.h"
#include "varno/platform/xdg_places.h"
#include "wire/secure_random.h"
#include "wire/utf8.h"

namespace varno::secrets {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t key_bytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t tag_bytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Secret files are a few kilobytes; anything much larger is not one of ours.
constexpr off_t largest_file = 1 << 20;

// A key that is wiped when it goes.
struct SecretKey {
  std::array<std::uint8_t, key_bytes> bytes{};
  ~SecretKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// The whole content of a regular file of ours, at most `limit` bytes long.
std::optional<wire::Bytes> read_own_file(const fs::path& path, off_t limit) {
  transport::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat s {};
  if (fd.get() < 0 || ::fstat(fd.get(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_uid != ::geteuid() ||
      s.st_size > limit) {
    return std::nullopt;
  }
  wire::Bytes out(static_cast<std::size_t>(s.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return out;
}

// Creates the folder (and missing parents) for this user alone; an existing folder of ours is narrowed to 0700.
bool make_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder.parent_path(), ec)) {
    if (!make_private_folder(folder.parent_path())) return false;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat s {};
  if (::lstat(folder.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != ::geteuid()) return false;
  return (s.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

// The key of the folder. A key file that others could read, or of the wrong size, is not used.
std::optional<SecretKey> read_key(const SecretPlace& place) {
  const fs::path path = place.folder / key_file_name;
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0 || (s.st_mode & 077) != 0) return std::nullopt;
  auto bytes = read_own_file(path, key_bytes);
  if (!bytes || bytes->size() != key_bytes) return std::nullopt;
  SecretKey key;
  std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
  sodium_memzero(bytes->data(), bytes->size());
  return key;
}

// The folder's key, made when there is none. Two processes that make one at once agree: the key file appears
// whole by a link that only the first one wins, and the other reads the winner's key.
std::optional<SecretKey> read_or_make_key(const SecretPlace& place) {
  if (auto key = read_key(place)) return key;
  const fs::path path = place.folder / key_file_name;
  // A key file that appeared since the first look was made by another writer at the same moment; one that
  // cannot be used is never replaced.
  if (::access(path.c_str(), F_OK) == 0) return read_key(place);
  SecretKey key;
  if (!wire::secure_random(key.bytes)) return std::nullopt;
  auto staged = platform::StagedFile::stage(path, key.bytes, 0600);
  if (!staged) return std::nullopt;
  if (::link(staged->temporary_path().c_str(), path.c_str()) != 0) return errno == EEXIST ? read_key(place) : std::nullopt;
  return key;
}

// The name is bound into the seal, so a file copied over another one's name does not open.
wire::Bytes associated_data(std::string_view name) {
  wire::Bytes ad = {'v', 'a', 'r', 'n', 'o', '-', 's', 'e', 'c', 'r', 'e', 't', '/', '1', 0};
  ad.insert(ad.end(), name.begin(), name.end());
  return ad;
}

bool valid_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name != key_file_name;
}

}  // namespace

std::optional<SecretPlace> default_secret_place() {
  auto data = platform::xdg_data_home();
  if (!data) return std::nullopt;
  return SecretPlace{*data / "VarNo"};
}

std::optional<std::string> read_secret_file(const SecretPlace& place, std::string_view name) {
  if (!valid_name(name) || sodium_init() < 0) return std::nullopt;
  auto sealed = read_own_file(place.folder / name, largest_file);
  if (!sealed || sealed->size() < nonce_bytes + tag_bytes) return std::nullopt;
  auto key = read_key(place);
  if (!key) return std::nullopt;
  const wire::Bytes ad = associated_data(name);
  std::string text(sealed->size() - nonce_bytes - tag_bytes, '\0');
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(text.data()), &length, nullptr, sealed->data() + nonce_bytes,
          sealed->size() - nonce_bytes, ad.data(), ad.size(), sealed->data(), key->bytes.data()) != 0) {
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(length));
  if (!wire::is_utf8(text)) return std::nullopt;
  return text;
}

std::optional<platform::StagedFile> stage_secret_file(const SecretPlace& place, std::string_view name,
                                                      std::string_view text) {
  if (!valid_name(name) || sodium_init() < 0 || text.size() > largest_file / 2) return std::nullopt;
  if (!make_private_folder(place.folder)) return std::nullopt;
  auto key = read_or_make_key(place);
  if (!key) return std::nullopt;
  const wire::Bytes ad = associated_data(name);
  wire::Bytes sealed(nonce_bytes + text.size() + tag_bytes);
  if (!wire::secure_random(std::span(sealed).first(nonce_bytes))) return std::nullopt;
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + nonce_bytes, &length,
                                             reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                             ad.data(), ad.size(), nullptr, sealed.data(), key->bytes.data());
  return platform::StagedFile::stage(place.folder / name, sealed, 0600);
}

bool write_secret_file(const SecretPlace& place, std::string_view name, std::string_view text) {
  auto staged = stage_secret_file(place, name, text);
  return staged && staged->commit();
}

void delete_secret_file(const SecretPlace& place, std::string_view name) {
  if (valid_name(name)) ::unlink((place.folder / name).c_str());
}

}  // namespace varno::secrets
