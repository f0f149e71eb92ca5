#include "System/HelperIdentity.h"

namespace velmora {

std::string HelperIdentity::requirement(std::string_view peerIdentifier) {
    // A Developer ID chain of our team: Apple's anchor, the team as the leaf's
    // organisational unit, the Developer ID intermediate and application markers.
    std::string text = "identifier \"";
    text += peerIdentifier;
    text += "\" and anchor apple generic and certificate leaf[subject.OU] = \"";
    text += team;
    text += "\"";
    text += " and certificate 1[field.1.2.840.113635.100.6.2.6] exists"
            " and certificate leaf[field.1.2.840.113635.100.6.1.13] exists";
    return text;
}

} // namespace velmora
