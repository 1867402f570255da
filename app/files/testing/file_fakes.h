#pragma once
// A session's file transfer and the user's files played by a test: every call is recorded, the core's events and
// answers are handed over by the test.
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "files/device_files.h"
#include "files/file_link.h"

namespace varno::app {

inline constexpr std::int64_t gb = 1024LL * 1024 * 1024;

class FakeLink final : public FileLink {
 public:
  bool open = true;
  std::int64_t largest = 2 * gb;
  std::optional<std::int64_t> free;
  bool accepts = true;
  std::deque<std::function<void(std::optional<api::FileUpdate>)>> waits;
  std::deque<std::function<void(std::expected<std::uint32_t, api::FileOfferFailure>)>> sends;
  std::vector<PickedFiles> sent;
  struct Accepted {
    std::uint32_t offer;
    QString folder;
    QStringList names;
  };
  std::vector<Accepted> accepted;
  std::vector<std::pair<std::uint32_t, api::FileDeclineReason>> declined;
  std::vector<std::pair<std::uint32_t, bool>> cancelled;

  bool isOpen() const override { return open; }
  std::int64_t maxFileSize() const override { return largest; }
  void send(const PickedFiles& files,
            std::function<void(std::expected<std::uint32_t, api::FileOfferFailure>)> done) override {
    sent.push_back(files);
    sends.push_back(std::move(done));
  }
  void nextUpdate(std::function<void(std::optional<api::FileUpdate>)> done) override {
    waits.push_back(std::move(done));
  }
  bool acceptIntoFolder(std::uint32_t offer, const QString& folder, const QStringList& names) override {
    accepted.push_back({offer, folder, names});
    return accepts;
  }
  void decline(std::uint32_t offer, api::FileDeclineReason reason) override { declined.emplace_back(offer, reason); }
  void cancel(std::uint32_t offer, bool incoming) override { cancelled.emplace_back(offer, incoming); }
  std::optional<std::int64_t> freeSpace(const QString&) const override { return free; }

  // Hands the model its next event; none closes the file channel. False when nothing waits for one.
  bool event(std::optional<api::FileUpdate> update) {
    if (waits.empty()) return false;
    auto done = std::move(waits.front());
    waits.pop_front();
    done(std::move(update));
    return true;
  }
};

class FakeDevice final : public DeviceFiles {
 public:
  std::optional<SavePlace> place = SavePlace{"/home/ann/Downloads"};
  bool answer_at_once = true;
  std::deque<std::function<void(std::optional<SavePlace>)>> place_waits;
  std::optional<PickedFiles> picked;
  std::vector<PickedFiles> discarded;
  std::vector<std::pair<SavePlace, bool>> finished;
  std::vector<QStringList> revealed;
  std::function<void(PickedFiles)> dropped;
  std::function<void(bool)> dragging;

  void pick(std::function<void(std::optional<PickedFiles>)> done) override { done(picked); }
  void discard(const PickedFiles& files) override { discarded.push_back(files); }
  void finish(const SavePlace& p, bool ok) override { finished.emplace_back(p, ok); }
  void setOnDropped(std::function<void(PickedFiles)> handler) override { dropped = std::move(handler); }
  void setOnDragging(std::function<void(bool)> handler) override { dragging = std::move(handler); }
  void placeFor(std::function<void(std::optional<SavePlace>)> done) override {
    if (answer_at_once) return done(place);
    place_waits.push_back(std::move(done));
  }
  void reveal(const QStringList& paths) override { revealed.push_back(paths); }
};

}  // namespace varno::app
