#pragma once
// The service's reading of the maker's stamp (wire/maker_stamp.h): its signature by the release key, then its
// version and description.
#include <compare>
#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/service_settings.h"
#include "wire/bytes.h"
#include "wire/maker_stamp.h"

namespace varno::service::inline daemon {

using FileVersion = wire::StampVersion;

struct StampInfo {
  FileVersion version;
  std::string description;  // trailing blanks and NULs removed
};

// Whether the file ends in a release-key signature of all its bytes before the signature.
[[nodiscard]] bool stamp_signed_by(wire::ByteView file, const ReleaseKey& key);

// The version and description of the stamp; none when the file has no readable stamp.
[[nodiscard]] std::optional<StampInfo> read_stamp(wire::ByteView file);

// Appends info and the signature that sign gives for everything before it (the build's and the tests' side).
[[nodiscard]] wire::Bytes with_stamp(wire::ByteView content, std::string_view info,
                                     const std::function<wire::Bytes(wire::ByteView)>& sign);

}  // namespace varno::service::daemon
