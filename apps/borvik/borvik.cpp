#include <iostream>

int main(int argc, char *argv[])
{
    (void)argv;
    if (argc < 2) {
        std::cout << "Configuration file is missing!" << std::endl;
        return 1;
    }
    return 0;
}
