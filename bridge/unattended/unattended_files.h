#pragma once
// The texts of the two unattended-entry files, sealed in the user's secret files: the setting ("unattended.dat":
// version tag, password hash, failed attempts, locked-until) and the used tickets ("unattended-tickets.dat": one
// "id expiry" line per ticket).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace varno::unattended {

inline constexpr std::string_view record_file = "unattended.dat";
inline constexpr std::string_view tickets_file = "unattended-tickets.dat";
inline constexpr std::string_view record_tag = "varno-unattended/3";

struct UnattendedRecord {
  std::string password_hash;          // the PHC string
  std::uint32_t failed_attempts = 0;  // wrong passwords since the last right one
  std::uint64_t locked_until = 0;     // seconds since the Unix epoch; 0 when not locked
  bool operator==(const UnattendedRecord&) const = default;
};

// Four lines, the tag first; a carriage return before a line feed and one line feed after the last line are
// allowed. None for anything else.
[[nodiscard]] std::optional<UnattendedRecord> parse_record(std::string_view text);
// The four lines joined by line feeds, with none after the last.
[[nodiscard]] std::string record_text(const UnattendedRecord& record);
// Whether the text's first line is the tag of an earlier format of the record.
[[nodiscard]] bool is_outdated_record(std::string_view text);

// Ticket id to the ticket's expiry.
using UsedTickets = std::map<std::string, std::uint64_t>;

// Lines without a blank or with a bad expiry are skipped; a later line for an id replaces an earlier one.
[[nodiscard]] UsedTickets parse_used_tickets(std::string_view text);
// The lines in ascending byte order, joined by line feeds, with none after the last.
[[nodiscard]] std::string used_tickets_text(const UsedTickets& tickets);

}  // namespace varno::unattended
