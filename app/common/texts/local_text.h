#pragma once
// A text in the user's language kept as the way to make it rather than as the words, so that a model that holds
// one (an error shown until the next try) reads it in the language in force whenever its view asks.
#include <QString>

#include <functional>
#include <utility>

namespace varno::app {

class LocalText {
 public:
  LocalText() = default;
  explicit LocalText(std::function<QString()> make) : make_(std::move(make)) {}

  [[nodiscard]] QString text() const { return make_ ? make_() : QString(); }
  [[nodiscard]] bool isEmpty() const { return !make_; }
  void clear() { make_ = nullptr; }

 private:
  std::function<QString()> make_;
};

}  // namespace varno::app
