#include "varno/platform/desktop_entry.h"

#include "varno/platform/file_replace.h"

namespace varno::platform {
namespace {

// One argument of an Exec line: in double quotes, with the characters that are special inside them escaped,
// "%" doubled for the field codes, then the backslashes escaped once more for the entry's string rules.
std::string quoted_argument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

bool write_desktop_entry(const std::filesystem::path& file, const DesktopEntry& entry) {
  const std::string path = entry.program.string();
  if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return false;
  const std::string text = "[Desktop Entry]\nType=Application\nName=VarNo\nExec=" + quoted_argument(path) + " " +
                           entry.arguments + "\nTerminal=false\nNoDisplay=true\n" + entry.extra_lines;
  return replace_file(file, wire::as_bytes(text), 0644);
}

}  // namespace varno::platform
