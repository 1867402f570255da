// The one Qt Quick Test program: runs every tst_*.qml with the VarNo module, in English, with a theme of fake
// settings, share flows over fake shares, open remotes over fake joins and a loopback web server that notes what is
// fetched, update offers of a fixed feed, saved VNC devices and the home page's models with an account at the test
// account service, which the tests reach as the singletons TestTheme, TestSharing, TestViewer, TestRemotes,
// TestTools, TestFetches, TestUpdates, TestVnc and TestHome of the module VarNoTest, beside
// TestItems, which finds a view's items by their keys, and TestAccess, which reads them as a screen reader does.
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

#include "common/access/button_keys.h"
#include "common/access/item_access.h"
#include "common/settings/appearance_setting.h"
#include "common/settings/language_setting.h"
#include "common/texts/app_texts.h"
#include "common/theme/theme.h"
#include "access_probe.h"
#include "fetch_probe.h"
#include "home_fixture.h"
#include "item_finder.h"
#include "remotes_fixture.h"
#include "share_fixture.h"
#include "tools_fixture.h"
#include "update_fixture.h"
#include "vnc_fixture.h"
#include "viewer_fixture.h"

Q_IMPORT_QML_PLUGIN(VarNoPlugin)

namespace {

class Setup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/"));
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestTheme", &theme_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestSharing", &sharing_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestViewer", &viewer_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestRemotes", &remotes_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestTools", &tools_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestUpdates", &updates_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestVnc", &vnc_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestItems", &items_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestAccess", &access_);
    // Items read as they do in the program.
    varno::app::installItemAccess(*engine);
    // Return and Enter press a focused button as they do in the program.
    varno::app::installButtonKeys(*QCoreApplication::instance());
    // The application exists from here on, so the texts can be put in force; once for all the files, whose
    // engines come and go, since the home page's models hold them.
    if (!texts_) texts_ = std::make_unique<varno::app::AppTexts>(language_, [] { return QStringList{"en"}; });
    // A server made before the application would never hear of a connection.
    fetches_ = std::make_unique<varno::test::FetchProbe>();
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestFetches", fetches_.get());
    if (!home_) home_ = std::make_unique<varno::test::HomeFixture>(language_, appearance_, *texts_);
    qmlRegisterSingletonInstance("VarNoTest", 1, 0, "TestHome", home_.get());
  }

  // The texts leave while the application still exists.
  void cleanupTestCase() {
    texts_.reset();
    fetches_.reset();
    home_.reset();
  }

 private:
  QTemporaryDir folder_;
  QSettings store_{folder_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
  varno::app::AppearanceSetting appearance_{store_};
  varno::app::Theme theme_{appearance_, [] { return false; }};
  varno::app::LanguageSetting language_{store_};
  std::unique_ptr<varno::app::AppTexts> texts_;
  varno::test::ShareFixture sharing_;
  varno::test::ViewerFixture viewer_;
  varno::test::RemotesFixture remotes_;
  varno::test::ToolsFixture tools_;
  varno::test::UpdateFixture updates_;
  varno::test::VncFixture vnc_;
  varno::test::ItemFinder items_;
  varno::test::AccessProbe access_;
  std::unique_ptr<varno::test::FetchProbe> fetches_;
  std::unique_ptr<varno::test::HomeFixture> home_;
};

}  // namespace

QUICK_TEST_MAIN_WITH_SETUP(varno_qml, Setup)

#include "qml_test_main.moc"
