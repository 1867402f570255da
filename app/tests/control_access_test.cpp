// The shared controls as a screen reader meets them, through Qt's accessibility interfaces: what a button offers
// and does when pressed, enabled or not, what a field that hides its text reads as, and an item that is off or
// scrolled out of view reading so.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "common/access/item_access.h"
#include "common/access/text_field_access.h"
#include "common/settings/appearance_setting.h"
#include "common/theme/theme.h"
#include "qt_test_app.h"

Q_IMPORT_QML_PLUGIN(VarNoPlugin)

namespace varno::app {
namespace {

class ControlAccess : public ::testing::Test {
 protected:
  ControlAccess() { engine_.addImportPath(QStringLiteral("qrc:/")); }

  // Makes the control from QML that sees the theme's look as `look` and its colours as `colors`, and shows it in
  // a window.
  QQuickItem* make(const QByteArray& qml) {
    QQmlComponent component(&engine_);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport VarNo\nItem {\n"
                      "  required property ControlLook look\n  required property VarNoColors colors\n" +
                          qml + "\n}",
                      QUrl(QStringLiteral("qrc:/control_access.qml")));
    root_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"look", QVariant::fromValue(theme_.look())}, {"colors", QVariant::fromValue(theme_.colors())}})));
    EXPECT_TRUE(root_) << component.errorString().toStdString();
    if (!root_) return nullptr;
    root_->setParentItem(window_.contentItem());
    return root_->childItems().value(0);
  }

  static QAccessibleInterface* reader(QObject* item) { return QAccessible::queryAccessibleInterface(item); }

  QApplication& app_ = test::qt_app();
  QTemporaryDir dir_;
  QSettings settings_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  AppearanceSetting appearance_{settings_};
  Theme theme_{appearance_, [] { return false; }};
  QQmlEngine engine_;
  QQuickWindow window_;
  std::unique_ptr<QQuickItem> root_;
};

TEST_F(ControlAccess, ButtonOffersPressOnceAndPressesOnlyWhenEnabled) {
  const struct {
    const char* name;
    QByteArray qml;
    bool enabled;
    int clicks;
  } cases[] = {
      {"button, enabled", "VarNoButton { look: parent.look; text: \"Approve\" }", true, 1},
      {"button, disabled", "VarNoButton { look: parent.look; text: \"Approve\" }", false, 0},
      {"provider's button, enabled",
       "ProviderButton { colors: parent.colors; provider: SignInModel.Google; text: \"Continue with Google\" }", true,
       1},
      {"provider's button, disabled",
       "ProviderButton { colors: parent.colors; provider: SignInModel.Google; text: \"Continue with Google\" }", false,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QQuickItem* button = make(c.qml);
    ASSERT_TRUE(button);
    button->setEnabled(c.enabled);
    QSignalSpy clicks(button, SIGNAL(clicked()));
    QAccessibleActionInterface* actions = reader(button)->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames().count(QAccessibleActionInterface::pressAction()), 1)
        << actions->actionNames().join(u',').toStdString();
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), c.clicks);
  }
}

// An item that is off reads as off, and as no place for the keyboard, whether it was turned off itself or the
// item that holds it was.
TEST_F(ControlAccess, AnItemThatIsOffReadsAsOff) {
  installItemAccess(engine_);
  QQuickItem* holder =
      make("Item { VarNoButton { look: parent.parent.look; text: \"Request to connect\"; enabled: false } }");
  ASSERT_TRUE(holder);
  QQuickItem* button = holder->childItems().value(0);
  ASSERT_TRUE(button);
  QAccessibleInterface* face = reader(button);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->state().disabled);
  EXPECT_FALSE(face->state().focusable);
  EXPECT_FALSE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));

  button->setEnabled(true);
  EXPECT_FALSE(face->state().disabled);
  EXPECT_TRUE(face->state().focusable);
  holder->setEnabled(false);
  EXPECT_TRUE(face->state().disabled) << "off with the item that holds it";
}

// A control that the scrolling area holding it has moved wholly out of its view reads as not showing, wherever it
// lies in the window; a part of it in view is enough to show.
TEST_F(ControlAccess, AControlScrolledWhollyOutOfViewReadsAsNotShowing) {
  installItemAccess(engine_);
  window_.resize(400, 600);
  window_.show();
  QQuickItem* area = make(
      "Flickable { width: 400; height: 200; clip: true; contentHeight: 1000\n"
      "  VarNoButton { objectName: \"half\"; y: 180; look: parent.parent.parent.look; text: \"Half\" }\n"
      "  VarNoButton { objectName: \"below\"; y: 300; look: parent.parent.parent.look; text: \"Below\" }\n"
      "}");
  ASSERT_TRUE(area);
  auto showing = [&](const char* name) {
    const QAccessible::State state = reader(area->findChild<QQuickItem*>(name))->state();
    return !state.invisible && !state.offscreen;
  };
  EXPECT_TRUE(showing("half"));
  EXPECT_FALSE(showing("below"));
  area->setProperty("contentY", 250);
  EXPECT_FALSE(showing("half"));
  EXPECT_TRUE(showing("below"));
  window_.hide();
}

// A hidden field reads as its dots, by every way a screen reader reads a text, and keeps its name, its kind and
// its way to take the keyboard; once its text is shown, it reads as typed.
TEST_F(ControlAccess, AHiddenFieldReadsAsItsDotsNotAsTheTypedText) {
  installTextFieldAccess(engine_);
  QQuickItem* field = make(
      "VarNoField { look: parent.look; label: \"VNC password\"; echoMode: TextInput.Password; text: \"sesame-7\" }");
  ASSERT_TRUE(field);
  QAccessibleInterface* face = reader(field);
  ASSERT_TRUE(face);
  QAccessibleTextInterface* text = face->textInterface();
  ASSERT_TRUE(text);
  const QString dots(8, field->property("passwordCharacter").toString().front());
  ASSERT_NE(dots, QStringLiteral("sesame-7"));
  EXPECT_EQ(text->text(0, text->characterCount()), dots);
  EXPECT_EQ(face->text(QAccessible::Value), dots);
  int start = 0;
  int end = 0;
  EXPECT_EQ(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end), dots);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("VNC password"));
  EXPECT_EQ(face->role(), QAccessible::EditableText);
  EXPECT_TRUE(face->state().passwordEdit);
  ASSERT_TRUE(face->actionInterface());
  face->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_TRUE(field->hasActiveFocus());

  field->setProperty("echoMode", 0);
  EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("sesame-7"));
  EXPECT_FALSE(face->state().passwordEdit);
}

}  // namespace
}  // namespace varno::app
