#include "volume/exclusive_hold.h"

namespace vestrel {

// On Windows the volume device locks and dismounts the volume when it is opened for writing, and refuses
// with the system's message when the lock fails (file_device_win32.cpp); an image file needs no claim.
ExclusiveHold::~ExclusiveHold() = default;

bool ExclusiveHold::claim(const std::string&, std::string&) { return true; }

}  // namespace vestrel
