#include "volume/system_error.h"

#include <cstring>

namespace vestrel {

std::string system_error_text(int error) { return std::strerror(error); }

}  // namespace vestrel
