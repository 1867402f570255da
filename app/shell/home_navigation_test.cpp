// Whether the home page is alone on screen, on a real stack of pages with a real modal dialog and a notice bar.
#include "shell/home_navigation.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include "qt_test_app.h"

namespace varno::app {
namespace {

TEST(HomeNavigation, OnlyTheFirstPageWithoutAModalDialogIsAlone) {
  test::qt_app();
  HomeNavigation navigation;
  EXPECT_EQ(navigation.homeAlone(), std::nullopt) << "no home page";

  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(R"(
    import QtQuick
    import QtQuick.Controls
    Window {
      width: 400; height: 300
      property alias stack: stack
      function pushPage() { stack.push(page) }
      Component { id: page; Item {} }
      StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {
          property alias dialog: dialog
          property alias notice: notice
          Dialog { id: dialog; modal: true }
          Popup { id: notice; modal: false }
        }
      }
    })", QUrl());
  std::unique_ptr<QObject> made(component.create());
  ASSERT_TRUE(made) << component.errorString().toStdString();
  auto* stack = made->property("stack").value<QQuickItem*>();
  ASSERT_TRUE(stack);
  navigation.setStack(stack);
  QObject* home = stack->property("currentItem").value<QObject*>();
  ASSERT_TRUE(home);
  auto* dialog = home->property("dialog").value<QObject*>();
  auto* notice = home->property("notice").value<QObject*>();

  EXPECT_EQ(navigation.homeAlone(), true);
  QMetaObject::invokeMethod(notice, "open");
  EXPECT_EQ(navigation.homeAlone(), true) << "a notice bar does not count";
  QMetaObject::invokeMethod(dialog, "open");
  EXPECT_EQ(navigation.homeAlone(), false) << "a modal dialog";
  QMetaObject::invokeMethod(dialog, "close");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->property("visible").toBool(); }, 60000));
  EXPECT_EQ(navigation.homeAlone(), true);
  QMetaObject::invokeMethod(made.get(), "pushPage");
  EXPECT_EQ(navigation.homeAlone(), false) << "a page over the home page";

  made.reset();
  EXPECT_EQ(navigation.homeAlone(), std::nullopt) << "the home page went away";
}

}  // namespace
}  // namespace varno::app
