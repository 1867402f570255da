// The history of entries without approval and their notices, over the test account service with two devices of
// one account: the words of a row and of a notice, reloading on new notices, deleting with the authenticator's
// code, one system notification per notice, and "Not me".
#include "account/entry_history.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "account/entry_notices.h"
#include "account/testing/account_test_support.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "own_devices_fakes.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using fixture::AccountFault;
using fixture::AccountServer;
using test::call;
using test::FakeWatch;
using test::NamedDevice;

const std::string den = "den@example.com";

QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromUtf8(iso), Qt::ISODate); }

// The texts in English for the tests that read words; the application comes first, as the texts need it.
class English {
 public:
  English() {
    test::qt_app();
    language_.choose(LanguageSetting::Language::En);
    texts_ = std::make_unique<AppTexts>(language_, [] { return QStringList{QStringLiteral("en")}; });
  }

 private:
  QTemporaryDir dir_;
  QSettings store_{dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  LanguageSetting language_{store_};
  std::unique_ptr<AppTexts> texts_;
};

TEST(EntryWords, OutcomesLengthsAndNames) {
  test::qt_app();
  English english;
  struct Case {
    const char* outcome;
    std::optional<QDateTime> ended;
    const char* text;
    bool blocked;
  };
  const QDateTime start = at("2026-03-01T10:00:00Z");
  for (const Case& c : std::initializer_list<Case>{
           {"entered", std::nullopt, "Entered", false},
           {"entered", at("2026-03-01T10:01:01Z"), "Entered for 2 min", false},
           {"entered", at("2026-03-01T10:01:00Z"), "Entered for 1 min", false},
           {"entered", start, "Entered for 1 min", false},
           {"entered", at("2026-03-01T09:00:00Z"), "Entered for 1 min", false},
           {"entered", at("2030-01-01T00:00:00Z"), "Entered for 1048576 min", false},
           {"asked", std::nullopt, "Got in with the code; the device has not confirmed", false},
           {"wrong_password", std::nullopt, "Wrong password", true},
           {"locked", std::nullopt, "Wrong passwords; the device locked", true},
           {"totp_wrong", std::nullopt, "Wrong authenticator code", true},
           {"totp_locked", std::nullopt, "5 wrong authenticator codes; locked 15 minutes", true},
           {"opened_the_fridge", std::nullopt, "Got in with the code; the device has not confirmed", true},
       }) {
    const UnattendedEntry entry{.id = QStringLiteral("e"), .at = start, .outcome = QString::fromUtf8(c.outcome),
                                .endedAt = c.ended};
    EXPECT_EQ(entryOutcomeText(entry), QString::fromUtf8(c.text)) << c.outcome;
    EXPECT_EQ(entryBlocked(entry.outcome), c.blocked) << c.outcome;
  }
  EXPECT_EQ(entryDeviceName(QString()), QStringLiteral("A device of the account"));
  EXPECT_EQ(entryDeviceName(QStringLiteral("Desk")), QStringLiteral("Desk"));
  // The local clock's date in the language's short form, and the time of day on the 24-hour clock.
  const QDateTime local(QDate(2026, 3, 5), QTime(14, 5, 40), Qt::LocalTime);
  EXPECT_EQ(entryTimeText(local), QStringLiteral("Mar 5, 2026 14:05"));
}

TEST(EntryWords, NoticesNameBothDevicesAndEndWithoutAFullStop) {
  test::qt_app();
  English english;
  struct Case {
    OwnNotice kind;
    const char* from;
    const char* to;
    NoticeWords words;
  };
  for (const Case& c : std::initializer_list<Case>{
           {OwnNotice::entered, "Phone", "Desk",
            {"A device was entered without approval",
             "Phone entered Desk with the password and a code from the authenticator app"}},
           {OwnNotice::locked, "Phone", "Desk",
            {"Too many wrong passwords",
             "Phone gave the password of Desk wrong several times, so Desk is locked for a while"}},
           {OwnNotice::totpLocked, "Phone", "Desk",
            {"Too many wrong authenticator codes",
             "Phone gave 5 wrong codes while asking to enter Desk, so the codes are locked for 15 minutes"}},
           {OwnNotice::notMe, "", "",
            {"Someone pressed \"Not me\"",
             "A device of the account was signed out and A device of the account no longer lets devices in "
             "without approval"}},
       }) {
    const EntryNotice notice{.entryId = QStringLiteral("e"), .kind = c.kind, .fromName = QString::fromUtf8(c.from),
                             .toName = QString::fromUtf8(c.to)};
    EXPECT_EQ(entryNoticeTexts(notice), c.words) << int(c.kind);
  }
}

// Two devices of one account, Desk (this computer, with entering without approval on) and Phone, which enters
// it; Desk's own-devices model watches through a watch the test feeds.
class EntryHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    server_.set_access_lifetime(std::chrono::hours(72));
    server_.set_clock([this] { return now_; });
    signIn(desk_, QStringLiteral("Desk"));
    signIn(phone_, QStringLiteral("Phone"));
    ASSERT_TRUE(call<TotpEnrolment>([&](auto done) { phone_.startTotp(std::move(done)); }));
    ASSERT_TRUE(call<void>([&](auto done) { phone_.confirmTotp(code(), std::move(done)); }));
    ASSERT_TRUE(call<void>([&](auto done) { desk_.setUnattended(QStringLiteral("password"), std::move(done)); }));
    watch_ = new FakeWatch;
    devices_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch_ == nullptr; }, 60000));
    ASSERT_TRUE(call<void>([&](auto done) { devices_.refresh(std::move(done)); }));
    deskId_ = devices_.thisDeviceId();
    ASSERT_FALSE(deskId_.isEmpty());
  }

  void signIn(AccountSession& session, const QString& name) {
    const auto challenge = call<OtpChallenge>([&](auto done) {
      session.requestOtp(OtpChannel::email, QString::fromStdString(den), std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString otp = QString::fromStdString(server_.last_code(den));
    ASSERT_TRUE(call<void>([&](auto done) { session.verifyOtp(challenge->otpId, otp, std::move(done)); }));
    ASSERT_TRUE(call<void>([&](auto done) { session.describeThisDevice(name, std::move(done)); }));
  }
  QString code() { return QString::fromStdString(server_.totp_now(den)); }
  // Phone asks for a ticket into Desk: a right code makes an "asked" entry, a wrong one a "totp_wrong" entry.
  void phoneEnters(bool rightCode) {
    const auto ticket = call<QString>([&](auto done) {
      phone_.unattendedTicket(deskId_, rightCode ? code() : QStringLiteral("000000"), std::move(done));
    });
    EXPECT_EQ(bool(ticket), rightCode);
  }
  // Each answer to a load is one change of the history; `loads` counts them from its start.
  static void waitLoaded(QSignalSpy& changes, int loads) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() >= loads; }, 60000));
    EXPECT_EQ(changes.count(), loads);
  }
  QString phoneId() {
    for (const auto& d : devices_.devices().value_or(QList<MyDevice>{}))
      if (!d.thisDevice) return d.deviceId;
    return {};
  }
  QStringList column(const EntryHistory& history, int role) {
    QStringList out;
    for (int row = 0; row < history.rowCount(); ++row) out << history.data(history.index(row), role).toString();
    return out;
  }

  English english_;
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  NamedDevice deskDevice_{QStringLiteral("desk-0000000000000000000000000000")};
  NamedDevice phoneDevice_{QStringLiteral("phone-00000000000000000000000000")};
  AccountSession desk_{api_, deskDevice_};
  AccountSession phone_{api_, phoneDevice_};
  QTemporaryDir folder_;
  FileSnapshotStore store_{folder_.filePath(QStringLiteral("snapshots"))};
  FakeWatch* watch_ = nullptr;
  FakeWatch* openWatch_ = nullptr;
  MyDevices devices_{desk_,
                     [this](const QString&, ShareDone<std::unique_ptr<OwnDeviceWatch>> done) {
                       if (!watch_) return done(std::unexpected(api::ShareFailure::network));
                       openWatch_ = std::exchange(watch_, nullptr);
                       done(std::unique_ptr<OwnDeviceWatch>(openWatch_));
                     },
                     [] { return QStringLiteral("Desk"); },
                     store_,
                     [](std::chrono::milliseconds, std::move_only_function<void()>) {}};
  QString deskId_;
};

TEST_F(EntryHistoryTest, RowsInTheServicesOrderReloadOnceForEachNewNotice) {
  EntryHistory history(desk_, devices_);
  QSignalSpy loads(&history, &EntryHistory::changed);
  EXPECT_EQ(history.load(), EntryHistory::Load::Loading);
  waitLoaded(loads, 1);
  EXPECT_EQ(history.load(), EntryHistory::Load::Empty);
  EXPECT_EQ(history.rowCount(), 0);

  phoneEnters(false);
  phoneEnters(true);
  // A notice reloads the list; closing it does not; the same entry noticed again does.
  openWatch_->push(OwnDeviceNoticed{QStringLiteral("elsewhere"), OwnNotice::totpLocked, phoneId(), deskId_});
  waitLoaded(loads, 2);
  ASSERT_EQ(history.load(), EntryHistory::Load::Listed);
  EXPECT_EQ(column(history, EntryHistory::NamesRole), (QStringList{"Phone → Desk", "Phone → Desk"}));
  const QStringList when = column(history, EntryHistory::WhenRole);
  ASSERT_EQ(when.size(), 2);
  EXPECT_TRUE(when[0].endsWith(QStringLiteral(" · Got in with the code; the device has not confirmed"))) << when[0].toStdString();
  EXPECT_TRUE(when[1].endsWith(QStringLiteral(" · Wrong authenticator code"))) << when[1].toStdString();
  EXPECT_EQ(column(history, EntryHistory::BlockedRole), (QStringList{"false", "true"}));
  EXPECT_EQ(column(history, EntryHistory::IntoThisDeviceRole), (QStringList{"true", "true"}));
  EXPECT_EQ(column(history, EntryHistory::NotMeRole), (QStringList{"false", "false"}));

  devices_.closeNotice();
  openWatch_->push(OwnDeviceNoticed{QStringLiteral("elsewhere"), OwnNotice::totpLocked, phoneId(), deskId_});
  waitLoaded(loads, 3);
  EXPECT_EQ(server_.requests("unattendedEntries"), 3);

  // A failing reload shows why, and "Try again" lists the entries again.
  server_.fail_next("unattendedEntries", AccountFault{.kind = AccountFault::Kind::status, .status = 503,
                                                      .body = R"({"code":"unavailable"})"});
  history.reload();
  waitLoaded(loads, 4);
  EXPECT_EQ(history.load(), EntryHistory::Load::Failed);
  EXPECT_FALSE(history.failure().isEmpty());
  EXPECT_EQ(history.rowCount(), 0);
  history.reload();
  waitLoaded(loads, 5);
  EXPECT_EQ(history.rowCount(), 2);
}

TEST_F(EntryHistoryTest, DeletingTakesSixDigitsKeepsTheDialogOnAWrongCodeAndSparesTheLastDay) {
  phoneEnters(true);
  struct Case {
    const char* typed;
    bool canDelete;
  };
  DeleteEntries one(desk_, QStringList{QStringLiteral("no-such-entry")});
  for (const Case& c : std::initializer_list<Case>{{"", false}, {"12345", false}, {"123456", true}}) {
    one.setCode(QString::fromUtf8(c.typed));
    EXPECT_EQ(one.canDelete(), c.canDelete) << c.typed;
  }
  one.setCode(QStringLiteral("12345"));
  one.submit();
  EXPECT_FALSE(one.busy());
  EXPECT_EQ(server_.requests("deleteUnattendedEntries"), 0);

  // A wrong code: the error, an empty code and the dialog ready again.
  one.setCode(QStringLiteral("000000"));
  one.submit();
  EXPECT_TRUE(one.busy());
  EXPECT_FALSE(one.canDelete());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !one.busy(); }, 60000));
  EXPECT_EQ(one.error(), QStringLiteral("Wrong code from the authenticator app. Check the app and try again."));
  EXPECT_EQ(one.code(), QString());

  // The whole history with the right code: the entry of the last 24 hours stays, an older one goes.
  now_ += std::chrono::hours(25);
  phoneEnters(true);
  DeleteEntries all(desk_, std::nullopt);
  EXPECT_TRUE(all.all());
  QSignalSpy deleted(&all, &DeleteEntries::deleted);
  all.setCode(code());
  all.submit();
  ASSERT_TRUE(deleted.wait(60000));
  const auto left = call<QList<UnattendedEntry>>([&](auto done) { desk_.unattendedEntries(std::move(done)); });
  ASSERT_TRUE(left);
  EXPECT_EQ(left->size(), 1);
}

TEST_F(EntryHistoryTest, NotMeOnTheEnteredComputerTurnsItOffThereAndIsNeverNoticedHere) {
  phoneEnters(true);
  std::vector<EntryNotice> hooked;
  devices_.setOnNotice([&](const EntryNotice& notice) { hooked.push_back(notice); });
  std::vector<std::pair<QString, QString>> shown;
  EntryNotices notices(desk_, devices_, [&](const QString& title, const QString& text) { shown.emplace_back(title, text); },
                       QStringLiteral("help@varno.example"));
  EXPECT_EQ(notices.notMeQuestion(QStringLiteral("Phone"), QString()),
            QStringLiteral("VarNo will sign Phone out, end any session it has open, and stop A device of the account "
                           "letting devices in without approval. Then set a new password on A device of the account "
                           "before turning it on again."));

  EntryHistory history(desk_, devices_);
  QSignalSpy loads(&history, &EntryHistory::changed);
  waitLoaded(loads, 1);
  ASSERT_EQ(history.rowCount(), 1);
  const QString entryId = history.data(history.index(0), EntryHistory::EntryIdRole).toString();
  ASSERT_TRUE(history.data(history.index(0), EntryHistory::IntoThisDeviceRole).toBool());

  // A failure says why and changes nothing.
  server_.fail_next("disownUnattendedEntry", AccountFault{.kind = AccountFault::Kind::html, .status = 500});
  QSignalSpy said(&notices, &EntryNotices::said);
  notices.disown(entryId, true);
  ASSERT_TRUE(said.wait(60000));
  EXPECT_EQ(said.takeFirst().at(0).toString(), QStringLiteral("Can't reach the server. Check your internet and try again."));
  EXPECT_TRUE(hooked.empty());

  QSignalSpy disowned(&notices, &EntryNotices::disowned);
  notices.disown(entryId, true);
  ASSERT_TRUE(disowned.wait(60000));
  EXPECT_EQ(disowned.at(0).at(0).toString(), entryId);
  EXPECT_TRUE(disowned.at(0).at(1).toString().contains(QStringLiteral("contact help@varno.example to reset it.")));
  ASSERT_EQ(hooked.size(), 1u);
  EXPECT_EQ(hooked[0].kind, OwnNotice::notMe);
  EXPECT_TRUE(hooked[0].toThisDevice);
  history.reload();
  waitLoaded(loads, 2);
  EXPECT_TRUE(history.data(history.index(0), EntryHistory::NotMeRole).toBool());

  // The account's "Not me" notice about that entry comes back here and is not shown.
  openWatch_->push(OwnDeviceNoticed{entryId, OwnNotice::notMe, phoneId(), deskId_});
  openWatch_->push(OwnDeviceNoticed{QStringLiteral("marker"), OwnNotice::locked, phoneId(), QStringLiteral("gone")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return notices.shown(); }, 60000));
  EXPECT_EQ(notices.entryId(), QStringLiteral("marker"));
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(EntryHistoryTest, EachNewNoticeIsAnnouncedOnceAndOneStandingAtStartNever) {
  const auto notice = [&](const char* id) {
    openWatch_->push(OwnDeviceNoticed{QString::fromUtf8(id), OwnNotice::locked, phoneId(), QStringLiteral("gone")});
  };
  notice("standing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return devices_.notice().has_value(); }, 60000));

  std::vector<QString> shown;
  EntryNotices notices(desk_, devices_, [&](const QString&, const QString& text) { shown.push_back(text); }, {});
  EXPECT_TRUE(notices.shown());
  EXPECT_TRUE(notices.notMeOffered());
  EXPECT_EQ(notices.heading(), QStringLiteral("Too many wrong passwords"));
  EXPECT_TRUE(shown.empty());

  notices.close();
  EXPECT_FALSE(notices.shown());
  EXPECT_TRUE(shown.empty());
  // Two notices, the second about the same entry as the first: two announcements, the banner shows the second.
  notice("first");
  notice("first");
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 60000));
  EXPECT_EQ(shown[0], QStringLiteral("Phone gave the password of A device of the account wrong several times, so A "
                                     "device of the account is locked for a while"));
  EXPECT_EQ(notices.entryId(), QStringLiteral("first"));
  openWatch_->push(OwnDeviceNoticed{QStringLiteral("not-me"), OwnNotice::notMe, phoneId(), QStringLiteral("gone")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() == 3; }, 60000));
  EXPECT_FALSE(notices.notMeOffered());
  EXPECT_EQ(notices.heading(), QStringLiteral("Someone pressed \"Not me\""));
}

}  // namespace
}  // namespace varno::app
