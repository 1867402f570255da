#include "daemon/unit_install.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "daemon/policy_store.h"
#include "varno/platform/file_replace.h"
#include "varno/platform/owner_check.h"

extern char** environ;

namespace varno::service::inline daemon {

std::optional<std::string> unit_text(const std::string& program) {
  std::string quoted;
  bool needs_quotes = false;
  for (char c : program) {
    if (c == '\n' || c == '\r' || c == '\0') return std::nullopt;  // would end the line
    if (c == ' ' || c == '\t' || c == '"') needs_quotes = true;
    // Specifiers and variables would be expanded by systemd; backslashes and quotes are escapes inside quotes.
    if (c == '%') quoted += '%';
    if (c == '$') quoted += '$';
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  if (needs_quotes) quoted = "\"" + quoted + "\"";
  return "[Unit]\n"
         "Description=VarNo Service\n"
         "X-Description=Lets an approved VarNo session reach administrator windows.\n"
         "\n"
         "[Service]\n"
         "Type=notify\n"
         "ExecStart=" + quoted + "\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::string owner_action_text() {
  // The message is the main program's text "ownerCheckReason" in each of its languages; polkit's agent shows it in
  // the user's.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
         "<policyconfig>\n"
         "  <vendor>VarNo</vendor>\n"
         "  <action id=\"" + std::string(platform::owner_action) + "\">\n"
         "    <description>Allow entering this computer without approval</description>\n"
         "    <message>VarNo: allow entering this computer without approval</message>\n"
         "    <message xml:lang=\"th\">VarNo: อนุญาตให้เข้าเครื่องนี้โดยไม่ต้องอนุมัติ</message>\n"
         "    <message xml:lang=\"lo\">VarNo: ອະນຸຍາດໃຫ້ເຂົ້າເຄື່ອງນີ້ໂດຍບໍ່ຕ້ອງອະນຸມັດ</message>\n"
         "    <defaults>\n"
         "      <allow_any>no</allow_any>\n"
         "      <allow_inactive>no</allow_inactive>\n"
         "      <allow_active>auth_self</allow_active>\n"
         "    </defaults>\n"
         "  </action>\n"
         "</policyconfig>\n";
}

namespace {

// Replaces the file whole with `text`, readable by everyone.
bool write_file(const std::string& path, const std::string& text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return platform::replace_file(path, wire::as_bytes(text), 0644);
}

}  // namespace

int install_service(const ServiceSettings& settings, const Systemctl& systemctl) {
  const auto text = unit_text(settings.program);
  if (settings.program.empty() || !text) return 1;
  // polkit's action comes first: a service installed before the owner check existed gets it too, though the
  // service itself is left as it is.
  if (!write_file(settings.owner_action_path(), owner_action_text())) return 1;
  const std::string path = settings.unit_path();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // An installed service is left as it is: the unit is created only when there is none.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return 1;
  const bool written = ::write(fd, text->data(), text->size()) == static_cast<ssize_t>(text->size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) return 1;

  std::uint32_t policy = 1;
  if (const auto previous = read_policy_dword(settings.policy_folder(), sas_policy_name)) {
    if (!write_policy_dword(settings.saved_folder(), saved_sas_policy_name, *previous)) return 1;
    policy = *previous | 1;
  }
  if (!write_policy_dword(settings.policy_folder(), sas_policy_name, policy)) return 1;
  return systemctl({"daemon-reload"}) && systemctl({"enable", "--now", unit_name}) ? 0 : 1;
}

int uninstall_service(const ServiceSettings& settings, const Systemctl& systemctl) {
  const std::string path = settings.unit_path();
  if (::access(path.c_str(), F_OK) != 0) return 1;
  (void)systemctl({"--no-block", "stop", unit_name});
  (void)systemctl({"disable", unit_name});
  if (::unlink(path.c_str()) != 0) return 1;
  (void)systemctl({"daemon-reload"});
  (void)::unlink(settings.owner_action_path().c_str());
  if (const auto saved = read_policy_dword(settings.saved_folder(), saved_sas_policy_name)) {
    (void)write_policy_dword(settings.policy_folder(), sas_policy_name, *saved);
    (void)delete_policy_dword(settings.saved_folder(), saved_sas_policy_name);
  } else {
    (void)delete_policy_dword(settings.policy_folder(), sas_policy_name);
  }
  return 0;
}

bool run_systemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_text = {"systemctl"};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace varno::service::daemon
