#pragma once
// The system's message for the error number a device opener reported.
#include <string>

namespace vestrel {

std::string system_error_text(int error);

}  // namespace vestrel
