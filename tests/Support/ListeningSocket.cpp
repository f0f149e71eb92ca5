#include "Support/ListeningSocket.h"

#include <fstream>
#include <sstream>

namespace velmora::test {

bool isListening(const std::string& socketPath) {
    // The kernel's table marks a listening socket with __SO_ACCEPTCON.
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, bound;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> bound;
        if (bound == socketPath && (std::stoul(flags, nullptr, 16) & 0x10000) != 0) return true;
    }
    return false;
}

} // namespace velmora::test
