#include "sharing/active_share.h"

namespace varno::app {

ActiveShare::~ActiveShare() = default;

void ActiveShare::begin(std::unique_ptr<ShareFlow> flow) {
  kept_ = std::move(flow);
  running_ = kept_.get();
  ShareFlow* began = running_;
  connect(began, &ShareFlow::changed, this, [this, began] {
    if (began->stage() != ShareFlow::Stage::Ended || running_ != began) return;
    running_ = nullptr;
    emit flowChanged();
  });
  if (began->stage() == ShareFlow::Stage::Ended) running_ = nullptr;
  emit flowChanged();
}

}  // namespace varno::app
