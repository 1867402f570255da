#include "daemon/program.h"

int main(int argc, char** argv) {
  return varno::service::run_program(std::vector<std::string>(argv + 1, argv + argc));
}
