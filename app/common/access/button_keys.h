#pragma once
// Return and Enter press the button that has the keyboard focus, as Space does: Qt's buttons answer only Space,
// and a person who reaches a button with Tab presses it with either key.
class QCoreApplication;

namespace varno::app {

// From now on, for every button of every window of the application.
void installButtonKeys(QCoreApplication& application);

}  // namespace varno::app
