// The local pipes' failures on real Unix sockets: each tells its caller what happened, not only that it failed.
#include "varno/platform/local_pipes.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "host/testing/pipe_test_server.h"

using namespace std::chrono_literals;

namespace varno::host {
namespace {

using platform::LocalPipeError;
using test_support::Listener;
using test_support::TempFolder;

platform::PipePlaces places_in(const TempFolder& folder) {
  platform::PipePlaces p;
  p.service_socket = folder.path() + "/service";
  p.helper_folder = folder.path();
  p.service_uid = getuid();
  p.helper_uid = getuid();
  p.service_wait = 50ms;
  return p;
}

TEST(LocalPipes, OpeningSaysWhyItFailed) {
  TempFolder folder;
  const auto places = places_in(folder);
  EXPECT_EQ(platform::open_helper_pipe(places, "nobody-listens"), std::unexpected(LocalPipeError::NotThere));
  EXPECT_EQ(platform::open_service_pipe(places), std::unexpected(LocalPipeError::NotThere));
  EXPECT_EQ(platform::open_helper_pipe(places, std::string(200, 'x')), std::unexpected(LocalPipeError::NameTooLong));

  Listener service(places.service_socket);
  auto other_user = places;
  other_user.service_uid = getuid() + 1;
  EXPECT_EQ(platform::open_service_pipe(other_user), std::unexpected(LocalPipeError::AccessDenied));
}

TEST(LocalPipes, ReadsAndWritesSayWhyTheyFailed) {
  TempFolder folder;
  const auto places = places_in(folder);
  Listener service(places.service_socket);
  auto silent = platform::open_service_pipe(places);
  ASSERT_TRUE(silent);
  std::array<std::uint8_t, 1> byte{};
  EXPECT_EQ(silent->read_some(byte), std::unexpected(LocalPipeError::TimedOut)) << "the service never answers";

  std::array<int, 2> fds{};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()), 0);
  platform::PipeStream ours(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(ours.write_all(wire::Bytes{1}), std::unexpected(LocalPipeError::Closed));

  platform::PipeStream none;
  EXPECT_EQ(none.read_some(byte), std::unexpected(LocalPipeError::Closed));
  EXPECT_EQ(text(LocalPipeError::AccessDenied), "access denied");
}

}  // namespace
}  // namespace varno::host
