// qm-invoke: runs Quillmark's commands without a window, one JSON request per input line.
#include <cstring>
#include <iostream>

#include "app/invoke_runner.h"

int main(int argc, char** argv) {
  qm::InvokeOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--serial") == 0) {
      options.serial = true;
    } else if (std::strcmp(argv[i], "--save-bytes") == 0 && i + 1 < argc) {
      options.save_bytes_dir = argv[++i];
    } else {
      std::cerr << "usage: qm-invoke [--serial] [--save-bytes DIR] < requests\n";
      return 2;
    }
  }
  return qm::run_invoke(std::cin, std::cout, options);
}
