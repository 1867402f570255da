#include "unattended/unattended_store.h"

#include <argon2.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "access-token/testing/test_signer.h"

namespace varno::unattended {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

constexpr std::uint64_t start = 1'800'000'000;

// The user's secret files in a folder of the test's, with writes that can be made to fail.
class TestFiles final : public StoreFiles {
 public:
  explicit TestFiles(secrets::SecretPlace place) : files_(user_secret_files(std::move(place))) {}
  std::optional<std::string> read(std::string_view name) override { return files_->read(name); }
  bool write(std::string_view name, std::string_view text) override {
    ++writes;
    return !fail_writes && files_->write(name, text);
  }
  void remove(std::string_view name) override { files_->remove(name); }

  bool fail_writes = false;
  int writes = 0;

 private:
  std::unique_ptr<StoreFiles> files_;
};

// A PHC string made with small costs, so that lock-out tables run quickly; the store checks with the string's own
// parameters.
std::string cheap_hash(std::string_view password) {
  const std::uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::string encoded(256, '\0');
  EXPECT_EQ(argon2id_hash_encoded(1, 8, 1, password.data(), password.size(), salt, sizeof salt, 32, encoded.data(),
                                  encoded.size()),
            ARGON2_OK);
  encoded.resize(encoded.find('\0'));
  return encoded;
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varno-unattended-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    store_ = make_store();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A store as a new process would have it, over the same files.
  std::unique_ptr<UnattendedStore> make_store() {
    auto files = std::make_unique<TestFiles>(place());
    files_ = files.get();
    return std::make_unique<UnattendedStore>(std::move(files), [this] { return Clock::time_point(now_); });
  }
  secrets::SecretPlace place() const { return {folder_ / "VarNo"}; }
  std::optional<std::string> record() const { return secrets::read_secret_file(place(), record_file); }
  void put_record(const std::string& text) { ASSERT_TRUE(secrets::write_secret_file(place(), record_file, text)); }
  std::optional<UnattendedRecord> parsed() const { return record() ? parse_record(*record()) : std::nullopt; }

  fs::path folder_;
  std::chrono::seconds now_{start};
  TestFiles* files_ = nullptr;
  std::unique_ptr<UnattendedStore> store_;
};

TEST_F(Store, SetWritesTheHashedPasswordAndClearTurnsOff) {
  const std::vector<std::string> words = {"someone@example.org"};
  EXPECT_EQ(store_->state(), UnattendedState::off);
  EXPECT_EQ(store_->set("short", words), UnattendedSetFailure::tooShort);
  EXPECT_EQ(store_->state(), UnattendedState::off);

  ASSERT_EQ(store_->set("Kx9#Vq2&Tm7z", words), std::nullopt);
  const auto text = record();
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->starts_with("varno-unattended/3\n$argon2id$v=19$m=65536,t=3,p=1$")) << *text;
  EXPECT_TRUE(text->ends_with("\n0\n0")) << *text;
  EXPECT_EQ(std::ranges::count(*text, '\n'), 3);
  EXPECT_EQ(text->find("Kx9#"), std::string::npos);
  EXPECT_EQ(store_->state(), UnattendedState::on);
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{PasswordCheck::Right});

  // A new password replaces the old one; a failed write leaves the setting as it was.
  ASSERT_EQ(store_->set("Zq!315274-Kxm", {}), std::nullopt);
  files_->fail_writes = true;
  EXPECT_EQ(store_->set("Kx9#Vq2&Tm7z", {}), UnattendedSetFailure::storeFailed);
  files_->fail_writes = false;
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{PasswordCheck::Wrong});
  EXPECT_EQ(store_->check_password("Zq!315274-Kxm"), PasswordCheck{PasswordCheck::Right});

  ASSERT_TRUE(secrets::write_secret_file(place(), tickets_file, "t 1"));
  store_->clear();
  EXPECT_EQ(store_->state(), UnattendedState::off);
  EXPECT_EQ(store_->check_password("Zq!315274-Kxm"), PasswordCheck{PasswordCheck::Off});
  EXPECT_EQ(secrets::read_secret_file(place(), tickets_file), "t 1");
  store_->clear();
}

TEST_F(Store, StateOfStoredTexts) {
  const std::string hash = cheap_hash("Kx9#Vq2&Tm7z");
  struct Case {
    const char* name;
    std::string text;
    UnattendedState state;
  };
  const Case cases[] = {
      {"valid", "varno-unattended/3\n" + hash + "\n0\n0", UnattendedState::on},
      {"empty count", "varno-unattended/3\n" + hash + "\n\n0", UnattendedState::off},
      {"fifth line", "varno-unattended/3\n" + hash + "\n0\n0\nmore", UnattendedState::off},
      {"earlier format", "varno-unattended/2\n" + hash + "\n0\n0", UnattendedState::outdated},
      {"first format", "varno-unattended/1\r\nwhatever", UnattendedState::outdated},
      {"later format", "varno-unattended/4\n" + hash + "\n0\n0", UnattendedState::off},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_record(c.text);
    EXPECT_EQ(store_->state(), c.state);
    if (c.state != UnattendedState::on) {
      EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{PasswordCheck::Off});
      EXPECT_EQ(record(), c.text) << "an attempt on no setting changes nothing";
    }
  }
}

TEST_F(Store, LockOutGrowsAndRightPasswordOpens) {
  const std::string hash = cheap_hash("Kx9#Vq2&Tm7z");
  put_record("varno-unattended/3\n" + hash + "\n0\n0");
  using enum PasswordCheck::Kind;
  // Three wrong, then the right one: the counters go back to 0.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(store_->check_password("wrong"), PasswordCheck{Wrong});
  EXPECT_EQ(parsed()->failed_attempts, 3u);
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{Right});
  EXPECT_EQ(parsed(), (UnattendedRecord{hash, 0, 0}));

  for (int i = 0; i < 4; ++i) EXPECT_EQ(store_->check_password("wrong"), PasswordCheck{Wrong}) << i;
  EXPECT_EQ(store_->check_password("wrong"), (PasswordCheck{Locked, 60}));
  EXPECT_EQ(parsed(), (UnattendedRecord{hash, 5, start + 60}));
  // Within the lock nothing is looked at or counted, not even the right password.
  now_ += 45s;
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), (PasswordCheck{Locked, 15}));
  EXPECT_EQ(parsed(), (UnattendedRecord{hash, 5, start + 60}));

  // Each wrong attempt after a lock ends locks for twice as long, up to an hour.
  const std::uint32_t locks[] = {120, 240, 480, 960, 1920, 3600, 3600};
  for (auto lock : locks) {
    now_ = std::chrono::seconds(parsed()->locked_until);
    EXPECT_EQ(store_->check_password("wrong"), (PasswordCheck{Locked, lock}));
  }
  EXPECT_EQ(parsed()->failed_attempts, 12u);
  now_ = std::chrono::seconds(parsed()->locked_until);
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{Right});
  EXPECT_EQ(parsed(), (UnattendedRecord{hash, 0, 0}));

  // A lock-until far ahead answers at most an hour; a password over 256 bytes is wrong without hashing.
  put_record("varno-unattended/3\n" + hash + "\n9\n" + std::to_string(start + 100000));
  now_ = std::chrono::seconds(start);
  EXPECT_EQ(store_->check_password("x"), (PasswordCheck{Locked, 3600}));
  put_record("varno-unattended/3\n" + hash + "\n4294967295\n0");
  EXPECT_EQ(store_->check_password(std::string(257, 'a')), (PasswordCheck{Locked, 3600}));
  EXPECT_EQ(parsed()->failed_attempts, 4294967295u) << "the count stops at its largest value";
  put_record("varno-unattended/3\nnot a hash\n0\n0");
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{Wrong});
}

TEST_F(Store, AttemptIsCountedBeforeThePasswordIsLookedAt) {
  const std::string hash = cheap_hash("Kx9#Vq2&Tm7z");
  put_record("varno-unattended/3\n" + hash + "\n2\n0");
  // The count cannot be written: the right password is refused and nothing changes.
  files_->fail_writes = true;
  EXPECT_EQ(store_->check_password("Kx9#Vq2&Tm7z"), PasswordCheck{PasswordCheck::Off});
  EXPECT_EQ(store_->check_password("wrong"), PasswordCheck{PasswordCheck::Off});
  EXPECT_EQ(parsed(), (UnattendedRecord{hash, 2, 0}));

  // Every write that the right password needs must succeed before it is Right: fail each one in turn.
  for (int fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    put_record("varno-unattended/3\n" + hash + "\n2\n0");
    struct FailNth final : StoreFiles {
      std::unique_ptr<StoreFiles> inner;
      int left;
      std::optional<std::string> read(std::string_view n) override { return inner->read(n); }
      bool write(std::string_view n, std::string_view t) override { return --left != 0 && inner->write(n, t); }
      void remove(std::string_view n) override { inner->remove(n); }
    };
    auto failing = std::make_unique<FailNth>();
    failing->inner = user_secret_files(place());
    failing->left = fail_at;
    UnattendedStore store(std::move(failing), [this] { return Clock::time_point(now_); });
    const auto check = store.check_password("Kx9#Vq2&Tm7z");
    if (check == PasswordCheck{PasswordCheck::Right}) {
      EXPECT_EQ(parsed(), (UnattendedRecord{hash, 0, 0}));
      EXPECT_GT(fail_at, 2);
      break;
    }
    EXPECT_EQ(check, PasswordCheck{PasswordCheck::Off});
    // The attempt was counted whenever the first write went through.
    EXPECT_EQ(parsed()->failed_attempts, fail_at == 1 ? 2u : 3u);
    ASSERT_LT(fail_at, 5);
  }
}

TEST_F(Store, ConcurrentAttemptsSeeEachOthersCounts) {
  put_record("varno-unattended/3\n" + cheap_hash("Kx9#Vq2&Tm7z") + "\n0\n0");
  std::vector<PasswordCheck> answers(7);
  std::vector<std::thread> threads;
  for (auto& a : answers) threads.emplace_back([&] { a = store_->check_password("wrong"); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::ranges::count(answers, PasswordCheck{PasswordCheck::Wrong}), 4);
  EXPECT_EQ(std::ranges::count(answers, PasswordCheck{PasswordCheck::Locked, 60}), 3);
  EXPECT_EQ(parsed()->failed_attempts, 5u);
}

// Tickets and this device's token, signed by a key the test makes.
class Tickets : public Store {
 protected:
  std::string device_token(std::string_view sub, std::string_view did, std::uint64_t exp) const {
    return signer_.mint(R"({"iss":"varno-account-api","aud":"varno","sub":")" + std::string(sub) + R"(","did":")" +
                        std::string(did) + R"(","iat":1,"exp":)" + std::to_string(exp) + "}");
  }
  std::string ticket(std::string_view jti, std::string_view tgt, std::uint64_t exp, std::string_view sub = "acct",
                     std::string_view did = "phone") const {
    return signer_.mint(R"({"iss":"varno-account-api","aud":"varno-unattended","sub":")" + std::string(sub) +
                        R"(","did":")" + std::string(did) + R"(","tgt":")" + std::string(tgt) + R"(","jti":")" +
                        std::string(jti) + R"(","iat":1,"exp":)" + std::to_string(exp) + "}");
  }
  std::expected<std::string, UnlockRefusal> check(UnattendedStore& store, const std::string& t,
                                                  std::string key = "") const {
    if (key.empty()) key = signer_.public_key_text();
    return store.check_unlock(key, device_token("acct", "desk", start + 3600), "phone", t);
  }

  access_token::TestSigner signer_;
  access_token::TestSigner other_signer_;
};

TEST_F(Tickets, Refusals) {
  const std::string good = ticket("t-0", "desk", start + 600);
  const auto own = device_token("acct", "desk", start + 3600);
  struct Case {
    const char* name;
    std::string key;
    std::string own_token;
    std::string asking;
    std::string ticket;
    UnlockRefusal refusal;
  };
  const Case cases[] = {
      {"empty key", "", own, "phone", good, UnlockRefusal::NoKey},
      {"blank key", " \n\t", own, "phone", good, UnlockRefusal::NoKey},
      {"padded key", signer_.public_key_text() + "=", own, "phone", good, UnlockRefusal::NoKey},
      {"own token expired long ago", signer_.public_key_text(), device_token("acct", "desk", start - 400), "phone",
       good, UnlockRefusal::OwnTokenInvalid},
      {"own token is a ticket", signer_.public_key_text(), good, "phone", good, UnlockRefusal::OwnTokenInvalid},
      {"ticket of another signer", signer_.public_key_text(), own, "phone",
       other_signer_.mint(R"({"iss":"varno-account-api","aud":"varno-unattended","sub":"acct","did":"phone",)"
                          R"("tgt":"desk","jti":"x","iat":1,"exp":1900000000})"),
       UnlockRefusal::Invalid},
      {"ticket expired 400 s ago", signer_.public_key_text(), own, "phone", ticket("t-1", "desk", start - 400),
       UnlockRefusal::Invalid},
      {"id with a line feed", signer_.public_key_text(), own, "phone", ticket("t\\n2", "desk", start + 600),
       UnlockRefusal::Invalid},
      {"another device of the account", signer_.public_key_text(), own, "phone", ticket("t-3", "laptop", start + 600),
       UnlockRefusal::NotForThis},
      {"another account", signer_.public_key_text(), own, "phone", ticket("t-4", "desk", start + 600, "other"),
       UnlockRefusal::NotForThis},
      {"another asking device", signer_.public_key_text(), own, "tablet", good, UnlockRefusal::NotForThis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store_->check_unlock(c.key, c.own_token, c.asking, c.ticket), std::unexpected(c.refusal));
  }
  EXPECT_FALSE(secrets::read_secret_file(place(), tickets_file).has_value()) << "no refused ticket is recorded";
  EXPECT_EQ(check(*store_, good, " " + signer_.public_key_text() + "\n"), "t-0");
}

TEST_F(Tickets, EachTicketIsTakenOnceAlsoAfterARestart) {
  const std::string t = ticket("t-1", "desk", start - 200);
  EXPECT_EQ(check(*store_, t), "t-1") << "expired 200 s ago is still taken";
  EXPECT_EQ(check(*store_, t), std::unexpected(UnlockRefusal::UsedBefore));
  EXPECT_EQ(secrets::read_secret_file(place(), tickets_file), "t-1 " + std::to_string(start - 200));

  auto restarted = make_store();
  EXPECT_EQ(check(*restarted, t), std::unexpected(UnlockRefusal::UsedBefore));
  EXPECT_EQ(check(*restarted, ticket("t-2", "desk", start + 600)), "t-2");

  // A failed write of the file does not refuse the ticket, and the id stays refused in this process.
  files_->fail_writes = true;
  const std::string t3 = ticket("t-3", "desk", start + 900);
  EXPECT_EQ(check(*restarted, t3), "t-3");
  EXPECT_EQ(check(*restarted, t3), std::unexpected(UnlockRefusal::UsedBefore));
  files_->fail_writes = false;

  // Entries are dropped once their expiry is 300 s past: the next write no longer holds t-1.
  now_ += 200s;
  EXPECT_EQ(check(*restarted, ticket("t-4", "desk", start + 900)), "t-4");
  EXPECT_EQ(secrets::read_secret_file(place(), tickets_file),
            "t-2 " + std::to_string(start + 600) + "\nt-3 " + std::to_string(start + 900) + "\nt-4 " +
                std::to_string(start + 900));
}

}  // namespace
}  // namespace varno::unattended
