#include "protocol-share/control/control_values.h"

namespace varno::share {

CloseReason close_reason_from_wire(std::int32_t reason) {
  if (reason < 0 || reason > static_cast<std::int32_t>(CloseReason::updating)) return CloseReason::user_stopped;
  return static_cast<CloseReason>(reason);
}

void add_wire_displays(const std::vector<media::DisplayInfo>& displays,
                       google::protobuf::RepeatedPtrField<v1::Display>& out) {
  out.Reserve(out.size() + static_cast<int>(displays.size()));
  for (const auto& d : displays) {
    auto* w = out.Add();
    w->set_id(d.id);
    w->set_width(d.width);
    w->set_height(d.height);
  }
}

std::vector<media::DisplayInfo> displays_from_wire(const google::protobuf::RepeatedPtrField<v1::Display>& in) {
  std::vector<media::DisplayInfo> out;
  out.reserve(static_cast<std::size_t>(in.size()));
  for (const auto& d : in) out.push_back({d.id(), d.width(), d.height()});
  return out;
}

}  // namespace varno::share
