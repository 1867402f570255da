#pragma once
// A text with its markers filled in one pass. QML's `arg` fills one marker at a time, so a chain of them reads the
// markers again inside what the earlier links put in: a name "Ann %2" from the other side would take the next
// value. Here a value is never read for markers.
#include <QString>
#include <QStringList>

namespace varno::app {

// Each marker %1 … %99 of `text` is `values` at that place less one; a marker past the last value, and a "%" with
// no digit after it, stay as they are.
[[nodiscard]] QString filledText(const QString& text, const QStringList& values);

}  // namespace varno::app
