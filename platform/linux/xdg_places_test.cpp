#include "varno/platform/xdg_places.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace varno::platform {
namespace {

// Sets or clears a variable for the test's span and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XdgPlaces, AnAbsoluteVariableWinsThenTheHomeFolderThenNone) {
  struct Case {
    const char* name;
    const char* variable;
    const char* home;
    std::optional<std::string> data, config, runtime;
  };
  for (const auto& c : {Case{"absolute", "/x", "/home/u", "/x", "/x", "/x"},
                        Case{"relative is ignored", "x", "/home/u", "/home/u/.local/share", "/home/u/.config",
                             std::nullopt},
                        Case{"unset", nullptr, "/home/u", "/home/u/.local/share", "/home/u/.config", std::nullopt},
                        Case{"no home either", nullptr, nullptr, std::nullopt, std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    ScopedVariable home("HOME", c.home);
    ScopedVariable data("XDG_DATA_HOME", c.variable);
    ScopedVariable config("XDG_CONFIG_HOME", c.variable);
    ScopedVariable runtime("XDG_RUNTIME_DIR", c.variable);
    const auto text = [](const std::optional<std::filesystem::path>& p) -> std::optional<std::string> {
      if (!p) return std::nullopt;
      return p->string();
    };
    EXPECT_EQ(text(xdg_data_home()), c.data);
    EXPECT_EQ(text(xdg_config_home()), c.config);
    EXPECT_EQ(text(xdg_runtime_dir()), c.runtime);
  }
}

}  // namespace
}  // namespace varno::platform
