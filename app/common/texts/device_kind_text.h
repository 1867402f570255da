#pragma once
// The kind of the other side's device in the user's language. The kind travels as a fixed Thai word, whatever
// the language of either side.
#include <QString>

namespace varno::app {

// The words every computer and every phone or tablet send: they are protocol values.
inline constexpr char computer_kind_word[] = "คอมพิวเตอร์";
inline constexpr char phone_kind_word[] = "มือถือหรือแท็บเล็ต";

// "Computer" or "Phone or tablet" for the two known words; any other word as it came.
[[nodiscard]] QString deviceKindText(const QString& kind);

}  // namespace varno::app
