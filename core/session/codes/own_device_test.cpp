#include "session/codes/own_device.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "command_output.h"
#include "hex.h"

namespace varno::session::inline codes::own_device {
namespace {

const SessionError unusable = SessionError::protocol("the other device's key is not usable");

std::array<std::uint8_t, 64> input_of(const DeviceKey& own, wire::ByteView other_public) {
  std::array<std::uint8_t, 64> input{};
  std::ranges::copy(own.private_key.bytes, input.begin());
  std::ranges::copy(other_public, input.begin() + 32);
  return input;
}

DeviceKey fresh_key() {
  auto key = new_key();
  EXPECT_TRUE(key.has_value());
  return key ? *key : DeviceKey{};
}

TEST(OwnDevice, BothSidesObtainTheSameSecret) {
  const DeviceKey sharer = fresh_key();
  const DeviceKey asker = fresh_key();
  const auto on_sharer = derive_secret(input_of(sharer, asker.public_key), Role::sharer, wire::as_bytes("session-7"));
  const auto on_asker = derive_secret(input_of(asker, sharer.public_key), Role::viewer, wire::as_bytes("session-7"));
  ASSERT_TRUE(on_sharer.has_value());
  ASSERT_TRUE(on_asker.has_value());
  EXPECT_EQ(*on_sharer, *on_asker);
  EXPECT_EQ(on_sharer->size(), 64u);
  for (char c : *on_sharer) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << c;

  const auto same_role = derive_secret(input_of(asker, sharer.public_key), Role::sharer, wire::as_bytes("session-7"));
  ASSERT_TRUE(same_role.has_value());
  EXPECT_NE(*same_role, *on_sharer) << "both sides claiming one role must not pair";

  const auto other_session =
      derive_secret(input_of(sharer, asker.public_key), Role::sharer, wire::as_bytes("session-8"));
  ASSERT_TRUE(other_session.has_value());
  EXPECT_NE(*other_session, *on_sharer);
}

// The same derivation written independently with python3-cryptography.
TEST(OwnDevice, MatchesAnIndependentDerivation) {
  const DeviceKey own = fresh_key();
  const DeviceKey other = fresh_key();
  for (Role role : {Role::sharer, Role::viewer}) {
    const bool sharer = role == Role::sharer;
    SCOPED_TRACE(sharer ? "sharer" : "viewer");
    const std::string command = std::string(VARNO_PYTHON) + " " VARNO_SOURCE_DIR "/core/session/codes/testing/own_device_peer.py " +
                                test::to_hex(own.private_key.bytes) + " " + test::to_hex(other.public_key) + " " +
                                (sharer ? "sharer" : "viewer") + " s-42";
    const auto out = test::run_command(command);
    ASSERT_EQ(out.exit_status, 0);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0], test::to_hex(own.public_key));
    EXPECT_EQ(derive_secret(input_of(own, other.public_key), role, wire::as_bytes("s-42")), out.lines[1]);
  }
}

TEST(OwnDevice, SmallOrderKeysAreRefused) {
  const DeviceKey own = fresh_key();
  const auto keys = std::to_array<const char*>({
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0100000000000000000000000000000000000000000000000000000000000000",
      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
      "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
  });
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    for (Role role : {Role::sharer, Role::viewer}) {
      auto secret = derive_secret(input_of(own, test::from_hex(key)), role, wire::as_bytes("s"));
      ASSERT_FALSE(secret.has_value());
      EXPECT_EQ(secret.error(), unusable);
      EXPECT_EQ(secret.error().text(), "the other side broke the protocol: the other device's key is not usable");
    }
  }
}

TEST(OwnDevice, PublicKeyOfAPrivateKey) {
  const DeviceKey key = fresh_key();
  EXPECT_EQ(public_key(key.private_key.bytes), key.public_key);
  // RFC 7748, section 6.1: Alice's and Bob's key pairs.
  struct Case {
    const char* private_key;
    const char* public_key;
  };
  for (const auto& c : {Case{"77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
                             "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"},
                        Case{"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
                             "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"}}) {
    const auto key = public_key(test::from_hex(c.private_key));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(test::to_hex(*key), c.public_key);
  }
}

TEST(OwnDevice, PrivateKeyLengths) {
  for (std::size_t n : {std::size_t{0}, std::size_t{31}, std::size_t{33}, std::size_t{64}}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(public_key(wire::Bytes(n, 7)), std::unexpected(SessionError::protocol("a device key is 32 bytes")));
  }
}

TEST(OwnDevice, NewKeyWithoutRandomness) {
  EXPECT_EQ(new_key([](std::span<std::uint8_t>) { return false; }),
            std::unexpected(SessionError::protocol("no system randomness")));
}

}  // namespace
}  // namespace varno::session::codes::own_device
