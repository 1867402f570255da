#pragma once
// The viewer's reassembly of video pieces into whole frames, handed out strictly in frame-id order, with the
// decisions about which frames to ask for again and when to give up and ask for a key frame.
//
// One assembler belongs to one task; nothing here waits or locks. Time enters only through `now`, so the owner
// passes its monotonic clock and tests pass made-up instants.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "protocol-share/video/video_frame.h"
#include "wire/bytes.h"

namespace varno::video {

using Instant = std::chrono::steady_clock::time_point;

// A receiver refuses pieces of frames said to have more pieces than this.
inline constexpr std::size_t max_pieces_received = 8192;
// Incomplete frames kept at once; a piece of one more new frame pushes out the one with the lowest id.
inline constexpr std::size_t max_partial_frames = 128;
// The pieces of a frame, their slot table included, held at once. Every datagram the media links carry is below
// 2 KiB (1,200 bytes on a relay link, under 1,453 on a QUIC path), so a frame of the most pieces accepted stays
// under 16 MiB: this leaves room for four such frames in flight. Without it a broken or hostile sharer could pin
// 128 frames of 8,192 pieces of up to 64 KiB each, tens of gigabytes.
inline constexpr std::size_t max_held_bytes = 4 * max_pieces_received * 2048;

// Ask the sharer again for these pieces of one frame; an empty list asks for every piece.
struct ResendAsk {
  std::uint32_t frame_id = 0;
  std::vector<std::uint16_t> pieces{};

  bool operator==(const ResendAsk&) const = default;
};

struct VideoRepair {
  std::vector<ResendAsk> resends{};  // ascending frame id
  std::optional<std::uint32_t> keyframe{};  // when present, ask for a key frame; the last complete frame id

  bool operator==(const VideoRepair&) const = default;
};

class FrameAssembler {
 public:
  // In resend mode gaps are repaired by asking for the missing pieces; otherwise any gap waits for a key frame.
  // A new assembler waits for a key frame. In resend mode a key frame that arrives torn while one is wanted is
  // repaired too, and no other is asked for unless that one is given up.
  explicit FrameAssembler(bool resend_mode) noexcept : resend_mode_(resend_mode) {}

  // Takes one received piece (header and payload) and returns the frames that can now be handed out, in
  // ascending id, each once. Pieces that fail a check are dropped without a word.
  [[nodiscard]] std::vector<VideoFrame> push_piece(wire::ByteView piece, Instant now);

  // What to ask the sharer for now. The owner calls it after each piece and on a 10 ms timer.
  [[nodiscard]] VideoRepair missing_pieces(Instant now);

  // True while missing_pieces gives nothing, now or later, until the next piece, note_complete or
  // set_need_keyframe: no key frame is wanted and no frame is missing or on its way. The owner's timer may rest.
  [[nodiscard]] bool settled() const noexcept;

  // Takes the last frame id the sharer reports having sent when it goes idle.
  void note_complete(std::uint32_t last_frame);

  // The owner's wish for a key frame (a decoder failure, say).
  void set_need_keyframe() noexcept { need_keyframe_ = true; }

  bool need_keyframe() const noexcept { return need_keyframe_; }
  std::uint32_t asked() const noexcept { return asked_; }
  std::uint32_t recovered() const noexcept { return recovered_; }
  std::uint32_t gave_up() const noexcept { return gave_up_; }
  std::uint32_t last_complete_frame() const noexcept { return last_complete_frame_; }
  std::uint32_t next_expected() const noexcept { return next_expected_; }
  std::optional<std::uint32_t> newest_frame() const noexcept { return newest_frame_; }
  std::size_t held_bytes() const noexcept { return held_bytes_; }

 private:
  struct PartialFrame {
    std::vector<std::optional<wire::Bytes>> pieces;  // slot i holds the payload of piece i once it arrived
    Instant last_arrival;  // when the last new piece was stored
    std::size_t remaining = 0;  // absent slots
    std::uint32_t capture_ms = 0;
    bool key_frame = false;
    std::size_t bytes = 0;  // slot table and stored payloads, counted in held_bytes_
  };
  struct ResendRecord {
    Instant first_asked;
    std::optional<Instant> last_asked{};
    std::uint32_t tries = 0;
  };
  using PartialMap = std::map<std::uint32_t, PartialFrame>;

  PartialMap::iterator erase_partial(PartialMap::iterator it);
  void erase_partial_below(std::uint32_t id);
  void erase_records_below(std::uint32_t id);
  std::optional<std::uint32_t> newest_whole_key_frame() const;
  // The newest stored key frame; while a key frame is wanted, a stored one is never whole.
  std::optional<std::uint32_t> newest_partial_key_frame() const;
  // Asks for the missing pieces of the frames from `first` to the newest. False, with no resends, when they are
  // not worth repairing piece by piece: too many frames apart, or one still missing long after its first ask.
  bool ask_missing_from(std::uint32_t first, Instant now, VideoRepair& repair);
  static VideoFrame join(std::uint32_t id, const PartialFrame& frame);
  // Pushes out the incomplete frames with the lowest ids, except `keep`, until `need` more bytes fit the cap.
  void make_room(std::size_t need, std::uint32_t keep);

  bool resend_mode_;
  bool need_keyframe_ = true;
  std::optional<std::uint32_t> newest_frame_;
  std::optional<Instant> last_keyframe_request_;
  PartialMap partial_;
  std::map<std::uint32_t, ResendRecord> resend_records_;
  std::uint32_t next_expected_ = 0;
  std::uint32_t last_complete_frame_ = 0;
  std::uint32_t asked_ = 0;
  std::uint32_t recovered_ = 0;
  std::uint32_t gave_up_ = 0;
  std::size_t held_bytes_ = 0;
};

}  // namespace varno::video
