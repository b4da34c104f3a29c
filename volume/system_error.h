#pragma once
// The message for the error number a device opener reported: the system's, or an image container's.
#include <string>

namespace vestrel {

std::string system_error_text(int error);

}  // namespace vestrel
