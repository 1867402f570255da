// The owner check against a polkit of the test's own on a private message bus standing in for the system bus:
// what it asks for, and how each of polkit's answers reads.
#include "varno/platform/owner_check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <systemd/sd-bus.h>

namespace varno::platform {
namespace {

// A message bus of the test's own, until it goes.
class MessageBus {
 public:
  MessageBus() {
    if (FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r")) {
      char line[512];
      std::string text;
      while (::fgets(line, sizeof line, out)) text += line;
      ::pclose(out);
      std::istringstream lines(text);
      lines >> address_ >> pid_;
    }
  }
  ~MessageBus() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// What the fake polkit answers.
struct Answer {
  bool authorized = false;
  bool challenge = false;
  std::map<std::string, std::string> details{};
  const char* error = nullptr;  // a D-Bus error name instead of an answer
  bool holds = false;           // no answer until the question is cancelled, as while the user has not typed
};

// polkit's authority as far as the check needs it, served on a thread of its own: it keeps what it was asked.
class FakePolkit {
 public:
  FakePolkit(const std::string& address, Answer answer) : answer_(std::move(answer)) {
    ok_ = sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, address.c_str()) >= 0 &&
          sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0 &&
          sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/PolicyKit1/Authority",
                                   "org.freedesktop.PolicyKit1.Authority", vtable, this) >= 0 &&
          sd_bus_request_name(bus_, "org.freedesktop.PolicyKit1", 0) >= 0;
    if (ok_) serving_ = std::thread([this] {
      while (!stop_) {
        while (sd_bus_process(bus_, nullptr) > 0) {}
        sd_bus_wait(bus_, 50'000);
      }
    });
  }
  ~FakePolkit() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
    sd_bus_message_unref(held_);
    sd_bus_flush_close_unref(bus_);
  }
  bool ok() const { return ok_; }

  struct Asked {
    std::string subject;
    std::uint32_t pid = 0;
    bool has_start_time = false;
    std::string action;
    std::uint32_t flags = 0;
    std::string cancellation_id;
  };
  Asked asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  // The id of the question polkit was told to drop; empty while none was.
  std::string cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  static int check(sd_bus_message* call, void* self_pointer, sd_bus_error* error) {
    auto* self = static_cast<FakePolkit*>(self_pointer);
    Asked asked;
    const char* kind = nullptr;
    if (sd_bus_message_enter_container(call, 'r', "sa{sv}") < 0 || sd_bus_message_read(call, "s", &kind) < 0 ||
        sd_bus_message_enter_container(call, 'a', "{sv}") < 0)
      return -EINVAL;
    asked.subject = kind;
    while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(call, "s", &key);
      const std::string name = key;
      if (name == "pid") {
        sd_bus_message_read(call, "v", "u", &asked.pid);
      } else if (name == "start-time") {
        std::uint64_t start = 0;
        asked.has_start_time = sd_bus_message_read(call, "v", "t", &start) >= 0 && start > 0;
      } else {
        sd_bus_message_skip(call, "v");
      }
      sd_bus_message_exit_container(call);
    }
    sd_bus_message_exit_container(call);
    sd_bus_message_exit_container(call);
    const char* action = nullptr;
    sd_bus_message_read(call, "s", &action);
    asked.action = action;
    sd_bus_message_skip(call, "a{ss}");
    sd_bus_message_read(call, "u", &asked.flags);
    const char* cancellation_id = nullptr;
    sd_bus_message_read(call, "s", &cancellation_id);
    asked.cancellation_id = cancellation_id ? cancellation_id : "";
    {
      std::lock_guard lock(self->mutex_);
      self->asked_ = asked;
    }
    const Answer& answer = self->answer_;
    if (answer.error) return sd_bus_error_set(error, answer.error, "Action is not registered");
    if (answer.holds) {
      self->held_ = sd_bus_message_ref(call);
      return 1;
    }
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(call, &reply);
    sd_bus_message_open_container(reply, 'r', "bba{ss}");
    sd_bus_message_append(reply, "bb", answer.authorized, answer.challenge);
    sd_bus_message_open_container(reply, 'a', "{ss}");
    for (const auto& [key, value] : answer.details) sd_bus_message_append(reply, "{ss}", key.c_str(), value.c_str());
    sd_bus_message_close_container(reply);
    sd_bus_message_close_container(reply);
    const int sent = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return sent;
  }
  // As polkit does: the held question is answered with its cancelled error.
  static int cancel(sd_bus_message* call, void* self_pointer, sd_bus_error*) {
    auto* self = static_cast<FakePolkit*>(self_pointer);
    const char* id = nullptr;
    if (sd_bus_message_read(call, "s", &id) < 0) return -EINVAL;
    {
      std::lock_guard lock(self->mutex_);
      self->cancelled_ = id;
    }
    if (self->held_) {
      (void)sd_bus_reply_method_errorf(self->held_, "org.freedesktop.PolicyKit1.Error.Cancelled", "cancelled");
      self->held_ = sd_bus_message_unref(self->held_);
    }
    return sd_bus_reply_method_return(call, nullptr);
  }
  static constexpr sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("CheckAuthorization", "(sa{sv})sa{ss}us", "(bba{ss})", check, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("CancelCheckAuthorization", "s", "", cancel, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };

  sd_bus* bus_ = nullptr;
  bool ok_ = false;
  Answer answer_;
  std::atomic<bool> stop_ = false;
  std::thread serving_;
  std::mutex mutex_;
  Asked asked_;
  std::string cancelled_;
  sd_bus_message* held_ = nullptr;  // only the serving thread touches it
};

TEST(OwnerCheck, AsksPolkitToAuthenticateThisProcessForTheActionAndReadsEachAnswer) {
  MessageBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  struct Case {
    const char* name;
    Answer answer;
    OwnerCheck check;
  };
  for (const Case& c : {Case{"authorised", {.authorized = true}, OwnerCheck::passed},
                        Case{"dismissed", {.details = {{"polkit.dismissed", "true"}}}, OwnerCheck::failed},
                        Case{"refused", {}, OwnerCheck::failed},
                        Case{"no agent to ask", {.challenge = true}, OwnerCheck::notSetUp},
                        Case{"action not installed", {.error = "org.freedesktop.PolicyKit1.Error.Failed"},
                             OwnerCheck::notSetUp}}) {
    SCOPED_TRACE(c.name);
    FakePolkit polkit(bus.address(), c.answer);
    ASSERT_TRUE(polkit.ok());
    EXPECT_EQ(confirm_owner(owner_action, bus.address()), c.check);
    const auto asked = polkit.asked();
    EXPECT_EQ(asked.subject, "unix-process");
    EXPECT_EQ(asked.pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_TRUE(asked.has_start_time);
    EXPECT_EQ(asked.action, owner_action);
    EXPECT_EQ(asked.flags, 1u) << "the user may be asked";
    EXPECT_FALSE(asked.cancellation_id.empty()) << "the question can be dropped";
  }
}

// The user left, or the program quits, while polkit's agent still asks for the password: the question is dropped
// at polkit, which closes the dialog, and the asker stops waiting.
TEST(OwnerCheck, AWithdrawnQuestionEndsTheWaitAndPolkitDropsIt) {
  MessageBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  FakePolkit polkit(bus.address(), {.holds = true});
  ASSERT_TRUE(polkit.ok());
  OwnerQuestion question;
  std::optional<OwnerCheck> check;
  std::thread asker([&] { check = question.ask(owner_action, bus.address()); });
  for (int i = 0; i < 6000 && polkit.asked().action.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(polkit.asked().action.empty()) << "polkit was not asked";
  question.withdraw();
  asker.join();
  EXPECT_EQ(check, OwnerCheck::failed);
  EXPECT_EQ(polkit.cancelled(), polkit.asked().cancellation_id);
  // A withdrawn question stays withdrawn.
  EXPECT_EQ(question.ask(owner_action, bus.address()), OwnerCheck::failed);
}

TEST(OwnerCheck, WithoutPolkitOrWithoutABusNothingCanAsk) {
  MessageBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  EXPECT_EQ(confirm_owner(owner_action, bus.address()), OwnerCheck::notSetUp);
  EXPECT_EQ(confirm_owner(owner_action, "unix:path=/nonexistent/varno-test-bus"), OwnerCheck::notSetUp);
}

// Whoever starts the program names its buses; a polkit of theirs on the bus they call the system bus is not asked.
TEST(OwnerCheck, ABusNamedAsTheSystemBusInTheEnvironmentIsNotAsked) {
  MessageBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  FakePolkit polkit(bus.address(), {.authorized = true});
  ASSERT_TRUE(polkit.ok());
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
  ::unsetenv("VARNO_TEST_SYSTEM_BUS");
  EXPECT_EQ(owner_check_bus(), system_bus_address);
  EXPECT_NE(confirm_owner(owner_action, owner_check_bus()), OwnerCheck::passed);
  EXPECT_TRUE(polkit.asked().action.empty()) << "the user's own polkit was asked";
}

}  // namespace
}  // namespace varno::platform
