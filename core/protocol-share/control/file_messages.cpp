#include "protocol-share/control/file_messages.h"

namespace varno::share {

bool offer_file_count_acceptable(const v1::FileOffer& offer) {
  return offer.files_size() >= 1 && offer.files_size() <= max_offer_files;
}

bool file_chunk_within_limit(const v1::FileChunk& chunk) { return chunk.data().size() <= file_chunk_limit; }

v1::FileChunk make_file_chunk(std::uint32_t offer_id, std::uint32_t file, wire::ByteView data) {
  v1::FileChunk chunk;
  chunk.set_offer_id(offer_id);
  chunk.set_file(file);
  chunk.set_data(data.data(), data.size());
  return chunk;
}

std::int32_t file_decline_to_wire(FileDeclineReason reason) { return static_cast<std::int32_t>(reason) + 1; }

FileDeclineReason file_decline_from_wire(std::int32_t reason) {
  if (reason < 1 || reason > file_decline_to_wire(FileDeclineReason::busy)) return FileDeclineReason::declined;
  return static_cast<FileDeclineReason>(reason - 1);
}

v1::FileAnswer make_file_acceptance(std::uint32_t offer_id) {
  v1::FileAnswer answer;
  answer.set_offer_id(offer_id);
  answer.set_accepted(true);
  return answer;
}

v1::FileAnswer make_file_decline(std::uint32_t offer_id, FileDeclineReason reason) {
  v1::FileAnswer answer;
  answer.set_offer_id(offer_id);
  answer.set_reason(file_decline_to_wire(reason));
  return answer;
}

}  // namespace varno::share
