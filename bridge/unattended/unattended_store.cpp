#include "unattended/unattended_store.h"

#include <algorithm>
#include <limits>

#include "access-token/access_token.h"
#include "access-token/staff_proof.h"
#include "unattended/password_hash.h"
#include "wire/trim.h"

namespace varno::unattended {
namespace {

constexpr std::size_t longest_checked_password = 256;
constexpr std::uint32_t attempts_before_lock = 5;
constexpr std::uint64_t first_lock_seconds = 60;
constexpr std::uint32_t longest_lock_seconds = 3600;

// No lock below five wrong attempts in a row; then 60 s, doubled for each attempt beyond the fifth, at most an hour.
std::uint32_t lock_seconds(std::uint32_t failed_attempts) {
  if (failed_attempts < attempts_before_lock) return 0;
  const std::uint32_t doublings = std::min<std::uint32_t>(failed_attempts - attempts_before_lock, 16);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(first_lock_seconds << doublings, longest_lock_seconds));
}

class UserSecretFiles final : public StoreFiles {
 public:
  explicit UserSecretFiles(std::optional<secrets::SecretPlace> place) : place_(std::move(place)) {}

  std::optional<std::string> read(std::string_view name) override {
    const auto place = where();
    return place ? secrets::read_secret_file(*place, name) : std::nullopt;
  }
  bool write(std::string_view name, std::string_view text) override {
    const auto place = where();
    return place && secrets::write_secret_file(*place, name, text);
  }
  void remove(std::string_view name) override {
    if (const auto place = where()) secrets::delete_secret_file(*place, name);
  }

 private:
  std::optional<secrets::SecretPlace> where() const { return place_ ? place_ : secrets::default_secret_place(); }

  std::optional<secrets::SecretPlace> place_;
};

}  // namespace

std::unique_ptr<StoreFiles> user_secret_files(std::optional<secrets::SecretPlace> place) {
  return std::make_unique<UserSecretFiles>(std::move(place));
}

UnattendedStore::UnattendedStore(std::unique_ptr<StoreFiles> files, WallClock clock)
    : files_(std::move(files)), clock_(std::move(clock)) {}

std::uint64_t UnattendedStore::now_seconds() const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::optional<UnattendedSetFailure> UnattendedStore::set(std::string_view password,
                                                         std::span<const std::string> words) {
  if (auto problem = password_problem(password, words)) return problem;
  // The hash is made before the lock is taken: checks wait only for the write.
  const auto hash = hash_password(password, new_password_salt());
  if (!hash) return UnattendedSetFailure::storeFailed;
  std::lock_guard guard(store_lock_);
  if (!files_->write(record_file, record_text({*hash, 0, 0}))) return UnattendedSetFailure::storeFailed;
  return std::nullopt;
}

void UnattendedStore::clear() {
  std::lock_guard guard(store_lock_);
  files_->remove(record_file);
}

UnattendedState UnattendedStore::state() {
  std::lock_guard guard(store_lock_);
  const auto text = files_->read(record_file);
  if (!text) return UnattendedState::off;
  if (parse_record(*text)) return UnattendedState::on;
  return is_outdated_record(*text) ? UnattendedState::outdated : UnattendedState::off;
}

PasswordCheck UnattendedStore::check_password(std::string_view password) {
  std::lock_guard guard(store_lock_);
  const auto text = files_->read(record_file);
  const auto record = text ? parse_record(*text) : std::nullopt;
  if (!record) return {PasswordCheck::Off};
  const std::uint64_t now = now_seconds();
  if (record->locked_until > now) {
    const std::uint64_t left = std::min<std::uint64_t>(record->locked_until - now, longest_lock_seconds);
    return {PasswordCheck::Locked, static_cast<std::uint32_t>(left)};
  }

  // The attempt is stored as a wrong one before the password is looked at: a check cut short, or a store that
  // cannot be written, never lets an attempt go uncounted.
  UnattendedRecord counted = *record;
  if (counted.failed_attempts < std::numeric_limits<std::uint32_t>::max()) ++counted.failed_attempts;
  const std::uint32_t lock = lock_seconds(counted.failed_attempts);
  counted.locked_until = lock == 0 ? 0 : now + lock;
  if (counted != *record && !files_->write(record_file, record_text(counted))) return {PasswordCheck::Off};

  const bool right = password.size() <= longest_checked_password && password_matches(password, record->password_hash);
  if (!right) return lock == 0 ? PasswordCheck{PasswordCheck::Wrong} : PasswordCheck{PasswordCheck::Locked, lock};

  // Right only once the counters are back at 0 in the file.
  const UnattendedRecord open{record->password_hash, 0, 0};
  if (!files_->write(record_file, record_text(open))) return {PasswordCheck::Off};
  return {PasswordCheck::Right};
}

std::expected<std::string, UnlockRefusal> UnattendedStore::check_unlock(std::string_view verifying_key,
                                                                        std::string_view own_token,
                                                                        std::string_view asking_device_id,
                                                                        std::string_view ticket) {
  std::lock_guard guard(tickets_lock_);
  if (!used_) {
    const auto text = files_->read(tickets_file);
    used_ = text ? parse_used_tickets(*text) : UsedTickets{};
  }
  // Tickets and tokens are taken until 300 s after their expiry, for clocks that run apart.
  const std::uint64_t moment = access_token::token_moment(clock_());

  if (wire::trim_unicode_space(verifying_key).empty()) return std::unexpected(UnlockRefusal::NoKey);
  const auto key = access_token::parse_verifying_key(verifying_key);
  if (!key) return std::unexpected(UnlockRefusal::NoKey);
  const auto own = access_token::verify_device_token(*key, own_token, moment);
  if (!own) return std::unexpected(UnlockRefusal::OwnTokenInvalid);
  const auto claims = access_token::verify_ticket(*key, ticket, moment);
  // An id with a line feed could not be found again in the used-tickets file after a restart.
  if (!claims || claims->jti.find('\n') != std::string::npos) return std::unexpected(UnlockRefusal::Invalid);
  if (claims->sub != own->sub || claims->tgt != own->did || claims->did != asking_device_id) {
    return std::unexpected(UnlockRefusal::NotForThis);
  }

  std::erase_if(*used_, [&](const auto& entry) { return entry.second <= moment; });
  if (used_->contains(claims->jti)) return std::unexpected(UnlockRefusal::UsedBefore);
  used_->emplace(claims->jti, claims->exp);
  // A failed write keeps the id refused for this process's life; it is not a reason to refuse this ticket.
  (void)files_->write(tickets_file, used_tickets_text(*used_));
  return claims->jti;
}

UnattendedStore& process_unattended_store() {
  static UnattendedStore store(user_secret_files(), [] { return std::chrono::system_clock::now(); });
  return store;
}

}  // namespace varno::unattended
