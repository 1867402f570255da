#pragma once
// A temporary folder of the test process's own, so that a test that looks at what is left in the temporary folder
// does not see what the tests running beside it make there.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

namespace varno::test {

// From the first call on, the process's temporary folder is a fresh one, removed when the process ends.
inline void use_private_temp() {
  static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("varno-test-XXXXXX")));
  static const bool moved = qputenv("TMPDIR", folder.path().toLocal8Bit());
  (void)moved;
}

}  // namespace varno::test
