/*
 * Passes reports to a host, either one at once or those a DeferredHost has kept, in their order of
 * arrival.
 */
#include "base/host.h"

namespace vestrel {

void out_text(Host& host, const std::string& text, MessageKind kind, bool show_box) {
  if (show_box) host.show_message(kind, text);
  if (kind == MessageKind::Error)
    host.append_problem(text);
  else
    host.append_log(text);
}

// The kept list is not cleared, so a second replay repeats everything.
void DeferredHost::replay(Host& host) const {
  for (const Kept& k : kept_) {
    switch (k.How) {
      case Report::Log: host.append_log(k.Text); break;
      case Report::Problem: host.append_problem(k.Text); break;
      case Report::Box: host.show_message(k.Kind, k.Text); break;
    }
  }
}

}  // namespace vestrel
