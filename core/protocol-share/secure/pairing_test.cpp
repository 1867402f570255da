#include "protocol-share/secure/pairing.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol-share/secure/session.h"

namespace varno::secure {
namespace {

struct Pairing {
  std::vector<std::size_t> message_sizes;
  std::optional<SecureError> sharer_error;
  std::optional<SecureError> viewer_error;
  std::shared_ptr<SecureSession> sharer;
  std::shared_ptr<SecureSession> viewer;
};

// Both sides' steps in the order the session layer runs them, the messages passed by hand.
Pairing pair(std::string_view sharer_secret, std::string_view viewer_secret, std::string_view sharer_join,
             std::string_view viewer_join) {
  Pairing p;
  const wire::ByteView id_a = wire::as_bytes(pairing_identity_a), id_b = wire::as_bytes(pairing_identity_b);
  auto [viewer_spake, from_viewer] = spake2::Spake2::start(spake2::Side::b, wire::as_bytes(viewer_secret), id_a, id_b);
  auto [sharer_spake, from_sharer] = spake2::Spake2::start(spake2::Side::a, wire::as_bytes(sharer_secret), id_a, id_b);
  p.message_sizes = {from_viewer.size(), from_sharer.size()};
  auto sharer_key = spake2_finish(std::move(sharer_spake), from_viewer);
  auto viewer_key = spake2_finish(std::move(viewer_spake), from_sharer);
  EXPECT_TRUE(sharer_key && viewer_key);

  auto viewer_builder = noise_builder(*viewer_key, noise_prologue(wire::as_bytes(viewer_join)));
  auto sharer_builder = noise_builder(*sharer_key, noise_prologue(wire::as_bytes(sharer_join)));
  EXPECT_TRUE(viewer_builder && sharer_builder);
  auto viewer_hs = viewer_builder->build_initiator();
  auto sharer_hs = sharer_builder->build_responder();
  EXPECT_TRUE(viewer_hs && sharer_hs);

  auto first = noise_write_handshake(*viewer_hs);
  EXPECT_TRUE(first);
  p.message_sizes.push_back(first->size());
  if (auto r = noise_read_handshake(*sharer_hs, *first); !r) {
    p.sharer_error = r.error();
    return p;
  }
  auto second = noise_write_handshake(*sharer_hs);
  EXPECT_TRUE(second);
  p.message_sizes.push_back(second->size());
  if (auto r = noise_read_handshake(*viewer_hs, *second); !r) {
    p.viewer_error = r.error();
    return p;
  }
  auto sharer = SecureSession::from_handshake(std::move(*sharer_hs));
  auto viewer = SecureSession::from_handshake(std::move(*viewer_hs));
  EXPECT_TRUE(sharer && viewer);
  p.sharer = *sharer;
  p.viewer = *viewer;
  return p;
}

TEST(Pairing, OneSecretGivesTwoSessionsThatTalk) {
  const Pairing p = pair("123456789012", "123456789012", "join-7f3a", "join-7f3a");
  ASSERT_TRUE(p.sharer && p.viewer);
  EXPECT_EQ(p.message_sizes, (std::vector<std::size_t>{33, 33, 48, 48}));

  auto hello = p.viewer->seal_message_record(1, wire::as_bytes("hello"));
  ASSERT_TRUE(hello);
  auto opened = p.sharer->open_message_record(*hello);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->channel, 1);
  EXPECT_EQ(wire::as_text(opened->payload), "hello");

  std::uint64_t sequence = 0;
  auto back = p.sharer->seal_stream_record(1, sequence, wire::as_bytes("welcome"));
  ASSERT_TRUE(back);
  auto read = p.viewer->open_stream_record(wire::ByteView(*back).subspan(2));
  ASSERT_TRUE(read);
  EXPECT_EQ(wire::as_text(read->payload), "welcome");
  // A side cannot open its own records: each direction has its own key.
  EXPECT_EQ(p.sharer->open_stream_record(wire::ByteView(*back).subspan(2)).error(), SecureError::rejected());
}

TEST(Pairing, MismatchEndsAtTheSharersReadOfTheFirstHandshakeMessage) {
  struct Case {
    const char* name;
    const char* sharer_secret;
    const char* viewer_secret;
    const char* sharer_join;
    const char* viewer_join;
  };
  const Case cases[] = {
      {"different secrets", "123456789012", "123456789013", "join-1", "join-1"},
      {"different join ids", "123456789012", "123456789012", "join-1", "join-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Pairing p = pair(c.sharer_secret, c.viewer_secret, c.sharer_join, c.viewer_join);
    ASSERT_TRUE(p.sharer_error);
    EXPECT_EQ(*p.sharer_error, SecureError::wrong_secret());
    EXPECT_EQ(p.message_sizes, (std::vector<std::size_t>{33, 33, 48}));
    EXPECT_FALSE(p.sharer || p.viewer);
  }
}

TEST(Pairing, ATamperedHandshakeMessageIsWrongSecretAtItsReader) {
  Key32 key;
  key.bytes.fill(0x42);
  auto builder = noise_builder(key, noise_prologue(wire::as_bytes("join-1")));
  ASSERT_TRUE(builder);
  for (int tampered : {0, 1}) {
    for (std::size_t at = 0; at < 48; ++at) {
      SCOPED_TRACE(testing::Message() << "message " << tampered << " byte " << at);
      auto viewer = builder->build_initiator();
      auto sharer = builder->build_responder();
      auto first = noise_write_handshake(*viewer);
      ASSERT_TRUE(first);
      if (tampered == 0) {
        (*first)[at] ^= 0x80;
        EXPECT_EQ(noise_read_handshake(*sharer, *first).error(), SecureError::wrong_secret());
        continue;
      }
      ASSERT_TRUE(noise_read_handshake(*sharer, *first));
      auto second = noise_write_handshake(*sharer);
      ASSERT_TRUE(second);
      (*second)[at] ^= 0x80;
      EXPECT_EQ(noise_read_handshake(*viewer, *second).error(), SecureError::wrong_secret());
    }
  }
}

TEST(Pairing, Spake2MessageFaults) {
  const wire::ByteView id_a = wire::as_bytes(pairing_identity_a), id_b = wire::as_bytes(pairing_identity_b);
  auto [viewer, good] = spake2::Spake2::start(spake2::Side::b, wire::as_bytes("secret"), id_a, id_b);
  auto with_side = [&](std::uint8_t side, wire::ByteView element) {
    wire::Bytes m{side};
    m.insert(m.end(), element.begin(), element.end());
    return m;
  };
  const wire::ByteView element = wire::ByteView(good).subspan(1);
  wire::Bytes not_on_curve(32, 0), identity(32, 0), outside_group(32, 0);
  not_on_curve[0] = 2;   // no x belongs to y = 2
  identity[0] = 1;       // the neutral element, of order 1
  outside_group[0] = 3;  // on the curve, but not in the prime-order group
  struct Case {
    const char* name;
    wire::Bytes message;
  };
  const Case cases[] = {
      {"32 bytes", wire::Bytes(good.begin(), good.end() - 1)},
      {"34 bytes", with_side('B', with_side(good[1], element))},
      {"own side's letter", with_side('A', element)},
      {"symmetric letter", with_side('S', element)},
      {"not on the curve", with_side('B', not_on_curve)},
      {"neutral element", with_side('B', identity)},
      {"outside the group", with_side('B', outside_group)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [sharer, own] = spake2::Spake2::start(spake2::Side::a, wire::as_bytes("secret"), id_a, id_b);
    auto key = spake2_finish(std::move(sharer), c.message);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), SecureError::protocol("invalid SPAKE2 message"));
    EXPECT_EQ(key.error().text(), "the other side broke the protocol: invalid SPAKE2 message");
  }
}

TEST(Pairing, PrologueIsThePrefixAndTheJoinId) {
  EXPECT_EQ(wire::as_text(noise_prologue(wire::as_bytes("j-42"))), "varno-share/1j-42");
  EXPECT_EQ(wire::as_text(noise_prologue({})), "varno-share/1");
}

TEST(SecureError, TextsAndNames) {
  struct Case {
    SecureError error;
    const char* text;
    const char* debug;
  };
  const Case cases[] = {
      {SecureError::wrong_secret(), "the pairing secret does not match", "WrongSecret"},
      {SecureError::rejected(), "received data failed its security checks", "Rejected"},
      {SecureError::protocol("record is too large"), "the other side broke the protocol: record is too large",
       "Protocol(\"record is too large\")"},
      {SecureError::io(wire::IoError{wire::IoErrorKind::TimedOut, "timed out"}), "timed out", "Io(\"timed out\")"},
      {SecureError::crypto(noise::NoiseError::DecryptFailed), "encryption failed: decryption failed",
       "Crypto(\"decryption failed\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
  EXPECT_EQ(SecureError::io(wire::IoError{wire::IoErrorKind::TimedOut, "timed out"}).io_error()->kind,
            wire::IoErrorKind::TimedOut);
  EXPECT_EQ(SecureError::crypto(noise::NoiseError::DecryptFailed).noise_error(), noise::NoiseError::DecryptFailed);
  EXPECT_EQ(SecureError::rejected().io_error(), nullptr);
}

}  // namespace
}  // namespace varno::secure
