#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "qt_test_app.h"
#include "viewer/remote_request.h"
#include "viewer/testing/fake_joining_handle.h"

namespace varno::app {
namespace {

using Ending = RemoteRequest::Ending;
using Stage = RemoteRequest::Stage;

class RemoteRequestTest : public ::testing::Test {
 protected:
  void SetUp() override { language.choose(LanguageSetting::Language::En); }

  std::unique_ptr<RemoteRequest> make(std::optional<RemoteRequest::Unlock> unlock = {},
                                      std::optional<QString> own_device = {}) {
    auto me = [this](std::move_only_function<void(api::PeerInfo)> done) {
      ++me_asked;
      me_done = std::move(done);
    };
    return std::make_unique<RemoteRequest>(joining, me, std::move(unlock), std::move(own_device),
                                           [this](RemoteRequest::Entry entry) { entries.push_back(entry); });
  }

  // Sends the request and lets this side's description arrive.
  void send(RemoteRequest& request) {
    request.send();
    ASSERT_TRUE(me_done);
    (*std::exchange(me_done, std::nullopt))(api::PeerInfo{.typed_name = "Bo"});
  }

  void answer(JoinOutcome<bool> outcome) {
    ASSERT_TRUE(joining->request);
    (*std::exchange(joining->request, std::nullopt))(std::move(outcome));
  }

  QApplication& app = test::qt_app();  // before the texts, which install their translator on it
  QTemporaryDir dir;
  QSettings store{dir.filePath("settings.ini"), QSettings::IniFormat};
  LanguageSetting language{store};
  AppTexts texts{language, [] { return QStringList{"en"}; }};
  std::shared_ptr<FakeJoiningHandle> joining = std::make_shared<FakeJoiningHandle>();
  int me_asked = 0;
  std::optional<std::move_only_function<void(api::PeerInfo)>> me_done;
  std::vector<RemoteRequest::Entry> entries;
};

TEST_F(RemoteRequestTest, SendsOnceWhenThePageAsksAndEntersWithTheAnswer) {
  struct Case {
    const char* name;
    std::optional<RemoteRequest::Unlock> unlock;
    std::optional<QString> own_device;
    bool control;
    const char* call;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"control granted", {}, {}, true, "request Bo"},
           {"view only", {}, {}, false, "request Bo"},
           {"own device with its password", RemoteRequest::Unlock{"pw", "ticket"}, "dev-7", true,
            "unattended Bo pw ticket"},
       }) {
    joining = std::make_shared<FakeJoiningHandle>();
    entries.clear();
    me_asked = 0;
    auto request = make(c.unlock, c.own_device);
    EXPECT_EQ(request->sharerName(), "Ann");
    EXPECT_EQ(request->stage(), Stage::Ready) << c.name;
    EXPECT_EQ(me_asked, 0) << c.name;
    send(*request);
    request->send();
    EXPECT_EQ(me_asked, 1) << c.name;
    EXPECT_EQ(joining->take(), QStringList({c.call})) << c.name;
    answer(c.control);
    EXPECT_EQ(request->stage(), Stage::Entered) << c.name;
    EXPECT_EQ(request->ending(), Ending::SessionOpened) << c.name;
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(entries[0].joining, joining) << c.name;
    EXPECT_EQ(entries[0].control, c.control) << c.name;
    EXPECT_EQ(entries[0].own_device_id, c.own_device) << c.name;
    // The session now owns the join: closing the page stops nothing.
    request->cancel();
    request.reset();
    EXPECT_EQ(joining->take(), QStringList()) << c.name;
  }
}

TEST_F(RemoteRequestTest, FailuresCloseWithTheirTextAndEndTheJoin) {
  struct Case {
    const char* name;
    JoinFailure failure;
    std::uint32_t locked_seconds;
    Ending ending;
    std::optional<api::ShareFailure> kept;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"declined", api::ShareFailure::declined, 0, Ending::Refused, api::ShareFailure::declined, ""},
           {"locked out", api::ShareFailure::locked, 61, Ending::LockedOut, api::ShareFailure::locked,
            "Too many wrong tries. Try again in 2 minutes."},
           {"locked without a time", api::ShareFailure::locked, 0, Ending::Refused, api::ShareFailure::locked, ""},
           {"a lock-out time without a lock", api::ShareFailure::wrongSecret, 60, Ending::Refused,
            api::ShareFailure::wrongSecret, ""},
           {"withdrawn here", api::ShareFailure::cancelled, 0, Ending::Cancelled, std::nullopt, ""},
           {"the core broke", BrokenCall{"panic: index out of range"}, 0, Ending::Broken, std::nullopt,
            "The request could not be completed. Try again."},
       }) {
    joining = std::make_shared<FakeJoiningHandle>();
    joining->locked_seconds = c.locked_seconds;
    entries.clear();
    auto request = make();
    send(*request);
    joining->take();
    answer(std::unexpected(c.failure));
    EXPECT_EQ(request->stage(), Stage::Closed) << c.name;
    EXPECT_EQ(request->ending(), c.ending) << c.name;
    EXPECT_EQ(request->failure(), c.kept) << c.name;
    EXPECT_EQ(request->endingText(), c.text) << c.name;
    EXPECT_TRUE(entries.empty()) << c.name;
    request.reset();
    EXPECT_EQ(joining->take(), QStringList({"stop"})) << c.name;
  }
}

TEST_F(RemoteRequestTest, LeavingBeforeTheAnswerWithdrawsTheRequestAndIgnoresALateApproval) {
  auto request = make();
  send(*request);
  request->cancel();
  EXPECT_EQ(request->ending(), Ending::Cancelled);
  EXPECT_EQ(request->endingText(), "");
  answer(true);
  EXPECT_EQ(request->stage(), Stage::Closed);
  EXPECT_TRUE(entries.empty());
  request.reset();
  EXPECT_EQ(joining->take(), QStringList({"request Bo", "stop"}));

  // Closed while this side's description is still being made: nothing is sent.
  request = make();
  request->send();
  request->cancel();
  (*me_done)(api::PeerInfo{.typed_name = "Bo"});
  EXPECT_EQ(joining->take(), QStringList({"stop"}));

  // A page that goes away without a word (the window closes) ends the join too, also before sending.
  make().reset();
  request = make();
  send(*request);
  request.reset();
  answer(true);
  EXPECT_EQ(joining->take(), QStringList({"stop", "request Bo", "stop"}));
  EXPECT_TRUE(entries.empty());
}

TEST_F(RemoteRequestTest, LockOutsCountWholeMinutesRoundedUpInEveryLanguage) {
  struct Case {
    LanguageSetting::Language language;
    std::uint32_t seconds;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{
           {LanguageSetting::Language::En, 1, "Too many wrong tries. Try again in 1 minute."},
           {LanguageSetting::Language::En, 60, "Too many wrong tries. Try again in 1 minute."},
           {LanguageSetting::Language::En, 61, "Too many wrong tries. Try again in 2 minutes."},
           {LanguageSetting::Language::En, 600, "Too many wrong tries. Try again in 10 minutes."},
           {LanguageSetting::Language::Th, 61, "ใส่ผิดหลายครั้งเกินไป ลองใหม่ในอีก 2 นาที"},
           {LanguageSetting::Language::Lo, 600, "ໃສ່ຜິດຫຼາຍຄັ້ງເກີນໄປ ລອງໃໝ່ໃນອີກ 10 ນາທີ"},
       }) {
    language.choose(c.language);
    EXPECT_EQ(lockOutText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
  }
}

}  // namespace
}  // namespace varno::app
