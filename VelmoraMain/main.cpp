// The windowed app.
#include <cstdio>

int main() {
    std::puts("Sorvanto: aplikace zatím nemá okno; jádro a pomocná služba jsou sestavené.");
    return 0;
}
