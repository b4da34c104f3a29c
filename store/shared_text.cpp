#include "store/shared_text.h"

#include <mutex>
#include <unordered_map>

namespace vestrel {

namespace {

// Every text in use, by its content. Copies add a reference without the lock (the copied holder keeps
// the text alive); the last reference is dropped under the lock, so a text found here is never freed
// while it is being handed out.
struct TextTable {
  std::mutex lock;
  std::unordered_map<std::string_view, void*> texts;
};

TextTable& table() {
  static TextTable* t = new TextTable;  // never destroyed: records may outlive static destruction
  return *t;
}

}  // namespace

SharedText::Node* SharedText::intern(std::string_view text) {
  if (text.empty()) return nullptr;
  TextTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  const auto known = t.texts.find(text);
  if (known != t.texts.end()) {
    Node* node = static_cast<Node*>(known->second);
    node->refs.fetch_add(1, std::memory_order_relaxed);
    return node;
  }
  Node* node = new Node{std::string(text)};
  t.texts.emplace(node->text, node);
  return node;
}

void SharedText::release(Node* node) {
  if (!node) return;
  // Not the last reference: no lock needed, as only the last one's drop removes the text.
  for (size_t refs = node->refs.load(std::memory_order_relaxed); refs > 1;)
    if (node->refs.compare_exchange_weak(refs, refs - 1, std::memory_order_acq_rel)) return;
  TextTable& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  if (node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  t.texts.erase(node->text);
  delete node;
}

const std::string& SharedText::empty_text() {
  static const std::string empty;
  return empty;
}

}  // namespace vestrel
