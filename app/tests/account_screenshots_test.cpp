// The sign-in pages, the heard-from question and the account page on a real X server with a window manager, in
// English, Thai and Lao, signed in at the test account service: each screen is grabbed into build/screenshots/ to
// be looked at.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "account/account_screens.h"
#include "account/testing/account_test_support.h"
#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/theme/theme.h"
#include "fit_check.h"
#include "screenshot_scene.h"

namespace varno::app {
namespace {

using Language = LanguageSetting::Language;

constexpr char root_qml[] = R"(
import QtQuick
import QtQuick.Controls
import VarNo
import "qrc:/scene"

SceneWindow {
    id: window
    required property AccountScreens screens
    required property AccountSession session
    required property LanguageSetting language
    required property AppearanceSetting appearance

    function showSignIn() { stack.push(signIn) }
    function showHeader() { stack.push(header) }
    function showAccount() { stack.push(account) }
    function back() { stack.pop(null) }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: Rectangle { color: window.theme.colors.page }
    }
    Component {
        id: signIn
        SignInPage { screens: window.screens; colors: window.theme.colors; look: window.theme.look }
    }
    Component {
        id: header
        Rectangle {
            objectName: "header-page"
            color: window.theme.colors.page
            HomeHeader {
                x: 28
                y: 16
                width: parent.width - 56
                look: window.theme.look
                colors: window.theme.colors
                language: window.language
                appearance: window.appearance
                localeName: Qt.uiLanguage
                account: window.session
            }
        }
    }
    Component {
        id: account
        AccountPage { screens: window.screens; colors: window.theme.colors; look: window.theme.look }
    }
}
)";

class AccountScreenshots : public varno::test::ScreenshotScene {
 protected:
  void SetUp() override {
    show(root_qml, QStringLiteral("qrc:/account_screenshots_root.qml"),
         {{"screens", QVariant::fromValue(&screens_)},
          {"session", QVariant::fromValue(&session_)},
          {"language", QVariant::fromValue(&language_)},
          {"appearance", QVariant::fromValue(&appearance_)}});
  }

  void call(const char* function) { QMetaObject::invokeMethod(window_.get(), function); }

  QQuickItem* top() {
    auto* stack = window_->findChild<QQuickItem*>(QStringLiteral("stack"));
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
  }

  // The model the page on top shows, once the page has stopped moving in.
  template <class Model>
  Model* topModel(const char* property, const QString& page) {
    Model* model = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      QQuickItem* item = top();
      if (!item || item->objectName() != page || item->x() != 0) return false;
      model = item->property(property).value<Model*>();
      return model != nullptr;
    }, 30000)) << page.toStdString();
    return model;
  }

  fixture::AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
  AccountSession session_{api_, device_};
  AccountScreens screens_{session_, [](std::function<void(PhotoResult)> done) { done(std::optional<QByteArray>()); }};
};

TEST_F(AccountScreenshots, SignInCodeHeardFromAndTheAccountPageInEachLanguage) {
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    const QString address = QStringLiteral("noy.%1@example.com").arg(texts_.localeName());

    resize({1120, 720});
    call("showSignIn");
    SignInModel* signIn = topModel<SignInModel>("model", QStringLiteral("sign-in"));
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return signIn->waysKnown(); }, 60000));
    grab("sign-in-ways-wide");
    // The window narrows under the page: Back stays in the title row, where it was.
    auto* back = top()->findChild<QQuickItem*>(QStringLiteral("page-back"));
    auto* title = top()->findChild<QQuickItem*>(QStringLiteral("page-title"));
    ASSERT_TRUE(back && title);
    for (const auto& [size, shot] : {std::pair{QSize(1024, 640), "sign-in-ways-small"},
                                     std::pair{QSize(700, 720), "sign-in-ways-narrowed"},
                                     std::pair{QSize(360, 720), "sign-in-ways-narrowed-360"}}) {
      resize(size);
      EXPECT_EQ(varno::test::back_beside_title(*back, *title).toStdString(), "") << size.width();
      grab(QString::fromLatin1(shot));
    }
    resize({600, 900});
    grab("sign-in-ways-narrow");

    signIn->chooseChannel(SignInModel::Channel::Email);
    signIn->sendCode(address);
    SignInCodeModel* code = topModel<SignInCodeModel>("code", QStringLiteral("sign-in-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return window_->activeFocusItem() && window_->activeFocusItem()->objectName() == "code-boxes-field";
    }, 30000));
    grab("sign-in-code-narrow");
    resize({1120, 720});
    grab("sign-in-code-wide");

    code->verify(QString::fromStdString(server_.last_code(address.toStdString())));
    auto* question = window_->findChild<QObject*>(QStringLiteral("heard-from"));
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question->property("opened").toBool(); }, 60000));
    grab("heard-from");
    QMetaObject::invokeMethod(question, "choose", Q_ARG(QVariant, QStringLiteral("friend")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session_.heardFromPending(); }, 30000));

    // An account known only by its e-mail address wears the address's first letter in the header's badge.
    call("back");
    call("showHeader");
    ASSERT_TRUE(QTest::qWaitFor([&] { return top() && top()->objectName() == "header-page" && top()->x() == 0; }, 30000));
    auto* badge = window_->findChild<QQuickItem*>(QStringLiteral("home-account-badge"));
    ASSERT_NE(badge, nullptr);
    const auto letter = [&] {
      for (QQuickItem* child : badge->childItems())
        if (child->isVisible() && child->property("text").isValid()) return child->property("text").toString();
      return QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return letter() == QStringLiteral("n"); }, 60000)) << letter().toStdString();
    grab("home-header-email-only");
    call("back");
    call("showAccount");
    AccountPageModel* account = topModel<AccountPageModel>("model", QStringLiteral("account"));
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->load() == AccountPageModel::Load::Loaded; }, 60000));
    grab("account-wide");
    appearance_.choose(AppearanceSetting::Appearance::Dark);
    grab("account-wide-dark");
    appearance_.choose(AppearanceSetting::Appearance::Light);
    resize({600, 900});
    grab("account-narrow");

    test::await<bool>([&](auto done) { session_.signOut([done = std::move(done)]() mutable { done(true); }); });
    call("back");
  }
}

// While the browser is out the page says so and offers Cancel, which gives the sign-in up at once.
TEST_F(AccountScreenshots, TheWaitForTheBrowserOffersCancelInEachLanguage) {
  device_.launch = [](QString, QStringList, std::move_only_function<void(bool)> done) { done(true); };
  for (Language language : {Language::En, Language::Th, Language::Lo}) {
    language_.choose(language);
    engine_.retranslate();
    SCOPED_TRACE(texts_.localeName().toStdString());
    resize({1120, 720});
    call("showSignIn");
    SignInModel* signIn = topModel<SignInModel>("model", QStringLiteral("sign-in"));
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return signIn->waysKnown(); }, 60000));
    signIn->signInWithBrowser(SignInModel::Provider::Google);
    auto* cancel = top()->findChild<QQuickItem*>(QStringLiteral("sign-in-browser-cancel"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->isVisible() && cancel->height() > 0; }, 30000));
    grab("sign-in-browser-waiting");
    const QPointF middle = cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2));
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signIn->busy(); }, 60000));
    EXPECT_FALSE(signIn->browserWaiting());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(session_.signedIn());
    call("back");
  }
}

}  // namespace
}  // namespace varno::app
