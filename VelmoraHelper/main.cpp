// The privileged helper daemon. It takes no arguments and reads no environment.
#include <cstdio>

int main() {
    std::fputs("VelmoraHelper: služba zatím není hotová.\n", stderr);
    return 1;
}
