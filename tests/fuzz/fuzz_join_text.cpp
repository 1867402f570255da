// Arbitrary bytes as a join code or link from outside: typed, pasted, on the command line of a later start or
// handed over by a "varno://" link. A text taken as a link comes out in the web form, within the length of any
// link, taken again as itself, and read by the core as the same link; the command line's finder only ever
// answers a whole argument in the link form.
#include <string>

#include "command_line.h"
#include "home/join_text.h"
#include "session/codes/join_target.h"
#include "wire/fail_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varno;
  const QString prefix = QStringLiteral("https://varno.example/j/");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  (void)session::parse_join_target(bytes, prefix.toStdString());

  const QString found = runner::join_link_argument({text});
  if (!found.isEmpty() && (found != text || !found.startsWith(QStringLiteral("varno://j/"))))
    wire::fail_fast("the command line's finder answered something other than a link argument");

  const auto link = app::share_link_from(text, prefix);
  if (!link) return 0;
  if (!link->startsWith(prefix)) wire::fail_fast("a link is not in the web form");
  if (app::longerThanAnyJoin(*link, prefix)) wire::fail_fast("a link taken is longer than any link");
  if (app::share_link_from(*link, prefix) != link) wire::fail_fast("a link is not taken again as itself");
  const auto target = session::parse_join_target(link->toStdString(), prefix.toStdString());
  const auto* read = target ? std::get_if<session::JoinLink>(&*target) : nullptr;
  if (!read) wire::fail_fast("the core does not read a link that was taken");
  const qsizetype hash = link->indexOf(u'#');
  if (QString::fromStdString(read->session_id) != link->mid(prefix.size(), hash - prefix.size()) ||
      QString::fromStdString(read->secret) != link->mid(hash + 1))
    wire::fail_fast("the core reads another link than the one taken");
  return 0;
}
