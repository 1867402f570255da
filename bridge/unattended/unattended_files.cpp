#include "unattended/unattended_files.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace varno::unattended {
namespace {

// Lines end at a line feed, and a carriage return before it is no part of the line; a final line feed ends the
// last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decimal digits with an optional leading "+", nothing else, not empty, within the type.
template <class T>
std::optional<T> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<UnattendedRecord> parse_record(std::string_view text) {
  const auto lines = split_lines(text);
  if (lines.size() != 4 || lines[0] != record_tag) return std::nullopt;
  const auto failed = parse_decimal<std::uint32_t>(lines[2]);
  const auto locked = parse_decimal<std::uint64_t>(lines[3]);
  if (!failed || !locked) return std::nullopt;
  return UnattendedRecord{std::string(lines[1]), *failed, *locked};
}

std::string record_text(const UnattendedRecord& record) {
  return std::string(record_tag) + "\n" + record.password_hash + "\n" + std::to_string(record.failed_attempts) +
         "\n" + std::to_string(record.locked_until);
}

bool is_outdated_record(std::string_view text) {
  const auto lines = split_lines(text);
  if (lines.empty()) return false;
  const std::string_view base = record_tag.substr(0, record_tag.size() - 1);
  return lines[0].size() == record_tag.size() && lines[0].starts_with(base) &&
         (lines[0].back() == '1' || lines[0].back() == '2');
}

UsedTickets parse_used_tickets(std::string_view text) {
  UsedTickets tickets;
  for (const auto line : split_lines(text)) {
    const auto blank = line.rfind(' ');
    if (blank == std::string_view::npos) continue;
    const auto expiry = parse_decimal<std::uint64_t>(line.substr(blank + 1));
    if (!expiry) continue;
    tickets.insert_or_assign(std::string(line.substr(0, blank)), *expiry);
  }
  return tickets;
}

std::string used_tickets_text(const UsedTickets& tickets) {
  std::vector<std::string> lines;
  for (const auto& [id, expiry] : tickets) lines.push_back(id + " " + std::to_string(expiry));
  std::ranges::sort(lines);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace varno::unattended
