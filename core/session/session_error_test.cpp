#include "session/session_error.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace varno::session {
namespace {

TEST(SessionError, TextsAndDebugForms) {
  struct Case {
    const char* name;
    SessionError error;
    const char* text;
    const char* debug;
  };
  const auto cases = std::to_array<Case>({
      {"server busy", SessionError::server(ServerErrorCode::Busy), "the server refused: Busy", "Server(Busy)"},
      {"server update required", SessionError::server(ServerErrorCode::UpdateRequired),
       "the server refused: UpdateRequired", "Server(UpdateRequired)"},
      {"disconnected", SessionError::disconnected(), "the connection to the server ended", "Disconnected"},
      {"peer left", SessionError::peer_left(), "the other side left", "PeerLeft"},
      {"declined", SessionError::declined(), "the sharer declined", "Declined"},
      {"update required", SessionError::update_required(), "this app needs an update", "UpdateRequired"},
      {"no path", SessionError::no_path(), "no media path could be opened", "NoPath"},
      {"invalid target", SessionError::invalid_target(), "the link or code is not valid", "InvalidTarget"},
      {"share voided", SessionError::share_voided(), "no valid link or code is left", "ShareVoided"},
      {"first frame", SessionError::first_frame_timeout(), "the first frame did not arrive in time",
       "FirstFrameTimeout"},
      {"wrong secret", SessionError::wrong_secret(), "the PIN or password was wrong", "WrongSecret"},
      {"locked 0", SessionError::locked(0), "too many wrong tries; locked for 0 seconds", "Locked(0)"},
      {"locked max", SessionError::locked(std::numeric_limits<std::uint32_t>::max()),
       "too many wrong tries; locked for 4294967295 seconds", "Locked(4294967295)"},
      {"protocol", SessionError::protocol("expected Welcome"),
       "the other side broke the protocol: expected Welcome", "Protocol(\"expected Welcome\")"},
      {"secure", SessionError::secure(secure::SecureError::wrong_secret()), "the pairing secret does not match",
       "Secure(WrongSecret)"},
      {"io", SessionError::io(wire::IoError{wire::IoErrorKind::Other, "Connection refused"}), "Connection refused",
       "Io(\"Connection refused\")"},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

TEST(SessionError, AFailedSendOnAGoneLinkIsIo) {
  const wire::IoError gone{wire::IoErrorKind::ConnectionAborted, "relay link has ended"};
  struct Case {
    const char* name;
    secure::SecureError sent;
    SessionError want;
  };
  for (const auto& c : std::to_array<Case>({
           {"link gone", secure::SecureError::io(gone), SessionError::io(gone)},
           {"secure layer", secure::SecureError::protocol("record is too large"),
            SessionError::secure(secure::SecureError::protocol("record is too large"))},
       })) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SessionError::failed_send(c.sent), c.want);
  }
}

TEST(SessionError, ReceiveFailuresMapToServerOrProtocol) {
  struct Case {
    const char* name;
    std::int32_t wire_code;
    ServerErrorCode kept;
  };
  for (auto c : std::to_array<Case>({{"busy", 3, ServerErrorCode::Busy},
                                     {"last known", 7, ServerErrorCode::UpdateRequired},
                                     {"unknown 9", 9, ServerErrorCode::Unspecified},
                                     {"negative", -5, ServerErrorCode::Unspecified}})) {
    SCOPED_TRACE(c.name);
    const auto e = SessionError::from_receive(rendezvous::ServerRefusal{rendezvous::server_code(c.wire_code)});
    EXPECT_EQ(e, SessionError::server(c.kept));
  }
  EXPECT_EQ(SessionError::from_receive(rendezvous::ProtocolFault{"invalid server message"}),
            SessionError::protocol("invalid server message"));
}

}  // namespace
}  // namespace varno::session
