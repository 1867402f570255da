#include "protocol-share/secure/spake2.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "command_output.h"
#include "hex.h"
#include "protocol-share/secure/pairing.h"

namespace varno::spake2 {
namespace {

using test::from_hex;
using test::to_hex;

struct PeerResult {
  wire::Bytes message;
  wire::Bytes key;
};

// Runs the independent implementation as `side`, finishing with our message.
PeerResult run_python_peer(char side, wire::ByteView password, wire::ByteView our_message) {
  const std::string command = std::string(VARNO_PYTHON) +
                              " " VARNO_SOURCE_DIR "/core/protocol-share/secure/testing/spake2_peer.py " + side + " '" +
                              wire::to_hex(password) + "' " + wire::to_hex(our_message);
  const auto out = test::run_command(command);
  EXPECT_EQ(out.exit_status, 0) << command;
  std::istringstream words(out.lines.empty() ? std::string() : out.lines.front());
  std::string message, key;
  words >> message >> key;
  return {from_hex(message), from_hex(key)};
}

const char* const passwords[] = {"123456789012", "Xk3-9fQa_7Lm2pWz", "", "\xE0\xB8\xAA\xE0\xB8\xA7"};

TEST(Spake2Interop, OurSharerPairsWithTheirViewer) {
  for (const char* password : passwords) {
    SCOPED_TRACE(password);
    auto [state, ours] = Spake2::start(Side::a, wire::as_bytes(password), wire::as_bytes(secure::pairing_identity_a),
                                       wire::as_bytes(secure::pairing_identity_b));
    const PeerResult peer = run_python_peer('B', wire::as_bytes(password), ours);
    ASSERT_EQ(peer.message.size(), message_len);
    EXPECT_EQ(peer.message[0], 'B');
    auto key = std::move(state).finish(peer.message);
    ASSERT_TRUE(key);
    EXPECT_EQ(wire::Bytes(key->bytes.begin(), key->bytes.end()), peer.key);
  }
}

TEST(Spake2Interop, TheirSharerPairsWithOurViewer) {
  for (const char* password : passwords) {
    SCOPED_TRACE(password);
    auto [state, ours] = Spake2::start(Side::b, wire::as_bytes(password), wire::as_bytes(secure::pairing_identity_a),
                                       wire::as_bytes(secure::pairing_identity_b));
    const PeerResult peer = run_python_peer('A', wire::as_bytes(password), ours);
    ASSERT_EQ(peer.message.size(), message_len);
    EXPECT_EQ(peer.message[0], 'A');
    auto key = std::move(state).finish(peer.message);
    ASSERT_TRUE(key);
    EXPECT_EQ(wire::Bytes(key->bytes.begin(), key->bytes.end()), peer.key);
  }
}

TEST(Spake2Interop, DifferentPasswordsGiveDifferentKeys) {
  auto [state, ours] =
      Spake2::start(Side::a, wire::as_bytes("123456789012"), wire::as_bytes(secure::pairing_identity_a),
                    wire::as_bytes(secure::pairing_identity_b));
  const PeerResult peer = run_python_peer('B', wire::as_bytes("123456789013"), ours);
  auto key = std::move(state).finish(peer.message);
  ASSERT_TRUE(key);
  ASSERT_EQ(peer.key.size(), 32u);
  EXPECT_NE(wire::Bytes(key->bytes.begin(), key->bytes.end()), peer.key);
}

}  // namespace
}  // namespace varno::spake2
