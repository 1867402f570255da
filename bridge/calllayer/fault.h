#pragma once
// Faults of API calls: an exception thrown while a call is decoded or runs. The call layer catches every one at
// the call's boundary and answers the fault reply (action 3 and a text); the next call works as before.
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varno::calllayer {

// A fault raised by a body. When backtraces are on (init_app turns them on), it records where it was raised,
// and the fault reply carries that after the message.
class Fault : public std::runtime_error {
 public:
  explicit Fault(const std::string& text);
  [[nodiscard]] const std::string& backtrace() const noexcept { return backtrace_; }

 protected:
  struct Plain {};
  Fault(const std::string& text, Plain);

 private:
  std::string backtrace_;
};

// A fault of the argument message itself (too short, bytes left over, bad UTF-8, a count or variant out of
// range, an unknown handle). Its text says all there is to say, so it records no backtrace.
class DecodeFault : public Fault {
 public:
  explicit DecodeFault(const std::string& text) : Fault(text, Plain{}) {}
};

// A function no subsystem has bound yet, or a port call after the shutdown.
class NotAvailable : public Fault {
 public:
  explicit NotAvailable(const std::string& text) : Fault(text, Plain{}) {}
};

// The text of the fault that is being handled (call inside a catch block).
[[nodiscard]] std::string current_fault_text();

// The fault of a function whose body no subsystem has bound yet.
[[noreturn]] void throw_not_available(std::string_view function_name);

void record_backtraces(bool on) noexcept;

// Ends the process: for faults inside an export itself, which may not unwind into the caller.
[[noreturn]] void die(std::string_view text) noexcept;

}  // namespace varno::calllayer
