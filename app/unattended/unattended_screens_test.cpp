// The screens' models of entering without approval over the test account service: the switch, the password
// set-up and the authenticator set-up, and the rules of what may be typed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "account/testing/account_test_support.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "unattended_fakes.h"
#include "unattended/totp_setup.h"
#include "unattended/readiness_words.h"
#include "unattended/unattended.h"
#include "unattended/unattended_rules.h"
#include "unattended/unattended_setup.h"
#include "unattended/unattended_switch.h"

namespace varno::app {
namespace {

using fixture::AccountServer;
using test::call;

using FakeCore = test::FakeUnattendedCore;

class UnattendedScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    const auto challenge = call<OtpChallenge>([&](auto done) {
      session_.requestOtp(OtpChannel::email, QStringLiteral("den@example.com"), std::move(done));
    });
    ASSERT_TRUE(challenge);
    const QString code = QString::fromStdString(server_.last_code("den@example.com"));
    ASSERT_TRUE(call<void>([&](auto done) { session_.verifyOtp(challenge->otpId, code, std::move(done)); }));
    ASSERT_TRUE(call<void>([&](auto done) { session_.describeThisDevice(QStringLiteral("Harbour"), std::move(done)); }));
  }
  void enrol() {
    ASSERT_TRUE(call<TotpEnrolment>([&](auto done) { session_.startTotp(std::move(done)); }));
    const QString code = QString::fromStdString(server_.totp_now("den@example.com"));
    ASSERT_TRUE(call<void>([&](auto done) { session_.confirmTotp(code, std::move(done)); }));
  }
  bool settled(UnattendedSetup& setup) {
    return QTest::qWaitFor([&] { return setup.enrolled() != UnattendedSetup::Enrolled::Unknown; }, 60000);
  }

  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
  AccountSession session_{api_, device_};
  FakeCore core_;
  Unattended model_{session_, core_};
};

TEST_F(UnattendedScreens, TurnOnIsOfferedOnlyForAnAcceptablePasswordTypedTwiceOnceTheAppIsThere) {
  enrol();
  UnattendedSetup setup;
  setup.setUnattended(&model_);
  setup.begin();
  ASSERT_TRUE(settled(setup));
  ASSERT_EQ(setup.enrolled(), UnattendedSetup::Enrolled::Yes);
  // The words to avoid arrive after the enrolment check; the device's name is one of them.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    setup.setPassword(QStringLiteral("Harbour-Kettle-83"));
    return !setup.problem().isEmpty();
  }, 60000));
  struct Case {
    const char* name;
    const char* password;
    const char* again;
    const char* problem;  // text id, or empty
    bool mismatch;
    bool canSave;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"nothing typed", "", "", "", false, false},
           {"11 characters", "Plum-Kettle", "Plum-Kettle", "passwordTooShort", false, false},
           {"a Thai letter", "Plum-Kettle-ก83", "Plum-Kettle-ก83", "passwordNotEnglish", false, false},
           {"the device's name", "Harbour-Kettle-83", "Harbour-Kettle-83", "passwordPersonal", false, false},
           {"the second one differs", "Plum-Kettle-83", "Plum-Kettle-84", "", true, false},
           {"the second one is empty", "Plum-Kettle-83", "", "", false, false},
           {"good and the same", "Plum-Kettle-83", "Plum-Kettle-83", "", false, true},
           {"blanks count as typed", " Plum-Kettle-83 ", " Plum-Kettle-83 ", "", false, true},
       }) {
    setup.setPassword(QString::fromUtf8(c.password));
    setup.setAgain(QString::fromUtf8(c.again));
    EXPECT_EQ(setup.problem(), *c.problem ? qtTrId(c.problem) : QString()) << c.name;
    EXPECT_EQ(!setup.mismatch().isEmpty(), c.mismatch) << c.name;
    EXPECT_EQ(setup.canSave(), c.canSave) << c.name;
  }

  QSignalSpy closed(&setup, &UnattendedSetup::closed);
  setup.save();
  ASSERT_TRUE(closed.wait(60000));
  EXPECT_EQ(model_.state(), Unattended::State::On);
}

TEST_F(UnattendedScreens, AnAccountWithoutAnAppAsksForItFirstAndARefusedTurnOnBringsTheCardBack) {
  UnattendedSetup setup;
  setup.setUnattended(&model_);
  setup.begin();
  ASSERT_TRUE(settled(setup));
  EXPECT_EQ(setup.enrolled(), UnattendedSetup::Enrolled::No);
  setup.setPassword(QStringLiteral("Plum-Kettle-83"));
  setup.setAgain(QStringLiteral("Plum-Kettle-83"));
  EXPECT_FALSE(setup.canSave());

  // The app was set up elsewhere, but the service no longer has it when the device registers: the card is back.
  setup.enrolledNow();
  ASSERT_TRUE(setup.canSave());
  server_.fail_next("setUnattended", {.status = 409, .body = R"({"code":"totp_not_enrolled"})"});
  setup.save();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !setup.saving(); }, 60000));
  EXPECT_EQ(setup.error(), qtTrId("accountErrorTotpNotEnrolled"));
  EXPECT_EQ(setup.enrolled(), UnattendedSetup::Enrolled::No);
  EXPECT_EQ(model_.state(), Unattended::State::Off);
  EXPECT_EQ(core_.stored, api::UnattendedState::off);
  setup.setAgain(QStringLiteral("Plum-Kettle-8"));
  EXPECT_TRUE(setup.error().isEmpty()) << "typing clears the failure";
}

TEST_F(UnattendedScreens, TheAuthenticatorIsConfirmedWithATrimmedCodeAndAWrongOneSaysSo) {
  TotpSetup card;
  card.setUnattended(&model_);
  QSignalSpy done(&card, &TotpSetup::done);
  card.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card.loading(); }, 60000));
  ASSERT_TRUE(card.url().startsWith(QStringLiteral("otpauth://totp/"))) << card.url().toStdString();
  EXPECT_EQ(card.groupedKey().remove(QLatin1Char(' ')).toStdString(), server_.totp_secret("den@example.com"));

  for (const auto& [code, fits] : std::initializer_list<std::pair<const char*, bool>>{
           {"12345", false}, {"12345a", false}, {"1234567", false}, {"123456", true}, {" 123456 ", true}}) {
    card.setCode(QString::fromLatin1(code));
    EXPECT_EQ(card.canConfirm(), fits) << code;
  }
  const QString right = QString::fromStdString(server_.totp_now("den@example.com"));
  const QString wrong = right == "000000" ? QStringLiteral("111111") : QStringLiteral("000000");
  card.setCode(wrong);
  card.confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card.error().isEmpty(); }, 60000));
  EXPECT_EQ(card.error(), qtTrId("accountErrorTotpWrong"));
  card.setCode(right + QStringLiteral(" "));
  EXPECT_TRUE(card.error().isEmpty());
  card.confirm();
  ASSERT_TRUE(done.wait(60000));
  EXPECT_EQ(model_.totp(), Unattended::Totp::SetUp);

  // A new card for an account that has an app is done at once.
  TotpSetup again;
  again.setUnattended(&model_);
  QSignalSpy againDone(&again, &TotpSetup::done);
  again.start();
  ASSERT_TRUE(againDone.wait(60000));
}

// Turning on and setting up the account's authenticator app, which lets every device of the account in, each go on
// only after the owner check passed.
TEST_F(UnattendedScreens, TheSwitchChecksTheOwnerBeforeTheSetUpOrTheAuthenticatorAndSaysWhenTheCheckFails) {
  struct Case {
    const char* name;
    api::WindowsHelloOutcome owner;
    bool opens;
    bool says;
    bool offers;
  };
  struct Step {
    const char* name;
    void (UnattendedSwitch::*start)();
    bool setup;  // opens the set-up screen, else the authenticator's
  };
  for (const Step& step : {Step{"turn on", &UnattendedSwitch::turnOn, true},
                           Step{"set up the authenticator", &UnattendedSwitch::setUpAuthenticator, false}}) {
    for (const Case& c : std::initializer_list<Case>{
             {"passed", api::WindowsHelloOutcome::passed, true, false, false},
             {"nothing could ask the owner", api::WindowsHelloOutcome::notSetUp, false, false, true},
             {"failed", api::WindowsHelloOutcome::failed, false, true, false}}) {
      SCOPED_TRACE(std::string(step.name) + ": " + c.name);
      core_.owner = c.owner;
      UnattendedSwitch turning;
      turning.setUnattended(&model_);
      QSignalSpy setup(&model_, &Unattended::setupAsked);
      QSignalSpy authenticator(&model_, &Unattended::authenticatorAsked);
      QSignalSpy said(&turning, &UnattendedSwitch::said);
      (turning.*step.start)();
      EXPECT_EQ(setup.size(), c.opens && step.setup ? 1 : 0);
      EXPECT_EQ(authenticator.size(), c.opens && !step.setup ? 1 : 0);
      EXPECT_EQ(said.size(), c.says ? 1 : 0);
      EXPECT_EQ(turning.settingsOffered(), c.offers);
      EXPECT_EQ(turning.busy(), c.opens && step.setup) << "busy while the set-up screen is open";
      model_.setupClosed();
      EXPECT_FALSE(turning.busy());
    }
  }
}

// Nothing could ask the owner: the offer names the first of what the check needs that is missing, and only a
// missing agent, which the user's password mends, comes with the settings.
TEST_F(UnattendedScreens, TheOfferSaysWhatTheOwnerCheckIsMissing) {
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  LanguageSetting language(store);
  language.choose(LanguageSetting::Language::En);
  AppTexts texts(language, [] { return QStringList{QStringLiteral("en")}; });
  struct Case {
    const char* name;
    OwnerCheckFacts facts;
    const char* text;
    bool settings;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"no service", {.serviceInstalled = false, .actionInstalled = false, .polkitOnBus = true},
            "ownerCheckNoService", false},
           {"a service installed without the action",
            {.serviceInstalled = true, .actionInstalled = false, .polkitOnBus = true}, "ownerCheckNoAction", false},
           {"no polkit", {.serviceInstalled = true, .actionInstalled = true, .polkitOnBus = false},
            "ownerCheckNoPolkit", false},
           {"no agent", {.serviceInstalled = true, .actionInstalled = true, .polkitOnBus = true}, "ownerCheckNotSetUp",
            true}}) {
    SCOPED_TRACE(c.name);
    core_.owner = api::WindowsHelloOutcome::notSetUp;
    core_.facts = c.facts;
    UnattendedSwitch turning;
    turning.setUnattended(&model_);
    turning.turnOn();
    ASSERT_TRUE(turning.settingsOffered());
    EXPECT_EQ(turning.offerText(), qtTrId(c.text));
    EXPECT_NE(turning.offerText(), QString::fromLatin1(c.text)) << "the text is in the language chosen";
    EXPECT_EQ(turning.offersSettings(), c.settings);
    EXPECT_FALSE(turning.busy());
    turning.openSettings();
    EXPECT_EQ(core_.opened.size(), c.settings ? 1u : 0u);
    core_.opened.clear();
  }
}

// The offer under the switch is read in the language in force, and the card hears of a change of language at once.
TEST_F(UnattendedScreens, TheOfferFollowsALanguageChange) {
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  LanguageSetting language(store);
  language.choose(LanguageSetting::Language::En);
  AppTexts texts(language, [] { return QStringList{QStringLiteral("en")}; });
  core_.owner = api::WindowsHelloOutcome::notSetUp;
  core_.facts = {.serviceInstalled = false, .actionInstalled = false, .polkitOnBus = true};
  UnattendedSwitch turning;
  turning.setUnattended(&model_);
  turning.turnOn();
  ASSERT_TRUE(turning.settingsOffered());
  const QString english = turning.offerText();
  for (const auto chosen : {LanguageSetting::Language::Th, LanguageSetting::Language::Lo}) {
    QSignalSpy changed(&turning, &UnattendedSwitch::changed);
    language.choose(chosen);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(turning.offerText(), qtTrId("ownerCheckNoService"));
    EXPECT_NE(turning.offerText(), english);
  }
}

// Nothing could ask the owner: the settings are offered; opening them checks again once the app is back in
// front, and only then.
TEST_F(UnattendedScreens, AfterTheOfferedSettingsTheSwitchChecksTheOwnerAgainByItself) {
  core_.owner = api::WindowsHelloOutcome::notSetUp;
  UnattendedSwitch turning;
  turning.setUnattended(&model_);
  QSignalSpy opened(&model_, &Unattended::setupAsked);
  const auto backInFront = [] { emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); };
  turning.turnOn();
  ASSERT_TRUE(turning.settingsOffered());
  backInFront();  // back in front without having opened the settings: nothing
  EXPECT_TRUE(turning.settingsOffered());
  EXPECT_TRUE(core_.opened.empty());

  turning.openSettings();
  EXPECT_FALSE(turning.settingsOffered());
  EXPECT_EQ(core_.opened, std::vector<api::ReadinessItem>{api::ReadinessItem::automaticSignIn});
  core_.owner = api::WindowsHelloOutcome::passed;
  backInFront();
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(turning.busy());
  model_.setupClosed();
  backInFront();  // once only
  EXPECT_EQ(opened.size(), 1);

  // Still nothing to ask with: offered again; closing the offer forgets it.
  core_.owner = api::WindowsHelloOutcome::notSetUp;
  turning.turnOn();
  ASSERT_TRUE(turning.settingsOffered());
  turning.closeOffer();
  EXPECT_FALSE(turning.settingsOffered());
  backInFront();
  EXPECT_EQ(opened.size(), 1);

  // The check that comes back after the settings opens what was asked for.
  QSignalSpy authenticator(&model_, &Unattended::authenticatorAsked);
  turning.setUpAuthenticator();
  turning.openSettings();
  core_.owner = api::WindowsHelloOutcome::passed;
  backInFront();
  EXPECT_EQ(authenticator.size(), 1);
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(UnattendedScreens, TheReadinessCardListsTheCoresItemsInItsOrderAndReadsAgainAfterAnItemIsOpened) {
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  LanguageSetting language(store);
  language.choose(LanguageSetting::Language::En);
  AppTexts texts(language, [] { return QStringList{QStringLiteral("en")}; });
  using Item = api::ReadinessItem;
  using State = api::ReadinessState;
  core_.checks = {{Item::automaticSignIn, State::notReady}, {Item::startAfterPowerLoss, State::unknown},
                  {Item::neverSleep, State::ready}, {Item::serviceInstalled, State::notReady}};
  UnattendedSetup setup;
  setup.setUnattended(&model_);
  setup.begin();
  ASSERT_TRUE(QTest::qWaitFor([&] { return setup.readiness().size() == 4; }, 60000));
  struct Row {
    const char* item;
    const char* state;
    const char* action;
  };
  const std::vector<Row> rows{{"automaticSignIn", "notReady", "Open settings"},
                              {"startAfterPowerLoss", "unknown", ""},
                              {"neverSleep", "ready", "Open settings"},
                              {"serviceInstalled", "notReady", "Download"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const QVariantMap row = setup.readiness()[int(i)].toMap();
    EXPECT_EQ(row["item"].toString(), QString::fromUtf8(rows[i].item)) << i;
    EXPECT_EQ(row["state"].toString(), QString::fromUtf8(rows[i].state)) << i;
    EXPECT_EQ(row["action"].toString(), QString::fromUtf8(rows[i].action)) << i;
    EXPECT_FALSE(row["name"].toString().isEmpty()) << i;
  }
  EXPECT_TRUE(setup.readiness()[3].toMap()["help"].toString().endsWith(
      QStringLiteral("Get VarNo from varno.example, then run \"varno_service --install\" as root.")));

  // An item opened, then the answer read again shows the change; an unknown key opens nothing.
  const int reads = core_.readinessReads;
  core_.checks[0].state = State::ready;
  setup.openReadiness(QStringLiteral("automaticSignIn"));
  setup.openReadiness(QStringLiteral("diskEncryptionOff"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return core_.readinessReads == reads + 1; }, 60000));
  EXPECT_EQ(core_.opened, std::vector<Item>{Item::automaticSignIn});
  EXPECT_EQ(setup.readiness()[0].toMap()["state"].toString(), QStringLiteral("ready"));

  // Every item has a name and a help; those nobody can fix from here have no button.
  for (int n = 0; n <= int(Item::serviceAllowsVarNo); ++n) {
    const auto item = Item(n);
    const ReadinessWords words = readinessWords(item, QStringLiteral("varno.example"));
    EXPECT_FALSE(words.name.isEmpty() || words.help.isEmpty()) << n;
    EXPECT_EQ(words.action.isEmpty(), item == Item::startAfterPowerLoss || item == Item::serviceAllowsVarNo) << n;
  }
}

// The items this computer's core lists are told in this system's words, in every language: no other system's
// settings, password or installer.
TEST(ReadinessWords, ItemsListedHereSpeakOfThisSystemOnly) {
  test::qt_app();
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  LanguageSetting language(store);
  AppTexts texts(language, [] { return QStringList{QStringLiteral("en")}; });
  using Item = api::ReadinessItem;
  for (const auto chosen : {LanguageSetting::Language::En, LanguageSetting::Language::Th, LanguageSetting::Language::Lo}) {
    language.choose(chosen);
    for (const Item item : {Item::automaticSignIn, Item::startAfterPowerLoss, Item::neverSleep, Item::serviceInstalled,
                            Item::serviceAllowsVarNo}) {
      const ReadinessWords words = readinessWords(item, QStringLiteral("varno.example"));
      for (const QString& text : {words.name, words.help, words.action})
        for (const char* foreign : {"Windows", ".exe", "installer", "code signed", "FileVault", "Mac"})
          EXPECT_FALSE(text.contains(QString::fromLatin1(foreign))) << readinessKey(item).toStdString() << ": " << text.toStdString();
    }
  }
}

TEST(UnattendedRules, WhatMayBeTypedAndHowAKeyIsGrouped) {
  for (const auto& [text, fits] : std::initializer_list<std::pair<const char*, bool>>{
           {"", true}, {"Plum Kettle~83!", true}, {"Plum-ก", false}, {"tab\there", false}, {"é", false}}) {
    EXPECT_EQ(fitsEnglish(QString::fromUtf8(text)), fits) << text;
  }
  for (const auto& [key, grouped] : std::initializer_list<std::pair<const char*, const char*>>{
           {"", ""}, {"AB", "AB"}, {"ABCD", "ABCD"}, {"ABCDEFGHIJ", "ABCD EFGH IJ"}, {"ABCDEFGH", "ABCD EFGH"}}) {
    EXPECT_EQ(groupedKey(QString::fromLatin1(key)), QString::fromLatin1(grouped)) << key;
  }
}

// Texts the set-up screens hold until the next try are read in the language in force, and the screens say so at
// once when it changes.
TEST_F(UnattendedScreens, HeldTextsFollowALanguageChangeAtOnce) {
  QTemporaryDir dir;
  QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
  LanguageSetting language(store);
  AppTexts texts(language, [] { return QStringList{"en"}; });
  UnattendedSetup setup;
  setup.setUnattended(&model_);
  struct Case {
    const char* name;
    std::function<QString()> read;
    const char* id;
  };
  const Case cases[] = {
      {"the error of a refused save", [&] { return setup.error(); }, "passwordsDiffer"},
      {"the mismatch under the second field", [&] { return setup.mismatch(); }, "passwordsDiffer"},
      {"the problem of the password", [&] { return setup.problem(); }, "passwordTooShort"},
  };
  setup.setPassword(QStringLiteral("Plum"));
  setup.setAgain(QStringLiteral("Plum-Kettle-84"));
  setup.save();
  for (const Case& c : cases) EXPECT_EQ(c.read(), qtTrId(c.id)) << c.name;
  const QString english = qtTrId("passwordsDiffer");

  QSignalSpy changed(&setup, &UnattendedSetup::changed);
  language.choose(LanguageSetting::Language::Lo);
  EXPECT_EQ(changed.count(), 1);
  ASSERT_NE(qtTrId("passwordsDiffer"), english);
  for (const Case& c : cases) EXPECT_EQ(c.read(), qtTrId(c.id)) << c.name;
}

}  // namespace
}  // namespace varno::app
