#pragma once
// What the floating tools of one open session offer and do: the tool list, kept current with the session's
// statistics, its files and the screen's full-screen state; the special-keys panel while it is open; the
// session's file transfer; and the details' facts.
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "files/session_files.h"
#include "viewer/floating_tools.h"
#include "viewer/joining_handle.h"
#include "viewer/keyboard_panel.h"

namespace varno::app {

class ViewerSession;

class SessionTools : public QObject, public RemoteKeyboard {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made with a viewer session")
  Q_PROPERTY(varno::app::ViewerToolList* list READ list CONSTANT)
  Q_PROPERTY(varno::app::SessionFiles* files READ files NOTIFY filesChanged)
  Q_PROPERTY(varno::app::KeyboardPanel* keyboard READ keyboard NOTIFY keyboardChanged)
  Q_PROPERTY(QStringList facts READ facts NOTIFY factsChanged)

 public:
  SessionTools(ViewerSession& session, JoiningHandle& joining, QObject* parent = nullptr);
  ~SessionTools() override;

  [[nodiscard]] ViewerToolList* list() { return &list_; }
  [[nodiscard]] SessionFiles* files() const { return files_.get(); }
  [[nodiscard]] KeyboardPanel* keyboard() const { return keyboard_.get(); }
  [[nodiscard]] QStringList facts() const { return facts_; }

  // Follows the session's file transfer, when it has one, with the user's files.
  void followFiles(DeviceFiles& device);
  // The screen's place among the open remotes, which the switcher tool depends on.
  Q_INVOKABLE void place(bool full_screen, int open_tabs);
  // Runs the tool with this key.
  Q_INVOKABLE void use(const QString& key);
  Q_INVOKABLE void closeKeyboard();
  // The user confirmed the update: the sharer is ordered to install the version it offers, but only while this
  // viewer has control of one of its own devices and a version is on offer.
  Q_INVOKABLE void confirmUpdate();

  void sendKeyboard(std::uint32_t usage, bool down) override;
  void sendText(const QString& text) override;

 signals:
  void filesChanged();
  void keyboardChanged();
  void factsChanged();
  // The "Switch devices and displays" tool was chosen.
  void switcherWanted();
  // A text for the notice bar.
  void told(const QString& text);
  // The update tool was chosen: the screen asks whether to go ahead with this title and text.
  void updateWanted(const QString& title, const QString& text);

 private:
  void refresh();
  [[nodiscard]] bool updateAllowed() const;
  // A key a tool sends keeps the session in use, as typed keys do.
  void sendSystemKey(api::SystemKey key);

  ViewerSession& session_;
  JoiningHandle& joining_;
  ViewerToolList list_;
  std::unique_ptr<SessionFiles> files_;
  std::unique_ptr<KeyboardPanel> keyboard_;
  QStringList facts_;
  bool full_screen_ = false;
  int open_tabs_ = 1;
};

}  // namespace varno::app
