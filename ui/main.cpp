#include "ui/startup.h"

int main(int argc, char** argv) { return tintwell::runTintwell(argc, argv); }
