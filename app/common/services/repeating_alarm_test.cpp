// Qt's alarms against periods that Qt's own timers cannot hold.
#include "common/services/repeating_alarm.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QtGlobal>

#include <climits>
#include <cstdint>

#include "qt_test_app.h"

namespace varno::app {
namespace {

QStringList* heard = nullptr;

void hear(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (heard && message.contains(QLatin1String("timer"), Qt::CaseInsensitive)) heard->append(message);
}

// QTimer keeps its period in an int of milliseconds: 2^31 ms read as a negative period, which Qt refuses with a
// warning while the alarm still reads active, 2^32 + 1 ms as a period of 1 ms and 2^40 ms as none. Such an alarm
// runs at the longest period Qt holds: it is active, warns of nothing and does not fire soon.
TEST(QtAlarm, APeriodLongerThanQtsTimersHoldRunsAtTheLongestTheyDo) {
  test::qt_app();
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    milliseconds period;
  };
  for (const auto& c : {Case{"2^31 ms", milliseconds(std::int64_t{1} << 31)},
                        Case{"2^32 + 1 ms", milliseconds((std::int64_t{1} << 32) + 1)},
                        Case{"2^40 ms", milliseconds(std::int64_t{1} << 40)}}) {
    SCOPED_TRACE(c.name);
    QStringList messages;
    heard = &messages;
    const auto before = qInstallMessageHandler(hear);
    int fired = 0;
    auto alarm = qtAlarm([&] { ++fired; });
    alarm->start(c.period);
    QTest::qWait(50);
    qInstallMessageHandler(before);
    heard = nullptr;
    EXPECT_TRUE(alarm->active());
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
  }
}

}  // namespace
}  // namespace varno::app
