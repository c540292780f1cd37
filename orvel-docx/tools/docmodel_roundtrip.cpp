// docmodel-roundtrip FILE RECORD: reads FILE as the JSON form of the model's
// record RECORD ("Document", "Block", ...) and prints it written back, or the
// reason it was refused (exit status 1). For tests.
#include <fstream>
#include <iostream>
#include <sstream>

#include "docx_model/json.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: docmodel-roundtrip FILE RECORD\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto r = orvel_docx::docx_model::roundtrip(argv[2], text.str());
  if (!r) {
    std::cout << r.error() << "\n";
    return 1;
  }
  std::cout << r.value() << "\n";
  return 0;
}
