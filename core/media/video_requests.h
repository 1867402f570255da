#pragma once
// The viewer's video requests that the control-message dispatch hands to the sharer's video sender: the resends
// of lost pieces and the latest refine request.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "async/queue.h"
#include "async/thread_wake.h"
#include "varno/share/v1/video_feedback.pb.h"

namespace varno::media {

// One received VideoResend: the frame and the piece indexes asked for; no index asks for every piece.
struct ResendRequest {
  std::uint32_t frame_id = 0;
  std::vector<std::uint32_t> pieces;
};

// Resend requests from the control-message dispatch; the 257th pending one is dropped.
inline constexpr std::size_t resend_queue_capacity = 256;
using ResendQueue = async::Queue<ResendRequest>;

// The latest refine request from the viewer; a newer one replaces it and signals the capture's wake once one is
// handed in.
class RefineSlot {
 public:
  void set(share::v1::RefineRequest request);
  [[nodiscard]] std::optional<share::v1::RefineRequest> take();
  void wake_on_change(std::shared_ptr<const async::ThreadWake> wake);

 private:
  std::mutex lock_;
  std::optional<share::v1::RefineRequest> request_;
  std::shared_ptr<const async::ThreadWake> wake_;
};

}  // namespace varno::media
