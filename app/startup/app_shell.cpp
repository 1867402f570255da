#include "startup/app_shell.h"

#include <QLocale>

namespace varno::app {

AppShell::AppShell(QSettings& store, Channels channels, TextureRegistrar& textures, Endpoints endpoints,
                   QString version, QObject* parent)
    : QObject(parent),
      store_(store),
      channels_(channels),
      textures_(textures),
      endpoints_(std::move(endpoints)),
      language_(store_),
      appearance_(store_),
      texts_(language_, [] { return QLocale::system().uiLanguages(); }),
      theme_(appearance_, &Theme::palette_is_dark),
      native_texts_(texts_, channels_.texts),
      version_(std::move(version)) {}

AppShell::~AppShell() = default;

void AppShell::start() {
  install_facts_ = std::make_unique<InstallFacts>(store_, InstallFacts::Send());
  show_appearance_in_window();
  connect(&appearance_, &AppearanceSetting::changed, this, &AppShell::show_appearance_in_window);
  links_ = std::make_unique<IncomingLinks>(channels_.links, endpoints_.web_site + QStringLiteral("/j/"));
  links_->start();
  stage_ = Stage::ready;
  emit stageChanged();
}

void AppShell::fail(const QString& reason) {
  failure_ = reason;
  stage_ = Stage::failed;
  emit stageChanged();
}

void AppShell::show_appearance_in_window() {
  if (channels_.window) channels_.window->setAppearance(appearance_.name());
}

}  // namespace varno::app
