#include "access-token/staff_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "access-token/testing/test_signer.h"

namespace varno::access_token {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;

constexpr std::uint64_t clock_seconds = 1'700'000'000;
const system_clock::time_point wall_clock{std::chrono::seconds(clock_seconds)};

std::string staff_json(std::string_view name, std::string_view join, std::uint64_t exp) {
  return R"({"iss":"varno-account-api","aud":"varno-staff","sub":"staff-1","name":")" + std::string(name) +
         R"(","join":")" + std::string(join) + R"(","iat":1699990000,"exp":)" + std::to_string(exp) + "}";
}

TEST(TokenMoment, SubtractsTheSkewWithoutGoingBelowZero) {
  struct Case {
    const char* name;
    system_clock::duration since_epoch;
    std::uint64_t moment;
  };
  const Case cases[] = {
      {"before the epoch", -1s, 0},        {"half a second before the epoch", -500ms, 0},
      {"the epoch", 0s, 0},                {"299 s", 299s, 0},
      {"300 s", 300s, 0},                  {"301 s", 301s, 1},
      {"fraction dropped", 1000s + 999ms, 700}, {"today", std::chrono::seconds(clock_seconds), clock_seconds - 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(token_moment(system_clock::time_point(c.since_epoch)), c.moment);
  }
}

TEST(StaffProof, TableOfProofs) {
  const TestSigner signer;
  const TestSigner stranger;
  const std::string key = signer.public_key_text();
  const std::string good = signer.mint(staff_json("Somchai", "join-7", clock_seconds + 3600));
  struct Case {
    const char* name;
    std::string key_text;
    std::string token;
    std::string join;
    system_clock::time_point clock;
    std::optional<std::string> staff_name;
  };
  const Case cases[] = {
      {"valid", key, good, "join-7", wall_clock, "Somchai"},
      {"key with spaces and a line break", " " + key + "\n", good, "join-7", wall_clock, "Somchai"},
      {"name trimmed", key, signer.mint(staff_json(" Somchai Dee\xC2\xA0", "join-7", clock_seconds + 1)), "join-7",
       wall_clock, "Somchai Dee"},
      {"name only spaces", key, signer.mint(staff_json("  \xE3\x80\x80", "join-7", clock_seconds + 1)), "join-7",
       wall_clock, std::nullopt},
      {"name empty", key, signer.mint(staff_json("", "join-7", clock_seconds + 1)), "join-7", wall_clock,
       std::nullopt},
      {"join in other case", key, good, "JOIN-7", wall_clock, std::nullopt},
      {"join with a space", key, good, "join-7 ", wall_clock, std::nullopt},
      {"another join", key, good, "join-8", wall_clock, std::nullopt},
      {"empty token", key, "", "join-7", wall_clock, std::nullopt},
      {"empty join", key, good, "", wall_clock, std::nullopt},
      {"blank key", " \t ", good, "join-7", wall_clock, std::nullopt},
      {"key padded", key + "=", good, "join-7", wall_clock, std::nullopt},
      {"key of another signer", stranger.public_key_text(), good, "join-7", wall_clock, std::nullopt},
      {"not utf-8", key, good + "\xFF", "join-7", wall_clock, std::nullopt},
      {"ticket instead of proof", key,
       signer.mint(R"({"iss":"varno-account-api","aud":"varno-unattended","sub":"u","did":"a","tgt":"b",)"
                   R"("jti":"j","name":"Somchai","join":"join-7","iat":1,"exp":1800000000})"),
       "join-7", wall_clock, std::nullopt},
      // Within the skew: accepted until 300 s after expiry.
      {"expired 299 s ago", key, signer.mint(staff_json("Somchai", "join-7", clock_seconds - 299)), "join-7",
       wall_clock, "Somchai"},
      {"expired 300 s ago", key, signer.mint(staff_json("Somchai", "join-7", clock_seconds - 300)), "join-7",
       wall_clock, std::nullopt},
      {"clock before the epoch", key, signer.mint(staff_json("Somchai", "join-7", 1)), "join-7",
       system_clock::time_point(-10s), "Somchai"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify_staff_proof(c.key_text, wire::as_bytes(c.token), c.join, c.clock), c.staff_name);
  }
}

TEST(StaffProof, ReadsTheWallClockByDefault) {
  const TestSigner signer;
  const auto now = static_cast<std::uint64_t>(
      std::chrono::floor<std::chrono::seconds>(system_clock::now().time_since_epoch()).count());
  const std::string fresh = signer.mint(staff_json("Somchai", "join-7", now + 3600));
  const std::string stale = signer.mint(staff_json("Somchai", "join-7", now - 3600));
  EXPECT_EQ(verify_staff_proof(signer.public_key_text(), wire::as_bytes(fresh), "join-7"), "Somchai");
  EXPECT_EQ(verify_staff_proof(signer.public_key_text(), wire::as_bytes(stale), "join-7"), std::nullopt);
}

}  // namespace
}  // namespace varno::access_token
