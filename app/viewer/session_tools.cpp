#include "viewer/session_tools.h"

#include <QPointer>
#include <QQmlEngine>

#include "common/texts/language_news.h"
#include "files/file_texts.h"
#include "sharing/share_failure_text.h"
#include "viewer/viewer_session.h"

namespace varno::app {

namespace {

api::ConnectionPath connection_path(ViewerSession::Path path) {
  switch (path) {
    case ViewerSession::Path::Direct:
      return api::ConnectionPath::direct;
    case ViewerSession::Path::QuicRelay:
      return api::ConnectionPath::quicRelay;
    case ViewerSession::Path::WssRelay:
      return api::ConnectionPath::wssRelay;
    case ViewerSession::Path::Unknown:
      break;
  }
  return api::ConnectionPath::unknown;
}

}  // namespace

SessionTools::SessionTools(ViewerSession& session, JoiningHandle& joining, QObject* parent)
    : QObject(parent), session_(session), joining_(joining) {
  QQmlEngine::setObjectOwnership(&list_, QQmlEngine::CppOwnership);
  connect(&session_, &ViewerSession::statsChanged, this, &SessionTools::refresh);
  // The tools' titles and the facts are texts of the language in force.
  connect(&LanguageNews::instance(), &LanguageNews::changed, this, &SessionTools::refresh);
  refresh();
}

SessionTools::~SessionTools() = default;

void SessionTools::followFiles(DeviceFiles& device) {
  std::unique_ptr<FileLink> link = joining_.files();
  if (!link) return;
  files_ = std::make_unique<SessionFiles>(std::move(link), device);
  QQmlEngine::setObjectOwnership(files_.get(), QQmlEngine::CppOwnership);
  connect(files_.get(), &SessionFiles::changed, this, &SessionTools::refresh);
  connect(files_.get(), &SessionFiles::told, this, &SessionTools::told);
  files_->follow();
  emit filesChanged();
  refresh();
}

void SessionTools::place(bool full_screen, int open_tabs) {
  full_screen_ = full_screen;
  open_tabs_ = open_tabs;
  refresh();
}

void SessionTools::refresh() {
  ToolFacts facts;
  facts.full_screen = full_screen_;
  facts.control = session_.control();
  facts.own_device = session_.ownDevice();
  facts.sharer_os = session_.sharerOs();
  facts.files_open = files_ && files_->isOpen();
  facts.offer_waiting = files_ && files_->offerWaiting();
  facts.offered_version = session_.updateOffered();
  facts.admin_unreachable = session_.adminUnreachable();
  facts.open_tabs = open_tabs_;
  facts.shown_displays = static_cast<int>(joining_.displays().displays.size());
  list_.set(viewerTools(facts));

  FactsOfSession seen;
  seen.path = connection_path(session_.path());
  seen.picture_width = session_.pictureWidth();
  seen.picture_height = session_.pictureHeight();
  seen.frames = session_.frames();
  seen.kilobytes = session_.kilobytes();
  seen.control = session_.control();
  seen.clipboard_open = session_.clipboardOpen();
  if (QStringList rows = sessionFactRows(seen); rows != facts_) {
    facts_ = std::move(rows);
    emit factsChanged();
  }
}

void SessionTools::use(const QString& key) {
  if (key == tool_keys::switcher) return emit switcherWanted();
  if (key == tool_keys::keyboard) {
    if (keyboard_) return closeKeyboard();
    const bool windows = serviceDesktop(session_.sharerOs());
    keyboard_ = std::make_unique<KeyboardPanel>(*this, session_.sharerOs() == u"macOS",
                                                windows && !session_.adminUnreachable(),
                                                sharerHasKeyboard(session_.sharerOs()));
    QQmlEngine::setObjectOwnership(keyboard_.get(), QQmlEngine::CppOwnership);
    connect(keyboard_.get(), &KeyboardPanel::closeRequested, this, &SessionTools::closeKeyboard,
            Qt::QueuedConnection);
    connect(keyboard_.get(), &KeyboardPanel::ctrlAltDelRequested, this,
            [this] { sendSystemKey(api::SystemKey::ctrlAltDel); });
    connect(keyboard_.get(), &KeyboardPanel::nextLanguageRequested, this,
            [this] { sendSystemKey(api::SystemKey::nextLanguage); });
    return emit keyboardChanged();
  }
  if (key == tool_keys::files) {
    if (files_) files_->pickAndOffer();
    return;
  }
  if (key == tool_keys::update) {
    if (!updateAllowed()) return;
    const QString name = session_.sharerName();
    return emit updateWanted(qtTrId("viewerUpdateTitle").arg(name),
                             qtTrId("viewerUpdateText").arg(name, session_.updateOffered()));
  }
  if (key == tool_keys::language) return sendSystemKey(api::SystemKey::nextLanguage);
  if (key == tool_keys::ctrl_alt_del) return sendSystemKey(api::SystemKey::ctrlAltDel);
  if (key == tool_keys::back) return sendSystemKey(api::SystemKey::back);
  if (key == tool_keys::home) return sendSystemKey(api::SystemKey::home);
  if (key == tool_keys::recents) return sendSystemKey(api::SystemKey::recents);
}

bool SessionTools::updateAllowed() const {
  return session_.control() && session_.ownDevice() && !session_.updateOffered().isEmpty();
}

void SessionTools::confirmUpdate() {
  if (!updateAllowed()) return;
  joining_.askForUpdate([self = QPointer(this)](JoinOutcome<void> asked) {
    if (!self || asked) return;
    const auto* failure = std::get_if<api::ShareFailure>(&asked.error());
    emit self->told(failureText(failure ? *failure : api::ShareFailure::unexpected));
  });
}

void SessionTools::closeKeyboard() {
  if (!keyboard_) return;
  // The panel lets go of its held keys as it goes; QML drops its reference first.
  std::unique_ptr<KeyboardPanel> closing = std::move(keyboard_);
  emit keyboardChanged();
}

void SessionTools::sendKeyboard(std::uint32_t usage, bool down) {
  joining_.noteActivity();
  joining_.sendKeyboard(usage, down);
}

void SessionTools::sendText(const QString& text) {
  joining_.noteActivity();
  joining_.sendText(text);
}

void SessionTools::sendSystemKey(api::SystemKey key) {
  joining_.noteActivity();
  joining_.sendKey(key);
}

}  // namespace varno::app
