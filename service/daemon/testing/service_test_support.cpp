#include "daemon/testing/service_test_support.h"

#include <fcntl.h>
#include <signal.h>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "daemon/file_stamp.h"

namespace varno::service::test_support {

TempRoot::TempRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varno-service-XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
  ::chmod(path_.c_str(), 0755);
}

TempRoot::~TempRoot() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

SessionInfo own_session(std::string display, std::string runtime_dir) {
  return SessionInfo{.id = 7, .uid = ::getuid(), .gid = ::getgid(), .user_name = "", .home = "/",
                     .display = std::move(display), .authority = "", .runtime_dir = std::move(runtime_dir)};
}

ReleaseKey key_of(const access_token::TestSigner& signer) { return signer.public_key(); }

void write_file(const std::string& path, std::string_view content, mode_t mode) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::remove(path);
  std::ofstream(path, std::ios::binary) << content;
  ::chmod(path.c_str(), mode);
}

std::string stamped(const access_token::TestSigner& signer, std::string_view content, std::string_view version,
                    std::string_view description) {
  const std::string info = "FileVersion=" + std::string(version) + "\nFileDescription=" + std::string(description) + "\n";
  const wire::Bytes out =
      with_stamp(wire::as_bytes(content), info, [&](wire::ByteView b) { return signer.sign(wire::as_text(b)); });
  return std::string(wire::as_text(out));
}

std::string stamped_script(const access_token::TestSigner& signer, std::string_view lines, std::string_view version,
                           std::string_view description) {
  // The stamp after "exit" is never reached by the shell.
  return stamped(signer, "#!/bin/sh\n" + std::string(lines) + "\nexit 0\n", version, description);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Installation::Installation(const TempRoot& root, const access_token::TestSigner& signer,
                           std::string main_program_text)
    : folder(root.path() + "/opt/varno"), main_program(folder + "/varno") {
  write_file(main_program, main_program_text, 0755);
  const wire::Bytes signature = signer.sign(main_program_text);
  ::chmod(folder.c_str(), 0755);
  write_file(main_program + ".sig", wire::as_text(signature));
  write_file(folder + "/varno_service", "service", 0755);
  settings.root = root.path();
  settings.program = folder + "/varno_service";
  settings.programs_root = root.path() + "/opt";
  settings.release_key = key_of(signer);
}

RunningService::RunningService(ServiceSetup setup) : service_(std::move(setup)) {
  places_.service_socket = service_.settings().socket_path();
  places_.service_uid = ::getuid();
  auto s = ServiceSocket::create(places_.service_socket);
  if (!s) throw std::runtime_error(s.error());
  socket_.emplace(std::move(*s));
  thread_ = std::thread([this] { serve_socket(service_, *socket_, stop_); });
}

RunningService::~RunningService() {
  stop_.raise();
  thread_.join();
}

std::optional<std::uint8_t> ask(const platform::PipePlaces& places, wire::ByteView request) {
  auto pipe = platform::open_service_pipe(places);
  if (!pipe || !pipe->write_all(request)) return std::nullopt;
  std::array<std::uint8_t, 1> status{};
  auto n = pipe->read_some(status);
  if (!n || *n != 1) return std::nullopt;
  return status[0];
}

}  // namespace varno::service::test_support

namespace varno::service::test_support {

RunningProgram::RunningProgram(const std::string& program, std::vector<std::string> arguments,
                               std::vector<std::string> environment, RunAs as) {
  auto c = launch(Launch{.program = program, .arguments = std::move(arguments), .environment = std::move(environment),
                         .folder = "/", .as = std::move(as)});
  if (!c) throw std::runtime_error(c.error());
  child_.emplace(std::move(*c));
}

RunningProgram::~RunningProgram() {
  if (!child_ || child_->reap()) return;
  ::kill(child_->pid(), SIGKILL);
  (void)child_->wait_for(std::chrono::seconds(60));
}

std::optional<int> RunningProgram::wait() {
  int status = -1;
  if (!child_->wait_for(std::chrono::seconds(60), &status)) return std::nullopt;
  return status;
}

Caller RunningProgram::pin() const { return Caller(pid(), open_pidfd(pid())); }

bool comes_true(const std::function<bool()>& yes) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!yes()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool became_ready(const std::string& file) {
  return comes_true([&] { return std::filesystem::exists(file); });
}

std::vector<std::string> in_own_namespaces(const std::optional<OwnOverlay>& overlay, std::vector<std::string> command) {
  // The shell mounts and then becomes the command, so the process started is the command's, in those namespaces.
  const std::string lay = R"(mount -t overlay overlay -o "lowerdir=$1:$2" "$3" && shift 3 && exec "$@")";
  std::vector<std::string> arguments = {"-Urm"};
  if (overlay)
    arguments.insert(arguments.end(), {"/bin/sh", "-c", lay, "sh", overlay->lower, overlay->empty, overlay->merged});
  arguments.insert(arguments.end(), command.begin(), command.end());
  return arguments;
}

bool users_may_lay_overlays(const TempRoot& root) {
  const OwnOverlay probe{root.path() + "/probe-lower", root.path() + "/probe-empty", root.path() + "/probe-merged"};
  for (const auto& folder : {probe.lower, probe.empty, probe.merged}) std::filesystem::create_directories(folder);
  RunningProgram user("/usr/bin/unshare", in_own_namespaces(probe, {"/bin/true"}), {"PATH=/usr/bin:/bin"},
                      {nobody, nobody, {}});
  return user.wait() == 0;
}

SilentFuse::SilentFuse(const std::string& folder, const std::string& file)
    : folder_(folder), file_(std::filesystem::path(file).filename()), said_(folder + "-said") {
  std::filesystem::create_directories(folder_);
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return;
  server_.emplace(VARNO_PYTHON, std::vector<std::string>{VARNO_SOURCE_DIR "/service/daemon/testing/silent_fuse.py",
                                                         folder_, file, said_});
  mounted_ = became_ready(said_);
}

SilentFuse::~SilentFuse() {
  // The server goes first: whatever still waits for its answer then gets an error, and the folder is free.
  server_.reset();
  (void)std::system(("umount -l '" + folder_ + "' >/dev/null 2>&1").c_str());
}

std::string SilentFuse::path() const { return folder_ + "/" + file_; }

bool SilentFuse::fall_silent() {
  return server_ && ::kill(server_->pid(), SIGUSR1) == 0 && became_ready(said_ + ".silent");
}

struct HeldCheck::State {
  pid_t held = 0;
  std::mutex lock;
  std::condition_variable changed;
  int entered = 0, inside = 0;
  bool released = false;
};

HeldCheck::HeldCheck(pid_t held) : state_(std::make_shared<State>()) { state_->held = held; }

CallerCheck HeldCheck::check() const {
  return [state = state_](const Caller& caller, const ServiceSettings&) {
    if (caller.pid() != state->held) return true;
    std::unique_lock lock(state->lock);
    ++state->entered;
    ++state->inside;
    state->changed.notify_all();
    state->changed.wait(lock, [&] { return state->released; });
    --state->inside;
    state->changed.notify_all();
    return true;
  };
}

int HeldCheck::entered() const {
  std::lock_guard lock(state_->lock);
  return state_->entered;
}

bool HeldCheck::one_inside() const {
  std::unique_lock lock(state_->lock);
  return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->inside > 0; });
}

bool HeldCheck::release() const {
  std::unique_lock lock(state_->lock);
  state_->released = true;
  state_->changed.notify_all();
  return state_->changed.wait_for(lock, std::chrono::minutes(1), [&] { return state_->inside == 0; });
}

std::string python_program() {
  std::error_code ec;
  return std::filesystem::canonical("/usr/bin/python3", ec).string();
}

}  // namespace varno::service::test_support
