// The browser sign-in against the test account service, with a stand-in for the user's browser that follows the
// service's redirect back to the loopback server the way a browser does.
#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "account/account_session.h"
#include "account/request_head.h"
#include "account/sign_in_model.h"
#include "account/system_sign_in_device.h"
#include "account/testing/account_test_support.h"

namespace varno::app {
namespace {

using namespace std::chrono_literals;
using fixture::AccountServer;
using fixture::BrowserReturn;
using test::codeOf;

// True when something listens on `port` on 127.0.0.1 and nowhere else.
bool listensOnLoopbackOnly(quint16 port) {
  QFile table(QStringLiteral("/proc/net/tcp"));
  if (!table.open(QIODevice::ReadOnly)) return false;
  const QString suffix = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
  bool loopback = false, elsewhere = false;
  for (const auto& line : QString::fromLatin1(table.readAll()).split(QLatin1Char('\n'))) {
    const auto fields = line.simplified().split(QLatin1Char(' '));
    if (fields.size() < 4 || !fields[1].endsWith(suffix) || fields[3] != QLatin1String("0A")) continue;
    (fields[1].startsWith(QLatin1String("0100007F:")) ? loopback : elsewhere) = true;
  }
  QFile table6(QStringLiteral("/proc/net/tcp6"));
  if (table6.open(QIODevice::ReadOnly) && table6.readAll().toUpper().contains(suffix.toLatin1() + " 00000000000000000000000000000000:0000 0A"))
    elsewhere = true;
  return loopback && !elsewhere;
}

bool refusesConnections(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  return !socket.waitForConnected(30000) && socket.error() == QAbstractSocket::ConnectionRefusedError;
}

// Plays the user's browser: asks the service's page, takes its redirect by hand, asks the loopback server for its
// icon first, then follows the redirect with the browser's languages, and keeps the page it gets.
class FakeBrowser {
 public:
  LaunchProgram launcher() {
    return [this](QString program, QStringList arguments, std::move_only_function<void(bool)> done) {
      this->program = program;
      this->arguments = arguments;
      if (!starts) return done(false);
      done(true);
      if (!comesBack) return;
      QNetworkRequest authorize{QUrl(arguments.value(0))};
      authorize.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
      QNetworkReply* reply = net_.get(authorize);
      QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
        reply->deleteLater();
        back = reply->header(QNetworkRequest::LocationHeader).toUrl();
        loopbackOnly = listensOnLoopbackOnly(quint16(back.port()));
        QNetworkReply* icon = net_.get(QNetworkRequest(back.resolved(QUrl(QStringLiteral("/favicon.ico")))));
        QObject::connect(icon, &QNetworkReply::finished, icon, [this, icon] {
          icon->deleteLater();
          iconStatus = icon->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
          QNetworkRequest page{back};
          page.setRawHeader("accept-language", languages);
          QNetworkReply* signedIn = net_.get(page);
          QObject::connect(signedIn, &QNetworkReply::finished, signedIn, [this, signedIn] {
            signedIn->deleteLater();
            this->page = QString::fromUtf8(signedIn->readAll());
          });
        });
      });
    };
  }

  bool starts = true;
  bool comesBack = true;
  QByteArray languages = "fr, th;q=0.8, en;q=0.5";
  QString program;
  QStringList arguments;
  QUrl back;
  bool loopbackOnly = false;
  int iconStatus = 0;
  QString page;

 private:
  QNetworkAccessManager net_;
};

class BrowserSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::qt_app();
    device_.launch = browser_.launcher();
  }

  AccountResult<bool> signInWithBrowser(AccountSession& session) {
    return test::call<bool>([&](auto done) { session.signInWithBrowser(BrowserProvider::google, std::move(done)); });
  }
  // The loopback port that the service was told.
  quint16 toldPort() const {
    for (const auto& request : server_.received())
      if (request.operation == "startBrowserSignIn") return quint16(Json::parse(request.body).value("port", 0));
    return 0;
  }

  AccountServer server_;
  HttpAccountApi api_{QString::fromStdString(server_.url())};
  test::MemoryDevice device_;
  FakeBrowser browser_;
};

TEST_F(BrowserSignInTest, SignsInThroughTheBrowserAndTheLoopbackPort) {
  AccountSession session(api_, device_);
  const auto signedIn = signInWithBrowser(session);
  ASSERT_TRUE(signedIn) << failureText(signedIn.error()).toStdString();
  EXPECT_TRUE(*signedIn);
  EXPECT_TRUE(session.signedIn());

  // The browser got the authorize address as its one argument, not a command line.
  EXPECT_EQ(browser_.program, QStringLiteral("xdg-open"));
  ASSERT_EQ(browser_.arguments.size(), 1);
  EXPECT_TRUE(browser_.arguments[0].startsWith(QString::fromStdString(server_.url()) + QStringLiteral("/authorize?attempt=")));
  // The port told to the service is the one that listened, on 127.0.0.1 only.
  EXPECT_EQ(toldPort(), browser_.back.port());
  EXPECT_EQ(browser_.back.host(), QStringLiteral("127.0.0.1"));
  EXPECT_TRUE(browser_.loopbackOnly);
  EXPECT_EQ(browser_.iconStatus, 404);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser_.page.isEmpty(); }, 60000));
  EXPECT_TRUE(browser_.page.startsWith(QStringLiteral("<!doctype html><html lang=th><meta charset=utf-8>")));
  EXPECT_TRUE(browser_.page.contains(QStringLiteral("กลับไปที่แอป VarNo"))) << browser_.page.toStdString();
  EXPECT_TRUE(refusesConnections(toldPort()));
}

TEST_F(BrowserSignInTest, ReturnsThatAreNotASignInGiveUpOrFail) {
  struct Case {
    const char* name;
    BrowserReturn way;
    std::optional<const char*> code;  // none: answers false
    std::chrono::milliseconds wait = 5min;
  };
  const std::vector<Case> cases = {
      {"cancelled", {.kind = BrowserReturn::Kind::error, .error = "cancelled"}, std::nullopt},
      // A return for another attempt does not end the wait, which then ends by its time.
      {"another attempt", {.kind = BrowserReturn::Kind::other_attempt}, std::nullopt, 200ms},
      {"refused by the provider", {.kind = BrowserReturn::Kind::error, .error = "access_denied"}, "access_denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.set_browser_return(c.way);
    device_.wait = c.wait;
    AccountSession session(api_, device_);
    const auto outcome = signInWithBrowser(session);
    if (c.code) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(codeOf(outcome.error()), QString::fromLatin1(*c.code));
    } else {
      ASSERT_TRUE(outcome) << failureText(outcome.error()).toStdString();
      EXPECT_FALSE(*outcome);
    }
    EXPECT_FALSE(session.signedIn());
    EXPECT_EQ(server_.requests("finishBrowserSignIn"), 0);
    EXPECT_TRUE(refusesConnections(quint16(browser_.back.port())));
  }
}

TEST_F(BrowserSignInTest, ABrowserThatNeverStartsOrNeverReturnsEndsTheWait) {
  AccountSession session(api_, device_);
  browser_.starts = false;
  const auto failed = signInWithBrowser(session);
  ASSERT_FALSE(failed);
  EXPECT_EQ(codeOf(failed.error()), std::nullopt) << "not an account failure";
  EXPECT_TRUE(refusesConnections(toldPort()));

  browser_.starts = true;
  browser_.comesBack = false;
  device_.wait = 200ms;
  const auto gaveUp = signInWithBrowser(session);
  ASSERT_TRUE(gaveUp);
  EXPECT_FALSE(*gaveUp);
  EXPECT_FALSE(session.signedIn());
}

TEST_F(BrowserSignInTest, CancelEndsTheWaitForTheBrowserAndClosesThePort) {
  browser_.comesBack = false;
  AccountSession session(api_, device_);
  SignInModel page(session);
  page.signInWithBrowser(SignInModel::Provider::Google);
  EXPECT_TRUE(page.browserWaiting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser_.program.isEmpty(); }, 60000));
  page.cancelBrowser();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.busy(); }, 60000));
  EXPECT_FALSE(page.browserWaiting());
  EXPECT_FALSE(session.signedIn());
  EXPECT_TRUE(refusesConnections(toldPort()));
}

// The loopback port on its own, reached the way any local program or web page can reach it.
class LoopbackBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }

  std::unique_ptr<LoopbackBrowser> opened(std::chrono::milliseconds wait = 5min,
                                          std::chrono::milliseconds connectionLimit = 10s) {
    auto browser = LoopbackBrowser::listen([](QString, QStringList, std::move_only_function<void(bool)> done) { done(true); },
                                           wait, connectionLimit);
    EXPECT_TRUE(browser);
    (*browser)->open(QStringLiteral("https://accounts.example/authorize"), QStringLiteral("a1"),
                     [this](std::expected<std::optional<QString>, QString> back) { back_ = std::move(back); });
    return std::move(*browser);
  }
  // Sends a request head and gives the status line of the answer.
  static QByteArray ask(quint16 port, const QByteArray& head) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(30000)) return "not connected";
    socket.write(head + "\r\n\r\n");
    QByteArray answer;
    QTest::qWaitFor([&] {
      answer += socket.readAll();
      return socket.state() == QAbstractSocket::UnconnectedState;
    }, 60000);
    answer += socket.readAll();
    return answer.left(answer.indexOf("\r\n"));
  }

  std::optional<std::expected<std::optional<QString>, QString>> back_;
};

TEST_F(LoopbackBrowserTest, OnlyAGetOfTheReturnForThisAttemptEndsTheWait) {
  auto browser = opened();
  const quint16 port = *browser->loopbackPort();
  for (const char* head : {"POST /signed-in?attempt=a1&code=c HTTP/1.1", "HEAD /signed-in?attempt=a1&code=c HTTP/1.1",
                           "GET /signed-in?attempt=a2&code=c HTTP/1.1", "GET /signed-in?code=c HTTP/1.1",
                           "GET /signed-in?attempt=a1x&code=c HTTP/1.1", "GET /signed-in/?attempt=a1 HTTP/1.1",
                           "GET /favicon.ico HTTP/1.1", "GET /signed-in?attempt=a1", "get /signed-in?attempt=a1 HTTP/1.1"}) {
    SCOPED_TRACE(head);
    EXPECT_EQ(ask(port, head), "HTTP/1.1 404 Not Found");
    EXPECT_FALSE(back_.has_value());
  }
  EXPECT_EQ(ask(port, "GET /signed-in?code=c&attempt=a1 HTTP/1.1\r\nHost: 127.0.0.1"), "HTTP/1.1 200 OK");
  ASSERT_TRUE(back_.has_value());
  ASSERT_TRUE(back_->has_value());
  EXPECT_EQ(**back_, QStringLiteral("/signed-in?code=c&attempt=a1"));
}

// Requests keep arriving more often than the wait, which still ends when it was due: they do not stretch it.
TEST_F(LoopbackBrowserTest, ForeignRequestsDoNotStretchTheWait) {
  auto browser = opened(1500ms);
  const quint16 port = *browser->loopbackPort();
  QTimer knocks;
  QObject::connect(&knocks, &QTimer::timeout, [&] {
    auto* socket = new QTcpSocket(&knocks);
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    socket->write("GET /favicon.ico HTTP/1.1\r\n\r\n");
  });
  knocks.start(100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return back_.has_value(); }, 60000));
  ASSERT_TRUE(back_->has_value());
  EXPECT_FALSE(back_->value().has_value()) << "the browser did not come back";
}

// Connections that send nothing are held a few at a time, the oldest dropped for a new one, so the browser's
// return still gets in after a flood; and each is dropped when its time is up.
TEST_F(LoopbackBrowserTest, ConnectionsAreFewAtATimeAndEachHasATimeLimit) {
  auto browser = opened();
  const quint16 port = *browser->loopbackPort();
  std::vector<std::unique_ptr<QTcpSocket>> silent;
  for (qsizetype i = 0; i < 3 * max_loopback_connections; ++i) {
    silent.push_back(std::make_unique<QTcpSocket>());
    silent.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(silent.back()->waitForConnected(30000));
    // The server takes each in before the next, so the system's queue of connections never fills.
    QCoreApplication::processEvents();
  }
  const auto dropped = [&] {
    return std::ranges::count_if(silent, [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return dropped() >= 2 * max_loopback_connections; }, 60000)) << dropped();
  for (qsizetype i = 0; i < 2 * max_loopback_connections; ++i)
    EXPECT_EQ(silent[i]->state(), QAbstractSocket::UnconnectedState) << "the oldest go first, " << i;
  EXPECT_EQ(ask(port, "GET /signed-in?attempt=a1&code=c HTTP/1.1"), "HTTP/1.1 200 OK");
  EXPECT_TRUE(back_.has_value());

  auto limited = opened(5min, 50ms);
  QTcpSocket idle;
  idle.connectToHost(QHostAddress(QHostAddress::LocalHost), *limited->loopbackPort());
  ASSERT_TRUE(idle.waitForConnected(30000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 60000));
}

TEST(BrowserReturnPage, SpeaksTheFirstOfTheBrowsersLanguagesThatTheUiSpeaks) {
  test::qt_app();
  struct Case {
    const char* header;
    const char* language;
  };
  for (const auto& c : {Case{"fr, th;q=0.8, en;q=0.5", "th"}, Case{"", "en"}, Case{"lo-LA", "lo"},
                        Case{"EN-us,th", "en"}, Case{" ;q=1, de-CH , th-TH", "th"}, Case{"*", "en"}}) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(pageLanguage(c.header), QString::fromLatin1(c.language));
  }
  EXPECT_EQ(returnedPage(QStringLiteral("en")),
            "<!doctype html><html lang=en><meta charset=utf-8><title>VarNo</title><body style=\"font-family:sans-serif;"
            "padding:2em\"><p>You can go back to the VarNo app now and close this page.</p></body></html>");
}

TEST(SystemSignInDevice, MakesTheDeviceIdOnceAndKeepsIt) {
  test::qt_app();
  QTemporaryDir dir;
  QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  const QString first = SystemSignInDevice(store).details().deviceId;
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(SystemSignInDevice(store).details().deviceId, first);
  EXPECT_EQ(SystemSignInDevice(store).details().platform, QStringLiteral("linux"));
}

}  // namespace
}  // namespace varno::app
