// The shared controls as a screen reader meets them, through Qt's accessibility interfaces: what a button offers
// and does when pressed, enabled or not.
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

}  // namespace
}  // namespace varno::app
