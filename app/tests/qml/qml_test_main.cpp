// The one Qt Quick Test program: runs every tst_*.qml with the VarNo module and a theme of fake settings, which the
// tests reach as the singleton TestTheme of the module VarNoTest.
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "common/settings/appearance_setting.h"
#include "common/theme/theme.h"

Q_IMPORT_QML_PLUGIN(VarNoPlugin)

namespace {

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestTheme", &theme_);
  }

 private:
  QTemporaryDir folder_;
  QSettings store_{folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  varno::app::AppearanceSetting appearance_{store_};
  varno::app::Theme theme_{appearance_, [] { return false; }};
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(varno_qml, Setup)

#include "qml_test_main.moc"
