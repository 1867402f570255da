#include "helper/helper_commands.h"

#include <array>
#include <cmath>
#include <cstring>

namespace varno::service::inline helper {
namespace {

using host::PipeError;
namespace command = host::helper_command;
namespace input = platform::input_event;

std::unexpected<PipeError> invalid(const char* text) {
  return std::unexpected(PipeError{PipeError::Kind::InvalidData, text});
}

template <class T>
std::expected<T, PipeError> read_le(ExactReader& r) {
  std::array<std::uint8_t, sizeof(T)> b{};
  if (auto ok = r.read_exact(b); !ok) return std::unexpected(ok.error());
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<decltype(v)>(v << 8 | b[i]);
  return static_cast<T>(v);
}

std::expected<bool, PipeError> read_helper_bool(ExactReader& r) {
  auto b = read_le<std::uint8_t>(r);
  if (!b) return std::unexpected(b.error());
  if (*b > 1) return invalid("not a true or false value");
  return *b == 1;
}

// One f32 that must lie within 0 and 1, ends included; NaN fails.
std::expected<float, PipeError> read_unit_position(ExactReader& r) {
  auto bits = read_le<std::uint32_t>(r);
  if (!bits) return std::unexpected(bits.error());
  float f = 0;
  std::memcpy(&f, &*bits, 4);
  if (!(f >= 0.0f && f <= 1.0f)) return invalid("position outside the screen");
  return f;
}

std::expected<host::Area, PipeError> read_refine_area(ExactReader& r) {
  std::uint32_t f[4] = {};
  for (auto& v : f) {
    auto x = read_le<std::uint32_t>(r);
    if (!x) return std::unexpected(x.error());
    v = *x;
  }
  const host::Area a{f[0], f[1], f[2], f[3]};
  if (std::uint64_t{a.x} + a.width > max_refine_side || std::uint64_t{a.y} + a.height > max_refine_side)
    return invalid("area outside the picture");
  return a;
}

std::expected<std::int32_t, PipeError> read_wheel_amount(ExactReader& r) {
  auto v = read_le<std::int32_t>(r);
  if (!v) return std::unexpected(v.error());
  if (*v < -max_wheel_amount || *v > max_wheel_amount) return invalid("wheel amount out of range");
  return *v;
}

std::expected<host::HelperCommand, PipeError> read_move(ExactReader& r) {
  auto x = read_unit_position(r);
  if (!x) return std::unexpected(x.error());
  auto y = read_unit_position(r);
  if (!y) return std::unexpected(y.error());
  return command::Input{input::Move{*x, *y}};
}

std::expected<host::HelperCommand, PipeError> read_button(ExactReader& r) {
  auto button = read_le<std::uint8_t>(r);
  if (!button) return std::unexpected(button.error());
  if (*button < 1 || *button > 3) return invalid("unknown mouse button");
  auto down = read_helper_bool(r);
  if (!down) return std::unexpected(down.error());
  auto x = read_unit_position(r);
  if (!x) return std::unexpected(x.error());
  auto y = read_unit_position(r);
  if (!y) return std::unexpected(y.error());
  return command::Input{input::Button{static_cast<std::uint8_t>(*button - 1), *down, *x, *y}};
}

std::expected<host::HelperCommand, PipeError> read_wheel(ExactReader& r) {
  auto h = read_wheel_amount(r);
  if (!h) return std::unexpected(h.error());
  auto v = read_wheel_amount(r);
  if (!v) return std::unexpected(v.error());
  return command::Input{input::Wheel{*h, *v}};
}

std::expected<host::HelperCommand, PipeError> read_key(ExactReader& r) {
  auto usage = read_le<std::uint32_t>(r);
  if (!usage) return std::unexpected(usage.error());
  auto down = read_helper_bool(r);
  if (!down) return std::unexpected(down.error());
  return command::Input{input::Key{*down, *usage}};
}

std::expected<host::HelperCommand, PipeError> read_unit(ExactReader& r) {
  auto unit = read_le<std::uint16_t>(r);
  if (!unit) return std::unexpected(unit.error());
  const bool surrogate = *unit >= 0xD800 && *unit <= 0xDFFF;
  if (!surrogate && (*unit < 0x20 || (*unit >= 0x7F && *unit <= 0x9F))) return invalid("control character in typed text");
  return command::Input{input::Text{*unit}};
}

std::expected<host::HelperCommand, PipeError> read_refine(ExactReader& r) {
  std::uint32_t f[3] = {};  // width, height, count
  for (auto& v : f) {
    auto x = read_le<std::uint32_t>(r);
    if (!x) return std::unexpected(x.error());
    v = *x;
  }
  if (f[0] > max_refine_side || f[1] > max_refine_side || f[2] > max_refine_areas)
    return invalid("refine request too large");
  host::RefineRequest request{.width = f[0], .height = f[1], .areas = {}};
  request.areas.reserve(4);
  for (std::uint32_t i = 0; i < f[2]; ++i) {
    auto a = read_refine_area(r);
    if (!a) return std::unexpected(a.error());
    request.areas.push_back(*a);
  }
  return command::Refine{std::move(request)};
}

std::expected<host::HelperCommand, PipeError> read_bit_rate(ExactReader& r) {
  auto hold = read_helper_bool(r);
  if (!hold) return std::unexpected(hold.error());
  auto scale = read_le<std::uint16_t>(r);
  if (!scale) return std::unexpected(scale.error());
  if (*scale < 1 || *scale > 1000) return invalid("bit rate scale out of range");
  return command::BitRate{*scale, *hold};
}

std::expected<host::HelperCommand, PipeError> read_display(ExactReader& r) {
  auto id = read_le<std::uint32_t>(r);
  if (!id) return std::unexpected(id.error());
  auto paused = read_helper_bool(r);
  if (!paused) return std::unexpected(paused.error());
  return command::DisplayAndPause{*id == 0 ? std::nullopt : std::optional(*id), *paused};
}

template <class T>
void append_le(wire::Bytes& out, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::expected<host::HelperCommand, PipeError> parse_helper_command(ExactReader& r) {
  auto opcode = read_le<std::uint8_t>(r);
  if (!opcode) return std::unexpected(opcode.error());
  switch (*opcode) {
    case 1: return read_move(r);
    case 2: return read_button(r);
    case 3: return read_wheel(r);
    case 4: return read_key(r);
    case 5: return command::Input{input::NextLanguage{}};
    case 6: return command::WantKeyFrame{};
    case 7: return command::Input{input::SecureAttention{}};
    case 8: return read_unit(r);
    case 9: return read_refine(r);
    case 10: return read_bit_rate(r);
    case 11: return read_display(r);
    default: return invalid("unknown command");
  }
}

wire::Bytes encode_encoded_frame(const host::EncodedFrame& frame) {
  const std::size_t n = frame.changed ? frame.changed->size() : 0;
  wire::Bytes out;
  out.reserve(13 + frame.bytes.size() + n);
  out.push_back(frame.key ? 1 : 0);
  append_le(out, frame.capture_ms);
  append_le(out, static_cast<std::uint32_t>(frame.bytes.size()));
  out.insert(out.end(), frame.bytes.begin(), frame.bytes.end());
  append_le(out, static_cast<std::uint32_t>(n));
  if (frame.changed) out.insert(out.end(), frame.changed->begin(), frame.changed->end());
  return out;
}

wire::Bytes encode_raw_tile(const host::RawTile& tile) {
  wire::Bytes out;
  out.reserve(29 + tile.pixels.size());
  out.push_back(2);
  for (std::uint32_t v : {tile.capture_ms, tile.request_width, tile.x, tile.y, tile.width, tile.height,
                          static_cast<std::uint32_t>(tile.pixels.size())})
    append_le(out, v);
  out.insert(out.end(), tile.pixels.begin(), tile.pixels.end());
  return out;
}

wire::Bytes encode_display_notice(std::uint32_t display) {
  wire::Bytes out{3};
  append_le(out, display);
  return out;
}

}  // namespace varno::service::helper
