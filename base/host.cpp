#include "base/host.h"

namespace vestrel {

void out_text(Host& host, const std::string& text, MessageKind kind, bool show_box) {
  if (show_box) host.show_message(kind, text);
  if (kind == MessageKind::Error)
    host.append_problem(text);
  else
    host.append_log(text);
}

}  // namespace vestrel
