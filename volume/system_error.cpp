#include "volume/system_error.h"

#include <cstring>

#include "volume/image_format.h"

namespace vestrel {

std::string system_error_text(int error) { return is_image_error(error) ? image_error_text(error) : std::strerror(error); }

}  // namespace vestrel
