// Started by os_program_folder_test: says "ready", waits for a line, then prints its program folder.
#include "platform/os/ProgramFolder.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    std::cout << qv::os::programFolder().toStdString() << std::endl;
    return 0;
}
