#include "daemon/running_checks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "daemon/connection_room.h"

namespace varno::service::inline daemon {

// What the checks' threads share with those who wait for them; it outlives the service while a check still runs.
struct RunningChecks::Shared {
  ServiceSettings settings;
  CallerCheck check;
  std::mutex lock;
  std::condition_variable ended;
  std::vector<uid_t> running;  // the user of each check still running, held ones included
  std::vector<uid_t> held;     // the user of each check that outlived its limit and still runs
  bool stopped = false;
};

namespace {

// One check's end, as its thread tells it.
struct Outcome {
  bool ended = false;
  bool trusted = false;
  bool held = false;  // its limit came first
};

void remove_one(std::vector<uid_t>& users, uid_t user) { users.erase(std::ranges::find(users, user)); }

}  // namespace

RunningChecks::RunningChecks(ServiceSettings settings, CallerCheck check)
    : shared_(std::make_shared<Shared>(std::move(settings), std::move(check))) {}

bool RunningChecks::trusted(uid_t user, const Caller& caller) {
  auto pinned = caller.copy();
  if (!pinned) return false;
  auto outcome = std::make_shared<Outcome>();
  std::unique_lock lock(shared_->lock);
  if (shared_->stopped || std::ranges::find(shared_->held, user) != shared_->held.end() ||
      !has_room_for(shared_->running, user, shared_->settings))
    return false;
  shared_->running.push_back(user);
  try {
    std::thread([shared = shared_, outcome, user, pinned = std::move(*pinned)] {
      const bool trusted = shared->check(pinned, shared->settings);
      std::lock_guard ending(shared->lock);
      outcome->ended = true;
      outcome->trusted = trusted;
      remove_one(shared->running, user);
      if (outcome->held) remove_one(shared->held, user);
      shared->ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    remove_one(shared_->running, user);
    return false;
  }
  const auto limit = std::chrono::steady_clock::now() + shared_->settings.check_time_limit;
  shared_->ended.wait_until(lock, limit, [&] { return outcome->ended || shared_->stopped; });
  if (outcome->ended) return outcome->trusted;
  outcome->held = true;
  shared_->held.push_back(user);
  return false;
}

void RunningChecks::stop() {
  std::lock_guard lock(shared_->lock);
  shared_->stopped = true;
  shared_->ended.notify_all();
}

}  // namespace varno::service::daemon
