#pragma once
// Join links and codes as text from outside: typed, pasted, or handed over from the command line or a later start
// of the program.
#include <QString>

#include <optional>

namespace varno::app {

// The longest share id or secret a join link is made with is far below this (secrets have 32 or 64 characters).
inline constexpr qsizetype max_join_part = 128;

// The join link of a text in the web form (prefix, code, "#", secret), or none. `join_prefix` is the web site's
// address followed by "/j/"; texts may also use the "varno://j/" form.
[[nodiscard]] std::optional<QString> share_link_from(const QString& text, const QString& join_prefix);

// Whether a typed or received text, without the white space around it, is longer than any join code or link:
// such a text is refused with a word rather than shown or sent.
[[nodiscard]] bool longerThanAnyJoin(const QString& text, const QString& join_prefix);

}  // namespace varno::app
