/*
 * Hands the command line to run; a normal return gives status 0.
 */
#include "run.h"

int main(int argc, char** argv) {
  ruvivudod::run(argc, argv);
  return 0;
}
