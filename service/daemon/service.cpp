#include "daemon/service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>

#include "daemon/file_stamp.h"
#include "daemon/policy_store.h"
#include "varno/platform/local_pipes.h"

namespace varno::service::inline daemon {
namespace {

namespace fs = std::filesystem;

bool write_new_file(const std::string& path, wire::ByteView bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

std::optional<wire::Bytes> read_file(const std::string& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!in || ec || size > limit) return std::nullopt;
  wire::Bytes out(size);
  if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) return std::nullopt;
  return out;
}

// Reads exactly size bytes, growing the buffer only as they arrive: a size is the client's word, not memory.
std::optional<wire::Bytes> receive(RequestStream& in, std::uint32_t size) {
  wire::Bytes out;
  out.reserve(std::min<std::uint32_t>(size, 1u << 20));
  std::array<std::uint8_t, 8192> chunk{};
  while (out.size() < size) {
    const std::size_t want = std::min<std::size_t>(chunk.size(), size - out.size());
    auto n = in.read_some(std::span(chunk).first(want));
    if (!n || *n == 0) return std::nullopt;
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*n));
  }
  return out;
}

// Digits with optional white space around them and an optional leading plus; 32 bits.
std::optional<std::uint32_t> parse_session(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || text[0] == '-' || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::uint8_t Service::handle_request(SocketRequestStream& in, const Caller& caller, uid_t user) {
  auto request = read_service_request(in, [&] { return checks_.trusted(user, caller); });
  if (!request) return 0;
  if (auto* start = std::get_if<request::StartHelper>(&*request)) return start_helper(caller, start->token);
  if (std::holds_alternative<request::SecureAttention>(*request)) return send_sas_for_helper(caller);
  if (auto* query = std::get_if<request::TrustQuery>(&*request)) return query->trusted ? 1 : 0;
  return install_update(in, std::get<request::InstallUpdate>(*request).size, caller);
}

std::uint8_t Service::start_helper(const Caller& caller, const std::string& token) {
  auto session = setup_.sessions->of_process(caller.pid());
  // The session was looked up by the id; it is the caller's only while the caller still runs.
  if (!session || !caller.running() || setup_.settings.program.empty()) return 0;
  if (!helpers_.has_room()) return 0;
  auto environment = session->environment();
  environment.push_back("VARNO_SERVICE_SOCKET=" + setup_.settings.socket_path());
  auto helper = launch(Launch{.program = setup_.settings.program,
                              .arguments = {"--helper", token, "--user", std::to_string(session->uid)},
                              .environment = std::move(environment),
                              .folder = "/",
                              .as = {session->uid, session->gid, session->user_name}});
  if (!helper) return 0;
  helpers_.add(std::move(*helper), std::move(*session));
  return 1;
}

std::uint8_t Service::send_sas_for_helper(const Caller& caller) {
  auto session = helpers_.running_helper(caller.pid());
  if (!session || !caller.running()) return 0;
  // Bit 0 of the machine's policy lets the service press Ctrl+Alt+Del at all.
  const auto policy = read_policy_dword(setup_.settings.policy_folder(), sas_policy_name);
  if (!policy || (*policy & 1) == 0) return 0;
  return setup_.press_ctrl_alt_del(*session) ? 1 : 0;
}

std::uint8_t Service::install_update(SocketRequestStream& in, std::uint32_t size, const Caller& caller) {
  auto session = setup_.sessions->of_process(caller.pid());
  if (!session || !caller.running()) return 0;
  std::unique_lock lock(install_lock_, std::try_to_lock);
  if (!lock) return 0;
  const std::string dir = setup_.settings.service_dir();
  if (dir.empty()) return 0;
  const std::string folder = dir + "/" + std::string(pending_update_folder);
  std::error_code ec;
  const auto remove_folder = [&] { fs::remove_all(folder, ec); };
  remove_folder();
  // Only root may enter the folder; mkdir fails when something took its place meanwhile.
  if (::mkdir(folder.c_str(), 0700) != 0) return 0;

  in.set_deadline(std::chrono::steady_clock::now() + setup_.settings.installer_deadline);
  auto installer = receive(in, size);
  if (!installer) {
    remove_folder();
    return 0;
  }
  // The signature is checked on the bytes received, before any of them is read as a stamp or written anywhere.
  if (!stamp_signed_by(*installer, setup_.settings.release_key)) {
    remove_folder();
    return 0;
  }
  const auto main_program = read_file(dir + "/" + std::string(main_program_name), platform::max_installer_bytes);
  const auto installed = main_program ? read_stamp(*main_program) : std::nullopt;
  const auto offered = read_stamp(*installer);
  if (!installed || !offered || !(offered->version > installed->version) ||
      offered->description != installer_description) {
    remove_folder();
    return 0;
  }
  const std::string installer_path = folder + "/" + std::string(installer_name);
  if (!write_new_file(installer_path, *installer, 0700)) {
    remove_folder();
    return 0;
  }
  const std::string session_text = std::to_string(session->id);
  fs::remove(folder + "/" + std::string(relaunch_name), ec);
  if (!write_new_file(folder + "/" + std::string(relaunch_name), wire::as_bytes(session_text), 0600)) return 0;
  const bool started = launch_and_let_go(Launch{
      .program = installer_path,
      .arguments = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/ALLUSERS"},
      .environment = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"},
      .folder = folder,
      .as = {0, 0, {}}});
  return started ? 1 : 0;
}

bool Service::relaunch_after_update() {
  const std::string dir = setup_.settings.service_dir();
  if (dir.empty()) return false;
  const std::string folder = dir + "/" + std::string(pending_update_folder);
  const std::string note = folder + "/" + std::string(relaunch_name);
  bool fresh = false;
  struct stat s{};
  if (::lstat(note.c_str(), &s) == 0) {
    const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(s.st_mtim.tv_sec) +
                                                               std::chrono::nanoseconds(s.st_mtim.tv_nsec));
    const auto now = setup_.now();
    // A note from the future counts as stale.
    fresh = written <= now && std::chrono::floor<std::chrono::seconds>(now - written) < relaunch_freshness;
  }
  std::optional<std::uint32_t> session_id;
  if (auto text = read_file(note, 64)) session_id = parse_session(wire::as_text(*text));
  ::unlink(note.c_str());
  ::unlink((folder + "/" + std::string(installer_name)).c_str());
  if (!fresh || !session_id) return false;
  auto session = setup_.sessions->by_id(*session_id);
  if (!session) return false;
  return launch_and_let_go(Launch{.program = dir + "/" + std::string(main_program_name),
                                 .arguments = {"--after-update"},
                                 .environment = session->environment(),
                                 .folder = dir,
                                 .as = {session->uid, session->gid, session->user_name}});
}

}  // namespace varno::service::daemon
