// The signed-in account's secret, kept in the user's secret file "account.dat".
#include "api_bodies.h"
#include "secrets/secret_files.h"

namespace varno::api {
namespace {

constexpr std::string_view account_file = "account.dat";

}  // namespace

bool account_secret_available() { return true; }

std::optional<std::string> account_secret_read() {
  const auto place = secrets::default_secret_place();
  if (!place) return std::nullopt;
  return secrets::read_secret_file(*place, account_file);
}

bool account_secret_write(std::string secret) {
  const auto place = secrets::default_secret_place();
  return place && secrets::write_secret_file(*place, account_file, secret);
}

void account_secret_delete() {
  if (const auto place = secrets::default_secret_place()) secrets::delete_secret_file(*place, account_file);
}

}  // namespace varno::api
