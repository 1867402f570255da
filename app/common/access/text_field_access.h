#pragma once
// What a screen reader, and any program on the accessibility bus, reads of a one-line text field. Qt's own
// reading hands out the typed text also while the field hides it, so a password could be read off the bus; this
// one reads a hidden field as the dots it shows, and a shown field as its text.
class QQmlEngine;

namespace varno::app {

// Makes the text fields read as above from now on, before the engine loads its scene: Qt keeps the reading an
// item first had, and a field is read as soon as it changes, whether or not anything listens on the bus.
void installTextFieldAccess(QQmlEngine& engine);

}  // namespace varno::app
