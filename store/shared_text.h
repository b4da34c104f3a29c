#pragma once
// An unchangeable text that every holder of the same text shares: a scan's records hold one path per
// folder and one file-system name per drive, so a record keeps a pointer instead of a string of its own.
#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace vestrel {

class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string_view text) : node_(intern(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(const SharedText& other) : node_(other.node_) {
    if (node_) node_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedText(SharedText&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
  SharedText& operator=(const SharedText& other) {
    SharedText copy(other);
    std::swap(node_, copy.node_);
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    std::swap(node_, other.node_);
    return *this;
  }
  SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
  SharedText& operator=(const char* text) { return *this = SharedText(text); }
  ~SharedText() { release(node_); }

  const std::string& str() const { return node_ ? node_->text : empty_text(); }
  operator const std::string&() const { return str(); }
  size_t size() const { return str().size(); }
  bool empty() const { return node_ == nullptr; }
  std::string substr(size_t pos, size_t count = std::string::npos) const { return str().substr(pos, count); }
  // Equal texts have equal ids, different texts different ones.
  const void* id() const { return node_; }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.node_ == b.node_; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
  friend std::string operator+(const SharedText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
  friend std::string operator+(const SharedText& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.str(); }

 private:
  struct Node {
    std::string text;
    std::atomic<size_t> refs{1};
  };
  static Node* intern(std::string_view text);
  static void release(Node* node);
  static const std::string& empty_text();

  Node* node_ = nullptr;
};

}  // namespace vestrel
