// The stored list of VNC devices: what its readers skip and keep, and how saving and deleting change it.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "common/settings/settings_keys.h"
#include "common/settings/stored_setting.h"
#include "qt_test_app.h"
#include "vnc/testing/vnc_fakes.h"
#include "vnc/vnc_device_store.h"

namespace varno::app {
namespace {

const char* const neighbour_a = R"({"id":"1","name":"a","address":"10.0.0.1","port":5900,"isMac":false})";
const char* const neighbour_b = R"({"id":"2","name":"b","address":"10.0.0.2","port":5901,"isMac":true})";

QStringList ids(const QList<VncDevice>& devices) {
  QStringList out;
  for (const VncDevice& d : devices) out << d.id;
  return out;
}

TEST(VncDevices, ReadersSkipWhatTheyCannotUseAndKeepTheRestInOrder) {
  struct Case {
    const char* name;
    QByteArray stored;
    QStringList ids;
  };
  const auto between = [](const char* middle) {
    return QByteArray("[") + neighbour_a + "," + middle + "," + neighbour_b + "]";
  };
  for (const Case& c : std::initializer_list<Case>{
           {"nothing stored", "", {}},
           {"not json", "[{", {}},
           {"an object, not a list", neighbour_a, {}},
           {"port as a string", between(R"({"id":"3","name":"c","address":"x","port":"5900","isMac":false})"),
            {"1", "2"}},
           {"isMac missing", between(R"({"id":"3","name":"c","address":"x","port":5900})"), {"1", "2"}},
           {"not an object", between("7"), {"1", "2"}},
           {"port out of range is kept", between(R"({"id":"3","name":"c","address":"x","port":70000,"isMac":false})"),
            {"1", "3", "2"}},
           {"port beyond any integer, which would wrap to 5000",
            between(R"({"id":"3","name":"c","address":"x","port":4294972296,"isMac":false})"), {"1", "2"}},
       }) {
    EXPECT_EQ(ids(vncDevicesFromJson(c.stored)), c.ids) << c.name;
  }
}

TEST(VncDevices, LooseOptionalValuesReadAsTheirDefaults) {
  const auto devices = vncDevicesFromJson(
      R"([{"id":"1","name":"a","address":"b","port":5900,"isMac":false,"lastUsed":"yesterday","starred":1,"username":7},
          {"id":"2","name":"a","address":"b","port":5900,"isMac":true,"lastUsed":1767225600123,"starred":true,"username":"ann"}])");
  ASSERT_EQ(devices.size(), 2);
  EXPECT_FALSE(devices[0].lastUsed);
  EXPECT_FALSE(devices[0].starred);
  EXPECT_EQ(devices[0].username, QString());
  EXPECT_EQ(devices[1].lastUsed->toMSecsSinceEpoch(), 1767225600123);
  EXPECT_TRUE(devices[1].starred);
  EXPECT_EQ(devices[1].username, "ann");
}

TEST(VncDevices, WritingThenReadingGivesTheSameDevicesWithTheKeysInOrder) {
  const VncDevice device{.id = "1767225600000000", .name = "Office", .address = "192.168.1.20", .port = 5901,
                         .isMac = true, .username = "ann",
                         .lastUsed = QDateTime::fromMSecsSinceEpoch(1767225600123), .starred = true};
  const VncDevice never = device.copyWith(QString(), std::nullopt, false);
  VncDevice unused = never;
  unused.lastUsed.reset();
  const QByteArray json = vncDevicesToJson({device, unused});
  EXPECT_EQ(json, R"([{"id":"1767225600000000","name":"Office","address":"192.168.1.20","port":5901,"isMac":true,)"
                  R"("username":"ann","lastUsed":1767225600123,"starred":true},{"id":"1767225600000000",)"
                  R"("name":"Office","address":"192.168.1.20","port":5901,"isMac":true,"username":"",)"
                  R"("lastUsed":null,"starred":false}])");
  EXPECT_EQ(vncDevicesFromJson(json), (QList<VncDevice>{device, unused}));
}

class VncStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
  VncDevice device(const char* id, const char* name) const {
    return {.id = id, .name = name, .address = "10.0.0.9", .port = 5900, .isMac = false, .username = {},
            .lastUsed = std::nullopt, .starred = false};
  }
  QTemporaryDir dir_;
  QSettings settings_{dir_.filePath("settings.ini"), QSettings::IniFormat};
  test::FakeVncApi api_;
  VncDeviceStore store_{settings_, api_};
};

TEST_F(VncStoreTest, SavingReplacesInPlaceOrAppendsAndDeletingForgetsThePassword) {
  store_.saveDevice(device("1", "a"));
  store_.saveDevice(device("2", "b"));
  store_.saveDevice(device("1", "renamed"));
  auto devices = store_.devices();
  EXPECT_EQ(ids(devices), (QStringList{"1", "2"}));
  EXPECT_EQ(devices[0].name, "renamed");
  EXPECT_TRUE(read_setting(settings_, keys::vnc_devices).toString().startsWith(R"([{"id":"1")"));

  bool done = false;
  store_.deleteDevice("9", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(ids(store_.devices()), (QStringList{"1", "2"}));
  store_.deleteDevice("1", [] {});
  EXPECT_EQ(ids(store_.devices()), (QStringList{"2"}));
  EXPECT_EQ(api_.forgotten, (std::vector<QString>{"9", "1"}));
}

}  // namespace
}  // namespace varno::app
