#pragma once
// What the program reads from its command line: whether it was started hidden, and the join link it was started
// with (the URL scheme hands links over as an argument).
#include <QString>
#include <QStringList>

namespace varno::runner {

// True when "--started-at-sign-in" or "--after-update" is one of the arguments (whole, case-sensitive).
[[nodiscard]] bool started_hidden(const QStringList& arguments);

// The first argument that begins with "varno://j/", or empty.
[[nodiscard]] QString join_link_argument(const QStringList& arguments);

}  // namespace varno::runner
