// Prints the fixed repertoire as the page reads it: font_repertoire > FILE.
#include <iostream>

#include "orvel_fonts/repertoire.h"

int main() {
  std::cout << orvel_fonts::repertoire_json();
  return std::cout ? 0 : 1;
}
