#include "calllayer/fault.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "wire/fail_fast.h"

namespace varno::calllayer {

namespace {

std::atomic<bool> backtraces_on{false};

// One line per frame, as the C library names it (addresses where the library hides its symbols).
std::string backtrace_here() {
  void* frames[48];
  const int n = ::backtrace(frames, 48);
  std::unique_ptr<char*, decltype(&std::free)> names(::backtrace_symbols(frames, n), &std::free);
  if (!names) return {};
  std::string text;
  for (int i = 1; i < n; ++i) text.append("\n  ").append(names.get()[i]);
  return text;
}

}  // namespace

Fault::Fault(const std::string& text) : std::runtime_error(text) {
  if (backtraces_on.load(std::memory_order_relaxed)) backtrace_ = backtrace_here();
}

Fault::Fault(const std::string& text, Plain) : std::runtime_error(text) {}

std::string current_fault_text() {
  constexpr std::string_view placeholder = "internal fault without a message";
  try {
    throw;
  } catch (const Fault& fault) {
    std::string text = *fault.what() ? fault.what() : std::string(placeholder);
    if (!fault.backtrace().empty()) text.append("\nbacktrace:").append(fault.backtrace());
    return text;
  } catch (const std::exception& e) {
    return *e.what() ? e.what() : std::string(placeholder);
  } catch (...) {
    return std::string(placeholder);
  }
}

void throw_not_available(std::string_view function_name) {
  throw NotAvailable(std::string(function_name) + " is not available in this build");
}

void record_backtraces(bool on) noexcept { backtraces_on.store(on, std::memory_order_relaxed); }

void die(std::string_view text) noexcept {
  wire::fail_fast("call layer: " + std::string(text));
}

}  // namespace varno::calllayer
