#include "devices/own_device_watch.h"

#include <gtest/gtest.h>

namespace varno::app {
namespace {

using Ids = std::vector<std::string>;

TEST(OwnDeviceWatch, CoreEventsMapToTheUisKinds) {
  struct Case {
    const char* name;
    api::OwnEvent event;
    std::optional<OwnDeviceEvent> mapped;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"nothing at all: nobody online", {}, OwnDevicesOnline{}},
           {"online devices, duplicates collapse",
            {.online = Ids{"a", "b", "a"}},
            OwnDevicesOnline{.device_ids = {"a", "b"}}},
           {"an ask ignores the online list",
            {.online = Ids{"a"}, .ask_id = "ask-1", .from_device_id = "laptop"},
            OwnDeviceAsked{.ask_id = "ask-1", .device_id = "laptop"}},
           {"entered",
            {.from_device_id = "phone", .entry_id = "e1", .notice = "entered", .to_device_id = "desk"},
            OwnDeviceNoticed{"e1", OwnNotice::entered, "phone", "desk"}},
           {"locked", {.entry_id = "e2", .notice = "locked"}, OwnDeviceNoticed{"e2", OwnNotice::locked, "", ""}},
           {"totp_locked, no entering device",
            {.entry_id = "e3", .notice = "totp_locked", .to_device_id = "desk"},
            OwnDeviceNoticed{"e3", OwnNotice::totpLocked, "", "desk"}},
           {"not_me", {.entry_id = "e4", .notice = "not_me"}, OwnDeviceNoticed{"e4", OwnNotice::notMe, "", ""}},
           {"an unknown word is skipped", {.entry_id = "e5", .notice = "exploded"}, std::nullopt},
           {"a notice without a word is skipped", {.entry_id = "e6"}, std::nullopt},
           {"the words are exact", {.entry_id = "e7", .notice = "Entered"}, std::nullopt},
       }) {
    EXPECT_EQ(ownDeviceEventFrom(c.event), c.mapped) << c.name;
  }
}

}  // namespace
}  // namespace varno::app
