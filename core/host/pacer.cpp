#include "host/pacer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace varno::host {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

constexpr std::uint64_t busy_queue = 1201;  // a link holding this much stayed busy through the tick
constexpr double estimate_floor = 16000.0;
constexpr nanoseconds calm{49'999'999};  // at or under: hold clears, key frames may be asked for
constexpr nanoseconds hold_above = 150ms;
constexpr nanoseconds congested_above = 100ms;
constexpr nanoseconds drop_above = 400ms;
constexpr nanoseconds settle = 300ms;      // congestion must last this long before the scale falls
constexpr nanoseconds change_gap = 500ms;  // at most one decrease per gap
constexpr double min_scale = 0.1;

template <class... Args>
std::string format_line(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string line(static_cast<std::size_t>(std::max(n, 0)), '\0');
  std::snprintf(line.data(), line.size() + 1, format, args...);
  return line;
}

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

double seconds_of(nanoseconds d) {
  const auto n = std::max<nanoseconds::rep>(d.count(), 0);
  return static_cast<double>(n / 1'000'000'000) + static_cast<double>(n % 1'000'000'000) / 1e9;
}

// A time in seconds as whole nanoseconds, rounded to the nearest; a time beyond the range saturates.
nanoseconds from_seconds(double seconds) {
  const double whole = std::floor(seconds);
  if (whole >= 9.0e9) return nanoseconds::max();
  return nanoseconds(static_cast<nanoseconds::rep>(whole) * 1'000'000'000 +
                     std::llround((seconds - whole) * 1e9));
}

std::int64_t whole_seconds(nanoseconds d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); }

const char* yes_no(bool b) { return b ? "true" : "false"; }

}  // namespace

Pacer::Pacer(std::shared_ptr<media::PaceLimit> limit, Clock::time_point now)
    : last_change_(now), limit_(std::move(limit)) {
  limit_->set_limit(1000);
  limit_->set_hold(false);
}

void Pacer::on_tick(Clock::time_point now, std::uint64_t queued, std::uint64_t sent, Clock::duration elapsed) {
  const std::uint64_t offered = add_saturating(prev_queued_, sent);
  const double drained = offered > queued ? static_cast<double>(offered - queued) : 0.0;
  const double sample = drained / std::max(seconds_of(elapsed), std::ldexp(1.0, -52));
  const bool stayed_busy = prev_queued_ >= busy_queue && queued >= busy_queue && offered > queued;
  const bool drained_faster = prev_queued_ >= busy_queue && sample > estimate_;
  if (stayed_busy || drained_faster) estimate_ = std::max(0.8 * estimate_ + 0.2 * sample, estimate_floor);
  prev_queued_ = queued;
  backlog_ = from_seconds(static_cast<double>(queued) / estimate_);
  sent_since_change_ = add_saturating(sent_since_change_, sent);

  if (backlog_ > hold_above)
    limit_->set_hold(true);
  else if (backlog_ <= calm)
    limit_->set_hold(false);

  const nanoseconds since_change = now - last_change_;
  if (backlog_ > congested_above || limit_->hold()) {
    good_since_.reset();
    if (!congested_since_) congested_since_ = now;
    if (now - *congested_since_ >= settle && sent_since_change_ > 0 && since_change >= change_gap &&
        scale_ > min_scale)
      set_scale(std::max(0.7 * scale_, min_scale), now);
  } else {
    congested_since_.reset();
    if (backlog_ > calm) {
      good_since_.reset();
    } else {
      if (!good_since_) good_since_ = now;
      const nanoseconds good = now - *good_since_;
      const std::int64_t quiet = whole_seconds(std::min(since_change, good));
      if (sent_since_change_ > 0 && scale_ < 1.0 && quiet >= 1) {
        const double average = static_cast<double>(sent_since_change_) / seconds_of(since_change);
        double factor = std::min(0.75 * estimate_ / average, 2.0);
        // A link that carries little more than is sent gets a small step, and only after a second quiet second.
        const bool hold_still = factor < 1.15 && quiet == 1;
        if (factor < 1.15) factor = 1.15;
        if (!hold_still) set_scale(std::min(scale_ * factor, 1.0), now);
      }
    }
  }

  limit_->log([&] {
    return format_line("pace backlog %llu sent %llu rate_kbps %.0f wait_ms %lld scale %.2f hold %s",
                       static_cast<unsigned long long>(queued), static_cast<unsigned long long>(sent),
                       estimate_ * 8 / 1000, static_cast<long long>(backlog_.count() / 1'000'000), scale_,
                       yes_no(limit_->hold()));
  });
}

bool Pacer::at_rest() const {
  // A calm tick sets good_since; one that found the queue empty left no backlog and cleared the hold.
  const bool calm_and_empty = prev_queued_ == 0 && good_since_.has_value();
  const bool scale_may_rise = sent_since_change_ > 0 && scale_ < 1.0;
  const bool key_frame_due = awaiting_key_ && !key_asked_;
  return calm_and_empty && !scale_may_rise && !key_frame_due && !limit_->has_log_sink();
}

bool Pacer::should_drop(bool key) {
  if (backlog_ > drop_above) {
    awaiting_key_ = true;
    key_asked_ = false;
    limit_->log([&] { return format_line("pace dropped keyframe %s", yes_no(key)); });
    return true;
  }
  if (key) {
    awaiting_key_ = false;
    return false;
  }
  return awaiting_key_;
}

bool Pacer::keyframe_due() {
  if (!awaiting_key_ || key_asked_ || backlog_ > calm) return false;
  key_asked_ = true;
  limit_->log([] { return std::string("pace asked for a keyframe"); });
  return true;
}

void Pacer::log_resend_skipped(std::uint32_t frame_id) {
  limit_->log([&] { return format_line("resend skipped frame %u", frame_id); });
}

void Pacer::log_resend(std::uint32_t frame_id, std::size_t asked, std::size_t sent) {
  limit_->log([&] { return format_line("resend frame %u asked %zu sent %zu", frame_id, asked, sent); });
}

void Pacer::set_scale(double scale, Clock::time_point now) {
  scale_ = scale;
  last_change_ = now;
  sent_since_change_ = 0;
  limit_->set_limit(static_cast<std::uint32_t>(std::lround(scale_ * 1000)));
}

}  // namespace varno::host
