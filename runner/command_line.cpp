#include "command_line.h"

namespace varno::runner {

bool started_hidden(const QStringList& arguments) {
  return arguments.contains(QStringLiteral("--started-at-sign-in")) ||
         arguments.contains(QStringLiteral("--after-update"));
}

QString join_link_argument(const QStringList& arguments) {
  for (const QString& argument : arguments)
    if (argument.startsWith(QStringLiteral("varno://j/"))) return argument;
  return {};
}

}  // namespace varno::runner
