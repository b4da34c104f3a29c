#include "volume/system_error.h"

#include "volume/image_format.h"
#include "volume/wide_text.h"

namespace vestrel {

// Openers on Windows report GetLastError codes.
std::string system_error_text(int error) {
  return is_image_error(error) ? image_error_text(error) : system_message(static_cast<unsigned long>(error));
}

}  // namespace vestrel
