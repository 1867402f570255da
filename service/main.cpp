#include "daemon/program.h"
#include "varno/platform/broken_pipes.h"

int main(int argc, char** argv) {
  varno::platform::ignore_broken_pipes();
  return varno::service::run_program(std::vector<std::string>(argv + 1, argv + argc));
}
