// Qt's alarms against periods that Qt's own timers cannot hold.
#include "common/services/repeating_alarm.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QtGlobal>

#include <climits>
#include <cstdint>
#include <string>

#include "qt_test_app.h"

namespace varno::app {
namespace {

using std::chrono::milliseconds;

struct Case {
  const char* name;
  milliseconds period;
};

QStringList* heard = nullptr;

void hear(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (heard && message.contains(QLatin1String("timer"), Qt::CaseInsensitive)) heard->append(message);
}

// QTimer keeps its period in an int of milliseconds: 2^31 ms read as a negative period, which Qt refuses with a
// warning while the alarm still reads active, 2^32 + 1 ms as a period of 1 ms and 2^40 ms as none. Such an alarm
// runs at the longest period Qt holds: it is active, warns of nothing and does not fire soon.
TEST(QtAlarm, APeriodLongerThanQtsTimersHoldRunsAtTheLongestTheyDo) {
  test::qt_app();
  for (const auto& c : {Case{"2^31 ms", milliseconds(std::int64_t{1} << 31)},
                        Case{"2^32 + 1 ms", milliseconds((std::int64_t{1} << 32) + 1)},
                        Case{"2^40 ms", milliseconds(std::int64_t{1} << 40)}}) {
    SCOPED_TRACE(c.name);
    QStringList messages;
    heard = &messages;
    const auto before = qInstallMessageHandler(hear);
    int fired = 0;
    auto alarm = qtAlarm([&] { ++fired; });
    ASSERT_TRUE(alarm->start(c.period));
    QTest::qWait(50);
    qInstallMessageHandler(before);
    heard = nullptr;
    EXPECT_TRUE(alarm->active());
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
  }
}

// A period that is not positive would fire the alarm on every pass of the loop, thousands of times a second. It is
// refused, and the alarm left as it was: stopped, or running at the period it had.
TEST(QtAlarm, APeriodThatIsNotPositiveIsRefusedAndTheAlarmLeftAsItWas) {
  test::qt_app();
  for (const auto& c : {Case{"0 ms", milliseconds(0)}, Case{"-1 ms", milliseconds(-1)},
                        Case{"-2^31 ms", milliseconds(-(std::int64_t{1} << 31))},
                        Case{"the least there is", milliseconds::min()}}) {
    for (const bool running : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (running ? ", running" : ", stopped"));
      int fired = 0;
      auto alarm = qtAlarm([&] { ++fired; });
      if (running) ASSERT_TRUE(alarm->start(std::chrono::hours(1)));
      const auto started = alarm->start(c.period);
      QTest::qWait(50);
      EXPECT_EQ(fired, 0);
      EXPECT_EQ(alarm->active(), running);
      ASSERT_FALSE(started);
      EXPECT_EQ(started.error(), "alarm period is not positive");
    }
  }
}

}  // namespace
}  // namespace varno::app
