// Entry point of the Kirna Print Agent.
#include <cstdio>

int main() {
  std::puts("Kirna Print Agent 1.4.0");
  return 0;
}
