// The own devices over the test account service, with a watch the test feeds and a clock it moves: the waits
// between attempts to watch, which entry notices are shown, and what signing out forgets.
#include "devices/my_devices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>

#include "account/self_details.h"
#include "account/testing/account_test_support.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/texts/language_news.h"
#include "devices/device_cards.h"
#include "own_devices_fakes.h"
#include "sharing_fakes.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using fixture::AccountServer;
using test::call;
using test::FakeWatch;
using test::NamedDevice;

class MyDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    ASSERT_TRUE(folder_.isValid());
  }

  void signIn(AccountSession& session, const QString& email = QStringLiteral("den@example.com")) {
    const auto challenge = call<OtpChallenge>([&](auto done) {
      session.requestOtp(OtpChannel::email, email, std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server_.last_code(email.toStdString()));
    ASSERT_TRUE(call<void>([&](auto done) { session.verifyOtp(challenge->otpId, code, std::move(done)); }));
  }

  // Opens the watches the test hands out, or fails with `refusal` when none is waiting.
  void open(const QString&, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) {
    ++opened_;
    if (nextWatch_) return done(std::unique_ptr<OwnDeviceWatch>(std::exchange(nextWatch_, nullptr)));
    done(std::unexpected(api::ShareFailure::network));
  }

  // Waits until the model asks for its next wait, and lets that wait pass.
  std::chrono::milliseconds passWait() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(pending_); }, 60000));
    if (!pending_) throw std::runtime_error("no wait");
    const auto wait = waits_.back();
    std::exchange(pending_, nullptr)();
    return wait;
  }

  // Starts the model on a watch the test feeds, with the account's devices listed.
  FakeWatch* startWatching() {
    auto* watch = new FakeWatch;
    nextWatch_ = watch;
    model_.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return nextWatch_ == nullptr; }, 60000));
    EXPECT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
    return watch;
  }

  QString idOf(const QString& name) {
    for (const auto& device : model_.devices().value_or(QList<MyDevice>{}))
      if (device.name == name) return device.deviceId;
    return {};
  }

  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  NamedDevice device_{QStringLiteral("desk-0000000000000000000000000000")};
  AccountSession session_{api_, device_};
  QTemporaryDir folder_;
  FileSnapshotStore store_{folder_.filePath(QStringLiteral("snapshots"))};
  std::vector<std::chrono::milliseconds> waits_;
  std::move_only_function<void()> pending_;
  FakeWatch* nextWatch_ = nullptr;
  int opened_ = 0;
  MyDevices model_{session_,
                   [this](const QString& token, auto done) { open(token, std::move(done)); },
                   [] { return QStringLiteral("Desk"); },
                   store_,
                   [this](std::chrono::milliseconds wait, std::move_only_function<void()> then) {
                     waits_.push_back(wait);
                     pending_ = std::move(then);
                   }};
};

TEST_F(MyDevicesTest, FailedWatchesWaitLongerEachTimeUpTo120SecondsAndAWatchThatOpenedStartsAgainAt5) {
  signIn(session_);
  model_.start();
  std::vector<std::chrono::seconds> seen;
  for (int attempt = 0; attempt < 7; ++attempt) seen.push_back(std::chrono::duration_cast<std::chrono::seconds>(passWait()));
  EXPECT_EQ(seen, (std::vector<std::chrono::seconds>{5s, 10s, 20s, 40s, 80s, 120s, 120s}));

  auto* watch = new FakeWatch;
  nextWatch_ = watch;
  EXPECT_EQ(passWait(), 120s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return nextWatch_ == nullptr; }, 60000));
  watch->fail(api::ShareFailure::network);
  EXPECT_EQ(passWait(), 5s);
  EXPECT_EQ(passWait(), 10s);
  EXPECT_EQ(server_.requests("describeThisDevice"), 1) << "the device describes itself once per sign-in";
}

// A start describes the device to the account service. The first start names it with its own name; after the user
// renamed it, here or from another device, every later start keeps that name.
TEST_F(MyDevicesTest, ANameTheUserGaveStaysAtTheDevicesNextStart) {
  signIn(session_);
  NamedDevice laptop(QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows"));
  AccountSession laptopSession(api_, laptop);
  signIn(laptopSession);
  // Each program's own devices, started as the program starts them, until the device has described itself.
  const auto started = [&](AccountSession& session, const QString& own) {
    const int described = server_.requests("describeThisDevice");
    auto model = std::make_unique<MyDevices>(
        session, [](const QString&, auto done) { done(std::unexpected(api::ShareFailure::network)); },
        [own] { return own; }, store_, [](std::chrono::milliseconds, std::move_only_function<void()>) {});
    model->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server_.requests("describeThisDevice") > described; }, 60000));
    return model;
  };
  const auto names = [&] {
    EXPECT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
    QStringList listed;
    for (const auto& device : model_.devices().value_or(QList<MyDevice>{})) listed << device.name;
    listed.sort();
    return listed;
  };
  auto desk = started(session_, QStringLiteral("vm"));
  auto other = started(laptopSession, QStringLiteral("vm"));
  EXPECT_EQ(names(), QStringList({"vm", "vm"})) << "the first start names each device as the computer is named";

  // This device renamed here, the laptop renamed from here too; then both start again.
  ASSERT_TRUE(call<void>([&](auto done) { model_.rename(model_.thisDeviceId(), QStringLiteral("Front desk"), std::move(done)); }));
  QString laptopId;
  for (const auto& device : model_.devices().value_or(QList<MyDevice>{}))
    if (!device.thisDevice) laptopId = device.deviceId;
  ASSERT_TRUE(call<void>([&](auto done) { model_.rename(laptopId, QStringLiteral("Back office"), std::move(done)); }));
  desk.reset();
  other.reset();
  desk = started(session_, QStringLiteral("vm"));
  other = started(laptopSession, QStringLiteral("vm"));
  EXPECT_EQ(names(), QStringList({"Back office", "Front desk"}));
  EXPECT_EQ(desk->thisDeviceName(), QStringLiteral("Front desk"));
}

TEST_F(MyDevicesTest, NoticesShowWhatHappenedElsewhereAndEveryNotMe) {
  NamedDevice phoneDevice(QStringLiteral("phone-00000000000000000000000000"));
  AccountSession phone(api_, phoneDevice);
  signIn(session_);
  signIn(phone);
  ASSERT_TRUE(call<void>([&](auto done) { phone.describeThisDevice(QStringLiteral("Phone"), std::move(done)); }));
  std::vector<EntryNotice> handed;
  model_.setOnNotice([&](const EntryNotice& notice) { handed.push_back(notice); });
  FakeWatch* watch = startWatching();
  const QString desk = idOf(QStringLiteral("Desk"));
  const QString phoneId = idOf(QStringLiteral("Phone"));
  ASSERT_FALSE(desk.isEmpty());
  ASSERT_FALSE(phoneId.isEmpty());

  model_.disown(QStringLiteral("e-disowned"), false, [](AccountResult<void>) {});
  struct Case {
    const char* name;
    OwnDeviceNoticed event;
    std::optional<EntryNotice> shown;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"the phone entered this computer: the history shows it, not a notice",
            {"e1", OwnNotice::entered, phoneId, desk}, std::nullopt},
           {"this computer entered another", {"e2", OwnNotice::locked, desk, phoneId}, std::nullopt},
           {"the phone entered a device that is not listed",
            {"e3", OwnNotice::entered, phoneId, QStringLiteral("gone")},
            EntryNotice{"e3", OwnNotice::entered, QStringLiteral("Phone"), QString(), false}},
           {"the phone's codes locked it out of this computer",
            {"e4", OwnNotice::totpLocked, phoneId, desk},
            EntryNotice{"e4", OwnNotice::totpLocked, QStringLiteral("Phone"), QStringLiteral("Desk"), true}},
           {"a lock-out caused by this computer", {"e5", OwnNotice::totpLocked, desk, phoneId}, std::nullopt},
           {"not me about this computer",
            {"e6", OwnNotice::notMe, phoneId, desk},
            EntryNotice{"e6", OwnNotice::notMe, QStringLiteral("Phone"), QStringLiteral("Desk"), true}},
           {"not me about an entry disowned here", {"e-disowned", OwnNotice::notMe, phoneId, desk}, std::nullopt},
       }) {
    model_.closeNotice();
    handed.clear();
    watch->push(c.event);
    if (c.shown) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, 60000)) << c.name;
      EXPECT_EQ(handed, std::vector<EntryNotice>{*c.shown}) << c.name;
      EXPECT_EQ(model_.notice(), c.shown) << c.name;
      continue;
    }
    // A notice behind the case that is always shown tells when the case has been handled.
    watch->push(OwnDeviceNoticed{"marker", OwnNotice::notMe, phoneId, phoneId});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, 60000)) << c.name;
    EXPECT_EQ(handed.front().entryId, QStringLiteral("marker")) << c.name;
  }
}

// "Not me" about an entry into this computer ends what the entry opened before the service has answered, and
// whether or not it answers; one said on another device of the account does too.
TEST_F(MyDevicesTest, NotMeAboutAnEntryIntoThisComputerEndsItAtOnce) {
  signIn(session_);
  std::vector<EntryNotice> handed;
  model_.setOnNotice([&](const EntryNotice& notice) { handed.push_back(notice); });
  std::vector<QString> ended;
  model_.setOnEntryDisowned([&](const QString& entryId) { ended.push_back(entryId); });
  FakeWatch* watch = startWatching();
  const QString desk = idOf(QStringLiteral("Desk"));
  ASSERT_FALSE(desk.isEmpty());

  struct Said {
    const char* name;
    bool intoThisDevice;
    std::optional<fixture::AccountFault> fault;
    std::vector<QString> ended;
  };
  const fixture::AccountFault down{.kind = fixture::AccountFault::Kind::html, .status = 503};
  for (const Said& c : std::initializer_list<Said>{
           {"into this computer, the service down", true, down, {QStringLiteral("e1")}},
           {"into this computer, the service answers", true, std::nullopt, {QStringLiteral("e1")}},
           {"into another device", false, std::nullopt, {}},
       }) {
    SCOPED_TRACE(c.name);
    ended.clear();
    if (c.fault) server_.fail_next("disownUnattendedEntry", *c.fault);
    bool answered = false;
    model_.disown(QStringLiteral("e1"), c.intoThisDevice, [&](AccountResult<void>) { answered = true; });
    EXPECT_FALSE(answered);
    EXPECT_EQ(ended, c.ended) << "before the service answered";
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 60000));
    EXPECT_EQ(ended, c.ended) << "once";
  }

  struct Heard {
    const char* name;
    OwnDeviceNoticed event;
    std::vector<QString> ended;
  };
  const QString phone = QStringLiteral("phone-unlisted");
  for (const Heard& c : std::initializer_list<Heard>{
           {"not me about this computer", {"e2", OwnNotice::notMe, phone, desk}, {QStringLiteral("e2")}},
           {"not me about another device", {"e3", OwnNotice::notMe, desk, phone}, {}},
           {"an entry into this computer", {"e4", OwnNotice::entered, phone, desk}, {}},
       }) {
    SCOPED_TRACE(c.name);
    ended.clear();
    handed.clear();
    watch->push(c.event);
    // Not me is always noticed: the marker behind the case tells when the case has been handled.
    watch->push(OwnDeviceNoticed{"marker", OwnNotice::notMe, phone, phone});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty() && handed.back().entryId == QStringLiteral("marker"); }, 60000));
    EXPECT_EQ(ended, c.ended);
  }
}

// "Not me" about an entry into this computer by a device it has not listed yet ends the entry at once: not once
// a listing of the devices, which may be slow or never answer, has named the device.
TEST_F(MyDevicesTest, NotMeFromADeviceNotListedYetEndsTheEntryBeforeAnyListing) {
  signIn(session_);
  std::vector<QString> ended;
  model_.setOnEntryDisowned([&](const QString& entryId) { ended.push_back(entryId); });
  FakeWatch* watch = startWatching();
  const QString desk = idOf(QStringLiteral("Desk"));
  ASSERT_FALSE(desk.isEmpty());
  server_.fail_next("listDevices", fixture::AccountFault{.kind = fixture::AccountFault::Kind::stall_head});
  watch->push(OwnDeviceNoticed{"e5", OwnNotice::notMe, QStringLiteral("phone-unlisted"), desk});
  EXPECT_EQ(ended, std::vector<QString>{QStringLiteral("e5")});
}

TEST_F(MyDevicesTest, AsksFromUnknownDevicesOrDevicesWithoutAKeyAreDeclined) {
  NamedDevice phoneDevice(QStringLiteral("phone-00000000000000000000000000"));
  phoneDevice.makesKeys = false;
  AccountSession phone(api_, phoneDevice);
  signIn(session_);
  signIn(phone);
  std::vector<QString> answered;
  model_.setOnAsk([&](const OwnDeviceAsked& ask, const MyDevice&, auto done) {
    answered.push_back(ask.ask_id);
    done(std::nullopt);
  });
  auto* watch = new FakeWatch;
  nextWatch_ = watch;
  model_.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return nextWatch_ == nullptr; }, 60000));
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  const int listings = server_.requests("listDevices");

  watch->push(OwnDeviceAsked{QStringLiteral("a1"), QStringLiteral("nobody")});
  watch->push(OwnDeviceAsked{QStringLiteral("a2"), idOf(QString())});
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch->declined.size() == 2; }, 60000));
  EXPECT_EQ(watch->declined, (std::vector<QString>{QStringLiteral("a1"), QStringLiteral("a2")}));
  EXPECT_TRUE(answered.empty());
  EXPECT_EQ(server_.requests("listDevices"), listings + 2) << "each ask looks the list up again once";
}

TEST_F(MyDevicesTest, SigningOutForgetsTheDevicesAndDeletesThePictures) {
  signIn(session_);
  auto* watch = new FakeWatch;
  const auto closed = watch->closed;
  nextWatch_ = watch;
  model_.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return nextWatch_ == nullptr; }, 60000));
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  const QString desk = idOf(QStringLiteral("Desk"));
  watch->push(OwnDevicesOnline{{desk}});
  model_.keepSnapshot(desk, QByteArray("\xff\xd8jpeg"));
  store_.settle();
  const QString folder = folder_.filePath(QStringLiteral("snapshots"));
  ASSERT_TRUE(QFile::exists(folder + "/" + FileSnapshotStore::fileName(desk)));

  // A listing that answers after the sign-out does not bring the devices back.
  bool listed = false;
  model_.refresh([&](AccountResult<void>) { listed = true; });
  session_.forget(std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return listed; }, 60000));
  EXPECT_FALSE(model_.devices());
  EXPECT_FALSE(model_.isOnline(idOf(QStringLiteral("Desk"))));
  EXPECT_FALSE(model_.snapshotOf(desk));
  store_.settle();
  EXPECT_FALSE(QDir(folder).exists());
  EXPECT_TRUE(*closed);
}

// A remote's tab can stay open across a sign-out, and its pictures keep coming: none is kept once signed out,
// nor under the next sign-in when that account does not list the device.
TEST_F(MyDevicesTest, PicturesOfATabOpenAcrossASignOutAreNotKept) {
  NamedDevice phoneDevice(QStringLiteral("phone-00000000000000000000000000"));
  AccountSession phone(api_, phoneDevice);
  signIn(session_);
  signIn(phone);
  ASSERT_TRUE(call<void>([&](auto done) { phone.describeThisDevice(QStringLiteral("Phone"), std::move(done)); }));
  startWatching();
  const QString phoneId = idOf(QStringLiteral("Phone"));
  ASSERT_FALSE(phoneId.isEmpty());
  const QString folder = folder_.filePath(QStringLiteral("snapshots"));
  const QString file = folder + "/" + FileSnapshotStore::fileName(phoneId);
  const QByteArray jpeg("\xff\xd8jpeg");
  model_.keepSnapshot(phoneId, jpeg);
  store_.settle();
  ASSERT_TRUE(QFile::exists(file));

  session_.forget(std::nullopt);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(folder).exists(); }, 60000));
  model_.keepSnapshot(phoneId, jpeg);
  EXPECT_FALSE(model_.snapshotOf(phoneId)) << "signed out";
  EXPECT_FALSE(QFile::exists(file)) << "signed out";

  signIn(session_, QStringLiteral("eve@example.com"));
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  ASSERT_TRUE(idOf(QStringLiteral("Phone")).isEmpty());
  model_.keepSnapshot(phoneId, jpeg);
  EXPECT_FALSE(model_.snapshotOf(phoneId)) << "signed in to another account";
  EXPECT_FALSE(QFile::exists(file)) << "signed in to another account";
}

TEST_F(MyDevicesTest, TheCardsTellTheirViewsToReadTheirTextsAgainWhenTheLanguageChanges) {
  NamedDevice laptop{QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows")};
  AccountSession laptopSession{api_, laptop};
  signIn(session_);
  signIn(laptopSession);
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  DeviceCards cards(model_);
  ASSERT_EQ(cards.rowCount(), 1);
  QSignalSpy told(&cards, &QAbstractItemModel::dataChanged);
  emit LanguageNews::instance().changed();
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0][0].toModelIndex().row(), 0);
}

// A card's picture is the address of the device's kept snapshot, which a new picture changes; the card holds no
// picture itself, so reading it again costs nothing.
TEST_F(MyDevicesTest, ACardsPictureIsTheAddressOfTheKeptSnapshot) {
  NamedDevice laptop{QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows")};
  AccountSession laptopSession{api_, laptop};
  signIn(session_);
  signIn(laptopSession);
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  DeviceCards cards(model_);
  ASSERT_EQ(cards.rowCount(), 1);
  const QString id = cards.data(cards.index(0), DeviceCards::DeviceIdRole).toString();
  const auto picture = [&] { return cards.data(cards.index(0), DeviceCards::SnapshotRole).toString(); };
  EXPECT_EQ(picture(), QString()) << "no picture kept yet";
  model_.keepSnapshot(id, QByteArray("\xff\xd8" "first"));
  const QString first = picture();
  EXPECT_TRUE(first.startsWith(QStringLiteral("image://snapshots/"))) << first.toStdString();
  EXPECT_EQ(first, *model_.snapshotAddressOf(id));
  model_.keepSnapshot(id, QByteArray("\xff\xd8second"));
  EXPECT_NE(picture(), first);
}

// The account page's devices row counts every device of the account, this one too, once the list is loaded.
TEST_F(MyDevicesTest, TheDeviceCountIsTheListedDevicesOnceLoaded) {
  QSettings store(folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  LanguageSetting language(store);
  language.choose(LanguageSetting::Language::En);
  AppTexts texts(language, [] { return QStringList{QStringLiteral("en")}; });
  NamedDevice laptop{QStringLiteral("laptop-0000000000000000000000000"), QStringLiteral("windows")};
  AccountSession laptopSession{api_, laptop};
  DeviceCards cards(model_);
  EXPECT_EQ(cards.countText(), QString());
  signIn(session_);
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  EXPECT_EQ(cards.countText(), QStringLiteral("1 device"));
  signIn(laptopSession);
  QSignalSpy changed(&cards, &DeviceCards::changed);
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  EXPECT_FALSE(changed.isEmpty());
  EXPECT_EQ(cards.countText(), QStringLiteral("2 devices"));
  language.choose(LanguageSetting::Language::Th);
  EXPECT_EQ(cards.countText(), QStringLiteral("2 อุปกรณ์"));
  language.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(cards.countText(), QStringLiteral("2 ອຸປະກອນ"));
}

TEST(DeviceCardTexts, LastActiveColumnsAndPlatforms) {
  test::qt_app();
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  LanguageSetting language(store);
  language.choose(LanguageSetting::Language::En);
  AppTexts texts(language, [] { return QStringList{QStringLiteral("en")}; });
  const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
  struct Case {
    qint64 secondsAgo;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{{-30, "just now"},
                                                   {59, "just now"},
                                                   {60, "1 minute ago"},
                                                   {59 * 60 + 59, "59 minutes ago"},
                                                   {61 * 60, "1 hour ago"},
                                                   {23 * 3600 + 3599, "23 hours ago"},
                                                   {25 * 3600, "1 day ago"},
                                                   {3 * 86400, "3 days ago"}}) {
    EXPECT_EQ(lastActiveText(now, now.addSecs(-c.secondsAgo)), QString::fromUtf8(c.text)) << c.secondsAgo;
  }
  for (const auto& [count, text] : std::initializer_list<std::pair<int, const char*>>{
           {0, "0 devices"}, {1, "1 device"}, {2, "2 devices"}, {21, "21 devices"}}) {
    EXPECT_EQ(deviceCountText(count), QString::fromUtf8(text)) << count;
  }
  for (const auto& [width, columns] : std::initializer_list<std::pair<double, int>>{
           {0, 1}, {311, 1}, {612, 2}, {636, 2}, {923, 2}, {924, 3}, {2000, 3}}) {
    EXPECT_EQ(deviceCardColumns(width), columns) << width;
  }
  for (const auto& [width, columns] : std::initializer_list<std::pair<double, int>>{
           {0, 1}, {439, 1}, {440, 2}, {659, 2}, {660, 3}, {1099, 4}, {1100, 5}, {3000, 5}}) {
    EXPECT_EQ(homeTileColumns(width), columns) << width;
  }
  for (const auto& [platform, name] : std::initializer_list<std::pair<const char*, const char*>>{
           {"android", "Android"}, {"ios", "iOS"}, {"macos", "macOS"}, {"windows", "Windows"}, {"linux", "Linux"},
           {"freebsd", "freebsd"}}) {
    EXPECT_EQ(platformName(QString::fromLatin1(platform)), QString::fromLatin1(name)) << platform;
  }
}

TEST_F(MyDevicesTest, SelfDetailsSpeakForTheAccountOnlyWhenItHasADisplayName) {
  varno::test::FakeQuickShareApi api;
  SelfDetails self(session_, model_, api);
  EXPECT_FALSE(self.fromAccount()) << "signed out";
  EXPECT_EQ(self.details(QStringLiteral("badge"), QStringLiteral("Guest")), api.thisDevice(QStringLiteral("Guest")));

  signIn(session_);
  model_.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened_ > 0; }, 60000)) << "described before watching";
  ASSERT_TRUE(call<void>([&](auto done) { model_.refresh(std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { session_.setDisplayName(QStringLiteral("   "), std::move(done)); }));
  ASSERT_TRUE(call<AccountInfo>([&](auto done) { session_.loadInfo(std::move(done)); }));
  EXPECT_FALSE(self.fromAccount()) << "a blank display name";
  EXPECT_EQ(self.details({}, QStringLiteral("Guest")).typed_name, "Guest");

  ASSERT_TRUE(call<void>([&](auto done) { session_.setDisplayName(QStringLiteral(" Ann "), std::move(done)); }));
  ASSERT_TRUE(call<AccountInfo>([&](auto done) { session_.loadInfo(std::move(done)); }));
  ASSERT_TRUE(call<void>([&](auto done) { session_.setShowPhoto(false, std::move(done)); }));
  ASSERT_TRUE(self.fromAccount());
  EXPECT_EQ(self.name(), QStringLiteral("Ann"));
  EXPECT_EQ(self.deviceName(), QStringLiteral("Desk"));
  EXPECT_EQ(self.seenAs(), QStringLiteral("Ann · Desk"));
  const api::PeerInfo me = self.details(QStringLiteral("Staff"), QStringLiteral("Guest"));
  EXPECT_EQ(me.typed_name, "Ann");
  EXPECT_EQ(me.device_name, "Desk");
  EXPECT_EQ(me.staff_badge, "Staff");
  EXPECT_TRUE(me.photo.empty()) << "the photo is hidden";
}

TEST(JoinedName, KeepsThePartsThatAreNotBlankAsTheyAre) {
  const QString dot = QStringLiteral(" · ");
  struct Case {
    QString first, second, joined;
  };
  for (const Case& c : {Case{"", "", ""}, Case{" ", "PC", "PC"}, Case{"Ann ", "PC", "Ann " + dot + "PC"},
                        Case{"Ann", "  ", "Ann"}, Case{"Ann", "Office", "Ann" + dot + "Office"}})
    EXPECT_EQ(joinedName(c.first, c.second), c.joined) << c.first.toStdString() << "|" << c.second.toStdString();
}

}  // namespace
}  // namespace varno::app
