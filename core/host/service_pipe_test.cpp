#include "host/service_pipe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "host/testing/pipe_test_server.h"

namespace varno::host {
namespace {

using namespace std::chrono_literals;

using test_support::Listener;
using test_support::read_n;
using test_support::TempFolder;

// The service played by a test: it takes one connection, reads want bytes and answers.
struct Service {
  TempFolder folder;
  platform::PipePlaces places = [&] {
    platform::PipePlaces p;
    p.service_socket = folder.path() + "/service";
    p.service_uid = getuid();
    return p;
  }();
  Listener listener{places.service_socket};

  std::future<wire::Bytes> serve(std::size_t want, std::optional<std::uint8_t> answer) {
    return std::async(std::launch::async, [this, want, answer] {
      auto p = listener.accept();
      wire::Bytes got = read_n(p, want);
      if (answer) (void)p.write_all(wire::Bytes{*answer});
      return got;
    });
  }
};

TEST(ServicePipe, TrustQueryAnswers) {
  struct Case {
    const char* name;
    std::optional<std::uint8_t> answer;
    int expected;
  };
  for (const auto& c : {Case{"trusted", 1, 2}, Case{"refused", 0, 1}, Case{"no answer", std::nullopt, 1}}) {
    SCOPED_TRACE(c.name);
    Service s;
    auto got = s.serve(1, c.answer);
    EXPECT_EQ(ask_service_trust(s.places), c.expected);
    EXPECT_EQ(got.get(), wire::Bytes{3});
  }
  platform::PipePlaces nobody;
  nobody.service_socket = "/nonexistent/varno-service";
  EXPECT_EQ(ask_service_trust(nobody), 0);
}

TEST(ServicePipe, ServerOfAnotherUserIsNotTheService) {
  Service s;
  s.places.service_uid = getuid() + 1;  // the service must run as someone else than this server
  auto got = s.serve(1, 1);
  EXPECT_EQ(ask_service_trust(s.places), 0);
  EXPECT_FALSE(start_helper_through_service(s.places, "0123456789abcdef0123456789abcdef"));
  got.wait();
}

TEST(ServicePipe, StartHelperSendsTheToken) {
  Service s;
  const std::string token = "0123456789abcdef0123456789abcdef";
  auto got = s.serve(33, 1);
  EXPECT_TRUE(start_helper_through_service(s.places, token));
  wire::Bytes expected = {1};
  expected.insert(expected.end(), token.begin(), token.end());
  EXPECT_EQ(got.get(), expected);
  auto refused = s.serve(33, 0);
  EXPECT_FALSE(start_helper_through_service(s.places, token));
  refused.wait();
}

// A service that takes the command and never answers: each command gives up after the service wait, as if no
// answer came, while the service still holds the connection.
TEST(ServicePipe, AServiceThatNeverAnswersFailsTheCommand) {
  Service s;
  s.places.service_wait = 200ms;
  std::promise<void> done;
  auto release = done.get_future();
  auto held = std::async(std::launch::async, [&] {
    auto first = s.listener.accept();
    auto second = s.listener.accept();
    release.wait();
  });
  EXPECT_EQ(ask_service_trust(s.places), 1);
  EXPECT_FALSE(start_helper_through_service(s.places, "0123456789abcdef0123456789abcdef"));
  done.set_value();
  held.wait();
}

TEST(ServicePipe, InstallerIsSentWithItsLengthOrNotAtAll) {
  Service s;
  const auto path = std::filesystem::path(s.folder.path()) / "installer";
  {
    std::ofstream f(path, std::ios::binary);
    f << std::string(20'000, 'x');
  }
  auto got = s.serve(5 + 20'000, 1);
  EXPECT_TRUE(install_update_through_service(s.places, path));
  const wire::Bytes request = got.get();
  ASSERT_EQ(request.size(), 20'005u);
  EXPECT_EQ(wire::Bytes(request.begin(), request.begin() + 5), (wire::Bytes{4, 0x20, 0x4E, 0, 0}));

  std::ofstream(path, std::ios::binary | std::ios::trunc).close();
  EXPECT_FALSE(install_update_through_service(s.places, path)) << "an empty installer";
  std::filesystem::resize_file(path, platform::max_installer_bytes + 1);
  EXPECT_FALSE(install_update_through_service(s.places, path)) << "a too large installer";
  // Neither opened the service's socket: the next connection is the one below.
  auto next = s.serve(1, 1);
  EXPECT_EQ(ask_service_trust(s.places), 2);
  EXPECT_EQ(next.get(), wire::Bytes{3});
}

}  // namespace
}  // namespace varno::host
