#include "daemon/file_stamp.h"

#include <functional>

#include "access-token/access_token.h"

namespace varno::service::inline daemon {

bool stamp_signed_by(wire::ByteView file, const ReleaseKey& key) {
  if (file.size() < wire::stamp_tail_size) return false;
  const auto signed_part = file.first(file.size() - wire::stamp_signature_size);
  return access_token::ed25519_verify(key, signed_part, file.last(wire::stamp_signature_size));
}

std::optional<StampInfo> read_stamp(wire::ByteView file) {
  const auto info = wire::stamp_info(file);
  if (!info) return std::nullopt;
  const auto named = wire::stamp_field(*info, "FileVersion");
  auto description = wire::stamp_field(*info, "FileDescription");
  const auto version = named ? wire::parse_stamp_version(*named) : std::nullopt;
  if (!version || !description) return std::nullopt;
  while (!description->empty() && (description->back() == ' ' || description->back() == '\0')) {
    description->remove_suffix(1);
  }
  return StampInfo{*version, std::string(*description)};
}

wire::Bytes with_stamp(wire::ByteView content, std::string_view info,
                       const std::function<wire::Bytes(wire::ByteView)>& sign) {
  wire::Bytes out(content.begin(), content.end());
  out.insert(out.end(), info.begin(), info.end());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(info.size() >> (8 * i)));
  out.insert(out.end(), wire::stamp_mark.begin(), wire::stamp_mark.end());
  const wire::Bytes signature = sign(out);
  out.insert(out.end(), signature.begin(), signature.end());
  return out;
}

}  // namespace varno::service::daemon
