// Named shared memory maps that other processes can open by name.
#pragma once

#include <cstddef>
#include <string>

namespace vexlor::platform::sys {

class SharedMap {
 public:
  SharedMap() = default;
  ~SharedMap();
  SharedMap(const SharedMap&) = delete;
  SharedMap& operator=(const SharedMap&) = delete;

  // Creates (or opens) the map of that name with at least size bytes, read-write.
  bool create(const std::string& name, std::size_t size);
  // Opens an existing map of that name; size is what the creator made.
  bool open(const std::string& name);
  // Unmaps; when unlinkName is set the name is removed so the map dies with its users.
  void close(bool unlinkName = false);

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::string name_;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vexlor::platform::sys
