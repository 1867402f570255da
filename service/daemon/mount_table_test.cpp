// Which file systems are the system's own, from mount tables as the kernel writes them for a process.
#include "daemon/mount_table.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <string>

namespace varno::service {
namespace {

const std::string root = "20 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw,errors=remount-ro\n";

TEST(MountTable, OnlyTheSystemsOwnFileSystemsRunCode) {
  struct Case {
    const char* name;
    std::string table;
    dev_t device;
    bool own;
  };
  const Case cases[] = {
      {"the root file system", root, makedev(254, 1), true},
      {"a separate /usr, with optional fields", root + "21 20 254:2 / /usr ro,relatime shared:2 - xfs /dev/vda2 rw\n",
       makedev(254, 2), true},
      {"a disk image the user attached, as the desktop mounts it",
       root + "30 20 7:0 / /media/ann/disk rw,nosuid,nodev,relatime shared:300 - ext4 /dev/loop0 rw\n",
       makedev(7, 0), false},
      {"the same under /run/media",
       root + "30 20 7:1 / /run/media/ann/disk rw,nosuid,nodev,relatime - ext4 /dev/loop1 rw\n", makedev(7, 1),
       false},
      {"a user's media mounted without nosuid, under /media",
       root + "30 20 8:17 / /media/ann/stick rw,relatime - ext4 /dev/sdb1 rw\n", makedev(8, 17), false},
      {"a mount point with a blank, as the kernel escapes it",
       root + "30 20 7:2 / /media/ann/my\\040disk rw,relatime - ext4 /dev/loop2 rw\n", makedev(7, 2), false},
      {"a file system mounted nosuid elsewhere",
       root + "30 20 8:33 / /srv/images rw,nosuid,relatime - ext4 /dev/sdc1 rw\n", makedev(8, 33), false},
      {"a device also mounted nosuid, once plainly",
       root + "31 20 254:1 /var/tmp /var/tmp rw,nosuid,nodev,relatime - ext4 /dev/vda1 rw\n", makedev(254, 1), true},
      {"a FUSE file system of a user",
       root + "40 20 0:64 / /home/ann/remote rw,nosuid,nodev,relatime - fuse.sshfs ann@host: rw,user_id=1000\n",
       makedev(0, 64), false},
      {"a FUSE file system mounted as plainly as the system's, by root",
       root + "40 20 0:65 / /opt/fused rw,relatime - fuse /dev/fuse rw,user_id=0,group_id=0,allow_other\n",
       makedev(0, 65), false},
      {"a FUSE file system on a block device",
       root + "40 20 8:49 / /mnt/windows rw,relatime - fuseblk /dev/sdd1 rw,user_id=0,allow_other\n", makedev(8, 49),
       false},
      {"a path that begins like /media", root + "30 20 8:65 / /mediadisk rw,relatime - ext4 /dev/sde1 rw\n",
       makedev(8, 65), true},
      {"a device no mount shows", root, makedev(8, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mounts = parse_mount_table(c.table);
    ASSERT_TRUE(mounts.has_value());
    EXPECT_EQ(system_file_system(c.device, *mounts), c.own);
  }
}

TEST(MountTable, ATableThatDoesNotReadAsMountsIsNone) {
  for (const std::string table : {root + "21 20 254:2 / /usr ro,relatime shared:2 xfs /dev/vda2 rw\n",
                                  root + "21 20 254 / /usr ro - xfs /dev/vda2 rw\n", root + "21 20 254:2 / /usr\n"}) {
    SCOPED_TRACE(table);
    EXPECT_FALSE(parse_mount_table(table).has_value());
  }
  const auto mounts = parse_mount_table(root + "30 20 7:2 / /media/ann/my\\040disk\\134x rw - ext4 /dev/loop2 rw\n");
  ASSERT_TRUE(mounts.has_value());
  ASSERT_EQ(mounts->size(), 2u);
  EXPECT_EQ((*mounts)[1].mount_point, "/media/ann/my disk\\x");
}

}  // namespace
}  // namespace varno::service
