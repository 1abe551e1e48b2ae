// bin/sharevault_soak: one process of the engine's reliability harness (see
// SharevaultTesting/SoakWorker.h).

#include <string>
#include <vector>

#include "SharevaultTesting/SoakWorker.h"

int main(int argc, char** argv) {
  return SharevaultTesting::SoakWorkerMain(std::vector<std::string>(argv + 1, argv + argc));
}
