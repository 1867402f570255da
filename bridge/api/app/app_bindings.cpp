// The app's small services as API functions: diagnostic lines, install facts, the time zone, free space, picked
// files, JPEG snapshots, device keys, and the VNC password store, which this platform does not have.
#include "api/app/app_objects.h"
#include "api_bodies.h"
#include "session/codes/own_device.h"
#include "snapshot/jpeg_snapshot.h"
#include "system/picked_file.h"
#include "system/time_zone.h"
#include "varno/platform/disk_space.h"
#include "wire/debug_log.h"

namespace varno::api {

void ask_note(std::string note) { wire::note_own_ask(note); }

void set_install_facts(std::string install_id, bool new_install, std::string install_source) {
  app_objects().install_facts.set(std::move(install_id), new_install, std::move(install_source));
}

// The desktop has no system-wide setting for it; each toolkit scrolls three lines a notch.
std::uint32_t wheel_lines_per_notch() { return 3; }

std::string device_time_zone() { return system::device_time_zone(); }

std::optional<std::uint64_t> free_space(std::string path) { return platform::free_bytes_for_user(path); }

std::optional<std::vector<std::uint8_t>> read_picked_file(PickedFile file, std::uint64_t max_bytes) {
  return system::read_picked_file({std::move(file.name), std::move(file.path), file.descriptor}, max_bytes);
}

std::optional<std::vector<std::uint8_t>> encode_jpeg(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                     std::uint32_t height, std::uint32_t max_bytes) {
  return snapshot::encode_jpeg(rgba, width, height, max_bytes);
}

// The key code fails only with a protocol error (no randomness, a key that is not 32 bytes), which a share
// reports as unexpected.
std::expected<DeviceKey, ShareFailure> new_device_key() {
  auto key = session::own_device::new_key();
  if (!key) return std::unexpected(ShareFailure::unexpected);
  return DeviceKey{wire::Bytes(key->private_key.bytes.begin(), key->private_key.bytes.end()),
                   wire::Bytes(key->public_key.begin(), key->public_key.end())};
}

std::expected<std::vector<std::uint8_t>, ShareFailure> device_public_key(std::vector<std::uint8_t> private_key) {
  auto key = session::own_device::public_key(private_key);
  if (!key) return std::unexpected(ShareFailure::unexpected);
  return wire::Bytes(key->begin(), key->end());
}

bool can_remember_vnc_password() { return false; }
std::optional<std::string> saved_vnc_password(std::string) { return std::nullopt; }
void forget_vnc_password(std::string) {}
bool remember_vnc_password(std::string, std::string) { return false; }

}  // namespace varno::api
