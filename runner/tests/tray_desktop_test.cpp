// The tray icon's tooltip and messages show the share's line as plain text, through the XEmbed tray (a real tray
// host on the private X server) and through a StatusNotifierItem host with a notification server (a stand-in on a
// private session bus that writes down what it receives).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <optional>

#include "desktop_session.h"
#include "qt_test_app.h"
#include "sharing_tray.h"

namespace varno::runner {
namespace {

struct Case {
  const char* name;
  const char* text;
};

// Texts from the other side that markup would change.
const Case kTexts[] = {
    {"bold", "<b>Nok</b> is controlling this device"},
    {"image", "<img src='http://127.0.0.1:9/x.png'>Ann is viewing"},
    {"line_break", "Ann<br>Som is viewing"},
    {"entity", "Nok &amp; Som is viewing"},
    {"bare_signs", "Som <3 & Nok > all"},
};

template <class F>
bool wait_for(F done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 30000) return false;
    QTest::qWait(20);
  }
  return true;
}

// What a text reads as once laid out as markup.
QString read_as_markup(const QString& markup) {
  QTextDocument document;
  document.setHtml(markup);
  return document.toPlainText();
}

// What a label or tooltip of Qt widgets shows of a text it may take for rich text.
QString shown_by_widget(const QString& text, Qt::TextFormat format) {
  const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
  return rich ? read_as_markup(text) : text;
}

QIcon square() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkCyan);
  return QIcon(pixmap);
}

QWidget* top_level_of_class(const char* name) {
  for (QWidget* widget : QApplication::allWidgets())
    if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == name) return widget;
  return nullptr;
}

TEST(TrayDesktop, XEmbedTooltipAndBalloonShowTheTextAsGiven) {
  static test::DesktopSession desktop;
  ASSERT_TRUE(desktop.ready());
  // No session bus: Qt falls back to the XEmbed tray.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/varno-test-bus");
  desktop.start_tray_host();
  test::qt_app();
  SharingTray tray({}, square(), QStringLiteral("VarNo"));
  QWidget* icon = nullptr;
  ASSERT_TRUE(wait_for([&] { return (icon = top_level_of_class("QSystemTrayIconSys")) != nullptr; }));
  for (const Case& c : kTexts) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUtf8(c.text);
    tray.start_sharing(text);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), icon->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(icon, &help);
    ASSERT_TRUE(wait_for([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(shown_by_widget(QToolTip::text(), Qt::AutoText), text);
    QToolTip::hideText();

    tray.show_notice(text, text);
    QWidget* balloon = nullptr;
    ASSERT_TRUE(wait_for([&] { return (balloon = top_level_of_class("QBalloonTip")) != nullptr; }));
    QStringList shown;
    for (const QLabel* label : balloon->findChildren<QLabel*>())
      if (!label->text().isEmpty()) shown << shown_by_widget(label->text(), label->textFormat());
    EXPECT_EQ(shown, (QStringList{text, text}));
    balloon->close();
    delete balloon;
    tray.end_sharing();
  }
}

// A private session bus with the stand-in host and notification server on it.
class StandInHost {
 public:
  StandInHost(const std::string& display, const QString& folder) : record_(folder + QStringLiteral("/record")) {
    const QString socket = folder + QStringLiteral("/bus");
    bus_.emplace(display, std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                   "--address=unix:path=" + socket.toStdString()});
    wait_for([&] { return QFile::exists(socket); });
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).toUtf8());
    host_.emplace(display, std::vector<std::string>{"/usr/bin/python3", VARNO_TRAY_HOST_STAND_IN,
                                                    record_.toStdString()});
  }

  // The entries of one kind the stand-in has received, oldest first.
  [[nodiscard]] std::vector<QJsonArray> received(const QString& kind) const {
    std::vector<QJsonArray> out;
    QFile file(record_);
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QJsonArray entry = QJsonDocument::fromJson(line).array();
      if (entry.size() == 3 && entry[0].toString() == kind) out.push_back(entry);
    }
    return out;
  }

  [[nodiscard]] QString dump() const {
    QFile file(record_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  [[nodiscard]] bool ready() const { return !received(QStringLiteral("ready")).empty(); }

 private:
  QString record_;
  std::optional<test::Helper> bus_;
  std::optional<test::Helper> host_;
};

TEST(TrayDesktop, StatusNotifierTooltipAndNotificationsSayTheTextAsGiven) {
  static test::DesktopSession desktop;
  ASSERT_TRUE(desktop.ready());
  QTemporaryDir folder;
  test::qt_app();
  StandInHost host(desktop.display(), folder.path());
  ASSERT_TRUE(wait_for([&] { return host.ready(); }));
  SharingTray tray({}, square(), QStringLiteral("VarNo"));
  // While a message shows, Qt's tooltip holds the message's title and text; otherwise the share's line as title.
  // The host reads both fields as markup: each must read as one of the texts given.
  QStringList given{QStringLiteral("VarNo"), QStringLiteral("Files"), QString()};
  for (const Case& c : kTexts) given << QString::fromUtf8(c.text);
  for (const Case& c : kTexts) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUtf8(c.text);
    const size_t notices_before = host.received(QStringLiteral("notify")).size();
    const size_t tips_before = host.received(QStringLiteral("tooltip")).size();
    tray.start_sharing(text);
    ASSERT_TRUE(wait_for([&] {
      const auto tips = host.received(QStringLiteral("tooltip"));
      return std::any_of(tips.begin() + tips_before, tips.end(), [&](const QJsonArray& tip) {
        return read_as_markup(tip[1].toString()) == text || read_as_markup(tip[2].toString()) == text;
      });
    })) << host.dump().toStdString();
    for (const QJsonArray& tip : host.received(QStringLiteral("tooltip"))) {
      EXPECT_TRUE(given.contains(read_as_markup(tip[1].toString()))) << tip[1].toString().toStdString();
      EXPECT_TRUE(given.contains(read_as_markup(tip[2].toString()))) << tip[2].toString().toStdString();
    }
    ASSERT_TRUE(wait_for([&] { return host.received(QStringLiteral("notify")).size() == notices_before + 1; }));
    // A notification's summary is plain text, its body markup.
    const QJsonArray started = host.received(QStringLiteral("notify")).back();
    EXPECT_EQ(started[1].toString(), QStringLiteral("VarNo"));
    EXPECT_EQ(read_as_markup(started[2].toString()), text);

    tray.show_notice(QStringLiteral("Files"), text);
    ASSERT_TRUE(wait_for([&] { return host.received(QStringLiteral("notify")).size() == notices_before + 2; }));
    const QJsonArray notice = host.received(QStringLiteral("notify")).back();
    EXPECT_EQ(notice[1].toString(), QStringLiteral("Files"));
    EXPECT_EQ(read_as_markup(notice[2].toString()), text);
    tray.end_sharing();
  }
}

}  // namespace
}  // namespace varno::runner
