#pragma once
// Picture work for the screens: a profile photo picked from a file, squared to 128 by 128 and made a small JPEG
// by the core.
#include <QByteArray>
#include <QVariantList>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "api_types.h"

namespace varno::app {

class FilesChannel;

// A picked file that gives no profile photo: unreadable, too large, not a picture, or no JPEG of it fits.
struct NotAPicture {};

inline constexpr std::uint64_t picked_file_limit = 41943040;  // a picked file is read only up to 40 MiB
inline constexpr std::uint32_t photo_side = 128;
inline constexpr std::uint32_t photo_limit = 10240;  // bytes of the photo's JPEG

// What the photo needs of the core: reading a picked file up to a limit, and a JPEG of RGBA pixels within a limit.
// Each answers none when it cannot; the answer comes on the UI's event loop.
struct PictureCore {
  using Bytes = std::optional<std::vector<std::uint8_t>>;
  std::function<void(const api::PickedFile&, std::uint64_t limit, std::function<void(Bytes)>)> read;
  std::function<void(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, std::uint32_t limit,
                     std::function<void(Bytes)>)>
      encode;
};

// The core's own.
[[nodiscard]] PictureCore core_pictures();

// The centred square of a picture in any format Qt reads, scaled smoothly to 128 by 128 RGBA pixels (4 bytes a
// pixel); none when the bytes are no picture.
[[nodiscard]] std::optional<QByteArray> square_pixels(const QByteArray& bytes);

using PhotoResult = std::expected<std::optional<QByteArray>, NotAPicture>;

// Lets the user pick a file and makes the profile photo of it: its JPEG bytes, none when nothing was picked, or
// NotAPicture. Only the first of several picked files is read; the others are handed back to be discarded.
void pick_photo(FilesChannel& files, const PictureCore& core, std::function<void(PhotoResult)> done);

}  // namespace varno::app
