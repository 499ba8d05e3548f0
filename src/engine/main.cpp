#include <cstdio>

// The roles (windowed game, dedicated server, master server, import) are not
// built yet; until they are, the program only says what it is.
int main() {
    std::printf("korvel %s\n", KR_VERSION);
    return 0;
}
