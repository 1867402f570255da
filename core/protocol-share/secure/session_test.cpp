#include "protocol-share/secure/session.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "protocol-share/secure/pairing.h"

namespace varno::secure {
namespace {

// A sharer's session, and the viewer's transport so that tests can seal records by hand with any nonce.
struct Peers {
  std::shared_ptr<SecureSession> sharer;
  std::shared_ptr<SecureSession> viewer;
  std::optional<noise::NoiseTransport> viewer_transport;

  static Peers make() {
    Key32 key;
    key.bytes.fill(0x5a);
    auto builder = noise_builder(key, noise_prologue(wire::as_bytes("join-1")));
    auto initiator = builder->build_initiator();
    auto responder = builder->build_responder();
    auto first = noise_write_handshake(*initiator);
    EXPECT_TRUE(noise_read_handshake(*responder, *first));
    auto second = noise_write_handshake(*responder);
    EXPECT_TRUE(noise_read_handshake(*initiator, *second));
    auto viewer = std::move(*initiator).into_stateless_transport();
    auto sharer = std::move(*responder).into_stateless_transport();
    Peers p;
    p.viewer_transport = *viewer;
    p.sharer = std::make_shared<SecureSession>(std::move(*sharer));
    p.viewer = std::make_shared<SecureSession>(std::move(*viewer));
    return p;
  }

  // nonce | sealed(plaintext) | tag, as the viewer would seal it.
  wire::Bytes craft(std::uint64_t nonce, wire::ByteView plaintext) const {
    wire::Bytes out(8);
    wire::write_be(out.data(), nonce);
    out.insert(out.end(), plaintext.begin(), plaintext.end());
    out.resize(out.size() + 16);
    EXPECT_TRUE(viewer_transport->write_message(nonce, std::span(out).subspan(8)));
    return out;
  }
  wire::Bytes craft_message(std::uint64_t nonce, std::uint8_t channel, wire::ByteView payload = {}) const {
    wire::Bytes plain{channel};
    plain.insert(plain.end(), payload.begin(), payload.end());
    return craft(nonce, plain);
  }
  wire::Bytes craft_stream_body(std::uint64_t nonce, std::uint8_t channel, std::uint64_t sequence) const {
    wire::Bytes plain{channel};
    wire::append_be(plain, sequence);
    return craft(nonce, plain);
  }
};

std::uint64_t nonce_of(wire::ByteView record) { return wire::read_be<std::uint64_t>(record.data()); }

TEST(SecureSession, NoncesCountFromZeroOverAllFormsAndChannels) {
  Peers p = Peers::make();
  std::uint64_t sequence = 0;
  auto stream = p.viewer->seal_stream_record(4, sequence, wire::as_bytes("a"));
  auto message = p.viewer->seal_message_record(1, wire::as_bytes("b"));
  auto datagram = p.viewer->seal_message_record(9, wire::as_bytes("c"));
  ASSERT_TRUE(stream && message && datagram);
  EXPECT_EQ(nonce_of(wire::ByteView(*stream).subspan(2)), 0u);
  EXPECT_EQ(nonce_of(*message), 1u);
  EXPECT_EQ(nonce_of(*datagram), 2u);
}

TEST(SecureSession, StreamRecordSizes) {
  struct Case {
    std::size_t payload;
    std::size_t length;  // L
  };
  const Case cases[] = {{0, 33}, {1, 34}, {16383, 0x4020}, {65502, 65535}};
  Peers p = Peers::make();
  std::uint64_t sequence = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    wire::Bytes payload(c.payload, 0xab);
    const std::uint64_t before = sequence;
    auto record = p.viewer->seal_stream_record(3, sequence, payload);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), c.length + 2);
    EXPECT_EQ(wire::read_be<std::uint16_t>(record->data()), c.length);
    EXPECT_EQ(sequence, before + 1);
    auto opened = p.sharer->open_stream_record(wire::ByteView(*record).subspan(2));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->channel, 3);
    EXPECT_EQ(opened->sequence, before);
    EXPECT_EQ(opened->payload, payload);
  }
}

TEST(SecureSession, TooLargeStreamRecordUsesUpItsNonceOnly) {
  Peers p = Peers::make();
  std::uint64_t sequence = 0;
  auto record = p.viewer->seal_stream_record(3, sequence, wire::Bytes(65503));
  ASSERT_FALSE(record);
  EXPECT_EQ(record.error(), SecureError::protocol("record is too large"));
  EXPECT_EQ(sequence, 0u);
  auto next = p.viewer->seal_message_record(1, {});
  EXPECT_EQ(nonce_of(*next), 1u);
}

TEST(SecureSession, ShortInputsAreRejectedByEveryForm) {
  Peers p = Peers::make();
  for (std::size_t len : {0, 7, 8, 16, 23}) {
    SCOPED_TRACE(len);
    const wire::Bytes input(len, 0);
    EXPECT_EQ(p.sharer->open_stream_record(input).error(), SecureError::rejected());
    EXPECT_EQ(p.sharer->open_message_record(input).error(), SecureError::rejected());
    EXPECT_EQ(p.sharer->open_datagram(input).error(), SecureError::rejected());
  }
}

TEST(SecureSession, EmptyPlaintextIsRejectedAndChangesNothing) {
  Peers p = Peers::make();
  const wire::Bytes empty = p.craft(5000, {});
  ASSERT_EQ(empty.size(), 24u);
  EXPECT_EQ(p.sharer->open_message_record(empty).error(), SecureError::rejected());
  EXPECT_EQ(p.sharer->open_stream_record(empty).error(), SecureError::rejected());
  EXPECT_EQ(p.sharer->open_datagram(empty).error(), SecureError::rejected());
  // Neither the entry of any channel nor the datagram window moved to 5000.
  EXPECT_TRUE(p.sharer->open_message_record(p.craft_message(3, 0)));
  EXPECT_TRUE(p.sharer->open_datagram(p.craft_message(1, 9)));
}

TEST(SecureSession, StreamPlaintextShorterThanItsHeaderIsRejected) {
  Peers p = Peers::make();
  const std::uint8_t plain[] = {4, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(p.sharer->open_stream_record(p.craft(0, plain)).error(), SecureError::rejected());
}

enum class Form { stream, message, datagram, forged_message, forged_datagram };

struct Step {
  Form form;
  std::uint8_t channel;
  std::uint64_t nonce;
  bool accepted;
};

void run_steps(const std::vector<Step>& steps) {
  Peers p = Peers::make();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    bool ok = false;
    switch (s.form) {
      case Form::stream: {
        auto r = p.sharer->open_stream_record(p.craft_stream_body(s.nonce, s.channel, 0));
        ok = r.has_value();
        if (r) {
          EXPECT_EQ(r->channel, s.channel);
        }
        break;
      }
      case Form::message:
      case Form::forged_message: {
        wire::Bytes record = p.craft_message(s.nonce, s.channel, wire::as_bytes("payload"));
        if (s.form == Form::forged_message) record.back() ^= 1;
        auto r = p.sharer->open_message_record(record);
        ok = r.has_value();
        if (r) {
          EXPECT_EQ(wire::as_text(r->payload), "payload");
        }
        break;
      }
      case Form::datagram:
      case Form::forged_datagram: {
        wire::Bytes record = p.craft_message(s.nonce, s.channel, wire::as_bytes("piece"));
        if (s.form == Form::forged_datagram) record[10] ^= 1;
        auto r = p.sharer->open_datagram(record);
        ok = r.has_value();
        if (r) {
          EXPECT_EQ(r->channel, s.channel);
        } else {
          EXPECT_EQ(r.error(), SecureError::rejected());
        }
        break;
      }
    }
    EXPECT_EQ(ok, s.accepted);
  }
}

TEST(SecureSession, NoncesGrowPerChannelByte) {
  using enum Form;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"in order", {{message, 1, 1, true}, {message, 1, 2, true}}},
      {"reverse order", {{message, 1, 2, true}, {message, 1, 1, false}}},
      {"same record twice", {{stream, 4, 1, true}, {stream, 4, 1, false}}},
      {"other channels in any order", {{message, 1, 5, true}, {stream, 4, 2, true}, {stream, 3, 1, true}}},
      {"streams and messages share an entry", {{stream, 4, 3, true}, {message, 4, 2, false}, {message, 4, 4, true}}},
      {"datagrams leave the entry alone", {{datagram, 1, 50, true}, {message, 1, 10, true}}},
      {"a forged record moves nothing", {{forged_message, 1, 90, false}, {message, 1, 10, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_steps(c.steps);
  }
}

TEST(SecureSession, DatagramReplayWindow) {
  using enum Form;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the same datagram twice", {{datagram, 9, 7, true}, {datagram, 9, 7, false}}},
      {"window edges below 10,000",
       {{datagram, 9, 10000, true}, {datagram, 9, 5905, true}, {datagram, 9, 5905, false},
        {datagram, 9, 5904, false}}},
      {"older unseen nonces in any order",
       {{datagram, 9, 10, true}, {datagram, 9, 5, true}, {datagram, 9, 8, true}, {datagram, 9, 5, false},
        {datagram, 9, 11, true}}},
      {"a jump of 10,000 clears the window",
       {{datagram, 9, 10000, true}, {datagram, 9, 20000, true}, {datagram, 9, 15905, true},
        {datagram, 9, 19999, true}, {datagram, 9, 15904, false}, {datagram, 9, 10000, false}}},
      {"moving forward frees the slots it passes over",
       {{datagram, 9, 1, true}, {datagram, 9, 4200, true}, {datagram, 9, 4097, true}}},
      {"one window for all channel bytes", {{datagram, 9, 3, true}, {datagram, 3, 3, false}}},
      {"a forged datagram moves nothing",
       {{forged_datagram, 9, 9000, false}, {datagram, 9, 100, true}, {datagram, 9, 9000, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run_steps(c.steps);
  }
}

}  // namespace
}  // namespace varno::secure
