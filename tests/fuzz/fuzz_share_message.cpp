// Arbitrary bytes as each share message, bare and framed, and as the data of a refinement tile.
// Whatever decodes must encode again and decode to the same bytes; an accepted tile has all its pixels.
#include <zstd.h>

#include "protocol-share/control/codec.h"
#include "protocol-share/control/refine_tile.h"
#include "wire/proto_strict.h"
#include "wire/fail_fast.h"

namespace {

using namespace varno;
using namespace varno::share;

void require(bool ok) {
  if (!ok) wire::fail_fast("a fuzz check failed");
}

template <class Message>
void round_trip(const Message& message) {
  const wire::Bytes framed = encode_length_delimited(message);
  wire::ByteView body, rest;
  require(wire::split_length_delimited(framed, body, rest) && rest.empty());
  Message again;
  require(wire::strict_merge(body, again, wire::bare_budget));
  require(encode_length_delimited(again) == framed);
}

template <class Message>
std::optional<Message> decode_bare(wire::ByteView in) {
  Message message;
  if (!wire::strict_merge(in, message, wire::bare_budget)) return std::nullopt;
  round_trip(message);
  return message;
}

template <class Message, class Decode>
void decode_framed(wire::ByteView frame, Decode decode) {
  if (auto message = decode(frame)) round_trip(*message);
}

void accept_tile(const v1::RefineTile& tile) {
  static TileDecoder decoder;
  if (auto rgb = decoder.accept(tile))
    require(rgb->pixels.size() == std::uint64_t{tile.width()} * tile.height() * 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wire::ByteView in(data, size);
  wire::Bytes framed;
  wire::append_length_delimited(framed, in);

  if (auto control = decode_control_loop(in)) {
    const wire::Bytes bare = encode_control_to_vec(*control);
    auto again = decode_control_loop(bare);
    require(again && encode_control_to_vec(*again) == bare);
    round_trip(*control);
  }
  decode_bare<v1::InputMessage>(in);
  decode_bare<v1::ClipboardText>(in);
  decode_bare<v1::FileChunk>(in);
  if (auto tile = decode_bare<v1::RefineTile>(in)) accept_tile(*tile);

  for (wire::ByteView frame : {in, wire::ByteView(framed)}) {
    decode_framed<v1::ControlMessage>(frame, decode_control_length_delimited);
    decode_framed<v1::InputMessage>(frame, decode_input_length_delimited);
    decode_framed<v1::ClipboardText>(frame, decode_clipboard_text_length_delimited);
    decode_framed<v1::FileChunk>(frame, decode_file_chunk_length_delimited);
    if (auto tile = decode_refine_tile_length_delimited(frame)) {
      round_trip(*tile);
      accept_tile(*tile);
    }
  }

  // Two bytes each of width and height, then the frame itself; and the same bytes as the content of a frame, so
  // that the image checks and the QOI decoder see arbitrary images.
  if (size >= 4) {
    v1::RefineTile tile;
    tile.set_format(refine_format_qoi_zstd);
    tile.set_width(std::uint32_t{data[0]} << 8 | data[1]);
    tile.set_height(std::uint32_t{data[2]} << 8 | data[3]);
    tile.set_data(data + 4, size - 4);
    accept_tile(tile);
    wire::Bytes compressed(ZSTD_compressBound(size - 4));
    const std::size_t n = ZSTD_compress(compressed.data(), compressed.size(), data + 4, size - 4, 1);
    require(!ZSTD_isError(n));
    tile.set_data(compressed.data(), n);
    accept_tile(tile);
  }
  return 0;
}
