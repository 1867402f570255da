#include "protocol-share/secure/noise.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "hex.h"

namespace varno::noise {
namespace {

using test::from_hex;
using test::to_hex;

secure::Key32 key_from_hex(std::string_view hex) {
  const wire::Bytes b = from_hex(hex);
  secure::Key32 k;
  std::copy(b.begin(), b.end(), k.bytes.begin());
  return k;
}

nlohmann::json published_vector() {
  std::ifstream in(VARNO_SHARED_DIR "/testdata/noise/nnpsk0_25519_chachapoly_blake2s.json");
  EXPECT_TRUE(in) << "missing test vector";
  return nlohmann::json::parse(in)["vectors"][0];
}

NoiseHandshake build(const nlohmann::json& v, const char* side) {
  const std::string s = side;
  auto builder = NoiseBuilder::parse(v["protocol_name"].get<std::string>());
  EXPECT_TRUE(builder);
  EXPECT_TRUE(builder->set_psk(0, key_from_hex(v[s + "_psks"][0].get<std::string>())));
  builder->set_prologue(from_hex(v[s + "_prologue"].get<std::string>()));
  builder->set_fixed_ephemeral_for_test(key_from_hex(v[s + "_ephemeral"].get<std::string>()));
  auto hs = s == "init" ? builder->build_initiator() : builder->build_responder();
  EXPECT_TRUE(hs);
  return std::move(*hs);
}

TEST(Noise, ReproducesThePublishedVector) {
  const auto v = published_vector();
  ASSERT_EQ(v["protocol_name"], std::string(nnpsk0_protocol_name));
  NoiseHandshake initiator = build(v, "init");
  NoiseHandshake responder = build(v, "resp");
  const auto& messages = v["messages"];

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    NoiseHandshake& writer = i == 0 ? initiator : responder;
    NoiseHandshake& reader = i == 0 ? responder : initiator;
    const wire::Bytes payload = from_hex(messages[i]["payload"].get<std::string>());
    wire::Bytes message(256);
    auto written = writer.write_message(payload, message);
    ASSERT_TRUE(written);
    message.resize(*written);
    EXPECT_EQ(wire::to_hex(message), messages[i]["ciphertext"].get<std::string>());
    wire::Bytes read(256);
    auto got = reader.read_message(message, read);
    ASSERT_TRUE(got);
    read.resize(*got);
    EXPECT_EQ(read, payload);
  }
  ASSERT_TRUE(initiator.is_finished());
  ASSERT_TRUE(responder.is_finished());
  EXPECT_EQ(wire::to_hex(initiator.handshake_hash()), v["handshake_hash"].get<std::string>());
  EXPECT_EQ(wire::to_hex(responder.handshake_hash()), v["handshake_hash"].get<std::string>());

  auto init_transport = std::move(initiator).into_stateless_transport();
  auto resp_transport = std::move(responder).into_stateless_transport();
  ASSERT_TRUE(init_transport && resp_transport);
  // After the handshake the sides keep taking turns, each counting its own nonces from 0.
  for (std::size_t i = 2; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    const bool from_initiator = i % 2 == 0;
    const std::uint64_t nonce = (i - 2) / 2;
    const NoiseTransport& writer = from_initiator ? *init_transport : *resp_transport;
    const NoiseTransport& reader = from_initiator ? *resp_transport : *init_transport;
    const wire::Bytes payload = from_hex(messages[i]["payload"].get<std::string>());
    wire::Bytes message = payload;
    message.resize(payload.size() + tag_len);
    ASSERT_TRUE(writer.write_message(nonce, message));
    EXPECT_EQ(wire::to_hex(message), messages[i]["ciphertext"].get<std::string>());
    wire::Bytes read(payload.size());
    ASSERT_TRUE(reader.read_message(nonce, message, read));
    EXPECT_EQ(read, payload);
  }
}

TEST(Noise, TransportKeepsTheReservedNonceBack) {
  const auto v = published_vector();
  NoiseHandshake initiator = build(v, "init");
  NoiseHandshake responder = build(v, "resp");
  wire::Bytes buf(128), payload(128);
  auto n1 = initiator.write_message({}, buf);
  ASSERT_TRUE(n1);
  ASSERT_TRUE(responder.read_message(wire::ByteView(buf).first(*n1), payload));
  auto n2 = responder.write_message({}, buf);
  ASSERT_TRUE(n2);
  ASSERT_TRUE(initiator.read_message(wire::ByteView(buf).first(*n2), payload));
  auto sender = std::move(initiator).into_stateless_transport();
  auto receiver = std::move(responder).into_stateless_transport();
  ASSERT_TRUE(sender && receiver);

  wire::Bytes message(100 + tag_len, 0x33);
  ASSERT_TRUE(sender->write_message(UINT64_MAX - 1, message));
  wire::Bytes read(100);
  ASSERT_TRUE(receiver->read_message(UINT64_MAX - 1, message, read));
  EXPECT_EQ(read, wire::Bytes(100, 0x33));
  EXPECT_EQ(receiver->read_message(UINT64_MAX - 2, message, read).error(), NoiseError::DecryptFailed);
  EXPECT_EQ(sender->write_message(UINT64_MAX, message).error(), NoiseError::ReservedNonce);
  EXPECT_EQ(receiver->read_message(UINT64_MAX, message, read).error(), NoiseError::ReservedNonce);
}

TEST(Noise, RefusesMisuse) {
  EXPECT_EQ(NoiseBuilder::parse("Noise_NN_25519_ChaChaPoly_BLAKE2s").error(), NoiseError::UnsupportedProtocol);
  auto builder = NoiseBuilder::parse(nnpsk0_protocol_name);
  ASSERT_TRUE(builder);
  EXPECT_EQ(builder->build_initiator().error(), NoiseError::MissingPsk);
  EXPECT_EQ(builder->set_psk(1, secure::Key32{}).error(), NoiseError::BadPskPosition);
  ASSERT_TRUE(builder->set_psk(0, secure::Key32{}));

  auto responder = builder->build_responder();
  ASSERT_TRUE(responder);
  wire::Bytes buf(128);
  EXPECT_EQ(responder->write_message({}, buf).error(), NoiseError::WrongTurn);
  EXPECT_EQ(std::move(*responder).into_stateless_transport().error(), NoiseError::HandshakeUnfinished);

  auto initiator = builder->build_initiator();
  ASSERT_TRUE(initiator);
  wire::Bytes small(47);
  EXPECT_EQ(initiator->write_message({}, small).error(), NoiseError::BufferTooSmall);
  wire::Bytes huge(70000);
  EXPECT_EQ(initiator->write_message(wire::Bytes(65500), huge).error(), NoiseError::MessageTooLong);

  // A tampered first message fails the read, and the handshake cannot go on after that.
  auto first = initiator->write_message({}, buf);
  ASSERT_TRUE(first);
  buf[40] ^= 1;
  auto reader = builder->build_responder();
  wire::Bytes payload(128);
  EXPECT_EQ(reader->read_message(wire::ByteView(buf).first(*first), payload).error(), NoiseError::DecryptFailed);
  EXPECT_EQ(reader->write_message({}, buf).error(), NoiseError::HandshakeFailed);
}

}  // namespace
}  // namespace varno::noise
