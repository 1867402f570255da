#pragma once
// The unattended-entry store: the owner's password kept as a salted hash with a count of wrong attempts and a
// growing lock-out, and the unlock tickets already used. One store serves the process (process_unattended_store);
// tests make their own over their own files and clock.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "secrets/secret_files.h"
#include "unattended/password_rules.h"
#include "unattended/unattended_files.h"

namespace varno::unattended {

enum class UnattendedState : std::uint8_t { off = 0, on = 1, outdated = 2 };

// The answer to an entered password.
struct PasswordCheck {
  enum Kind : std::uint8_t { Right, Wrong, Locked, Off };
  Kind kind;
  std::uint32_t locked_seconds = 0;  // Locked only: how long no password is looked at
  bool operator==(const PasswordCheck&) const = default;
};

// Why an unlock ticket was not taken.
enum class UnlockRefusal : std::uint8_t { NoKey = 0, Invalid = 1, OwnTokenInvalid = 2, NotForThis = 3, UsedBefore = 4 };

// Where the store keeps its two files.
class StoreFiles {
 public:
  virtual ~StoreFiles() = default;
  [[nodiscard]] virtual std::optional<std::string> read(std::string_view name) = 0;
  [[nodiscard]] virtual bool write(std::string_view name, std::string_view text) = 0;
  virtual void remove(std::string_view name) = 0;
};

// The user's secret files in `place`, or where the environment says at each call when no place is given.
[[nodiscard]] std::unique_ptr<StoreFiles> user_secret_files(std::optional<secrets::SecretPlace> place = std::nullopt);

using WallClock = std::function<std::chrono::system_clock::time_point()>;

class UnattendedStore {
 public:
  UnattendedStore(std::unique_ptr<StoreFiles> files, WallClock clock);

  // Checks the rules, hashes the password (slow: off the UI thread) and replaces the setting with counters at 0.
  [[nodiscard]] std::optional<UnattendedSetFailure> set(std::string_view password, std::span<const std::string> words);
  // Turns unattended entry off; the used tickets stay.
  void clear();
  [[nodiscard]] UnattendedState state();

  // Checks an entered password (slow: on a blocking pool), counting wrong ones. The attempt is counted in the file
  // before the password is looked at, so no attempt goes uncounted: when that cannot be written the answer is Off.
  [[nodiscard]] PasswordCheck check_password(std::string_view password);

  // Checks an unlock ticket against this device's own token and the asking device, and takes it as used: the
  // ticket's id, or why it was refused.
  [[nodiscard]] std::expected<std::string, UnlockRefusal> check_unlock(std::string_view verifying_key,
                                                                       std::string_view own_token,
                                                                       std::string_view asking_device_id,
                                                                       std::string_view ticket);

 private:
  [[nodiscard]] std::uint64_t now_seconds() const;

  std::unique_ptr<StoreFiles> files_;
  WallClock clock_;
  // Serialises every read and write of the setting; held across a password check so each attempt sees the
  // counters the one before left. Never held together with tickets_lock_.
  std::mutex store_lock_;
  std::mutex tickets_lock_;
  std::optional<UsedTickets> used_;  // read from the file by the first ticket check, then kept
};

// The process's store over the user's secret files and the system clock.
[[nodiscard]] UnattendedStore& process_unattended_store();

}  // namespace varno::unattended
