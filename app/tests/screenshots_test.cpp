// The home page and the share at each of its stages on a real X server with a window manager, in English, Thai
// and Lao: each screen is grabbed into build/screenshots/ to be looked at, and the QR code on screen is read back
// with zbarimg.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <tuple>

#include "asker_fakes.h"
#include "fit_check.h"
#include "home_scene_root.h"
#include "screenshot_scene.h"
#include "home/home_model.h"
#include "home/incoming_links.h"
#include "home/language_names.h"
#include "home/link_taker.h"
#include "home/remote_asker.h"
#include "qml/remotes_fixture.h"
#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "files/testing/file_fakes.h"
#include "sharing_fakes.h"
#include "common/texts/app_texts.h"
#include "common/texts/device_kind_text.h"
#include "common/theme/theme.h"
#include "viewer/testing/fake_joining_handle.h"
#include "viewer/viewer_services.h"
#include "viewer/viewer_session.h"
#include "window_waits.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using Language = LanguageSetting::Language;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class Screenshots : public test::ScreenshotScene {
 protected:
  void SetUp() override {
    show(test::home_scene_qml, QStringLiteral("qrc:/screenshots_root.qml"),
         {{"home", QVariant::fromValue(&home_)},
          {"asker", QVariant::fromValue(&asker_)},
          {"links", QVariant::fromValue(&taker_)},
          {"language", QVariant::fromValue(&language_)},
          {"appearance", QVariant::fromValue(&appearance_)},
          {"texts", QVariant::fromValue(&texts_)},
          {"remotes", QVariant::fromValue(remotes_.remotes())},
          {"services", QVariant::fromValue(remotes_.services())}});
  }

  ShareFlow* flow() { return home_.activeShare()->flow(); }

  // The item of this key in the layout on screen; the other layout keeps one of the same key, hidden.
  QQuickItem* shown_item(const QString& key) {
    for (QQuickItem* item : window_->findChildren<QQuickItem*>(key))
      if (item->isVisible()) return item;
    return nullptr;
  }

  // The control is whole in the window, once the page has scrolled to it.
  bool inWindow(const char* key) {
    return QTest::qWaitFor([&] {
      const auto* item = window_->findChild<QQuickItem*>(QString::fromLatin1(key));
      if (!item || !item->isVisible() || item->height() <= 0) return false;
      const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      return place.top() >= 0 && place.bottom() <= window_->height();
    });
  }

  void close_notice() {
    if (QObject* notice = window_->findChild<QObject*>(QStringLiteral("notice-bar")))
      QMetaObject::invokeMethod(notice, "close");
  }

  std::shared_ptr<test::FakeSharing> waiting() {
    home_.startShare(QStringLiteral("Somchai"));
    auto share = api_.answerStart(clock_.now() + 9min + 42s);
    std::move(share->code)(QStringLiteral("482915736024"));
    return share;
  }

  void deciding(test::FakeSharing& share) {
    std::move(share.request)(test::peer("Nok", "Nok's phone"));
  }

  void sharing(test::FakeSharing& share) {
    flow()->setControl(true);
    flow()->approve();
    std::move(share.approval)(api::ConnectionPath::direct);
    std::move(share.first_frame)({});
    clock_.advance(75s);
  }

  test::FakeQuickShareApi api_;
  test::FakeClock clock_;
  HomeModel home_{api_, clock_, QString()};
  test::HeldJoinStarter starter_;
  test::TypedNameIdentity identity_;
  IncomingLinks links_{nullptr, QStringLiteral("https://varno.example/j/")};
  RemoteAsker asker_{starter_, identity_, clock_, links_.joinPrefix(), [](RemoteRequest::Entry) {}};
  LinkTaker taker_{links_, asker_};
  test::RemotesFixture remotes_;
  FakeDevice device_;
};

TEST_F(Screenshots, HomeAndEveryStageOfAShareInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());

    resize({1120, 720});
    grab("home-wide");
    // The share card's help starts beside its square, under the title, not below the square as a paragraph
    // of its own.
    {
      QQuickItem* mark = shown_item(QStringLiteral("share-title-mark"));
      QQuickItem* help = shown_item(QStringLiteral("share-title-help"));
      ASSERT_TRUE(mark && help);
      EXPECT_LT(help->mapToScene(QPointF(0, 0)).y(), mark->mapToScene(QPointF(0, mark->height())).y());
    }
    appearance_.choose(AppearanceSetting::Appearance::Dark);
    grab("home-wide-dark");
    // The keyboard focus on the share card's button, where its ring must show on the accent in either look.
    auto* name = shown_item(QStringLiteral("share-name"));
    auto* start = shown_item(QStringLiteral("home-share-start"));
    ASSERT_TRUE(name && start);
    name->setProperty("text", QStringLiteral("Somchai"));
    window_->requestActivate();
    ASSERT_TRUE(test::active(window_.get()));
    start->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(start->property("visualFocus").toBool());
    grab("home-focus-dark");
    appearance_.choose(AppearanceSetting::Appearance::Light);
    grab("home-focus");
    window_->contentItem()->forceActiveFocus();
    resize({600, 900});
    grab("home-narrow");

    auto* nameDialog = window_->findChild<QObject*>(QStringLiteral("share-name-dialog"));
    ASSERT_TRUE(nameDialog);
    QMetaObject::invokeMethod(nameDialog, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return nameDialog->property("opened").toBool(); }));
    resize({1120, 720});
    grab("name-dialog");
    resize({1024, 640});
    grab("name-dialog-small");
    QMetaObject::invokeMethod(nameDialog, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nameDialog->property("visible").toBool(); }));

    // The sheets' titles keep the sheet's padding from the window's edges.
    for (const auto& [sheetKey, size, shot] :
         {std::tuple{"language-sheet", QSize(1120, 720), "language-sheet"},
          std::tuple{"language-sheet", QSize(1024, 640), "language-sheet-small"},
          std::tuple{"appearance-sheet", QSize(1120, 720), "appearance-sheet"},
          std::tuple{"appearance-sheet", QSize(1024, 640), "appearance-sheet-small"}}) {
      resize(size);
      auto* sheet = window_->findChild<QObject*>(QString::fromLatin1(sheetKey));
      ASSERT_TRUE(sheet) << sheetKey;
      QMetaObject::invokeMethod(sheet, "open");
      ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); })) << sheetKey;
      grab(shot);
      auto* title = window_->findChild<QQuickItem*>(QString::fromLatin1(sheetKey) + "-title");
      ASSERT_TRUE(title) << sheetKey;
      const QRectF place = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
      EXPECT_GE(place.left(), 24) << sheetKey;
      EXPECT_GE(place.top(), title->window()->height() - sheet->property("height").toDouble() + 24) << sheetKey;
      QMetaObject::invokeMethod(sheet, "close");
      ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); })) << sheetKey;
    }

    resize({1120, 720});
    auto share = waiting();
    grab("share-waiting-wide");
    clock_.advance(10min);
    grab("share-expired-wide");
    deciding(*share);
    // A waiting request's decision is in view at the default size and on a small screen.
    EXPECT_TRUE(inWindow("share-decline"));
    EXPECT_TRUE(inWindow("share-approve"));
    grab("share-deciding-wide");
    resize({1024, 640});
    EXPECT_TRUE(inWindow("share-decline"));
    EXPECT_TRUE(inWindow("share-approve"));
    grab("share-deciding-small-screen");
    resize({1120, 720});
    FakeDevice device;
    auto link = std::make_unique<FakeLink>();
    FakeLink& files = *link;
    share->session_files = std::make_unique<SessionFiles>(std::move(link), device);
    share->session_files->follow();
    sharing(*share);
    grab("share-sharing-wide");
    // Off while sharing, the remote card's field and button tell a screen reader why, as the card tells in words.
    for (const char* key : {"join-target", "home-remote-ask"}) {
      const auto* control = window_->findChild<QQuickItem*>(QLatin1String(key));
      ASSERT_NE(control, nullptr) << key;
      EXPECT_FALSE(control->isEnabled()) << key;
      EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QQuickItem*>(control))->text(QAccessible::Description),
                qtTrId("notWhileSharing"))
          << key;
    }
    files.event(api::FileUpdate{.kind = api::FileUpdateKind::offered, .offer_id = 1, .incoming = true,
                                .files = {{"quarterly-report.pdf", 2'400'000}, {"photo.jpg", 512}}});
    // The offer comes below the clipboard card; the page scrolls until it is whole in the window.
    EXPECT_TRUE(QTest::qWaitFor([this] {
      const auto* offer = window_->findChild<QQuickItem*>(QStringLiteral("file-offer"));
      if (!offer || !offer->isVisible() || offer->height() <= 0) return false;
      const QRectF place = offer->mapRectToScene(QRectF(0, 0, offer->width(), offer->height()));
      return place.top() >= 0 && place.bottom() <= window_->height();
    }));
    grab("share-files-offer");
    const PickedLocalFile notes{.name = "notes.txt", .size = 1500, .path = "/tmp/notes.txt", .descriptor = {}};
    share->session_files->send({notes}, [](auto) {});
    std::move(files.sends.front())(7);
    files.event(api::FileUpdate{.kind = api::FileUpdateKind::progress, .offer_id = 7, .done = 600});
    share->session_files->acceptOffer();
    files.event(api::FileUpdate{.kind = api::FileUpdateKind::received, .offer_id = 1, .incoming = true,
                                .saved_paths = {"/home/ann/Downloads/quarterly-report.pdf"}});
    grab("share-files-batches");
    flow()->stop();
    resize({1120, 720});

    resize({600, 900});
    share = waiting();
    const QString page = grab("share-waiting-narrow");
    EXPECT_EQ(run("zbarimg --raw -q " + page.toStdString()), share->link_text.toStdString());
    deciding(*share);
    grab("share-deciding-narrow");
    sharing(*share);
    grab("share-sharing-narrow");
    flow()->stop();
    test::finish_animations();  // the page leaves

    resize({1120, 720});
    home_.startShare(QStringLiteral("Somchai"));
    auto done = std::move(api_.starts.front());
    api_.starts.pop_front();
    done(std::unexpected(api::ShareFailure::network));
    grab("share-failure");
    // The next language starts without this language's notice.
    close_notice();
  }
}

// A request that did not lead to a session used up the code: the share card shows the new share's code and says
// why it changed, whole inside the card at the default size and on a small screen.
TEST_F(Screenshots, AUsedCodeIsReplacedAndTheCardSaysSoInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    for (const auto& [size, shot] : {std::pair{QSize(1120, 720), "share-code-replaced-wide"},
                                     std::pair{QSize(1024, 640), "share-code-replaced-small-screen"}}) {
      resize(size);
      auto share = waiting();
      deciding(*share);
      flow()->reject();
      std::move(share->rejection)({});
      auto renewed = api_.answerStart(clock_.now() + 10min);
      std::move(renewed->code)(QStringLiteral("615204839917"));
      QQuickItem* line = nullptr;
      ASSERT_TRUE(QTest::qWaitFor([&] { return (line = shown_item(QStringLiteral("share-code-replaced"))); }));
      const auto* card = shown_item(QStringLiteral("home-share-card"));
      ASSERT_NE(card, nullptr);
      // The words as drawn (the label is as wide as its column), once the card has grown around them.
      QRectF inCard, place;
      const bool fits = QTest::qWaitFor([&] {
        inCard = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        place = line->mapRectToScene(
            QRectF(0, 0, line->property("contentWidth").toReal(), line->property("contentHeight").toReal()));
        return inCard.contains(place);
      });
      EXPECT_TRUE(fits) << shot << " words " << place.left() << "-" << place.right() << " " << place.top() << "-"
                        << place.bottom() << ", card " << inCard.left() << "-" << inCard.right() << " "
                        << inCard.top() << "-" << inCard.bottom();
      grab(QString::fromLatin1(shot));
      flow()->stop();
    }
  }
}

TEST_F(Screenshots, TheViewerScreensInEachLanguage) {
  resize({1120, 720});
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());

    links_.arrived(QStringLiteral("https://varno.example/j/482915736024#0f3a9c2e71d84b56a0c7e913f2d4b8a6"));
    grab("viewer-link-offer");
    taker_.decline();
    test::finish_animations();  // the dialog leaves

    asker_.askTarget(QStringLiteral("4829 1573 6024"));
    // The wait until the other side is reached, with its Cancel in view at each size.
    for (QSize size : {QSize(1024, 640), QSize(360, 720), QSize(1120, 720)}) {
      resize(size);
      test::finish_animations();
      grab(QStringLiteral("viewer-reaching-%1").arg(size.width()));
    }
    auto joining = std::make_shared<FakeJoiningHandle>();
    joining->sharer_info = {.typed_name = "Somchai", .kind = computer_kind_word, .os = "Windows",
                            .app_version = "1.4.0", .device_name = "Somchai-desk"};
    std::move(starter_.starts.back())(std::shared_ptr<JoiningHandle>(joining));
    grab("viewer-request");
    // The request goes out once the device's own details are read, which may come after the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return joining->request.has_value(); }));
    std::move(*joining->request)(std::unexpected(JoinFailure(api::ShareFailure::declined)));
    test::finish_animations();  // the page leaves
    grab("viewer-request-declined");
    // An own device that the server finds neither online nor askable, or that could not pair, as the home says it.
    QObject* home = window_->findChild<QObject*>(QStringLiteral("home"));
    ASSERT_TRUE(home);
    QMetaObject::invokeMethod(home, "say", Q_ARG(QVariant, qtTrId("failureOwnDeviceUnreachable")), Q_ARG(QVariant, 0));
    test::finish_animations();
    grab("own-device-unreachable");
    // The refusal's notice belongs to the home page it was shown on, not to the session that follows.
    close_notice();

    ViewerSession session(joining, true, false, nullptr, [](std::function<void()>) { return qtAlarm([] {}); });
    window_->setProperty("session", QVariant::fromValue(&session));
    grab("viewer-waiting");
    joining->stats = {.picture_width = 1920, .picture_height = 1080, .screen_hidden = true};
    session.readStats();
    grab("viewer-screen-hidden");
    window_->setProperty("session", QVariant::fromValue<ViewerSession*>(nullptr));
    close_notice();

    // A session with files: an offer in the corner away from the tools, files dragged over the picture, the
    // picture at its own pixels with its scroll bars, and on a small screen the More panel that scrolls.
    FakeLink* link = nullptr;
    auto with_files = std::make_shared<FakeJoiningHandle>();
    with_files->sharer_info = {.typed_name = "Somchai", .device_name = "Somchai-desk"};
    with_files->sharer_info.os = "Windows";
    with_files->file_link = [&link] {
      auto made = std::make_unique<FakeLink>();
      link = made.get();
      return made;
    };
    with_files->stats = {.picture_width = 2560, .picture_height = 1440};
    ViewerSession shown(with_files, true, false, nullptr, [](std::function<void()>) { return qtAlarm([] {}); });
    shown.tools()->followFiles(device_);
    shown.readStats();
    window_->setProperty("session", QVariant::fromValue(&shown));
    ASSERT_TRUE(link);
    api::FileUpdate offer;
    offer.kind = api::FileUpdateKind::offered;
    offer.offer_id = 1;
    offer.incoming = true;
    offer.files = {{"report-2026.pdf", 2'400'000}};
    ASSERT_TRUE(link->event(offer));
    grab("viewer-offer");
    ASSERT_TRUE(device_.dragging) << "the screen in front takes drops";
    device_.dragging(true);
    grab("viewer-drop-hint");
    device_.dragging(false);
    shown.setOriginalSize(true);
    grab("viewer-original");
    shown.setOriginalSize(false);
    resize({1024, 640});
    grab("viewer-offer-small");
    QObject* tools = window_->findChild<QObject*>(QStringLiteral("viewer-floating-tools"));
    ASSERT_TRUE(tools);
    tools->setProperty("open", true);
    tools->setProperty("moreOpen", true);
    grab("viewer-more-small");
    tools->setProperty("open", false);
    resize({1120, 720});
    window_->setProperty("session", QVariant::fromValue<ViewerSession*>(nullptr));
  }
}

// Each page of the home and the share, at the default size and on a small screen, in each language: every card
// holds what it shows, and what the person presses next is whole in the window once the page has settled.
TEST_F(Screenshots, EveryStageFitsTheWindowAtBothSizes) {
  struct Stage {
    const char* name;
    std::function<void(std::shared_ptr<test::FakeSharing>&)> reach;
    QStringList actions;
  };
  const std::vector<Stage> stages = {
      {"home", [](auto&) {}, {"home-share-start", "home-remote-ask"}},
      {"share-waiting", [this](auto& share) { share = waiting(); }, {"share-copy-code", "share-renew"}},
      {"share-deciding", [this](auto& share) { deciding(*share); }, {"share-decline", "share-approve"}},
      {"share-sharing", [this](auto& share) { sharing(*share); }, {"share-stop"}},
  };
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    std::shared_ptr<test::FakeSharing> share;
    for (const Stage& stage : stages) {
      stage.reach(share);
      for (const auto& [size, shot] : {std::pair{QSize(1120, 720), "-fit"}, std::pair{QSize(1024, 640), "-fit-small"}}) {
        SCOPED_TRACE(std::string(stage.name) + shot);
        resize(size);
        QStringList found;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = test::misfits(*window_, stage.actions)).isEmpty(); }))
            << found.join(u'\n').toStdString();
        grab(QString::fromLatin1(stage.name) + shot);
      }
    }
    flow()->stop();
    test::finish_animations();
  }
}

// On a small screen, a person picks "Can control" and then the clipboard switch with the mouse, under a waiting
// request: each click lands where it was aimed, since the page does not move under the pointer between a press
// and its release, and Approve stays in view throughout.
TEST_F(Screenshots, ClicksOnTheChoiceAndTheClipboardSwitchLeaveThePageStill) {
  const auto click = [&](const char* key) {
    QQuickItem* item = shown_item(QString::fromLatin1(key));
    ASSERT_TRUE(item) << key;
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF before = item->mapToScene(QPointF(0, 0));
    QTest::mousePress(window_.get(), Qt::LeftButton, {}, at.toPoint());
    EXPECT_EQ(item->mapToScene(QPointF(0, 0)), before) << key << ": the page moved under the pointer";
    QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, at.toPoint());
  };
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    for (const auto& [size, shot] : {std::pair{QSize(1024, 640), "-small"}, std::pair{QSize(1120, 720), ""}}) {
      language_.choose(language);
      engine_.retranslate();
      SCOPED_TRACE(texts_.localeName().toStdString() + shot);
      resize(size);
      auto share = waiting();
      deciding(*share);
      ASSERT_TRUE(inWindow("share-approve"));
      grab(QStringLiteral("share-clipboard-before-click") + shot);
      click("permission-control");
      EXPECT_TRUE(flow()->control());
      ASSERT_TRUE(inWindow("share-clipboard-switch"));
      EXPECT_TRUE(inWindow("share-approve"));
      grab(QStringLiteral("share-clipboard-control-chosen") + shot);  // what the person sees before the next click
      click("share-clipboard-switch");
      EXPECT_TRUE(flow()->clipboard());
      EXPECT_TRUE(inWindow("share-approve"));
      grab(QStringLiteral("share-clipboard-after-click") + shot);
      flow()->stop();
      test::finish_animations();
    }
  }
}

// The strip over a remote in front with two displays and one paused behind it, then the switcher over both.
TEST_F(Screenshots, OpenRemotesAndTheirSwitcherInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    resize({1120, 720});
    remotes_.open(QStringLiteral("Somchai"), {0}, 0, QStringLiteral("#2f7d6d"));
    remotes_.openVnc(QStringLiteral("Office Mac"), QStringLiteral("#8a5a2b"));
    remotes_.open(QStringLiteral("Noy · Noy-pc"), {1, 2}, 1, QStringLiteral("#3a5fb0"));
    grab("remotes-strip");
    appearance_.choose(AppearanceSetting::Appearance::Dark);
    grab("remotes-strip-dark");
    appearance_.choose(AppearanceSetting::Appearance::Light);
    QObject* workspace = window_->findChild<QObject*>(QStringLiteral("workspace"));
    ASSERT_TRUE(workspace);
    QMetaObject::invokeMethod(workspace, "showSwitcher");
    grab("remotes-switcher");
    resize({1024, 640});
    grab("remotes-switcher-small");
    resize({1120, 720});
    appearance_.choose(AppearanceSetting::Appearance::Dark);
    grab("remotes-switcher-dark");
    appearance_.choose(AppearanceSetting::Appearance::Light);
    QObject* switcher = workspace->findChild<QObject*>(QStringLiteral("remote-switcher"));
    ASSERT_TRUE(switcher);
    QMetaObject::invokeMethod(switcher, "close");
    remotes_.closeAll();
  }
}

// A share under the account's name, and a requester who sends a photo.
TEST_F(Screenshots, AShareUnderTheAccountsNameAndARequestersPhotoInEachLanguage) {
  test::AccountIdentity self;
  resize({1120, 720});
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    home_.activeShare()->begin(std::make_unique<ShareFlow>(api_, clock_, QString(), &self));
    flow()->start(QString());
    auto share = api_.answerStart(clock_.now() + 9min + 42s);
    std::move(share->code)(QStringLiteral("482915736024"));
    grab("share-from-account-wide");
    api::PeerInfo nok = test::peer("Nok", "Nok's phone");
    nok.photo = test::photo(QColor("#c2703d"));
    std::move(share->request)(nok);
    grab("share-deciding-photo-wide");
    flow()->stop();
  }
}

// The program started with a join link: the link is there long before the home page, which is made once the core
// is ready, and offers it once it is drawn. A second link, handed over by a later start while the first is offered,
// is offered once the first is answered.
class StartedWithALink : public Screenshots {
 protected:
  void SetUp() override {
    links_.arrived(first_);
    Screenshots::SetUp();
  }

  QObject* offer() { return window_->findChild<QObject*>(QStringLiteral("link-offer")); }
  bool offered(const QString& link) {
    return QTest::qWaitFor([&] {
      const auto* shown = window_->findChild<QObject*>(QStringLiteral("link-offer-link"));
      return offer()->property("opened").toBool() && shown && shown->property("text").toString() == link;
    });
  }

  const QString first_ = QStringLiteral("https://varno.example/j/482915736024#0f3a9c2e71d84b56a0c7e913f2d4b8a6");
  const QString second_ = QStringLiteral("https://varno.example/j/715204938261#7c1e5a93d02f4b68e1a9c3d5f7b20e84");
};

TEST_F(StartedWithALink, TheLinkIsOfferedOnceTheHomeIsDrawnAndALaterOneOnceItIsAnswered) {
  ASSERT_TRUE(offer());
  ASSERT_TRUE(offered(first_));
  links_.arrived(second_);
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    for (QSize size : {QSize(1120, 720), QSize(1024, 640)}) {
      resize(size);
      test::finish_animations();
      EXPECT_TRUE(offered(first_)) << "the second link waits for the answer to the first";
      grab(QStringLiteral("link-offer-at-start-%1").arg(size.width()));
    }
  }
  language_.choose(Language::En);
  engine_.retranslate();

  // Yes: the first is asked for; the second is offered once that ask is over.
  QMetaObject::invokeMethod(window_->findChild<QObject*>(QStringLiteral("link-offer-join")), "clicked");
  ASSERT_EQ(starter_.starts.size(), 1u);
  EXPECT_FALSE(taker_.offeredLink() == second_) << "offered during the ask";
  std::move(starter_.starts.back())(std::unexpected(api::ShareFailure::notAvailable));
  EXPECT_TRUE(offered(second_));
  taker_.decline();
  test::finish_animations();
}

// A link that arrives while a remote is in front leaves it there: the offer waits and shows once the home is.
TEST_F(Screenshots, ALinksOfferWaitsBehindARemoteInFront) {
  resize({1120, 720});
  remotes_.open(QStringLiteral("Somchai"), {0}, 0, QStringLiteral("#2f7d6d"));
  ASSERT_EQ(remotes_.remotes()->shownIndex(), 0);
  QObject* offer = window_->findChild<QObject*>(QStringLiteral("link-offer"));
  ASSERT_TRUE(offer);
  links_.arrived(QStringLiteral("https://varno.example/j/482915736024#0f3a9c2e71d84b56a0c7e913f2d4b8a6"));
  test::finish_animations();
  EXPECT_EQ(remotes_.remotes()->shownIndex(), 0);
  EXPECT_FALSE(offer->property("visible").toBool());
  grab("link-offer-behind-remote");
  remotes_.remotes()->show(-1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return offer->property("opened").toBool(); }));
  taker_.decline();
  remotes_.closeAll();
}

// The way home when the remote in front ends by itself: the user left it for the home page, opened a page there
// (a request to another device, or in the narrow layout a share's page), went back to the remote, and its sharer
// left. The home page comes to the front with those pages as they were, and only the switcher over the remote
// closes.
TEST_F(Screenshots, ARemoteInFrontThatEndsLeavesThePagesOfTheHomeAsTheyWere) {
  resize({700, 720});
  QQuickItem* stack = window_->findChild<QQuickItem*>(QStringLiteral("stack"));
  ASSERT_TRUE(stack);
  const auto top = [&] { return stack->property("currentItem").value<QQuickItem*>(); };
  Remotes& remotes = *remotes_.remotes();
  int opened = 0;
  for (const char* page : {"remote-request", "share-page"}) {
    SCOPED_TRACE(page);
    remotes_.open(QStringLiteral("Somchai"), {0}, 0, QStringLiteral("#2f7d6d"));
    ASSERT_EQ(remotes.shownIndex(), 0);
    remotes.show(-1);
    remotes_.answerScreens();

    std::shared_ptr<FakeJoiningHandle> asked;
    std::shared_ptr<test::FakeSharing> share;
    if (page == std::string("remote-request")) {
      asker_.askTarget(QStringLiteral("4829 1573 6024"));
      asked = std::make_shared<FakeJoiningHandle>();
      std::move(starter_.starts.back())(std::shared_ptr<JoiningHandle>(asked));
      ASSERT_TRUE(QTest::qWaitFor([&] { return asked->request.has_value(); }));
    } else {
      share = waiting();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return top()->objectName() == page && top()->x() == 0; }));

    remotes.show(0);
    remotes_.answerScreens();
    QObject* workspace = window_->findChild<QObject*>(QStringLiteral("workspace"));
    QMetaObject::invokeMethod(workspace, "showSwitcher");
    QObject* switcher = workspace->findChild<QObject*>(QStringLiteral("remote-switcher"));
    ASSERT_TRUE(switcher);
    ASSERT_TRUE(QTest::qWaitFor([&] { return switcher->property("opened").toBool(); }));

    remotes_.leave(opened++);
    test::finish_animations();
    EXPECT_EQ(remotes.count(), 0);
    EXPECT_EQ(remotes.shownIndex(), -1);
    EXPECT_EQ(stack->property("depth").toInt(), 2);
    EXPECT_EQ(top()->objectName(), page);
    EXPECT_TRUE(top()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<QObject*>(QStringLiteral("remote-switcher")) == nullptr; }));
    QObject* notice = window_->findChild<QObject*>(QStringLiteral("viewer-left-notice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->property("opened").toBool(); }));
    EXPECT_EQ(notice->property("text").toString(), qtTrId("failurePeerLeft"));
    if (asked) {
      EXPECT_FALSE(asked->calls.contains("stop")) << "the waiting request goes on";
      EXPECT_TRUE(asker_.busy());
    } else {
      EXPECT_NE(flow(), nullptr) << "the share goes on";
    }
    grab(QStringLiteral("remote-left-") + page);

    // Leaving the page ends what it shows, as the user would.
    QQmlExpression(engine_.rootContext(), stack, QStringLiteral("pop(null)")).evaluate();
    test::finish_animations();
    if (share && flow()) flow()->stop();
    QMetaObject::invokeMethod(notice, "close");
  }
}

// The language pill carries its globe before the language's own name, and the globe alone in a header too small
// for the name.
TEST_F(Screenshots, TheLanguagePillCarriesItsGlobe) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    for (const auto& [size, named] : {std::pair{QSize(1120, 720), true}, std::pair{QSize(1024, 640), true},
                                      std::pair{QSize(320, 640), false}}) {
      resize(size);
      QQuickItem* pill = shown_item(QStringLiteral("home-language"));
      ASSERT_TRUE(pill);
      auto* globe = pill->findChild<QQuickItem*>(QStringLiteral("home-language-globe"));
      ASSERT_TRUE(globe) << size.width();
      EXPECT_TRUE(QTest::qWaitFor([&] { return globe->isVisible() && globe->width() > 0; })) << size.width();
      QStringList shown;
      for (QQuickItem* text : pill->findChildren<QQuickItem*>())
        if (text->isVisible() && text->property("textFormat").isValid()) shown << text->property("text").toString();
      EXPECT_EQ(shown, named ? QStringList{LanguageNames::shown(int(language), texts_.localeName())} : QStringList{})
          << size.width();
    }
    resize({1120, 720});
    grab("home-header");
    resize({320, 640});
    grab("home-header-small");
  }
}

// The main buttons keep their whole label down to the narrowest window, on more lines where one is too short: the
// home's "Create a QR and 12-digit code" and the share's buttons, at the default size, on a small screen and in
// the narrowest windows.
TEST_F(Screenshots, TheMainButtonsShowTheirWholeLabelsInEachLanguage) {
  // The label's lines whole inside its button.
  const auto whole = [&](const char* key) {
    QQuickItem* button = shown_item(QString::fromLatin1(key));
    if (!button) return std::string(key) + " is not shown";
    auto* label = button->findChild<QQuickItem*>(QStringLiteral("button-label"));
    if (!label) return std::string(key) + " has no label";
    const QRectF inside = test::scene_rect(*button).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QRectF box = test::scene_rect(*label);
    const QSizeF lines(label->property("contentWidth").toReal(), label->property("contentHeight").toReal());
    const QRectF drawn(box.center() - QPointF(lines.width() / 2, lines.height() / 2), lines);
    if (label->property("truncated").toBool() || !inside.contains(drawn))
      return std::string(key) + ": lines at " + test::place(drawn).toStdString() + " in a button at " +
             test::place(inside).toStdString();
    return std::string();
  };
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    for (const auto& [size, shot] : {std::pair{QSize(1120, 720), "wide"}, std::pair{QSize(1024, 640), "small"},
                                     std::pair{QSize(360, 640), "360"}, std::pair{QSize(320, 640), "320"}}) {
      SCOPED_TRACE(shot);
      resize(size);
      std::string found;
      EXPECT_TRUE(QTest::qWaitFor([&] { return (found = whole("home-share-start")).empty(); })) << found;
      grab(QStringLiteral("home-start-") + shot);
      auto share = waiting();
      test::finish_animations();  // narrow, the share's page comes in
      for (const char* key : {"share-send-link", "share-copy-code", "share-renew"})
        EXPECT_TRUE(QTest::qWaitFor([&] { return (found = whole(key)).empty(); })) << found;
      grab(QStringLiteral("share-buttons-") + shot);
      // The buttons scrolled into view, which narrow may stand under the fixed Stop.
      QQuickItem* stack = window_->findChild<QQuickItem*>(QStringLiteral("stack"));
      QQuickItem* page = stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
      ASSERT_TRUE(page);
      QMetaObject::invokeMethod(page, "bringIntoView",
                                Q_ARG(QVariant, QVariant::fromValue(shown_item(QStringLiteral("share-renew")))));
      test::finish_animations();
      grab(QStringLiteral("share-buttons-shown-") + shot);
      flow()->stop();
      test::finish_animations();  // the page leaves
    }
  }
}

TEST_F(Screenshots, TheQrOnTheWideHomeReadsAsTheShareLink) {
  resize({1120, 720});
  auto share = waiting();
  const QString path = grab("qr-wide");
  EXPECT_EQ(run("zbarimg --raw -q " + path.toStdString()), share->link_text.toStdString());
  flow()->stop();
}

}  // namespace
}  // namespace varno::app
