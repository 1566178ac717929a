// Process entry point of oscillg: the program takes no arguments and no input.
#include "driver/oscillg.hpp"

int main() { return oscillg::OSCILLG(); }
