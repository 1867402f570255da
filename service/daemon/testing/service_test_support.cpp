#include "daemon/testing/service_test_support.h"

#include <fcntl.h>
#include <signal.h>

#include <array>
#include <fstream>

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
                               std::vector<std::string> environment) {
  auto c = launch(Launch{.program = program, .arguments = std::move(arguments), .environment = std::move(environment),
                         .folder = "/", .as = {::getuid(), ::getgid(), {}}});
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

std::string python_program() {
  std::error_code ec;
  return std::filesystem::canonical("/usr/bin/python3", ec).string();
}

}  // namespace varno::service::test_support
