#include "daemon/file_stamp.h"

#include <functional>

#include "access-token/access_token.h"

namespace varno::service::inline daemon {

bool stamp_signed_by(ByteView file, const ReleaseKey& key) {
  if (file.size() < stamp_tail_size) return false;
  const auto signed_part = file.first(file.size() - stamp_signature_size);
  return access_token::ed25519_verify(key, signed_part, file.last(stamp_signature_size));
}

std::optional<StampInfo> read_stamp(ByteView file) {
  const auto info = stamp_info(file);
  if (!info) return std::nullopt;
  const auto named = stamp_field(*info, "FileVersion");
  auto description = stamp_field(*info, "FileDescription");
  const auto version = named ? parse_stamp_version(*named) : std::nullopt;
  if (!version || !description) return std::nullopt;
  while (!description->empty() && (description->back() == ' ' || description->back() == '\0')) {
    description->remove_suffix(1);
  }
  return StampInfo{*version, std::string(*description)};
}

Bytes with_stamp(ByteView content, std::string_view info, const std::function<Bytes(ByteView)>& sign) {
  Bytes out(content.begin(), content.end());
  out.insert(out.end(), info.begin(), info.end());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(info.size() >> (8 * i)));
  out.insert(out.end(), stamp_mark.begin(), stamp_mark.end());
  const Bytes signature = sign(out);
  out.insert(out.end(), signature.begin(), signature.end());
  return out;
}

}  // namespace varno::service::daemon
