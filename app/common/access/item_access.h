#pragma once
// What a screen reader, and any program on the accessibility bus, reads of an item's state. Qt's own reading
// leaves out two things a person needs: an item that is off (`enabled: false`, or inside one that is) reads as on,
// so a greyed button that does nothing is offered as one to press; and an item that a scrolling area has moved
// wholly out of its view reads as showing wherever it lies in the window, under a bar fixed below the area too,
// so that a click where the reader says it is lands on what covers it. This reading says both.
class QQmlEngine;

namespace varno::app {

// Makes the items read as above from now on, before the engine loads its scene: Qt keeps the reading an item
// first had.
void installItemAccess(QQmlEngine& engine);

}  // namespace varno::app
