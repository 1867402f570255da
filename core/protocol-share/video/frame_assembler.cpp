#include "protocol-share/video/frame_assembler.h"

#include <algorithm>

#include "protocol-share/video/piece_header.h"

namespace varno::video {
namespace {

using std::chrono::milliseconds;

// How long before the newest frame's missing pieces count as lost rather than still on their way.
constexpr milliseconds newest_grace{30};
// Without resends, a frame that gets no new piece for this long turns into a key-frame wait.
constexpr milliseconds stall_limit{100};
// A second ask for a frame comes no sooner than this after the first.
constexpr milliseconds second_ask_after{80};
constexpr std::uint32_t max_asks = 2;
// A frame still missing this long after its first ask is given up for a key frame.
constexpr milliseconds give_up_after{300};
// A frame span this wide is not worth repairing piece by piece.
constexpr std::uint32_t max_repair_span = 64;
// Key-frame requests are repeated no more often than this while the wait lasts.
constexpr milliseconds keyframe_repeat{250};

constexpr std::size_t slot_size = sizeof(std::optional<wire::Bytes>);

// now - earlier, zero when the clock reads an earlier instant.
Instant::duration since(Instant now, Instant earlier) {
  return now > earlier ? now - earlier : Instant::duration::zero();
}

}  // namespace

std::vector<VideoFrame> FrameAssembler::push_piece(wire::ByteView piece, Instant now) {
  const auto header = decode_piece_header(piece);
  if (!header || header->piece_count > max_pieces_received || header->piece_index >= header->piece_count ||
      header->frame_id < next_expected_)
    return {};
  const std::uint32_t id = header->frame_id;
  newest_frame_ = newest_frame_ ? std::max(*newest_frame_, id) : id;

  auto it = partial_.find(id);
  if (it == partial_.end()) {
    if (partial_.size() >= max_partial_frames) erase_partial(partial_.begin());
    const std::size_t table = std::size_t{header->piece_count} * slot_size;
    make_room(table, id);
    PartialFrame frame{
        .pieces = std::vector<std::optional<wire::Bytes>>(header->piece_count),
        .last_arrival = now,
        .remaining = header->piece_count,
        .capture_ms = header->capture_ms,
        .key_frame = header->key_frame,
        .bytes = table,
    };
    held_bytes_ += table;
    it = partial_.emplace(id, std::move(frame)).first;
  }
  if (it->second.pieces.size() != header->piece_count) return {};

  auto& slot = it->second.pieces[header->piece_index];
  if (!slot) {
    const wire::ByteView payload = piece.subspan(piece_header_size);
    if (it->second.bytes + payload.size() > max_held_bytes) {
      // This frame alone would outgrow the cap, so it can never be handed out: let it go whole.
      erase_partial(it);
      return {};
    }
    make_room(payload.size(), id);
    slot.emplace(payload.begin(), payload.end());
    it->second.bytes += payload.size();
    held_bytes_ += payload.size();
    it->second.last_arrival = now;
    if (--it->second.remaining == 0 && resend_records_.erase(id) != 0) ++recovered_;
  }

  // A whole key frame makes everything older unnecessary, whether or not we were waiting for one.
  if (const auto key = newest_whole_key_frame()) {
    erase_partial_below(*key);
    erase_records_below(*key);
    next_expected_ = *key;
    need_keyframe_ = false;
    last_keyframe_request_.reset();
  } else if (need_keyframe_) {
    return {};
  }

  std::vector<VideoFrame> out;
  for (auto next = partial_.find(next_expected_); next != partial_.end() && next->second.remaining == 0;
       next = partial_.find(next_expected_)) {
    const std::uint32_t done = next->first;
    out.push_back(join(done, next->second));
    erase_partial(next);
    last_complete_frame_ = done;
    // Ids do not wrap: after the highest id there is nothing further to expect.
    if (done != UINT32_MAX) next_expected_ = done + 1;
  }
  erase_records_below(next_expected_);

  // A whole frame beyond a missing one: without resends only a key frame can close the gap.
  if (!resend_mode_) {
    for (auto later = partial_.upper_bound(next_expected_); later != partial_.end(); ++later) {
      if (later->second.remaining == 0) {
        need_keyframe_ = true;
        break;
      }
    }
  }
  return out;
}

VideoRepair FrameAssembler::missing_pieces(Instant now) {
  VideoRepair repair;
  if (!need_keyframe_) {
    if (!resend_mode_) {
      for (const auto& [id, frame] : partial_)
        if (since(now, frame.last_arrival) >= stall_limit) need_keyframe_ = true;
    } else if (!ask_missing_from(next_expected_, now, repair)) {
      need_keyframe_ = true;
      ++gave_up_;
    }
  } else if (resend_mode_) {
    // A key frame on its way is repaired like any other frame: one of many pieces seldom arrives whole on a lossy
    // path, and asking for yet another key frame would only bring another frame as large, and as likely torn.
    if (const auto key = newest_partial_key_frame()) {
      if (ask_missing_from(*key, now, repair)) {
        erase_records_below(*key);
        return repair;
      }
      ++gave_up_;
      // Its late pieces are refused, so that only a newer key frame can end the wait.
      erase_partial_below(*key);
      erase_partial(partial_.find(*key));
      if (*key != UINT32_MAX) next_expected_ = *key + 1;
    }
  }

  if (need_keyframe_) {
    resend_records_.clear();
    if (!last_keyframe_request_ || since(now, *last_keyframe_request_) >= keyframe_repeat) {
      last_keyframe_request_ = now;
      repair.keyframe = last_complete_frame_;
    }
  }
  return repair;
}

bool FrameAssembler::ask_missing_from(std::uint32_t first, Instant now, VideoRepair& repair) {
  if (!newest_frame_ || *newest_frame_ < first) return true;
  if (*newest_frame_ - first >= max_repair_span) return false;
  for (std::uint64_t f = first; f <= *newest_frame_; ++f) {
    const auto id = static_cast<std::uint32_t>(f);
    const auto it = partial_.find(id);
    std::vector<std::uint16_t> missing;
    if (it != partial_.end()) {
      const PartialFrame& frame = it->second;
      if (frame.remaining == 0) continue;
      if (id >= *newest_frame_ && since(now, frame.last_arrival) < newest_grace) continue;
      for (std::size_t i = 0; i < frame.pieces.size(); ++i)
        if (!frame.pieces[i]) missing.push_back(static_cast<std::uint16_t>(i));
    }
    auto& record = resend_records_.try_emplace(id, ResendRecord{.first_asked = now}).first->second;
    if (since(now, record.first_asked) >= give_up_after) {
      repair.resends.clear();
      return false;
    }
    if (record.last_asked && (record.tries >= max_asks || since(now, *record.last_asked) < second_ask_after))
      continue;
    ++record.tries;
    record.last_asked = now;
    ++asked_;
    repair.resends.push_back({.frame_id = id, .pieces = std::move(missing)});
  }
  return true;
}

bool FrameAssembler::settled() const noexcept {
  if (need_keyframe_) return false;
  if (!resend_mode_) return partial_.empty();
  return !newest_frame_ || *newest_frame_ < next_expected_;
}

void FrameAssembler::note_complete(std::uint32_t last_frame) {
  if (last_frame < next_expected_) return;
  if (resend_mode_)
    newest_frame_ = newest_frame_ ? std::max(*newest_frame_, last_frame) : last_frame;
  else
    need_keyframe_ = true;
}

FrameAssembler::PartialMap::iterator FrameAssembler::erase_partial(PartialMap::iterator it) {
  held_bytes_ -= it->second.bytes;
  return partial_.erase(it);
}

void FrameAssembler::erase_partial_below(std::uint32_t id) {
  for (auto it = partial_.begin(); it != partial_.end() && it->first < id;) it = erase_partial(it);
}

void FrameAssembler::erase_records_below(std::uint32_t id) {
  resend_records_.erase(resend_records_.begin(), resend_records_.lower_bound(id));
}

std::optional<std::uint32_t> FrameAssembler::newest_whole_key_frame() const {
  for (auto it = partial_.rbegin(); it != partial_.rend(); ++it)
    if (it->second.remaining == 0 && it->second.key_frame) return it->first;
  return std::nullopt;
}

std::optional<std::uint32_t> FrameAssembler::newest_partial_key_frame() const {
  for (auto it = partial_.rbegin(); it != partial_.rend(); ++it)
    if (it->second.key_frame) return it->first;
  return std::nullopt;
}

VideoFrame FrameAssembler::join(std::uint32_t id, const PartialFrame& frame) {
  std::size_t length = 0;
  for (const auto& slot : frame.pieces) length += slot->size();
  wire::Bytes data;
  data.reserve(length);
  for (const auto& slot : frame.pieces) data.insert(data.end(), slot->begin(), slot->end());
  return {.data = std::move(data), .frame_id = id, .capture_ms = frame.capture_ms, .key_frame = frame.key_frame};
}

void FrameAssembler::make_room(std::size_t need, std::uint32_t keep) {
  auto it = partial_.begin();
  while (held_bytes_ + need > max_held_bytes && it != partial_.end()) {
    if (it->first == keep)
      ++it;
    else
      it = erase_partial(it);
  }
}

}  // namespace varno::video
