#include "api/share/share_failure.h"

#include <gtest/gtest.h>

namespace varno::api {
namespace {

using session::SessionError;
using Code = session::ServerErrorCode;

TEST(ShareFailure, EverySessionErrorHasItsFailure) {
  struct Case {
    const char* name;
    SessionError error;
    ShareFailure failure;
  };
  const Case cases[] = {
      {"server not available", SessionError::server(Code::NotAvailable), ShareFailure::notAvailable},
      {"server busy", SessionError::server(Code::Busy), ShareFailure::busy},
      {"server sign-in", SessionError::server(Code::SignInRequired), ShareFailure::signInRequired},
      {"server rate limit", SessionError::server(Code::RateLimited), ShareFailure::rateLimited},
      {"server update", SessionError::server(Code::UpdateRequired), ShareFailure::updateRequired},
      {"server not allowed", SessionError::server(Code::NotAllowed), ShareFailure::unexpected},
      {"server bad request", SessionError::server(Code::BadRequest), ShareFailure::unexpected},
      {"server unspecified", SessionError::server(Code::Unspecified), ShareFailure::unexpected},
      {"disconnected", SessionError::disconnected(), ShareFailure::network},
      {"peer left", SessionError::peer_left(), ShareFailure::peerLeft},
      {"declined", SessionError::declined(), ShareFailure::declined},
      {"update required", SessionError::update_required(), ShareFailure::updateRequired},
      {"no path", SessionError::no_path(), ShareFailure::noPath},
      {"invalid target", SessionError::invalid_target(), ShareFailure::invalidTarget},
      {"share voided", SessionError::share_voided(), ShareFailure::shareVoided},
      {"first frame", SessionError::first_frame_timeout(), ShareFailure::firstFrameTimeout},
      {"wrong secret", SessionError::wrong_secret(), ShareFailure::wrongSecret},
      {"locked without seconds", SessionError::locked(0), ShareFailure::locked},
      {"locked", SessionError::locked(90), ShareFailure::locked},
      {"protocol", SessionError::protocol("expected HelloOk"), ShareFailure::unexpected},
      // A wrong code's digits fail in the pairing: not the unattended password's wrongSecret.
      {"pairing", SessionError::secure(secure::SecureError::wrong_secret()), ShareFailure::notAvailable},
      {"secure rejected", SessionError::secure(secure::SecureError::rejected()), ShareFailure::notAvailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(share_session_failure(c.error), c.failure);
  }
}

}  // namespace
}  // namespace varno::api
